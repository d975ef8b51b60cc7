#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/LangStrings.h"
#include "lang/LanguageFile.h"

namespace tessera {
namespace {

// Entries whose English text the windows and messages quote, a sample from
// every block of the table; several carry the leading or trailing blank that
// concatenated messages rely on.
const std::vector<std::pair<int, std::string_view>> kQuoted = {
    {0, "Begin"},
    {8, "Step 8"},
    {9, "None Configuration Opened "},
    {10, "Use Step1 to open or create new configuration"},
    {11, "Opened Configuration of the Converter : "},
    {18, "Error! Project not Valid"},
    {19, "New Version Available. Click Here for more Details"},
    {22, "Set Access"},
    {25, "Create New Configuration"},
    {30, "Error! Name project is not valid"},
    {31, "Error! Name project is not valid because directory already exists"},
    {32, "Error! Name Project is not valid"},
    {35, "List of Avaliable Configurations"},
    {42, "Selected Language : "},
    {43, "Page "},
    {44, " / "},
    {54, "Do you want to change the Language from "},
    {55, " to "},
    {56, "?"},
    {57, "Update Firmware from Etherner (UDP)"},
    {58, "Insert the IP Address of "},
    {72, "Device not found in network"},
    {90, "Set Communication"},
    {94, " KNX "},
    {116, " Ethernet "},
    {123, "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)"},
    {131, "Error Modbus TCP Master!! IP Address 2 must be between 0 and 255"},
    {142, "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
    {147, "Error Ethernet!! IP Address 1 must be between 0 and 255"},
    {166, "Error Ethernet!! GATEWAY IP 4 must be between 0 and 255"},
    {167, "Do you want to exit without saving changes?"},
    {168, "KNX Set Access"},
    {191, "N"},
    {199, "ReTest"},
    {207, "Error row "},
    {218, "!! [KNX in Write] Source Address must be a valid KNX Individual Address (Ex. 15.15.255)"},
    {224, "!! [KNX in Write] Bit Mode must be \"No\" or between 0 and 7"},
    {226, "!! [KNX in Write] Position plus Length must be minor or equal to "},
    {229, "!! [KNX in Write] Destination Address must be a valid KNX Group Address (Ex. 31/2047 or 31/7/255)"},
    {230, "Set Modbus Access"},
    {261, "Error row "},
    {270, "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {275, "!! [Modbus Write] Poll Time must be between 0 and 100000000"},
    {280, "Are you sure to delete the Row number "},
    {281, "Set Modbus TCP Master Access"},
    {290, "Slave IP Address"},
    {315, "!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
    {336, "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {339, "Enable"},
    {340, "Stop Bits"},
    {341, "Error Modbus Slave!! Two Stop Bits can be selected only with None Parity"},
    {346, "Row Already used. Do you want to overwrite the values?"},
    {347, "Error in the Copy values!!! Copy a valid row before Paste it"},
    {348, "Error!!! Copy a valid row before Paste it"},
    {350, "!! [KNX in Write] Format is not correct"},
    {351, " CAN "},
    {357, "Network Start at Start-up. Delay (s)"},
    {378, "Error J1939!! TimeOut must be between 0 and 100000s"},
    {473, "Set SDO Server Access"},
    {479, "SDO in Read"},
    {500, "!! [SDO in Read] Index must be between 0x2000 and 0x5FFF"},
    {513, "!! [SDO in Write] Address Byte4 must be between 0 and "},
    {515, "Set SDO Client Access"},
    {560, "!! [SDO Write] Poll Time must be between 0 and 100000000"},
    {566, "Set PDO Access"},
    {611, "!! [Receive PDO] Address Byte8 must be between 0 and "},
    {623, "!! [Transmit PDO] Send Time must be between 0 and 100000000"},
    {625, "DeviceNet Network"},
    {636, "Error in row "},
    {637, "!! ID must be 0 or 63"},
    {642, "Define DeviceNet Offset"},
    {648, "Select the position in the KNX array of the DeviceNet bytes. "},
    {660, "Error in ByteOUT! The same byte of BACnet is used in two bytes DeviceNet."},
    {663, ", Second ID = "},
    {664, " Byte = "},
    {665, "Receive J1939 Frames"},
    {671, "N\u00B0"},
    {677, "N\u00B0 Byte"},
    {686, "Error!! Too many bytes of data, the max number is "},
    {687, "Are you sure to delete the Row number "},
    {691, "!! The Number Bytes plus Start Byte must be minor of 9"},
    {714, "!! Num Byte must be between 1 and"},
    {719, "OnCMD"},
    {720, " M-Bus Options "},
    {731, "Node State value when slave device is not "},
    {732, "present"},
    {736, "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or Wireless)"},
    {748, "Nodes     "},
    {764, "MODIFY NODE"},
    {789, "Error!! ID Node is already used "},
    {800, "Bytes Used : "},
    {823, "Key 16"},
    {826, "Convert BCD in Integer Identification Num. "},
    {848, "Error!! Key (Byte 16) must be between 0x00 and 0xFF"},
    {849, "New Node ID"},
    {857, "Error!! Secondary ID Node M-Bus must be between 0 and 99999999 "},
    {859, "Swap"},
    {862, "Error DMX!! Channel Number must be between 24 and 512"},
    {864, "Info Receive"},
    {876, "DMX Default Value"},
    {878, "Paste Row"},
    {887, "!! Default Value must be between 0 and 255"},
    {888, "PROFINET XML"},
    {909, "Error PROFINET!! Number Byte IN must be between 1 and "},
    {911, "PROFINET XML File Name"},
    {919, "File already exists! Do you want to overwrite the file?"},
    {920, "Post Operation"},
    {941, "Error EtherNet/IP!! Port must be equal to 44818"},
    {954, "Error KNX!! Control, Tunnel, Management Port must be different"},
    {956, "SNMP Name of Station"},
    {968, "Error SNMP!! GATEWAY IP 4 must be between 0 and 255"},
    {969, "On CMD"},
    {971, "Force Integer 32"},
    {973, "M_Bus network configuration already exists for this configuration. Do you want to continue?"},
    {1000, "Receive CAN Frames Set Access"},
    {1021, "Byte8"},
    {1046, "!! CobID must be between 0x00000000 and 0x1FFFFFFF"},
    {1050, " or None"},
    {1057, "!! Byte8 must be between 0 and "},
    {1100, "Transmit CAN Frames Set Access"},
    {1151, "!! Time must be between 0 and 100000000 milliseconds"},
    {1162, "OnCMD"},
    {1200, "Scan & Decode"},
    {1201, "SCAN && DECODE"},
    {1214, "Option for Scan "},
    {1226, "Another Scan Operation in Progress. Try again when finish"},
    {1237, "File XML already exists. Do you want to add to this file?"},
    {1238, "Port must be between 0 and 65535"},
    {1400, "Insert Key (HEX)"},
    {1404, "Error!! The Key must contain 16 bytes (32 characters in HEX)"},
};

// Blocks of the table that hold no text.
const std::vector<std::pair<int, int>> kSpareRanges = {
    {23, 24}, {739, 742}, {992, 999}, {1089, 1099}, {1197, 1199}, {1250, 1251}, {1256, 1258}, {1278, 1279}, {1287, 1289}, {1435, 1439}, {1478, 1479}, {1491, 1499},
};

bool is_spare(int index)
{
    for (const auto& [first, last] : kSpareRanges)
        if (index >= first && index <= last)
            return true;
    return false;
}

TEST(EnglishTexts, QuotedEntriesHaveTheirExactText)
{
    for (const auto& [index, text] : kQuoted)
        EXPECT_EQ(english_default(index), text) << "entry " << index;
}

TEST(EnglishTexts, SpareEntriesHoldASingleBlankAndNoOtherEntryIsBlank)
{
    for (int i = 0; i < LangStrings::kCount; ++i) {
        const std::string_view text = english_default(i);
        if (is_spare(i)) {
            EXPECT_EQ(text, " ") << "spare entry " << i;
        } else {
            EXPECT_FALSE(text.empty()) << "entry " << i;
            EXPECT_NE(text, " ") << "entry " << i << " has no text";
        }
        EXPECT_TRUE(is_valid_utf8(text)) << "entry " << i;
    }
}

TEST(EnglishTexts, IndexesOutsideTheTableYieldNothing)
{
    EXPECT_TRUE(english_default(-1).empty());
    EXPECT_TRUE(english_default(LangStrings::kCount).empty());
}

TEST(LangStrings, BuildDefaultsRestoresEveryEntry)
{
    LangStrings strings;
    strings.set(18, "changed");
    strings.set(1499, "changed");
    strings.build_defaults();
    for (int i = 0; i < LangStrings::kCount; ++i)
        ASSERT_EQ(strings[i], english_default(i)) << "entry " << i;
    EXPECT_EQ(strings[-1], "");
    EXPECT_EQ(strings[LangStrings::kCount], "");
}

}  // namespace
}  // namespace tessera
