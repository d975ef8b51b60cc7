/*
 * Checks how a device description file name is put together: gsdml_name_parts gives a fixed front
 * for the model and a dated end, gsdml_file_name sets the user part between them, and
 * check_gsdml_user_part says beforehand whether that part is allowed. An empty CheckResult means
 * it is.
 */
#include "descriptors/ProfinetFileName.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lang/LangStrings.h"

using namespace tessera;
using namespace std::chrono;

namespace {

// The default time is noon, well away from the date change. The date is not validated, so pass
// real calendar days.
local_seconds at(int y, unsigned m, unsigned d, int hh = 12, int mm = 0, int ss = 0)
{
    return local_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// Initialised before main runs and shared by the tests below; 14 December 2026 gives the end
// "-20261214.xml".
const GsdmlNameParts kParts12 = gsdml_name_parts(12, at(2026, 12, 14));

} // namespace

TEST(ProfinetFileName, FixedPartsPerModelAndDate)
{
    EXPECT_EQ(kParts12.first, "GSDML-V2.31-Velmora-HD24112");
    EXPECT_EQ(kParts12.last, "-20261214.xml");
    EXPECT_EQ(gsdml_name_parts(1012, at(2027, 1, 5)).first, "GSDML-V2.31-Halvyra-HD24112");
    EXPECT_TRUE(gsdml_name_parts(5, at(2027, 1, 5)).first.empty());

    // Midnight belongs to the day it begins; the second before, to the day before.
    EXPECT_EQ(gsdml_name_parts(12, at(2027, 1, 1, 0, 0, 0)).last, "-20270101.xml");
    EXPECT_EQ(gsdml_name_parts(12, at(2026, 12, 31, 23, 59, 59)).last, "-20261231.xml");
    // 2028 is a leap year, so 29 February is a real day.
    EXPECT_EQ(gsdml_name_parts(12, at(2028, 2, 29, 0, 0, 0)).last, "-20280229.xml");
    EXPECT_EQ(gsdml_name_parts(12, at(2026, 3, 1, 0, 0, 0)).last, "-20260301.xml");
}

// Blank input adds nothing. Other input is joined with "_", unless it already begins with one.
TEST(ProfinetFileName, UserPartRules)
{
    struct Case {
        std::string user;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"", "GSDML-V2.31-Velmora-HD24112-20261214.xml"},
        {"   ", "GSDML-V2.31-Velmora-HD24112-20261214.xml"},
        {"plant", "GSDML-V2.31-Velmora-HD24112_plant-20261214.xml"},
        {"_plant", "GSDML-V2.31-Velmora-HD24112_plant-20261214.xml"},
        {" plant ", "GSDML-V2.31-Velmora-HD24112_ plant -20261214.xml"}, // kept as typed
        {"..", "GSDML-V2.31-Velmora-HD24112_..-20261214.xml"},           // only part of a name
        {"Halle 3 (Süd)", "GSDML-V2.31-Velmora-HD24112_Halle 3 (Süd)-20261214.xml"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(check_gsdml_user_part(kParts12, c.user)) << '"' << c.user << '"';
        EXPECT_EQ(gsdml_file_name(kParts12, c.user), c.name) << '"' << c.user << '"';
    }
}

TEST(ProfinetFileName, UserPartsThatCannotBeAFileNameAreRefused)
{
    const LangStrings english;
    // The explicit length 3 keeps the NUL inside the string; without it the text would end at "a".
    const std::vector<std::string> refused_parts = {
        "../../etc/x",          "a/b",         "..\\up", "c:", "a*", "what?", "\"q\"", "<x>", "a|b",
        std::string("a\0b", 3), "line\nbreak", "tab\tin"};
    for (const std::string& user : refused_parts) {
        const CheckResult refused = check_gsdml_user_part(kParts12, user);
        ASSERT_TRUE(refused) << user;
        EXPECT_EQ(refused->entries(), std::vector<int>{1164}) << user;
        EXPECT_EQ(refused->text(english),
                  "Error! The User Part must not contain / \\ : * ? \" < > | or control characters");
    }
    // The whole name may hold 255 bytes: 27 + "_" + 214 + 13.
    EXPECT_FALSE(check_gsdml_user_part(kParts12, std::string(214, 'a')));
    // One more byte makes 256, refused with an entry of its own.
    const CheckResult too_long = check_gsdml_user_part(kParts12, std::string(215, 'a'));
    ASSERT_TRUE(too_long);
    EXPECT_EQ(too_long->entries(), std::vector<int>{1165});
}
