#pragma once

// A check's result as the user reads it, and the cell it points at, for the
// editor tests.

#include <string>

#include <gtest/gtest.h>

#include "lang/LangStrings.h"
#include "lang/Message.h"

namespace tessera::test {

// The English message of a failure, "(passes)" when the check passed.
inline std::string text_of(const CheckResult& result)
{
    return result ? result->text(LangStrings()) : std::string("(passes)");
}

// The first text-table entry of a failure, 0 when the check passed.
inline int entry_of(const CheckResult& result)
{
    return result ? result->entries().front() : 0;
}

// The dialog focuses the cell a failure names.
inline void expect_place(const CheckResult& result, const CellPlace& expected)
{
    ASSERT_TRUE(result && result->place()) << text_of(result);
    EXPECT_EQ(*result->place(), expected) << text_of(result);
}

}  // namespace tessera::test
