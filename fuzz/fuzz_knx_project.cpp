// Project files of the KNX engineering tool come from anywhere: any bytes
// read as an archive must give address lines or a message, never a crash, a
// read past the entry cap or a hang; what is taken must plan rows that leave
// the KNX table passing its check. No password is given (a protected project
// stops at its password, before any key derivation). Input that begins with
// '<' is read as the installation document itself, which a zip's checksums
// would otherwise keep the mutations from reaching.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editors/KnxGroupImport.h"
#include "knx/KnxProject.h"
#include "knx/ZipArchive.h"

namespace {

void plan_and_check(tessera::KnxProjectRead project)
{
    if (project.file.error && !project.file.lines.empty())
        std::abort();
    if (project.file.error)
        return;
    tessera::RowClipboard clipboard;
    tessera::KNXAccess editor(5, clipboard);
    const tessera::GroupImportPlan plan = tessera::plan_group_import(editor, std::move(project.file));
    tessera::apply_group_import(editor.table(), plan);
    if (editor.Controllo_dati())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!bytes.empty() && bytes.front() == '<') {
        for (const char* style : {"ThreeLevel", "TwoLevel", "Free"})
            plan_and_check(tessera::read_installation(bytes, style));
        return 0;
    }

    // Every entry, read as the project reader reads them, with a small cap.
    std::string error;
    if (const auto archive = tessera::ZipArchive::open_bytes(bytes, error)) {
        for (std::size_t i = 0; i < archive->size() && i < 16; ++i) {
            const tessera::ZipRead read = archive->read(i, nullptr, 4096);
            if (read.bytes.size() > 4096)
                std::abort();
            if (!read.ok() && !read.bytes.empty())
                std::abort();
        }
    }

    plan_and_check(tessera::read_knx_project_bytes(std::move(bytes), nullptr));
    return 0;
}
