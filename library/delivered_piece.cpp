// Storing a delivered piece in the save folder.
#include "library/delivered_piece.h"

#include "library/any_face_usable.h"
#include "library/download_file_name.h"
#include "library/score_file_check.h"
#include "platform/resources.h"
#include "score/document/mtdfile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace library {

using score::FontAvailability;
using score::MtdFile;

namespace fs = std::filesystem;

namespace {

// When set, this replaces both kinds of rename in MoveInto, the new-file one and the replacing
// one.
int (*g_renameHook)(const char*, const char*, bool) = nullptr;

// The record of a whole score with a first page and a product number.
std::unique_ptr<CFileStoreInfo> ReadPiece(const fs::path& path, std::string* fileName)
{
    // An exception while reading counts the same as a failed check, a missing first page or an
    // unfilled record: null. fileName is written only on success.
    try {
        AnyFaceUsable faces;
        MtdFile score;
        score.SetFontAvailability(&faces);
        if (!ValidateScoreFile(score, path) || !score.GetPage(0))
            return nullptr;
        auto record = std::make_unique<CFileStoreInfo>();
        if (!record->FillFromScore(&score, path.string()))
            return nullptr;
        if (fileName)
            *fileName = MakeDownloadFileName(&score);
        return record;
    } catch (const std::exception&) {
        return nullptr;
    }
}

enum class Occupant { kNone, kSamePiece, kOther };

// What holds `path`: only a regular file (not a link) that is a score of
// `productNumber` may be replaced.
Occupant Examine(const fs::path& path, const std::string& productNumber)
{
    struct stat info {};
    // lstat does not follow a link, so a link is seen as a non-regular file. Any stat error other
    // than ENOENT counts as occupied.
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? Occupant::kNone : Occupant::kOther;
    if (!S_ISREG(info.st_mode))
        return Occupant::kOther;
    std::unique_ptr<CFileStoreInfo> existing = ReadPiece(path, nullptr);
    return existing && existing->PPN == productNumber ? Occupant::kSamePiece : Occupant::kOther;
}

// One rename; a new file never replaces one that appeared meanwhile.
int MoveInto(const fs::path& from, const fs::path& to, bool replace)
{
    if (g_renameHook)
        return g_renameHook(from.c_str(), to.c_str(), replace);
    if (replace)
        return ::rename(from.c_str(), to.c_str());
    // RENAME_NOREPLACE fails with EEXIST when a file appeared after Examine looked.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only EINVAL or ENOSYS, an unsupported flag or call, fall back to link. Any other failure
    // leaves errno for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a link never replaces either.
    if (::link(from.c_str(), to.c_str()) != 0)
        return -1;
    ::unlink(from.c_str());
    return 0;
}

std::string Formatted(const std::string& format, const fs::path& path)
{
    char text[PATH_MAX + 128];
    std::snprintf(text, sizeof text, format.c_str(), path.c_str());
    return text;
}

} // namespace

fs::path GetDownloadTargetPath(const fs::path& saveFolder, std::string_view productNumber)
{
    if (saveFolder.empty() || !IsSafeProductFileName(productNumber))
        return {};
    // Example: product number g12 in folder F gives F/~g12.fsx, and P5 gives F/~P5.mtd.
    const bool lesson = productNumber[0] == 'G' || productNumber[0] == 'g';
    return saveFolder / (std::string(kDownloadPrefix) + std::string(productNumber) +
                         (lesson ? kLessonExtension : kScoreExtension));
}

StoredPiece StoreDownloadedFile(const fs::path& downloaded, std::string_view productNumber)
{
    StoredPiece piece;
    std::string name;
    piece.record = ReadPiece(downloaded, &name);
    if (!piece.record) {
        ::unlink(downloaded.c_str());
        piece.status = kFetchInvalidData;
        piece.stateText = kTextFileDataInvalid;
        piece.reason = kReasonInvalidData;
        return piece;
    }
    // The readable name, else the product number; never the folder itself,
    // and never a name that passes for a temporary.
    while (!name.empty() && name.front() == kDownloadPrefix[0])
        name.erase(0, 1);
    // Example: a piece named ~~Song.mtd loses both tildes. A name left empty or starting with a
    // dot becomes the product number plus the temporary's extension, such as P5.mtd.
    if (name.empty() || name.front() == '.')
        name = std::string(productNumber) + downloaded.extension().string();
    fs::path target = downloaded.parent_path() / name;

    // Leaves the temporary in place and the status unchanged; only the text and the error number
    // are set.
    auto renameFailed = [&](int error, const fs::path& shown) {
        piece.record.reset();
        piece.stateText = Formatted(platform::ResourceText(platform::kIdsCannotRename), shown);
        piece.errorNumber = error;
        return std::move(piece);
    };
    // Deletes the temporary and leaves whatever holds the target untouched.
    auto cannotReplace = [&](int error) {
        ::unlink(downloaded.c_str());
        piece.record.reset();
        piece.status = kFetchCannotReplace;
        piece.stateText = Formatted(platform::ResourceText(platform::kIdsCannotOverwrite), target);
        piece.errorNumber = error;
        piece.reason = kReasonTargetExists;
        return std::move(piece);
    };

    bool distinct = false;
    // A name taken between the look and the rename is looked at again.
    for (int round = 0; round < 4; ++round) {
        if (target.native().size() >= PATH_MAX)
            return renameFailed(ENAMETOOLONG, target);
        // The temporary's own path counts as foreign, so it is never renamed onto itself.
        const Occupant occupant = target == downloaded ? Occupant::kOther : Examine(target, piece.record->PPN);
        if (occupant == Occupant::kNone) {
            if (MoveInto(downloaded, target, false) == 0) {
                piece.copyKind = kCopyNewFile;
                break;
            }
            // EEXIST means the name was taken after the look, so the next round examines it again.
            if (errno == EEXIST)
                continue;
            return renameFailed(errno, target);
        }
        if (occupant == Occupant::kSamePiece) {
            if (MoveInto(downloaded, target, true) == 0) {
                piece.copyKind = kCopyReplaced;
                break;
            }
            return cannotReplace(errno);
        }
        // Only one distinct name is tried. Finding something foreign there too gives up.
        if (distinct)
            return cannotReplace(EEXIST);
        const fs::path other = MakeDistinctFileName(target, productNumber);
        if (other.empty())
            return renameFailed(ENAMETOOLONG, target);
        target = other;
        distinct = true;
    }
    // Four rounds all lost to EEXIST leave copyKind unset and end as a rename failure.
    if (piece.copyKind == kCopyNotYet)
        return renameFailed(EEXIST, target);
    piece.status = kFetchStored;
    piece.finalPath = target;
    piece.record->Path = target.string();
    return piece;
}

void SetRenameHookForTesting(int (*hook)(const char* from, const char* to, bool replace))
{
    g_renameHook = hook;
}

} // namespace library
