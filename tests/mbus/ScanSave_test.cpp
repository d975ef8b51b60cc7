/*
 * Checks how the results of a meter scan are turned into the XML network document and merged into
 * one that exists. Slaves built by hand go through the wired or wireless save, and the file is
 * then compared as exact text or read back through the network editor's reader, so both sides of
 * the format are held together. The outcome, the counts of added and already present meters, and
 * the register layout are checked as well. Each test works in a scratch directory of its own and
 * shares only the small builders and the expected node text below.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDir.h"
#include "editors/MeterBus.h"
#include "mbus/ScanSave.h"

namespace {

using namespace tessera;
using namespace tessera::mbus;
using tessera::test::ScratchDir;

using tessera::test::read_file;

// The data field decides the register layout of the saved variable. The byte count matters for
// field 13, the variable-length one, so fixed-size records can keep the default of 4 even where it
// is not their real size, as with the 12-digit BCD record further down.
TVariable_MBus record(std::uint8_t data_field, const char* desc, std::int16_t type, std::int32_t bytes = 4)
{
    TVariable_MBus r;
    r.dimension = data_field;
    r.Desc_Type_Data = desc;
    r.type_data = type;
    r.nbyte = bytes;
    return r;
}

// The registers of these three records follow from one another: Energy starts at 1 and takes 2,
// Volume starts at 3 and takes 2, Customer starts at 5 and its 5 bytes take 3. Whatever is saved
// next in the same run starts at 8. Changing a record here shifts kMeterNode and the texts built
// on it.
TSlave_MBus meter()
{
    TSlave_MBus s;
    s.Primary_Addresss = 5;
    s.Secondary_Addresss = "12345678";
    s.descManufacture = "ABC";
    // Two 4-byte records and a variable-length one of 5 bytes.
    s.List_Var = {record(4, "Energy", 0), record(12, "Volume", 3), record(13, "Customer", 21, 5)};
    // The saved codes for maximum and minimum are swapped against the scan's: 1 here becomes
    // Fun_Field="2", and the 2 of the third record becomes "1".
    s.List_Var[1].function_fild = 1; // maximum
    // Device, storage number and tariff are saved twice, as attributes of their own and in the
    // description, here as "(U2S7T1)".
    s.List_Var[1].device = 2;
    s.List_Var[1].storage_number = 7;
    s.List_Var[1].tarif = 1;
    s.List_Var[1].Type_Data_Vife = 12;
    s.List_Var[2].VIF_ASCII = "m3";
    s.List_Var[2].function_fild = 2; // minimum
    return s;
}

// The options common to the tests. Node_ID_Type keeps its default, which is saved as 0, so meters
// are compared by primary address unless a test changes it.
TSaveConfXML parameters(const std::filesystem::path& file, bool append)
{
    TSaveConfXML p;
    p.Append = append;
    p.SND_NKE = true;
    p.Cut_After = 3;
    p.File_Name = file;
    return p;
}

// Written by hand from the attribute tables of the save. "Cut_After" holds the
// index of the 3 frames chosen, as the editor and the compiler read it.
const std::string kMeterNode =
    R"x(<Nodo Enable_Node="1" ID_Primary="5" ID_Secondary="12345678" Node_ID_Type="0" Descrizione="ABC" )x"
    R"x(Send_SND_NKE="1" Reset_App="0" Cut_After="2">)x"
    R"x(<Variabile Enable="1" Position="1" Desc="Energy (U0S0T0)" Type="0" VIF_ASCII="" Fun_Field="0" Length="0" )x"
    R"x(ModReg="1" Dim="2" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" BCDtoINT="0" SWAP="0"/>)x"
    R"x(<Variabile Enable="1" Position="2" Desc="Volume (U2S7T1)" Type="3" VIF_ASCII="" Fun_Field="2" Length="0" )x"
    R"x(ModReg="3" Dim="2" Unit="2" StoNumber="7" Tariff="1" VIFE="12" ModScale="0" BCDtoINT="0" SWAP="0"/>)x"
    R"x(<Variabile Enable="1" Position="3" Desc="Customer (U0S0T0)" Type="21" VIF_ASCII="m3" Fun_Field="1" )x"
    R"x(Length="5" ModReg="5" Dim="7" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" BCDtoINT="0" )x"
    R"x(SWAP="0"/></Nodo>)x";

TEST(ScanSave, ReplaceWritesOneNodePerSlaveWithRegistersCountedAcrossTheSave)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    // The stream is a temporary, so the document is flushed and closed at the end of this
    // statement, before the save opens it. Both the old node and the trailing comment must be gone
    // afterwards, as replacing keeps nothing of the file.
    std::ofstream(file) << "<M-Bus_Network><Nodo ID_Primary=\"9\"/></M-Bus_Network><!--SW_VERSION = 1.102-->";

    TSlave_MBus bare; // a meter whose telegram held no record
    bare.Primary_Addresss = 9;
    bare.Secondary_Addresss = "03";
    bare.descManufacture = "XYZ";
    // A copy with the same primary and secondary address as the first slave. Replacing does not
    // filter repeated meters, so three nodes are expected; only adding to a document leaves them
    // out.
    TSlave_MBus second = meter();
    second.List_Var = {record(14, "Volume", 3)}; // 12-digit BCD: 3 registers
    second.List_Var.push_back(record(2, "Power", 5));

    // The register count runs on from node to node: the first meter uses 1 to 7, the bare one uses
    // none, so Volume here starts at 8 and, 3 registers later, Power at 11.
    const SaveResult r = save_wired_scan({meter(), bare, second}, parameters(file, false));
    ASSERT_EQ(r.outcome, SaveOutcome::Written) << r.error;
    const std::string text = read_file(file);
    const std::string expected =
        "<M-Bus_Network>" + kMeterNode +
        R"x(<Nodo Enable_Node="1" ID_Primary="9" ID_Secondary="03" Node_ID_Type="0" Descrizione="XYZ" )x"
        R"x(Send_SND_NKE="1" Reset_App="0" Cut_After="2"/>)x"
        R"x(<Nodo Enable_Node="1" ID_Primary="5" ID_Secondary="12345678" Node_ID_Type="0" Descrizione="ABC" )x"
        R"x(Send_SND_NKE="1" Reset_App="0" Cut_After="2">)x"
        R"x(<Variabile Enable="1" Position="1" Desc="Volume (U0S0T0)" Type="3" VIF_ASCII="" Fun_Field="0" )x"
        R"x(Length="0" ModReg="8" Dim="5" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" BCDtoINT="0" )x"
        R"x(SWAP="0"/>)x"
        R"x(<Variabile Enable="1" Position="2" Desc="Power (U0S0T0)" Type="5" VIF_ASCII="" Fun_Field="0" )x"
        R"x(Length="0" ModReg="11" Dim="1" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" BCDtoINT="0" )x"
        R"x(SWAP="0"/></Nodo></M-Bus_Network>)x";
    EXPECT_EQ(text, expected);

    // The network editor reads it: every node enabled, the variables in order.
    const MBusNetwork network = read_mbus_network(file);
    ASSERT_EQ(network.size(), 3u);
    EXPECT_TRUE(network[0].Enable);
    EXPECT_EQ(network[0].Var_List.size(), 3u);
    EXPECT_TRUE(network[1].Var_List.empty());
}

// The new node goes in directly before the closing root tag, so what stood in front of it and the
// comment behind the root stay as they were, character for character.
TEST(ScanSave, AppendKeepsTheDocumentAndAddsAfterItsNodes)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    const std::string old = R"x(<M-Bus_Network><Nodo ID_Primary="9"/></M-Bus_Network><!--SW_VERSION = 1.102-->)x";
    std::ofstream(file) << old;
    ASSERT_EQ(save_wired_scan({meter()}, parameters(file, true)).outcome, SaveOutcome::Written);
    EXPECT_EQ(read_file(file), R"x(<M-Bus_Network><Nodo ID_Primary="9"/>)x" + kMeterNode +
                                   "</M-Bus_Network><!--SW_VERSION = 1.102-->");
}

TEST(ScanSave, UntickedRecordsAndSlaves)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    TSlave_MBus partly = meter();
    // One unticked record is enough to save the whole node as disabled, while the other records
    // keep their own Enable="1".
    partly.List_Var[1].Enable = false;
    // An unticked slave is still written, as a disabled node, and not dropped. Its primary address
    // is the default 0.
    TSlave_MBus off;
    off.Enable = false;
    ASSERT_EQ(save_wired_scan({partly, off}, parameters(file, false)).outcome, SaveOutcome::Written);
    const std::string text = read_file(file);
    EXPECT_NE(text.find(R"x(<Nodo Enable_Node="0" ID_Primary="5")x"), std::string::npos);
    EXPECT_NE(text.find(R"x(<Variabile Enable="1" Position="1")x"), std::string::npos);
    EXPECT_NE(text.find(R"x(<Variabile Enable="0" Position="2")x"), std::string::npos);
    EXPECT_NE(text.find(R"x(<Variabile Enable="1" Position="3")x"), std::string::npos);
    EXPECT_NE(text.find(R"x(<Nodo Enable_Node="0" ID_Primary="0")x"), std::string::npos);
}

TEST(ScanSave, NothingIsWrittenWithoutSlavesOrOverADamagedDocument)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    // An empty scan is turned away before the file is touched, so even a replacing save creates no
    // empty document.
    EXPECT_EQ(save_wired_scan({}, parameters(file, false)).outcome, SaveOutcome::NothingToSave);
    EXPECT_FALSE(std::filesystem::exists(file));

    std::ofstream(file) << "<M-Bus_Network><Nodo";
    // Adding has to parse the document first. When that fails, the error names the file and the
    // damaged text is left as it was, so a user's document is not lost to a failed save.
    const SaveResult r = save_wired_scan({meter()}, parameters(file, true));
    EXPECT_EQ(r.outcome, SaveOutcome::Failed);
    EXPECT_NE(r.error.find("M_Bus.xml"), std::string::npos) << r.error;
    EXPECT_EQ(read_file(file), "<M-Bus_Network><Nodo");

    // Replacing needs no readable document, so the failure here comes from the directory that does
    // not exist.
    const SaveResult unwritable = save_wired_scan({meter()}, parameters(dir / "missing" / "M_Bus.xml", false));
    EXPECT_EQ(unwritable.outcome, SaveOutcome::Failed);
    EXPECT_FALSE(unwritable.error.empty());
}

TEST(ScanSave, DimensionAndRegisterStepByDataField)
{
    struct Case {
        std::uint8_t data_field;
        std::int32_t bytes, dim, step;
    };
    // For fixed-size fields the step is the byte count in 16-bit registers, rounded up: 3 bytes
    // take 2. Field 13 has steps of its own that are not simply half the bytes: 5 bytes take 3,
    // but 6 take 4 and 2 take 2. Fields 0, 8 and 15 give dimension 255 and no register, so they do
    // not move the count.
    const Case cases[] = {
        {1, 1, 0, 1},   {9, 1, 0, 1},   {2, 2, 1, 1},   {10, 2, 1, 1},  {3, 3, 4, 2},   {11, 3, 4, 2},
        {4, 4, 2, 2},   {12, 4, 2, 2},  {5, 4, 6, 2},   {6, 6, 5, 3},   {14, 6, 5, 3},  {7, 8, 3, 4},
        {13, 5, 7, 3},  {13, 4, 7, 2},  {13, 6, 7, 4},  {13, 0, 7, 0},  {13, 1, 7, 1},  {13, 2, 7, 2},
        {0, 0, 255, 0}, {8, 0, 255, 0}, {15, 0, 255, 0},
    };
    for (const Case& c : cases) {
        const RecordRegisters r = record_registers(record(c.data_field, "", 0, c.bytes));
        // The cast to int makes a failure print the field as a number; a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(r.dim, c.dim) << int{c.data_field} << '/' << c.bytes;
        EXPECT_EQ(r.step, c.step) << int{c.data_field} << '/' << c.bytes;
    }
}

}  // namespace

namespace {

TEST(ScanSave, WirelessNodesCarryTheirIdentityAndKey)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    TSlave_wMBus keyed;
    keyed.ALA_Manu_str = "XYZ";
    keyed.ALA_Manufacturer = 0x633A;
    keyed.ALA_Address = 0x87654321; // above 2^31: written unsigned all the same
    keyed.ALA_Version = 5;
    keyed.ALA_DeviceType = 7;
    keyed.LLA_Manufacturer = 0x0443; // the link layer is not saved
    keyed.Enable_Key = true;
    // Sixteen different bytes, 1, 17, 33 up to 241, so a key saved in the wrong order or with a
    // byte missing shows up in the comparison.
    for (std::size_t i = 0; i < 16; ++i)
        keyed.Key[i] = static_cast<std::uint8_t>(i * 16 + 1);
    keyed.List_Var = {record(4, "Energy", 0)};
    TSlave_wMBus plain;
    plain.ALA_Manu_str = "ABC";
    plain.ALA_Manufacturer = 0x0443;
    plain.ALA_Address = 0x12345678;
    plain.Enable = false;
    plain.Key[0] = 9; // a key never confirmed is not saved
    plain.List_Var = {record(2, "Volume", 3)};

    ASSERT_EQ(save_wireless_scan({keyed, plain}, parameters(file, false)).outcome, SaveOutcome::Written);
    // The key attributes are numbered from 1 and hold decimal values: Key[0] is saved as
    // wMBus_Key_1="1". The meter without a confirmed key gets sixteen zeros, although its Key[0]
    // is 9.
    std::string keys_keyed, keys_plain;
    for (int i = 0; i < 16; ++i) {
        keys_keyed += " wMBus_Key_" + std::to_string(i + 1) + "=\"" + std::to_string(i * 16 + 1) + '"';
        keys_plain += " wMBus_Key_" + std::to_string(i + 1) + "=\"0\"";
    }
    const std::string common = R"x( ID_Primary="1" ID_Secondary="1" Node_ID_Type="0")x";
    // Send_SND_NKE is 0 although the parameters ask for it: the option is not carried over to
    // wireless nodes, whereas Cut_After is.
    const std::string options = R"x( Send_SND_NKE="0" Reset_App="0" Cut_After="2" MBus_Type="0")x";
    // Registers run on across wireless nodes too: Energy takes 1 and 2, so the second meter's
    // Volume starts at 3. A disabled node still takes its place in the count.
    EXPECT_EQ(
        read_file(file),
        R"x(<M-Bus_Network><Nodo Enable_Node="1")x" + common + R"x( Descrizione="XYZ")x" + options +
            R"x( wMBus_ManID="25402" wMBus_Add="2271560481" wMBus_Ver="5" wMBus_DevType="7" wMBus_En_Key="1")x" +
            keys_keyed +
            R"x(><Variabile Enable="1" Position="1" Desc="Energy (U0S0T0)" Type="0" VIF_ASCII="" Fun_Field="0" )x"
            R"x(Length="0" ModReg="1" Dim="2" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" )x"
            R"x(BCDtoINT="0" SWAP="0"/></Nodo><Nodo Enable_Node="0")x" +
            common + R"x( Descrizione="ABC")x" + options +
            R"x( wMBus_ManID="1091" wMBus_Add="305419896" wMBus_Ver="0" wMBus_DevType="0" wMBus_En_Key="0")x" +
            keys_plain +
            R"x(><Variabile Enable="1" Position="1" Desc="Volume (U0S0T0)" Type="3" VIF_ASCII="" Fun_Field="0" )x"
            R"x(Length="0" ModReg="3" Dim="1" Unit="0" StoNumber="0" Tariff="0" VIFE="0" ModScale="0" )x"
            R"x(BCDtoINT="0" SWAP="0"/></Nodo></M-Bus_Network>)x");

    // The network editor reads them back as wireless nodes.
    const MBusNetwork network = read_mbus_network(file);
    ASSERT_EQ(network.size(), 2u);
    EXPECT_FALSE(network[0].wired());
    EXPECT_EQ(network[0].wMBus_Add, "2271560481");
    EXPECT_TRUE(network[0].wMBus_En_Key);
    EXPECT_EQ(network[0].wMBus_Key[15], "241");

    // Nothing heard: nothing written.
    ScratchDir empty;
    EXPECT_EQ(save_wireless_scan({}, parameters(empty / "M_Bus.xml", false)).outcome, SaveOutcome::NothingToSave);
    EXPECT_FALSE(std::filesystem::exists(empty / "M_Bus.xml"));
}

TEST(ScanSave, CutAfterIsSavedAsTheIndexOfTheFramesChosen)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    const std::pair<std::int32_t, std::int32_t> cases[] = {{3, 2}, {1, 0},     {250, 249},
                                                           {0, 0}, {251, 249}, {-5, 0}};
    // The index is the frame count less one, held within 0 to 249: 251 frames give 249, while 0
    // and -5 give 0. Each pass replaces the file, so node 0 is the one just written.
    for (const auto& [frames, index] : cases) {
        TSaveConfXML p = parameters(file, false);
        p.Cut_After = frames;
        ASSERT_EQ(save_wired_scan({meter()}, p).outcome, SaveOutcome::Written);
        const MBusNetwork network = read_mbus_network(file);
        EXPECT_EQ(network.at(0).Cut_After, index) << frames << " frames";
    }
}

TEST(ScanSave, AddingLeavesOutMetersTheNetworkHoldsAlready)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    TSlave_MBus other = meter();
    other.Primary_Addresss = 6;
    other.Secondary_Addresss = "87654321";
    ASSERT_EQ(save_wired_scan({meter(), other}, parameters(file, false)).outcome, SaveOutcome::Written);
    const std::string once = read_file(file);

    // The same scan added again: nothing new, counted as already present.
    const auto merge = count_scan_merge({meter(), other}, 0, file);
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->added, 0u);
    EXPECT_EQ(merge->already_present, 2u);
    SaveResult r = save_wired_scan({meter(), other}, parameters(file, true));
    // Adding nothing still counts as Written, not as NothingToSave, which is kept for a scan
    // without slaves.
    ASSERT_EQ(r.outcome, SaveOutcome::Written) << r.error;
    EXPECT_EQ(r.added, 0u);
    EXPECT_EQ(r.already_present, 2u);
    EXPECT_EQ(read_file(file), once);

    // A new meter is added after the others; one the user edited keeps its node.
    MBusNetwork edited = read_mbus_network(file);
    // The description plays no part in recognising a meter, so a renamed node is still found by
    // its address and keeps the user's text.
    edited[0].Description = "Heat, hall";
    write_mbus_network(edited, file);
    // Only the primary address differs from meter(); the identification number is the same. It
    // counts as new because the comparison here is by primary address.
    TSlave_MBus third = meter();
    third.Primary_Addresss = 7;
    r = save_wired_scan({meter(), third, third}, parameters(file, true));
    EXPECT_EQ(r.added, 1u);
    EXPECT_EQ(r.already_present, 2u); // meter() and the second copy of the third
    const MBusNetwork network = read_mbus_network(file);
    ASSERT_EQ(network.size(), 3u);
    EXPECT_EQ(network[0].Description, "Heat, hall");
    EXPECT_EQ(network[2].Node_ID_Primary, 7);

    // By secondary address the identification number tells the meter: a
    // secondary scan of the same meters adds them once, by that kind.
    TSaveConfXML secondary = parameters(file, true);
    secondary.Node_ID_Type = kBySecondaryId;
    // Nodes saved by primary address do not match a save by secondary address, even with the same
    // identification number, so both meters are added and the network grows from 3 nodes to 5. The
    // second run finds them under their own kind and adds none.
    EXPECT_EQ(save_wired_scan({meter(), other}, secondary).added, 2u);
    EXPECT_EQ(save_wired_scan({meter(), other}, secondary).added, 0u);
    EXPECT_EQ(read_mbus_network(file).size(), 5u);
    // A missing document holds no meter; a damaged one cannot be counted.
    EXPECT_EQ(count_scan_merge({meter()}, 0, dir / "none.xml")->added, 1u);
    std::ofstream(file) << "<M-Bus_Network><Nodo";
    // An empty result, unlike a count of zero, tells the caller that the document could not be
    // read.
    EXPECT_FALSE(count_scan_merge({meter()}, 0, file));
}

TEST(ScanSave, AddingWirelessMetersComparesManufacturerAndAddress)
{
    ScratchDir dir;
    const auto file = dir / "M_Bus.xml";
    TSlave_wMBus a;
    a.ALA_Manufacturer = 0x633A;
    a.ALA_Address = 0x87654321;
    a.List_Var = {record(4, "Energy", 0)};
    TSlave_wMBus b = a;
    b.ALA_Manufacturer = 0x0443; // same address, another maker
    // A document of an older version: the address saved signed.
    std::ofstream(file)
        << R"(<M-Bus_Network><Nodo MBus_Type="0" wMBus_ManID="25402" wMBus_Add="-2023406815"/>)"
           R"(<Nodo ID_Primary="5"/></M-Bus_Network>)";
    // The signed address -2023406815 plus 2^32 is 2271560481, which is 0x87654321, and 25402 is
    // 0x633A, so the first meter is recognised. The second shares the address but not the
    // manufacturer and counts as new.
    const auto merge = count_scan_merge(std::vector<TSlave_wMBus>{a, b}, file);
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->added, 1u);
    EXPECT_EQ(merge->already_present, 1u);
    const SaveResult r = save_wireless_scan({a, b}, parameters(file, true));
    EXPECT_EQ(r.added, 1u);
    const MBusNetwork network = read_mbus_network(file);
    ASSERT_EQ(network.size(), 3u);
    EXPECT_EQ(network[2].wMBus_ManID, "1091");
    // The meter just added is recognised on the next run, and so is the one whose address is
    // stored signed.
    EXPECT_EQ(save_wireless_scan({a, b}, parameters(file, true)).added, 0u);
}

} // namespace
