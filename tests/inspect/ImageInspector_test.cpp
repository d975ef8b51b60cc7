// A compiled project read back: the inspected values are the project's
// values, as its documents state them; damaged files are reported, not
// trusted.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/ImageBuilder.h"
#include "compiler/ImageBytes.h"
#include "compiler/ProjectDir.h"
#include "inspect/ImageInspector.h"

using namespace tessera;
using namespace tessera::inspect;
namespace fs = std::filesystem;

namespace {

using tessera::test::file_bytes;

// Finds a structure by exact name and hands back a pointer into the inspection, so the result
// lasts no longer than `in`. Null means the inspector listed no structure of that name; the damage
// test relies on this to show that a cut file has no general block.
const Structure* structure(const Inspection& in, const std::string& name)
{
    for (const Structure& s : in.structures)
        if (s.name == name)
            return &s;
    return nullptr;
}

// The value of a block field (record empty) or of a record's field; "?" when absent.
std::string value(const Inspection& in, const std::string& s, const std::string& record, const std::string& field)
{
    // A failed lookup comes back as text starting with "?" that names the missing structure,
    // record or field. In a comparison it differs from the expected value, and the failure message
    // then says which level was missing.
    const Structure* st = structure(in, s);
    if (!st)
        return "? no structure " + s;
    // Points at one of two field lists, so the search below serves both cases: the block's own
    // fields when the record name is empty, or the fields of the record found by name.
    const std::vector<Field>* fields = &st->fields;
    if (!record.empty()) {
        const auto it = std::find_if(st->records.begin(), st->records.end(),
                                     [&](const Record& r) { return r.name == record; });
        if (it == st->records.end())
            return "? no record " + record;
        // The pointer is redirected into the record that was found. Nothing is copied, and it
        // stays valid because the inspection is const and outlives the call.
        fields = &it->fields;
    }
    for (const Field& f : *fields)
        if (f.name == field)
            return f.value;
    return "? no field " + field;
}

// One expected cell, addressed as structure, record and field. An empty record selects a field of
// the block itself, as value() does, so "general block", "", "gateway" is a block field.
struct Expect {
    std::string structure, record, field, value;
};

// Compares by EXPECT, so one wrong cell doesn't hide the rows after it. The three names are
// streamed because the rows share a single source line, and the line number alone would not tell
// which row failed.
void expect_values(const Inspection& in, const std::vector<Expect>& expected)
{
    for (const Expect& e : expected)
        EXPECT_EQ(value(in, e.structure, e.record, e.field), e.value) << e.structure << " / " << e.record << " / " << e.field;
}

// Problems other than notes about which model was taken.
std::vector<Problem> faults(const Inspection& in)
{
    // A ModelGuessed note tells how the model was chosen and says nothing of damage. Dropping it
    // lets a test ask for the wrong model on purpose and still require that the image has no
    // fault.
    std::vector<Problem> out;
    for (const Problem& p : in.problems)
        if (p.kind != Problem::Kind::ModelGuessed)
            out.push_back(p);
    return out;
}

// Joins the texts of the problems, one per line, for failure messages. Unlike faults() it keeps
// the ModelGuessed notes, so a message can show text even where faults() is empty.
std::string problem_texts(const Inspection& in)
{
    std::string text;
    for (const Problem& p : in.problems)
        text += p.text + "\n";
    return text;
}

// Compiles the project for the model and reads bank file `bank` back.
Inspection compile_and_inspect(ModelType model, const test::ScratchProject& project, const char* bank = "bank.bin",
                               ModelType asked = 0)
{
    // Compiling writes the bank files under the project's bin directory, so the sections must be
    // written before this call. A later compile of the same project replaces the banks.
    const compiler::CompileResult result = compiler::compile_project(model, project.project());
    // EXPECT is needed here because googletest's fatal ASSERT macros work only in functions
    // returning void. After a failed compile the function therefore still goes on to read the bank
    // file.
    EXPECT_EQ(result.status, compiler::CompileResult::Status::Ok) << result.error_text();
    // An `asked` of 0 stands for "the same model as compiled", so 0 can't be passed on as a model
    // number. Another value lets the image be inspected under a different model than it was built
    // for.
    return inspect_image(file_bytes(project.dir() / "bin" / bank), asked ? asked : model);
}

// Addresses are given one octet per element: IP1 to IP4 hold 10, 1, 2 and 3, which read back as
// 10.1.2.3. Bit rate index 6 reads back as 250000. The diff test replaces the text
// "<CAN_BAUDRATE>6" in a copy, so that spelling has to stay in step with it.
const char* kCanPargen =
    "<Par_Gen><KNX_ID_DEV>1.1.200</KNX_ID_DEV><Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>"
    "<Modbus_TCP_Slave_IP2>1</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>2</Modbus_TCP_Slave_IP3>"
    "<Modbus_TCP_Slave_IP4>3</Modbus_TCP_Slave_IP4><Modbus_TCP_Slave_GAT1>10</Modbus_TCP_Slave_GAT1>"
    "<Modbus_TCP_Slave_GAT2>1</Modbus_TCP_Slave_GAT2><Modbus_TCP_Slave_GAT3>2</Modbus_TCP_Slave_GAT3>"
    "<Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4><Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT>"
    "<CAN_BAUDRATE>6</CAN_BAUDRATE></Par_Gen>";

// One enabled and one disabled row, to show that a disabled row leaves no gap in the table. The
// COB-ID uses the "$" hex form here and "0x" in the send frame. The diff test replaces the first
// "5000" in this text, so no earlier attribute may contain those digits.
const char* kCanReceive =
    R"x(<Receive_Frames><row Enable="Y" COBID="$181" CAN_Type="2.0A (11 bits)" Dim="3" TimeOut="5000" Byte1="0" Byte2="1" Byte3="2" Byte4="None" Byte5="None" Byte6="None" Byte7="None" Byte8="None"/>)x"
    R"x(<row Enable="N" COBID="$182" CAN_Type="2.0A (11 bits)" Dim="2" TimeOut="0" Byte1="4" Byte2="5" Byte3="None" Byte4="None" Byte5="None" Byte6="None" Byte7="None" Byte8="None"/></Receive_Frames>)x";

// A single enabled row with a 29-bit COB-ID. AnUnusedRecordTakenIntoUse finds this row by its
// "<row" and "/>" and doubles it, so the row must stay one self-closing element.
const char* kCanSend =
    R"x(<Transmit_Frames><row Enable="Y" COBID="0x18FF0010" CAN_Type="2.0B (29 bits)" Dim="2" OnChange="Y" OnCMD="N" OnTimer="Y" Time="1000" Byte1="10" Byte2="11" Byte3="None" Byte4="None" Byte5="None" Byte6="None" Byte7="None" Byte8="None"/></Transmit_Frames>)x";

// Three write rows that differ in address kind, APCI, priority and triggers. Only the second row's
// destination is a parameter, so two calls with different arguments give documents that differ in
// exactly one cell.
std::string knx_document(const std::string& second_destination = "1/0/2")
{
    // Group address 1/0/2 packs as 1 * 2048 + 0 * 256 + 2 = 0x0802. The third row's dotted
    // destination 1.1.9 is an individual address, 1 * 4096 + 1 * 256 + 9 = 0x1109, and so it reads
    // back with "group address" set to no. In the second row, Position 2 with Bit_Mode 3 reads
    // back as "2 bit 3".
    return R"(<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>)"
           R"(<row Enable="Y" Source_Address="1.1.200" Destination_Address="1/0/1" APCI="Write" Priority="Low" Format="Swap16" Extended="N" ReTest="N" On_Command="N" On_Change="Y" On_Timer="N" Poll_Time="" Position="0" Bit_Mode="No" Length="2"/>)"
           R"(<row Enable="Y" Source_Address="1.1.200" Destination_Address=")" +
           second_destination +
           R"(" APCI="Write" Priority="Low" Format="None" Extended="N" ReTest="N" On_Command="N" On_Change="Y" On_Timer="N" Poll_Time="" Position="2" Bit_Mode="3" Length="1"/>)"
           R"(<row Enable="Y" Source_Address="1.2.3" Destination_Address="1.1.9" APCI="Read" Priority="Normal" Format="None" Extended="Y" ReTest="Y" On_Command="Y" On_Change="N" On_Timer="Y" Poll_Time="10000" Position="10" Bit_Mode="No" Length="2"/>)"
           R"(</KNX_in_Write></BACnet_to_KNX>)";
}

// Writes the four sections in full. The diff test calls it again before each edit, which puts back
// whatever the previous case had changed.
void write_can_project(const test::ScratchProject& p, const std::string& knx = knx_document())
{
    p.write(SectionFile::ParGen, kCanPargen);
    p.write(SectionFile::CanRecFrames, kCanReceive);
    p.write(SectionFile::CanSendFrames, kCanSend);
    p.write(SectionFile::KnxSetAccess, knx);
}

}  // namespace

TEST(InspectRoundTrip, CanModelShowsTheFramesTheKnxRowsAndTheSettings)
{
    test::ScratchProject p;
    write_can_project(p);
    // The image is asked for as model 5, the one it was compiled for. The check of
    // model_from_image below shows that the number was confirmed from the image and not merely
    // echoed.
    const Inspection in = compile_and_inspect(5, p);
    EXPECT_EQ(in.model, 5);
    EXPECT_TRUE(in.model_from_image);
    EXPECT_TRUE(faults(in).empty()) << problem_texts(in);
    // Receive frames come first in the CAN table and send frames follow. Two enabled frames give
    // "CAN frames in use" the value 2 although three rows were written. Byte positions given as
    // "None" read back as "none", which keeps them apart from position 0.
    expect_values(in, {
        {"general block", "", "CAN/CANopen bit rate", "250000"},  // index 6
        {"general block", "", "IP address", "10.1.2.3"},
        {"general block", "", "gateway", "10.1.2.1"},
        {"general block", "", "KNX individual address", "1.1.200 (0x11C8)"},
        {"general block", "", "CAN frames in use", "2"},
        {"general block", "", "KNX write records in use", "3"},
        {"general block", "", "CAN table address", "0x5B000"},
        {"CAN frame table", "record 0", "direction", "receive"},
        {"CAN frame table", "record 0", "COB-ID", "0x181"},
        {"CAN frame table", "record 0", "frame", "11-bit"},
        {"CAN frame table", "record 0", "length", "3"},
        {"CAN frame table", "record 0", "time-out (ms)", "5000"},
        {"CAN frame table", "record 0", "byte 3 position", "2"},
        {"CAN frame table", "record 0", "byte 4 position", "none"},
        // The disabled receive row takes no record: the send frame follows.
        {"CAN frame table", "record 1", "direction", "send"},
        {"CAN frame table", "record 1", "COB-ID", "0x18FF0010"},
        {"CAN frame table", "record 1", "frame", "29-bit"},
        {"CAN frame table", "record 1", "on change", "yes"},
        {"CAN frame table", "record 1", "on timer", "yes"},
        {"CAN frame table", "record 1", "on command", "no"},
        {"CAN frame table", "record 1", "send period (ms)", "1000"},
        {"CAN frame table", "record 1", "byte 2 position", "11"},
        {"CAN frame table", "record 1", "byte 3 position", "none"},
        {"KNX write table", "record 0", "source", "1.1.200"},
        {"KNX write table", "record 0", "destination", "1/0/1 (0x0801)"},
        {"KNX write table", "record 0", "group address", "yes"},
        {"KNX write table", "record 0", "APCI", "write"},
        {"KNX write table", "record 0", "priority", "low"},
        {"KNX write table", "record 0", "format", "SWAP16"},
        {"KNX write table", "record 0", "on change", "yes"},
        {"KNX write table", "record 0", "length", "2"},
        {"KNX write table", "record 1", "bit mode", "yes"},
        {"KNX write table", "record 1", "position", "2 bit 3"},
        {"KNX write table", "record 2", "source", "1.2.3"},
        {"KNX write table", "record 2", "destination", "1.1.9 (0x1109)"},
        {"KNX write table", "record 2", "group address", "no"},
        {"KNX write table", "record 2", "APCI", "read"},
        {"KNX write table", "record 2", "priority", "normal"},
        {"KNX write table", "record 2", "extended", "yes"},
        {"KNX write table", "record 2", "retest", "yes"},
        {"KNX write table", "record 2", "on command", "yes"},
        {"KNX write table", "record 2", "on change", "no"},
        {"KNX write table", "record 2", "poll period (ms)", "10000"},
        {"KNX write table", "record 2", "position", "10"},
    });
    // The used and unused records add up to the table's full size: 2 + 1022 = 1024. The pointer
    // from structure() is used without a null check, so a missing table would end the test program
    // instead of failing one expectation.
    EXPECT_EQ(structure(in, "CAN frame table")->records_in_use(), 2u);
    EXPECT_EQ(structure(in, "CAN frame table")->records_empty(), 1022u);
    EXPECT_EQ(structure(in, "KNX write table")->records_in_use(), 3u);
    EXPECT_EQ(structure(in, "KNX read table")->records_in_use(), 0u);
    // The checksum's value stands before this ending, so only the verdict is compared. The exact
    // sum would change with each edit of the settings.
    EXPECT_EQ(value(in, "general block", "", "checksum").ends_with("(matches)"), true);
}

// A record is named in the list by its key, so a frame or a telegram is found by reading.
TEST(InspectRoundTrip, RecordsAreKnownByTheirKey)
{
    test::ScratchProject p;
    write_can_project(p);
    const Inspection in = compile_and_inspect(5, p);
    // Record 1 is the send frame, since the disabled receive row takes no record. Its key joins
    // the field name and its displayed value with a space.
    EXPECT_EQ(record_key(structure(in, "CAN frame table")->records.at(1)), "COB-ID 0x18FF0010");
    EXPECT_EQ(record_key(structure(in, "KNX write table")->records.at(0)), "destination 1/0/1 (0x0801)");
    // Hand-made records pin the choice of key fields. A COB-ID wins although an index stands
    // before it, an index is joined with its sub-index, and a slave ID is found behind the
    // function. A record with no identifying field, or with no fields, gives an empty key.
    const struct {
        std::vector<Field> fields;
        std::string key;
    } cases[] = {
        {{{"index", "0x6000", 0}, {"COB-ID", "0x181", 2}}, "COB-ID 0x181"},  // the COB-ID first
        {{{"index", "0x2000", 0}, {"sub-index", "1", 2}}, "index 0x2000, sub-index 1"},
        {{{"function", "3", 0}, {"slave ID", "17", 1}}, "slave ID 17"},
        {{{"value", "12", 0}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // Only the fields are filled in, so the expected keys must come from them and not from the
        // record's name.
        Record record;
        record.fields = c.fields;
        EXPECT_EQ(record_key(record), c.key);
    }
}

TEST(InspectRoundTrip, ModbusMastersShowTheirRequests)
{
    // One model with its document. The read and write rows are kept apart because the loop wraps
    // them in separate sections, and an empty string leaves that section empty.
    struct Case {
        ModelType model;
        SectionFile file;
        std::string root, read_row, write_row;
        std::vector<Expect> expected;
    };
    // Data length is derived, not written in the row. For coils it covers the start bit too: bit 3
    // plus 10 points is 13 bits, which takes 2 bytes. Registers take 2 bytes each, so 2 points
    // give 4 and 4 points give 8. A holding register write of 2 points shows as function 16.
    const std::vector<Case> cases = {
        {1, SectionFile::ModbusMSetAccess, "EtherNetIP_to_Modbus",
         R"(<row Enable="Y" Slave_ID="7" Type="Coil Status" Address="100" NPoint="10" PollTime="250" MaxError="3" Position="40" Bit="3"/>)",
         R"(<row Enable="Y" Slave_ID="8" Type="Holding Register" Address="5" NPoint="2" PollTime="0" OnChange="Y" OnCMD="Y" MaxError="0" Position="50" Bit="" Swap="Y"/>)",
         {{"Modbus master table", "record 0", "slave ID", "7"},
          {"Modbus master table", "record 0", "function", "1 (read coils)"},
          {"Modbus master table", "record 0", "address", "100"},
          {"Modbus master table", "record 0", "points", "10"},
          {"Modbus master table", "record 0", "start bit", "3"},
          {"Modbus master table", "record 0", "data length", "2"},
          {"Modbus master table", "record 0", "poll time (ms)", "250"},
          {"Modbus master table", "record 0", "max errors", "3"},
          {"Modbus master table", "record 0", "position", "40"},
          {"Modbus master table", "record 1", "function", "16 (write multiple registers)"},
          {"Modbus master table", "record 1", "on change", "yes"},
          {"Modbus master table", "record 1", "on command", "yes"},
          {"Modbus master table", "record 1", "swap", "yes"},
          {"Modbus master table", "record 1", "data length", "4"},
          {"general block", "", "Modbus records in use", "2"},
          {"general block", "", "Modbus table address", "0x5B000"}}},
        {3, SectionFile::ModbusTcpMSetAccess, "PROFINET_Master_to_Modbus_TCP_Master",
         R"(<row Enable="Y" IP_Address="192.168.0.20" Port="1502" Slave_ID="1" Type="Input Register" Address="0" NPoint="4" PollTime="100" MaxError="0" Position="0" Bit="0"/>)",
         "",
         {{"Modbus TCP master table", "record 0", "IP address", "192.168.0.20"},
          {"Modbus TCP master table", "record 0", "port", "1502"},
          {"Modbus TCP master table", "record 0", "function", "4 (read input registers)"},
          {"Modbus TCP master table", "record 0", "data length", "8"},
          {"general block", "", "Modbus records in use", "1"}}},
    };
    for (const Case& c : cases) {
        test::ScratchProject p;
        // The root element's name differs by model while the inner sections are the same. The read
        // row becomes record 0 and the write row record 1, which the expected record names depend
        // on.
        p.write(c.file, "<" + c.root + "><Modbus_Read>" + c.read_row + "</Modbus_Read><Modbus_Write>" + c.write_row +
                            "</Modbus_Write></" + c.root + ">");
        const Inspection in = compile_and_inspect(c.model, p);
        EXPECT_EQ(in.model, c.model);
        // The absence of faults matters as much as the values: it shows that the records found
        // agree with the count in the general block, since a mismatch would be reported as
        // Inconsistent.
        EXPECT_TRUE(faults(in).empty()) << problem_texts(in);
        expect_values(in, c.expected);
    }
}

TEST(InspectRoundTrip, CanOpenTablesShowEveryRecordKind)
{
    test::ScratchProject p;
    // The row gives four byte addresses but NByte is 2. The compiler keeps the first two, so byte
    // 3 reads back as position 0 and not as the 12 written here.
    p.write(SectionFile::SdoServerCanOpen,
            R"(<SDO_Server_CANopen><SDO_Read><row Index="0x2000" SubIndex="1" NByte="2" Address_B1="10" Address_B2="11" Address_B3="12" Address_B4="13"/></SDO_Read><SDO_Write/></SDO_Server_CANopen>)");
    // The read section is left empty on purpose. Its table must still be listed, with no record in
    // use, which the last two checks of this test confirm.
    p.write(SectionFile::SdoClientCanOpen,
            R"(<SDO_Client_CANopen><SDO_Read/><SDO_Write><row Device_ID="5" Index="0x6200" SubIndex="1" NByte="2" Poll_Time="300" On_Change="Y" Address_B1="40" Address_B2="41" Address_B3="" Address_B4=""/></SDO_Write></SDO_Client_CANopen>)");
    // The receive row fills eight addresses with a Dimension of 3, so byte 4 must read back as 0.
    // The transmit row has a Dimension of 6, which makes byte 6 at position 205 the last one kept.
    // On_Change is written in lower case, and that counts as no.
    p.write(SectionFile::PdoCanOpen,
            R"(<PDO_CANopen><Receive_PDO><row COB-ID="0x201" Dimension="3" Address_B1="1" Address_B2="2" Address_B3="3" Address_B4="4" Address_B5="5" Address_B6="6" Address_B7="7" Address_B8="8" TimeOut="500"/></Receive_PDO><Transmit_PDO><row COB-ID="0x181" Dimension="6" Address_B1="200" Address_B2="201" Address_B3="202" Address_B4="203" Address_B5="204" Address_B6="205" Address_B7="" Address_B8="" Send_Time="1000" On_Change="y"/></Transmit_PDO></PDO_CANopen>)");
    // Node ID 17 is stored as given, while CANopen_BAUDRATE is a list index: 3 reads back as
    // 100000.
    p.write(SectionFile::ParGen, "<Par_Gen><CANopen_IDDev>17</CANopen_IDDev><CANopen_BAUDRATE>3</CANopen_BAUDRATE></Par_Gen>");
    const Inspection in = compile_and_inspect(6, p);
    EXPECT_EQ(in.model, 6);
    EXPECT_TRUE(faults(in).empty()) << problem_texts(in);
    expect_values(in, {
        {"general block", "", "CANopen node ID", "17"},
        {"general block", "", "CAN/CANopen bit rate", "100000"},
        {"general block", "", "SDO server read records in use", "1"},
        {"general block", "", "receive PDO table address", "0x61000"},
        {"SDO server read table", "record 0", "index", "0x2000"},
        {"SDO server read table", "record 0", "sub-index", "1"},
        {"SDO server read table", "record 0", "bytes", "2"},
        {"SDO server read table", "record 0", "byte 2 position", "11"},
        {"SDO server read table", "record 0", "byte 3 position", "0"},  // beyond N Byte
        {"SDO client write table", "record 0", "device ID", "5"},
        {"SDO client write table", "record 0", "poll time (ms)", "300"},
        {"SDO client write table", "record 0", "on change", "yes"},
        {"receive PDO table", "record 0", "COB-ID", "0x201"},
        {"receive PDO table", "record 0", "time-out (ms)", "500"},
        {"receive PDO table", "record 0", "byte 3 position", "3"},
        {"receive PDO table", "record 0", "byte 4 position", "0"},  // beyond Dimension
        {"transmit PDO table", "record 0", "byte 6 position", "205"},
        {"transmit PDO table", "record 0", "send time (ms)", "1000"},
        {"transmit PDO table", "record 0", "on change", "no"},  // "y" is not "Y"
    });
    // An empty section doesn't remove its table from the inspection. The SDO client read table is
    // present with 256 records, none of them in use.
    EXPECT_EQ(structure(in, "SDO client read table")->records_in_use(), 0u);
    EXPECT_EQ(structure(in, "SDO client read table")->records_empty(), 256u);
}

TEST(InspectRoundTrip, RemainingModelsShowTheirSettingsAndDmxValues)
{
    // One model with the least input that shows its own settings. An empty pargen or dmx means
    // that the file isn't written at all, which differs from writing an empty document.
    struct Case {
        ModelType model;
        std::string pargen;
        std::string dmx;  // DMX_Default_Values.xml, or empty
        std::vector<Expect> expected;
    };
    const std::vector<Case> cases = {
        {11, "<Par_Gen><DMX_DMX>0</DMX_DMX><DMX_Num_Channels>24</DMX_Num_Channels></Par_Gen>",
         R"(<DMX_Default_Values><Row Default_Value="5"/><Row Default_Value="300"/><Row Default_Value="0"/><Row Default_Value="0x10"/></DMX_Default_Values>)",
         {{"general block", "", "DMX channels in", "24"},
          {"general block", "", "DMX channels out", "0"},
          {"DMX default values", "channel 1", "value", "5"},
          {"DMX default values", "channel 2", "value", "44"},
          {"DMX default values", "channel 4", "value", "16"}}},
        {1011, "", "", {{"general block", "", "DMX values address", "0x68800"}}},
        {12, "<Par_Gen><PROFINET_NAME_STA>plant-a</PROFINET_NAME_STA><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Par_Gen>", "",
         {{"general block", "", "station name", "\"plant-a\""},
          {"general block", "", "input bytes", "100"},
          {"general block", "", "output bytes", "20"}}},
        {13, "<Par_Gen><EtherNetIP_IP4>77</EtherNetIP_IP4></Par_Gen>", "",
         {{"general block", "", "TCP port", "44818"}, {"general block", "", "IP address", "192.168.0.77"}}},
        {14, "<Par_Gen><KNX_ID_TUNNEL>9.0.170</KNX_ID_TUNNEL><KNX_TUNNEL_PORT>3671</KNX_TUNNEL_PORT></Par_Gen>", "",
         {{"general block", "", "KNX tunnelling address", "9.0.170 (0x90AA)"},
          {"general block", "", "KNX management address", "9.0.161 (0x90A1)"},
          {"general block", "", "KNXnet/IP tunnelling port", "3671"}}},
        {2, "<Par_Gen><MODBUS_SLAVE_IDDEVICE>33</MODBUS_SLAVE_IDDEVICE><MODBUS_SLAVE_BAUDRATE>4</MODBUS_SLAVE_BAUDRATE></Par_Gen>", "",
         {{"general block", "", "Modbus slave address", "33"}, {"general block", "", "serial bit rate", "19200"}}},
        {4, "<Par_Gen><Modbus_TCP_Slave_Port>1502</Modbus_TCP_Slave_Port></Par_Gen>", "",
         {{"general block", "", "TCP port", "1502"}}},
    };
    for (const Case& c : cases) {
        // Names the model in each failure message of this pass, as the expectations share the same
        // source lines for the whole list.
        SCOPED_TRACE(c.model);
        test::ScratchProject p;
        if (!c.pargen.empty())
            p.write(SectionFile::ParGen, c.pargen);
        if (!c.dmx.empty())
            p.write(SectionFile::DmxDefaultValues, c.dmx);
        // The KNX document is written for every case, so the check for faults below also covers
        // images compiled with KNX rows, though the expected lists don't look at them.
        p.write(SectionFile::KnxSetAccess, knx_document());
        const Inspection in = compile_and_inspect(c.model, p);
        EXPECT_EQ(in.model, c.model);
        EXPECT_TRUE(faults(in).empty()) << problem_texts(in);
        expect_values(in, c.expected);
    }
}

TEST(InspectRoundTrip, ModelIsReadFromTheImageWhereItCarriesIt)
{
    // A CANopen image inspected as the CAN model: the layout says CANopen.
    test::ScratchProject p;
    // No section has been written to this project, so the compile works from an empty one. That is
    // enough here, because the test looks at the layout and not at configured values.
    compiler::compile_project(6, p.project());
    // Asks for model 5 on purpose. The answer must be 6, with a ModelGuessed note to tell the
    // caller that the number differs from the one asked for; faults() leaves that note out, so the
    // list must be empty.
    const Inspection in = inspect_image(file_bytes(p.dir() / "bin" / "bank.bin"), 5);
    EXPECT_EQ(in.model, 6);
    EXPECT_TRUE(in.model_from_image);
    EXPECT_TRUE(in.has(Problem::Kind::ModelGuessed));
    EXPECT_TRUE(faults(in).empty()) << problem_texts(in);

    // A partner edition asked for keeps its number where the layout fits it.
    compiler::compile_project(1001, p.project());
    // The layout alone can't contradict the number asked for here, so 1001 must come back
    // unchanged and not be replaced by another model number.
    EXPECT_EQ(inspect_image(file_bytes(p.dir() / "bin" / "bank.bin"), 1001).model, 1001);

    // Models 2 and 4 share one layout: the model asked for is taken; asked for
    // another family, the fields model 4 fills (its TCP port) choose it.
    test::ScratchProject tcp_slave;
    tcp_slave.write(SectionFile::ParGen, "<Par_Gen><Modbus_TCP_Slave_Port>1502</Modbus_TCP_Slave_Port></Par_Gen>");
    compiler::compile_project(4, tcp_slave.project());
    // The bytes are read once and inspected twice, so the two answers below differ only by the
    // model asked for.
    const std::vector<std::uint8_t> bank = file_bytes(tcp_slave.dir() / "bin" / "bank.bin");
    const Inspection as_2 = inspect_image(bank, 2);
    EXPECT_EQ(as_2.model, 2);
    // Model 2 is accepted although the image was compiled for model 4, and the flag stays false:
    // the number came from the request, not from the image.
    EXPECT_FALSE(as_2.model_from_image);
    const Inspection as_5 = inspect_image(bank, 5);
    EXPECT_EQ(as_5.model, 4);
    // Asked for model 5, whose layout doesn't fit, the inspector picks 4 itself. The note is what
    // tells a caller that this was a choice.
    EXPECT_TRUE(as_5.has(Problem::Kind::ModelGuessed)) << problem_texts(as_5);
}

TEST(InspectRoundTrip, MBusBanksShowHeaderMetersNodesAndVariables)
{
    test::ScratchProject p;
    // Some settings are list indices and read back as the values behind them: Meter_Baud 3 becomes
    // 2400, Meter_Par 1 becomes 2 (even), and wMBus_Mode 1 becomes 5. The request delay and the
    // node state error code are plain numbers and are found in bank 2, not in the header.
    p.write(SectionFile::ParGen,
            "<Par_Gen><KNX_ID_DEV>1.1.9</KNX_ID_DEV>"
            "<Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>0</Modbus_TCP_Slave_IP2>"
            "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>9</Modbus_TCP_Slave_IP4>"
            "<Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>0</Modbus_TCP_Slave_SM2>"
            "<Modbus_TCP_Slave_SM3>0</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>0</Modbus_TCP_Slave_SM4>"
            "<Modbus_TCP_Slave_GAT1>10</Modbus_TCP_Slave_GAT1><Modbus_TCP_Slave_GAT2>0</Modbus_TCP_Slave_GAT2>"
            "<Modbus_TCP_Slave_GAT3>0</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
            "<Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT><Meter_Baud>3</Meter_Baud><Meter_Par>1</Meter_Par>"
            "<Meter_Req_Delay>500</Meter_Req_Delay><Meter_NS_Error_Code>7</Meter_NS_Error_Code>"
            "<MBus_Options_Wire_Present>1</MBus_Options_Wire_Present>"
            "<MBus_Options_Wireless_Present>1</MBus_Options_Wireless_Present><wMBus_Mode>1</wMBus_Mode></Par_Gen>");
    // The wired node has three variables with the middle one disabled, so two are expected and the
    // third is renumbered to variable 1. The wireless node gives its key as sixteen decimal bytes,
    // which read back as one hex string: 10 becomes 0A and the last, 255, becomes FF.
    p.write(SectionFile::MBus,
            R"(<M-Bus_Network>)"
            R"(<Nodo Enable_Node="1" MBus_Type="1" Node_ID_Type="0" ID_Primary="5" Node_State="1" Ident_Num="0" Cut_After="2">)"
            R"(<Variabile Enable="1" Type="0" Fun_Field="1" Dim="1" StoNumber="3" Tariff="1"/>)"
            R"(<Variabile Enable="0" Type="2" Fun_Field="0" Dim="2"/>)"
            R"(<Variabile Enable="1" Type="21" Fun_Field="0" Dim="2" VIF_ASCII="kWh" Conv_Float="1"/></Nodo>)"
            R"(<Nodo Enable_Node="1" MBus_Type="0" wMBus_ManID="0x2C2D" wMBus_Add="0x12345678" wMBus_Ver="3" wMBus_DevType="7" wMBus_En_Key="1" )"
            R"(wMBus_Key_1="1" wMBus_Key_2="2" wMBus_Key_3="3" wMBus_Key_4="4" wMBus_Key_5="5" wMBus_Key_6="6" wMBus_Key_7="7" wMBus_Key_8="8" )"
            R"(wMBus_Key_9="9" wMBus_Key_10="10" wMBus_Key_11="11" wMBus_Key_12="12" wMBus_Key_13="13" wMBus_Key_14="14" wMBus_Key_15="15" wMBus_Key_16="255">)"
            R"(<Variabile Enable="1" Type="3" Fun_Field="3" Dim="0"/></Nodo>)"
            R"(</M-Bus_Network>)");
    p.write(SectionFile::KnxSetAccess, knx_document());

    // This call compiles the project and reads bank 1. Bank 2 comes from the same compile and is
    // read further down, so the order of the two can't be swapped without adding a compile.
    const Inspection bank1 = compile_and_inspect(10, p, "bank1.bin");
    EXPECT_EQ(bank1.model, 10);
    EXPECT_EQ(bank1.bank, 1);
    EXPECT_TRUE(faults(bank1).empty()) << problem_texts(bank1);
    // The header counts only the wireless meter, as the wired node has no record in the wireless
    // meter table. The KNX records sit in this bank as well, with their count in the header.
    expect_values(bank1, {
        {"M-Bus header", "", "IP address", "10.0.0.9"},
        {"M-Bus header", "", "gateway", "10.0.0.1"},
        {"M-Bus header", "", "M-Bus bit rate", "2400"},
        {"M-Bus header", "", "M-Bus parity (0 none, 2 even, 3 odd)", "2"},
        {"M-Bus header", "", "wireless meters", "1"},
        {"M-Bus header", "", "wireless mode", "5"},
        {"M-Bus header", "", "KNX individual address", "1.1.9 (0x1109)"},
        {"M-Bus header", "", "KNX write records in use", "3"},
        {"wireless meter table", "record 0", "manufacturer", "0x2C2D"},
        {"wireless meter table", "record 0", "address", "0x12345678"},
        {"wireless meter table", "record 0", "version", "3"},
        {"wireless meter table", "record 0", "device type", "7"},
        {"wireless meter table", "record 0", "key enabled", "1"},
        {"wireless meter table", "record 0", "key", "0102030405060708090A0B0C0D0E0FFF"},
        {"KNX write table", "record 0", "destination", "1/0/1 (0x0801)"},
    });
    EXPECT_EQ(structure(bank1, "wireless meter table")->records_in_use(), 1u);
    EXPECT_TRUE(value(bank1, "M-Bus header", "", "checksum").ends_with("(matches)"));

    // Model 5 is asked for on purpose. Both the model and the bank number must be recognised from
    // the bytes, since the request names another family and the file's name isn't passed in.
    const Inspection bank2 = inspect_image(file_bytes(p.dir() / "bin" / "bank2.bin"), 5);
    EXPECT_EQ(bank2.model, 10);
    EXPECT_EQ(bank2.bank, 2);
    EXPECT_TRUE(faults(bank2).empty()) << problem_texts(bank2);
    // Two stored values are one higher than written: Cut_After 2 reads back as 3 frames, and Dim 1
    // as size 2, meaning 16 bits. Positions run on within a node: the node-state byte takes 0, the
    // first variable starts at 1 and takes 2 bytes, so the next starts at 3.
    expect_values(bank2, {
        {"nodes", "node 0", "kind", "wired"},
        {"nodes", "node 0", "ID", "5"},
        {"nodes", "node 0", "variables", "2"},
        {"nodes", "node 0", "node state", "1"},
        {"nodes", "node 0", "cut after (frames)", "3"},
        {"nodes", "node 1", "kind", "wireless"},
        {"nodes", "node 1", "address", "0x12345678"},
        {"nodes", "node 1", "variables", "1"},
        {"variables", "node 0 variable 0", "type", "0 (Energy (Wh))"},
        {"variables", "node 0 variable 0", "function", "1 (Minimun Value)"},
        {"variables", "node 0 variable 0", "size", "2 (16 bit)"},
        {"variables", "node 0 variable 0", "value position", "1"},  // after the node-state byte
        {"variables", "node 0 variable 0", "storage number", "3"},
        {"variables", "node 0 variable 0", "tariff", "1"},
        {"variables", "node 0 variable 1", "type", "21 (VIF is in ASCII)"},
        {"variables", "node 0 variable 1", "unit text", "\"kWh\""},
        {"variables", "node 0 variable 1", "value position", "3"},
        {"variables", "node 0 variable 1", "convert to float", "yes"},
        {"variables", "node 1 variable 0", "function", "3 (Value During Error State)"},
        {"variables", "node 1 variable 0", "size", "1 (8 bit)"},
        {"parameters", "", "IP address", "10.0.0.9"},
        {"parameters", "", "request delay (ms)", "500"},
        {"parameters", "", "wired nodes", "1"},
        {"parameters", "", "wireless nodes", "1"},
        {"parameters", "", "node state error code", "7"},
    });
}

// A network written by hand can hold list indices the editor never offers;
// the compiler copies them, and the inspector names each.
TEST(InspectRoundTrip, MBusListIndicesOutsideTheirListsAreFlagged)
{
    test::ScratchProject p;
    p.write(SectionFile::ParGen,
            "<Par_Gen><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present>"
            "<Modbus_TCP_Slave_IP1>1</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>1</Modbus_TCP_Slave_IP2>"
            "<Modbus_TCP_Slave_IP3>1</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>1</Modbus_TCP_Slave_IP4>"
            "<Modbus_TCP_Slave_SM1>1</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>1</Modbus_TCP_Slave_SM2>"
            "<Modbus_TCP_Slave_SM3>1</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>1</Modbus_TCP_Slave_SM4>"
            "<Modbus_TCP_Slave_GAT1>1</Modbus_TCP_Slave_GAT1><Modbus_TCP_Slave_GAT2>1</Modbus_TCP_Slave_GAT2>"
            "<Modbus_TCP_Slave_GAT3>1</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
            "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT><Meter_Baud>3</Meter_Baud>"
            "<Meter_Par>0</Meter_Par><Meter_Req_Delay>100</Meter_Req_Delay></Par_Gen>");
    // This variable belongs to node 0 and must raise no fault although its values are extreme.
    // Type 65535 keeps its low byte, 255, which stands for none, while function 3 and post
    // operation 12 are the last entries of their lists.
    const std::string good =
        R"(<Variabile Enable="1" Type="65535" Fun_Field="3" Dim="255" VIFE="151" Post_Operation="12"/>)";
    // Node 0 stays within the limits: Cut_After 249 is stored as 250, the last allowed value. In
    // node 1, 255 + 1 = 256 wraps to 0 in a byte, and function -7 wraps to 256 - 7 = 249. Its
    // swap, list type, variable type and post operation are out of range as written.
    p.write(
        SectionFile::MBus,
        R"(<M-Bus_Network><Nodo ID_Primary="1" Cut_After="249">)" + good +
            R"(</Nodo><Nodo ID_Primary="2" Cut_After="255" Swap_IN="2" Var_List_Type="3">)"
            R"(<Variabile Enable="1" Type="30" Fun_Field="-7" Dim="0" Post_Operation="13"/></Nodo></M-Bus_Network>)");
    const Inspection bank2 = compile_and_inspect(10, p, "bank2.bin");
    std::string texts;
    for (const Problem& problem : faults(bank2))
        texts += problem.text + "\n";
    // The whole text is compared, so the test fixes the order of the messages and also proves that
    // nothing is reported for node 0. Faults of a node come before those of its variables.
    EXPECT_EQ(texts,
              "nodes: node 1: the cut after (frames) 0 is outside its list (1 to 250)\n"
              "nodes: node 1: the swap 2 is outside its list (0 to 1)\n"
              "nodes: node 1: the variable list 3 is outside its list (0 to 1)\n"
              "variables: node 1 variable 0: the type 30 is outside its list (0 to 25, or 255 for none)\n"
              "variables: node 1 variable 0: the function 249 is outside its list (0 to 3)\n"
              "variables: node 1 variable 0: the post operation 13 is outside its list (0 to 12)\n");
}

TEST(InspectDiff, OneChangedCellNamesExactlyThatField)
{
    test::ScratchProject p;
    write_can_project(p);
    compiler::compile_project(5, p.project());
    // The bytes are kept in memory because each case compiles into the same bank.bin and
    // overwrites it.
    const std::vector<std::uint8_t> before = file_bytes(p.dir() / "bin" / "bank.bin");

    struct Case {
        std::string what;
        // Changes the project files after they have been reset. It takes the project as an
        // argument, so the case list doesn't depend on a particular project object.
        std::function<void(const test::ScratchProject&)> edit;
        Change expected;
    };
    // The edits cover a KNX cell, a CAN cell and a setting. A case holds the one change expected,
    // with both the old and the new displayed value, so 1/0/2 to 1/0/3 includes the packed forms
    // 0x0802 and 0x0803.
    const std::vector<Case> cases = {
        {"KNX destination", [](const auto& q) { q.write(SectionFile::KnxSetAccess, knx_document("1/0/3")); },
         {"KNX write table", "record 1", "destination", "1/0/2 (0x0802)", "1/0/3 (0x0803)"}},
        {"CAN time-out",
         [](const auto& q) {
             std::string text = kCanReceive;
             // Both texts are four characters long and the edit is made on a copy, so the shared
             // constant keeps its 5000 for the cases that follow.
             text.replace(text.find("5000"), 4, "6000");
             q.write(SectionFile::CanRecFrames, text);
         },
         {"CAN frame table", "record 0", "time-out (ms)", "5000", "6000"}},
        // A setting changes the block's checksum too, which is no change of its own.
        {"CAN bit rate",
         [](const auto& q) {
             std::string text = kCanPargen;
             // The search includes the opening tag, so a 6 elsewhere can't be hit. The count 15 is
             // the 14 characters of the tag plus the digit.
             text.replace(text.find("<CAN_BAUDRATE>6"), 15, "<CAN_BAUDRATE>7");
             q.write(SectionFile::ParGen, text);
         },
         {"general block", "", "CAN/CANopen bit rate", "250000", "500000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reset must come before the edit. Without it the previous case's change would still
        // be in the files and the difference would hold two changes, not one.
        write_can_project(p);
        c.edit(p);
        compiler::compile_project(5, p.project());
        const std::vector<Change> changes =
            diff_inspections(inspect_image(before, 5), inspect_image(file_bytes(p.dir() / "bin" / "bank.bin"), 5));
        // Fatal, because the lines below index the first change. With an empty list they would
        // read past its end.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].structure, c.expected.structure);
        EXPECT_EQ(changes[0].record, c.expected.record);
        EXPECT_EQ(changes[0].field, c.expected.field);
        EXPECT_EQ(changes[0].old_value, c.expected.old_value);
        EXPECT_EQ(changes[0].new_value, c.expected.new_value);
    }
    // An image compared with itself gives an empty list, which shows that the single changes above
    // come from the edits.
    EXPECT_TRUE(diff_inspections(inspect_image(before, 5), inspect_image(before, 5)).empty());
}

TEST(InspectDiff, AVariableAddedToTheNetworkShowsAsNewFields)
{
    test::ScratchProject p;
    // The settings stay the same across both compiles, so the differences found at the end stem
    // from the network alone.
    const std::string pargen =
        "<Par_Gen><Modbus_TCP_Slave_IP1>1</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>2</Modbus_TCP_Slave_IP2>"
        "<Modbus_TCP_Slave_IP3>3</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>4</Modbus_TCP_Slave_IP4>"
        "<Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>0</Modbus_TCP_Slave_SM2>"
        "<Modbus_TCP_Slave_SM3>0</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>0</Modbus_TCP_Slave_SM4>"
        "<Modbus_TCP_Slave_GAT1>1</Modbus_TCP_Slave_GAT1><Modbus_TCP_Slave_GAT2>2</Modbus_TCP_Slave_GAT2>"
        "<Modbus_TCP_Slave_GAT3>3</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
        "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT><Meter_Baud>2</Meter_Baud><Meter_Par>0</Meter_Par>"
        "<Meter_Req_Delay>100</Meter_Req_Delay><MBus_Options_Wire_Present>1</MBus_Options_Wire_Present></Par_Gen>";
    p.write(SectionFile::ParGen, pargen);
    // Builds the same network twice with only the second variable's Enable differing. A disabled
    // variable is left out of the image, so switching it from 0 to 1 adds a record and moves what
    // lies behind it.
    const auto network = [](const char* second_enable) {
        return std::string(R"(<M-Bus_Network><Nodo Enable_Node="1" MBus_Type="1" ID_Primary="9">)"
                           R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="2"/><Variabile Enable=")") +
               second_enable + R"(" Type="6" Fun_Field="0" Dim="1"/></Nodo></M-Bus_Network>)";
    };
    p.write(SectionFile::MBus, network("0"));
    compiler::compile_project(10, p.project());
    // This must be read before the next compile, which overwrites bank2.bin. The inspection is
    // held by value, so it stays as it was.
    const Inspection before = inspect_image(file_bytes(p.dir() / "bin" / "bank2.bin"), 10);
    p.write(SectionFile::MBus, network("1"));
    compiler::compile_project(10, p.project());
    const Inspection after = inspect_image(file_bytes(p.dir() / "bin" / "bank2.bin"), 10);
    // Fatal, because a comparison of two faulty inspections would say nothing about the variable
    // that was added.
    ASSERT_TRUE(faults(before).empty()) << problem_texts(before);
    ASSERT_TRUE(faults(after).empty()) << problem_texts(after);

    const std::vector<Change> changes = diff_inspections(before, after);
    // Looks for one change that matches in all five parts. The number of changes isn't checked, as
    // the new variable brings a whole record of fields and only a few of them are named here.
    const auto has = [&](const std::string& s, const std::string& r, const std::string& f, const std::string& o,
                         const std::string& n) {
        return std::any_of(changes.begin(), changes.end(), [&](const Change& c) {
            return c.structure == s && c.record == r && c.field == f && c.old_value == o && c.new_value == n;
        });
    };
    EXPECT_TRUE(has("image", "", "length", "88", "113"));  // 13 + 23 + 25 + 27, then one more variable
    EXPECT_TRUE(has("nodes", "node 0", "variables", "1", "2"));
    // The record doesn't exist in the earlier image, so its old value is empty. This differs from
    // an unused record in a fixed table, which has real values to show as old.
    EXPECT_TRUE(has("variables", "node 0 variable 1", "type", "", "6 (Power (W))"));
    // The parameters follow the variables, so their start moves by one variable record of 25
    // bytes: 13 + 23 + 25 = 61 becomes 86.
    EXPECT_TRUE(has("bank 2 head", "", "parameters at", "61", "86"));
}

TEST(InspectDamage, DamagedFilesAreReportedPlainly)
{
    test::ScratchProject p;
    write_can_project(p);
    compiler::compile_project(5, p.project());
    const std::vector<std::uint8_t> good = file_bytes(p.dir() / "bin" / "bank.bin");
    // Offset of the general block, 53248. The CAN table fills the first 32768 bytes, 1024 records
    // of 32, and the KNX tables the 20480 after it. The block takes the remaining 2048 of the
    // 55296 bytes.
    const std::size_t general = 32768 + 20480;

    struct Case {
        std::string what;
        // A function and not a stored vector: it makes a fresh copy when called, so damage done
        // for one case can't reach the next.
        std::function<std::vector<std::uint8_t>()> bytes;
        ModelType asked;
        Problem::Kind kind;
        std::string text;  // a part of the problem's text
    };
    // Offsets are worked out from the layout: 53248 + 1900 = 55148, and 32768 + 10240 + 4 = 43012
    // in the KNX write table. The CAN case marks record 5 while the block counts 2. The bank 2
    // case holds the offsets 13, 36 and 36, low byte first, in a file of 16 bytes, so a 23-byte
    // node record starting at 13 can't fit.
    const std::vector<Case> cases = {
        {"a setting changed by hand: the checksum no longer matches",
         [&] { auto b = good; b[general + 54] ^= 1; return b; }, 5, Problem::Kind::BadChecksum,
         "general block: checksum"},
        {"a byte of the zero gap in the block", [&] { auto b = good; b[general + 1900] = 7; return b; },
         5, Problem::Kind::NonZero, "general block: byte 1900 is not zero (file offset 55148)"},
        {"the reserved bytes of a KNX record",
         [&] { auto b = good; b[32768 + 10240 + 4] = 1; b[32768 + 10240 + 5] = 1; return b; }, 5,
         Problem::Kind::NonZero, "KNX write table, record 0: bytes 4 to 5 (reserved) are not zero (file offset 43012)"},
        {"a CAN record past the count", [&] { auto b = good; b[5 * 32 + 14] = 8; return b; }, 5,
         Problem::Kind::Inconsistent, "the general block counts 2 records in use"},
        {"one byte short", [&] { auto b = good; b.pop_back(); return b; }, 5, Problem::Kind::WrongLength,
         "the file holds 55295 bytes; the image of model 5 holds 55296"},
        {"an unknown model", [&] { return std::vector<std::uint8_t>(1000, 0); }, 99, Problem::Kind::UnknownModel,
         "model 99 is not a known model"},
        {"a model without image", [&] { return std::vector<std::uint8_t>(1000, 0); }, 7, Problem::Kind::UnknownModel,
         "model 7 has no image"},
        {"an empty file", [&] { return std::vector<std::uint8_t>{}; }, 5, Problem::Kind::WrongLength,
         "the file holds 0 bytes"},
        {"bank 2 cut inside a node record",
         [&] { return std::vector<std::uint8_t>{0x40, 13, 0, 0, 0, 36, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0}; }, 10,
         Problem::Kind::Inconsistent, "do not fit a file of 16 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inspection in = inspect_image(c.bytes(), c.asked);
        // Looks for the first problem of the expected kind. One damage may raise further problems,
        // and these don't make the case fail.
        const auto it = std::find_if(in.problems.begin(), in.problems.end(),
                                     [&](const Problem& pr) { return pr.kind == c.kind; });
        // Fatal, because the next line dereferences the iterator. A failure here leaves the test,
        // so the remaining cases aren't run.
        ASSERT_NE(it, in.problems.end()) << problem_texts(in);
        EXPECT_NE(it->text.find(c.text), std::string::npos) << it->text;
    }

    // A short file still shows the parts it holds.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + 40000);
    // The cut at 40000 lies beyond the CAN table, which ends at 32768, and before the general
    // block at 53248. The first must be listed and the second must be absent, so structure()
    // returns null for it.
    const Inspection in = inspect_image(cut, 5);
    EXPECT_NE(structure(in, "CAN frame table"), nullptr);
    EXPECT_EQ(structure(in, "general block"), nullptr);
}

TEST(InspectDiff, AnUnusedRecordTakenIntoUseShowsItsOldEmptyValues)
{
    test::ScratchProject p;
    // Varies only the third row's value. The first two rows stay the same and must not appear
    // among the changes.
    const auto dmx = [](const char* third) {
        return std::string(R"(<DMX_Default_Values><Row Default_Value="1"/><Row Default_Value="2"/><Row Default_Value=")") +
               third + R"("/></DMX_Default_Values>)";
    };
    p.write(SectionFile::DmxDefaultValues, dmx("0"));
    compiler::compile_project(11, p.project());
    // Inspected before the second compile, since both write to the same bank.bin.
    const Inspection before = inspect_image(file_bytes(p.dir() / "bin" / "bank.bin"), 11);
    p.write(SectionFile::DmxDefaultValues, dmx("7"));
    compiler::compile_project(11, p.project());
    const std::vector<Change> changes =
        diff_inspections(before, inspect_image(file_bytes(p.dir() / "bin" / "bank.bin"), 11));
    // The table has a fixed size, so channel 3 is present in both images. Setting it gives one
    // change with the old value "0" and not a set of new fields.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].structure, "DMX default values");
    EXPECT_EQ(changes[0].record, "channel 3");
    EXPECT_EQ(changes[0].old_value, "0");
    EXPECT_EQ(changes[0].new_value, "7");

    // A second CAN send frame: record 2 was an unused record (no positions).
    test::ScratchProject c;
    write_can_project(c);
    compiler::compile_project(5, c.project());
    const Inspection can_before = inspect_image(file_bytes(c.dir() / "bin" / "bank.bin"), 5);
    std::string send = kCanSend;
    const std::size_t row = send.find("<row");
    // Inserts a copy of the row right behind the original. The position is the row's "/>" plus its
    // 2 characters, and the same sum less the row's start is the length to copy. The copy is made
    // before the insertion, so changing the string doesn't disturb it.
    send.insert(send.find("/>", row) + 2, send.substr(row, send.find("/>", row) + 2 - row));
    c.write(SectionFile::CanSendFrames, send);
    compiler::compile_project(5, c.project());
    const std::vector<Change> can_changes =
        diff_inspections(can_before, inspect_image(file_bytes(c.dir() / "bin" / "bank.bin"), 5));
    // Matches by record, field and values but not by structure. An empty record name therefore
    // stands for a field of a block, here the frame count.
    const auto has = [&](const std::string& r, const std::string& f, const std::string& o, const std::string& n) {
        return std::any_of(can_changes.begin(), can_changes.end(), [&](const Change& x) {
            return x.record == r && x.field == f && x.old_value == o && x.new_value == n;
        });
    };
    EXPECT_TRUE(has("", "CAN frames in use", "2", "3"));
    // Record 0 is the receive frame and record 1 the first send frame, so the copy lands in record
    // 2. The old values show how an unused record reads: no byte position, COB-ID 0x000 and the
    // direction "receive". They are given as they stand and not left blank.
    EXPECT_TRUE(has("record 2", "byte 1 position", "none", "10"));
    EXPECT_TRUE(has("record 2", "direction", "receive", "send"));
    EXPECT_TRUE(has("record 2", "COB-ID", "0x000", "0x18FF0010"));
}
