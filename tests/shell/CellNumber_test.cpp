/*
 * Runs one table of cell texts through both cell_integer and cell_integer_or, which holds the two
 * forms to the same results. A row gives a text, a width and the expected value, with nullopt for
 * text that must be refused. The second test turns that nullopt into the fallback it passed in, so
 * a new row is checked twice without further code.
 */
#include <gtest/gtest.h>

#include "shell/CellNumber.h"

using tessera::CellWidth;
using tessera::cell_integer;
using tessera::cell_integer_or;

namespace {

struct Case {
    const char* text;
    CellWidth width;
    std::optional<std::int64_t> expected;
};

// gtest finds this overload through argument-dependent lookup and prints the cell text for a
// failing row; without it the parameter would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CellNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(CellNumberTest, Converts)
{
    const Case& c = GetParam();
    EXPECT_EQ(cell_integer(c.text, c.width), c.expected) << '"' << c.text << '"';
}

// The form with a fallback takes a shortcut for short digit runs: same results.
TEST_P(CellNumberTest, FallbackFormAgrees)
{
    const Case& c = GetParam();
    // Refused text must give back the fallback: "12 " yields -99. No row may expect -99 itself, or
    // a wrong refusal would pass as a converted value.
    EXPECT_EQ(cell_integer_or(c.text, -99, c.width), c.expected.value_or(-99)) << '"' << c.text << '"';
}

// The width changes the outcome for one text: $FFFFFFFF is -1 as I32 but 4294967295 as U32.
INSTANTIATE_TEST_SUITE_P(
    Table, CellNumberTest,
    ::testing::Values(
        Case{"0", CellWidth::I32, 0}, Case{"  42", CellWidth::I32, 42}, Case{"+7", CellWidth::I32, 7},
        Case{"-1", CellWidth::I32, -1}, Case{" -12", CellWidth::I32, -12},
        Case{"$1F", CellWidth::I32, 31}, Case{"x1f", CellWidth::I32, 31}, Case{"X1F", CellWidth::I32, 31},
        Case{"0x10", CellWidth::I32, 16}, Case{"0X10", CellWidth::I32, 16}, Case{"-$10", CellWidth::I32, -16},
        Case{"$FFFFFFFF", CellWidth::I32, -1}, Case{"$FFFFFFFF", CellWidth::U32, 0xFFFFFFFF},
        Case{"2147483647", CellWidth::I32, 2147483647}, Case{"-2147483648", CellWidth::I32, -2147483648LL},
        Case{"4294967295", CellWidth::U32, 4294967295LL},
        Case{"$FFFFFFFFFF", CellWidth::I64, 0xFFFFFFFFFFLL},
        Case{"007", CellWidth::I32, 7}, Case{"999999999", CellWidth::U32, 999999999},
        Case{"0000000012", CellWidth::I32, 12}, Case{"9999999999", CellWidth::I64, 9999999999LL},
        // not numbers
        Case{"", CellWidth::I32, std::nullopt}, Case{" ", CellWidth::I32, std::nullopt},
        Case{"12 ", CellWidth::I32, std::nullopt}, Case{"1a", CellWidth::I32, std::nullopt},
        Case{"$", CellWidth::I32, std::nullopt}, Case{"0x", CellWidth::I32, std::nullopt},
        Case{"- 1", CellWidth::I32, std::nullopt}, Case{"\t1", CellWidth::I32, std::nullopt},
        Case{"2147483648", CellWidth::I32, std::nullopt}, Case{"$100000000", CellWidth::I32, std::nullopt},
        Case{"-1", CellWidth::U32, std::nullopt}, Case{"1.5", CellWidth::I32, std::nullopt},
        Case{"99999999999999999999", CellWidth::I64, std::nullopt}));

}  // namespace
