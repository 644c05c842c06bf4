// Saving a viewed document: the Save command, the name and folder asked
// for, copying the document's file there or fetching the document into it,
// the save-as questions after a download that kept a copy, and the line the
// download log gets for each saved document.
#pragma once

#include "score/document/mtdfile.h"
#include "viewer_control/document_save.h"
#include "viewer_control/request_state.h"
#include "viewer_control/string_slot.h"
#include "viewer_control/user_view.h"
#include "viewer_control/viewer_clock.h"
#include "viewer_control/viewer_settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace viewer {

// What saving works on; all of it belongs to the core.
struct SaveContext {
    DocumentSave& save;
    const score::MtdFile& reader;
    // The document's file (a temporary one until saved).
    StringSlot& fileName;
    RequestState& requests;
    IUserView* const& view;
    IViewerSettings* const& settings;
    ViewerClock* const& clock;
    std::function<std::string()> title;
    // A yes-or-no question of string `id`.
    std::function<bool(unsigned id)> ask;
    std::function<void(uint32_t bits)> addEventBits;
    // Fetches the document again into the open save file, for `kind`.
    std::function<bool(int32_t kind)> refetch;
    std::function<uint32_t()> tempNameSeed;
};

class SaveCommands {
public:
    explicit SaveCommands(SaveContext context) : context_(std::move(context)) { }
    SaveCommands(const SaveCommands&) = delete;
    SaveCommands& operator=(const SaveCommands&) = delete;

    void Save();
    // A temporary file for the document, open as the save file; 0 or the error.
    int CreateTempFile(uint32_t extra);
    // A download that kept a copy has ended: the user is asked where to keep it.
    void SaveAsLoop();
    // The saved path is the chosen one, and the download log says so.
    void WriteLogLine();

private:
    bool ChooseSaveName(bool sample);
    bool AskSaveElsewhere(int code);

    SaveContext context_;
};

} // namespace viewer
