// Every message box and modal question of the program goes through one
// Prompt, so that window-free code can ask the user and tests can answer in
// its place without anything modal blocking them.
#pragma once

#include <string>
#include <string_view>

class wxWindow;

namespace common {

// Message-box styles, with the numbers the callers pass on Windows: one
// button set, optionally combined with an icon and a default button.
enum PromptStyle : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbButtonMask = 0xF,

    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbIconMask = 0xF0,

    kMbDefaultButton1 = 0x000,
    kMbDefaultButton2 = 0x100,
    kMbDefaultButton3 = 0x200,
    kMbDefaultButtonMask = 0xF00,
};

// The button chosen, with the Windows numbers.
enum PromptAnswer : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

class Prompt {
public:
    virtual ~Prompt() = default;

    // Shows `text` under `caption` with the buttons and icon of `style`, owned
    // by `owner` (the active window when null); answers the chosen button.
    virtual int MessageBox(std::string_view text, std::string_view caption, unsigned style,
                           wxWindow* owner = nullptr) = 0;
};

// The button a message box of `style` has as its default: what a closed box
// or an unattended run answers.
int DefaultAnswer(unsigned style);

// The prompt in force. Until the program installs its window prompt, the
// default answer of every box is taken without showing anything.
Prompt& CurrentPrompt();
// Installs `prompt` (not owned; null restores the unattended one) and returns
// the one it replaces. User-interface thread only.
Prompt* SetCurrentPrompt(Prompt* prompt);

// Shorthand for CurrentPrompt().MessageBox(...).
int ShowMessage(std::string_view text, std::string_view caption, unsigned style, wxWindow* owner = nullptr);

} // namespace common
