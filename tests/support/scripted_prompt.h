// A Prompt that tests script: each expected message box is answered in turn,
// every box shown is recorded, and an unexpected or missing box fails the test.
#pragma once

#include "common/prompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedPrompt : public common::Prompt {
public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned style = 0;
    };

    // Installed for the object's lifetime.
    ScriptedPrompt() : previous_(common::SetCurrentPrompt(this)) {}
    ~ScriptedPrompt() override
    {
        common::SetCurrentPrompt(previous_);
        for (const auto& expected : script_)
            ADD_FAILURE() << "expected a message box containing \"" << expected.textPart << "\", none was shown";
    }
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    // The next box must contain `textPart` in its text; it is answered `answer`.
    ScriptedPrompt& Expect(std::string textPart, int answer)
    {
        script_.push_back({std::move(textPart), answer});
        return *this;
    }

    // Every box shown so far, in order.
    const std::vector<Shown>& ShownBoxes() const { return shown_; }

    int MessageBox(std::string_view text, std::string_view caption, unsigned style, wxWindow*) override
    {
        shown_.push_back({std::string(text), std::string(caption), style});
        if (script_.empty()) {
            ADD_FAILURE() << "unexpected message box: \"" << text << "\"";
            return common::DefaultAnswer(style);
        }
        Expected next = script_.front();
        script_.pop_front();
        EXPECT_NE(std::string_view(text).find(next.textPart), std::string_view::npos)
            << "message box \"" << text << "\" lacks \"" << next.textPart << "\"";
        return next.answer;
    }

private:
    struct Expected {
        std::string textPart;
        int answer;
    };
    common::Prompt* previous_;
    std::deque<Expected> script_;
    std::vector<Shown> shown_;
};

} // namespace testing_support
