// The Save command and the questions and files that go with saving.
#include "viewer_control/save_commands.h"

#include "common/download_log_format.h"
#include "common/file_names.h"
#include "common/registry_key.h"
#include "resources/string_ids.h"
#include "viewer_control/download_log.h"
#include "viewer_control/report_bits.h"
#include "viewer_control/save_name.h"

#include <algorithm>
#include <optional>

namespace viewer {

int SaveCommands::CreateTempFile(uint32_t extra)
{
    if (!parts_.view)
        return -1;
    FileHandle handle = kInvalidFile;
    int code = parts_.view->CreateTempFile(parts_.fileName, handle, extra + parts_.tempNameSeed());
    parts_.save.SetFile(code == 0 ? handle : kInvalidFile);
    return code;
}

bool SaveCommands::AskSaveElsewhere(int code)
{
    return parts_.view && parts_.view->AskSaveElsewhere(code, parts_.save.Path().Text());
}

void SaveCommands::Save()
{
    if (parts_.save.FileOpen() || !parts_.view)
        return;
    if (parts_.view->IsProtectedMode() && !parts_.save.SavedPath().IsSet()) {
        int code = CreateTempFile(0);
        if (code != 0) {
            parts_.view->ShowFileError(code, parts_.fileName.Text(), platform::kIdsNoTempFile);
            parts_.fileName.Unset();
            return;
        }
        parts_.requests.SetKind(kRequestSampleForSaving);
        if (parts_.refetch(kRequestSampleForSaving))
            parts_.save.SetState(kSaveKeeping);
        return;
    }
    for (;;) {
        if (!ChooseSaveName(KindOfDocument(parts_.reader) != kDocumentFull))
            return;
        int code = 0;
        if (parts_.save.SavedPath().IsSet()) {
            if (parts_.save.SavedPath().Value() == parts_.save.Path().Value())
                return;
            code = parts_.view->CopyOrMoveFile(
                parts_.save.SavedPath().Value(), parts_.save.Path().Value(), !parts_.save.KeepFile());
            if (code == 0) {
                parts_.save.SetKeepFile(true);
                WriteLogLine();
                return;
            }
        } else {
            FileHandle handle = kInvalidFile;
            code = parts_.view->CreateOutputFile(parts_.save.Path().Value(), handle);
            if (code == 0) {
                parts_.save.SetFile(handle);
                parts_.save.SetKeepFile(true);
                parts_.requests.SetKind(kRequestSampleForSaving);
                parts_.refetch(kRequestSampleForSaving);
                if (!parts_.save.FileOpen())
                    parts_.save.Path().Unset();
                return;
            }
            parts_.save.SetFile(kInvalidFile);
        }
        if (!AskSaveElsewhere(code)) {
            parts_.save.Path().Unset();
            parts_.addEventBits(kEventSaveError);
            return;
        }
        parts_.save.Path().Unset();
    }
}

void SaveCommands::WriteLogLine()
{
    parts_.save.SavedPath() = parts_.save.Path();
    if (!parts_.view)
        return;
    const std::optional<std::string> line
        = FormatDownloadLogLine(std::clamp<int32_t>(KindOfDocument(parts_.reader), 0, 3), parts_.clock->UnixSeconds(),
            parts_.save.SavedPath().Value());
    if (!line) // a path that could forge a line of the log is not logged
        return;
    parts_.view->AppendLogLine(*line, common::file_names::kDownloadLog, common::kDownloadLogHeader);
}

void SaveCommands::SaveAsLoop()
{
    int32_t kind = parts_.requests.Kind();
    bool sample = (kind == kRequestSampleForSaving || kind == kRequestSampleForPlaying)
        && KindOfDocument(parts_.reader) == kDocumentSample;
    for (;;) {
        if (ChooseSaveName(sample)) {
            int code = parts_.view->CopyOrMoveFile(parts_.fileName.Value(), parts_.save.Path().Value(), true);
            if (code == 0) {
                WriteLogLine();
                parts_.save.SetKeepFile(true);
                parts_.save.Path().Unset();
                return;
            }
            bool again = AskSaveElsewhere(code);
            parts_.save.Path().Unset();
            if (again)
                continue;
            // Declined: the temporary copy stays the document's file.
        } else if (!sample && parts_.ask(platform::kIdsSaveNow)) {
            continue;
        }
        parts_.addEventBits(kEventDeclinedSave);
        parts_.save.SavedPath() = parts_.fileName;
        return;
    }
}

bool SaveCommands::ChooseSaveName(bool sample)
{
    if (!parts_.view)
        return false;
    std::string name = SuggestedSaveName([this](uint32_t tag) { return parts_.reader.GetInfo(tag); }, parts_.title());

    const char* folderName = sample ? common::settings_keys::kSamples : common::settings_keys::kFavourites;
    std::string remembered;
    bool found = parts_.settings->ReadFolder(folderName, remembered);
    int remember = found ? 1 : 0;
    std::string path = name;
    size_t folderLength = 0;
    if (!parts_.view->AskSaveFileName(sample, remember, path, folderLength, remembered))
        return false;
    parts_.save.Path().Set(path);
    if (folderLength > 0 && folderLength <= path.size() && remember != 2) {
        std::string folder = path.substr(0, folderLength);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder != remembered && remember)
            parts_.settings->WriteFolder(folderName, folder);
        else if (folder == remembered && !remember)
            parts_.settings->DeleteFolder(folderName);
    }
    return parts_.save.Path().IsSet();
}

} // namespace viewer
