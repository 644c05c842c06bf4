// Error texts of the system and of the internet client, built into a message
// of the program's own.
#pragma once

#include <optional>
#include <string>

namespace common {

// Internet client error numbers, whose texts are the program's own string
// resources kIdsInternetMessageBase + code.
inline constexpr unsigned long kInternetErrorFirst = 12000;
inline constexpr unsigned long kInternetErrorLast = 12175;
// Marks where the error's text goes in a message format.
inline constexpr const char* kSystemMessageMarker = "##";
// The filled format is cut at this many bytes.
inline constexpr std::size_t kMaxSystemMessagePrefix = 1024;

// The text for an error number without trailing line breaks: an internet
// client number (12000 to 12175) from our message table, any other from the
// system's error numbers. Nullopt when there is none.
std::optional<std::string> SystemMessageText(unsigned long code);

// Fills `format` with the arguments (the format is always a literal of the
// program, never data), then puts the error's text in place of the first "##",
// or after the text when it has none. Without a text for the code the "##" is
// taken out.
std::string FormatSystemMessage(unsigned long code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The error's text alone.
std::string FormatSystemMessage(unsigned long code);

} // namespace common
