// The copy of a viewed document into its file: how far it has come.
#include "viewer_control/document_save.h"

namespace viewer {

void DocumentSave::BeginDownload()
{
    firstError_ = 0;
    writing_ = false;
}

FileHandle DocumentSave::TakeFile()
{
    FileHandle handle = file_.exchange(kInvalidFile);
    writing_ = false;
    return handle;
}

void DocumentSave::StartWriting()
{
    writing_ = true;
    if (state_.load() < kSaveKeeping)
        state_ = kSaveHeaderWritten;
}

void DocumentSave::NoteError(int code)
{
    int32_t expected = 0;
    firstError_.compare_exchange_strong(expected, code);
}

} // namespace viewer
