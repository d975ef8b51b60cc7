#include "shell/RowAttributes.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace tessera {
namespace {

constexpr std::array<const char*, 5> kNames = {"Enable", "COBID", "", "Dim", "Byte1"};

// What pugixml's own lookup finds: each name searched from just after the
// previous match, wrapping round (pugi::xml_node::attribute with a hint).
std::array<std::optional<std::string>, 5> document_lookup(pugi::xml_node row)
{
    std::array<std::optional<std::string>, 5> out;
    pugi::xml_attribute hint = row.first_attribute();
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i][0] == '\0')
            continue;
        if (const pugi::xml_attribute a = row.attribute(kNames[i], hint))
            out[i] = a.value();
    }
    return out;
}

struct RowCase {
    const char* name;
    std::string xml;
};

std::string many_attributes()
{
    std::string row = "<row";
    for (int i = 0; i < 60; ++i)
        row += " A" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return row + " Dim=\"7\" Enable=\"Y\"/>";
}

class RowAttributesTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowAttributesTest, FindsWhatTheDocumentsOwnLookupFinds)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(GetParam().xml.c_str()));
    const pugi::xml_node row = doc.first_child();
    const RowAttributes<5> attributes(row, kNames);
    const auto expected = document_lookup(row);
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        SCOPED_TRACE(kNames[i]);
        ASSERT_EQ(attributes[i].has_value(), expected[i].has_value());
        if (expected[i])
            EXPECT_EQ(*attributes[i], *expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowAttributesTest,
    ::testing::Values(
        RowCase{"InOrder", R"(<row Enable="Y" COBID="12" Dim="8" Byte1="3" Mnemonic="x"/>)"},
        RowCase{"Reversed", R"(<row Byte1="3" Dim="8" COBID="12" Enable="N"/>)"},
        RowCase{"Missing", R"(<row COBID="12" Mnemonic="Dim"/>)"},
        RowCase{"NoAttributes", R"(<row/>)"},
        RowCase{"EmptyValuesAndEscapes", R"(<row Enable="" COBID="&amp;&quot;" Dim=" 8 "/>)"},
        RowCase{"PrefixesAreOtherNames", R"(<row Enabled="Y" COBI="1" Dimension="8" Byte10="1" Byte1="2"/>)"},
        // Duplicates (which pugixml parses): the one after the last match wins.
        RowCase{"DuplicateAfterMatch", R"(<row COBID="1" Enable="Y" COBID="2" Dim="8"/>)"},
        RowCase{"DuplicateBeforeMatch", R"(<row Dim="1" Enable="Y" Dim="2" COBID="3" Dim="4"/>)"},
        RowCase{"MoreAttributesThanTheTable", many_attributes()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowAttributes, SlotsWithoutNameStayEmpty)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<row Enable="Y" COBID="1"/>)"));
    const RowAttributes<5> attributes(doc.first_child(), kNames);
    EXPECT_EQ(attributes[0], std::optional<std::string_view>("Y"));
    EXPECT_EQ(attributes[1], std::optional<std::string_view>("1"));
    EXPECT_FALSE(attributes[2]);
    EXPECT_FALSE(attributes[3]);
}

} // namespace
} // namespace tessera
