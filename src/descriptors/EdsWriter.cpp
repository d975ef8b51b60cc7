#include "descriptors/EdsWriter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/Xml.h"

namespace tessera::descriptors {

namespace {

constexpr std::string_view kFileName = "CANopen_KNX.eds";
constexpr std::string_view kProductName = "Converter CANopen / KNX";
constexpr std::string_view kProductNumber = "106";
constexpr std::string_view kOrderCode = "HD24106";
constexpr std::string_view kMaker = "Velmora";

// The variable names of the data entries of RPDO 1..30 and TPDO 1..30.
constexpr std::array<std::string_view, kEdsMaxPdos> kReceiveNames = {
    "b",  "c",  "d",  "e",  "f",  "g",  "h",  "j",  "k",  "i",  "aa", "ab", "ac", "ad", "ae",
    "af", "ag", "ah", "ai", "al", "am", "an", "ao", "ap", "aq", "ar", "as", "at", "au", "av"};
constexpr std::array<std::string_view, kEdsMaxPdos> kTransmitNames = {
    "l",  "m",  "n",  "o",  "p",  "q",  "r",  "s",  "t",  "u",  "ca", "cb", "cc", "cd", "ce",
    "cf", "cg", "ch", "ci", "cl", "cm", "cn", "co", "cp", "cq", "cr", "cs", "ct", "cu", "cv"};

std::string hex(std::uint32_t value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

std::string dec(long long value) { return std::to_string(value); }

// Section name of a sub-object. Tools read the sub-index after "sub" as
// hexadecimal, so it is written in hexadecimal ("[2000subC]" is sub-index 12).
std::string sub_name(std::uint32_t object, std::uint32_t sub_index)
{
    return hex(object, 4) + "sub" + hex(sub_index, 1);
}

using Keys = std::vector<std::pair<std::string_view, std::string>>;

class Sheet {
public:
    void line(std::string text) { lines_.push_back(std::move(text)); }
    // An object block: the section line, its keys, one empty line.
    void block(const std::string& name, const Keys& keys)
    {
        line("[" + name + "]");
        for (const auto& [key, value] : keys)
            line(std::string(key) + "=" + value);
        line("");
    }
    // A data entry: the keys that have a value, in the fixed key order.
    void object(const std::string& name, std::string_view parameter, std::string_view object_type,
                std::string_view data_type, std::string_view access, std::string_view default_value,
                std::string_view pdo_mapping, std::string_view sub_number = {})
    {
        Keys keys;
        const auto add = [&keys](std::string_view key, std::string_view value) {
            if (!value.empty())
                keys.emplace_back(key, std::string(value));
        };
        add("SubNumber", sub_number);
        add("ParameterName", parameter);
        add("ObjectType", object_type);
        add("DataType", data_type);
        add("AccessType", access);
        add("DefaultValue", default_value);
        add("PDOMapping", pdo_mapping);
        block(name, keys);
    }
    std::vector<std::string> take() { return std::move(lines_); }

private:
    std::vector<std::string> lines_;
};

// The communication objects every data sheet carries.
struct FixedObject {
    std::string_view name, parameter, object_type, data_type, access, default_value, pdo_mapping, sub_number;
};
constexpr FixedObject kFixedObjects[] = {
    {"1000", "Device Type", "0x07", "0x0007", "const", "0x000101A4", "0", ""},
    {"1001", "Error Register", "0x07", "0x0005", "ro", "0x00", "0", ""},
    {"1005", "COB-ID SYNC", "0x07", "0x0007", "rw", "0x80000080", "0", ""},
    {"1006", "Communication Cycle Period", "0x07", "0x0007", "rw", "0x00000000", "0", ""},
    {"1008", "Manufacturer Device Name", "0x07", "0x0009", "const", "s1", "0", ""},
    {"1014", "COB-ID EMCY", "0x07", "0x0007", "ro", "$NODEID+0x80", "0", ""},
    {"1016", "Heartbeat Consumer Entries", "0x08", "", "", "", "", "3"},
    {"1016sub0", "Number of Entries", "0x07", "0x0005", "ro", "0x02", "0", ""},
    {"1016sub1", "Consumer Heartbeat Time 1", "0x07", "0x0007", "rw", "0x00000000", "0", ""},
    {"1016sub2", "Consumer Heartbeat Time 2", "0x07", "0x0007", "rw", "0x00000000", "0", ""},
    {"1017", "Producer Heartbeat Time", "0x07", "0x0006", "rw", "0x000003E8", "0", ""},
    {"1018", "Identity Object", "0x09", "", "", "", "", "5"},
    {"1018sub0", "number of entries", "0x07", "0x0005", "ro", "0x4", "0", ""},
    {"1018sub1", "Vendor Id", "0x07", "0x0007", "ro", "", "0", ""},
    {"1018sub2", "Product Code", "0x07", "0x0007", "ro", "", "0", ""},
    {"1018sub3", "Revision number", "0x07", "0x0007", "ro", "", "0", ""},
    {"1018sub4", "Serial number", "0x07", "0x0007", "ro", "", "0", ""},
    {"1029", "Error Behaviour", "0x08", "", "", "", "", "2"},
    {"1029sub0", "Number of Entries", "0x07", "0x0005", "ro", "1", "0", ""},
    {"1029sub1", "Communication Error", "0x07", "0x0005", "rw", "0x0", "0", ""},
    {"1280", "Client SDO Parameter 1", "0x09", "", "", "", "", "4"},
    {"1280sub0", "Number of Entries", "0x07", "0x0005", "ro", "0x03", "0", ""},
    {"1280sub1", "COB-ID Client -> Server", "0x07", "0x0007", "rw", "", "0", ""},
    {"1280sub2", "COB-ID Server -> Client", "0x07", "0x0007", "rw", "", "0", ""},
    {"1280sub3", "Node ID of the SDO Server", "0x07", "0x0005", "rw", "", "0", ""},
};

void header(Sheet& s, const EdsContent& c, const EdsDateTime& when)
{
    const std::string time = eds_time_text(when.hour, when.minute);
    const std::string date = eds_date_text(when);
    const std::string maker(kMaker);
    s.block("FileInfo", {{"FileName", std::string(kFileName)},
                         {"FileVersion", "1"},
                         {"FileRevision", "0"},
                         {"EDSVersion", "4.0"},
                         {"Description", std::string(kProductName)},
                         {"CreationTime", time},
                         {"CreationDate", date},
                         {"CreatedBy", maker},
                         {"ModificationTime", time},
                         {"ModificationDate", date},
                         {"ModifiedBy", maker}});
    s.block("DeviceInfo", {{"VendorName", maker},
                           {"VendorNumber", "0x00"},
                           {"ProductName", std::string(kProductName)},
                           {"ProductNumber", std::string(kProductNumber)},
                           {"RevisionNumber", "0x0"},
                           {"OrderCode", std::string(kOrderCode)},
                           {"BaudRate_10", "1"},
                           {"BaudRate_20", "1"},
                           {"BaudRate_50", "1"},
                           {"BaudRate_125", "1"},
                           {"BaudRate_250", "1"},
                           {"BaudRate_500", "1"},
                           {"BaudRate_800", "0"},
                           {"BaudRate_1000", "1"},
                           {"DynamicChannelsSupported", "0"},
                           {"GroupMessaging", "0"},
                           {"LSS_Supported", "0"},
                           {"Granularity", "0"},
                           {"SimpleBootUpSlave", "1"},
                           {"SimpleBootUpMaster", "0"},
                           {"NrOfRXPDO", dec(static_cast<long long>(c.receive.size()))},
                           {"NrOfTXPDO", dec(static_cast<long long>(c.transmit.size()))}});
    s.block("Comments", {{"Lines", "0"}});
    Keys dummies;
    for (int i = 1; i <= 7; ++i)
        dummies.emplace_back(i == 1 ? "Dummy0001" : i == 2 ? "Dummy0002" : i == 3 ? "Dummy0003"
                             : i == 4 ? "Dummy0004" : i == 5 ? "Dummy0005" : i == 6 ? "Dummy0006" : "Dummy0007",
                             "0");
    s.block("DummyUsage", dummies);
}

void object_lists(Sheet& s, const EdsContent& c)
{
    s.block("MandatoryObjects", {{"SupportedObjects", "3"}, {"1", "0x1000"}, {"2", "0x1001"}, {"3", "0x1018"}});

    const std::size_t r = c.receive.size();
    const std::size_t t = c.transmit.size();
    std::vector<std::string> numbers;
    std::vector<std::string> optional = {"0x1005", "0x1006", "0x1008", "0x1014", "0x1016", "0x1017", "0x1029", "0x1280"};
    const auto add_range = [&optional](std::uint32_t base, std::size_t count) {
        for (std::size_t n = 0; n < count; ++n)
            optional.push_back("0x" + hex(base + static_cast<std::uint32_t>(n), 4));
    };
    add_range(0x1400, r);
    add_range(0x1600, r);
    add_range(0x1800, t);
    add_range(0x1A00, t);
    add_range(0x7000, r);
    add_range(0x7050, t);
    s.line("[OptionalObjects]");
    s.line("SupportedObjects=" + dec(static_cast<long long>(3 * r + 3 * t + 8)));
    for (std::size_t i = 0; i < optional.size(); ++i)
        s.line(dec(static_cast<long long>(i + 1)) + "=" + optional[i]);
    s.line("");

    s.line("[ManufacturerObjects]");
    s.line("SupportedObjects=" + dec(static_cast<long long>(c.indexes.size())));
    for (std::size_t i = 0; i < c.indexes.size(); ++i)
        s.line(dec(static_cast<long long>(i + 1)) + "=0x" + hex(c.indexes[i].index, 4));
    s.line("");
}

void communication_parameters(Sheet& s, const std::vector<EdsPdo>& pdos, std::uint32_t base,
                              std::string_view parameter)
{
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t o = base + static_cast<std::uint32_t>(n);
        s.block(hex(o, 4), {{"SubNumber", "4"},
                            {"ParameterName", std::string(parameter) + dec(static_cast<long long>(n + 1))},
                            {"ObjectType", "0x09"}});
        s.object(sub_name(o, 0), "Number of Entries", "0x07", "0x0005", "ro", "0x03", "0");
        s.object(sub_name(o, 1), "COB-ID", "0x07", "0x0007", "rw", "0x" + hex(pdos[n].cob_id, 8), "0");
        s.object(sub_name(o, 2), "Transmission Type", "0x07", "0x0005", "rw", "0xFE", "0");
        s.object(sub_name(o, 3), "Inhibit Time", "0x07", "0x0006", "rw", "0x0", "0");
    }
}

void mapping_parameters(Sheet& s, const std::vector<EdsPdo>& pdos, std::uint32_t base, std::uint32_t data_base,
                        bool numbered, std::string_view parameter)
{
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t o = base + static_cast<std::uint32_t>(n);
        const auto d = static_cast<std::uint32_t>(pdos[n].size);
        s.block(hex(o, 4), {{"SubNumber", dec(d + 1)},
                            {"ParameterName", std::string(parameter) +
                                                  (numbered ? " " + dec(static_cast<long long>(n + 1)) : "")},
                            {"ObjectType", "0x09"}});
        s.object(sub_name(o, 0), "Number of Entries", "0x07", "0x0005", "ro", "0x" + hex(d, 2), "0");
        for (std::uint32_t k = 1; k <= d; ++k)
            s.object(sub_name(o, k), "Mapping Entry " + dec(k), "0x07", "0x0007", "ro",
                     "0x" + hex(data_base + static_cast<std::uint32_t>(n), 4) + hex(k, 2) + "08", "0");
    }
}

void data_objects(Sheet& s, const std::vector<EdsPdo>& pdos, std::uint32_t base, std::string_view prefix,
                  std::string_view count_access, std::string_view entry_access,
                  const std::array<std::string_view, kEdsMaxPdos>& names)
{
    for (std::size_t n = 0; n < pdos.size(); ++n) {
        const std::uint32_t o = base + static_cast<std::uint32_t>(n);
        const auto d = static_cast<std::uint32_t>(pdos[n].size);
        s.block(hex(o, 4), {{"SubNumber", dec(d + 1)},
                            {"ParameterName", std::string(prefix) + dec(static_cast<long long>(n + 1))},
                            {"ObjectType", "0x08"}});
        s.object(sub_name(o, 0), "Number of Entries", "0x07", "0x0005", count_access, "0x" + hex(d, 2), "0");
        for (std::uint32_t k = 1; k <= d; ++k)
            s.object(sub_name(o, k), std::string(names[n]) + dec(k), "0x07", "0x0005", entry_access, "0x00", "1");
    }
}

void application_variables(Sheet& s, const std::vector<SDO_Index>& indexes)
{
    for (const SDO_Index& x : indexes) {
        if (x.subs.empty())
            continue;
        const bool has_zero = x.subs.front().sub_index == 0;
        const std::size_t count = x.subs.size() + (has_zero ? 0 : 1);
        s.block(hex(x.index, 4), {{"SubNumber", dec(static_cast<long long>(count))},
                                  {"ParameterName", "App Vars"},
                                  {"ObjectType", "0x9"}});
        if (!has_zero)
            s.block(sub_name(x.index, 0), {{"ParameterName", "Largest Sub-Index supported"},
                                           {"ObjectType", "0x7"},
                                           {"DataType", "0x0005"},
                                           {"AccessType", "ro"},
                                           {"DefaultValue", "0x" + hex(x.subs.back().sub_index, 2)},
                                           {"PDOMapping", "0"}});
        for (const SDO_Sub_Type& sub : x.subs) {
            Keys keys = {{"ParameterName", "Application Variable"}, {"ObjectType", "0x7"}};
            if (sub.size == 1) {
                keys.insert(keys.end(), {{"DataType", "0x0005"}, {"LowLimit", "0x00"}, {"HighLimit", "0xFF"},
                                         {"DefaultValue", "0x00"}});
            } else if (sub.size == 2) {
                keys.insert(keys.end(), {{"DataType", "0x0006"}, {"LowLimit", "0x0000"}, {"HighLimit", "0xFFFF"},
                                         {"DefaultValue", "0x0000"}});
            } else {
                keys.insert(keys.end(), {{"DataType", "0x0007"}, {"LowLimit", "0x00000000"},
                                         {"HighLimit", "0xFFFFFFFF"}, {"DefaultValue", "0x00000000"}});
            }
            keys.emplace_back("AccessType", sub.read ? "ro" : "rw");
            keys.emplace_back("PDOMapping", "0");
            s.block(sub_name(x.index, sub.sub_index), keys);
        }
    }
}

std::optional<LoadedDocument> load(const std::filesystem::path& file)
{
    return read_document(file, "the document cannot be read: ");
}

std::vector<EdsPdo> read_pdos(const pugi::xml_node& root, const char* section, const std::filesystem::path& file)
{
    std::vector<EdsPdo> pdos;
    int row = 0;
    for (pugi::xml_node node : root.child(section).children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row;
        if (pdos.size() >= kEdsMaxPdos)
            throw ParseError(file, std::string(section) + ": more than " + std::to_string(kEdsMaxPdos) + " PDOs",
                             row);
        EdsPdo pdo;
        pdo.cob_id = static_cast<std::uint32_t>(cell_integer_or(node.attribute("COB-ID").value(), 0));
        const std::int64_t dimension = cell_integer_or(node.attribute("Dimension").value(), 8);
        // A PDO maps at most 8 bytes; more would describe mapping entries the
        // converter does not have.
        if (dimension < 0 || dimension > 8)
            throw ParseError(file, std::string(section) + ": Dimension must be between 0 and 8", row, "Dimension");
        pdo.size = static_cast<int>(dimension);
        pdos.push_back(pdo);
    }
    return pdos;
}

void read_sdo_section(const pugi::xml_node& root, const char* section, bool read, const std::filesystem::path& file,
                      std::vector<SDO_Index>& indexes)
{
    int row = 0;
    for (pugi::xml_node node : root.child(section).children()) {
        if (node.type() != pugi::node_element)
            continue;
        ++row;
        const auto integer = [&](const char* name) {
            const pugi::xml_attribute attribute = node.attribute(name);
            if (!attribute)
                throw ParseError(file, std::string(section) + ": required attribute missing", row, name);
            const auto value = cell_integer(attribute.value());
            if (!value)
                throw ParseError(file, std::string(section) + ": the value is not an integer", row, name);
            return static_cast<std::uint32_t>(*value);
        };
        const auto index = static_cast<std::uint16_t>(integer("Index"));
        SDO_Sub_Type sub;
        sub.sub_index = static_cast<std::uint8_t>(integer("SubIndex"));
        sub.size = static_cast<std::uint8_t>(integer("NByte"));
        sub.read = read;
        const auto found = std::find_if(indexes.begin(), indexes.end(),
                                        [index](const SDO_Index& x) { return x.index == index; });
        if (found == indexes.end())
            indexes.push_back(SDO_Index{index, {sub}});
        else
            found->subs.push_back(sub);
    }
}

}  // namespace

EdsDateTime local_date_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EdsDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::string eds_date_text(const EdsDateTime& when)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", when.month, when.day, when.year);
    return buffer;
}

std::string eds_time_text(int hour, int minute)
{
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d%s", twelve, minute, hour < 12 ? "AM" : "PM");
    return buffer;
}

EdsContent read_eds_content(const Project& project)
{
    EdsContent content;
    const std::filesystem::path& pdo = project.file(SectionFile::PdoCanOpen);
    if (const auto doc = load(pdo)) {
        content.receive = read_pdos(doc->root(), "Receive_PDO", pdo);
        content.transmit = read_pdos(doc->root(), "Transmit_PDO", pdo);
    }
    const std::filesystem::path& sdo = project.file(SectionFile::SdoServerCanOpen);
    if (const auto doc = load(sdo)) {
        read_sdo_section(doc->root(), "SDO_Read", true, sdo, content.indexes);
        read_sdo_section(doc->root(), "SDO_Write", false, sdo, content.indexes);
    }
    // Entries by ascending sub-index; equal sub-indexes keep their order.
    for (SDO_Index& x : content.indexes)
        std::stable_sort(x.subs.begin(), x.subs.end(),
                         [](const SDO_Sub_Type& a, const SDO_Sub_Type& b) { return a.sub_index < b.sub_index; });
    return content;
}

std::vector<std::string> eds_lines(const EdsContent& content, const EdsDateTime& when)
{
    Sheet s;
    header(s, content, when);
    object_lists(s, content);
    for (const FixedObject& f : kFixedObjects)
        s.object(std::string(f.name), f.parameter, f.object_type, f.data_type, f.access, f.default_value,
                 f.pdo_mapping, f.sub_number);
    communication_parameters(s, content.receive, 0x1400, "Receive PDO Communication Parameter ");
    mapping_parameters(s, content.receive, 0x1600, 0x7000, false, "Receive PDO Mapping Parameter");
    communication_parameters(s, content.transmit, 0x1800, "Transmit PDO Communication Parameter ");
    mapping_parameters(s, content.transmit, 0x1A00, 0x7050, true, "Transmit PDO Mapping Parameter");
    data_objects(s, content.receive, 0x7000, "RPDO", "ro", "rww", kReceiveNames);
    data_objects(s, content.transmit, 0x7050, "TPDO", "rw", "rwr", kTransmitNames);
    application_variables(s, content.indexes);
    s.line("");
    return s.take();
}

std::string eds_text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void write_eds_file(const Project& project, const std::filesystem::path& path, const EdsDateTime& when)
{
    const EdsContent content = read_eds_content(project);
    write_file_atomic(path, eds_text(eds_lines(content, when)));
}

}  // namespace tessera::descriptors
