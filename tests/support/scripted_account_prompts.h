// The account's prompts answered from a test's script: sign-in dialogs
// answered in turn (an empty script cancels), the service's HTML replies and
// the sign-in wait dialogs recorded.
#pragma once

#include "library/account_interfaces.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class ScriptedAccountPrompts : public library::AccountPrompts {
public:
    struct Answer {
        std::string user;
        std::string password;
        std::string dealer;
    };
    std::deque<Answer> answers;
    int dialogsShown = 0;
    std::vector<std::string> htmlShown;
    bool cancelAtOnce = false; // the wait dialog's Cancel is pressed as soon as it shows
    int waitsShown = 0;
    int waitsOpen = 0;

    bool RunSignInDialog(library::SignInValues& values) override
    {
        ++dialogsShown;
        if (answers.empty())
            return false;
        values.user = answers.front().user;
        values.password = answers.front().password;
        values.dealer = answers.front().dealer;
        answers.pop_front();
        return true;
    }
    void ShowHtmlReply(const std::string& html) override { htmlShown.push_back(html); }
    void ShowSignInWait(std::function<void()> cancel) override
    {
        ++waitsShown;
        ++waitsOpen;
        if (cancelAtOnce)
            cancel();
    }
    void CloseSignInWait() override { --waitsOpen; }
};

} // namespace testing_support
