#include "editors/MeterBus.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "ScratchDir.h"
#include "editors/MeterBusLists.h"
#include "shell/Errors.h"

using namespace tessera;
using tessera::test::ScratchDir;

namespace {

using tessera::test::text_of;

using tessera::test::entry_of;

// A wired node by primary address 5 with two variables, and a wireless
// meter with a key: every field away from its default somewhere.
MBusNetwork sample_network()
{
    TNodo wired;
    wired.Description = "Heat meter";
    wired.Node_ID_Primary = 5;
    wired.Node_ID_Secondary = 12345678;
    wired.Send_SNK = true;
    wired.Node_State = true;
    wired.Swap_Ident = 1;
    wired.Cut_After = 249;
    wired.wMBus_Add = "hidden";
    TVariabile energy;
    energy.Description = "Energy";
    energy.Type_Of_Data = 0;
    energy.Function_Field = 2;
    energy.Dimension = 2;
    energy.Storage_Number = 4294967295u;
    energy.Tariff = 0xFFFFF;
    energy.VIFE = 125;
    energy.Conv_Float = true;
    TVariabile unit;
    unit.Enable = false;
    unit.Description = "Text & <unit>";
    unit.Type_Of_Data = 21;
    unit.Dimension = 7;
    unit.Length = 191;
    unit.VIF_ASCII = "kWh";
    unit.BCDtoINT = true;
    unit.Force_Int32 = true;
    unit.Position = 100;
    unit.Post_Operation = 12;
    unit.Unita = 10;
    wired.Var_List = {energy, unit};

    TNodo wireless;
    wireless.Enable = false;
    wireless.MBus_Type = kWirelessMBus;
    wireless.Node_ID_Type = kBySecondaryId;
    wireless.Var_List_Type = kVarListByPosition;
    wireless.Ident_Num = true;
    wireless.BCDtoINT_IN = true;
    wireless.Reset_App = true;
    wireless.wMBus_ManID = "0x2C2D";
    wireless.wMBus_Add = "12345678";
    wireless.wMBus_Ver = "1";
    wireless.wMBus_DevType = "$07";
    wireless.wMBus_En_Key = true;
    for (int k = 0; k < kMBusKeyBytes; ++k)
        wireless.wMBus_Key[static_cast<std::size_t>(k)] = std::to_string(k * 16);
    return {wired, wireless};
}

// The document of sample_network(), typed by hand from the document layout.
const char* const kSampleDocument =
    "<M-Bus_Network>"
    "<Nodo Enable_Node=\"1\" ID_Primary=\"5\" ID_Secondary=\"12345678\" Descrizione=\"Heat meter\""
    " Send_SND_NKE=\"1\" Reset_App=\"0\" Node_State=\"1\" Ident_Num=\"0\" BCDtoINT_IN=\"0\" Swap_IN=\"1\""
    " Node_ID_Type=\"0\" Var_List_Type=\"0\" Cut_After=\"249\" MBus_Type=\"1\" wMBus_ManID=\"\""
    " wMBus_Add=\"hidden\" wMBus_Ver=\"\" wMBus_DevType=\"\" wMBus_En_Key=\"0\""
    " wMBus_Key_1=\"\" wMBus_Key_2=\"\" wMBus_Key_3=\"\" wMBus_Key_4=\"\" wMBus_Key_5=\"\" wMBus_Key_6=\"\""
    " wMBus_Key_7=\"\" wMBus_Key_8=\"\" wMBus_Key_9=\"\" wMBus_Key_10=\"\" wMBus_Key_11=\"\" wMBus_Key_12=\"\""
    " wMBus_Key_13=\"\" wMBus_Key_14=\"\" wMBus_Key_15=\"\" wMBus_Key_16=\"\">"
    "<Variabile Enable=\"1\" Desc=\"Energy\" Type=\"0\" Fun_Field=\"2\" Dim=\"2\" Unit=\"0\""
    " StoNumber=\"4294967295\" Tariff=\"1048575\" VIFE=\"125\" BCDtoINT=\"0\" VIF_ASCII=\"\" Length=\"0\""
    " Conv_Float=\"1\" Force_Int32=\"0\" Position=\"1\" Post_Operation=\"0\"/>"
    "<Variabile Enable=\"0\" Desc=\"Text &amp; &lt;unit>\" Type=\"21\" Fun_Field=\"0\" Dim=\"7\" Unit=\"10\""
    " StoNumber=\"0\" Tariff=\"0\" VIFE=\"0\" BCDtoINT=\"1\" VIF_ASCII=\"kWh\" Length=\"191\""
    " Conv_Float=\"0\" Force_Int32=\"1\" Position=\"100\" Post_Operation=\"12\"/>"
    "</Nodo>"
    "<Nodo Enable_Node=\"0\" ID_Primary=\"1\" ID_Secondary=\"1\" Descrizione=\"\""
    " Send_SND_NKE=\"0\" Reset_App=\"1\" Node_State=\"0\" Ident_Num=\"1\" BCDtoINT_IN=\"1\" Swap_IN=\"0\""
    " Node_ID_Type=\"1\" Var_List_Type=\"1\" Cut_After=\"0\" MBus_Type=\"0\" wMBus_ManID=\"0x2C2D\""
    " wMBus_Add=\"12345678\" wMBus_Ver=\"1\" wMBus_DevType=\"$07\" wMBus_En_Key=\"1\""
    " wMBus_Key_1=\"0\" wMBus_Key_2=\"16\" wMBus_Key_3=\"32\" wMBus_Key_4=\"48\" wMBus_Key_5=\"64\""
    " wMBus_Key_6=\"80\" wMBus_Key_7=\"96\" wMBus_Key_8=\"112\" wMBus_Key_9=\"128\" wMBus_Key_10=\"144\""
    " wMBus_Key_11=\"160\" wMBus_Key_12=\"176\" wMBus_Key_13=\"192\" wMBus_Key_14=\"208\""
    " wMBus_Key_15=\"224\" wMBus_Key_16=\"240\"/>"
    "</M-Bus_Network>"
    "<!--SW_VERSION = 1.102-->";

TEST(MeterBusDocument, WritesEveryAttributeInOrderAndReadsItBack)
{
    const MBusNetwork network = sample_network();
    std::string written = mbus_document_text(network);
    // pugixml ends the document with a line break.
    while (!written.empty() && written.back() == '\n')
        written.pop_back();
    EXPECT_EQ(written, kSampleDocument);
    EXPECT_EQ(parse_mbus_network_text(written), network);

    test::ScratchDir dir;
    write_mbus_network(network, dir / "M_Bus.xml");
    EXPECT_EQ(read_mbus_network(dir / "M_Bus.xml"), network);
}

TEST(MeterBusDocument, EmptyNetworkIsARootWithoutChildren)
{
    std::string written = mbus_document_text({});
    EXPECT_EQ(written.substr(0, written.find('\n')), "<M-Bus_Network/><!--SW_VERSION = 1.102-->");
    EXPECT_TRUE(parse_mbus_network_text(written).empty());
}

TEST(MeterBusDocument, MissingAttributesTakeTheirDefaults)
{
    const MBusNetwork network =
        parse_mbus_network_text("<M-Bus_Network><Nodo><Variabile Type=\"3\" Fun_Field=\"1\" Dim=\"4\"/></Nodo></M-Bus_Network>");
    ASSERT_EQ(network.size(), 1u);
    const TNodo& n = network[0];
    EXPECT_TRUE(n.Enable);
    EXPECT_EQ(n.Node_ID_Primary, 1);
    EXPECT_EQ(n.Node_ID_Secondary, 1);
    EXPECT_EQ(n.Node_ID_Type, kByPrimaryId);
    EXPECT_EQ(n.Cut_After, 0);  // one frame
    EXPECT_EQ(n.MBus_Type, kWiredMBus);
    EXPECT_FALSE(n.Send_SNK || n.Reset_App || n.Node_State || n.Ident_Num || n.BCDtoINT_IN || n.wMBus_En_Key);
    EXPECT_EQ(n.wMBus_Key[15], "");
    ASSERT_EQ(n.Var_List.size(), 1u);
    const TVariabile& v = n.Var_List[0];
    EXPECT_FALSE(v.Enable);  // a variable without "Enable" is disabled
    EXPECT_EQ(v.Type_Of_Data, 3);
    EXPECT_EQ(v.Function_Field, 1);
    EXPECT_EQ(v.Dimension, 4);
    EXPECT_EQ(v.Position, 1);
    EXPECT_EQ(v.Storage_Number, 0u);
    EXPECT_EQ(v.Post_Operation, 0);
}

TEST(MeterBusDocument, FlagAndNumberReadings)
{
    struct Case {
        const char* attributes;
        bool enabled, send_snk, node_state;
        std::int32_t swap;
    };
    const Case cases[] = {
        {"Enable_Node=\"0\"", false, false, false, 0},
        {"Enable_Node=\"no\"", true, false, false, 0},  // anything but "0" enables
        {"Enable_Node=\"\"", true, false, false, 0},
        {"Send_SND_NKE=\"1\" Node_State=\"$1\"", true, true, true, 0},
        {"Send_SND_NKE=\"2\" Node_State=\"Y\"", true, false, false, 0},  // only the number 1 sets
        {"Swap_IN=\"x\"", true, false, false, 0},
        {"Swap_IN=\"0x1\"", true, false, false, 1},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string("<M-Bus_Network><Nodo ") + c.attributes + "/></M-Bus_Network>";
        const TNodo n = parse_mbus_network_text(doc).at(0);
        EXPECT_EQ(n.Enable, c.enabled) << c.attributes;
        EXPECT_EQ(n.Send_SNK, c.send_snk) << c.attributes;
        EXPECT_EQ(n.Node_State, c.node_state) << c.attributes;
        EXPECT_EQ(n.Swap_Ident, c.swap) << c.attributes;
    }

    const TVariabile v = parse_mbus_network_text(
                             "<r><n><v Enable=\"Y\" Type=\"0\" Fun_Field=\"0\" Dim=\"0\" BCDtoINT=\"01\" "
                             "Conv_Float=\"1\" StoNumber=\"4294967296\" Position=\"abc\"/></n></r>")
                             .at(0)
                             .Var_List.at(0);
    EXPECT_FALSE(v.Enable);        // only "1" enables
    EXPECT_FALSE(v.BCDtoINT);      // only the text "1" sets
    EXPECT_TRUE(v.Conv_Float);
    EXPECT_EQ(v.Storage_Number, 0u);  // beyond 32 bits: not a number, default
    EXPECT_EQ(v.Position, 1);
}

TEST(MeterBusDocument, LegacyIdWinsOverBothIds)
{
    struct Case {
        const char* attributes;
        std::int32_t primary, secondary;
    };
    const Case cases[] = {
        {"ID=\"7\" ID_Primary=\"3\" ID_Secondary=\"9\"", 7, 1},
        {"Node_ID_Type=\"1\" ID=\"12345678\" ID_Primary=\"3\" ID_Secondary=\"9\"", 1, 12345678},
        {"ID=\"seven\" ID_Primary=\"3\" ID_Secondary=\"9\"", 3, 9},  // not a number: not used
        {"ID_Primary=\"3\"", 3, 1},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string("<M-Bus_Network><Nodo ") + c.attributes + "/></M-Bus_Network>";
        const TNodo n = parse_mbus_network_text(doc).at(0);
        EXPECT_EQ(n.Node_ID_Primary, c.primary) << c.attributes;
        EXPECT_EQ(n.Node_ID_Secondary, c.secondary) << c.attributes;
    }
    // Saving writes the two IDs and no "ID".
    const std::string saved = mbus_document_text(parse_mbus_network_text("<r><Nodo ID=\"7\" Extra=\"x\"/></r>"));
    EXPECT_NE(saved.find("ID_Primary=\"7\" ID_Secondary=\"1\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find(" ID=\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Extra"), std::string::npos) << saved;  // unread attributes are dropped
}

TEST(MeterBusDocument, RequiredVariableAttributesNameTheNodeAndVariable)
{
    const char* const good = "Type=\"0\" Fun_Field=\"0\" Dim=\"0\"";
    struct Case {
        const char* variable;
        const char* attribute;
    };
    const Case cases[] = {
        {"Fun_Field=\"0\" Dim=\"0\"", "Type"},
        {"Type=\"x\" Fun_Field=\"0\" Dim=\"0\"", "Type"},
        {"Type=\"0\" Dim=\"0\"", "Fun_Field"},
        {"Type=\"0\" Fun_Field=\"0\" Dim=\"\"", "Dim"},
    };
    for (const Case& c : cases) {
        const std::string doc = std::string("<M-Bus_Network><Nodo><Variabile ") + good +
                                "/></Nodo><Nodo Descrizione=\"Water\"><Variabile " + good +
                                "/><Variabile Desc=\"Volume\" " + c.variable + "/></Nodo></M-Bus_Network>";
        try {
            parse_mbus_network_text(doc, "M_Bus.xml");
            ADD_FAILURE() << "no error for " << c.variable;
        } catch (const ParseError& e) {
            EXPECT_EQ(e.attribute(), c.attribute);
            EXPECT_EQ(e.file(), "M_Bus.xml");
            EXPECT_NE(e.reason().find("node 2 (\"Water\"), variable 2 (\"Volume\")"), std::string::npos)
                << e.what();
        }
    }
}

TEST(MeterBusDocument, WirelessAddressIsSavedUnsignedAndTheSignedFormReadsAsTheSameBits)
{
    // Scans of older versions saved 0x87654321 as a signed 32-bit number.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"-2023406815", "2271560481"},
        {"-1", "4294967295"},
        {"-2147483648", "2147483648"},
        {"2271560481", "2271560481"},
        {"0x12345678", "0x12345678"},
        {"-2147483649", "-2147483649"},
        {"abc", "abc"},
    };
    for (const auto& c : cases) {
        const MBusNetwork network =
            parse_mbus_network_text(std::string(R"(<M-Bus_Network><Nodo MBus_Type="0" wMBus_Add=")") +
                                    c.stored + R"("/></M-Bus_Network>)");
        ASSERT_EQ(network.size(), 1u);
        EXPECT_EQ(network[0].wMBus_Add, c.read) << c.stored;
    }
    // The node read from the signed form passes the editor's check on any change.
    MBusNetwork network = parse_mbus_network_text(
        R"(<M-Bus_Network><Nodo MBus_Type="0" wMBus_ManID="1" wMBus_Add="-2023406815" )"
        R"(wMBus_Ver="1" wMBus_DevType="7"/></M-Bus_Network>)");
    NodeFields fields = node_fields(network[0]);
    fields.Description = "changed";
    EXPECT_FALSE(check_node_fields(fields, network, 0));
    EXPECT_NE(mbus_document_text(network).find(R"(wMBus_Add="2271560481")"), std::string::npos);
}

TEST(MeterBusDocument, OlderEnableAttributeAndMBusTypesOutsideTheList)
{
    // "Node_Enable" (older scans) counts when "Enable_Node" is missing.
    const struct {
        const char* attributes;
        bool enabled;
    } enables[] = {
        {R"(Node_Enable="0")", false},
        {R"(Node_Enable="1")", true},
        {R"(Enable_Node="1" Node_Enable="0")", true},
        {R"(Enable_Node="0" Node_Enable="1")", false},
        {"", true},
    };
    for (const auto& c : enables) {
        const MBusNetwork network = parse_mbus_network_text(std::string("<M-Bus_Network><Nodo ") +
                                                            c.attributes + "/></M-Bus_Network>");
        EXPECT_EQ(network.at(0).Enable, c.enabled) << c.attributes;
    }

    // Only 0 is wireless; every other value is wired, as the compiler reads it.
    const struct {
        const char* value;
        std::uint8_t type;
    } types[] = {{"0", kWirelessMBus}, {"1", kWiredMBus},  {"2", kWiredMBus},
                 {"256", kWiredMBus},  {"-1", kWiredMBus}, {"x", kWiredMBus}};
    for (const auto& c : types) {
        const MBusNetwork network = parse_mbus_network_text(
            std::string(R"(<M-Bus_Network><Nodo MBus_Type=")") + c.value + R"("/></M-Bus_Network>)");
        EXPECT_EQ(network.at(0).MBus_Type, c.type) << c.value;
    }
}

TEST(MeterBusDocument, FileStatesAndDocumentShapes)
{
    test::ScratchDir dir;
    EXPECT_TRUE(read_mbus_network(dir / "M_Bus.xml").empty());  // missing: empty network

    std::ofstream(dir / "M_Bus.xml") << "<M-Bus_Network><Nodo";
    EXPECT_THROW(read_mbus_network(dir / "M_Bus.xml"), ParseError);

    // Element names are not checked; text between elements is not a node.
    EXPECT_EQ(parse_mbus_network_text("<a>text<b/><!--c--><d><e Type=\"1\" Fun_Field=\"0\" Dim=\"0\"/></d></a>").size(), 2u);
    // A declaration or comment before the root does not hide the network
    // (which OK would otherwise replace with an empty one).
    EXPECT_EQ(parse_mbus_network_text("<?xml version=\"1.0\"?><!--x--><M-Bus_Network><Nodo/></M-Bus_Network>").size(), 1u);
}

TEST(MeterBusBytes, SizesOfDimensionsNodesAndTheLimit)
{
    const std::pair<std::int32_t, std::int64_t> sizes[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 3},
                                                           {5, 6}, {6, 4}, {7, 37}, {8, 2}, {-1, 2}};
    for (const auto& [dimension, bytes] : sizes) {
        TVariabile v;
        v.Dimension = dimension;
        v.Length = 37;
        EXPECT_EQ(variable_bytes(v), bytes) << "dimension " << dimension;
        // A converted value takes 4 bytes of the data array, whatever its
        // dimension; a variable-length one keeps its length.
        for (const auto& [conv_float, force_int32] : {std::pair{true, false}, {false, true}, {true, true}}) {
            v.Conv_Float = conv_float;
            v.Force_Int32 = force_int32;
            EXPECT_EQ(variable_bytes(v), dimension == kDimVariableLength ? 37 : 4)
                << "dimension " << dimension;
        }
    }

    TNodo node;
    node.Node_State = true;
    node.Ident_Num = true;
    TVariabile v;
    v.Dimension = 3;
    node.Var_List = {v, v};
    node.Var_List[1].Enable = false;
    EXPECT_EQ(node_bytes(node), 1 + 4 + 8);
    node.Enable = false;
    EXPECT_EQ(node_bytes(node), 0);  // whatever its variables

    // 1439 bytes pass; one more is refused with the limit in the message.
    TNodo big;
    TVariabile chunk;
    chunk.Dimension = kDimVariableLength;
    chunk.Length = 191;
    big.Var_List.assign(7, chunk);  // 1337
    TVariabile rest;
    rest.Dimension = kDimVariableLength;
    rest.Length = 102;
    big.Var_List.push_back(rest);
    MBusNetwork network = {big};
    ASSERT_EQ(bytes_used(network), 1439);
    EXPECT_FALSE(check_bytes_used(network));
    network[0].Node_State = true;
    EXPECT_EQ(text_of(check_bytes_used(network)), "Error!! Bytes Used for the configuration are more of 1439");
}

TEST(MeterBusBytes, ConvertedValuesCountFourBytesAgainstTheLimit)
{
    // 400 one-byte values converted to floats take 1600 bytes of the data
    // array: over the limit, although their dimensions add up to 400.
    TNodo node;
    TVariabile value;
    value.Dimension = 0;
    value.Conv_Float = true;
    node.Var_List.assign(400, value);
    EXPECT_EQ(bytes_used({node}), 1600);
    EXPECT_EQ(entry_of(check_bytes_used({node})), 801);
    node.Var_List.resize(359); // 1436
    node.Ident_Num = true;     // 1440
    EXPECT_EQ(entry_of(check_bytes_used({node})), 801);
    node.Ident_Num = false;
    node.Node_State = true; // 1437
    EXPECT_FALSE(check_bytes_used({node}));
}

TEST(MeterBusBytes, AtMost255WiredNodesTakePart)
{
    // Secondary addressing allows more nodes than the image's one-byte count.
    TNodo wired;
    wired.Node_ID_Type = kBySecondaryId;
    TVariabile value;
    wired.Var_List = {value};
    MBusNetwork network(255, wired);
    EXPECT_FALSE(check_bytes_used(network));

    // Nodes the image leaves out do not count.
    TNodo disabled = wired;
    disabled.Enable = false;
    TNodo without_variables = wired;
    without_variables.Var_List[0].Enable = false;
    TNodo wireless = wired;
    wireless.MBus_Type = kWirelessMBus;
    for (const TNodo& extra : {disabled, without_variables, wireless}) {
        network.push_back(extra);
        EXPECT_FALSE(check_bytes_used(network));
    }
    EXPECT_EQ(wired_nodes_used(network), 255u);

    network.push_back(wired);
    EXPECT_EQ(
        text_of(check_bytes_used(network)),
        "Error!! At most 255 wired nodes (enabled, with an enabled variable) fit the configuration; the "
        "network has 256");
}

TEST(MeterBusLabels, TreeTexts)
{
    MBusNetwork network = sample_network();
    EXPECT_EQ(node_label(network[0]), "ID 5 - Heat meter");
    network[0].Node_ID_Type = kBySecondaryId;
    EXPECT_EQ(node_label(network[0]), "ID 12345678 - Heat meter");
    EXPECT_EQ(node_label(network[1]), "wM-Bus Node - Address 12345678 - ");
    EXPECT_EQ(variable_label(network[0].Var_List[0]), "VAR - Energy");
}

NodeFields wireless_fields()
{
    NodeFields f;
    f.MBus_Type = kWirelessMBus;
    f.wMBus_ManID = "$FFFF";
    f.wMBus_Add = "0xFFFFFFFF";
    f.wMBus_Ver = "255";
    f.wMBus_DevType = "0";
    return f;
}

TEST(MeterBusNodeChecks, WirelessFieldsInOrder)
{
    struct Case {
        std::string NodeFields::*field;
        const char* text;
        int entry;
    };
    const Case cases[] = {
        {&NodeFields::wMBus_ManID, "65536", 829},
        {&NodeFields::wMBus_ManID, "", 829},
        {&NodeFields::wMBus_Add, "4294967296", 830},
        {&NodeFields::wMBus_Add, "-1", 830},
        {&NodeFields::wMBus_Ver, "$100", 831},
        {&NodeFields::wMBus_DevType, "x", 832},
    };
    EXPECT_FALSE(check_node_fields(wireless_fields(), {}));
    for (const Case& c : cases) {
        NodeFields f = wireless_fields();
        f.*c.field = c.text;
        EXPECT_EQ(entry_of(check_node_fields(f, {})), c.entry) << c.text;
    }
    // The decimal address up to 0xFFFFFFFF is accepted (read as a 64-bit number).
    NodeFields f = wireless_fields();
    f.wMBus_Add = "4294967295";
    EXPECT_FALSE(check_node_fields(f, {}));

    // Key bytes are checked only when a key is given, and each names its byte.
    f.wMBus_Key[4] = "256";
    EXPECT_FALSE(check_node_fields(f, {}));
    f.wMBus_En_Key = true;
    for (auto& key : f.wMBus_Key)
        key = "$FF";
    f.wMBus_Key[4] = "256";
    EXPECT_EQ(text_of(check_node_fields(f, {})), "Error!! Key (Byte 5) must be between 0x00 and 0xFF");
    f.wMBus_Key[4] = "0";
    f.wMBus_Key[15] = "";
    EXPECT_EQ(entry_of(check_node_fields(f, {})), 848);
}

TEST(MeterBusNodeChecks, WiredRangesAndDuplicates)
{
    TNodo by_primary;  // primary 5
    by_primary.Node_ID_Primary = 5;
    by_primary.Node_ID_Secondary = 77;
    TNodo by_secondary;  // secondary 9
    by_secondary.Node_ID_Type = kBySecondaryId;
    by_secondary.Node_ID_Primary = 8;
    by_secondary.Node_ID_Secondary = 9;
    TNodo wireless;  // active ID 3, whatever its M-Bus type
    wireless.MBus_Type = kWirelessMBus;
    wireless.Node_ID_Primary = 3;
    const MBusNetwork network = {by_primary, by_secondary, wireless};

    struct Case {
        std::uint8_t kind;
        const char* primary;
        const char* secondary;
        int modifying;
        int entry;  // 0: passes
    };
    const Case cases[] = {
        {kByPrimaryId, "256", "1", -1, 787},
        {kByPrimaryId, "-1", "1", -1, 787},
        {kByPrimaryId, "", "1", -1, 787},
        {kBySecondaryId, "1", "100000000", -1, 788},
        {kBySecondaryId, "1", "99999999", -1, 0},
        {kByPrimaryId, "5", "1", -1, 789},
        {kByPrimaryId, "5", "1", 0, 0},       // the modified node itself is skipped
        {kBySecondaryId, "1", "5", -1, 789},  // secondary 5 collides with primary 5
        {kByPrimaryId, "9", "1", -1, 789},    // primary 9 with secondary 9
        {kByPrimaryId, "8", "1", -1, 0},      // only active IDs count
        {kBySecondaryId, "1", "77", -1, 0},
        {kByPrimaryId, "3", "1", -1, 789},    // a wireless node's hidden ID counts
        {kByPrimaryId, "$FF", "1", -1, 0},
        {kByPrimaryId, "10", "abc", -1, 1180},  // the other ID must still be a number
    };
    for (const Case& c : cases) {
        NodeFields f;
        f.MBus_Type = kWiredMBus;
        f.Node_ID_Type = c.kind;
        f.ID_Primary = c.primary;
        f.ID_Secondary = c.secondary;
        EXPECT_EQ(entry_of(check_node_fields(f, network, c.modifying)), c.entry)
            << c.primary << " / " << c.secondary << " modifying " << c.modifying;
    }

    NodeFields f;
    f.MBus_Type = kWiredMBus;
    f.ID_Secondary = "1x";
    EXPECT_EQ(text_of(check_node_fields(f, {})), "Error!! The ID Node is not a number: '1x'");
}

TEST(MeterBusNodeChecks, WirelessNodesIgnoreIdsAndMayShareThem)
{
    NodeFields f = wireless_fields();
    f.ID_Primary = "4000";  // out of range, and used by the next nodes: no matter
    MBusNetwork network;
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(check_node_fields(f, network)) << i;
        network.push_back(node_from_fields(f));
    }
    EXPECT_EQ(network[2].Node_ID_Primary, 4000);
}

TEST(MeterBusNodeChecks, FieldsMakeTheNodeAndModifyKeepsVariables)
{
    const MBusNetwork network = sample_network();
    for (const TNodo& node : network) {
        TNodo made = node_from_fields(node_fields(node));
        made.Var_List = node.Var_List;
        EXPECT_EQ(made, node);
    }
    TNodo node = network[0];
    NodeFields f = node_fields(node);
    f.Description = "renamed";
    f.Node_ID_Type = kBySecondaryId;
    f.ID_Secondary = "$10";
    modify_node(node, f);
    EXPECT_EQ(node.Description, "renamed");
    EXPECT_EQ(node.Node_ID_Secondary, 16);
    EXPECT_EQ(node.Var_List, network[0].Var_List);
}

TEST(MeterBusVariableChecks, FieldsInOrder)
{
    struct Case {
        const char* storage;
        const char* tariff;
        std::int32_t dimension;
        const char* length;
        const char* position;
        int entry;
    };
    const Case cases[] = {
        {"4294967295", "1048575", 7, "191", "100", 0},
        {"$FFFFFFFF", "0xFFFFF", 7, "0", "1", 0},
        {"4294967296", "x", 7, "x", "x", 783},
        {"-1", "0", 0, "0", "1", 783},
        {"0", "1048576", 7, "x", "x", 784},
        {"0", "-1", 0, "0", "1", 784},
        {"0", "0", 7, "192", "x", 785},
        {"0", "0", 7, "", "1", 785},
        {"0", "0", 6, "192", "1", 0},  // the length counts only for "Variable Length"
        {"0", "0", 0, "0", "0", 786},
        {"0", "0", 0, "0", "101", 786},
    };
    for (const Case& c : cases) {
        VariableFields f;
        f.Storage_Number = c.storage;
        f.Tariff = c.tariff;
        f.Dimension = c.dimension;
        f.Length = c.length;
        f.Position = c.position;
        EXPECT_EQ(entry_of(check_variable_fields(f)), c.entry)
            << c.storage << " " << c.tariff << " " << c.dimension << " " << c.length << " " << c.position;
    }

    const MBusNetwork sample = sample_network();
    for (const TVariabile& v : sample[0].Var_List)
        EXPECT_EQ(variable_from_fields(variable_fields(v)), v);
    VariableFields f;
    f.Dimension = 0;
    f.Length = "abc";  // no number: 0
    f.Storage_Number = "$FFFFFFFF";
    const TVariabile v = variable_from_fields(f);
    EXPECT_EQ(v.Length, 0);
    EXPECT_EQ(v.Storage_Number, 4294967295u);
}

TEST(MeterBusVariableChecks, UnitTextFitsItsLengthByte)
{
    struct Case {
        std::int32_t type;
        std::string text;
        int entry;
    };
    const std::string e_acute = "\xC3\xA9"; // one character, two bytes
    std::string accents;
    for (int i = 0; i < 255; ++i)
        accents += e_acute;
    const Case cases[] = {
        {kTypeVifAscii, std::string(255, 'k'), 0},
        {kTypeVifAscii, std::string(256, 'k'), 1078},
        {kTypeVifAscii, accents, 0}, // 255 characters in 510 bytes
        {kTypeVifAscii, accents + e_acute, 1078},
        {0, std::string(300, 'k'), 0}, // the text is not used for other types
    };
    for (const Case& c : cases) {
        VariableFields f;
        f.Type_Of_Data = c.type;
        f.VIF_ASCII = c.text;
        EXPECT_EQ(entry_of(check_variable_fields(f)), c.entry) << c.text.size() << " bytes, type " << c.type;
    }
}

TEST(MeterBusPaste, NewNodeIdComparesIdAndKind)
{
    TNodo secondary5;
    secondary5.Node_ID_Type = kBySecondaryId;
    secondary5.Node_ID_Secondary = 5;
    TNodo primary7;
    primary7.Node_ID_Primary = 7;
    const MBusNetwork network = {secondary5, primary7};

    struct Case {
        std::uint8_t kind;
        const char* primary;
        const char* secondary;
        int entry;
    };
    const Case cases[] = {
        {kByPrimaryId, "5", "1", 0},     // the editor would refuse this one
        {kByPrimaryId, "7", "1", 789},
        {kBySecondaryId, "1", "5", 789},
        {kBySecondaryId, "1", "7", 0},
        {kByPrimaryId, "256", "1", 856},
        {kBySecondaryId, "1", "100000000", 857},
        {kBySecondaryId, "no", "8", 1180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry_of(check_new_node_id(network, c.kind, c.primary, c.secondary)), c.entry)
            << c.primary << " / " << c.secondary;

    const TNodo copied = sample_network()[0];
    const TNodo pasted = pasted_node(copied, kBySecondaryId, "3", "44");
    EXPECT_EQ(pasted.Node_ID_Type, kBySecondaryId);
    EXPECT_EQ(pasted.Node_ID_Primary, 3);
    EXPECT_EQ(pasted.Node_ID_Secondary, 44);
    EXPECT_EQ(pasted.Var_List, copied.Var_List);
    EXPECT_EQ(pasted.Description, copied.Description);
}

TEST(MeterBusValueLists, FunctionFieldsMapByMeaning)
{
    // DIF coding: 0 instantaneous, 1 maximum, 2 minimum, 3 error state.
    EXPECT_EQ(mbus::kFunctionFieldList[mbus::function_field_index(0)], "Instantaneous Value");
    EXPECT_EQ(mbus::kFunctionFieldList[mbus::function_field_index(1)], "Maximum Value");
    EXPECT_EQ(mbus::kFunctionFieldList[mbus::function_field_index(2)], "Minimun Value");
    EXPECT_EQ(mbus::kFunctionFieldList[mbus::function_field_index(3)], "Value During Error State");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mbus::dif_function_of(mbus::function_field_index(i)), i);
}

}  // namespace
