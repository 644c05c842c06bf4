// The main frame's information dialogs: the piece information sheet, the
// copyright dialog, About and System Info.
#include "app/ui/frame_dialogs.h"

#include "app/desktop/web_links.h"
#include "app/commands/frame_ids.h"
#include "app/piece_info_model.h"
#include "app/help_topics.h"
#include "app/help/ui/help_popup.h"
#include "app/ui/about_dialog.h"
#include "app/ui/main_frame.h"
#include "app/ui/piece_info_sheet.h"
#include "platform/resources.h"
#include "sysinfo/ui/sysinfo_dialog.h"

#include <wx/menu.h>

namespace app {

// Each of the four dialog commands opens its dialog and reports it as handled. Any other id
// returns false, so the caller can offer it to another handler. The About Piece command always
// opens the sheet on its music page.
bool FrameDialogs::OnCommand(int id)
{
    switch (id) {
    case kCmdAboutPiece: ShowPieceInfo(kPieceInfoMusicPage); return true;
    case kCmdAboutCopyright: ShowAboutCopyright(); return true;
    case kCmdAbout: ShowAboutBox(&frame_, ProgramVersionText()); return true;
    case kCmdSystemInfo: ShowSystemInfo(); return true;
    default: return false;
    }
}

void FrameDialogs::SetAboutPieceItem(const std::string& title)
{
    // Nothing changes when the bar has no About Piece item. An empty title gives the plain
    // resource text; otherwise the titled resource text is followed directly by the title.
    if (wxMenuItem* item = frame_.GetMenuBar()->FindItem(ToWindowId(kCmdAboutPiece)))
        item->SetItemLabel(
            wxString::FromUTF8(title.empty() ? platform::ResourceText(platform::kIdsAboutPiece)
                                             : platform::ResourceText(platform::kIdsAboutPieceTitled) + title));
}

void FrameDialogs::ShowPieceInfo(int page)
{
    wxString caption;
    // The sheet's caption comes from the About Piece menu label via PieceInfoCaption, so it
    // follows whatever SetAboutPieceItem last wrote. With no menu bar or no such item, the caption
    // stays empty.
    if (wxMenuItem* item = frame_.GetMenuBar() ? frame_.GetMenuBar()->FindItem(ToWindowId(kCmdAboutPiece)) : nullptr)
        caption = wxString::FromUTF8(PieceInfoCaption(item->GetItemLabel().utf8_string()));
    // An open sheet is reused: it is retitled and its fields are filled again from the document
    // instead of opening a second window.
    if (pieceInfo_) {
        pieceInfo_->SetTitle(caption);
        pieceInfo_->FillFields();
    } else {
        CMainFrame* frame = &frame_;
        // The new sheet gets the address of pieceInfo_, and the lines below use pieceInfo_ as that
        // sheet. The lambda captures the frame pointer so the sheet can run frame commands.
        new CAboutPieceDialog(
            frame, caption, document_, &pieceInfo_, [frame](int command) { frame->RunCommand(command); });
        SetWindowHelpId(pieceInfo_, kHelpIdDialogBase + kDialogPieceInfo);
        pieceInfo_->Show();
    }
    // Both paths reach these three steps, so a new or a reused sheet ends up on the requested
    // page, on top and focused.
    pieceInfo_->SelectPage(page);
    pieceInfo_->Raise();
    pieceInfo_->SetFocus();
}

void FrameDialogs::ShowAboutCopyright()
{
    CAboutCopyright dialog(
        &frame_, &document_,
        [this] {
            std::string texts;
            if (PlaybackSession* session = frame_.Session())
                session->GetCodecCopyrights(&texts);
            return texts;
        },
        [this](int page) { ShowPieceInfo(page); });
    SetWindowHelpId(&dialog, kHelpIdDialogBase + kDialogCopyright);
    dialog.ShowModal();
}

void FrameDialogs::ShowSystemInfo()
{
    // The report names the devices in use, so nothing may be playing on them.
    frame_.StopPlayback();
    sysinfo::ReportContext context;
    context.hasMainFrame = true;
    context.gdiPlusUsable = true;
    // The current document's path is reported only when the document has pages.
    if (document_.HasPages())
        context.currentDocument = document_.PathName().string();
    const wxRect area = frame_.GetScreenRect();
    // The centre is the top-left corner plus half the size. For example, x=100 and width=800 give
    // 500.
    context.windowCentre = sysinfo::DisplayPoint{area.x + area.width / 2, area.y + area.height / 2};
    context.enhancedMode = options_.IsEnhancedMode();
    context.selectedMidiDevice = frame_.EnsureSession().Stream().GetDevice();
    sysinfo::ShowSysInfoDialog(&frame_, context);
}

void FrameDialogs::Shutdown()
{
    // Closing is forced (true), so the sheet cannot veto it while the frame is going away.
    if (pieceInfo_)
        pieceInfo_->Close(true);
}

} // namespace app
