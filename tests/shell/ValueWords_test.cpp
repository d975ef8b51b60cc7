/*
 * Checks how words and numbers typed as text become protocol values, and which KNX addresses are
 * accepted. The word conversions have no way to report an error: unknown text gives a fixed value,
 * 0 for APCI and format and 1 for priority. The address check answers true or false, by rules that
 * depend on whether the group form or the individual form is asked for.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "shell/ValueWords.h"

using namespace tessera;

namespace {

TEST(ValueWords, Apci)
{
    // Words match in any case but not with blanks around them, and numbers are decimal only, so
    // "$10" gives 0. For the wrapped values, 70000 - 65536 = 4464 and -1 + 65536 = 65535.
    const std::pair<const char*, int> cases[] = {
        {"READ", 0},  {"read", 0},     {"Write", 128}, {"write", 128}, {"WRITE", 128},
        {"144", 144}, {"1023", 1023},  {"abc", 0},     {"", 0},        {" WRITE", 0},
        {"$10", 0},   {"0x10", 0},     {"65535", 65535}, {" 144", 0},  {"144 ", 0},
        // Numbers outside 0..65535 keep their low 16 bits.
        {"-1", 65535}, {"65536", 0}, {"70000", 4464}, {"-65536", 0}, {"131073", 1},
        {"99999999999999999999", 0},  // not a number the reader can hold
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(apci_word_value(text), value) << '"' << text << '"';
}

TEST(ValueWords, Priority)
{
    // Unknown and empty text gives 1, the same as "Normal", so the result alone does not show
    // whether the word was recognized.
    const std::pair<const char*, int> cases[] = {
        {"SYSTEM", 0}, {"system", 0}, {"Normal", 1}, {"URGENT", 2}, {"urgent", 2},
        {"low", 3},    {"LOW", 3},    {"", 1},       {"HIGH", 1},   {" LOW", 1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(priority_word_value(text), value) << '"' << text << '"';
}

TEST(ValueWords, Format)
{
    // The choice sits in the top four bits, counted from NONE as 0: SWAP ALL is the third after it
    // and gives 3 * 0x1000 = 0x3000. Blanks must match exactly, so "SWAP 16" falls back to 0, just
    // like NONE.
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"NONE", 0x0000},
        {"Swap16", 0x1000},
        {"SWAP32", 0x2000},
        {"swap all", 0x3000},
        {"INT TO FLOAT", 0x4000},
        {"float to int", 0x5000},
        {"FLOAT16 TO FLOAT32", 0x6000},
        {"FLOAT16 TO INT", 0x7000},
        {"FLOAT16 TO INT * 10", 0x8000},
        {"Float16 To Int * 100", 0x9000},
        {"SWAP 16", 0x0000},
        {"SWAP16 ", 0x0000},
        {"", 0x0000},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(format_word_value(text), value) << '"' << text << '"';
}

TEST(KnxAddress, GroupFormTest)
{
    // A dot anywhere rules the group form out, even next to a slash. This tells the form and not
    // the validity: empty text passes here but is refused by the address check below.
    EXPECT_TRUE(is_group_form("1/2/3"));
    EXPECT_TRUE(is_group_form("4660"));
    EXPECT_TRUE(is_group_form(""));
    EXPECT_FALSE(is_group_form("1.1.1"));
    EXPECT_FALSE(is_group_form("1/2.3"));
}

struct AddressCase {
    const char* text;
    bool group;
    // Makes a difference only for "0.0.0" in the table. The single number "0" and the zero group
    // addresses are refused whatever it says.
    bool allow_zero;
    bool valid;
};

TEST(KnxAddress, Check)
{
    // The upper limits are 15.15.255, 31/7/255, 31/2047 and 65535, and rows just past them must
    // fail. The two-part limit matches the three-part one, as 7 * 256 + 255 = 2047. A zero part is
    // fine as long as the whole address is not zero, so "0/0/1" passes.
    const AddressCase cases[] = {
        // individual form
        {"1.1.200", false, false, true},
        {"15.15.255", false, false, true},
        {"16.1.1", false, false, false},
        {"1.16.1", false, false, false},
        {"1.1.256", false, false, false},
        {"0.0.0", false, false, false},
        {"0.0.0", false, true, true},
        {"0.0.1", false, false, true},
        {"1/1/1", false, true, false},
        {"4660", false, false, true},
        {"0", false, false, false},
        {"0", false, true, false},
        {"65535", false, false, true},
        {"65536", false, false, false},
        {"1.5", false, true, false},
        {"1.2.3.4", false, true, false},
        {" 1 . 2 . 3 ", false, false, true},  // parts are trimmed
        {"1..3", false, true, false},
        {"1.x.3", false, true, false},
        {"1.$A.3", false, true, false},      // decimal only
        {"0x10", false, false, false},
        {"", false, true, false},
        {"-1.1.1", false, true, false},
        // group form
        {"31/7/255", true, false, true},
        {"32/7/255", true, false, false},
        {"31/8/255", true, false, false},
        {"31/7/256", true, false, false},
        {"0/0/0", true, false, false},
        {"0/0/0", true, true, false},  // allow zero has no effect here
        {"0/0/1", true, false, true},
        {"31/2047", true, false, true},
        {"31/2048", true, false, false},
        {"32/0", true, false, false},
        {"0/0", true, true, false},
        {"0/1", true, false, true},
        {"1.1.1", true, true, false},
        {"1/2/3/4", true, false, false},
        {"65535", true, false, true},
        {"65536", true, false, false},
        {"0", true, true, false},
        {" 1 / 2 ", true, false, true},
        {"1//3", true, false, false},
        {"1/2/", true, false, false},
        {"$FF", true, false, false},
        {"", true, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check_knx_address(c.text, c.group, c.allow_zero), c.valid)
            << '"' << c.text << "\" group=" << c.group << " allow_zero=" << c.allow_zero;
}

}  // namespace
