#pragma once

// Small KNX project files for the tests, made here: the XML written out as the
// engineering tool's schema lays it down, zipped with libzip; the protected
// forms put the project into an inner archive whose entries are encrypted
// with the zip password the test gives.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessera::test {

struct ZipEntry {
    std::string name;
    std::string bytes;
    // Encrypted with this zip password when not empty.
    std::string password = {};
    zip_uint16_t method = ZIP_EM_AES_256;
};

// The entries as one zip archive, in memory.
inline std::string zip_bytes(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open_from_source");
    for (const ZipEntry& entry : entries) {
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add");
        if (!entry.password.empty() && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index),
                                                               entry.method, entry.password.c_str()) != 0)
            throw std::runtime_error("zip_file_set_encryption");
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    std::string out;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    out.resize(static_cast<std::size_t>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string namespace_of(int schema)
{
    return "http://knx.org/xml/project/" + std::to_string(schema);
}

// The installation document 0.xml around the group ranges and addresses given.
inline std::string installation_xml(int schema, const std::string& ranges)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"" + namespace_of(schema) +
           "\" CreatedBy=\"ETS\"><Project Id=\"P-0A1B\"><Installations><Installation Name=\"\" "
           "InstallationId=\"0\"><Topology/><GroupAddresses><GroupRanges>" +
           ranges + "</GroupRanges></GroupAddresses></Installation></Installations></Project></KNX>";
}

inline std::string project_xml(int schema, const std::string& style)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"" + namespace_of(schema) +
           "\"><Project Id=\"P-0A1B\"><ProjectInformation Name=\"Plant\" GroupAddressStyle=\"" + style +
           "\"/></Project></KNX>";
}

inline std::string master_xml(int schema)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX xmlns=\"" + namespace_of(schema) +
           "\" CreatedBy=\"ETS\"><MasterData Version=\"1\"/></KNX>";
}

// Two main groups with a middle group each: 1/1/1 and 1/1/2 (2305, 2306)
// under "Lighting" / "Ground floor", 2/1/1 (4353) under "Climate" / "Heating".
inline const std::string kRanges =
    "<GroupRange Id=\"P-0A1B-0_GR-1\" RangeStart=\"2048\" RangeEnd=\"4095\" Name=\"Lighting\">"
    "<GroupRange Id=\"P-0A1B-0_GR-2\" RangeStart=\"2304\" RangeEnd=\"2559\" Name=\"Ground floor\">"
    "<GroupAddress Id=\"P-0A1B-0_GA-1\" Address=\"2305\" Name=\"Light hall\" Description=\"ceiling\" "
    "DatapointType=\"DPST-1-1\"/>"
    "<GroupAddress Id=\"P-0A1B-0_GA-2\" Address=\"2306\" Name=\"Dimmer hall\" DatapointType=\"DPST-3-7\"/>"
    "</GroupRange></GroupRange>"
    "<GroupRange Id=\"P-0A1B-0_GR-3\" RangeStart=\"4096\" RangeEnd=\"6143\" Name=\"Climate\">"
    "<GroupRange Id=\"P-0A1B-0_GR-4\" RangeStart=\"4352\" RangeEnd=\"4607\" Name=\"Heating\">"
    "<GroupAddress Id=\"P-0A1B-0_GA-3\" Address=\"4353\" Name=\"Setpoint\" DatapointType=\"DPT-9\"/>"
    "</GroupRange></GroupRange>";

// A project file as the tool writes it: the project folder in the clear, or
// (with a zip password) the inner archive P-0A1B.zip with encrypted entries.
struct ProjectFile {
    int schema = 20;
    std::string style = "ThreeLevel";
    std::string ranges = kRanges;
    std::string zip_password = {}; // empty: not protected
    zip_uint16_t method = ZIP_EM_AES_256;
    bool inner = false; // the project in P-0A1B.zip even without a password

    std::string bytes() const
    {
        const std::string installation = installation_xml(schema, ranges);
        const std::string information = project_xml(schema, style);
        std::vector<ZipEntry> outer = {{"knx_master.xml", master_xml(schema)}};
        if (zip_password.empty() && !inner) {
            outer.push_back({"P-0A1B/project.xml", information});
            outer.push_back({"P-0A1B/0.xml", installation});
        } else {
            const std::string packed = zip_bytes({{"project.xml", information, zip_password, method},
                                                  {"0.xml", installation, zip_password, method}});
            outer.push_back({"P-0A1B.zip", packed});
            outer.push_back({"P-0A1B.signature", "c2lnbmF0dXJl"});
        }
        return zip_bytes(outer);
    }
};

} // namespace tessera::test
