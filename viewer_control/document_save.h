// Where a viewed document is copied to as it downloads and how far that copy
// has come: the open file the worker writes, the temporary copy it makes,
// the path chosen to save under and the one saved at, whether that file is
// the user's to keep, and the first error met on the way.
#pragma once

#include "viewer_control/string_slot.h"
#include "viewer_control/user_view.h"

#include <atomic>
#include <cstdint>

namespace viewer {

// How far the copy of a download into its file has come.
enum SaveProgress : int32_t { kSaveDone = 0, kSaveHeaderWritten = 1, kSaveNothing = 2, kSaveKeeping = 3 };

class DocumentSave {
public:
    // A download starts: no error met, nothing being written.
    void BeginDownload();

    FileHandle File() const { return file_.load(); }
    bool FileOpen() const { return file_.load() != kInvalidFile; }
    void SetFile(FileHandle handle) { file_ = handle; }
    // The open file, taken from the copy (to close it): writing stops.
    FileHandle TakeFile();

    // The container's header is written: what the download reads is copied.
    void StartWriting();
    bool Writing() const { return writing_.load(); }

    SaveProgress State() const { return state_.load(); }
    void SetState(SaveProgress state) { state_ = state; }

    // The first error of the download is the one told; later ones follow from it.
    void NoteError(int code);
    int32_t FirstError() const { return firstError_.load(); }

    // The file at the saved path is the user's (or the page's own file):
    // it is never removed as a temporary would be.
    bool KeepFile() const { return keepFile_.load(); }
    void SetKeepFile(bool keep) { keepFile_ = keep; }

    // The temporary copy made on the worker; the document's file name takes
    // it when the download ends.
    StringSlot& TempPath() { return tempPath_; }
    // The path chosen to save under, and the one the document was saved at.
    StringSlot& Path() { return path_; }
    const StringSlot& Path() const { return path_; }
    StringSlot& SavedPath() { return savedPath_; }
    const StringSlot& SavedPath() const { return savedPath_; }

private:
    std::atomic<FileHandle> file_{kInvalidFile};
    std::atomic<bool> writing_{false};
    std::atomic<SaveProgress> state_{kSaveNothing};
    std::atomic<int32_t> firstError_{0};
    std::atomic<bool> keepFile_{false};
    StringSlot tempPath_, path_, savedPath_;
};

} // namespace viewer
