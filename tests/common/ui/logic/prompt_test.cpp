// The prompt in force, its unattended default and the scripted test double.
#include "common/prompt.h"

#include "support/scripted_prompt.h"

#include <gtest/gtest.h>

namespace {

using namespace common;

// The default answer is the button named by the default-button bits, or the first button of the
// set when there are no such bits or the set has no button that far along.
TEST(Prompt, DefaultAnswerIsTheDefaultButtonOfTheSet)
{
    struct Case {
        unsigned style;
        int answer;
    };
    const Case cases[] = {
        {kMbOk, kIdOk},
        {kMbOk | kMbIconError, kIdOk},
        {kMbOkCancel | kMbDefaultButton2, kIdCancel},
        {kMbYesNo, kIdYes},
        {kMbYesNo | kMbIconQuestion | kMbDefaultButton2, kIdNo},
        {kMbYesNoCancel | kMbDefaultButton3, kIdCancel},
        {kMbAbortRetryIgnore | kMbDefaultButton2, kIdRetry},
        {kMbRetryCancel, kIdRetry},
        {kMbYesNo | kMbDefaultButton3, kIdYes},   // no third button: the first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(DefaultAnswer(c.style), c.answer);
        // With no scripted prompt installed, ShowMessage returns that default without asking.
        EXPECT_EQ(ShowMessage("unattended", "Velmora", c.style), c.answer);
    }
}

TEST(Prompt, ScriptedPromptAnswersInTurnAndRestoresThePreviousOne)
{
    {
        testing_support::ScriptedPrompt prompt;
        // Expectations are answered in the order given; an expectation's text need not hold the
        // whole message.
        prompt.Expect("Overwrite", kIdNo).Expect("Retry", kIdCancel);
        EXPECT_EQ(ShowMessage("Overwrite the file?", "Save", kMbYesNo), kIdNo);
        EXPECT_EQ(ShowMessage("Retry the download?", "Sync", kMbRetryCancel), kIdCancel);
        // Every box shown is recorded with its caption and style.
        ASSERT_EQ(prompt.ShownBoxes().size(), 2u);
        EXPECT_EQ(prompt.ShownBoxes()[1].caption, "Sync");
        EXPECT_EQ(prompt.ShownBoxes()[1].style, unsigned(kMbRetryCancel));
    }
    // Back to the unattended prompt.
    EXPECT_EQ(ShowMessage("Overwrite?", "Save", kMbYesNo | kMbDefaultButton2), kIdNo);
}

} // namespace
