// Section documents reach the compiler from hand-edited project folders as
// well as from the editors: whatever they hold, a compile either stops with a
// ParseError or produces an image of the model's length whose general block
// checksum is right, and never writes outside the buffer.
//
// The input is up to six documents separated by NUL bytes: "ParGen.xml",
// "KNX_SetAccess.xml", "CAN_Rec_Frames.xml", "CAN_Send_Frames.xml",
// "ModbusM_SetAccess.xml", "ModbusTCPM_SetAccess.xml".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/ImageBuilder.h"
#include "shell/Errors.h"
#include "shell/ProjectStore.h"

#include "ScratchProject.h"

namespace {

using namespace tessera;

// The general block with its checksum: the image's last block, before the
// DMX model's 512 default values.
void check_image(const compiler::ImageBuilder& builder, ModelType model)
{
    const std::size_t block = compiler::image_length_of(model) - compiler::kGeneralBlockSize - (model == 11 ? 512 : 0);
    require_length_and_sum(builder, model, block, compiler::kGeneralChecksumOffset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static compiler::ImageBuilder builder;
    static const ScratchProject scratch("compiler");
    const Project& project = scratch.project;
    const SectionFile files[] = {SectionFile::ParGen, SectionFile::KnxSetAccess, SectionFile::CanRecFrames,
                                 SectionFile::CanSendFrames, SectionFile::ModbusMSetAccess,
                                 SectionFile::ModbusTcpMSetAccess};

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const SectionFile file : files) {
        const std::size_t end = rest.find('\0');
        const std::string_view text = rest.substr(0, end);
        put_document(project.file(file), text);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }

    for (const ModelType model : {1, 3, 5, 11, 14}) {
        try {
            builder.compile(model, project);
            check_image(builder, model);
        } catch (const ParseError& e) {
            // A document that cannot be read stops the compile: that is the
            // expected outcome, and the refusal names the document.
            if (e.file().parent_path() != project.ProjectDir || e.file().filename().empty())
                std::abort();
        }
    }
    return 0;
}
