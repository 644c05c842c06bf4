// The main frame's options sheet and its option toggles and page-key choice
// (Edit > Quick Settings).
#include "app/ui/frame_options.h"

#include "app/commands/frame_ids.h"
#include "app/help/ui/help_popup.h"
#include "app/help_topics.h"
#include "app/option_commands.h"
#include "app/options/options_model.h"
#include "app/ui/frame_balloons.h"
#include "app/ui/frame_playback.h"
#include "app/ui/main_frame.h"
#include "app/ui/options_sheet.h"
#include "app/ui/pellum_view.h"

#include <wx/menu.h>
#include <wx/stdpaths.h>

#include <filesystem>
#include <functional>

namespace app {

namespace {

// What a changed option sets off around the frame.
class FrameOptionEffects : public OptionsSheetEffects {
public:
    // The effects object holds the frame by reference, so it must not outlive the frame.
    // ShowOptionsSheet keeps it on the stack only while the sheet stores its options.
    FrameOptionEffects(CMainFrame& frame, std::function<void()> midiChanged)
        : frame_(frame), midiChanged_(std::move(midiChanged))
    {
    }
    // With no view, the mode change reaches nothing here.
    void ApplyViewMode(int mode) override
    {
        if (frame_.View())
            frame_.View()->ApplyViewMode(mode);
    }
    // 8026, queued: the sheet is gone before the manager signs in.
    void PostAutoLogin() override
    {
        // The lambda captures a plain frame pointer rather than this object, because this object
        // is a local of ShowOptionsSheet and is gone before the queued call runs.
        CMainFrame* frame = &frame_;
        frame_.CallAfter([frame] { frame->Playback().Balloons().OnOpenManagerRequest(); });
    }
    void ResetDrawingBackEnd() override
    {
        // The back ends are reset first. The view then redoes its initial update before
        // repainting, so it draws with the new back ends.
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

// The executable's path goes through UTF-8, so folder names outside ASCII reach
// std::filesystem::path intact.
std::filesystem::path ProgramPath()
{
    return std::filesystem::path(wxStandardPaths::Get().GetExecutablePath().utf8_string());
}

} // namespace

void FrameOptions::ShowOptionsSheet()
{
    CPellumView* view = frame_.View();
    if (!view)
        return;
    playback::PropPageMIDI& midiSettings = frame_.MidiSettings();
    OptionsSheet sheet(&frame_, options_, midiSettings, ProgramPath(), IsAntiAliasedUsable());
    SetWindowHelpId(&sheet, kHelpIdDialogBase + kDialogOptions);
    if (sheet.ShowModal() != wxID_OK) {
        // Nothing the sheet showed counts, the MIDI page's edits included.
        DiscardMidiEdits(midiSettings);
        return;
    }
    // This is reached only on OK. The MIDI callback stops playback before the session takes the
    // new settings, and it is skipped when Session() gives null. The callback captures this and
    // midiSettings, both of which outlive effects, which dies at the end of this call.
    FrameOptionEffects effects(frame_, [this, &midiSettings] {
        frame_.StopPlayback();
        if (PlaybackSession* session = frame_.Session())
            session->OnMidiSettingsChanged(midiSettings);
    });
    sheet.Store(options_, effects);
    // The view numbers its pages as the sheet left the option.
    if (frame_.View())
        frame_.View()->GoTo().SetPageNumbering(options_.pageNoOption != 0);
}

void FrameOptions::AppendMenus(wxMenu* edit)
{
    auto* settings = new wxMenu;
    ApplyMenuModel(BuildOptionTogglesMenu(options_), settings);
    auto* pageKeys = new wxMenu;
    const MenuModel pageKeyItems = BuildPageKeyMenu(options_);
    for (const MenuItemModel& item : pageKeyItems.Items())
        pageKeys->AppendRadioItem(item.id, wxString::FromUTF8(item.label), wxString::FromUTF8(item.prompt))
            ->Check(item.checked);
    settings->AppendSeparator();
    settings->AppendSubMenu(pageKeys, "Page &Keys", "How the Page Up and Page Down keys move");
    edit->AppendSubMenu(settings, "Quick &Settings", "Switch the player's options on or off");
}

// Options... is handled here; every other id goes to RunOptionCommand. A false from it means the
// id is not an option command, so the frame tries its other handlers. After a successful toggle,
// only page numbering and the light background need follow-up work.
bool FrameOptions::OnCommand(int id)
{
    if (id == kCmdOptions) {
        ShowOptionsSheet();
        return true;
    }
    if (!RunOptionCommand(options_, id))
        return false;
    CPellumView* view = frame_.View();
    switch (id) {
    case kCmdTogglePageNumbering:
        // The view and its go-to dialog number the pages the new way.
        if (view)
            view->GoTo().SetPageNumbering(options_.pageNoOption != 0);
        frame_.UpdatePanes();
        break;
    case kCmdToggleLiteBack:
        // Refresh(false) repaints without erasing the background first.
        if (view)
            view->Refresh(false);
        break;
    default: break;
    }
    return true;
}

bool FrameOptions::OnUpdate(int id, wxUpdateUIEvent& event)
{
    // UpdateOptionCommand says both whether the id is an option command and whether it is ticked.
    // Every command it handles is enabled.
    const OptionCommandState state = UpdateOptionCommand(options_, id);
    if (!state.handled)
        return false;
    event.Enable(true);
    event.Check(state.checked);
    return true;
}

} // namespace app
