// The fonts a viewed document carries and the ones it lacks: what became of
// those unpacked, which one was last (for the messages), and whether the
// missing ones may still be offered. Written by the download's worker, read
// on the window thread.
#pragma once

#include "viewer_control/string_slot.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace viewer {

// What became of the fonts a document carries. A later font's success
// does not hide an earlier failure.
enum FontInstall : int32_t { kFontNone = 0, kFontInstalled = 1, kFontRefused = 3, kFontBroken = 4 };

class ViewerFonts {
public:
    FontInstall State() const { return state_.load(); }

    // A font of the document starts: its face and file name as given.
    void Begin(std::string_view face, std::string_view fileName);
    // The font's file is at `path` in our fonts folder.
    void SetFilePath(std::string_view path) { file_.Set(path); }
    const StringSlot& Face() const { return face_; }
    // The font went in: the state says so unless a font failed before it.
    void NoteInstalled();
    void NoteFailed(FontInstall why) { state_ = why; }
    // The font has been dealt with: the messages name it.
    void Finish();
    const StringSlot& LastFace() const { return lastFace_; }
    const StringSlot& LastFile() const { return lastFile_; }
    // Fonts installed since the last message about them.
    int Installed() const { return installed_; }
    void ClearInstalled() { installed_ = 0; }

    // The document names fonts this system lacks that were not offered yet.
    bool ToCheck() const { return toCheck_; }
    void SetToCheck(bool check) { toCheck_ = check; }
    // The missing fonts may be offered: none failed to go in.
    bool MayOffer() const;

private:
    StringSlot face_, file_, lastFace_, lastFile_;
    std::atomic<FontInstall> state_{kFontNone};
    int installed_ = 0;
    bool toCheck_ = false;
};

} // namespace viewer
