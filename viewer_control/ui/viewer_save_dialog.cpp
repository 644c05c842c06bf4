// The control's save dialog.
#include "viewer_control/ui/viewer_save_dialog.h"

#include "app/desktop/web_links.h"
#include "common/prompt.h"
#include "viewer_control/viewer_files.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filectrl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>

namespace viewer {

namespace {

namespace fs = std::filesystem;

// The texts of the sample's and the purchase's dialog.
struct SaveDialogTexts {
    // `&` marks the mnemonic letter in the box and button labels. `note` is used only when the
    // request brings no note of its own.
    const char* always;
    const char* site;
    const char* note;
    const char* button;
};
constexpr SaveDialogTexts kSampleTexts{
    "&Always come to this folder to save sample digital sheet music.",
    "The full product is available at ",
    "Please save or print out this sample digital sheet music file with our compliments!",
    "&My sample\nsheet music",
};
constexpr SaveDialogTexts kPurchaseTexts{
    "&Always come to this folder to save my new digital sheet music.",
    "Thank you for using ",
    "If you save this file, you can view or play it with the free Velmora Player program",
    "&My digital\nsheet music",
};
constexpr const char* kMakerSiteLead = "available now at: ";
// The first text with the dealer's site stays within this many characters.
constexpr std::size_t kSiteTextLimit = 79;

// The request's strings are UTF-8, so they are converted explicitly so that non-ASCII names show
// correctly.
wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

// The toolkit's filter of the file types; every file is "*" here, since
// "*.*" would hide names without a dot.
wxString Wildcard(const std::vector<SaveFileType>& types)
{
    // Entries are "description|pattern", joined by "|". Two types give "A|*.x|B|*", and no types
    // give an empty filter.
    wxString wildcard;
    for (const SaveFileType& type : types) {
        if (!wildcard.empty())
            wildcard << "|";
        const bool everyFile = std::string_view(type.pattern) == kAllFilesType.pattern;
        wildcard << type.description << "|" << (everyFile ? "*" : type.pattern);
    }
    return wildcard;
}

} // namespace

ViewerSaveDialog::ViewerSaveDialog(wxWindow* parent, const IViewerDialogs::SaveRequest& request)
    : wxDialog(parent, wxID_ANY, request.title.empty() ? wxString("Save As") : Utf8(request.title),
               wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      request_(request)
{
    // The box starts as the request left it, so a dialog whose box is never clicked returns the
    // same value. Only a click sets `changed`.
    answer_.always = request.always;
    const SaveDialogTexts& texts = request.sample ? kSampleTexts : kPurchaseTexts;
    auto* top = new wxBoxSizer(wxVERTICAL);
    chooser_ = new wxFileCtrl(this, wxID_ANY, Utf8(request.folder), Utf8(request.defaultName), Wildcard(request.types),
                              wxFC_SAVE, wxDefaultPosition, FromDIP(wxSize(640, 360)));
    top->Add(chooser_, 1, wxEXPAND | wxALL, 8);

    auto* notice = new wxBoxSizer(wxHORIZONTAL);
    notice->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
                wxRIGHT, 8);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    // The dealer's site goes after the lead text. Past 79 bytes, it is cut back past UTF-8
    // continuation bytes; `site[79]` exists because the size is greater than 79.
    std::string site = std::string(texts.site) + request.site;
    if (site.size() > kSiteTextLimit) {
        // Cut on a whole character.
        std::size_t length = kSiteTextLimit;
        while (length > 0 && (static_cast<unsigned char>(site[length]) & 0xC0) == 0x80)
            --length;
        site.resize(length);
    }
    site_ = new wxStaticText(this, wxID_ANY, Utf8(site));
    site_->SetFont(site_->GetFont().Bold());
    lines->Add(site_, 0, wxBOTTOM, 4);
    note_ = new wxStaticText(this, wxID_ANY, Utf8(request.note.empty() ? std::string(texts.note) : request.note));
    lines->Add(note_, 0, wxBOTTOM, 4);
    if (!request.sample)
        lines->Add(new wxStaticText(this, wxID_ANY, Utf8(kMakerSiteLead + app::DefaultWebHost())), 0, wxBOTTOM, 4);
    notice->Add(lines, 1, wxEXPAND);
    offered_ = new wxButton(this, wxID_ANY, texts.button);
    notice->Add(offered_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    top->Add(notice, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    always_ = new wxCheckBox(this, wxID_ANY, texts.always);
    top->Add(always_, 0, wxALL, 8);
    // The wxID_OK handler bound below does not skip the event, so OK ends the dialog only when
    // OnOk calls EndModal.
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // The box as the folder the dialog opens in gives it.
    ShowAlwaysBoxFor(Utf8(request_.folder));

    chooser_->Bind(wxEVT_FILECTRL_FOLDERCHANGED,
                   [this](wxFileCtrlEvent& event) { OnFolderChanged(event.GetDirectory()); });
    // Activating a file in the chooser goes through the same checks as OK.
    chooser_->Bind(wxEVT_FILECTRL_FILEACTIVATED, [this](wxFileCtrlEvent&) { OnOk(); });
    always_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { OnAlwaysClicked(event.IsChecked()); });
    offered_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOfferedFolder(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

void ViewerSaveDialog::OnFolderChanged(const wxString& reported)
{
    // An empty reported folder falls back to the chooser's own directory.
    const wxString folder = reported.empty() ? chooser_->GetDirectory() : reported;
    // The chooser reports a change before its first folder has loaded.
    if (!folder.empty())
        ShowAlwaysBoxFor(folder);
}

void ViewerSaveDialog::ShowAlwaysBoxFor(const wxString& folder)
{
    // SetValue sends no checkbox event, so following the folder changes what the box shows but
    // never `answer_`.
    const AlwaysBoxState state = AlwaysBoxFor(folder.utf8_string(), request_.offeredFolder, request_.desktopFolder);
    always_->SetValue(state.checked);
    always_->Enable(state.enabled);
}

void ViewerSaveDialog::OnAlwaysClicked(bool checked)
{
    answer_.always = checked;
    answer_.changed = true;
}

void ViewerSaveDialog::OnOfferedFolder()
{
    // This does nothing unless the last answer is "always" and there is an offered folder.
    if (!answer_.always || request_.offeredFolder.empty())
        return;
    // The name typed so far stays.
    const wxString name = chooser_->GetFilename();
    chooser_->SetDirectory(Utf8(request_.offeredFolder));
    chooser_->SetFilename(name);
    // The chooser does not report a folder it was sent to.
    ShowAlwaysBoxFor(Utf8(request_.offeredFolder));
}

void ViewerSaveDialog::OnOk()
{
    const std::string typed = chooser_->GetPath().utf8_string();
    // Without a file name the dialog simply stays open.
    if (typed.empty() || chooser_->GetFilename().empty())
        return;
    std::error_code error;
    // A typed folder name opens that folder instead of saving into it. The error_code forms report
    // failures as false instead of throwing.
    if (fs::is_directory(typed, error)) {
        chooser_->SetDirectory(Utf8(typed));
        chooser_->SetFilename("");
        return;
    }
    const std::string path = WithDefaultExtension(typed, request_.defaultExtension);
    // The existence check uses the path after the default extension is added, so it checks the
    // file that would really be written. Any answer but Yes keeps the dialog open.
    if (fs::exists(path, error)) {
        const std::string question = path + " already exists.\nDo you want to replace it?";
        if (common::ShowMessage(question, GetTitle().utf8_string(), common::kMbYesNo | common::kMbIconQuestion, this)
            != common::kIdYes)
            return;
    }
    // The path is set only here, just before the dialog ends with OK.
    answer_.path = path;
    EndModal(wxID_OK);
}

IViewerDialogs::SaveAnswer ViewerSaveDialog::Run()
{
    // Cancel or closing the dialog clears the path, but `always` and `changed` are returned either
    // way.
    if (ShowModal() != wxID_OK)
        answer_.path.clear();
    return answer_;
}

} // namespace viewer
