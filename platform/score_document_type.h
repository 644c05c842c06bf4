// The score document's type as the desktop and other programs know it: the
// document type (class) name its registrations hang below and its MIME type.
// The program, the viewer control, downloads and the system report all name
// it, so it is written once, here, below all of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char kScoreDocumentTypeName[] = "Music.Transfer.Document";
inline constexpr char kScoreMimeTypeName[] = "application/x-velmora";

// Text joined at compile time, for keys that hold the type name.
template <std::size_t N>
struct JoinedText {
    char chars[N] = {};
};

template <std::size_t... N>
constexpr auto JoinText(const char (&... parts)[N])
{
    JoinedText<(N + ... + 0) - sizeof...(N) + 1> joined;
    std::size_t at = 0;
    auto append = [&](const auto& part) {
        for (std::size_t i = 0; part[i] != '\0'; ++i)
            joined.chars[at++] = part[i];
    };
    (append(parts), ...);
    return joined;
}

// Where the score's open command is kept, below the classes root.
inline constexpr auto kScoreOpenCommandKey = JoinText(kScoreDocumentTypeName, "\\shell\\open\\command");

// The type's verbs, below its Shell key: the key's value names the verb a
// double-click runs, and "<verb>\command" holds each verb's command line.
inline constexpr char kScoreShellKeyName[] = "Shell";
inline constexpr char kScoreVerbOpen[] = "open";
inline constexpr char kScoreVerbPlay[] = "play";
inline constexpr const char* kScoreVerbs[] = {kScoreVerbOpen, kScoreVerbPlay};

// The key of `verb`'s command, to append to the Shell key.
inline std::string ScoreVerbCommandSubkey(std::string_view verb)
{
    return "\\" + std::string(verb) + "\\command";
}

// The command line `verb` runs: the program quoted, "/play" for play, the file.
inline std::string ScoreVerbCommandLine(std::string_view program, std::string_view verb)
{
    std::string line = "\"" + std::string(program) + "\"";
    if (verb == kScoreVerbPlay)
        line += " /play";
    return line + " \"%1\"";
}

} // namespace platform
