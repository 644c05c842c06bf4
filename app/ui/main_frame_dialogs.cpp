// The main frame's dialogs: Open sheet music, the options sheet, the piece
// information sheet and the copyright dialog.
#include "app/frame_ids.h"
#include "app/options/options_model.h"
#include "app/piece_info_model.h"
#include "app/help_topics.h"
#include "app/ui/frame_playback.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/main_frame.h"
#include "app/ui/open_music_dialog.h"
#include "app/ui/options_sheet.h"
#include "app/ui/pellum_view.h"
#include "app/ui/piece_info_sheet.h"
#include "platform/environment.h"

#include <wx/menu.h>
#include <wx/stdpaths.h>

namespace app {

namespace {

// What a changed option sets off around the frame.
class FrameOptionEffects : public OptionsSheetEffects {
public:
    // Keeps a reference to the frame, so an instance must not outlive it; midiChanged is run from
    // MidiSettingsChanged.
    FrameOptionEffects(CMainFrame& frame, std::function<void()> midiChanged)
        : frame_(frame), midiChanged_(std::move(midiChanged))
    {
    }
    void ApplyViewMode(int mode) override
    {
        // The frame may have no view yet, and the mode is then applied nowhere.
        if (frame_.View())
            frame_.View()->ApplyViewMode(mode);
    }
    // 8026, queued: the sheet is gone before the manager signs in.
    void PostAutoLogin() override
    {
        // The lambda captures the frame, not this, because the effects object is a local of
        // OnOptions and is gone by the time CallAfter runs it.
        CMainFrame* frame = &frame_;
        frame_.CallAfter([frame] { frame->Playback().OnOpenManagerRequest(); });
    }
    void ResetDrawingBackEnd() override
    {
        // The back ends are reset before the view redoes its initial update and repaints, so the
        // view sets itself up against the fresh ones.
        frame_.BackEnds().Reset();
        if (frame_.View()) {
            frame_.View()->OnInitialUpdate();
            frame_.View()->Refresh();
        }
    }
    void MidiSettingsChanged() override { midiChanged_(); }

private:
    CMainFrame& frame_;
    std::function<void()> midiChanged_;
};

// Full path of the running executable, handed over as UTF-8 text.
std::filesystem::path ProgramPath()
{
    return std::filesystem::path(wxStandardPaths::Get().GetExecutablePath().utf8_string());
}

} // namespace

void CMainFrame::OnOpen()
{
    OpenMusicDialog dialog(this, platform::Environment::Current().ProgramDataDir());
    // path starts as the current document's path and is what gets opened, only when DoModal
    // returns true.
    std::filesystem::path path = document_.PathName();
    if (dialog.DoModal(path))
        OpenDocument(path);
}

void CMainFrame::OnOptions()
{
    if (!view_)
        return;
    OptionsSheet sheet(this, options_, midiSettings_, ProgramPath(), IsAntiAliasedUsable());
    SetWindowHelpId(&sheet, kHelpIdDialogBase + kDialogOptions);
    if (sheet.ShowModal() != wxID_OK) {
        // Nothing the sheet showed counts, the MIDI page's edits included.
        DiscardMidiEdits(midiSettings_);
        return;
    }
    // Playback stops before the session is handed the new MIDI settings.
    FrameOptionEffects effects(*this, [this] {
        StopPlayback();
        if (session_)
            session_->OnMidiSettingsChanged(midiSettings_);
    });
    // Store writes the sheet's values into options_ and may call into effects, which lives only
    // until this method returns.
    sheet.Store(options_, effects);
    // The view numbers its pages as the sheet left the option.
    if (view_)
        view_->SetPageNumbering(options_.pageNoOption != 0);
}

void CMainFrame::ShowPieceInfo(int page)
{
    wxString caption;
    // The caption comes from the label of the About-piece menu item; with no menu bar or no such
    // item it stays empty.
    if (wxMenuItem* item = GetMenuBar() ? GetMenuBar()->FindItem(ToWindowId(kCmdAboutPiece)) : nullptr)
        caption = wxString::FromUTF8(PieceInfoCaption(item->GetItemLabel().utf8_string()));
    // An open piece dialog is reused: retitled, refilled from the document and then moved to the
    // asked page.
    if (pieceInfo_) {
        pieceInfo_->SetTitle(caption);
        pieceInfo_->FillFields();
    } else {
        // The lines after this read pieceInfo_, so they rely on the dialog storing itself through
        // the pointer it is given.
        new CAboutPieceDialog(this, caption, document_, &pieceInfo_, [this](int command) { RunCommand(command); });
        SetWindowHelpId(pieceInfo_, kHelpIdDialogBase + kDialogPieceInfo);
        pieceInfo_->Show();
    }
    pieceInfo_->SelectPage(page);
    pieceInfo_->Raise();
    pieceInfo_->SetFocus();
}

void CMainFrame::ShowAboutCopyright()
{
    CAboutCopyright dialog(
        this, &document_,
        [this] {
            std::string texts;
            if (session_)
                session_->GetCodecCopyrights(&texts);
            return texts;
        },
        [this](int page) { ShowPieceInfo(page); });
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogCopyright);
    dialog.ShowModal();
}

} // namespace app
