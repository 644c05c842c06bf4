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

// Returns -1 without a view. The name seed is `extra` plus the context's seed. On any error the
// save file is set to kInvalidFile, so FileOpen reflects only a successful create.
int SaveCommands::CreateTempFile(uint32_t extra)
{
    if (!context_.view)
        return -1;
    FileHandle handle = kInvalidFile;
    int code = context_.view->CreateTempFile(context_.fileName, handle, extra + context_.tempNameSeed());
    context_.save.SetFile(code == 0 ? handle : kInvalidFile);
    return code;
}

bool SaveCommands::AskSaveElsewhere(int code)
{
    return context_.view && context_.view->AskSaveElsewhere(code, context_.save.Path().Text());
}

void SaveCommands::Save()
{
    if (context_.save.FileOpen() || !context_.view)
        return;
    // In protected mode, a document not yet saved is fetched again into a temporary file. The
    // keeping state is set only when the refetch reports success.
    if (context_.view->IsProtectedMode() && !context_.save.SavedPath().IsSet()) {
        int code = CreateTempFile(0);
        if (code != 0) {
            context_.view->ShowFileError(code, context_.fileName.Text(), platform::kIdsNoTempFile);
            // On failure the error is shown under the document's file name, and that name is then
            // dropped.
            context_.fileName.Unset();
            return;
        }
        context_.requests.SetKind(kRequestSampleForSaving);
        if (context_.refetch(kRequestSampleForSaving))
            context_.save.SetState(kSaveKeeping);
        return;
    }
    // The loop asks for a name again after each failed copy or create. It ends on success, when no
    // name is chosen, or when the user declines to try elsewhere.
    for (;;) {
        // Sample, trial and free documents all pass true here, so only a full document uses the
        // favourites folder.
        if (!ChooseSaveName(KindOfDocument(context_.reader) != kDocumentFull))
            return;
        int code = 0;
        if (context_.save.SavedPath().IsSet()) {
            // Choosing the path already saved to does nothing.
            if (context_.save.SavedPath().Value() == context_.save.Path().Value())
                return;
            // An earlier saved copy is reused, with the third argument the negation of KeepFile.
            // After success the file is kept and logged.
            code = context_.view->CopyOrMoveFile(
                context_.save.SavedPath().Value(), context_.save.Path().Value(), !context_.save.KeepFile());
            if (code == 0) {
                context_.save.SetKeepFile(true);
                WriteLogLine();
                return;
            }
        } else {
            FileHandle handle = kInvalidFile;
            // Without a saved copy, a new output file is opened and the document is fetched into
            // it. If the fetch leaves no open file, the chosen path is dropped.
            code = context_.view->CreateOutputFile(context_.save.Path().Value(), handle);
            if (code == 0) {
                context_.save.SetFile(handle);
                context_.save.SetKeepFile(true);
                context_.requests.SetKind(kRequestSampleForSaving);
                context_.refetch(kRequestSampleForSaving);
                if (!context_.save.FileOpen())
                    context_.save.Path().Unset();
                return;
            }
            context_.save.SetFile(kInvalidFile);
        }
        // Any failure asks whether to save elsewhere. Declining records kEventSaveError and ends
        // the save.
        if (!AskSaveElsewhere(code)) {
            context_.save.Path().Unset();
            context_.addEventBits(kEventSaveError);
            return;
        }
        context_.save.Path().Unset();
    }
}

void SaveCommands::WriteLogLine()
{
    // The saved path is updated before the view check, so it changes even when nothing is logged.
    context_.save.SavedPath() = context_.save.Path();
    if (!context_.view)
        return;
    // The kind is clamped to 0..3 for the log format.
    const std::optional<std::string> line
        = FormatDownloadLogLine(std::clamp<int32_t>(KindOfDocument(context_.reader), 0, 3),
            context_.clock->UnixSeconds(), context_.save.SavedPath().Value());
    if (!line) // a path that could forge a line of the log is not logged
        return;
    context_.view->AppendLogLine(*line, common::file_names::kDownloadLog, common::kDownloadLogHeader);
}

void SaveCommands::SaveAsLoop()
{
    int32_t kind = context_.requests.Kind();
    // Only a sample request that yielded a sample document uses the samples folder and skips the
    // save-now question.
    bool sample = (kind == kRequestSampleForSaving || kind == kRequestSampleForPlaying)
        && KindOfDocument(context_.reader) == kDocumentSample;
    for (;;) {
        if (ChooseSaveName(sample)) {
            // The temporary document file is copied to the chosen path.
            int code = context_.view->CopyOrMoveFile(context_.fileName.Value(), context_.save.Path().Value(), true);
            if (code == 0) {
                WriteLogLine();
                context_.save.SetKeepFile(true);
                context_.save.Path().Unset();
                return;
            }
            bool again = AskSaveElsewhere(code);
            context_.save.Path().Unset();
            if (again)
                continue;
            // Declined: the temporary copy stays the document's file.
        } else if (!sample && context_.ask(platform::kIdsSaveNow)) {
            continue;
        }
        // Every way out except a successful copy records the decline and makes the temporary file
        // the saved path.
        context_.addEventBits(kEventDeclinedSave);
        context_.save.SavedPath() = context_.fileName;
        return;
    }
}

bool SaveCommands::ChooseSaveName(bool sample)
{
    if (!context_.view)
        return false;
    std::string name
        = SuggestedSaveName([this](uint32_t tag) { return context_.reader.GetInfo(tag); }, context_.title());

    const char* folderName = sample ? common::settings_keys::kSamples : common::settings_keys::kFavourites;
    std::string remembered;
    bool found = context_.settings->ReadFolder(folderName, remembered);
    // The dialog receives 1 when a folder was remembered and may change the value. Returning 2
    // leaves the stored folder untouched.
    int remember = found ? 1 : 0;
    std::string path = name;
    size_t folderLength = 0;
    if (!context_.view->AskSaveFileName(sample, remember, path, folderLength, remembered))
        return false;
    context_.save.Path().Set(path);
    // A folder length beyond the returned path is ignored.
    if (folderLength > 0 && folderLength <= path.size() && remember != 2) {
        std::string folder = path.substr(0, folderLength);
        // Trailing slashes are trimmed, but a lone "/" stays. For example, "/music//" becomes
        // "/music".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A changed folder is stored only while remembering is on. The stored folder is deleted
        // only when it was picked again with remembering off. A changed folder with remembering
        // off changes nothing.
        if (folder != remembered && remember)
            context_.settings->WriteFolder(folderName, folder);
        else if (folder == remembered && !remember)
            context_.settings->DeleteFolder(folderName);
    }
    // An empty path from the dialog counts as no choice.
    return context_.save.Path().IsSet();
}

} // namespace viewer
