#include "compiler/MBusImage.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ImageBytes.h"
#include "ProjectDir.h"
#include "compiler/ImageBuilder.h"
#include "lang/LangStrings.h"
#include "shell/Errors.h"

using namespace tessera;
using namespace tessera::compiler;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

using tessera::test::file_bytes;
using tessera::test::le;

// --- An encoder of the second bank written from the layout tables alone --------------------
// It appends field after field; the expected network is described by hand
// below, as the compiler should see it after its reading rules.

struct Var {
    int type, fun, dim, unit;
    std::uint32_t storage, tariff;
    int vife, bcd, length;
    std::string text;
    int position, post;
    bool conv_float, force_int32;
};

struct Node {
    bool wired;
    int id_type;
    std::uint32_t id;
    int send, reset, state, ident, bcd, swap, var_list, frames;
    std::vector<Var> vars;
};

void u8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
void u16(Bytes& b, std::uint32_t v)
{
    u8(b, v & 0xFF);
    u8(b, v >> 8);
}
void u32(Bytes& b, std::uint32_t v)
{
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

int fun_code(int fun) { return fun == 1 ? 2 : fun == 2 ? 1 : fun; }
int size_code(int dim)
{
    const int codes[] = {1, 2, 4, 7, 3, 6, 5, 13};
    return dim >= 0 && dim < 8 ? codes[dim] : 2;
}
int dim_bytes(int dim, int length)
{
    const int bytes[] = {1, 2, 4, 8, 3, 6, 4};
    return dim == 7 ? length : dim >= 0 && dim < 7 ? bytes[dim] : 2;
}
bool has_option(const Var& v) { return v.conv_float || v.force_int32; }

Bytes encode_bank2(const std::vector<Node>& nodes, const Bytes& parameters)
{
    std::size_t wired = 0, var_count = 0, text_bytes = 0;
    for (const Node& n : nodes) {
        wired += n.wired ? 1 : 0;
        var_count += n.vars.size();
        for (const Var& v : n.vars)
            text_bytes += v.text.size();
    }
    const std::uint32_t vars_at = 13 + 23 * static_cast<std::uint32_t>(nodes.size());
    const std::uint32_t texts_at = vars_at + 25 * static_cast<std::uint32_t>(var_count);
    Bytes b;
    u8(b, 0x40);
    u32(b, 13);
    u32(b, 13 + 23 * static_cast<std::uint32_t>(wired));
    u32(b, texts_at + static_cast<std::uint32_t>(text_bytes));

    // Data-array positions: the node bases count "Variable Length" by its
    // length even with a conversion; inside a node a conversion counts 4.
    std::vector<std::uint32_t> state_pos, ident_pos, base;
    std::uint32_t e = 0;
    for (const Node& n : nodes) {
        state_pos.push_back(e);
        e += n.state == 1 ? 1 : 0;
        ident_pos.push_back(e);
        e += n.ident == 1 ? 4 : 0;
        base.push_back(e);
        for (const Var& v : n.vars)
            e += v.dim == 7 ? v.length : has_option(v) ? 4 : dim_bytes(v.dim, v.length);
    }
    std::uint32_t first_var = vars_at;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        u8(b, n.wired ? n.id_type : 0);
        u8(b, n.id >> 24);
        u8(b, (n.id >> 16) & 0xFF);
        u8(b, (n.id >> 8) & 0xFF);
        u8(b, n.id & 0xFF);
        u16(b, static_cast<std::uint32_t>(n.vars.size()));
        u32(b, first_var);
        first_var += 25 * static_cast<std::uint32_t>(n.vars.size());
        u8(b, n.wired ? n.send : 0);
        u8(b, n.wired ? n.reset : 0);
        u8(b, n.state);
        u16(b, state_pos[i]);
        u8(b, n.ident);
        u16(b, ident_pos[i]);
        u8(b, n.bcd);
        u8(b, n.swap);
        u8(b, n.var_list);
        u8(b, n.wired ? n.frames : 0);
    }
    std::uint32_t text_at = texts_at;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::uint32_t pos = base[i];
        for (const Var& v : nodes[i].vars) {
            u8(b, v.type);
            u8(b, fun_code(v.fun));
            u8(b, size_code(v.dim));
            u16(b, pos);
            pos += has_option(v) ? 4 : dim_bytes(v.dim, v.length);
            u8(b, v.unit);
            u32(b, v.storage);
            u32(b, v.tariff);
            u8(b, v.vife);
            u8(b, v.bcd);
            u8(b, v.dim == 7 ? v.length : 0);
            u8(b, static_cast<std::uint32_t>(v.text.size()));
            u32(b, text_at);
            text_at += static_cast<std::uint32_t>(v.text.size());
            u8(b, v.position);
            u8(b, v.post);
            u8(b, (v.conv_float ? 1 : 0) | (v.force_int32 ? 2 : 0));
        }
    }
    for (const Node& n : nodes)
        for (const Var& v : n.vars)
            b.insert(b.end(), v.text.rbegin(), v.text.rend());
    b.insert(b.end(), parameters.begin(), parameters.end());
    return b;
}

// --- The project ------------------------------------------------------------------------------

// Wired meters by primary and by secondary address, a wired meter without
// enabled variables, a disabled meter, and two wireless meters (one with a
// key) placed among the wired ones.
const char* const kNetwork = R"(<M-Bus_Network>
<Nodo Enable_Node="1" ID_Primary="5" ID_Secondary="77" Descrizione="Heat" Send_SND_NKE="1" Reset_App="0"
 Node_State="1" Ident_Num="1" BCDtoINT_IN="1" Swap_IN="1" Node_ID_Type="0" Var_List_Type="0" Cut_After="3" MBus_Type="1">
 <Variabile Enable="1" Desc="Energy" Type="0" Fun_Field="1" Dim="2" Unit="1" StoNumber="4294967295" Tariff="1048575"
  VIFE="51" BCDtoINT="0" VIF_ASCII="ignored" Length="9" Conv_Float="0" Force_Int32="0" Position="1" Post_Operation="3"/>
 <Variabile Enable="0" Desc="Off" Type="0" Fun_Field="0" Dim="3"/>
 <Variabile Enable="1" Desc="Power" Type="6" Fun_Field="0" Dim="6" Conv_Float="1" Position="2"/>
 <Variabile Enable="1" Desc="Text" Type="21" Fun_Field="3" Dim="7" Length="5" VIF_ASCII="kWh" BCDtoINT="1"/>
</Nodo>
<Nodo Enable_Node="1" Descrizione="Radio" MBus_Type="0" wMBus_ManID="0x2C2D" wMBus_Add="$12345678" wMBus_Ver="7"
 wMBus_DevType="4" wMBus_En_Key="1" wMBus_Key_1="1" wMBus_Key_2="2" wMBus_Key_3="3" wMBus_Key_4="4" wMBus_Key_5="5"
 wMBus_Key_6="6" wMBus_Key_7="7" wMBus_Key_8="8" wMBus_Key_9="9" wMBus_Key_10="10" wMBus_Key_11="11" wMBus_Key_12="12"
 wMBus_Key_13="13" wMBus_Key_14="14" wMBus_Key_15="15" wMBus_Key_16="$FF" Node_State="1" Send_SND_NKE="1" Cut_After="9">
 <Variabile Enable="1" Type="8" Fun_Field="2" Dim="1" Tariff="2"/>
 <Variabile Enable="1" Type="2" Fun_Field="0" Dim="4" Force_Int32="1" Post_Operation="7"/>
</Nodo>
<Nodo Enable_Node="1" ID_Primary="3" ID_Secondary="12345678" Node_ID_Type="1" Var_List_Type="1" Reset_App="1">
 <Variabile Enable="1" Type="3" Fun_Field="0" Dim="3" Position="4"/>
 <Variabile Enable="1" Type="3" Fun_Field="0" Dim="7" Length="10" Force_Int32="1" Position="5"/>
 <Variabile Enable="1" Type="3" Fun_Field="0" Dim="0" Position="6" StoNumber="12"/>
</Nodo>
<Nodo Enable_Node="1" ID_Primary="9"><Variabile Enable="0" Type="0" Fun_Field="0" Dim="0"/><Variabile Desc="no Enable"/></Nodo>
<Nodo Enable_Node="0" ID_Primary="10"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>
<Nodo Enable_Node="1" MBus_Type="0" wMBus_ManID="1" wMBus_Add="4000000000" wMBus_Ver="2" wMBus_DevType="3"
 wMBus_En_Key="0" wMBus_Key_1="99" Ident_Num="1">
 <Variabile Enable="1" Type="4" Fun_Field="0" Dim="5" VIFE="7"/>
</Nodo>
</M-Bus_Network>)";

const char* const kSettings =
    "<Par_Gen><KNX_ID_DEV>1.1.7</KNX_ID_DEV>"
    "<Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>1</Modbus_TCP_Slave_IP2>"
    "<Modbus_TCP_Slave_IP3>2</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>3</Modbus_TCP_Slave_IP4>"
    "<Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>255</Modbus_TCP_Slave_SM2>"
    "<Modbus_TCP_Slave_SM3>0</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>0</Modbus_TCP_Slave_SM4>"
    "<Modbus_TCP_Slave_GAT1>10</Modbus_TCP_Slave_GAT1><Modbus_TCP_Slave_GAT2>1</Modbus_TCP_Slave_GAT2>"
    "<Modbus_TCP_Slave_GAT3>2</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>254</Modbus_TCP_Slave_GAT4>"
    "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT>"
    "<MBus_Options_Wire_Present>1</MBus_Options_Wire_Present>"
    "<MBus_Options_Wireless_Present>1</MBus_Options_Wireless_Present>"
    "<Meter_Baud>5</Meter_Baud><Meter_Par>1</Meter_Par><Meter_Req_Delay>300</Meter_Req_Delay>"
    "<wMBus_Mode>1</wMBus_Mode><wMBus_Radio_Channel>3</wMBus_Radio_Channel></Par_Gen>";

// What the compiler should take from kNetwork: wired nodes first.
std::vector<Node> expected_nodes()
{
    Node heat{true, 0, 5, 1, 0, 1, 1, 1, 1, 0, 4, {}};
    heat.vars = {
        {0, 1, 2, 1, 4294967295u, 0xFFFFF, 51, 0, 0, "", 1, 3, false, false},
        {6, 0, 6, 0, 0, 0, 0, 0, 0, "", 2, 0, true, false},
        {21, 3, 7, 0, 0, 0, 0, 1, 5, "kWh", 1, 0, false, false},
    };
    Node secondary{true, 1, 12345678, 0, 1, 0, 0, 0, 0, 1, 250, {}};  // no Cut_After: 250
    secondary.vars = {
        {3, 0, 3, 0, 0, 0, 0, 0, 0, "", 4, 0, false, false},
        {3, 0, 7, 0, 0, 0, 0, 0, 10, "", 5, 0, false, true},
        {3, 0, 0, 0, 12, 0, 0, 0, 0, "", 6, 0, false, false},
    };
    Node radio{false, 0, 0x12345678, 0, 0, 1, 0, 0, 0, 0, 0, {}};
    radio.vars = {
        {8, 2, 1, 0, 0, 2, 0, 0, 0, "", 1, 0, false, false},
        {2, 0, 4, 0, 0, 0, 0, 0, 0, "", 1, 7, false, true},
    };
    Node radio2{false, 0, 4000000000u, 0, 0, 0, 1, 0, 0, 0, 0, {}};
    radio2.vars = {{4, 0, 5, 0, 0, 0, 7, 0, 0, "", 1, 0, false, false}};
    return {heat, secondary, radio, radio2};
}

Bytes expected_parameters()
{
    Bytes p = {10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 2, 254, 0};
    u16(p, 10001);
    u8(p, 5);  // Meter_Baud index
    u8(p, 1);  // Meter_Par index
    u8(p, 0);
    u16(p, 300);
    u8(p, 2);  // wired nodes
    u16(p, 0);
    u8(p, 255);  // no Meter_NS_Error_Code
    u8(p, 2);    // wireless nodes
    u16(p, 0);
    return p;
}

class MBusImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch.write(SectionFile::MBus, kNetwork);
        scratch.write(SectionFile::ParGen, kSettings);
    }

    CompileResult compile() { return compile_project(10, scratch.project()); }
    Bytes bank1() const { return file_bytes(scratch.dir() / "bin" / "bank1.bin"); }
    Bytes bank2() const { return file_bytes(scratch.dir() / "bin" / "bank2.bin"); }

    test::ScratchProject scratch;
};

TEST_F(MBusImageTest, SecondBankMatchesTheLayout)
{
    const CompileResult result = compile();
    ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
    const Bytes expected = encode_bank2(expected_nodes(), expected_parameters());
    EXPECT_EQ(result.ImageLength2, expected.size());
    EXPECT_EQ(bank2(), expected);
}

TEST_F(MBusImageTest, FirstBankHeaderAndWirelessMeters)
{
    scratch.write(SectionFile::KnxSetAccess,
                  R"(<K><KNX_in_Read/><KNX_in_Write><row Enable="Y" Source_Address="1.1.1" )"
                  R"(Destination_Address="1/1/1" APCI="Write" Priority="Low" Format="None" Extended="N" ReTest="N" )"
                  R"(On_Command="Y" On_Change="Y" On_Timer="N" Poll_Time="" Position="3" Bit_Mode="No" )"
                  R"(Length="1"/></KNX_in_Write></K>)");
    const CompileResult result = compile_project(1010, scratch.project());
    ASSERT_EQ(result.status, CompileResult::Status::Ok) << result.error_text();
    const Bytes b = bank1();
    ASSERT_EQ(b.size(), 23552u);
    ASSERT_EQ(result.ImageLength, 23552u);

    // Header: settings, constants and the checksum of bytes 0..2043.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 2044; ++i)
        sum += b[i];
    EXPECT_EQ(le(b, 2044, 4), sum);
    const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> fields = {
        {0, {0x90, 0xD0, 0x03, 0x00, 0x90, 0xD0, 0x03, 0x00, 0x80, 0x25, 0, 0}},  // 250000, 250000, 9600
        {40, {10, 1, 2, 3, 255, 255, 0, 0, 255, 255, 255, 255}},  // EN_GAT 0: no gateway
        {52, {0x10, 0x27, 0x11, 0x27, 0x11, 0x27, 0, 0x40, 0x80, 0x25, 0, 0}},
        {72, {192, 168, 0, 10}},
        {500, {0x00, 0x96, 0, 0, 0x00, 0x4B, 0, 0, 0x80, 0x25, 0, 0}},  // 38400, 19200, 9600 (index 5)
        {522, {0, 2, 0, 0, 1, 1, 1, 1, 0, 0, 8, 8, 8, 8}},             // parity EVEN -> 2
        {540, {0, 0, 0, 0}},
        {564, {2, 0, 0, 0, 5, 0, 191}},                                // two meters, mode T1 -> 5
        {582, {3, 0, 3, 5, 5, 0, 0, 0, 1}},
        {596, {0x00, 0x88, 0x06, 0x00, 0xC0, 0xD4, 0x01, 0x00, 0x00, 0x8C, 0x06, 0x00, 0x00, 0xB4, 0x06, 0x00}},
        {612, {0, 0, 0, 0, 1, 0, 0, 0, 0x57, 0x0E, 0x07, 0x11}},       // KNX counts, 0x0E57, 1.1.7
        {628, {0x50, 0xC3, 0x51, 0xC3, 0x52, 0xC3}},
    };
    for (const auto& [offset, bytes] : fields)
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(b[offset + i], bytes[i]) << "header byte " << offset + i;
    for (std::size_t i = 636; i < 2044; ++i)
        ASSERT_EQ(b[i], 0) << "header byte " << i;

    // Wireless meter table at 2048: document order, the key only when enabled.
    Bytes meter1 = {0x2D, 0x2C, 0x78, 0x56, 0x34, 0x12, 7, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF, 1};
    Bytes meter2 = {0x01, 0x00, 0x00, 0x28, 0x6B, 0xEE, 2, 3};
    meter1.resize(32, 0);
    meter2.resize(32, 0);
    EXPECT_EQ(Bytes(b.begin() + 2048, b.begin() + 2080), meter1);
    EXPECT_EQ(Bytes(b.begin() + 2080, b.begin() + 2112), meter2);
    for (std::size_t i = 2112; i < 3072; ++i)
        ASSERT_EQ(b[i], 0) << "wireless table byte " << i;
    // KNX write table after the read table: one record.
    EXPECT_EQ(le(b, 3072 + 10240 + 18, 2), 3u);
}

TEST_F(MBusImageTest, PresenceSettingsLeaveNodeKindsOut)
{
    std::string settings = kSettings;
    const std::string wire = "<MBus_Options_Wire_Present>1";
    settings.replace(settings.find(wire), wire.size(), "<MBus_Options_Wire_Present>0");
    scratch.write(SectionFile::ParGen, settings);
    ASSERT_TRUE(compile().ok());
    std::vector<Node> nodes = expected_nodes();
    nodes.erase(nodes.begin(), nodes.begin() + 2);
    Bytes parameters = expected_parameters();
    parameters[20] = 0;  // wired nodes
    EXPECT_EQ(bank2(), encode_bank2(nodes, parameters));
}

TEST_F(MBusImageTest, MissingNetworkGivesHeadAndParameters)
{
    fs::remove(scratch.project().file(SectionFile::MBus));
    ASSERT_TRUE(compile().ok());
    Bytes parameters = expected_parameters();
    parameters[20] = 0;
    parameters[24] = 0;
    EXPECT_EQ(bank2(), encode_bank2({}, parameters));
    EXPECT_EQ(bank1()[564], 0);
}

// A damaged network or settings document stops the compile with the error;
// no bank file is written.
TEST_F(MBusImageTest, DocumentErrorsStopTheCompile)
{
    struct Case {
        SectionFile file;
        std::string text;
        const char* says;
        const char* attribute;
    };
    std::string no_delay = kSettings;
    no_delay.erase(no_delay.find("<Meter_Req_Delay>"), std::string("<Meter_Req_Delay>300</Meter_Req_Delay>").size());
    std::string bad_baud = kSettings;
    bad_baud.replace(bad_baud.find("<Meter_Baud>5"), 13, "<Meter_Baud>x");
    std::string many_meters = "<M-Bus_Network>";
    for (int i = 0; i < 33; ++i)
        many_meters += R"(<Nodo MBus_Type="0"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)";
    many_meters += "</M-Bus_Network>";
    const Case cases[] = {
        {SectionFile::MBus, R"(<M-Bus_Network><Nodo Descrizione="Gas"><Variabile Enable="1" Desc="m3" Fun_Field="0" Dim="0"/></Nodo></M-Bus_Network>)",
         "node 1 (\"Gas\"), variable 1 (\"m3\")", "Type"},
        {SectionFile::MBus, R"(<M-Bus_Network><Nodo/><Nodo><Variabile Enable="1" Type="0" Fun_Field="0" Dim="big"/></Nodo></M-Bus_Network>)",
         "node 2, variable 1", "Dim"},
        {SectionFile::MBus, "<M-Bus_Network><Nodo>", "", ""},
        {SectionFile::MBus, many_meters, "more than 32 wireless meters", ""},
        {SectionFile::ParGen, no_delay, "Meter_Req_Delay", "Meter_Req_Delay"},
        {SectionFile::ParGen, bad_baud, "Meter_Baud", "Meter_Baud"},
    };
    for (const Case& c : cases) {
        SetUp();
        scratch.write(c.file, c.text);
        const CompileResult result = compile();
        EXPECT_EQ(result.status, CompileResult::Status::ParseFailed) << c.says;
        EXPECT_EQ(result.file, scratch.project().file(c.file)) << c.says;
        EXPECT_NE(result.error_text().find(c.says), std::string::npos) << result.error_text();
        EXPECT_EQ(result.attribute, c.attribute);
        EXPECT_TRUE(fs::is_empty(scratch.dir() / "bin")) << c.says;
    }
    // A disabled variable needs none of them.
    SetUp();
    scratch.write(SectionFile::MBus, R"(<M-Bus_Network><Nodo><Variabile Enable="0"/></Nodo></M-Bus_Network>)");
    EXPECT_TRUE(compile().ok());
}

TEST_F(MBusImageTest, NetworkLargerThanTheSecondBankIsRefused)
{
    // 23 + 4000 x 25 bytes do not fit 100001 bytes.
    std::string network = "<M-Bus_Network><Nodo>";
    for (int i = 0; i < 4000; ++i)
        network += R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/>)";
    network += "</Nodo></M-Bus_Network>";
    scratch.write(SectionFile::MBus, network);
    const CompileResult result = compile();
    EXPECT_EQ(result.status, CompileResult::Status::ParseFailed);
    EXPECT_NE(result.reason.find("second bank"), std::string::npos) << result.reason;
}

// The compile refuses layouts the second bank or the converter's data array
// cannot hold, naming the node (and the variable); nothing is written.
TEST_F(MBusImageTest, LimitsOfTheImageAreRefused)
{
    const auto nodes = [](int count, const std::string& variables) {
        std::string network = "<M-Bus_Network>";
        for (int i = 0; i < count; ++i)
            network += R"(<Nodo Node_ID_Type="1" ID_Secondary=")" + std::to_string(i) +
                       R"(" Descrizione="N">)" + variables + "</Nodo>";
        return network + "</M-Bus_Network>";
    };
    const auto variables = [](int count, const std::string& attributes) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += R"(<Variabile Enable="1" Desc="V" Type="0" Fun_Field="0" Dim="0" )" + attributes + "/>";
        return text;
    };
    const std::string byte = variables(1, "");
    struct Case {
        std::string network;
        const char* says; // "" : compiles
    };
    const Case cases[] = {
        // 400 one-byte values converted to floats would end at byte 1600.
        {nodes(1, variables(400, R"(Conv_Float="1")")),
         "node 1 (\"N\"), variable 360 (\"V\"): the values end at byte 1440 of the data array, which holds "
         "1439"},
        {nodes(1, variables(359, R"(Force_Int32="1")") + variables(3, "")), ""}, // 1439
        {nodes(1, variables(359, R"(Force_Int32="1")") + variables(4, "")), "variable 363"},
        {nodes(2, variables(1, R"(Dim="7" Length="191")")) + "", ""},
        {nodes(255, byte), ""},
        {nodes(256, byte), "node 256: more than 255 wired nodes"},
        {nodes(1, R"(<Variabile Enable="1" Desc="V" Type="21" Fun_Field="0" Dim="0" VIF_ASCII=")" +
                      std::string(255, 'k') + R"("/>)"),
         ""},
        {nodes(1, R"(<Variabile Enable="1" Desc="V" Type="21" Fun_Field="0" Dim="0" VIF_ASCII=")" +
                      std::string(256, 'k') + R"("/>)"),
         "node 1 (\"N\"), variable 1 (\"V\"): the unit text is 256 characters long, at most 255 fit"},
    };
    for (const Case& c : cases) {
        fs::remove_all(scratch.dir() / "bin");
        scratch.write(SectionFile::MBus, c.network);
        const CompileResult result = compile();
        if (std::string_view(c.says).empty()) {
            EXPECT_TRUE(result.ok()) << result.error_text();
            continue;
        }
        EXPECT_EQ(result.status, CompileResult::Status::ParseFailed) << c.says;
        EXPECT_NE(result.reason.find(c.says), std::string::npos) << result.reason;
        EXPECT_FALSE(fs::exists(scratch.dir() / "bin" / "bank2.bin")) << c.says;
    }
}

// Every node of the document that the image leaves out is named with the
// reason; the bytes stay as they are.
TEST_F(MBusImageTest, NodesLeftOutAreNamedWithTheReason)
{
    // The sample network has a node without enabled variables and a disabled one.
    const auto texts = [](const CompileResult& result) {
        std::string all;
        for (const Message& warning : result.warnings)
            all += warning.text(LangStrings()) + "\n";
        return all;
    };
    CompileResult result = compile();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(texts(result), "M_Bus.xml: node 4 is left out of the image: it has no enabled variable\n"
                             "M_Bus.xml: node 5 is left out of the image: it is disabled\n");

    const std::string network =
        R"(<M-Bus_Network><Nodo Descrizione="Off" Enable_Node="0"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)"
        R"(<Nodo Descrizione="Old scan" Node_Enable="0"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)"
        R"(<Nodo Descrizione="Empty"><Variabile Enable="0" Type="0" Fun_Field="0" Dim="0"/></Nodo>)"
        R"(<Nodo ID_Primary="7"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)"
        R"(<Nodo MBus_Type="0" Descrizione="Radio"><Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/></Nodo>)"
        R"(</M-Bus_Network>)";
    scratch.write(SectionFile::MBus, network);
    std::string no_wireless = kSettings;
    const std::string wireless = "<MBus_Options_Wireless_Present>1";
    no_wireless.replace(no_wireless.find(wireless), wireless.size(), "<MBus_Options_Wireless_Present>0");
    scratch.write(SectionFile::ParGen, no_wireless);
    result = compile();
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(texts(result),
              "M_Bus.xml: node 1 (\"Off\") is left out of the image: it is disabled\n"
              "M_Bus.xml: node 2 (\"Old scan\") is left out of the image: it is disabled\n"
              "M_Bus.xml: node 3 (\"Empty\") is left out of the image: it has no enabled variable\n"
              "M_Bus.xml: node 5 (\"Radio\") is left out of the image: M-Bus Wireless is Not Present "
              "in the communication settings\n");
    Node seven{true, 0, 7, 0, 0, 0, 0, 0, 0, 0, 250, {{0, 0, 0, 0, 0, 0, 0, 0, 0, "", 1, 0, false, false}}};
    Bytes parameters = expected_parameters();
    parameters[20] = 1;
    parameters[24] = 0;
    EXPECT_EQ(bank2(), encode_bank2({seven}, parameters));

    // A new project without settings: every node is left out, and said so.
    fs::remove(scratch.project().file(SectionFile::ParGen));
    result = compile();
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.warnings.size(), 5u);
    EXPECT_NE(
        texts(result).find("node 4 is left out of the image: the project has no communication settings yet "
                           "(ParGen.xml)\n"),
        std::string::npos)
        << texts(result);
}

// "MBus_Type" other than 0 is a wired node, as the editor shows it; the
// signed address of older scans gives the same 32 bits as the unsigned one.
TEST_F(MBusImageTest, ReadingRulesSharedWithTheEditor)
{
    const std::string variable = R"(<Variabile Enable="1" Type="0" Fun_Field="0" Dim="0"/>)";
    scratch.write(SectionFile::MBus, R"(<M-Bus_Network><Nodo MBus_Type="2" ID_Primary="9">)" + variable +
                                         R"(</Nodo><Nodo MBus_Type="0" wMBus_Add="-2023406815">)" + variable +
                                         "</Nodo></M-Bus_Network>");
    ASSERT_TRUE(compile().ok());
    Node nine{true, 0, 9, 0, 0, 0, 0, 0, 0, 0, 250, {{0, 0, 0, 0, 0, 0, 0, 0, 0, "", 1, 0, false, false}}};
    Node radio{false, 0, 0x87654321u, 0, 0, 0,
               0,     0, 0,           0, 0, {{0, 0, 0, 0, 0, 0, 0, 0, 0, "", 1, 0, false, false}}};
    Bytes parameters = expected_parameters();
    parameters[20] = 1;
    parameters[24] = 1;
    EXPECT_EQ(bank2(), encode_bank2({nine, radio}, parameters));
    EXPECT_EQ(le(bank1(), 2048 + 2, 4), 0x87654321u);
}

TEST(MBusImage, TwoCompilesGiveIdenticalBanks)
{
    test::ScratchProject scratch;
    scratch.write(SectionFile::MBus, kNetwork);
    scratch.write(SectionFile::ParGen, kSettings);
    ImageBuilder builder;
    ASSERT_TRUE(compile_project(builder, 10, scratch.project()).ok());
    const Bytes first1 = file_bytes(scratch.dir() / "bin" / "bank1.bin");
    const Bytes first2 = file_bytes(scratch.dir() / "bin" / "bank2.bin");
    ASSERT_TRUE(compile_project(builder, 10, scratch.project()).ok());
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank1.bin"), first1);
    EXPECT_EQ(file_bytes(scratch.dir() / "bin" / "bank2.bin"), first2);
}

}  // namespace
