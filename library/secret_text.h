// Passwords and other secrets are overwritten before their memory is given
// back, so that they do not linger in freed heap blocks or core files.
#pragma once

#include <string>
#include <string.h>

namespace library {

inline void WipeSecret(std::string& text)
{
    // The whole capacity: a string that shrank still holds its old bytes.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

} // namespace library
