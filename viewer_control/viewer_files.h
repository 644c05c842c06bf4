// The viewer control's file work on the window side, without a toolkit:
// temporary documents in a private folder of the user, copying or moving a
// finished document to the place the user chose without ever losing the file
// that was there, output files, and the rules of the save dialog (file
// types, title, the offered folder and its "always" choice).
//
// Results are errno values, 0 for success, as IUserView's file operations
// answer them.
#pragma once

#include "resources/string_ids.h"
#include "viewer_control/string_slot.h"
#include "viewer_control/user_view.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Environment;
}

namespace viewer {

// Temporary documents: "t<hex>.mtd" in the user's own folder below the
// temporary folder. A taken name is left alone and the number 13 higher is
// tried next.
inline constexpr const char* kTempFolderPrefix = "velmora-viewer-";
inline constexpr const char* kTempNamePrefix = "t";
inline constexpr const char* kTempNameSuffix = ".mtd";
inline constexpr uint32_t kTempNameStep = 13;
inline constexpr int kTempNameAttempts = 9999;

// The folder for this user's temporary documents below `base`: made 0700, or
// an existing one of this user (not a link) tightened to 0700. EACCES for a
// folder that belongs to someone else or is a link.
int PrivateTempFolder(const std::filesystem::path& base, std::filesystem::path& folder);

// "t%x.mtd" of the number.
std::string TempFileName(uint32_t number);

// Creates a new temporary document in the private folder below `base`
// (Environment::Temp() when empty): never an existing file, never through a
// link, readable by the user alone. `path` holds the last name tried.
int CreateTempFile(StringSlot& path, FileHandle& handle, uint32_t number, const std::filesystem::path& base = {});

// Moves (one rename) or copies `source` to `destination`. Across file systems
// the copy is written beside the destination, synced and renamed over it, and
// only then is a moved source removed: a failure leaves the destination as it
// was and the source in place. A destination that is the source is left as it
// is. The destination gets the ordinary mode of a new file of the user.
int CopyOrMoveFile(const std::string& source, const std::string& destination, bool move);

// Opens `path` for writing from its start, made when missing: only a regular
// file (links followed), never a pipe or device.
int CreateOutputFile(const std::string& path, FileHandle& handle);
// Writes all `count` bytes.
int WriteToFile(FileHandle handle, const void* data, std::size_t count);
int RemoveFile(const std::string& path);
// An invalid handle answers 0.
int CloseFile(FileHandle handle);

// ---------------------------------------------------------------- save dialog

inline constexpr const char* kSaveFolderName = "Velmora";
inline constexpr const char* kSampleFolderName = "Samples";

struct SaveFileType {
    const char* description;
    const char* pattern;
};
inline constexpr SaveFileType kGuitarFileType{"Fret Sage session (*.fsx)", "*.fsx"};
inline constexpr SaveFileType kScoreFileType{"Digital sheet music (*.mtd)", "*.mtd"};
inline constexpr SaveFileType kAllFilesType{"All files", "*.*"};

// Dialog titles by kind of document are cut to this length.
inline constexpr std::size_t kSaveTitleLimit = 47;

// A product number of a guitar lesson begins with "gt" in either case.
bool IsGuitarProductNumber(std::string_view productNumber);

// What the save dialog offers, decided before it opens.
struct SaveDialogPlan {
    std::vector<SaveFileType> types;       // in the order shown
    std::string defaultExtension;          // "fsx" or "mtd", without the dot
    unsigned titleId = platform::kIdsSavePurchasedTitle;
    std::filesystem::path offeredFolder;   // the folder of the "always" choice; empty when none
    bool always = false;                   // the "always" box starts checked
    std::filesystem::path startFolder;     // where the dialog opens; empty: its own choice
    std::vector<std::filesystem::path> madeFolders; // made now for the dialog, outer first
};

// `remember` is IUserView::AskSaveFileName's folder choice on entry (1 when
// `rememberedFolder` is given); `guitarProduct` follows the product number,
// `guitarDocument` the page table's guitar flag. Missing folders of the
// offered place below the documents folder are made here.
SaveDialogPlan PlanSaveDialog(bool sample, int remember, const std::string& rememberedFolder, bool guitarProduct,
                              bool guitarDocument, const platform::Environment& environment);

// After the dialog: removes the folders made for it unless the chosen file
// lies in them (or they cannot be removed: not empty), and answers the folder
// choice to give back: `always` (1 or 0) when it was changed during the
// dialog or a made folder stays, else 2. `chosenPath` is empty when the user
// cancelled.
int FinishSaveDialog(const SaveDialogPlan& plan, const std::string& chosenPath, bool always, bool changed);

// The offset of the file name in a chosen path (after its last "/").
std::size_t FileNameOffset(const std::string& path);

// The path with ".extension" added when its file name has no extension.
std::string WithDefaultExtension(const std::string& path, std::string_view extension);

// The "always" box for the dialog's current folder: checked when it is the
// offered folder; enabled only when the desktop folder is known and is not
// the current folder. An unreadable (empty) current folder clears and
// disables it.
struct AlwaysBoxState {
    bool checked = false;
    bool enabled = false;
};
AlwaysBoxState AlwaysBoxFor(const std::filesystem::path& currentFolder, const std::filesystem::path& offeredFolder,
                            const std::filesystem::path& desktopFolder);

} // namespace viewer
