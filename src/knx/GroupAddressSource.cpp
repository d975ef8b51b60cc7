#include "knx/GroupAddressSource.h"

#include <algorithm>
#include <fstream>

#include "editors/Csv.h"
#include "knx/KnxProject.h"
#include "knx/ZipArchive.h"

namespace tessera {

namespace {

constexpr int kFileTooLarge = 1345; // "The file is larger than " (read_csv_file)

} // namespace

GroupSourceRead read_group_source(const std::filesystem::path& path, const Secret* password)
{
    GroupSourceRead out;
    std::string head(4, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(in ? head.size() : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    if (looks_like_zip(head)) {
        KnxProjectRead project = read_knx_project_file(path, password);
        out.archive = true;
        out.needs_password = project.needs_password;
        out.file = std::move(project.file);
        return out;
    }
    FileText text = read_csv_file(path.string());
    if (text.error) {
        out.too_large = text.error->entries().front() == kFileTooLarge;
        out.io_failure = !out.too_large;
        out.file.error = std::move(text.error);
        return out;
    }
    out.file = read_group_addresses(text.text);
    return out;
}

} // namespace tessera
