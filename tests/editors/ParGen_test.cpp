/*
 * Checks the Par_Gen document of each model: the text written, the values read back, the groups
 * shown, the dialog rules and the messages of the check. ParGenValues is the state they share:
 * tests build it for a model, edit it by element name, and hand it to the writer or to
 * Controllo_Dati. In the other direction, parse_pargen_document keeps raw element texts and
 * pargen_values turns them into a model's fields, while read_pargen does this for a file. Expected
 * documents are joined from small string pieces, so a changed default has to be changed in its
 * piece as well.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchDir.h"
#include "editors/ParGen.h"
#include "lang/LangStrings.h"

namespace fs = std::filesystem;
using tessera::CheckResult;
using tessera::CommGroup;
using tessera::Message;
using tessera::ModelType;
using tessera::ParGenValues;

namespace {

// "<name>value</name>": the only shape an element of the document has.
std::string e(const std::string& name, const std::string& value)
{
    // The value goes in without escaping, so callers must pass text that is already valid inside
    // an element.
    return "<" + name + ">" + value + "</" + name + ">";
}

// Builds the four elements of an address, numbered from 1: the prefix "PROFINET_IP" gives
// PROFINET_IP1 to PROFINET_IP4.
std::string quad(const std::string& prefix, const char* a, const char* b, const char* c, const char* d)
{
    return e(prefix + "1", a) + e(prefix + "2", b) + e(prefix + "3", c) + e(prefix + "4", d);
}

// Default group bodies, element by element as the document lays them out.
const std::string kKnx = e("KNX_TYPE", "0") + e("KNX_ID_DEV", "1.1.200");
// The three default ports differ from one another, as the check requires; equal ports give a
// message of their own.
const std::string kTunnel = e("KNX_ID_TUNNEL", "1.1.201") + e("KNX_ID_MANAGEMENT", "1.1.202") +
                            e("KNX_CONTROL_PORT", "50000") + e("KNX_TUNNEL_PORT", "50001") +
                            e("KNX_MANAGEMENT_PORT", "50002");
// Parity and stop bits hold the index of the chosen item, not the setting itself, and parity 0 is
// NONE. Timeout and cyclic are plain numbers typed by the user.
const std::string kModbusMaster = e("ModbusM_SERIAL", "0") + e("ModbusM_BAUDRATE", "7") +
                                  e("ModbusM_PARITY", "0") + e("ModbusM_STOPBITS", "0") +
                                  e("ModbusM_TIMEOUT", "1000") + e("ModbusM_CYCLIC", "100");
const std::string kModbusSlave = e("MODBUS_SLAVE_SERIAL", "0") + e("MODBUS_SLAVE_BAUDRATE", "7") +
                                 e("MODBUS_SLAVE_PARITY", "0") + e("MODBUS_SLAVE_STOPBITS", "0") +
                                 e("MODBUS_SLAVE_IDDEVICE", "10");
const std::string kTcpMaster = e("Modbus_TCP_Master_TimeOut", "1000") + e("Modbus_TCP_Master_Cyclic", "100") +
                               quad("Modbus_TCP_Master_IP", "192", "168", "0", "5") +
                               quad("Modbus_TCP_Master_SM", "255", "255", "255", "0") +
                               quad("Modbus_TCP_Master_GAT", "192", "168", "0", "1") +
                               e("Modbus_TCP_Master_EN_GAT", "0");
// The element names speak of a Modbus TCP slave, but this address block is part of many models
// that have no such slave, for example the CANopen and DMX ones.
const std::string kEthernet = quad("Modbus_TCP_Slave_IP", "192", "168", "0", "5") +
                              quad("Modbus_TCP_Slave_SM", "255", "255", "255", "0") +
                              quad("Modbus_TCP_Slave_GAT", "192", "168", "0", "1") +
                              e("Modbus_TCP_Slave_EN_GAT", "0");
const std::string kCan = e("CAN_BAUDRATE", "9");
// The rate is an index into a list of nine, so 0 to 8 are the valid values.
const std::string kCanOpen = e("CANopen_IDDev", "1") + e("CANopen_BAUDRATE", "5") +
                             e("CANopen_Set_Operational", "0") + e("CANopen_Network_Start", "0") +
                             e("CANopen_Delay", "0") + e("CANopen_SDO_TimeOut", "10000");
const std::string kDnetMaster = e("DNETM_ID_DEV", "0") + e("DNETM_BAUDRATE", "2");
// Both byte counts start at their upper limit: 455 passes the check and 456 does not.
const std::string kDnetSlave = e("DNETS_ID_DEV", "10") + e("DNETS_BAUDRATE", "2") + e("DNETS_NB_IN", "455") +
                               e("DNETS_NB_OUT", "455");
const std::string kJ1939 = e("J1939_BAUDRATE", "5") + e("J1939_TIMEOUT", "0") + e("J1939_PEER_TO_PEER", "0");
// Both options start as present, so the wired and the wireless groups are visible by default.
const std::string kMBus = e("MBus_Options_Wire_Present", "1") + e("MBus_Options_Wireless_Present", "1") +
                          e("Meter_Baud", "0") + e("Meter_Par", "2") + e("Meter_Req_Delay", "100") +
                          e("Meter_NS_Error_Code", "0") + e("wMBus_Mode", "0") + e("wMBus_Radio_Channel", "0");
const std::string kDmx = e("DMX_DMX", "1") + e("DMX_Num_Channels", "512");
// Shared by the two strings below. Objects like these are initialised in the order they are
// defined, so this one has to stay above kProfinet and kSnmp, which copy its text.
const std::string kPnAddress = quad("PROFINET_IP", "192", "168", "0", "5") +
                               quad("PROFINET_SM", "255", "255", "255", "0") +
                               quad("PROFINET_GAT", "192", "168", "0", "1") + e("PROFINET_EN_GAT", "0");
// The port is a fixed field: it is written to the document but never taken from it. The byte
// counts of 1438 are the highest the check accepts.
const std::string kProfinet = kPnAddress + e("PROFINET_PORT", "34964") + e("PROFINET_NAME_STA", "devicename1") +
                              e("PROFINET_NB_IN", "1438") + e("PROFINET_NB_OUT", "1438");
// The same address elements and station name as the PROFINET group, but without port and byte
// counts.
const std::string kSnmp = kPnAddress + e("PROFINET_NAME_STA", "devicename1");
// Here the gateway box comes before the gateway octets, while the other address blocks put it
// after them. The order matters, because whole documents are compared as text.
const std::string kEtherNetIp = quad("EtherNetIP_IP", "192", "168", "0", "11") +
                                quad("EtherNetIP_SM", "255", "255", "255", "0") + e("EtherNetIP_EN_GAT", "0") +
                                quad("EtherNetIP_GAT", "192", "168", "0", "1") + e("EtherNetIP_Port", "44818") +
                                e("EtherNetIP_NB_IN", "496") + e("EtherNetIP_NB_OUT", "500");

// The version stands in a comment after the root element, with no line break anywhere, so a single
// extra blank from the writer makes a comparison fail.
std::string document(const std::string& body, const char* version)
{
    return "<Par_Gen>" + body + "</Par_Gen><!--SW_VERSION = " + std::string(version) + "-->";
}

struct DefaultsCase {
    ModelType model;
    std::string expected;
};

// Most of the layout differences lie in where the Ethernet block stands: models 1, 2 and 4 have it
// after their own group, models 6 to 11 before it. A model numbered 1000 higher has the same
// document as its base model, for example 1010 and 10.
std::vector<DefaultsCase> defaults_cases()
{
    return {
        {1, document(kKnx + kModbusMaster + kEthernet, "1.200")},
        {1001, document(kKnx + kModbusMaster + kEthernet, "1.200")},
        {2, document(kKnx + kModbusSlave + kEthernet, "1.105")},
        {3, document(kKnx + kTcpMaster, "1.101")},
        {1003, document(kKnx + kTcpMaster, "1.101")},
        {4, document(kKnx + e("Modbus_TCP_Slave_Port", "502") + kEthernet, "1.105")},
        {6, document(kKnx + kEthernet + kCanOpen, "1.000")},
        {7, document(kKnx + kEthernet + kDnetMaster, "1.000")},
        {8, document(kKnx + kEthernet + kDnetSlave, "1.000")},
        {9, document(kKnx + kEthernet + kJ1939, "1.000")},
        {10, document(kKnx + kEthernet + kMBus, "1.102")},
        {1010, document(kKnx + kEthernet + kMBus, "1.102")},
        {11, document(kKnx + kEthernet + kDmx, "1.104")},
        {1011, document(kKnx + kEthernet + kDmx, "1.104")},
        {12, document(kKnx + kProfinet, "1.005")},
        {1012, document(kKnx + kProfinet, "1.005")},
        {13, document(kKnx + kEtherNetIp, "1.002")},
        {14, document(kKnx + kTunnel + kEthernet, "1.003")},
        {1014, document(kKnx + kTunnel + kEthernet, "1.003")},
        {15, document(kKnx + kSnmp, "1.002")},
    };
}

using tessera::test::read_file;
using tessera::test::ScratchDir;

}  // namespace

// Compares with a file instead of the string pieces above, so a mistake shared by the pieces and
// the writer can't go unnoticed for this model.
TEST(ParGenWriter, Model5DefaultsAreTheDocumentedExample)
{
    // The documented example, typed by hand into the data file.
    const std::string example = read_file(fs::path(TESSERA_TEST_DATA_DIR) / "pargen" / "model5_defaults.xml");
    // Stops at once if the data file could not be read, since the comparisons below would say
    // nothing useful against an empty text.
    ASSERT_FALSE(example.empty());
    EXPECT_EQ(tessera::pargen_document_text(ParGenValues(5)), example);

    const ScratchDir dir("tessera_pargen_example");
    // The file must hold the same bytes as the text in memory, with nothing added on the way to
    // disk.
    tessera::write_pargen(ParGenValues(5), dir / "ParGen.xml");
    EXPECT_EQ(read_file(dir / "ParGen.xml"), example);
}

TEST(ParGenWriter, DefaultsDocumentOfEveryModel)
{
    const auto cases = defaults_cases();
    // Fails when a model is added without an expected document, so the list can't silently fall
    // behind.
    ASSERT_EQ(cases.size() + 1, tessera::all_model_types().size());  // model 5 has its own test
    for (const DefaultsCase& c : cases)
        EXPECT_EQ(tessera::pargen_document_text(ParGenValues(c.model)), c.expected) << "model " << c.model;
}

// The writer neither trims nor checks: blanks around the address stay, and an octet that is no
// number is written too. Only the characters that XML reserves are replaced.
TEST(ParGenWriter, ValuesAreWrittenExactlyAsTypedAndEscaped)
{
    ParGenValues values(5);
    values.set_text("KNX_ID_DEV", " 1.1.5 ");
    values.set_text("Modbus_TCP_Slave_IP1", "a<b&c");
    const std::string text = tessera::pargen_document_text(values);
    EXPECT_NE(text.find("<KNX_ID_DEV> 1.1.5 </KNX_ID_DEV>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Modbus_TCP_Slave_IP1>a&lt;b&amp;c</Modbus_TCP_Slave_IP1>"), std::string::npos) << text;
}

TEST(ParGenGroups, DisplayOrderAndMBusVisibility)
{
    using G = CommGroup;
    // Model 14 has the tunnel group in the place of the plain KNX group.
    EXPECT_EQ(tessera::pargen_groups(14), (std::vector<G>{G::KnxTunnel, G::Ethernet}));
    // The order on screen is not the order in the document's text for each model, so it is tested
    // separately.
    EXPECT_EQ(tessera::pargen_groups(5), (std::vector<G>{G::Knx, G::Can, G::Ethernet}));

    ParGenValues values(1010);
    EXPECT_EQ(tessera::pargen_visible_groups(values),
              (std::vector<G>{G::Knx, G::MBusOptions, G::MBus, G::WMBus, G::Ethernet}));
    // Index 0 means not present. The matching group disappears, while the options group stays, so
    // that the user can switch it on again.
    values.set_choice("MBus_Options_Wire_Present", 0);
    EXPECT_EQ(tessera::pargen_visible_groups(values), (std::vector<G>{G::Knx, G::MBusOptions, G::WMBus, G::Ethernet}));
    // Switched back on first, so that only one of the two options is off when the wireless group
    // is tested.
    values.set_choice("MBus_Options_Wire_Present", 1);
    values.set_choice("MBus_Options_Wireless_Present", 0);
    EXPECT_EQ(tessera::pargen_visible_groups(values), (std::vector<G>{G::Knx, G::MBusOptions, G::MBus, G::Ethernet}));
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(ParGenReader, WrittenDocumentReadsBackTheSameValues)
{
    const ScratchDir dir("tessera_pargen_roundtrip");
    for (ModelType model : tessera::all_model_types()) {
        ParGenValues values(model);
        // A value of its own for every field: a choice's last item, a box checked, an edited text.
        int n = 0;
        // Goes through the model's own field list, so a new field is covered without a change
        // here.
        for (const tessera::ParGenField* field : tessera::pargen_fields(model)) {
            switch (field->kind) {
            case tessera::ParGenKind::Choice:
                // The last item is the highest index that is still valid; one more would read back
                // as -1 and the comparison would fail.
                values.set_choice(field->element, static_cast<int>(field->choices.size()) - 1);
                break;
            case tessera::ParGenKind::Check: values.set_checked(field->element, true); break;
            case tessera::ParGenKind::Fixed: break;  // never read
            // The running number gives each text field a different value, " v1 ", " v2 " and so
            // on, so two fields that were swapped would be noticed. The blanks show that reading
            // does not trim.
            default: values.set_text(field->element, " v" + std::to_string(++n) + " "); break;
            }
        }
        // Each model overwrites the same file, so the document just written is the only one that
        // can be read.
        tessera::write_pargen(values, dir / "ParGen.xml");
        const tessera::ParGenRead read = tessera::read_pargen(dir / "ParGen.xml", model);
        EXPECT_EQ(read.status, tessera::LoadedDocument::Status::Ok);
        // Compares all fields at once. Fixed fields were left alone and keep their defaults on
        // both sides, so they match too.
        EXPECT_EQ(read.values, values) << "model " << model;
    }
}

TEST(ParGenReader, MissingDocumentGivesDefaults)
{
    const ScratchDir dir("tessera_pargen_missing");
    const tessera::ParGenRead read = tessera::read_pargen(dir / "ParGen.xml", 5);
    EXPECT_EQ(read.status, tessera::LoadedDocument::Status::Missing);
    // A file that is not there is a normal start with defaults, and must not be reported in the
    // way a damaged one is.
    EXPECT_FALSE(read.unreadable());
    EXPECT_EQ(read.values, ParGenValues(5));
    EXPECT_EQ(read.values.text("KNX_ID_DEV"), "1.1.200");
    EXPECT_EQ(read.values.choice("CAN_BAUDRATE"), 9);
}

TEST(ParGenReader, DocumentThatIsNotWellFormedGivesDefaultsAndSaysSo)
{
    const fs::path file = fs::path(TESSERA_TEST_DATA_DIR) / "pargen" / "truncated.xml";
    const tessera::ParGenRead read = tessera::read_pargen(file, 5);
    // The values are the defaults, as for a missing file, so only the status and the error text
    // tell a caller that a stored document was lost to view.
    EXPECT_TRUE(read.unreadable());
    EXPECT_FALSE(read.error.empty());
    EXPECT_EQ(read.values, ParGenValues(5));

    // XML needs a root element, so an empty text and a lone comment are unreadable rather than
    // documents without fields.
    EXPECT_TRUE(tessera::parse_pargen_document("").unreadable());
    EXPECT_TRUE(tessera::parse_pargen_document("<!-- only a comment -->").unreadable());
}

// The data file has its elements in another order, leaves one out and holds one that no field has.
// Fields are found by name, so none of this disturbs the others.
TEST(ParGenReader, ByElementNameIgnoringOrderAndStrangers)
{
    const fs::path file = fs::path(TESSERA_TEST_DATA_DIR) / "pargen" / "model5_reordered.xml";
    const ParGenValues values = tessera::read_pargen(file, 5).values;
    EXPECT_EQ(values.choice("CAN_BAUDRATE"), 3);
    EXPECT_EQ(values.text("KNX_ID_DEV"), " 1.1.5 ");
    EXPECT_EQ(values.text("Modbus_TCP_Slave_IP1"), "10");
    EXPECT_EQ(values.text("Modbus_TCP_Slave_IP2"), "168");  // missing: default
    EXPECT_TRUE(values.checked("Modbus_TCP_Slave_EN_GAT"));
    EXPECT_EQ(values.choice("KNX_TYPE"), 0);  // not a number: default index

    // Other readers see the raw texts.
    const tessera::ParGenDocument doc = tessera::load_pargen_document(file);
    // The document keeps what was stored, before any field rule applies: "abc" is still there
    // although the choice above fell back to 0. An element that is absent gives no value, which is
    // different from an empty text.
    EXPECT_TRUE(doc.exists());
    EXPECT_EQ(doc.text("Unknown_Element"), "x");
    EXPECT_EQ(doc.text("KNX_TYPE"), "abc");
    EXPECT_EQ(doc.text("DMX_DMX"), std::nullopt);
}

// Each case stores one element and reads one field. For a choice, "10" is a number but the CAN
// list ends at index 9, so the field becomes -1; "fast" is no number, so the field gets its
// default, 9.
TEST(ParGenReader, FieldRules)
{
    struct Case {
        ModelType model;
        const char* element;
        const char* stored;    // element text in the document
        const char* expected;  // value the field gets
    };
    const Case cases[] = {
        // choices: a number outside the list leaves nothing chosen, text gives the default index
        {5, "CAN_BAUDRATE", "10", "-1"},
        {5, "CAN_BAUDRATE", "-3", "-1"},
        {5, "CAN_BAUDRATE", "fast", "9"},
        {5, "CAN_BAUDRATE", "", "9"},
        {5, "CAN_BAUDRATE", "4", "4"},
        {10, "Meter_Baud", "x", "0"},
        {10, "Meter_Par", "x", "2"},
        {10, "MBus_Options_Wire_Present", "2", "-1"},
        {6, "CANopen_BAUDRATE", "9", "-1"},  // nine rates: 9 is outside
        // check boxes: exactly "1"
        {5, "Modbus_TCP_Slave_EN_GAT", "1", "1"},
        {5, "Modbus_TCP_Slave_EN_GAT", " 1", "0"},
        {5, "Modbus_TCP_Slave_EN_GAT", "true", "0"},
        {6, "CANopen_Network_Start", "01", "0"},
        // edit fields: as stored, blanks and all; present but empty is empty
        {5, "KNX_ID_DEV", "   ", "   "},
        {5, "KNX_ID_DEV", "", ""},
        {12, "PROFINET_NAME_STA", "Station-X", "Station-X"},
        // fixed ports are never read
        {12, "PROFINET_PORT", "1", "34964"},
        {13, "EtherNetIP_Port", "502", "44818"},
    };
    for (const Case& c : cases) {
        const std::string text = "<Par_Gen>" + e(c.element, c.stored) + "</Par_Gen>";
        // Goes from text to values without a file, so only the field rules are under test.
        const ParGenValues values = tessera::pargen_values(tessera::parse_pargen_document(text), c.model);
        // text() works for each kind of field: a choice gives its index and a check box "0" or
        // "1", so one column of expected strings is enough.
        EXPECT_EQ(values.text(c.element), c.expected) << c.element << " = \"" << c.stored << "\"";
    }
}

// The stored 12 is not kept. Once read and saved, the document says -1, and it is not replaced by
// the default 9, so the user can see that a choice is still to be made.
TEST(ParGenReader, ChoiceNothingChosenIsWrittenBackAsMinusOne)
{
    const ParGenValues values =
        tessera::pargen_values(tessera::parse_pargen_document("<Par_Gen><CAN_BAUDRATE>12</CAN_BAUDRATE></Par_Gen>"), 5);
    EXPECT_EQ(values.choice("CAN_BAUDRATE"), -1);
    EXPECT_NE(tessera::pargen_document_text(values).find("<CAN_BAUDRATE>-1</CAN_BAUDRATE>"), std::string::npos);
}

// DMX_DMX is a real field, but of another model. It is dropped on reading and does not disturb
// CAN_BAUDRATE beside it.
TEST(ParGenReader, OnlyTheModelsOwnFieldsAreRead)
{
    const ParGenValues values = tessera::pargen_values(
        tessera::parse_pargen_document("<Par_Gen><DMX_DMX>0</DMX_DMX><CAN_BAUDRATE>1</CAN_BAUDRATE></Par_Gen>"), 5);
    EXPECT_FALSE(values.has("DMX_DMX"));
    EXPECT_EQ(values.choice("CAN_BAUDRATE"), 1);
}

// ---------------------------------------------------------------------------------------------
// Dialog rules without a window

TEST(ParGenRules, MBusOptionRuleSetsTheChangedChoiceBack)
{
    ParGenValues values(10);
    values.set_choice("MBus_Options_Wireless_Present", 0);
    // The wired option is still on, so switching off the wireless one is allowed and gives no
    // message.
    EXPECT_EQ(tessera::apply_mbus_option_rule(values, "MBus_Options_Wireless_Present"), std::nullopt);
    values.set_choice("MBus_Options_Wire_Present", 0);
    // Now both would be off. The second argument names the choice the user has just changed, and
    // that one goes back to 1 while the other keeps its 0.
    EXPECT_EQ(tessera::apply_mbus_option_rule(values, "MBus_Options_Wire_Present"), Message(736));
    EXPECT_EQ(values.choice("MBus_Options_Wire_Present"), 1);
    EXPECT_EQ(values.choice("MBus_Options_Wireless_Present"), 0);
}

TEST(ParGenRules, StationNameIsLowerCasedAndCut)
{
    EXPECT_EQ(tessera::station_name_as_typed("DeviceName1"), "devicename1");
    // Seventeen letters go in and fifteen come out: the rest is cut off without a message.
    EXPECT_EQ(tessera::station_name_as_typed("ABCDEFGHIJKLMNOPQ"), "abcdefghijklmno");
    EXPECT_EQ(tessera::station_name_as_typed("a-1.B"), "a-1.b");
}

// ---------------------------------------------------------------------------------------------
// Check

namespace {

// The edits are stored as text for each kind of field, so a choice is given by its index and a box
// by "1". An expected value of std::nullopt means that the check passes.
struct CheckCase {
    ModelType model;
    std::vector<std::pair<std::string, std::string>> edits;  // element, stored text
    CheckResult expected;
};

// Names the model and the edits in a failure report, because all cases run in one loop.
std::string describe(const CheckCase& c)
{
    std::string text = "model " + std::to_string(c.model);
    for (const auto& [element, value] : c.edits)
        text += " " + element + "=\"" + value + "\"";
    return text;
}

CheckResult run(const CheckCase& c)
{
    ParGenValues values(c.model);
    for (const auto& [element, value] : c.edits) {
        // Catches a misspelt element or one of another model, which would otherwise leave the
        // defaults in place and test something else.
        EXPECT_TRUE(values.has(element)) << element << " is not a field of model " << c.model;
        values.set_text(element, value);
    }
    // The check runs once, after all edits, so their order in a case does not matter.
    return tessera::Controllo_Dati(values);
}

// The IP/mask/gateway octet messages of one address block: each octet set to 256 in turn.
std::vector<CheckCase> octet_cases(ModelType model, const std::string& prefix, const std::string& gateway_box,
                                   int ip_entry, int mask_entry, int gateway_entry)
{
    std::vector<CheckCase> cases;
    // Entries follow one another octet by octet. With prefix "PROFINET_" and first entry 897, i =
    // 2 sets PROFINET_IP3 to 256 and expects entry 899.
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        cases.push_back({model, {{prefix + "IP" + n, "256"}}, Message(ip_entry + i)});
        // The three parts use different kinds of bad octet: one above 255, one below 0 and one
        // that is no number.
        cases.push_back({model, {{prefix + "SM" + n, "-1"}}, Message(mask_entry + i)});
        // The gateway is checked only while its box is "1", so the box has to be part of the
        // edits; it is off by default.
        cases.push_back({model, {{prefix + "GAT" + n, "x"}, {gateway_box, "1"}}, Message(gateway_entry + i)});
        // Unchecked gateway box: its octets are not looked at.
        cases.push_back({model, {{prefix + "GAT" + n, "x"}}, std::nullopt});
    }
    return cases;
}

}  // namespace

TEST(ParGenCheck, DefaultsPassForEveryModel)
{
    // The cases below change one or two fields at a time, which only works if a model's defaults
    // raise no message themselves.
    for (ModelType model : tessera::all_model_types())
        EXPECT_EQ(tessera::Controllo_Dati(ParGenValues(model)), std::nullopt) << "model " << model;
}

TEST(ParGenCheck, EveryMessage)
{
    // Fields without an edit keep their defaults, and some cases count on that: a tunnel port of
    // 50002 clashes with the default management port. The cases with several faults fix the order
    // of the checks: the KNX address first, a model's own settings before the Ethernet address,
    // but the PROFINET address before its byte counts. Swapping two checks would change the
    // message that the user sees first.
    std::vector<CheckCase> cases = {
        // KNX device address, every model
        {5, {{"KNX_ID_DEV", "0.0.0"}}, Message(123)},
        {1, {{"KNX_ID_DEV", "16.1.1"}}, Message(123)},
        {15, {{"KNX_ID_DEV", "1/1/1"}}, Message(123)},
        {13, {{"KNX_ID_DEV", ""}}, Message(123)},
        {5, {{"KNX_ID_DEV", " 1.1.5 "}}, std::nullopt},  // trimmed for the check
        {5, {{"KNX_ID_DEV", "4660"}}, std::nullopt},
        // KNXnet/IP tunnelling, 14 and 1014
        {14, {{"KNX_ID_TUNNEL", "1.1"}}, Message(949)},
        {1014, {{"KNX_ID_MANAGEMENT", "0.0.0"}}, Message(950)},
        {14, {{"KNX_CONTROL_PORT", "65536"}}, Message(951)},
        {14, {{"KNX_TUNNEL_PORT", "-1"}}, Message(952)},
        {1014, {{"KNX_MANAGEMENT_PORT", "port"}}, Message(953)},
        {14, {{"KNX_CONTROL_PORT", "50000"}, {"KNX_TUNNEL_PORT", "50000"}}, Message(954)},
        {14, {{"KNX_TUNNEL_PORT", "50002"}}, Message(954)},
        {1014, {{"KNX_CONTROL_PORT", "50002"}}, Message(954)},
        {14, {{"KNX_CONTROL_PORT", "0"}, {"KNX_TUNNEL_PORT", "65535"}}, std::nullopt},
        // Modbus Master
        {1, {{"ModbusM_PARITY", "2"}, {"ModbusM_STOPBITS", "1"}}, Message(124)},
        {1001, {{"ModbusM_PARITY", "1"}, {"ModbusM_STOPBITS", "1"}}, Message(124)},
        {1, {{"ModbusM_PARITY", "0"}, {"ModbusM_STOPBITS", "1"}}, std::nullopt},
        {1, {{"ModbusM_PARITY", "-1"}, {"ModbusM_STOPBITS", "1"}}, Message(124)},  // nothing chosen is not NONE
        {1, {{"ModbusM_TIMEOUT", "100001"}}, Message(125)},
        {1, {{"ModbusM_TIMEOUT", "100000"}}, std::nullopt},
        {1001, {{"ModbusM_CYCLIC", "10001"}}, Message(126)},
        {1, {{"ModbusM_CYCLIC", "1.5"}}, Message(126)},
        // Modbus Slave
        {2, {{"MODBUS_SLAVE_PARITY", "1"}, {"MODBUS_SLAVE_STOPBITS", "1"}}, Message(341)},
        {2, {{"MODBUS_SLAVE_IDDEVICE", "0"}}, Message(127)},
        {2, {{"MODBUS_SLAVE_IDDEVICE", "248"}}, Message(127)},
        {2, {{"MODBUS_SLAVE_IDDEVICE", "247"}}, std::nullopt},
        // Modbus TCP Master
        {3, {{"Modbus_TCP_Master_TimeOut", "100001"}}, Message(128)},
        {1003, {{"Modbus_TCP_Master_Cyclic", "10001"}}, Message(129)},
        // Modbus TCP Slave port (model 4 only)
        {4, {{"Modbus_TCP_Slave_Port", "10000"}}, Message(142)},
        {4, {{"Modbus_TCP_Slave_Port", "65536"}}, Message(142)},
        {4, {{"Modbus_TCP_Slave_Port", ""}}, Message(142)},
        {4, {{"Modbus_TCP_Slave_Port", "0"}}, std::nullopt},
        // CANopen
        {6, {{"CANopen_IDDev", "0"}}, Message(371)},
        {6, {{"CANopen_IDDev", "128"}}, Message(371)},
        {6, {{"CANopen_Network_Start", "1"}, {"CANopen_Delay", "256"}}, Message(372)},
        {6, {{"CANopen_Delay", "256"}}, std::nullopt},  // box unchecked
        {6, {{"CANopen_SDO_TimeOut", "100001"}}, Message(373)},
        // DeviceNet
        {7, {{"DNETM_ID_DEV", "64"}}, Message(374)},
        {8, {{"DNETS_ID_DEV", "64"}}, Message(375)},
        {8, {{"DNETS_NB_IN", "456"}}, Message(376)},
        {8, {{"DNETS_NB_OUT", "456"}}, Message(377)},
        // J1939
        {9, {{"J1939_TIMEOUT", "100001"}}, Message(378)},
        // M-Bus
        {10, {{"MBus_Options_Wire_Present", "0"}, {"MBus_Options_Wireless_Present", "0"}}, Message(736)},
        {1010, {{"MBus_Options_Wire_Present", "5"}, {"MBus_Options_Wireless_Present", "0"}}, Message(736)},
        {10, {{"Meter_Req_Delay", "65536"}}, Message(737)},
        {1010, {{"Meter_NS_Error_Code", "256"}}, Message(738)},
        {10, {{"MBus_Options_Wire_Present", "0"}, {"Meter_Req_Delay", "65536"}}, std::nullopt},  // group hidden
        // DMX
        {11, {{"DMX_Num_Channels", "23"}}, Message(862)},
        {1011, {{"DMX_Num_Channels", "513"}}, Message(862)},
        {11, {{"DMX_Num_Channels", "24"}}, std::nullopt},
        // PROFINET byte counts: the entry followed by the limit
        {12, {{"PROFINET_NB_IN", "0"}}, Message(909).value(1438)},
        {1012, {{"PROFINET_NB_OUT", "1439"}}, Message(910).value(1438)},
        // EtherNet/IP
        {13, {{"EtherNetIP_Port", "44819"}}, Message(941)},
        {13, {{"EtherNetIP_NB_IN", "497"}}, Message(942)},
        {13, {{"EtherNetIP_NB_OUT", "501"}}, Message(943)},
        // The first failure wins, in the fixed order.
        {1, {{"KNX_ID_DEV", "x"}, {"ModbusM_TIMEOUT", "-5"}}, Message(123)},
        {1, {{"Modbus_TCP_Slave_IP1", "256"}, {"ModbusM_TIMEOUT", "-5"}}, Message(125)},
        {14, {{"KNX_ID_DEV", "x"}, {"KNX_ID_TUNNEL", "x"}}, Message(123)},
        {12, {{"PROFINET_NB_IN", "0"}, {"PROFINET_SM4", "300"}}, Message(904)},
        {13, {{"EtherNetIP_NB_IN", "-1"}, {"EtherNetIP_GAT1", "300"}, {"EtherNetIP_EN_GAT", "1"}},
         Message(937)},
    };
    // Takes its list by value and appends a copy, so a temporary from octet_cases can be handed
    // over directly.
    auto add = [&cases](std::vector<CheckCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };
    add(octet_cases(3, "Modbus_TCP_Master_", "Modbus_TCP_Master_EN_GAT", 130, 134, 138));
    add(octet_cases(1003, "Modbus_TCP_Master_", "Modbus_TCP_Master_EN_GAT", 130, 134, 138));
    // Model 4 shares its element names with the models in the loop below but has message entries
    // of its own, so it can't join them.
    add(octet_cases(4, "Modbus_TCP_Slave_", "Modbus_TCP_Slave_EN_GAT", 143, 151, 159));
    for (ModelType model : {1, 2, 5, 6, 7, 8, 9, 10, 11, 14, 1001, 1010, 1011, 1014})
        add(octet_cases(model, "Modbus_TCP_Slave_", "Modbus_TCP_Slave_EN_GAT", 147, 155, 163));
    // Mask octet 4 is entry 904 here (901 + 3), the same number that the case with two PROFINET
    // faults expects above.
    add(octet_cases(12, "PROFINET_", "PROFINET_EN_GAT", 897, 901, 905));
    add(octet_cases(1012, "PROFINET_", "PROFINET_EN_GAT", 897, 901, 905));
    add(octet_cases(13, "EtherNetIP_", "EtherNetIP_EN_GAT", 929, 933, 937));
    // Uses the same elements as models 12 and 1012, yet its messages come from other entries, so
    // the entry numbers depend on the model and not on the element.
    add(octet_cases(15, "PROFINET_", "PROFINET_EN_GAT", 957, 961, 965));

    for (const CheckCase& c : cases)
        EXPECT_EQ(run(c), c.expected) << describe(c);
}

TEST(ParGenCheck, MessagesReadAsTheirEntries)
{
    // The message is the entry's current text, with the limit appended where there is one.
    tessera::LangStrings strings;
    // Sets the entry itself, so the test does not depend on the standard wording. The text ends
    // with a blank, because the limit is appended directly after it.
    strings.set(909, "Error PROFINET!! Number Byte IN must be between 1 and ");
    ParGenValues values(12);
    values.set_text("PROFINET_NB_IN", "0");
    const CheckResult result = tessera::Controllo_Dati(values);
    // Stops here if the check found nothing, since the next line dereferences the result.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text(strings), "Error PROFINET!! Number Byte IN must be between 1 and 1438");
}
