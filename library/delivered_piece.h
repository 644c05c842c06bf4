// One delivered piece on its way into the save folder: the temporary file
// it is written to, the checks that it is a score, its final name, and the
// single rename that puts it there. Names from the service never carry a
// path part, a link is never followed, and a file is only ever replaced by
// a newer copy of the same piece.
#pragma once

#include "library/fetch_set.h"
#include "library/file_store_info.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace library {

// The prefix of a piece's temporary name in the save folder.
inline constexpr const char* kDownloadPrefix = "~";
inline constexpr const char* kScoreExtension = ".mtd";
inline constexpr const char* kLessonExtension = ".fsx";

// Texts of a piece that could not be stored.
inline constexpr const char* kTextBadProductNumber = "Product number unusable as a file name";
inline constexpr const char* kTextCreateFailed = "Error %d creating file %s (%s)";
inline constexpr const char* kTextFileDataInvalid = "File data invalid";
// Reasons sent back to the service.
inline constexpr const char* kReasonInvalidData = "Invalid MTD data";
inline constexpr const char* kReasonTargetExists = "Target Exists";
// Failure codes of a confirmation.
inline constexpr int kConfirmFailInvalid = 11;
inline constexpr int kConfirmFailOther = 5;

// The first name of a piece's temporary file (DownloadScratch): the
// folder, "~", the product number and ".fsx" for a lesson (a product number
// starting with "G"), else ".mtd". Empty when the product number may not
// stand in a file name.
std::filesystem::path GetDownloadTargetPath(const std::filesystem::path& saveFolder, std::string_view productNumber);

// What became of a delivered piece, and what its confirmation says.
struct StoredPiece {
    std::int32_t status = 0;          // kFetch*
    std::int32_t copyKind = 0;        // kCopy*
    std::filesystem::path finalPath;  // where it now is (with kFetchStored)
    std::unique_ptr<CFileStoreInfo> record;
    std::string stateText;            // the song's text when it failed
    int errorNumber = 0;              // the system's, for the confirmation
    std::string reason;               // for the confirmation
};

// Checks the delivered file at `downloaded` (a DownloadScratch), names it
// from its piece information (never with the "~" of a temporary) and moves
// it into place with one rename:
//  - not a score, no page, or no product number: deleted, kFetchInvalidData;
//  - no file of that name: stored as a new file;
//  - a score of the same product number there: replaced (kCopyReplaced);
//  - anything else there (another piece, a folder, a link, damage): the
//    name gets "_" and `productNumber`, and the same rules apply to it once;
//    a name taken again by something else is kFetchCannotReplace (the
//    temporary is deleted, the file there is untouched);
//  - a rename that fails, or a name too long: the temporary stays and the
//    status stays kFetchNotYet.
StoredPiece StoreDownloadedFile(const std::filesystem::path& downloaded, std::string_view productNumber);

// Tests: stands in for rename(2) of a new or a replacing file.
void SetRenameHookForTesting(int (*hook)(const char* from, const char* to, bool replace));

} // namespace library
