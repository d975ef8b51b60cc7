// "M_Bus.xml" reaches the editor and the compiler from the scan window, from
// Import Network and from hand-edited project folders. Whatever it holds:
// - the editor either refuses it with a ParseError or reads a network that
//   it writes back and reads again unchanged;
// - the compile of the M-Bus model either stops with a ParseError or gives a
//   first bank of its fixed length with a correct header checksum and a
//   second bank whose head points inside it, never writing outside a buffer.
//
// The input is "M_Bus.xml", then optionally a NUL byte and "ParGen.xml".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "compiler/ByteOrder.h"
#include "compiler/ImageBuilder.h"
#include "editors/MeterBus.h"
#include "shell/Errors.h"
#include "shell/ProjectStore.h"

#include "ScratchProject.h"

namespace {

using namespace tessera;

void check_banks(const compiler::ImageBuilder& builder)
{
    require_length_and_sum(builder, 10, 0, compiler::kMBusHeaderChecksumOffset);
    const auto bank2 = builder.image2();
    if (bank2.size() < compiler::b2::kHeadSize || bank2.size() > builder.ImageBuffer2.size())
        std::abort();
    const std::uint32_t parameters = compiler::get_u32le(bank2, compiler::b2::kParameters);
    if (parameters != bank2.size() && parameters + compiler::b2::kParametersSize != bank2.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static compiler::ImageBuilder builder;
    static const ScratchProject scratch("mbus");
    const Project& project = scratch.project;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view network = input.substr(0, split);
    const std::string_view settings = split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);

    try {
        const MBusNetwork read = parse_mbus_network_text(network);
        if (parse_mbus_network_text(mbus_document_text(read)) != read)
            std::abort();
        (void)check_bytes_used(read);
    } catch (const ParseError&) {
        // Refused: the editor keeps what it has.
    }

    put_document(project.file(SectionFile::MBus), network);
    put_document(project.file(SectionFile::ParGen), settings);
    try {
        builder.compile(10, project);
        check_banks(builder);
    } catch (const ParseError& e) {
        // A damaged document stops the compile, naming the document.
        if (e.file() != project.file(SectionFile::MBus) && e.file() != project.file(SectionFile::ParGen))
            std::abort();
    }
    return 0;
}
