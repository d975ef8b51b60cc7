#pragma once

// A check's result as the user reads it, for the editor tests.

#include <string>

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

}  // namespace tessera::test
