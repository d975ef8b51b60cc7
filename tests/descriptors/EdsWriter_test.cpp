#include "descriptors/EdsWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EdsProject.h"
#include "ScratchDir.h"
#include "compiler/ProjectDir.h"
#include "shell/CellNumber.h"
#include "shell/Errors.h"
#include "shell/ProjectStore.h"

using namespace tessera;
using namespace tessera::descriptors;
namespace fs = std::filesystem;

namespace {

using test::read_file;
using namespace eds_test;

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// A small INI reader of the data sheet format: sections in brackets, key=value
// lines, names compared without case. Duplicate sections or keys are recorded.
struct Ini {
    std::vector<std::string> order;                                   // section names as written
    std::map<std::string, std::map<std::string, std::string>> data;  // upper-cased names
    std::vector<std::string> problems;

    explicit Ini(const std::string& text)
    {
        std::string current;
        for (const std::string& line : split_crlf(text)) {
            if (line.find('\n') != std::string::npos || line.find('\r') != std::string::npos)
                problems.push_back("stray line end in \"" + line + "\"");
            if (line.empty())
                continue;
            if (line.front() == '[') {
                if (line.back() != ']') {
                    problems.push_back("bad section line " + line);
                    continue;
                }
                current = upper(line.substr(1, line.size() - 2));
                if (data.count(current))
                    problems.push_back("duplicate section " + line);
                data[current];
                order.push_back(line.substr(1, line.size() - 2));
                continue;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos || current.empty()) {
                problems.push_back("not a key line: " + line);
                continue;
            }
            const std::string key = upper(line.substr(0, eq));
            if (data[current].count(key))
                problems.push_back("duplicate key " + key + " in " + current);
            data[current][key] = line.substr(eq + 1);
        }
    }
    bool has(const std::string& section) const { return data.count(upper(section)) > 0; }
    std::string get(const std::string& section, const std::string& key) const
    {
        const auto s = data.find(upper(section));
        if (s == data.end())
            return "<no section " + section + ">";
        const auto k = s->second.find(upper(key));
        return k == s->second.end() ? "<no key " + key + ">" : k->second;
    }
    // A value as a number: "0x.." hexadecimal, else decimal.
    std::int64_t number(const std::string& section, const std::string& key) const
    {
        const std::string text = get(section, key);
        try {
            if (text.size() > 2 && (text[1] == 'x' || text[1] == 'X'))
                return std::stoll(text.substr(2), nullptr, 16);
            return std::stoll(text, nullptr, 10);
        } catch (...) {
            ADD_FAILURE() << section << "/" << key << " is not a number: " << text;
            return -1;
        }
    }
    // The sub-indexes of an object's sub-sections ("XXXXsubN", N hexadecimal as tools read it).
    std::vector<int> subs_of(std::uint32_t object) const
    {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%04XSUB", object);
        std::vector<int> subs;
        for (const auto& [name, keys] : data)
            if (name.rfind(prefix, 0) == 0)
                subs.push_back(static_cast<int>(std::stol(name.substr(7), nullptr, 16)));
        std::sort(subs.begin(), subs.end());
        return subs;
    }
};

std::string hex4(std::uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

std::string sub(std::uint32_t object, int s)
{
    char b[32];
    std::snprintf(b, sizeof b, "%04Xsub%X", object, s);
    return b;
}


}  // namespace

TEST(EdsTime, TwelveHourClockAndDate)
{
    struct Case {
        int hour, minute;
        const char* text;
    };
    for (const Case& c : {Case{0, 5, "12:05AM"}, Case{12, 0, "12:00PM"}, Case{12, 30, "12:30PM"},
                          Case{15, 45, "03:45PM"}, Case{9, 5, "09:05AM"}, Case{11, 59, "11:59AM"},
                          Case{23, 59, "11:59PM"}, Case{13, 0, "01:00PM"}})
        EXPECT_EQ(eds_time_text(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
    EXPECT_EQ(eds_date_text(kMarch7At1545), "03-07-2024");
    EXPECT_EQ(eds_date_text(EdsDateTime{987, 12, 31, 0, 0}), "12-31-0987");
}

TEST(EdsWriter, NoDocumentsDescribeNoPdosAndNoApplicationObjects)
{
    test::ScratchProject p;
    const std::vector<std::string> lines = eds_lines(read_eds_content(p.project()), kMarch7At1545);
    const Ini ini(eds_text(lines));
    EXPECT_TRUE(ini.problems.empty()) << ini.problems.front();
    EXPECT_EQ(ini.get("DeviceInfo", "NrOfRXPDO"), "0");
    EXPECT_EQ(ini.get("DeviceInfo", "NrOfTXPDO"), "0");
    EXPECT_EQ(ini.get("OptionalObjects", "SupportedObjects"), "8");
    EXPECT_EQ(ini.get("ManufacturerObjects", "SupportedObjects"), "0");
    for (const std::string& name : ini.order)
        EXPECT_TRUE(name < "1400" || name.find_first_not_of("0123456789ABCDEFsub") != std::string::npos) << name;
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2], "");
}

// A project with PDOs of every size and SDO indexes of every kind, read back
// as a master's tool would and held against its documents.
TEST(EdsWriter, ReadBackMatchesTheDocuments)
{
    struct Pdo {
        std::uint32_t cob;
        int size;
    };
    const std::vector<Pdo> receive = {{0x201, 1}, {0x202, 8}, {0x7FF, 3}, {0x210, 5}};
    const std::vector<Pdo> transmit = {{0x181, 2}, {0x182, 8}, {0x000, 4}};
    struct Entry {
        int index, sub, size;
        bool read;
    };
    // Read rows first, then write rows, as the document holds them.
    const std::vector<Entry> entries = {
        {0x2000, 2, 1, true},   {0x2000, 1, 2, true},   {0x3000, 0, 4, true},  {0x3000, 5, 1, true},
        {0x2000, 12, 4, false}, {0x2000, 26, 2, false}, {0x5FFF, 255, 1, false}, {0x4000, 16, 2, false},
        {0x3000, 10, 4, false},
    };
    std::string pdo = "<PDO_CANopen><Receive_PDO>";
    for (const Pdo& x : receive)
        pdo += pdo_row(std::to_string(x.cob), std::to_string(x.size));
    pdo += "</Receive_PDO><Transmit_PDO>";
    for (const Pdo& x : transmit)
        pdo += pdo_row("0x" + hex4(x.cob), std::to_string(x.size));
    pdo += "</Transmit_PDO></PDO_CANopen>";
    std::string sdo = "<SDO_Server_CANopen><SDO_Read>";
    for (const Entry& e : entries) {
        if (!e.read && sdo.find("<SDO_Write>") == std::string::npos)
            sdo += "</SDO_Read><SDO_Write>";
        sdo += sdo_row("0x" + hex4(static_cast<std::uint32_t>(e.index)), std::to_string(e.sub), std::to_string(e.size));
    }
    sdo += "</SDO_Write></SDO_Server_CANopen>";
    test::ScratchProject p;
    p.write(SectionFile::PdoCanOpen, pdo);
    p.write(SectionFile::SdoServerCanOpen, sdo);
    const fs::path out = p.dir() / "Converter.eds";
    write_eds_file(p.project(), out, kMarch7At1545);

    const Ini ini(read_file(out));
    ASSERT_TRUE(ini.problems.empty()) << ini.problems.front();
    EXPECT_EQ(ini.get("FileInfo", "EDSVersion"), "4.0");

    // Every object the lists name has its section, and the counts match the lists.
    for (const char* list : {"MandatoryObjects", "OptionalObjects", "ManufacturerObjects"}) {
        const std::int64_t count = ini.number(list, "SupportedObjects");
        EXPECT_EQ(static_cast<std::size_t>(count) + 1, ini.data.at(upper(list)).size()) << list;
        for (std::int64_t i = 1; i <= count; ++i) {
            const std::uint32_t object = static_cast<std::uint32_t>(ini.number(list, std::to_string(i)));
            EXPECT_TRUE(ini.has(hex4(object))) << list << " names " << hex4(object);
        }
    }
    // Every object with sub-objects has exactly SubNumber of them, sub-index 0 first.
    for (const std::string& name : ini.order) {
        if (name.find("sub") != std::string::npos || !ini.data.at(upper(name)).count("SUBNUMBER"))
            continue;
        const std::uint32_t object = static_cast<std::uint32_t>(std::stoul(name, nullptr, 16));
        const std::vector<int> subs = ini.subs_of(object);
        EXPECT_EQ(static_cast<std::int64_t>(subs.size()), ini.number(name, "SubNumber")) << name;
        ASSERT_FALSE(subs.empty()) << name;
        EXPECT_EQ(subs.front(), 0) << name;
        const std::int64_t type = ini.number(name, "ObjectType");
        EXPECT_TRUE(type == 8 || type == 9) << name;
    }

    EXPECT_EQ(ini.number("DeviceInfo", "NrOfRXPDO"), static_cast<std::int64_t>(receive.size()));
    EXPECT_EQ(ini.number("DeviceInfo", "NrOfTXPDO"), static_cast<std::int64_t>(transmit.size()));
    const auto check_pdos = [&](const std::vector<Pdo>& pdos, std::uint32_t comm, std::uint32_t map,
                                std::uint32_t data, const char* entry_access) {
        for (std::size_t n = 0; n < pdos.size(); ++n) {
            const auto o = static_cast<std::uint32_t>(n);
            SCOPED_TRACE("PDO " + hex4(comm + o));
            EXPECT_EQ(ini.number(hex4(comm + o), "ObjectType"), 9);
            EXPECT_EQ(ini.number(sub(comm + o, 1), "DefaultValue"), pdos[n].cob);
            EXPECT_EQ(ini.number(sub(comm + o, 1), "DataType"), 7);  // UNSIGNED32
            EXPECT_EQ(ini.number(hex4(map + o), "ObjectType"), 9);
            EXPECT_EQ(ini.number(sub(map + o, 0), "DefaultValue"), pdos[n].size);
            EXPECT_EQ(ini.number(hex4(data + o), "ObjectType"), 8);
            EXPECT_EQ(ini.number(sub(data + o, 0), "DefaultValue"), pdos[n].size);
            for (int k = 1; k <= pdos[n].size; ++k) {
                // The mapping entry names object, sub-index and 8 bits, and that
                // entry is an UNSIGNED8 that may be mapped.
                const std::int64_t mapping = ini.number(sub(map + o, k), "DefaultValue");
                EXPECT_EQ(mapping, (static_cast<std::int64_t>(data + o) << 16) | (k << 8) | 8);
                const std::string target = sub(data + o, k);
                EXPECT_EQ(ini.number(target, "DataType"), 5);
                EXPECT_EQ(ini.number(target, "PDOMapping"), 1);
                EXPECT_EQ(ini.get(target, "AccessType"), entry_access);
                EXPECT_EQ(ini.number(target, "DefaultValue"), 0);
            }
            EXPECT_FALSE(ini.has(sub(data + o, pdos[n].size + 1)));
        }
    };
    check_pdos(receive, 0x1400, 0x1600, 0x7000, "rww");
    check_pdos(transmit, 0x1800, 0x1A00, 0x7050, "rwr");
    EXPECT_EQ(ini.get(sub(0x7001, 8), "ParameterName"), "c8");
    EXPECT_EQ(ini.get(sub(0x7052, 4), "ParameterName"), "n4");

    // App Vars: one object per index, in order of first appearance.
    const std::vector<int> indexes = {0x2000, 0x3000, 0x5FFF, 0x4000};
    EXPECT_EQ(ini.number("ManufacturerObjects", "SupportedObjects"), 4);
    for (std::size_t i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(ini.number("ManufacturerObjects", std::to_string(i + 1)), indexes[i]);
    for (const Entry& e : entries) {
        const std::string name = sub(static_cast<std::uint32_t>(e.index), e.sub);
        SCOPED_TRACE(name);
        EXPECT_EQ(ini.get(hex4(static_cast<std::uint32_t>(e.index)), "ParameterName"), "App Vars");
        EXPECT_EQ(ini.number(name, "ObjectType"), 7);
        EXPECT_EQ(ini.number(name, "DataType"), e.size == 1 ? 5 : e.size == 2 ? 6 : 7);
        EXPECT_EQ(ini.get(name, "AccessType"), e.read ? "ro" : "rw");
        EXPECT_EQ(ini.number(name, "DefaultValue"), 0);
        EXPECT_EQ(ini.number(name, "HighLimit"), e.size == 1 ? 0xFF : e.size == 2 ? 0xFFFF : 0xFFFFFFFFLL);
    }
    // Without an entry at sub-index 0, a count entry holds the highest sub-index.
    EXPECT_EQ(ini.number(sub(0x2000, 0), "DefaultValue"), 26);
    EXPECT_EQ(ini.get(sub(0x2000, 0), "ParameterName"), "Largest Sub-Index supported");
    EXPECT_EQ(ini.number(sub(0x5FFF, 0), "DefaultValue"), 255);
    EXPECT_EQ(ini.get(sub(0x3000, 0), "ParameterName"), "Application Variable");
    // Sub-objects follow their object in ascending sub-index order.
    std::vector<std::string> order_2000;
    for (const std::string& name : ini.order)
        if (name.rfind("2000sub", 0) == 0)
            order_2000.push_back(name);
    EXPECT_EQ(order_2000, (std::vector<std::string>{"2000sub0", "2000sub1", "2000sub2", "2000subC", "2000sub1A"}));
}

TEST(EdsWriter, LenientPdoValuesAndEntriesWithTheSameSubIndex)
{
    test::ScratchProject p;
    p.write(SectionFile::PdoCanOpen,
            R"(<PDO_CANopen><Receive_PDO><row COB-ID="abc" Dimension="x"/><row/></Receive_PDO></PDO_CANopen>)");
    p.write(SectionFile::SdoServerCanOpen, "<SDO_Server_CANopen><SDO_Read>" + sdo_row("0x2000", "3", "1") +
                                               "</SDO_Read><SDO_Write>" + sdo_row("0x2000", "3", "2") +
                                               "</SDO_Write></SDO_Server_CANopen>");
    const EdsContent content = read_eds_content(p.project());
    ASSERT_EQ(content.receive.size(), 2u);
    EXPECT_EQ(content.receive[0].cob_id, 0u);
    EXPECT_EQ(content.receive[0].size, 8);
    EXPECT_EQ(content.receive[1].size, 8);
    EXPECT_TRUE(content.transmit.empty());
    // Both entries stay, the read one first.
    ASSERT_EQ(content.indexes.size(), 1u);
    ASSERT_EQ(content.indexes[0].subs.size(), 2u);
    EXPECT_TRUE(content.indexes[0].subs[0].read);
    EXPECT_FALSE(content.indexes[0].subs[1].read);
}

TEST(EdsWriter, UnreadableDocumentsNameFileRowAndAttributeAndWriteNothing)
{
    struct Case {
        SectionFile file;
        std::string text;
        int row;
        std::string attribute;
    };
    std::string thirty_one;
    for (int i = 0; i < 31; ++i)
        thirty_one += pdo_row(std::to_string(0x180 + i), "1");
    const std::vector<Case> cases = {
        {SectionFile::SdoServerCanOpen,
         "<SDO_Server_CANopen><SDO_Read>" + sdo_row("0x2000", "1", "1") +
             R"(<row Index="0x2000" SubIndex="2"/></SDO_Read><SDO_Write/></SDO_Server_CANopen>)",
         2, "NByte"},
        {SectionFile::SdoServerCanOpen,
         "<SDO_Server_CANopen><SDO_Read/><SDO_Write>" + sdo_row("0x2000", "one", "1") + "</SDO_Write></SDO_Server_CANopen>",
         1, "SubIndex"},
        {SectionFile::SdoServerCanOpen, R"(<SDO_Server_CANopen><SDO_Read><row SubIndex="1" NByte="1"/></SDO_Read>)",
         0, ""},
        {SectionFile::PdoCanOpen, "<PDO_CANopen><Receive_PDO>" + pdo_row("1", "9") + "</Receive_PDO></PDO_CANopen>",
         1, "Dimension"},
        {SectionFile::PdoCanOpen, "<PDO_CANopen><Transmit_PDO>" + thirty_one + "</Transmit_PDO></PDO_CANopen>", 31,
         ""},
    };
    for (const Case& c : cases) {
        test::ScratchProject p;
        p.write(c.file, c.text);
        const fs::path out = p.dir() / "out.eds";
        std::ofstream(out) << "old";
        try {
            write_eds_file(p.project(), out, kMarch7At1545);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.file(), p.project().file(c.file));
            EXPECT_EQ(e.row(), c.row) << e.what();
            EXPECT_EQ(e.attribute(), c.attribute) << e.what();
        }
        EXPECT_EQ(read_file(out), "old");
    }
}

TEST(EdsWriter, UnwritablePathsFailAndLeaveWhatWasThere)
{
    test::ScratchProject p;
    // A folder in the way of the file: the folder and its content stay.
    const fs::path folder = p.dir() / "taken.eds";
    fs::create_directories(folder);
    std::ofstream(folder / "keep") << "kept";
    EXPECT_THROW(write_eds_file(p.project(), folder, kMarch7At1545), IoError);
    EXPECT_EQ(read_file(folder / "keep"), "kept");
    // A folder that does not exist.
    EXPECT_THROW(write_eds_file(p.project(), p.dir() / "missing" / "out.eds", kMarch7At1545), IoError);
    // An existing file is replaced whole.
    const fs::path out = p.dir() / "out.eds";
    std::ofstream(out) << std::string(100000, 'x');
    write_eds_file(p.project(), out, kMarch7At1545);
    EXPECT_EQ(read_file(out).rfind("[FileInfo]\r\n", 0), 0u);
    EXPECT_EQ(read_file(out).find('x' + std::string(20, 'x')), std::string::npos);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(p.dir()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}
