// The program's Prompt: real message boxes (wxMessageDialog).
#pragma once

#include "common/prompt.h"

namespace common {

class MessagePrompt : public Prompt {
public:
    int MessageBox(std::string_view text, std::string_view caption, unsigned style,
                   wxWindow* owner = nullptr) override;
};

} // namespace common

namespace common {

// Makes one process-wide MessagePrompt the prompt in force (start-up).
void InstallMessagePrompt();

} // namespace common
