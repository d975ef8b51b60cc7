#include "descriptors/Gsdml.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ScratchDir.h"
#include "compiler/ImageBuilder.h"
#include "shell/Errors.h"

using namespace tessera;

namespace {

// The file as the device description gives it, one element per line, with
// @BRAND@, @INPUT@ and @OUTPUT@ for the vendor name and the two lengths.
constexpr const char* kExpected = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<!--A fieldbus integration example.-->
<ISO15745Profile xmlns="http://www.profibus.com/GSDML/2003/11/DeviceProfile" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="http://www.profibus.com/GSDML/2003/11/DeviceProfile ..\xsd\GSDML-DeviceProfile-v2.31.xsd">
	<ProfileHeader>
		<ProfileIdentification>PROFINET Device Profile</ProfileIdentification>
		<ProfileRevision>1.00</ProfileRevision>
		<ProfileName>Device Profile for PROFINET Devices</ProfileName>
		<ProfileSource>PROFIBUS Nutzerorganisation e. V. (PNO)</ProfileSource>
		<ProfileClassID>Device</ProfileClassID>
		<ISO15745Reference>
			<ISO15745Part>4</ISO15745Part>
			<ISO15745Edition>1</ISO15745Edition>
			<ProfileTechnology>GSDML</ProfileTechnology>
		</ISO15745Reference>
	</ProfileHeader>
	<ProfileBody>
		<DeviceIdentity VendorID="0x1111" DeviceID="0x0118">
			<InfoText TextId="IDT_INFO_Device" />
			<VendorName Value="@BRAND@" />
		</DeviceIdentity>
		<DeviceFunction>
			<Family MainFamily="Gateway" ProductFamily="HD24112" />
		</DeviceFunction>
		<ApplicationProcess>
			<DeviceAccessPointList>
				<DeviceAccessPointItem PNIO_Version="V2.3" RequiredSchemaVersion="V2.25" ID="IDD_1" PhysicalSlots="0..4" ModuleIdentNumber="0x00000001" MinDeviceInterval="64" ImplementationType="SERIAL" DNS_CompatibleName="SERIAL" FixedInSlots="0" ObjectUUID_LocalIndex="1" MultipleWriteSupported="true" MaxSupportedRecordSize="8192" ParameterizationSpeedupSupported="true" PowerOnToCommReady="350" DeviceAccessSupported="true" SharedDeviceSupported="true" CheckDeviceID_Allowed="false" NameOfStationNotTransferable="true">
					<ModuleInfo>
						<Name TextId="IDT_NAME_DAP1" />
						<InfoText TextId="IDT_INFO_DAP1" />
						<VendorName Value="@BRAND@" />
						<OrderNumber Value="HD24112-A1" />
					</ModuleInfo>
					<SubslotList>
						<SubslotItem SubslotNumber="0" TextId="IDT_SUBSLOT_1" />
						<SubslotItem SubslotNumber="32768" TextId="IDT_SUBSLOT_Interface" />
						<SubslotItem SubslotNumber="32769" TextId="IDT_SUBSLOT_Port1" />
						<SubslotItem SubslotNumber="32770" TextId="IDT_SUBSLOT_Port2" />
					</SubslotList>
					<IOConfigData MaxInputLength="1440" MaxOutputLength="1440" MaxDataLength="2880" />
					<UseableModules>
						<ModuleItemRef ModuleItemTarget="IDM_1" FixedInSlots="1" />
					</UseableModules>
					<VirtualSubmoduleList>
						<VirtualSubmoduleItem ID="IDS_V1" SubmoduleIdentNumber="0x00000000">
							<IOData IOPS_Length="1" IOCS_Length="1" />
							<ModuleInfo>
								<Name TextId="IDT_NAME_VS1" />
								<InfoText TextId="IDT_INFO_VS1" />
							</ModuleInfo>
						</VirtualSubmoduleItem>
					</VirtualSubmoduleList>
					<SystemDefinedSubmoduleList>
						<InterfaceSubmoduleItem ID="IDS_I" SubmoduleIdentNumber="0x00000001" SubslotNumber="32768" TextId="IDT_NAME_IS" SupportedRT_Classes="RT_CLASS_1" SupportedProtocols="SNMP;LLDP" SupportedMibs="MIB2">
							<ApplicationRelations>
								<TimingProperties SendClock="32" ReductionRatio="1 2 4 8 16 32 64 128 256 512" />
							</ApplicationRelations>
						</InterfaceSubmoduleItem>
						<PortSubmoduleItem ID="IDS_P1" SubmoduleIdentNumber="0x00000002" SubslotNumber="32769" TextId="IDT_NAME_PS1" MaxPortRxDelay="350" MaxPortTxDelay="160" />
						<PortSubmoduleItem ID="IDS_P2" SubmoduleIdentNumber="0x00000002" SubslotNumber="32770" TextId="IDT_NAME_PS2" MaxPortRxDelay="350" MaxPortTxDelay="160" />
					</SystemDefinedSubmoduleList>
					<!--The following element tells the engineering tool that the device supports fieldbus integration (slot clusters)-->
					<!--<FieldbusIntegrationSlots MaxSupported="127" Range="100..9999"/>-->
				</DeviceAccessPointItem>
			</DeviceAccessPointList>
			<!--The normal module carrying the FAP-->
			<ModuleList>
				<ModuleItem ID="IDM_1" ModuleIdentNumber="0x00000001">
					<ModuleInfo>
						<Name TextId="IDT_NAME_M1" />
						<InfoText TextId="IDT_INFO_M1" />
						<OrderNumber Value="12345-0040-M" />
					</ModuleInfo>
					<VirtualSubmoduleList>
						<VirtualSubmoduleItem ID="IDM_1" SubmoduleIdentNumber="0x00000001">
							<IOData IOPS_Length="1" IOCS_Length="1">
								<Input>
									<DataItem DataType="OctetString" Length="@INPUT@" TextId="IDT_Input_1" />
								</Input>
								<Output>
									<DataItem DataType="OctetString" Length="@OUTPUT@" TextId="IDT_Output_1" />
								</Output>
							</IOData>
							<RecordDataList>
								<ParameterRecordDataItem Index="128" Length="2">
									<Name TextId="IDT_NAME_M1_IDT_REF_channel" />
									<Const ByteOffset="0" Data="0x00,0x00" />
									<Ref TextId="IDT_REF_reaction_to_cpu_stop" ID="IDT_REF_reaction_to_cpu_stop" Visible="true" DataType="BitArea" ByteOffset="0" BitOffset="0" BitLength="2" DefaultValue="2" AllowedValues="0..2" ValueItemTarget="IDV_reaction_to_cpu_stop" />
									<MenuList>
										<MenuItem ID="IDT_NAME_M1_IDT_REF_channel">
											<Name TextId="IDT_NAME_M1_IDT_REF_channel" />
											<MenuRef MenuTarget="IDT_NAME_M1_Base_Parameters" />
										</MenuItem>
										<MenuItem ID="IDT_NAME_M1_Base_Parameters">
											<Name TextId="IDT_NAME_M1_Base_Parameters" />
											<ParameterRef ParameterTarget="IDT_REF_reaction_to_cpu_stop" />
										</MenuItem>
									</MenuList>
								</ParameterRecordDataItem>
							</RecordDataList>
							<ModuleInfo>
								<Name TextId="IDT_NAME_M1" />
								<InfoText TextId="IDT_INFO_M1" />
							</ModuleInfo>
						</VirtualSubmoduleItem>
					</VirtualSubmoduleList>
				</ModuleItem>
			</ModuleList>
			<ValueList>
				<ValueItem ID="IDV_reaction_to_cpu_stop">
					<Assignments>
						<Assign TextId="IDT_ASSIGN_do_set_substitude_values" Content="0" />
						<Assign TextId="IDT_ASSIGN_do_values_will_hold" Content="1" />
						<Assign TextId="IDT_ASSIGN_do_continue_counting" Content="2" />
					</Assignments>
				</ValueItem>
			</ValueList>
			<CategoryList>
				<CategoryItem ID="IDC_DI" TextId="IDT_CATEGORY_DI">
					<InfoText TextId="IDT_INFO_DI" />
				</CategoryItem>
				<CategoryItem ID="IDC_DO" TextId="IDT_CATEGORY_DO">
					<InfoText TextId="IDT_INFO_DO" />
				</CategoryItem>
			</CategoryList>
			<ExternalTextList>
				<PrimaryLanguage>
					<Text TextId="IDT_INFO_Device" Value="@BRAND@ Gateways" />
					<Text TextId="IDT_NAME_DAP1" Value="KNXSlave" />
					<Text TextId="IDT_INFO_DAP1" Value="KNX Adapter" />
					<Text TextId="IDT_SUBSLOT_1" Value="Subslot 1" />
					<Text TextId="IDT_SUBSLOT_Interface" Value="Interface" />
					<Text TextId="IDT_SUBSLOT_Port1" Value="Port 1" />
					<Text TextId="IDT_SUBSLOT_Port2" Value="Port 2" />
					<Text TextId="IDT_RECORD_NAME_Head" Value="Parameters of head module" />
					<Text TextId="IDT_REF_Power" Value="Percent power" />
					<Text TextId="IDT_NAME_VS1" Value="Submodule V1" />
					<Text TextId="IDT_INFO_VS1" Value="Description of submodule V1" />
					<Text TextId="IDT_NAME_IS" Value="I" />
					<Text TextId="IDT_NAME_PS1" Value="P1" />
					<Text TextId="IDT_NAME_PS2" Value="P2" />
					<Text TextId="IDT_NAME_M1" Value="Module" />
					<Text TextId="IDT_INFO_M1" Value="device KNXSlave" />
					<Text TextId="IDT_NAME_FAP" Value="FAP for KNXSlave" />
					<Text TextId="IDT_INFO_FAP" Value="Description of FAP for KNXSlave" />
					<Text TextId="IDT_RECORD_NAME_SlotCluster" Value="Parameters of the FAP" />
					<Text TextId="IDT_REF_SlotClusterBegin" Value="Beginning of slot cluster" />
					<Text TextId="IDT_NAME_M_PB1" Value="KNXSlave " />
					<Text TextId="IDT_INFO_M_PB1" Value="Description of KNXSlave" />
					<Text TextId="IDT_NAME_S_PB1" Value="Module of a KNXSlave" />
					<Text TextId="IDT_INFO_S_PB1" Value="Description of module of a KNXSlave" />
					<Text TextId="IDT_PB_Input" Value="Digital input KNXSlave" />
					<Text TextId="IDT_PB_InputBit0" Value="Digital input bit KNXSlave" />
					<Text TextId="IDT_NAME_S1" Value="Submodule 1" />
					<Text TextId="IDT_INFO_S1" Value="Description of submodule 1" />
					<Text TextId="IDT_Input_1" Value="Input byte" />
					<Text TextId="IDT_Output_1" Value="Output word" />
					<Text TextId="IDT_CATEGORY_DI" Value="Digital Input" />
					<Text TextId="IDT_INFO_DI" Value="Description of digital input" />
					<Text TextId="IDT_CATEGORY_DO" Value="Digital output" />
					<Text TextId="IDT_INFO_DO" Value="Description of digital output" />
					<Text TextId="IDT_NAME_M1_IDT_REF_channel" Value="Canale x" />
					<Text TextId="IDT_REF_reaction_to_cpu_stop" Value="Reaction to CPU STOP" />
					<Text TextId="IDT_NAME_M1_Base_Parameters" Value="Base Parameters" />
					<Text Value="Output substitute value" TextId="IDT_ASSIGN_do_set_substitude_values" />
					<Text Value="Keep last value" TextId="IDT_ASSIGN_do_values_will_hold" />
					<Text Value="Continue operation" TextId="IDT_ASSIGN_do_continue_counting" />
				</PrimaryLanguage>
			</ExternalTextList>
		</ApplicationProcess>
	</ProfileBody>
</ISO15745Profile>
)";

// The search resumes behind the inserted text, so a replacement that contains the search text is
// not found again. Turning "\n" into "\r\n" depends on this: resuming at the same place would meet
// the new "\n" and never end. The search text must not be empty, because an empty one matches
// everywhere and the loop would not finish.
void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The expected bytes: byte-order mark, the text above with CR LF line ends.
std::string expected_file(const std::string& brand, long long input, long long output)
{
    // Works on a copy, so the placeholders stay in the constant for the next call.
    std::string text = kExpected;
    // The brand stands in three places, two VendorName elements and the IDT_INFO_Device text; each
    // length stands in one.
    replace_all(text, "@BRAND@", brand);
    replace_all(text, "@INPUT@", std::to_string(input));
    replace_all(text, "@OUTPUT@", std::to_string(output));
    replace_all(text, "\n", "\r\n");
    // The document carries the UTF-8 mark although its declaration names iso-8859-1. The text
    // itself is plain ASCII, so both encodings give the same characters.
    return "\xEF\xBB\xBF" + text;
}

using tessera::test::read_file;

// gtest constructs this fixture anew for each test, so every test opens its own ScratchDir and
// Project.
class GsdmlTest : public ::testing::Test {
protected:
    // Reading dir here works because members are initialised in the order of their declaration,
    // whatever order an initialiser list uses.
    GsdmlTest() : project(Project::at(dir.path())) {}

    // The temporary stream closes at the end of the statement, so the text has left the stream's
    // buffer before the code under test opens the file. Opening truncates, so a second call
    // replaces the former settings completely.
    void settings(const std::string& text) const { std::ofstream(dir / "ParGen.xml") << text; }

    // Must stay declared above project: it is constructed first and destroyed last, so it outlives
    // the project that was opened on its path.
    test::ScratchDir dir{"tessera-gsdml"};
    Project project;
};

} // namespace

// The whole text is compared, so a change in attribute order, indentation or line ends fails here
// too.
TEST_F(GsdmlTest, DocumentOfBothBrandsIsTheDeviceDescription)
{
    // A default GsdmlLengths means 1438 bytes in each direction.
    EXPECT_EQ(gsdml_document(12, GsdmlLengths{}), expected_file("Velmora", 1438, 1438));
    // Unequal lengths reveal swapped fields: 20 has to land in the Input item and 100 in the
    // Output item.
    EXPECT_EQ(gsdml_document(1012, GsdmlLengths{20, 100}), expected_file("Halvyra", 20, 100));
    // Models without this document get an empty string and no exception. Walking all_model_types()
    // also covers models added to that list later.
    for (ModelType model : all_model_types())
        if (model != 12 && model != 1012)
            EXPECT_TRUE(gsdml_document(model, GsdmlLengths{}).empty()) << model;
}

TEST_F(GsdmlTest, LengthsAreCrossedAndTheFileParsesBackWithItsNamespaces)
{
    settings("<Par_Gen><PROFINET_NB_IN>100</PROFINET_NB_IN><PROFINET_NB_OUT>20</PROFINET_NB_OUT></Par_Gen>"
             "<!--SW_VERSION = 1.005-->");
    const auto target = dir / "out.xml";
    write_gsdml_file(12, project, target);

    pugi::xml_document doc;
    const std::string bytes = read_file(target);
    ASSERT_TRUE(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration))
        << "not well-formed";
    const pugi::xml_node root = doc.child("ISO15745Profile");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.profibus.com/GSDML/2003/11/DeviceProfile");
    EXPECT_STREQ(root.attribute("xmlns:xsi").value(), "http://www.w3.org/2001/XMLSchema-instance");
    EXPECT_STREQ(
        root.attribute("xsi:schemaLocation").value(),
        "http://www.profibus.com/GSDML/2003/11/DeviceProfile ..\\xsd\\GSDML-DeviceProfile-v2.31.xsd");
    const pugi::xml_node io =
        root.first_element_by_path("ProfileBody/ApplicationProcess/ModuleList/ModuleItem/"
                                   "VirtualSubmoduleList/VirtualSubmoduleItem/IOData");
    ASSERT_TRUE(io);
    EXPECT_EQ(io.child("Input").child("DataItem").attribute("Length").as_int(), 20);
    EXPECT_EQ(io.child("Output").child("DataItem").attribute("Length").as_int(), 100);

    // The converter's image of the same project holds them the other way round.
    const compiler::CompileResult compiled = compiler::compile_project(12, project);
    ASSERT_TRUE(compiled.ok()) << compiled.error_text();
    const std::string bank = read_file(dir / "bin" / "bank.bin");
    EXPECT_EQ(static_cast<unsigned char>(bank.at(20480 + 116)), 100);
    EXPECT_EQ(static_cast<unsigned char>(bank.at(20480 + 120)), 20);
}

// The default applies to each setting by itself: one missing or non-numeric value leaves the other
// as given.
TEST_F(GsdmlTest, MissingSettingsGiveTheDefaultLengths)
{
    struct Case {
        const char* settings; // nullptr: no document
        GsdmlLengths lengths;
    };
    // Expected lengths are listed as input, then output. PROFINET_NB_OUT 7 alone therefore gives
    // {7, 1438}. In the last row $10 is hexadecimal, so PROFINET_NB_IN gives an output of 16,
    // while abc is no number and the input falls back to 1438.
    const std::vector<Case> cases = {
        {nullptr, {1438, 1438}},
        {"<Par_Gen><KNX_TYPE>0</KNX_TYPE></Par_Gen>", {1438, 1438}},
        {"<Par_Gen><PROFINET_NB_OUT>7</PROFINET_NB_OUT></Par_Gen>", {7, 1438}},
        {"<Par_Gen><PROFINET_NB_IN>$10</PROFINET_NB_IN><PROFINET_NB_OUT>abc</PROFINET_NB_OUT></Par_Gen>",
         {1438, 16}},
    };
    for (const Case& c : cases) {
        // Makes the nullptr case a truly absent file even if it is moved behind another case.
        // Removing a file that does not exist only returns false.
        std::filesystem::remove(dir / "ParGen.xml");
        if (c.settings)
            settings(c.settings);
        const GsdmlLengths read = read_gsdml_lengths(project.file(SectionFile::ParGen));
        EXPECT_EQ(read.input, c.lengths.input) << (c.settings ? c.settings : "no document");
        EXPECT_EQ(read.output, c.lengths.output) << (c.settings ? c.settings : "no document");
    }
}

TEST_F(GsdmlTest, LengthsTheFileCannotDeclareAreRefusedAndNothingIsWritten)
{
    const auto target = dir / "GSDML.xml";
    const struct {
        const char* settings;
        const char* names;
    } cases[] = {
        {"<Par_Gen><PROFINET_NB_OUT>0</PROFINET_NB_OUT></Par_Gen>", "PROFINET_NB_OUT is 0"},
        {"<Par_Gen><PROFINET_NB_OUT>-1</PROFINET_NB_OUT></Par_Gen>", "PROFINET_NB_OUT is -1"},
        {"<Par_Gen><PROFINET_NB_IN>1441</PROFINET_NB_IN></Par_Gen>", "PROFINET_NB_IN is 1441"},
        {"<Par_Gen><PROFINET_NB_IN>65536</PROFINET_NB_IN></Par_Gen>", "PROFINET_NB_IN is 65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        std::ofstream(target) << "old file";
        settings(c.settings);
        try {
            write_gsdml_file(12, project, target);
            ADD_FAILURE() << "written";
        } catch (const ParseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.names), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("1 to 1440"), std::string::npos) << error.what();
        }
        EXPECT_EQ(read_file(target), "old file");
    }
    // The limits themselves are written.
    settings("<Par_Gen><PROFINET_NB_IN>1</PROFINET_NB_IN><PROFINET_NB_OUT>1440</PROFINET_NB_OUT></Par_Gen>");
    const GsdmlLengths edges = read_gsdml_lengths(project.file(SectionFile::ParGen));
    EXPECT_EQ(edges.input, 1440);
    EXPECT_EQ(edges.output, 1);
}

TEST_F(GsdmlTest, UnreadableSettingsAreReportedAndTheOldFileStays)
{
    const auto target = dir / "GSDML.xml";
    std::ofstream(target) << "old file";
    settings("<Par_Gen><PROFINET_NB_IN>100</Par_Gen>");
    try {
        write_gsdml_file(12, project, target);
        FAIL() << "no error";
    } catch (const ParseError& error) {
        EXPECT_EQ(error.file(), project.file(SectionFile::ParGen));
    }
    EXPECT_EQ(read_file(target), "old file");

    // A target that cannot be written leaves nothing behind.
    settings("<Par_Gen/>");
    EXPECT_THROW(write_gsdml_file(12, project, dir / "no such folder" / "GSDML.xml"), IoError);
    EXPECT_FALSE(std::filesystem::exists(dir / "no such folder"));

    // Other models write nothing.
    write_gsdml_file(13, project, dir / "model13.xml");
    EXPECT_FALSE(std::filesystem::exists(dir / "model13.xml"));
}
