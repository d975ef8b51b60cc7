#include "ui/common/MessageBox.h"

#include <gtest/gtest.h>

namespace tessera::ui {
namespace {

TEST(ScriptedMessageBoxes, RecordsBoxesAndAnswersFromScriptThenDefault)
{
    ScriptedMessageBoxes boxes;
    boxes.script(MsgAnswer::Yes);
    boxes.error(nullptr, "first");
    EXPECT_TRUE(boxes.ask(nullptr, MsgIcon::Confirmation, "second"));
    EXPECT_FALSE(boxes.ask(nullptr, MsgIcon::Warning, "third"));  // script used up: default No
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.shown[2].icon, MsgIcon::Warning);
    EXPECT_EQ(boxes.last_text(), "third");
}

TEST(MessageBoxes, WrittenNamesAFileThatCannotBeWrittenAndAnswersFalse)
{
    ScriptedMessageBoxes boxes;
    EXPECT_TRUE(boxes.written(nullptr, [] {}));
    EXPECT_TRUE(boxes.shown.empty());

    const IoError failure("/plant/ParGen.xml", "Permission denied");
    EXPECT_FALSE(boxes.written(nullptr, [&failure] { throw failure; }));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes.last_text(), failure.what());
    EXPECT_NE(boxes.last_text().find("ParGen.xml"), std::string::npos);
}

}  // namespace
}  // namespace tessera::ui
