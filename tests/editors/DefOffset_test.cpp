#include "editors/DefOffset.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CheckText.h"
#include "ScratchDir.h"
#include "editors/SectionCheck.h"
#include "lang/LangStrings.h"

using namespace tessera;

namespace {

using tessera::test::text_of;

// A network of slaves given as (ID, input bytes, output bytes).
std::string network(const std::vector<std::array<int, 3>>& slaves)
{
    std::string text = "<DNET_Net>";
    for (const auto& [id, in, out] : slaves)
        text += "<row ID=\"" + std::to_string(id) + "\" NB_IN=\"" + std::to_string(in) + "\" NB_OUT=\"" +
                std::to_string(out) + "\" Mnemonic=\"S" + std::to_string(id) + "\"/>";
    return text + "</DNET_Net>";
}

const std::string kNetworkFile = "DNETM_Net.xml";
const std::string kOffsetsFile = "DNETM_DefOff.xml";

}  // namespace

TEST(DefOffset, SlavesComeFromTheNetworkWithEveryByteAtNone)
{
    DefOffset offsets(7);
    offsets.Load_Slave_DN_text(
        R"(<DNET_Net><row ID="3" NB_IN="2" NB_OUT="0" Mnemonic="Drive"/><row ID="$A" NB_IN="0" NB_OUT="1" Mnemonic=""/></DNET_Net>)",
        kNetworkFile);
    ASSERT_FALSE(offsets.network_error());
    const auto& slaves = offsets.List_Slaves_DN();
    ASSERT_EQ(slaves.size(), 2u);
    EXPECT_EQ(slaves[0].ID, 3);
    EXPECT_EQ(slaves[0].SL_ByteIN.texts(), (std::vector<std::string>{"None", "None"}));
    EXPECT_EQ(slaves[0].SL_ByteIN_M.texts(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(slaves[0].SL_ByteOUT.empty());
    EXPECT_EQ(slaves[1].ID, 10);
    EXPECT_TRUE(slaves[1].SL_ByteIN.empty());  // a slave without input bytes: an empty Byte IN table
    EXPECT_EQ(slaves[1].SL_ByteOUT.texts(), (std::vector<std::string>{"None"}));
    // The slave list shows the network's texts as they stand.
    EXPECT_EQ(offsets.slave_rows()[1].id, "$A");
    EXPECT_EQ(offsets.slave_rows()[0].mnemonic, "Drive");
}

// Offsets belong to slaves by position in the documents, whatever the IDs.
TEST(DefOffset, OffsetsLoadByPosition)
{
    const std::string saved = R"(<Define_Offset>)"
                              R"(<Nodo_DNET><ByteIN><row Offset="10" Mnemonic="a0"/><row Offset="11" Mnemonic="a1"/></ByteIN>)"
                              R"(<ByteOUT><row Offset="20" Mnemonic="o0"/></ByteOUT></Nodo_DNET>)"
                              R"(<Nodo_DNET><ByteIN><row Offset="30" Mnemonic="b0"/></ByteIN><ByteOUT/></Nodo_DNET>)"
                              R"(<Nodo_DNET><ByteIN><row Offset="40" Mnemonic="c0"/></ByteIN><ByteOUT/></Nodo_DNET>)"
                              R"(</Define_Offset><!--SW_VERSION = 1.000-->)";
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> slaves;
        std::vector<std::vector<std::string>> byte_in;  // per slave
        std::vector<std::vector<std::string>> byte_out;
    };
    const std::vector<Case> cases = {
        {"as saved", {{1, 2, 1}, {2, 1, 0}}, {{"10", "11"}, {"30"}}, {{"20"}, {}}},
        {"a slave inserted at the top takes the first slave's offsets",
         {{9, 2, 1}, {1, 2, 1}, {2, 1, 0}},
         {{"10", "11"}, {"30", "None"}, {"40"}},
         {{"20"}, {"None"}, {}}},
        {"grown byte counts show None", {{1, 3, 2}, {2, 1, 0}}, {{"10", "11", "None"}, {"30"}}, {{"20", "None"}, {}}},
        {"shrunk byte counts drop the rest", {{1, 1, 0}}, {{"10"}}, {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefOffset offsets(7);
        offsets.Load_Slave_DN_text(network(c.slaves), kNetworkFile);
        offsets.Load_Offset_Slave_DN_text(saved, kOffsetsFile);
        ASSERT_FALSE(offsets.offsets_error());
        const auto& slaves = offsets.List_Slaves_DN();
        ASSERT_EQ(slaves.size(), c.byte_in.size());
        for (std::size_t k = 0; k < slaves.size(); ++k) {
            EXPECT_EQ(slaves[k].SL_ByteIN.texts(), c.byte_in[k]) << "slave " << k;
            EXPECT_EQ(slaves[k].SL_ByteOUT.texts(), c.byte_out[k]) << "slave " << k;
        }
    }
}

TEST(DefOffset, OnlyOutputBytesMayNotShareAPosition)
{
    struct Case {
        const char* what;
        std::vector<std::string> out_a;  // slave ID 3
        std::vector<std::string> out_b;  // slave ID 5
        std::string expected;
    };
    const std::string same = "Error in ByteOUT! The same byte of BACnet is used in two bytes DeviceNet.\n\r( ";
    const std::vector<Case> cases = {
        {"two slaves", {"10", "None"}, {"None", "10"}, same + "First ID = 3 Byte = 0, Second ID = 5 Byte = 1)"},
        {"one slave", {"None", "7", "7"}, {}, same + "First ID = 3 Byte = 1, Second ID = 3 Byte = 2)"},
        {"the first repeat is reported", {"1", "2"}, {"2", "1"}, same + "First ID = 3 Byte = 1, Second ID = 5 Byte = 0)"},
        {"hexadecimal names the same byte", {"10"}, {"$A"}, same + "First ID = 3 Byte = 0, Second ID = 5 Byte = 0)"},
        {"None, text and positions outside the array place nothing",
         {"None", "abc", "1439", "-1"}, {"None", "abc", "1439", "-1"}, "(passes)"},
        {"last byte of the array", {"1438"}, {"0"}, "(passes)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefOffset offsets(7);
        offsets.Load_Slave_DN_text(network({{3, 2, static_cast<int>(c.out_a.size())}, {5, 0, static_cast<int>(c.out_b.size())}}),
                                   kNetworkFile);
        auto& slaves = offsets.List_Slaves_DN();
        slaves[0].SL_ByteOUT = c.out_a;
        slaves[1].SL_ByteOUT = c.out_b;
        // Input bytes on one position never fail.
        slaves[0].SL_ByteIN = {"10", "10"};
        EXPECT_EQ(text_of(offsets.Check_Data()), c.expected);
    }
}

TEST(DefOffset, DocumentPerSlaveInListOrder)
{
    DefOffset offsets(7);
    offsets.Load_Slave_DN_text(network({{4, 1, 2}, {2, 0, 0}}), kNetworkFile);
    auto& slaves = offsets.List_Slaves_DN();
    slaves[0].SL_ByteIN = {"100"};
    slaves[0].SL_ByteIN_M = {"temp & hum"};
    slaves[0].SL_ByteOUT = {"None", "7"};
    slaves[0].SL_ByteOUT_M = {"", "valve"};
    EXPECT_EQ(offsets.text(),
              R"(<Define_Offset><Nodo_DNET><ByteIN><row Offset="100" Mnemonic="temp &amp; hum"/></ByteIN>)"
              R"(<ByteOUT><row Offset="None" Mnemonic=""/><row Offset="7" Mnemonic="valve"/></ByteOUT></Nodo_DNET>)"
              R"(<Nodo_DNET><ByteIN/><ByteOUT/></Nodo_DNET></Define_Offset><!--SW_VERSION = 1.000-->)");
}

// Whatever a hand-edited document holds in a cell comes back from the
// dialog's compact lists and is written again exactly as the XML layer
// writes it (the reference here is a tree built with pugixml itself).
TEST(DefOffset, EveryCellTextIsWrittenBackAsRead)
{
    const std::vector<std::string> texts = {
        "None", "", "0", "7", "1438", "007", " 5", "5 ", "-1", "+3", "999999999", "1234567890",
        "none", "x & y", "<a>", "say \"hi\"", "it's", "tab\there", "line\nbreak", "cr\rlf", "Gr\u00fc\u00dfe"};
    const int count = static_cast<int>(texts.size());
    DefOffset offsets(7);
    offsets.Load_Slave_DN_text(network({{1, count, count}, {2, 0, 0}}), kNetworkFile);
    auto& slave = offsets.List_Slaves_DN()[0];
    for (std::size_t i = 0; i < texts.size(); ++i) {
        slave.SL_ByteIN.set(i, texts[i]);
        slave.SL_ByteIN_M.set(i, texts[texts.size() - 1 - i]);
        slave.SL_ByteOUT_M.set(i, texts[i]);
    }
    slave.SL_ByteOUT.set(3, "12");
    slave.SL_ByteOUT.set(3, "None");  // back to the fill text
    EXPECT_EQ(slave.SL_ByteIN.texts(), texts);
    EXPECT_EQ(slave.SL_ByteOUT_M.texts(), texts);
    EXPECT_EQ(slave.SL_ByteIN.number(4), 1438);
    EXPECT_EQ(slave.SL_ByteIN.number(5), 7);  // "007": the cell number rule, text kept
    EXPECT_EQ(slave.SL_ByteIN.number(0), std::nullopt);

    pugi::xml_document reference;
    pugi::xml_node root = reference.append_child("Define_Offset");
    for (const TSlave_DN& s : offsets.List_Slaves_DN()) {
        pugi::xml_node node = root.append_child("Nodo_DNET");
        const std::pair<const CellTexts*, const CellTexts*> directions[] = {{&s.SL_ByteIN, &s.SL_ByteIN_M},
                                                                             {&s.SL_ByteOUT, &s.SL_ByteOUT_M}};
        for (const auto& [positions, mnemonics] : directions) {
            pugi::xml_node direction = node.append_child(positions == &s.SL_ByteIN ? "ByteIN" : "ByteOUT");
            for (std::size_t i = 0; i < positions->size(); ++i) {
                pugi::xml_node row = direction.append_child("row");
                row.append_attribute("Offset").set_value(positions->at(i).c_str());
                row.append_attribute("Mnemonic").set_value(mnemonics->at(i).c_str());
            }
        }
    }
    reference.append_child(pugi::node_comment).set_value("SW_VERSION = 1.000");
    std::ostringstream expected;
    reference.save(expected, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    EXPECT_EQ(offsets.text(), expected.str());

    // And read back, the same texts.
    DefOffset again(7);
    again.Load_Slave_DN_text(network({{1, count, count}, {2, 0, 0}}), kNetworkFile);
    again.Load_Offset_Slave_DN_text(offsets.text(), kOffsetsFile);
    EXPECT_EQ(again.List_Slaves_DN()[0].SL_ByteIN.texts(), texts);
    EXPECT_EQ(again.text(), offsets.text());
}

namespace {

// What a reading of the whole tree gives: the k-th element child of the root
// to the k-th slave, row i to byte i (the reference for the element-by-element reading).
std::vector<std::vector<std::string>> read_by_tree(const std::string& document, const DefOffset& network)
{
    pugi::xml_document tree;
    EXPECT_TRUE(tree.load_string(document.c_str()));
    std::vector<std::vector<std::string>> texts;
    std::size_t k = 0;
    for (pugi::xml_node node = tree.document_element().first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || k >= network.List_Slaves_DN().size())
            continue;
        const TSlave_DN& slave = network.List_Slaves_DN()[k++];
        for (const char* direction : {"ByteIN", "ByteOUT"}) {
            const std::size_t bytes = direction[4] == 'I' ? slave.ByteIN : slave.ByteOUT;
            std::vector<std::string> offsets(bytes, "None"), mnemonics(bytes, "");
            std::size_t i = 0;
            for (pugi::xml_node row = node.child(direction).first_child(); row && i < bytes; row = row.next_sibling()) {
                if (row.type() != pugi::node_element)
                    continue;
                if (row.attribute("Offset"))
                    offsets[i] = row.attribute("Offset").value();
                if (row.attribute("Mnemonic"))
                    mnemonics[i] = row.attribute("Mnemonic").value();
                ++i;
            }
            texts.push_back(offsets);
            texts.push_back(mnemonics);
        }
    }
    for (; k < network.List_Slaves_DN().size(); ++k) {
        const TSlave_DN& slave = network.List_Slaves_DN()[k];
        texts.push_back(std::vector<std::string>(slave.ByteIN, "None"));
        texts.push_back(std::vector<std::string>(slave.ByteIN, ""));
        texts.push_back(std::vector<std::string>(slave.ByteOUT, "None"));
        texts.push_back(std::vector<std::string>(slave.ByteOUT, ""));
    }
    return texts;
}

std::vector<std::vector<std::string>> loaded(const DefOffset& offsets)
{
    std::vector<std::vector<std::string>> texts;
    for (const TSlave_DN& slave : offsets.List_Slaves_DN())
        for (const CellTexts* list : {&slave.SL_ByteIN, &slave.SL_ByteIN_M, &slave.SL_ByteOUT, &slave.SL_ByteOUT_M})
            texts.push_back(list->texts());
    return texts;
}

}  // namespace

// The offsets document is read one slave element at a time; every shape a
// document may take reads as the whole tree reads, and a damaged one is
// reported as before.
TEST(DefOffset, OffsetsDocumentReadsAsTheWholeTreeDoes)
{
    const std::string row = R"(<row Offset="5" Mnemonic="a &amp; b"/>)";
    const std::vector<std::string> good = {
        "<Define_Offset/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<Define_Offset>\n  <Nodo_DNET>" "<ByteIN>" + row +
            "</ByteIN></Nodo_DNET>\n</Define_Offset>\n<!--SW_VERSION = 1.000-->\n",
        R"(<Define_Offset><?pi x?><Nodo_DNET/>text<![CDATA[<Nodo_DNET>]]><Nodo_DNET><ByteOUT>)" + row +
            R"(<!-- </Nodo_DNET> --><row Offset="x>y" Mnemonic='q"t'/></ByteOUT></Nodo_DNET></Define_Offset>)",
        R"(<Define_Offset><Other><Nested><ByteIN>)" + row + R"(</ByteIN></Nested></Other><Nodo_DNET><ByteIN>)" + row +
            R"(</ByteIN></Nodo_DNET><Nodo_DNET/><Nodo_DNET><ByteIN/></Nodo_DNET></Define_Offset>)",
        // A document type with an entity is read whole, and still read.
        R"(<!DOCTYPE d [<!ENTITY e "7">]><Define_Offset><Nodo_DNET><ByteIN><row Offset="&e;" Mnemonic=""/></ByteIN></Nodo_DNET></Define_Offset>)",
    };
    for (const std::string& document : good) {
        SCOPED_TRACE(document);
        DefOffset offsets(7);
        offsets.Load_Slave_DN_text(network({{1, 2, 2}, {2, 1, 1}, {3, 0, 1}}), kNetworkFile);
        offsets.Load_Offset_Slave_DN_text(document, kOffsetsFile);
        EXPECT_FALSE(offsets.offsets_error());
        EXPECT_EQ(loaded(offsets), read_by_tree(document, offsets));
    }
    const std::vector<std::string> damaged = {
        "<Define_Offset><Nodo_DNET><ByteIN>" + row,                              // truncated
        "<Define_Offset><Nodo_DNET><ByteIN>" + row + "</ByteOUT></Nodo_DNET></Define_Offset>",  // mismatched
        "<Define_Offset><Nodo_DNET/><Nodo_DNET/><Nodo_DNET/><Nodo_DNET><row Offset=\"1/></Nodo_DNET></Define_Offset>",  // past the slaves
        "<Define_Offset><Nodo_DNET><ByteIN>" + row + "</ByteIN></Nodo_DNET></Other>",
    };
    for (const std::string& document : damaged) {
        SCOPED_TRACE(document);
        DefOffset offsets(7);
        offsets.Load_Slave_DN_text(network({{1, 2, 2}, {2, 1, 1}}), kNetworkFile);
        offsets.Load_Offset_Slave_DN_text(document, kOffsetsFile);
        ASSERT_TRUE(offsets.offsets_error());
        EXPECT_EQ(offsets.offsets_error()->file(), kOffsetsFile);
        EXPECT_NE(std::string(offsets.offsets_error()->what()).find("cannot be read"), std::string::npos);
        // Nothing of a damaged document is taken.
        EXPECT_EQ(offsets.List_Slaves_DN()[0].SL_ByteIN.texts(), (std::vector<std::string>{"None", "None"}));
    }
}

// The network document: a value that is not an integer of its field (node ID
// a byte, byte counts 16 bits) or a missing attribute loads no slave at all.
TEST(DefOffset, DamagedNetworkLoadsNothing)
{
    struct Case {
        std::string row2;
        std::string attribute;
    };
    const std::vector<Case> cases = {
        {R"(<row ID="x" NB_IN="1" NB_OUT="1" Mnemonic=""/>)", "ID"},
        {R"(<row ID="256" NB_IN="1" NB_OUT="1" Mnemonic=""/>)", "ID"},
        {R"(<row ID="2" NB_IN="" NB_OUT="1" Mnemonic=""/>)", "NB_IN"},
        {R"(<row ID="2" NB_IN="1" NB_OUT="65536" Mnemonic=""/>)", "NB_OUT"},
        {R"(<row ID="2" NB_IN="1" NB_OUT="-1" Mnemonic=""/>)", "NB_OUT"},
        {R"(<row ID="2" NB_IN="1" NB_OUT="1"/>)", "Mnemonic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row2);
        DefOffset offsets(7);
        offsets.Load_Slave_DN_text(R"(<DNET_Net><row ID="1" NB_IN="1" NB_OUT="1" Mnemonic=""/>)" + c.row2 + "</DNET_Net>",
                                   kNetworkFile);
        ASSERT_TRUE(offsets.network_error());
        EXPECT_EQ(offsets.network_error()->file(), kNetworkFile);
        EXPECT_EQ(offsets.network_error()->row(), 2);
        EXPECT_EQ(offsets.network_error()->attribute(), c.attribute);
        EXPECT_TRUE(offsets.List_Slaves_DN().empty());
        EXPECT_TRUE(offsets.slave_rows().empty());
    }
    DefOffset offsets(7);
    offsets.Load_Slave_DN_text("<DNET_Net><row", kNetworkFile);
    EXPECT_TRUE(offsets.network_error());
}

class DefOffsetProject : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return tessera::test::read_file(dir / name); }

    test::ScratchDir dir{"defoffset"};
    Project project = Project::at(dir.path());
};

TEST_F(DefOffsetProject, NoSlaveSavesAnEmptyDocument)
{
    DefOffset offsets(7);
    offsets.show(project);
    EXPECT_EQ(offsets.Slave_Before_Select, -1);
    EXPECT_EQ(offsets.Save_Offset_Slave_DN(), DefOffset::SaveOutcome::Saved);
    EXPECT_EQ(read(kOffsetsFile), "<Define_Offset/><!--SW_VERSION = 1.000-->");
}

TEST_F(DefOffsetProject, DamagedNetworkRefusesToSave)
{
    write(kNetworkFile, R"(<DNET_Net><row ID="1" NB_IN="one" NB_OUT="0" Mnemonic=""/></DNET_Net>)");
    write(kOffsetsFile, "<Define_Offset><Nodo_DNET><ByteIN><row Offset=\"1\" Mnemonic=\"\"/></ByteIN></Nodo_DNET></Define_Offset>");
    DefOffset offsets(7);
    offsets.show(project);
    ASSERT_TRUE(offsets.network_error());
    EXPECT_EQ(offsets.Save_Offset_Slave_DN(true), DefOffset::SaveOutcome::NetworkDamaged);
    EXPECT_NE(read(kOffsetsFile).find("Offset=\"1\""), std::string::npos);
    const std::string message = offsets.network_error_message().text(LangStrings());
    EXPECT_NE(message.find("DNETM_Net.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("(row 1, attribute \"NB_IN\")"), std::string::npos) << message;
    EXPECT_EQ(offsets.network_error_message().entries(), (std::vector<int>{1335}));

    // The command line reports it as a document that cannot be read.
    EXPECT_THROW(check_def_offset(7, project), ParseError);
}

TEST_F(DefOffsetProject, DamagedOffsetsAreOnlyReplacedWhenAsked)
{
    write(kNetworkFile, network({{1, 1, 1}}));
    write(kOffsetsFile, "<Define_Offset><Nodo_DNET>");
    DefOffset offsets(7);
    offsets.show(project);
    ASSERT_TRUE(offsets.offsets_error());
    EXPECT_EQ(offsets.List_Slaves_DN().at(0).SL_ByteOUT.texts(), (std::vector<std::string>{"None"}));
    EXPECT_EQ(offsets.Save_Offset_Slave_DN(), DefOffset::SaveOutcome::DamagedNotReplaced);
    EXPECT_EQ(read(kOffsetsFile), "<Define_Offset><Nodo_DNET>");
    EXPECT_THROW(check_def_offset(7, project), ParseError);
    EXPECT_EQ(offsets.Save_Offset_Slave_DN(true), DefOffset::SaveOutcome::Saved);
    EXPECT_EQ(read(kOffsetsFile),
              R"(<Define_Offset><Nodo_DNET><ByteIN><row Offset="None" Mnemonic=""/></ByteIN>)"
              R"(<ByteOUT><row Offset="None" Mnemonic=""/></ByteOUT></Nodo_DNET></Define_Offset><!--SW_VERSION = 1.000-->)");
}

// A large saved document (slaves of 65535 bytes, several read blocks per
// slave) comes back from its file exactly as it was written.
TEST_F(DefOffsetProject, LargeDocumentComesBackFromItsFile)
{
    write(kNetworkFile, network({{1, 65535, 3}, {2, 2, 65535}}));
    DefOffset offsets(7);
    offsets.show(project);
    auto& slaves = offsets.List_Slaves_DN();
    for (std::size_t i = 0; i < 65535; i += 7) {
        slaves[0].SL_ByteIN.set(i, std::to_string(i % 1439));
        slaves[0].SL_ByteIN_M.set(i, "input byte " + std::to_string(i) + " <&>");
        slaves[1].SL_ByteOUT.set(i, std::to_string(i % 1439));
    }
    ASSERT_EQ(offsets.Save_Offset_Slave_DN(true), DefOffset::SaveOutcome::Saved);
    const std::string saved = read(kOffsetsFile);
    ASSERT_GT(saved.size(), 4u << 20);

    DefOffset again(7);
    again.show(project);
    ASSERT_FALSE(again.offsets_error());
    EXPECT_EQ(loaded(again), read_by_tree(saved, again));
    EXPECT_EQ(again.text(), saved);
}

TEST_F(DefOffsetProject, SectionChecksOfTheDeviceNetModel)
{
    write(kNetworkFile, network({{1, 0, 2}, {2, 0, 1}}));
    write(kOffsetsFile, R"(<Define_Offset><Nodo_DNET><ByteIN/><ByteOUT><row Offset="5" Mnemonic=""/><row Offset="6" Mnemonic=""/></ByteOUT></Nodo_DNET>)"
                        R"(<Nodo_DNET><ByteIN/><ByteOUT><row Offset="6" Mnemonic=""/></ByteOUT></Nodo_DNET></Define_Offset>)");
    std::vector<std::string> sections;
    for (const SectionCheck& check : section_checks())
        if (check.applies(7))
            sections.emplace_back(check.section);
    EXPECT_EQ(sections, (std::vector<std::string>{"ParGen.xml", "KNX_SetAccess.xml", "DNETM_Net.xml", "DNETM_DefOff.xml"}));
    for (const SectionCheck& check : section_checks()) {
        if (check.section == "DNETM_DefOff.xml")
            EXPECT_EQ(text_of(check.run(7, project)),
                      "Error in ByteOUT! The same byte of BACnet is used in two bytes DeviceNet.\n\r"
                      "( First ID = 1 Byte = 1, Second ID = 2 Byte = 0)");
        if (check.section == "DNETM_Net.xml")
            EXPECT_EQ(text_of(check.run(7, project)), "(passes)");
    }
}
