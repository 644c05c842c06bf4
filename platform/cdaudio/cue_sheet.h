// A BIN/CUE disc image's cue sheet, checked by us before libcdio reads one.
// libcdio's cue reader trusts its input (tracks out of order make it index
// outside its track table), so it is only ever given a sheet we wrote
// ourselves from one that passed this check.
#pragma once

#include "platform/cdaudio/disc_toc.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cdaudio {

// Limits of a cue sheet we read: a real one, with CD-TEXT and remarks for
// every track of a full disc, stays far below them.
inline constexpr std::size_t kMaxCueSheetBytes = 64 * 1024;
inline constexpr std::size_t kMaxCueLineLength = 1024;
// The first track of a disc; numbers run on from it one by one, up to the
// last a disc can hold (kMaxTracks).
inline constexpr int kFirstCueTrack = 1;
// Index positions are minutes:seconds:frames with at most two digits each.
inline constexpr int kMaxCueMinutes = 99;

struct CueTrack {
    int number = 0;
    std::string mode;     // "AUDIO", "MODE1/2352", ...
    int32_t start = 0;    // INDEX 01, in sectors from the data file's start
};

class CueSheet {
public:
    // Checks the whole text of a cue sheet: every line one that cue sheets
    // hold, one FILE line of type BINARY before the tracks, tracks numbered
    // 1, 2, 3 ... each with an INDEX 01 after the last track's. nullopt with
    // `problem` set (in English, for logs and tests) otherwise.
    static std::optional<CueSheet> Parse(std::string_view text, std::string& problem);

    // The data file as the FILE line names it.
    const std::string& DataFile() const { return dataFile_; }
    // The disc's title (CD-TEXT), empty when the sheet gives none.
    const std::string& Title() const { return title_; }
    const std::vector<CueTrack>& Tracks() const { return tracks_; }

    // The same disc as a cue sheet of the few lines libcdio needs, its FILE
    // line naming `dataName`.
    std::string Render(const std::string& dataName) const;

private:
    std::string dataFile_;
    std::string title_;
    std::vector<CueTrack> tracks_;
};

// The path of the data file that a FILE line names, relative to the cue
// sheet's folder: a plain file name or a relative path that stays inside that
// folder. nullopt for an absolute path, one that climbs out with "..", an
// empty name or one with Windows separators.
std::optional<std::filesystem::path> CueDataFilePath(const std::filesystem::path& cue, const std::string& name);

} // namespace platform::cdaudio
