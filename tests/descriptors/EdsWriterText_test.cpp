/*
 * Checks the complete text of a written CANopen data sheet against a literal. The test stores a
 * PDO and an SDO document in a scratch project, has the writer produce the file with a fixed date,
 * and reads it back. The inputs mix number notations and leave the rows unsorted, so the literal
 * pins number parsing and ordering as well as wording. The comparison goes line by line to name
 * the first difference, and the line endings are checked separately, because splitting the text
 * drops them.
 */
#include "descriptors/EdsWriter.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EdsProject.h"
#include "ScratchDir.h"
#include "compiler/ProjectDir.h"
#include "shell/ProjectStore.h"

using namespace tessera;
using namespace tessera::descriptors;
using namespace tessera::eds_test;
using tessera::test::read_file;
namespace fs = std::filesystem;

// The whole data sheet of a small project, line by line.
TEST(EdsWriter, SmallProjectLineByLine)
{
    // The scratch project must be filled before the writer runs, since the writer gets the project
    // and not the rows.
    test::ScratchProject p;
    // One receive PDO of two bytes and one transmit PDO of one byte, with the COB-IDs in two
    // hexadecimal notations: "0x201" comes out as 0x00000201 in 1400sub1 and "$181" as 0x00000181
    // in 1800sub1. The dimension sets the number of mapping entries. The receive side gets
    // 0x70000108 and 0x70000208, which are object 7000, sub-indexes 1 and 2, 8 bits each.
    // SubNumber also counts sub0, so 1600 and 7000 show 3 while 1A00 and 7050 show 2.
    p.write(SectionFile::PdoCanOpen, "<PDO_CANopen><Receive_PDO>" + pdo_row("0x201", "2") +
                                         "</Receive_PDO><Transmit_PDO>" + pdo_row("$181", "1") +
                                         "</Transmit_PDO></PDO_CANopen><!--SW_VERSION = 1.000-->");
    // "8192" is 0x2000 in decimal, so three of the four rows must meet in one object. Its
    // sub-indexes arrive as 2, 1, 12 and are expected as sub1, sub2, subC, with 0x0C as the
    // largest and a SubNumber of 4 that includes sub0. Read rows become ro and write rows rw;
    // sizes of 1, 2 and 4 bytes become data types 0x0005, 0x0006 and 0x0007 with matching limits.
    // Object 2001 uses only sub-index 0, so there sub0 is the variable itself and SubNumber is 1.
    p.write(SectionFile::SdoServerCanOpen, "<SDO_Server_CANopen><SDO_Read>" + sdo_row("0x2000", "2", "1") +
                                               sdo_row("8192", "1", "2") + "</SDO_Read><SDO_Write>" +
                                               sdo_row("0x2000", "12", "4") + sdo_row("0x2001", "0", "4") +
                                               "</SDO_Write></SDO_Server_CANopen>");
    // The name differs from the expected FileName entry, CANopen_KNX.eds, so the test also shows
    // that the entry does not follow the output path.
    const fs::path out = p.dir() / "out.eds";
    // Passing the time in keeps the result repeatable. The same value is expected for creation and
    // modification, as 03:45PM and 03-07-2024.
    write_eds_file(p.project(), out, kMarch7At1545);

    // The order of the sections is part of the expectation: the 2000 objects come last, after 7000
    // and 7050, although ManufacturerObjects is listed before all object sections. The 14 optional
    // objects are eight communication objects from 1005 to 1280 plus six that belong to the two
    // PDOs. A change to the input rows therefore has to be followed through the object lists, the
    // counts and the sections alike. The blank lines before the closing delimiter are compared
    // too.
    const std::string expected = R"([FileInfo]
FileName=CANopen_KNX.eds
FileVersion=1
FileRevision=0
EDSVersion=4.0
Description=Converter CANopen / KNX
CreationTime=03:45PM
CreationDate=03-07-2024
CreatedBy=Velmora
ModificationTime=03:45PM
ModificationDate=03-07-2024
ModifiedBy=Velmora

[DeviceInfo]
VendorName=Velmora
VendorNumber=0x00
ProductName=Converter CANopen / KNX
ProductNumber=106
RevisionNumber=0x0
OrderCode=HD24106
BaudRate_10=1
BaudRate_20=1
BaudRate_50=1
BaudRate_125=1
BaudRate_250=1
BaudRate_500=1
BaudRate_800=0
BaudRate_1000=1
DynamicChannelsSupported=0
GroupMessaging=0
LSS_Supported=0
Granularity=0
SimpleBootUpSlave=1
SimpleBootUpMaster=0
NrOfRXPDO=1
NrOfTXPDO=1

[Comments]
Lines=0

[DummyUsage]
Dummy0001=0
Dummy0002=0
Dummy0003=0
Dummy0004=0
Dummy0005=0
Dummy0006=0
Dummy0007=0

[MandatoryObjects]
SupportedObjects=3
1=0x1000
2=0x1001
3=0x1018

[OptionalObjects]
SupportedObjects=14
1=0x1005
2=0x1006
3=0x1008
4=0x1014
5=0x1016
6=0x1017
7=0x1029
8=0x1280
9=0x1400
10=0x1600
11=0x1800
12=0x1A00
13=0x7000
14=0x7050

[ManufacturerObjects]
SupportedObjects=2
1=0x2000
2=0x2001

[1000]
ParameterName=Device Type
ObjectType=0x07
DataType=0x0007
AccessType=const
DefaultValue=0x000101A4
PDOMapping=0

[1001]
ParameterName=Error Register
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x00
PDOMapping=0

[1005]
ParameterName=COB-ID SYNC
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x80000080
PDOMapping=0

[1006]
ParameterName=Communication Cycle Period
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x00000000
PDOMapping=0

[1008]
ParameterName=Manufacturer Device Name
ObjectType=0x07
DataType=0x0009
AccessType=const
DefaultValue=s1
PDOMapping=0

[1014]
ParameterName=COB-ID EMCY
ObjectType=0x07
DataType=0x0007
AccessType=ro
DefaultValue=$NODEID+0x80
PDOMapping=0

[1016]
SubNumber=3
ParameterName=Heartbeat Consumer Entries
ObjectType=0x08

[1016sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x02
PDOMapping=0

[1016sub1]
ParameterName=Consumer Heartbeat Time 1
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x00000000
PDOMapping=0

[1016sub2]
ParameterName=Consumer Heartbeat Time 2
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x00000000
PDOMapping=0

[1017]
ParameterName=Producer Heartbeat Time
ObjectType=0x07
DataType=0x0006
AccessType=rw
DefaultValue=0x000003E8
PDOMapping=0

[1018]
SubNumber=5
ParameterName=Identity Object
ObjectType=0x09

[1018sub0]
ParameterName=number of entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x4
PDOMapping=0

[1018sub1]
ParameterName=Vendor Id
ObjectType=0x07
DataType=0x0007
AccessType=ro
PDOMapping=0

[1018sub2]
ParameterName=Product Code
ObjectType=0x07
DataType=0x0007
AccessType=ro
PDOMapping=0

[1018sub3]
ParameterName=Revision number
ObjectType=0x07
DataType=0x0007
AccessType=ro
PDOMapping=0

[1018sub4]
ParameterName=Serial number
ObjectType=0x07
DataType=0x0007
AccessType=ro
PDOMapping=0

[1029]
SubNumber=2
ParameterName=Error Behaviour
ObjectType=0x08

[1029sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=1
PDOMapping=0

[1029sub1]
ParameterName=Communication Error
ObjectType=0x07
DataType=0x0005
AccessType=rw
DefaultValue=0x0
PDOMapping=0

[1280]
SubNumber=4
ParameterName=Client SDO Parameter 1
ObjectType=0x09

[1280sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x03
PDOMapping=0

[1280sub1]
ParameterName=COB-ID Client -> Server
ObjectType=0x07
DataType=0x0007
AccessType=rw
PDOMapping=0

[1280sub2]
ParameterName=COB-ID Server -> Client
ObjectType=0x07
DataType=0x0007
AccessType=rw
PDOMapping=0

[1280sub3]
ParameterName=Node ID of the SDO Server
ObjectType=0x07
DataType=0x0005
AccessType=rw
PDOMapping=0

[1400]
SubNumber=4
ParameterName=Receive PDO Communication Parameter 1
ObjectType=0x09

[1400sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x03
PDOMapping=0

[1400sub1]
ParameterName=COB-ID
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x00000201
PDOMapping=0

[1400sub2]
ParameterName=Transmission Type
ObjectType=0x07
DataType=0x0005
AccessType=rw
DefaultValue=0xFE
PDOMapping=0

[1400sub3]
ParameterName=Inhibit Time
ObjectType=0x07
DataType=0x0006
AccessType=rw
DefaultValue=0x0
PDOMapping=0

[1600]
SubNumber=3
ParameterName=Receive PDO Mapping Parameter
ObjectType=0x09

[1600sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x02
PDOMapping=0

[1600sub1]
ParameterName=Mapping Entry 1
ObjectType=0x07
DataType=0x0007
AccessType=ro
DefaultValue=0x70000108
PDOMapping=0

[1600sub2]
ParameterName=Mapping Entry 2
ObjectType=0x07
DataType=0x0007
AccessType=ro
DefaultValue=0x70000208
PDOMapping=0

[1800]
SubNumber=4
ParameterName=Transmit PDO Communication Parameter 1
ObjectType=0x09

[1800sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x03
PDOMapping=0

[1800sub1]
ParameterName=COB-ID
ObjectType=0x07
DataType=0x0007
AccessType=rw
DefaultValue=0x00000181
PDOMapping=0

[1800sub2]
ParameterName=Transmission Type
ObjectType=0x07
DataType=0x0005
AccessType=rw
DefaultValue=0xFE
PDOMapping=0

[1800sub3]
ParameterName=Inhibit Time
ObjectType=0x07
DataType=0x0006
AccessType=rw
DefaultValue=0x0
PDOMapping=0

[1A00]
SubNumber=2
ParameterName=Transmit PDO Mapping Parameter 1
ObjectType=0x09

[1A00sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x01
PDOMapping=0

[1A00sub1]
ParameterName=Mapping Entry 1
ObjectType=0x07
DataType=0x0007
AccessType=ro
DefaultValue=0x70500108
PDOMapping=0

[7000]
SubNumber=3
ParameterName=RPDO1
ObjectType=0x08

[7000sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=ro
DefaultValue=0x02
PDOMapping=0

[7000sub1]
ParameterName=b1
ObjectType=0x07
DataType=0x0005
AccessType=rww
DefaultValue=0x00
PDOMapping=1

[7000sub2]
ParameterName=b2
ObjectType=0x07
DataType=0x0005
AccessType=rww
DefaultValue=0x00
PDOMapping=1

[7050]
SubNumber=2
ParameterName=TPDO1
ObjectType=0x08

[7050sub0]
ParameterName=Number of Entries
ObjectType=0x07
DataType=0x0005
AccessType=rw
DefaultValue=0x01
PDOMapping=0

[7050sub1]
ParameterName=l1
ObjectType=0x07
DataType=0x0005
AccessType=rwr
DefaultValue=0x00
PDOMapping=1

[2000]
SubNumber=4
ParameterName=App Vars
ObjectType=0x9

[2000sub0]
ParameterName=Largest Sub-Index supported
ObjectType=0x7
DataType=0x0005
AccessType=ro
DefaultValue=0x0C
PDOMapping=0

[2000sub1]
ParameterName=Application Variable
ObjectType=0x7
DataType=0x0006
LowLimit=0x0000
HighLimit=0xFFFF
DefaultValue=0x0000
AccessType=ro
PDOMapping=0

[2000sub2]
ParameterName=Application Variable
ObjectType=0x7
DataType=0x0005
LowLimit=0x00
HighLimit=0xFF
DefaultValue=0x00
AccessType=ro
PDOMapping=0

[2000subC]
ParameterName=Application Variable
ObjectType=0x7
DataType=0x0007
LowLimit=0x00000000
HighLimit=0xFFFFFFFF
DefaultValue=0x00000000
AccessType=rw
PDOMapping=0

[2001]
SubNumber=1
ParameterName=App Vars
ObjectType=0x9

[2001sub0]
ParameterName=Application Variable
ObjectType=0x7
DataType=0x0007
LowLimit=0x00000000
HighLimit=0xFFFFFFFF
DefaultValue=0x00000000
AccessType=rw
PDOMapping=0


)";
    // Every line ends with CR LF, the last one included.
    const std::string text = read_file(out);
    // The literal holds plain LF line ends while the file has CR LF, so the two are split by
    // different rules and compared as lines.
    std::istringstream want(expected);
    // Like split_crlf, getline adds no empty line after a final line end, so both lists count
    // lines the same way. The literal's end thus gives two empty lines after the last
    // PDOMapping=0.
    std::vector<std::string> want_lines;
    for (std::string line; std::getline(want, line);)
        want_lines.push_back(line);
    // The size test comes first because size() - 2 would wrap around on a shorter text and substr
    // would then throw. This check is needed here, since split_crlf accepts a last line without
    // its line end.
    ASSERT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    const std::vector<std::string> got_lines = split_crlf(text);
    // Running to the longer length reports surplus lines as well as missing ones.
    for (std::size_t i = 0; i < std::max(want_lines.size(), got_lines.size()); ++i) {
        // At most one side can have run out at a given index, so a placeholder always meets a real
        // line and the failure tells which side is short.
        const std::string got = i < got_lines.size() ? got_lines[i] : "<missing>";
        const std::string wanted = i < want_lines.size() ? want_lines[i] : "<none>";
        // Stops at the first difference, because one inserted line would shift all later ones and
        // bury the cause. The number is 1-based, as an editor shows it.
        ASSERT_EQ(got, wanted) << "line " << i + 1;
    }
    // One LF and one CR per expected line leaves no room for a stray character of either kind. The
    // cast makes the size signed like the result of std::count, so the comparison does not mix
    // signedness.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(want_lines.size()));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), static_cast<long>(want_lines.size()));
}
