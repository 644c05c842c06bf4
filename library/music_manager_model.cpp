// Filling the library: records from score files, folder scans, the download
// log and the places music is usually kept.
#include "library/music_manager_model.h"

#include "common/data_folders.h"
#include "common/download_log_format.h"
#include "common/file_names.h"
#include "common/file_routines.h"
#include "common/settings.h"
#include "library/any_face_usable.h"
#include "library/score_file_check.h"
#include "platform/environment.h"
#include "platform/file_access.h"
#include "platform/resources.h"
#include "score/document/mtdfile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace library {

using score::FontAvailability;
using score::MtdFile;

namespace fs = std::filesystem;

namespace {

// A score or lesson file; a delivery's temporary ("~" first) never counts.
bool IsScoreFileName(const std::string& name)
{
    // A name of four characters or fewer has nothing before the extension, so ".mtd" alone is
    // refused.
    if (name.size() <= 4 || name.front() == '~')
        return false;
    std::string extension = name.substr(name.size() - 4);
    // Only the extension is folded, ASCII only, so "SONG.MTD" and "Song.Fsx" count.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".mtd" || extension == ".fsx";
}

std::string ReadFolderSetting(common::MusicFolder folder)
{
    // A folder that is not set gives an empty path; LocateExistingMusic normalizes it and passes
    // it to DirectoryExists like any other.
    return common::ViewerSettings().Folder(folder).value_or(std::string());
}

// The quoted path of a line for a full or a free document.
std::optional<std::string> DownloadLogPath(const char* line)
{
    // The line must begin with the full or the free kind's prefix; other kinds are ignored.
    if (std::strncmp(line, common::kDownloadLogKinds[common::kDownloadLogKindFull],
                     common::kDownloadLogKindLength) != 0 &&
        std::strncmp(line, common::kDownloadLogKinds[common::kDownloadLogKindFree],
                     common::kDownloadLogKindLength) != 0)
        return std::nullopt;
    const char* open = std::strchr(line, common::kDownloadLogPathQuote);
    // The path is the text between the first quote and the next one. A line with a single quote
    // gives nothing, and two quotes side by side give an empty path.
    const char* close = open ? std::strchr(open + 1, common::kDownloadLogPathQuote) : nullptr;
    if (!close)
        return std::nullopt;
    return std::string(open + 1, close);
}

} // namespace

bool GetLibraryListPath(fs::path& path)
{
    return common::GetDataFolderPath(false, path, common::file_names::kLibraryList, true);
}

// With no host, calls go to defaultHost_, whose methods do nothing, so host_ is never null.
MusicManagerModel::MusicManagerModel(MusicManagerHost* host) : host_(host ? host : &defaultHost_) {}

MusicManagerModel::~MusicManagerModel()
{
    // Groups point at the library's records.
    groups_.Clear();
}

void MusicManagerModel::SetHost(MusicManagerHost* host)
{
    host_ = host ? host : &defaultHost_;
}

void MusicManagerModel::ClearLibraryRows()
{
    groups_.Clear();
    sheetMusicRows_.clear();
    sampleRows_.clear();
}

void MusicManagerModel::RebuildLibraryRows()
{
    // Groups and rows are built again from scratch. Removed records get no row; samples get a My
    // Samples row, and the rest join groups, each new group getting a My Sheet Music row.
    ClearLibraryRows();
    for (CFileStoreInfo* record : library_)
        if (record->ProductStatus != kProductStatusRemoved)
            ShowAddedRecord(record);
    // Each piece shows (and opens) the record the user last chose for it.
    bool reselected = false;
    for (int index = 0; index < groups_.Count(); ++index) {
        CFileInfoGroup* group = groups_.At(index);
        const int chosen = group->GetDefault();
        // A default below 0 means the group has none. A group whose Select succeeds may now show a
        // different record from the one its row was built from.
        if (chosen >= 0 && group->Select(chosen))
            reselected = true;
    }
    // The My Sheet Music rows were made before the reselection, so their cells are remade from the
    // groups; the sample rows do not depend on groups and are kept.
    if (reselected) {
        sheetMusicRows_.clear();
        for (int index = 0; index < groups_.Count(); ++index)
            AppendSheetMusicRow(index);
    }
}

void MusicManagerModel::AppendSampleRow(int libraryIndex)
{
    // Column 0 is left empty, so cell column+1 holds data column column. Product types are
    // numbered from 1, so type 1 shows image 0.
    GridRow row(CFileInfoList::GetSampleColumnCount() + 1);
    row.itemData = libraryIndex;
    for (int column = 0; column < CFileInfoList::GetSampleColumnCount(); ++column)
        row.cells[static_cast<std::size_t>(column + 1)] = library_.GetSampleCellText(libraryIndex, column);
    row.images[1] = library_.At(libraryIndex)->ProductType - 1;
    sampleRows_.push_back(std::move(row));
}

void MusicManagerModel::AppendSheetMusicRow(int groupIndex)
{
    GridRow row(CFileInfoGroupList::GetColumnCount() + 1);
    row.itemData = groupIndex;
    for (int column = 0; column < CFileInfoGroupList::GetColumnCount(); ++column)
        row.cells[static_cast<std::size_t>(column + 1)] = groups_.GetCellText(groupIndex, column);
    row.images[1] = groups_.At(groupIndex)->GetProductType() - 1;
    sheetMusicRows_.push_back(std::move(row));
}

int MusicManagerModel::MakeLibraryRecord(const fs::path& path, std::unique_ptr<CFileStoreInfo>* record)
{
    if (!record)
        return kRecordNotAScore;
    // Cleared first, so every return but the last success leaves *record null.
    record->reset();
    try {
        AnyFaceUsable faces;
        MtdFile score;
        score.SetFontAvailability(&faces);
        // A record needs the score's description alone: a first page that
        // does not unpack is reported when the score is opened.
        bool firstPage = false;
        // A file that is not a readable score is refused.
        if (!ReadScoreFileDescription(score, path, &firstPage))
            return kRecordNotAScore;
        // Result 0 with no record. Callers must test the pointer as well as the result.
        if (!firstPage)
            return 0;
        auto made = std::make_unique<CFileStoreInfo>();
        if (!made->FillFromScore(&score, path.string()))
            return kRecordNotAScore;
        *record = std::move(made);
        return 0;
    } catch (const std::exception&) {
        return kRecordReadFailed;
    }
}

int MusicManagerModel::ShowAddedRecord(CFileStoreInfo* record)
{
    if (!record)
        return -1;
    if (record->ProductStatus == kProductStatusSample) {
        // A sample's row keeps its library index, so the record must already be in library_;
        // otherwise it gets no row and -1.
        const int index = library_.IndexOf(record);
        if (index < 0)
            return -1;
        AppendSampleRow(index);
        return static_cast<int>(sampleRows_.size()) - 1;
    }
    // Only a new group adds a row. A record that joins an existing group leaves the rows
    // unchanged.
    if (groups_.AddRecord(record) == kGroupMade)
        AppendSheetMusicRow(groups_.Count() - 1);
    return 0;
}

bool MusicManagerModel::AddFileToLibrary(const fs::path& path)
{
    std::unique_ptr<CFileStoreInfo> record;
    if (MakeLibraryRecord(path, &record) != 0 || !record)
        return false;
    // The raw pointer is taken before Add receives the owning pointer, so the record can still be
    // shown after the library holds it.
    CFileStoreInfo* added = record.get();
    if (!library_.Add(record))
        return false;
    ShowAddedRecord(added);
    return true;
}

int MusicManagerModel::ScanFolder(const fs::path& folder, int countSoFar, FolderScanCounts* counts)
{
    FolderScanCounts seen;
    std::error_code ec;
    // Subfolders are skipped, so the scan covers one level only. A folder that cannot be opened
    // gives 0 and leaves *counts untouched.
    fs::directory_iterator entries(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return 0;
    int found = 0;
    int files = 0;
    for (auto it = entries; it != fs::directory_iterator(); it.increment(ec)) {
        // Stops at an iteration error or once the abort event is signaled; what was added so far
        // stays and is counted.
        if (ec || common::IsEventSignaled(abort_))
            break;
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        const fs::path path = it->path();
        const bool isScore = IsScoreFileName(path.filename().string());
        // A score whose path string is already in the library counts as already listed and is not
        // read again.
        if (isScore && library_.FindByPath(path.string()) >= 0) {
            ++seen.alreadyListed;
        } else if (isScore) {
            std::unique_ptr<CFileStoreInfo> record;
            bool added = false;
            if (MakeLibraryRecord(path, &record) == 0 && record) {
                CFileStoreInfo* shown = record.get();
                if (library_.Add(record)) {
                    added = true;
                    ++found;
                    ShowAddedRecord(shown);
                    char text[64];
                    // The status shows a running total across scans: with countSoFar 12 and this
                    // folder's third addition, it reads "Found 15 sheetmusic files".
                    std::snprintf(text, sizeof text, kStatusFound, countSoFar + found);
                    host_->SetStatusText(text);
                    host_->UpdateWindow();
                }
            }
            // Covers a file that is not a score, a read failure, a score with no pages (result 0
            // without a record) and a record the library refused.
            if (!added)
                ++seen.notAdded;
        }
        // Every entry that is not a directory counts toward the pump, score or not, so the window
        // stays responsive in large folders.
        if (++files % kScanPumpInterval == 0)
            host_->PumpMessages();
    }
    seen.added = found;
    if (counts)
        *counts = seen;
    return found;
}

// Counts {1, 2, 0} give "1 piece was added to your sheet music list." and then "2 were already in
// the list." on a new line.
std::string MusicManagerModel::FolderScanReport(const FolderScanCounts& counts)
{
    if (counts.added + counts.alreadyListed + counts.notAdded == 0)
        return "No sheet music files were found in that folder.";
    std::string text = std::to_string(counts.added) +
                       (counts.added == 1 ? " piece was" : " pieces were") + " added to your sheet music list.";
    if (counts.alreadyListed > 0)
        text += "\n" + std::to_string(counts.alreadyListed) +
                (counts.alreadyListed == 1 ? " was" : " were") + " already in the list.";
    if (counts.notAdded > 0)
        text += "\n" + std::to_string(counts.notAdded) +
                (counts.notAdded == 1 ? " file was" : " files were") +
                " not added: not readable sheet music, or without the piece's information.";
    return text;
}

void MusicManagerModel::ReadDownloadLog()
{
    fs::path log;
    if (!common::GetDataFolderPath(false, log, common::file_names::kDownloadLog, false))
        return;
    // A missing data folder or an unreadable log adds nothing.
    const int fd = platform::OpenForReading(log);
    if (fd < 0)
        return;
    // One byte is added for the terminating null.
    char line[kDownloadLogLineBytes + 1];
    // At most kDownloadLogMaxLines lines are read. Each full or free line's file is added;
    // failures are ignored, and these additions do not count in the scans' total.
    for (int n = 0; n < kDownloadLogMaxLines && common::ReadLineFromFile(fd, line, sizeof line); ++n)
        if (auto path = DownloadLogPath(line))
            AddFileToLibrary(*path);
    ::close(fd);
}

int MusicManagerModel::LocateExistingMusic()
{
    fs::path faves = ReadFolderSetting(common::MusicFolder::kOwn);
    fs::path samples = ReadFolderSetting(common::MusicFolder::kSamples);
    host_->SetStatusText(kStatusLocating);

    ReadDownloadLog();

    int found = 0;
    // An empty path or a folder that does not exist is cleared. That lets the documents checks
    // below scan their subfolders whenever the setting gave no usable folder.
    for (fs::path* folder : {&faves, &samples}) {
        *folder = folder->lexically_normal();
        // A trailing separator leaves an empty file name: "C:/Music/" becomes "C:/Music".
        if (folder->has_filename() == false && folder->has_parent_path())
            *folder = folder->parent_path();
        if (!common::DirectoryExists(*folder))
            folder->clear();
        else
            found += ScanFolder(*folder, found);
    }

    fs::path documents;
    if (common::QuerySpecialFolderPath(common::kCsidlPersonal, documents) && !documents.empty()) {
        found += ScanFolder(documents, found);
        const fs::path music = documents / kMusicSubfolder;
        // A documents subfolder is skipped when it is the same folder as the saved one, which was
        // already scanned.
        if (faves.empty() || !common::IsSameFile(music, faves))
            found += ScanFolder(music, found);
        const fs::path sampleFolder = documents / kSamplesSubfolder;
        if (samples.empty() || !common::IsSameFile(sampleFolder, samples))
            found += ScanFolder(sampleFolder, found);
    }

    fs::path desktop;
    if (common::QuerySpecialFolderPath(common::kCsidlDesktopDirectory, desktop) && !desktop.empty())
        found += ScanFolder(desktop, found);

    std::string lastRecentFolder;
    const common::RecentFileSettings recentFiles;
    for (int n = 0; n < common::kRecentFileCount; ++n) {
        const std::string file = recentFiles.File(n);
        // The folder is the text before the last '/'. Entries without one are skipped, as are
        // folders that start with a backslash.
        const std::size_t slash = file.rfind('/');
        if (slash == std::string::npos)
            continue;
        const std::string folder = file.substr(0, slash);
        // Only a folder equal to the previous entry's is skipped; a repeat further apart is
        // scanned again, and its files then count as already listed.
        if (folder.empty() || folder == lastRecentFolder || folder[0] == '\\')
            continue;
        lastRecentFolder = folder;
        found += ScanFolder(folder, found);
    }

    const fs::path& program = platform::Environment::Current().ProgramDataDir();
    if (!program.empty())
        found += ScanFolder(program, found);

    // The status line returns to its idle prompt once all scans finish.
    host_->ShowIdleStatus();
    return found;
}

int MusicManagerModel::UpgradeLibraryRecords()
{
    // The paths are copied first because Clear drops the records. The groups and rows, which point
    // at those records, are cleared before the library.
    std::vector<std::string> paths;
    for (const CFileStoreInfo* record : library_)
        paths.push_back(record->Path);
    ClearLibraryRows();
    library_.Clear();
    int taken = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::unique_ptr<CFileStoreInfo> record;
        // A path whose file is gone, has no pages, or is refused drops out silently. Rows are not
        // rebuilt here, so callers rebuild them afterwards.
        if (MakeLibraryRecord(paths[i], &record) == 0 && record && library_.Add(record)) {
            ++taken;
            char text[64];
            std::snprintf(text, sizeof text, kStatusUpgrading, taken);
            host_->SetStatusText(text);
            host_->UpdateWindow();
        }
        // i starts at 0, so the messages are pumped before the first file and then after every
        // 25th.
        if (i % kScanPumpInterval == 0)
            host_->PumpMessages();
    }
    return taken;
}

bool MusicManagerModel::ChooseFolder(fs::path& folder)
{
    return common::BrowseForFolder(nullptr, folder, platform::ResourceText(platform::kIdsSaveFolderPrompt));
}

bool MusicManagerModel::SetBusy(bool busy)
{
    // Asking for the current state changes nothing; when busy, the overlay is brought back to the
    // top and false is returned.
    if (busy == busy_) {
        if (busy_)
            host_->RaiseBusyOverlay();
        return !busy_;
    }
    if (busy) {
        // Drops are refused before the overlay appears and accepted again only after it is hidden,
        // so no file arrives while the state is changing.
        host_->AcceptDroppedFiles(false);
        host_->ShowBusyOverlay(true);
    } else {
        host_->ShowBusyOverlay(false);
        host_->AcceptDroppedFiles(true);
    }
    busy_ = busy;
    return !busy_;
}

} // namespace library
