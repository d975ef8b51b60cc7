#include "editors/KNXAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ScratchDir.h"
#include "editors/SectionCheck.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;
namespace col = knx_col;

using Cells = std::map<int, std::string>;

// A row that passes every check on every model.
const Cells kValidRow = {
    {col::Enable, "Y"},     {col::SourceAdd, "1.1.1"}, {col::DestGroup, "1/1/1"}, {col::Apci, "Write"},
    {col::Priority, "Normal"}, {col::Format, "None"},  {col::Extended, "N"},      {col::ReTest, "N"},
    {col::OnCmd, "N"},      {col::OnChange, "N"},      {col::OnTimer, "N"},       {col::PollTime, ""},
    {col::Position, "0"},   {col::BitMode, "No"},      {col::Length, "1"},        {col::Mnemonic, "m"},
};

class KnxFixture {
protected:
    explicit KnxFixture(const std::string& name)
        : dir(fs::temp_directory_path() / ("tessera_knx_" + name))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        project = Project::at(dir);
    }
    ~KnxFixture() { fs::remove_all(dir); }

    void settings(const std::string& children)
    {
        std::ofstream(dir / "ParGen.xml") << "<Par_Gen>" << children << "</Par_Gen><!--SW_VERSION = 1.000-->";
    }
    void document(const std::string& text) { std::ofstream(dir / "KNX_SetAccess.xml") << text; }
    std::string saved() const { return tessera::test::read_file(dir / "KNX_SetAccess.xml"); }

    static void set_row(KNXAccess& knx, int row, const Cells& changes)
    {
        for (const auto& [c, text] : kValidRow)
            knx.table().set_cell(row, c, text);
        for (const auto& [c, text] : changes)
            knx.table().set_cell(row, c, text);
    }

    fs::path dir;
    Project project;
    RowClipboard clip;
};

// ---- The thirteen checks, on one row between two valid ones -------------------

struct CheckCase {
    const char* name;
    Cells changes;
    int entry;  // 0: passes
    std::optional<long long> limit;
};

class KnxCheck : public ::testing::TestWithParam<CheckCase>, protected KnxFixture {
protected:
    KnxCheck() : KnxFixture(GetParam().name) {}
};

TEST_P(KnxCheck, Model5)
{
    const CheckCase& c = GetParam();
    KNXAccess knx(5, clip);
    knx.show(project);
    set_row(knx, 1, {});
    set_row(knx, 2, c.changes);
    set_row(knx, 3, {});
    std::optional<Message> expected;
    if (c.entry != 0) {
        expected = Message(207).value(2).entry(c.entry);
        if (c.limit)
            expected->value(*c.limit);
    }
    const CheckResult result = knx.Controllo_dati();
    EXPECT_EQ(result, expected);
    // The failure points at row 2 and at one of the cells the case changed.
    if (result) {
        ASSERT_TRUE(result->place().has_value());
        EXPECT_EQ(result->place()->table, "ACG_KNX_in_Write");
        EXPECT_EQ(result->place()->row, 2);
        EXPECT_EQ(c.changes.count(result->place()->column), 1u) << "column " << result->place()->column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KnxCheck,
    ::testing::Values(
        CheckCase{"Valid", {}, 0, {}},
        // 1: Enable, trimmed, exactly "Y".
        CheckCase{"EnableWithBlanksIsChecked", {{col::Enable, " Y "}, {col::SourceAdd, "1.2"}}, 218, {}},
        CheckCase{"LowerCaseEnableIsSkipped", {{col::Enable, "y"}, {col::SourceAdd, "1.2"}}, 0, {}},
        CheckCase{"UntickedIsSkipped", {{col::Enable, "N"}, {col::Position, "99999"}}, 0, {}},
        CheckCase{"EmptyEnableIsSkipped", {{col::Enable, ""}, {col::Length, "0"}}, 0, {}},
        // 2: source, an individual address with zero allowed.
        CheckCase{"SourceZero", {{col::SourceAdd, "0.0.0"}}, 0, {}},
        CheckCase{"SourceTrimmed", {{col::SourceAdd, " 15.15.255 "}}, 0, {}},
        CheckCase{"SourceOneDot", {{col::SourceAdd, "1.2"}}, 218, {}},
        CheckCase{"SourceThreeDots", {{col::SourceAdd, "1.2.3.4"}}, 218, {}},
        CheckCase{"SourceArea16", {{col::SourceAdd, "16.0.1"}}, 218, {}},
        CheckCase{"SourceDevice256", {{col::SourceAdd, "1.1.256"}}, 218, {}},
        CheckCase{"SourceSlash", {{col::SourceAdd, "/1"}}, 218, {}},
        CheckCase{"SourcePlainNumber", {{col::SourceAdd, "4660"}}, 0, {}},
        // 3: destination, individual with a dot, group without.
        CheckCase{"DestIndividualZero", {{col::DestGroup, "0.0.0"}}, 0, {}},
        CheckCase{"DestOneDot", {{col::DestGroup, "1.2"}}, 219, {}},
        CheckCase{"DestThreeDots", {{col::DestGroup, "1.2.3.4"}}, 219, {}},
        CheckCase{"DestArea16", {{col::DestGroup, "16.0.1"}}, 219, {}},
        CheckCase{"DestGroup00", {{col::DestGroup, "0/0"}}, 229, {}},
        CheckCase{"DestGroup000", {{col::DestGroup, "0/0/0"}}, 229, {}},
        CheckCase{"DestGroup01", {{col::DestGroup, "0/1"}}, 0, {}},
        CheckCase{"DestGroup001", {{col::DestGroup, "0/0/1"}}, 0, {}},
        CheckCase{"DestGroup31_2047", {{col::DestGroup, "31/2047"}}, 0, {}},
        CheckCase{"DestGroup31_7_255", {{col::DestGroup, "31/7/255"}}, 0, {}},
        CheckCase{"DestGroup32_0", {{col::DestGroup, "32/0"}}, 229, {}},
        CheckCase{"DestGroup31_2048", {{col::DestGroup, "31/2048"}}, 229, {}},
        CheckCase{"DestGroup31_8_0", {{col::DestGroup, "31/8/0"}}, 229, {}},
        CheckCase{"DestGroup31_7_256", {{col::DestGroup, "31/7/256"}}, 229, {}},
        CheckCase{"DestPlain4096", {{col::DestGroup, "4096"}}, 0, {}},
        CheckCase{"DestPlain0", {{col::DestGroup, "0"}}, 229, {}},
        CheckCase{"DestPlain65536", {{col::DestGroup, "65536"}}, 229, {}},
        CheckCase{"DestEmpty", {{col::DestGroup, ""}}, 229, {}},
        // 4: APCI words in any case, or 0..1023.
        CheckCase{"ApciRead", {{col::Apci, "read"}}, 0, {}},
        CheckCase{"ApciWRITE", {{col::Apci, "WRITE"}}, 0, {}},
        CheckCase{"Apci1023", {{col::Apci, "1023"}}, 0, {}},
        CheckCase{"ApciHex", {{col::Apci, "$3FF"}}, 0, {}},
        CheckCase{"Apci1024", {{col::Apci, "1024"}}, 220, {}},
        CheckCase{"ApciMinus1", {{col::Apci, "-1"}}, 220, {}},
        CheckCase{"ApciBlankBeforeWord", {{col::Apci, " Read"}}, 220, {}},
        CheckCase{"ApciEmpty", {{col::Apci, ""}}, 220, {}},
        // 5: priority, exact case.
        CheckCase{"PriorityLowerCase", {{col::Priority, "normal"}}, 221, {}},
        CheckCase{"PriorityBlank", {{col::Priority, "Low "}}, 221, {}},
        CheckCase{"PrioritySystem", {{col::Priority, "System"}}, 0, {}},
        // 6: format, trimmed, not empty.
        CheckCase{"FormatBlank", {{col::Format, "  "}}, 350, {}},
        CheckCase{"FormatAnyWord", {{col::Format, "Swap16"}}, 0, {}},
        // 7: poll time when OnTimer.
        CheckCase{"PollEmptyWithoutTimer", {{col::PollTime, ""}}, 0, {}},
        CheckCase{"PollEmptyWithTimer", {{col::OnTimer, "Y"}, {col::PollTime, ""}}, 222, {}},
        CheckCase{"PollZeroLowerCaseTimer", {{col::OnTimer, "y"}, {col::PollTime, "0"}}, 222, {}},
        CheckCase{"PollMax", {{col::OnTimer, "Y"}, {col::PollTime, "100000000"}}, 0, {}},
        CheckCase{"PollAboveMax", {{col::OnTimer, "Y"}, {col::PollTime, "100000001"}}, 222, {}},
        // 8: position below Max_Num_Byte (1439).
        CheckCase{"Position1439", {{col::Position, "1439"}}, 223, 1438},
        CheckCase{"PositionMinus1", {{col::Position, "-1"}}, 223, 1438},
        CheckCase{"PositionEmpty", {{col::Position, ""}}, 223, 1438},
        CheckCase{"PositionTrailingBlank", {{col::Position, "5 "}}, 223, 1438},
        // 10: bit mode.
        CheckCase{"BitModeNoAnyCase", {{col::BitMode, "no"}}, 0, {}},
        CheckCase{"BitMode8", {{col::BitMode, "8"}}, 224, {}},
        CheckCase{"BitModeEmpty", {{col::BitMode, ""}}, 224, {}},
        // 11, 12: length by mode and extension.
        CheckCase{"ByteLength14", {{col::Length, "14"}}, 0, {}},
        CheckCase{"ByteLength15", {{col::Length, "15"}}, 225, 14},
        CheckCase{"ByteLength0", {{col::Length, "0"}}, 225, 14},
        CheckCase{"ExtendedByteLength255", {{col::Extended, "y"}, {col::Length, "255"}}, 0, {}},
        CheckCase{"ExtendedByteLength256", {{col::Extended, "Y"}, {col::Length, "256"}}, 225, 255},
        CheckCase{"BitLength112", {{col::BitMode, "0"}, {col::Length, "112"}}, 0, {}},
        CheckCase{"BitLength113", {{col::BitMode, "0"}, {col::Length, "113"}}, 225, 112},
        CheckCase{"ExtendedBitLength2040", {{col::BitMode, "0"}, {col::Extended, "Y"}, {col::Length, "2040"}}, 0, {}},
        CheckCase{"ExtendedBitLength2041", {{col::BitMode, "0"}, {col::Extended, "Y"}, {col::Length, "2041"}}, 225, 2040},
        // 13: the row fits the array.
        CheckCase{"LastByteLength1", {{col::Position, "1438"}, {col::Length, "1"}}, 0, {}},
        CheckCase{"LastByteLength2", {{col::Position, "1438"}, {col::Length, "2"}}, 226, 1439},
        CheckCase{"BitsSpanningPastTheEnd", {{col::Position, "1438"}, {col::BitMode, "7"}, {col::Length, "2"}}, 226, 1439},
        CheckCase{"BitsInTheLastByte", {{col::Position, "1438"}, {col::BitMode, "0"}, {col::Length, "8"}}, 0, {}},
        // Order: the first failing check of the row wins.
        CheckCase{"SourceBeforePosition", {{col::SourceAdd, "x"}, {col::Position, "x"}}, 218, {}},
        CheckCase{"LengthBeforeFit", {{col::Position, "1438"}, {col::Length, "15"}}, 225, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Per-model limits ---------------------------------------------------------

struct ModelCase {
    const char* name;
    ModelType model;
    std::string settings;  // children of the settings root; "-" for no document
    Cells changes;
    int entry;
    std::optional<long long> limit;
};

class KnxModel : public ::testing::TestWithParam<ModelCase>, protected KnxFixture {
protected:
    KnxModel() : KnxFixture(GetParam().name) {}
};

TEST_P(KnxModel, Limits)
{
    const ModelCase& c = GetParam();
    if (c.settings != "-")
        settings(c.settings);
    KNXAccess knx(c.model, clip);
    knx.show(project);
    set_row(knx, 1, c.changes);
    std::optional<Message> expected;
    if (c.entry != 0) {
        expected = Message(207).value(1).entry(c.entry);
        if (c.limit)
            expected->value(*c.limit);
    }
    EXPECT_EQ(knx.Controllo_dati(), expected);
}

const std::string kDmxIn100 = "<DMX_DMX>0</DMX_DMX><DMX_Num_Channels>100</DMX_Num_Channels>";

INSTANTIATE_TEST_SUITE_P(
    Cases, KnxModel,
    ::testing::Values(
        ModelCase{"M5Position1438", 5, "-", {{col::Position, "1438"}}, 0, {}},
        ModelCase{"M8Position455", 8, "-", {{col::Position, "455"}}, 223, 454},
        ModelCase{"M8Fit", 8, "-", {{col::Position, "454"}, {col::Length, "2"}}, 226, 455},
        ModelCase{"M8Position454", 8, "-", {{col::Position, "454"}}, 0, {}},
        // DMX without settings: 512 bytes, direction OUT, APCI not checked.
        ModelCase{"M11OutSkipsApci", 11, "-", {{col::Apci, "bad"}}, 0, {}},
        ModelCase{"M11OutPosition512", 11, "-", {{col::Position, "512"}}, 223, 511},
        ModelCase{"M1011OutFit", 1011, "-", {{col::Position, "511"}, {col::Length, "2"}}, 226, 512},
        ModelCase{"M11OutUnreadableKeys", 11, "<DMX_DMX>x</DMX_DMX><DMX_Num_Channels>abc</DMX_Num_Channels>",
                  {{col::Apci, "bad"}, {col::Position, "511"}}, 0, {}},
        ModelCase{"M11InChecksApci", 11, kDmxIn100, {{col::Apci, "bad"}}, 220, {}},
        ModelCase{"M11InChannelCount", 11, kDmxIn100, {{col::Position, "100"}}, 223, 99},
        ModelCase{"M11InChannelCountFit", 11, kDmxIn100, {{col::Position, "99"}, {col::Length, "2"}}, 226, 100},
        ModelCase{"M11DirectionTwoSkipsApci", 11, "<DMX_DMX>2</DMX_DMX>", {{col::Apci, "bad"}}, 0, {}},
        // PROFINET: 1438 bytes; Read rows below NB_OUT, Write rows below NB_IN.
        ModelCase{"M12Position1438", 12, "-", {{col::Position, "1438"}}, 223, 1437},
        ModelCase{"M12Fit", 12, "-", {{col::Position, "1437"}, {col::Length, "2"}}, 226, 1438},
        ModelCase{"M12ReadBelowNbOut", 12, "<PROFINET_NB_OUT>10</PROFINET_NB_OUT>",
                  {{col::Apci, "Read"}, {col::Position, "10"}}, 223, 9},
        ModelCase{"M12ReadInsideNbOut", 12, "<PROFINET_NB_OUT>10</PROFINET_NB_OUT>",
                  {{col::Apci, "read"}, {col::Position, "9"}}, 0, {}},
        ModelCase{"M12NumericApciHasNoLimit", 12, "<PROFINET_NB_OUT>10</PROFINET_NB_OUT><PROFINET_NB_IN>10</PROFINET_NB_IN>",
                  {{col::Apci, "123"}, {col::Position, "1000"}}, 0, {}},
        ModelCase{"M12WriteUsesNbIn", 12, "<PROFINET_NB_OUT>10</PROFINET_NB_OUT><PROFINET_NB_IN>20</PROFINET_NB_IN>",
                  {{col::Apci, "WRITE"}, {col::Position, "20"}}, 223, 19},
        ModelCase{"M1012WriteInsideNbIn", 1012, "<PROFINET_NB_IN>20</PROFINET_NB_IN>",
                  {{col::Apci, "Write"}, {col::Position, "19"}}, 0, {}},
        // EtherNet/IP: 1439 bytes; Read rows below NB_IN, Write rows below NB_OUT, 496 each by default.
        ModelCase{"M13ReadDefault", 13, "-", {{col::Apci, "Read"}, {col::Position, "496"}}, 223, 495},
        ModelCase{"M13WriteDefault", 13, "-", {{col::Apci, "Write"}, {col::Position, "496"}}, 223, 495},
        ModelCase{"M13NumericApci", 13, "-", {{col::Apci, "0"}, {col::Position, "1438"}}, 0, {}},
        ModelCase{"M13ReadUsesNbIn", 13, "<EtherNetIP_NB_IN>50</EtherNetIP_NB_IN><EtherNetIP_NB_OUT>60</EtherNetIP_NB_OUT>",
                  {{col::Apci, "Read"}, {col::Position, "50"}}, 223, 49},
        ModelCase{"M13WriteUsesNbOut", 13, "<EtherNetIP_NB_IN>50</EtherNetIP_NB_IN><EtherNetIP_NB_OUT>60</EtherNetIP_NB_OUT>",
                  {{col::Apci, "Write"}, {col::Position, "60"}}, 223, 59},
        ModelCase{"M13Position1439", 13, "-", {{col::Apci, "1"}, {col::Position, "1439"}}, 223, 1438},
        // Model 5 reads no settings keys.
        ModelCase{"M5IgnoresSettings", 5, kDmxIn100 + "<PROFINET_NB_OUT>10</PROFINET_NB_OUT>",
                  {{col::Apci, "Read"}, {col::Position, "1000"}}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Show, load, save ---------------------------------------------------------

class KnxDoc : public ::testing::Test, protected KnxFixture {
protected:
    KnxDoc() : KnxFixture(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
};

TEST_F(KnxDoc, MessageTextOfThePositionExample)
{
    KNXAccess knx(12, clip);
    knx.show(project);
    set_row(knx, 1, {});
    set_row(knx, 2, {});
    set_row(knx, 3, {{col::Position, "1438"}});
    const auto failure = knx.Controllo_dati();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(LangStrings()), "Error row 3!! [KNX in Write] Position must be between 0 and 1437");
}

TEST_F(KnxDoc, ShowResetsRowsAndPositionItems)
{
    KNXAccess knx(8, clip);
    knx.show(project);
    const Table& t = knx.table();
    EXPECT_EQ(t.row_count(), 512);
    EXPECT_EQ(t.cell(512, 0), "512");
    EXPECT_EQ(t.cell(7, col::Enable), "Y");
    EXPECT_EQ(t.cell(7, col::OnCmd), "");
    const auto items = t.items(col::Position);
    ASSERT_EQ(items.size(), 455u);
    EXPECT_EQ(items.front(), "0");
    EXPECT_EQ(items.back(), "454");
}

TEST_F(KnxDoc, DmxDirectionHidesColumnsAtEveryShow)
{
    KNXAccess knx(11, clip);
    EXPECT_TRUE(knx.table().hidden(col::Apci));  // as created
    settings(kDmxIn100);
    knx.show(project);
    for (int c : {col::Apci, col::OnCmd, col::OnChange})
        EXPECT_FALSE(knx.table().hidden(c));
    EXPECT_EQ(knx.table().items(col::Position).size(), 100u);
    settings("<DMX_DMX>1</DMX_DMX>");
    knx.show(project);
    for (int c : {col::Apci, col::OnCmd, col::OnChange})
        EXPECT_TRUE(knx.table().hidden(c));
    EXPECT_EQ(knx.Max_Num_Byte, 512);

    KNXAccess other(5, clip);
    other.show(project);
    EXPECT_FALSE(other.table().hidden(col::Apci));
}

TEST_F(KnxDoc, DocumentTextIsExact)
{
    KNXAccess knx(5, clip);
    knx.show(project);
    set_row(knx, 1, {{col::Mnemonic, " Lamp & hall "}, {col::PollTime, "10"}});
    knx.table().set_cell(2, col::SourceAdd, "  ");  // ends the table
    set_row(knx, 3, {});
    ASSERT_EQ(knx.save(), TableEditor::SaveOutcome::Saved);
    EXPECT_EQ(saved(),
              "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
              "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" APCI=\"Write\" "
              "Priority=\"Normal\" Format=\"None\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"N\" "
              "On_Timer=\"N\" Poll_Time=\"10\" Position=\"0\" Bit_Mode=\"No\" Length=\"1\" "
              "Mnemonic=\" Lamp &amp; hall \"/>"
              "</KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.101-->");
}

TEST_F(KnxDoc, VersionCommentPerModel)
{
    const std::map<ModelType, std::string> versions = {
        {1, "1.200"}, {1001, "1.200"}, {2, "1.105"}, {3, "1.101"}, {1003, "1.101"}, {4, "1.105"},
        {5, "1.101"}, {6, "1.000"},   {7, "1.000"},  {8, "1.000"}, {9, "1.000"},    {10, "1.102"},
        {1010, "1.102"}, {11, "1.104"}, {1011, "1.104"}, {12, "1.005"}, {1012, "1.005"}, {13, "1.002"},
        {15, "1.002"}};
    for (const auto& [model, version] : versions) {
        KNXAccess knx(model, clip);
        EXPECT_EQ(knx.text(), "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write/></BACnet_to_KNX><!--SW_VERSION = " +
                                  version + "-->")
            << model;
    }
    EXPECT_FALSE(knx_access_applies(14));
    EXPECT_FALSE(knx_access_applies(1014));
    EXPECT_TRUE(knx_access_applies(1012));
}

TEST_F(KnxDoc, DmxOutSavesFixedWordsForTheHiddenColumns)
{
    KNXAccess knx(11, clip);
    knx.show(project);
    set_row(knx, 1, {{col::Apci, "999"}, {col::OnCmd, "Y"}, {col::OnChange, "Y"}});
    ASSERT_EQ(knx.Controllo_dati(), std::nullopt);
    knx.save();
    const std::string text = saved();
    EXPECT_NE(text.find("APCI=\"Read\""), std::string::npos);
    EXPECT_NE(text.find("On_Command=\"N\" On_Change=\"N\""), std::string::npos);
    EXPECT_EQ(knx.table().cell(1, col::Apci), "999");  // the cells are left as they are

    settings(kDmxIn100);
    knx.show(project);  // reads back the fixed words
    set_row(knx, 1, {{col::Apci, "999"}, {col::OnCmd, "Y"}, {col::OnChange, "Y"}});
    knx.save();
    EXPECT_NE(saved().find("APCI=\"999\" Priority=\"Normal\" Format=\"None\" Extended=\"N\" ReTest=\"N\" "
                           "On_Command=\"Y\" On_Change=\"Y\""),
              std::string::npos);
}

TEST_F(KnxDoc, LoadDefaultsAndPriorityNormalisation)
{
    const std::string required = "Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" APCI=\"Read\" "
                                 "Extended=\"N\" ReTest=\"N\" On_Change=\"Y\" Poll_Time=\"\" Position=\"0\" "
                                 "Bit_Mode=\"No\" Length=\"1\" Mnemonic=\"\"";
    document("<BACnet_to_KNX><KNX_in_Read><row Source_Address=\"9.9.9\"/></KNX_in_Read><KNX_in_Write>"
             "<row " + required + "/>"
             "<row " + required + " Priority=\"normal\" Enable=\"N\"/>"
             "<row " + required + " Priority=\"Low\" Format=\"Swap16\" On_Command=\"Y\" On_Timer=\"Y\"/>"
             "</KNX_in_Write></BACnet_to_KNX>");
    KNXAccess knx(5, clip);
    knx.show(project);
    const Table& t = knx.table();
    EXPECT_EQ(t.rows_in_use(), 3);
    EXPECT_EQ(t.cell(1, col::Enable), "Y");
    EXPECT_EQ(t.cell(1, col::Priority), "Normal");
    EXPECT_EQ(t.cell(1, col::Format), "None");
    EXPECT_EQ(t.cell(1, col::OnCmd), "N");
    EXPECT_EQ(t.cell(1, col::OnTimer), "N");
    EXPECT_EQ(t.cell(2, col::Enable), "N");
    EXPECT_EQ(t.cell(2, col::Priority), "Normal");
    EXPECT_EQ(t.cell(3, col::Priority), "Low");
    EXPECT_EQ(t.cell(3, col::Format), "Swap16");
    EXPECT_EQ(t.cell(3, col::OnCmd), "Y");
    EXPECT_EQ(t.cell(3, col::OnTimer), "Y");
}

TEST_F(KnxDoc, RequiredAttributesAreLoadErrors)
{
    for (const char* attribute : {"Source_Address", "Destination_Address", "APCI", "Extended", "ReTest",
                                  "On_Change", "Poll_Time", "Position", "Bit_Mode", "Length", "Mnemonic"}) {
        pugi::xml_document doc;
        auto write = doc.append_child("BACnet_to_KNX").append_child("KNX_in_Write");
        for (int r = 0; r < 2; ++r) {
            auto row = write.append_child("row");
            for (const char* a : {"Source_Address", "Destination_Address", "APCI", "Extended", "ReTest",
                                  "On_Change", "Poll_Time", "Position", "Bit_Mode", "Length", "Mnemonic"})
                if (r == 0 || std::string(a) != attribute)
                    row.append_attribute(a).set_value("1");
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        document(out.str());

        KNXAccess knx(5, clip);
        try {
            knx.show(project);
            ADD_FAILURE() << attribute << " was not required";
        } catch (const ParseError& e) {
            EXPECT_EQ(e.row(), 2);
            EXPECT_EQ(e.attribute(), attribute);
            EXPECT_EQ(e.file(), dir / "KNX_SetAccess.xml");
        }
        EXPECT_EQ(knx.table().rows_in_use(), 1) << attribute;
        EXPECT_TRUE(knx.damaged());
        EXPECT_EQ(knx.save(), TableEditor::SaveOutcome::DamagedNotReplaced);
        EXPECT_EQ(saved(), out.str());
    }
}

TEST_F(KnxDoc, WriteThenReadRoundTrip)
{
    KNXAccess knx(5, clip);
    knx.show(project);
    for (int r = 1; r <= 512; ++r)
        set_row(knx, r, {{col::Position, std::to_string(r - 1)}, {col::Mnemonic, "row " + std::to_string(r)},
                         {col::Priority, r % 2 ? "Low" : "Urgent"}, {col::Enable, r % 3 ? "Y" : "N"}});
    ASSERT_EQ(knx.Controllo_dati(), std::nullopt);
    knx.save();
    const std::string first = saved();

    RowClipboard clip2;
    KNXAccess again(5, clip2);
    again.show(project);
    for (int r = 1; r <= 512; ++r)
        for (int c = 1; c < again.table().column_count(); ++c)
            ASSERT_EQ(again.table().cell(r, c), knx.table().cell(r, c)) << r << "," << c;
    again.save();
    EXPECT_EQ(saved(), first);
}

// ---- Data files and the command line's check --------------------------------------

TEST(KnxAccessData, SectionCheckRunsTheTableCheck)
{
    const fs::path data = fs::path(TESSERA_TEST_DATA_DIR) / "knx";
    const auto checks = section_checks();
    const auto knx = std::find_if(checks.begin(), checks.end(),
                                  [](const SectionCheck& c) { return c.section == "KNX_SetAccess.xml"; });
    ASSERT_NE(knx, checks.end());
    EXPECT_TRUE(knx->applies(5));
    EXPECT_FALSE(knx->applies(14));

    EXPECT_EQ(knx->run(5, Project::at(data / "good")), std::nullopt);
    EXPECT_EQ(knx->run(5, Project::at(data / "bad_row")), Message(207).value(2).entry(229));
    EXPECT_THROW(knx->run(5, Project::at(data / "damaged")), ParseError);
    EXPECT_EQ(knx->run(5, Project::at(data / "empty")), std::nullopt);
}

}  // namespace
}  // namespace tessera
