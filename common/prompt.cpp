// The prompt in force and the unattended default.
#include "common/prompt.h"

namespace common {
namespace {

// The buttons of each set, in their order on the box.
struct ButtonSet {
    int buttons[3];
    int count;
};

ButtonSet ButtonsOf(unsigned style)
{
    switch (style & kMbButtonMask) {
    case kMbOkCancel: return {{kIdOk, kIdCancel, 0}, 2};
    case kMbAbortRetryIgnore: return {{kIdAbort, kIdRetry, kIdIgnore}, 3};
    case kMbYesNoCancel: return {{kIdYes, kIdNo, kIdCancel}, 3};
    case kMbYesNo: return {{kIdYes, kIdNo, 0}, 2};
    case kMbRetryCancel: return {{kIdRetry, kIdCancel, 0}, 2};
    default: return {{kIdOk, 0, 0}, 1};
    }
}

class UnattendedPrompt : public Prompt {
public:
    int MessageBox(std::string_view, std::string_view, unsigned style, wxWindow*) override
    {
        return DefaultAnswer(style);
    }
};

UnattendedPrompt unattended;
Prompt* current = &unattended;

} // namespace

int DefaultAnswer(unsigned style)
{
    ButtonSet set = ButtonsOf(style);
    unsigned index = (style & kMbDefaultButtonMask) >> 8;
    // A default beyond the last button falls back to the first, as the system does.
    if (index >= static_cast<unsigned>(set.count))
        index = 0;
    return set.buttons[index];
}

Prompt& CurrentPrompt()
{
    return *current;
}

Prompt* SetCurrentPrompt(Prompt* prompt)
{
    Prompt* previous = current == &unattended ? nullptr : current;
    current = prompt ? prompt : &unattended;
    return previous;
}

int ShowMessage(std::string_view text, std::string_view caption, unsigned style, wxWindow* owner)
{
    return current->MessageBox(text, caption, style, owner);
}

} // namespace common
