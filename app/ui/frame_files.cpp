// The main frame's File menu: Open, Save as MIDI and the recent files.
#include "app/ui/frame_files.h"

#include "app/commands/frame_ids.h"
#include "app/midi_export.h"
#include "app/options/app_options.h"
#include "app/pellum_doc.h"
#include "app/ui/main_frame.h"
#include "app/ui/open_music_dialog.h"
#include "common/prompt.h"
#include "platform/environment.h"
#include "score/model/scorecontext.h"

#include <wx/filedlg.h>
#include <wx/menu.h>

#include <algorithm>

namespace app {

void FrameFiles::UseMenu(wxMenu* file)
{
    // Rebuilding right away shows recent files that were loaded before the menu existed.
    // RebuildRecentFilesMenu does nothing while fileMenu_ is null.
    fileMenu_ = file;
    RebuildRecentFilesMenu();
}

bool FrameFiles::OnCommand(int id)
{
    // The recent-file commands take the id range from kCmdRecentFileFirst up to kMaxRecentFiles
    // ids past it. The id minus the first id is the list index, so kCmdRecentFileFirst+2 opens the
    // third entry.
    if (id >= kCmdRecentFileFirst && id < kCmdRecentFileFirst + kMaxRecentFiles) {
        OpenRecentFile(id - kCmdRecentFileFirst);
        return true;
    }
    switch (id) {
    case kCmdFileOpen: OnOpen(); return true;
    case kCmdSaveAsMidi: OnSaveAsMidi(); return true;
    default: return false;
    }
}

bool FrameFiles::OnUpdate(int id, wxUpdateUIEvent& event)
{
    if (id != kCmdSaveAsMidi)
        return false;
    // Save as MIDI is enabled only while there is a current score context and the document has a
    // model.
    event.Enable(score::CurrentScoreContext() != nullptr && document_.Model() != nullptr);
    return true;
}

void FrameFiles::ShowSaveAsMidi(bool hide)
{
    if (!fileMenu_)
        return;
    // A non-empty saved label means the item is already out, so hiding twice does not overwrite
    // the saved place. The label and position are kept so the item can be restored as it was.
    if (hide) {
        if (!savedMidiItemText_.empty())
            return;
        size_t position = 0;
        wxMenuItem* item = fileMenu_->FindChildItem(ToWindowId(kCmdSaveAsMidi), &position);
        if (!item)
            return;
        savedMidiItemText_ = item->GetItemLabel();
        savedMidiItemPosition_ = position;
        fileMenu_->Destroy(item);
    } else if (!savedMidiItemText_.empty()) {
        // The saved position is clamped to the present item count. An item saved at 7 in a menu
        // now holding 5 goes in at 5, the end. Clearing the saved text afterwards lets a later
        // hide work again.
        fileMenu_->Insert(std::min(savedMidiItemPosition_, fileMenu_->GetMenuItemCount()), ToWindowId(kCmdSaveAsMidi),
            savedMidiItemText_);
        savedMidiItemText_.clear();
    }
}

void FrameFiles::OnOpen()
{
    OpenMusicDialog dialog(&frame_, platform::Environment::Current().ProgramDataDir());
    // The path is both the dialog's starting point and its result. The document opens only when
    // the dialog returns true.
    std::filesystem::path path = document_.PathName();
    if (dialog.DoModal(path))
        frame_.OpenDocument(path);
}

void FrameFiles::OnSaveAsMidi()
{
    std::filesystem::path suggested = document_.PathName();
    // Any extension is dropped, so the dialog suggests the document's folder and bare name.
    suggested.replace_extension();
    wxFileDialog dialog(&frame_, "Save MIDI", wxString::FromUTF8(suggested.parent_path().string()),
        wxString::FromUTF8(suggested.filename().string()),
        "MIDI file (*.mid)|*.mid|MIDI file (*.midi)|*.midi|All Files (*.*)|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::filesystem::path output(dialog.GetPath().utf8_string());
    // A name typed without an extension gets ".mid" whatever filter is chosen, so "tune" becomes
    // "tune.mid". "tune.midi" is left as typed.
    if (!output.has_extension())
        output += ".mid";
    std::string message;
    // A warning appears only when the export fails and supplies a message. A failure with an empty
    // message passes silently.
    if (ExportMidi(document_, output, frame_.MidiSettings(), &message) != MidiExportResult::kOk && !message.empty())
        common::ShowMessage(message, document_.Title(), common::kMbOk | common::kMbIconWarning, &frame_);
}

void FrameFiles::AddToRecentFiles(const std::filesystem::path& path)
{
    // Storing the absolute path keeps an entry openable after the working directory changes.
    recent_.Add(std::filesystem::absolute(path));
    RebuildRecentFilesMenu();
}

void FrameFiles::LoadRecentFiles()
{
    recent_.Load(options_.Profile().Profile());
    RebuildRecentFilesMenu();
}

void FrameFiles::SaveRecentFiles() const
{
    recent_.Save(options_.Profile().Profile());
}

void FrameFiles::RebuildRecentFilesMenu()
{
    if (!fileMenu_)
        return;
    // Every id the recent range can hold is removed, not just the current count, because the list
    // may have shrunk since the last build.
    for (int i = 0; i < kMaxRecentFiles; ++i)
        if (wxMenuItem* item = fileMenu_->FindItem(ToWindowId(kCmdRecentFileFirst + i)))
            fileMenu_->Destroy(item);
    if (recentSeparator_) {
        fileMenu_->Destroy(recentSeparator_);
        recentSeparator_ = nullptr;
    }
    const MenuModel items = recent_.Menu();
    // An empty list adds neither entries nor a separator.
    if (items.Empty())
        return;
    // Above Exit, with a separator of their own.
    size_t at = fileMenu_->GetMenuItemCount() - 1;
    for (const MenuItemModel& item : items.Items())
        fileMenu_->Insert(at++, ToWindowId(item.id), wxString::FromUTF8(item.label), wxString::FromUTF8(item.prompt));
    recentSeparator_ = fileMenu_->InsertSeparator(at);
}

void FrameFiles::OpenRecentFile(int index)
{
    // The index is checked against the list as it is now, since the ids cover more places than the
    // list may hold.
    if (index < 0 || static_cast<size_t>(index) >= recent_.Items().size())
        return;
    // The path is copied, not referenced, because Remove below changes the list it came from.
    const std::filesystem::path path = recent_.Items()[static_cast<size_t>(index)];
    frame_.StopPlayback();
    // A file that is gone leaves the list, as it does not open.
    if (!frame_.OpenDocument(path)) {
        recent_.Remove(path);
        RebuildRecentFilesMenu();
    }
}

} // namespace app
