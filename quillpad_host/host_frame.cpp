// The container's window.
#include "quillpad_host/host_frame.h"

#include "app/first_paint/first_paint_report.h"
#include "common/ui/field_status_bar.h"
#include "platform/com/com_registry.h"
#include "platform/file_access.h"
#include "platform/http/http_get.h"
#include "platform/shell.h"
#include "quillpad_host/object_tag.h"
#include "quillpad_host/page_fetch.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <wx/utils.h>

#include <dlfcn.h>

#include <cstdio>

namespace quillpad_host {

using namespace platform::com;

namespace {

// The OBJECT tag's PARAMs as the control reads them.
class ParamBag final : public quillpad::IPropertyBag {
public:
    // The PARAM list is kept by value, so the bag does not depend on the tag it came from.
    explicit ParamBag(std::vector<std::pair<std::string, std::string>> params) : params_(std::move(params)) {}
    HRESULT QueryInterface(const Guid& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Only IUnknown and the property bag are answered; any other interface is refused with
        // E_NOINTERFACE.
        if (iid != kIidUnknown && iid != quillpad::kIidPropertyBag)
            return E_NOINTERFACE;
        *object = static_cast<quillpad::IPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    // Lives on the container's stack for the one Load call.
    uint32_t AddRef() override { return 2; }
    // Both counts are fixed and nothing is ever deleted, so the bag's lifetime is only its stack
    // scope.
    uint32_t Release() override { return 1; }
    uint32_t CountProperties() override { return static_cast<uint32_t>(params_.size()); }
    HRESULT GetProperty(uint32_t index, std::string* name, std::string* value, bool* isText) override
    {
        // Null outputs are rejected before the index is checked.
        if (!name || !value || !isText)
            return E_POINTER;
        if (index >= params_.size())
            return E_INVALIDARG;
        *name = params_[index].first;
        *value = params_[index].second;
        *isText = true;
        return S_OK;
    }

private:
    std::vector<std::pair<std::string, std::string>> params_;
};

std::string ResultText(HRESULT result)
{
    // Sixteen bytes hold "0x", eight hex digits and the terminator. A failure code prints as its
    // unsigned bit pattern.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

} // namespace

HostFrame::HostFrame() : wxFrame(nullptr, wxID_ANY, "Velmora Viewer", wxDefaultPosition, wxSize(900, 700))
{
    // The control's status text can come before the bar has a width.
    SetStatusBar(new common::CFieldStatusBar(this, 1));
    // The page panel holds the note label above it and the control window below.
    page_ = new wxPanel(this, wxID_ANY);
    page_->SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    note_ = new wxStaticText(page_, wxID_ANY, "");
    sizer->Add(note_, 0, wxALL, 8);
    page_->SetSizer(sizer);
    // A page still being read is let go at once: the window goes now, its
    // thread as soon as the transfer notices.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (fetch_)
            fetch_->Cancel();
        event.Skip();
    });
    page_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Only a control that fills the page follows resizes; it is placed below the note with a
        // height of at least 1. Controls with a fixed size keep theirs.
        if (controlWindow_ && fillPage_) {
            wxSize client = page_->GetClientSize();
            int top = note_->IsShown() ? note_->GetRect().GetBottom() + 8 : 0;
            controlWindow_->SetSize(0, top, client.x, std::max(client.y - top, 1));
        }
        event.Skip();
    });
}

HostFrame::~HostFrame()
{
    // The read's thread posts to this window: it ends before the window does.
    fetch_.reset();
    // The control goes after the read, so a late page result cannot reach a frame that has no
    // control.
    CloseControl();
}

void HostFrame::CloseControl()
{
    // The control's window is closed and its site pointer to this frame cleared before the
    // references are released.
    if (controlWindow2_) {
        controlWindow2_->Close();
        controlWindow2_->SetSite(nullptr);
    }
    // The window pointer is only forgotten here; the control's Close above has already dealt with
    // its window.
    controlWindow_ = nullptr;
    controlWindow2_.Reset();
    control_.Reset();
}

void HostFrame::ShowFailure(const std::string& text)
{
    note_->SetLabelText(wxString::FromUTF8(text));
    note_->Show();
    page_->Layout();
    wxFrame::SetStatusText(wxString::FromUTF8(text));
}

bool HostFrame::LoadPage(const std::string& argument, std::string* error)
{
    // Dropping the old read and bumping the counter makes OnPageProgress and OnPageRead ignore any
    // calls from that read that are already queued.
    fetch_.reset();
    ++pageRead_;
    CloseControl();
    std::string address = PageAddressOf(argument);
    address_ = address;
    // A full-page document skips page parsing: the control receives the address as SRC, and the 0
    // by 0 size makes it fill the page.
    if (IsFullPageDocument(address)) {
        SetTitle(wxString::FromUTF8(argument));
        note_->Hide();
        return CreateControl({{"SRC", address}}, 0, 0, error);
    }
    if (platform::IsWebAddress(address)) {
        // The read runs in the background, so true means only that it started; failures appear
        // later in the window and on stderr.
        StartPageRead(address);
        return true;
    }
    std::string path = argument;
    if (path.rfind("file://", 0) == 0)
        path = path.substr(7);
    std::string page;
    if (!platform::ReadWholeFile(path, page, kMaxPageBytes)) {
        std::string text = "The page " + path + " could not be read.";
        ShowFailure(text);
        if (error)
            *error = text;
        return false;
    }
    return ShowPage(argument, page, error);
}

void HostFrame::StartPageRead(const std::string& address)
{
    SetTitle(wxString::FromUTF8(address));
    note_->SetLabelText(wxString::FromUTF8("Reading the page " + address + " ..."));
    note_->Show();
    page_->Layout();
    wxFrame::SetStatusText("Waiting for the page's server ...");
    // The read number travels with each callback so results from a superseded read can be
    // recognised.
    const unsigned read = pageRead_;
    PageFetchOptions options;
    options.userAgent = kHostUserAgent;
    // Both run on the read's thread; CallAfter hands them to the window.
    auto progress = [this, read](std::size_t bytes) { CallAfter([this, read, bytes] { OnPageProgress(read, bytes); }); };
    auto done = [this, read](PageFetchResult result) {
        CallAfter([this, read, result = std::move(result)] { OnPageRead(read, result); });
    };
    fetch_ = std::make_unique<PageFetch>(address, options, progress, done);
}

void HostFrame::OnPageProgress(unsigned read, std::size_t bytes)
{
    // Progress arriving after the read ended or was replaced is dropped.
    if (read != pageRead_ || !fetch_)
        return;
    wxFrame::SetStatusText(wxString::Format("Reading the page: %zu bytes received", bytes));
}

void HostFrame::OnPageRead(unsigned read, const PageFetchResult& result)
{
    if (read != pageRead_)
        return;
    // The thread has told its last: it ends by itself.
    fetch_.reset();
    if (!result.read) {
        std::string text = "The page " + address_ + " could not be read: " + result.failure + ".";
        ShowFailure(text);
        std::fprintf(stderr, "quillpad-host: %s\n", text.c_str());
        return;
    }
    wxFrame::SetStatusText("");
    std::string error;
    // ShowPage already shows its failure in the window; here it is logged as well.
    if (!ShowPage(address_, result.page, &error))
        std::fprintf(stderr, "quillpad-host: %s\n", error.c_str());
}

bool HostFrame::ShowPage(const std::string& argument, const std::string& page, std::string* error)
{
    std::string title = PageTitle(page);
    SetTitle(wxString::FromUTF8(title.empty() ? argument : title));
    // The first OBJECT tag with the viewer's class id is taken.
    std::optional<ObjectTag> tag = FindObjectTag(page, quillpad::kClsidQuillpad);
    if (!tag) {
        std::string text = "This page holds no viewer control.";
        ShowFailure(text);
        if (error)
            *error = text;
        return false;
    }
    note_->SetLabelText(wxString::FromUTF8(title));
    note_->Show(!title.empty());
    page_->Layout();
    return CreateControl(tag->params, tag->width, tag->height, error);
}

bool HostFrame::CreateControl(const std::vector<std::pair<std::string, std::string>>& params, int width, int height,
                              std::string* error)
{
    ComPtr<IClassFactory> factory;
    std::string loadError;
    // A class that is not registered gets its own hint, naming the command line that registers it.
    HRESULT result = LoadClassObject(quillpad::kClsidQuillpad, kIidClassFactory, factory.ReceiveVoid(), &loadError);
    if (Failed(result)) {
        std::string text = result == REGDB_E_CLASSNOTREG
                               ? "The viewer control is not registered (quillpad-host --register registers it)."
                               : "The viewer control could not be loaded (" + ResultText(result) + ")" +
                                     (loadError.empty() ? "." : ": " + loadError);
        ShowFailure(text);
        if (error)
            *error = text;
        return false;
    }
    // Each later step runs only if every earlier one succeeded, so the first failing code is the
    // one shown in the message.
    result = factory->CreateInstance(nullptr, quillpad::kIidQuillpad, control_.ReceiveVoid());
    ComPtr<quillpad::IPersistPropertyBag> persist;
    if (Succeeded(result))
        result = control_.QueryInto(quillpad::kIidPersistPropertyBag, persist);
    if (Succeeded(result))
        result = control_.QueryInto(quillpad::kIidControlWindow, controlWindow2_);
    if (Succeeded(result)) {
        controlWindow2_->SetSite(this);
        // The bag lives only for the Load call, matching its fixed reference counts.
        ParamBag bag(params);
        result = persist->Load(&bag);
    }
    if (Succeeded(result)) {
        // A tag lacking a positive width or height makes the control fill the page; otherwise it
        // is placed at x 8 with the tag's size.
        fillPage_ = width <= 0 || height <= 0;
        wxSize client = page_->GetClientSize();
        // The first placement uses the note's best height plus 16, while the resize handler uses
        // the note's bottom plus 8.
        int top = note_->IsShown() ? note_->GetBestSize().y + 16 : 0;
        int x = fillPage_ ? 0 : 8;
        result = controlWindow2_->CreateControlWindow(page_, x, top, fillPage_ ? client.x : width,
                                                      fillPage_ ? std::max(client.y - top, 1) : height,
                                                      &controlWindow_);
    }
    // A failure at any step closes whatever part of the control was already made.
    if (Failed(result)) {
        CloseControl();
        std::string text = "The viewer control could not be created (" + ResultText(result) + ").";
        ShowFailure(text);
        if (error)
            *error = text;
        return false;
    }
    page_->Layout();
    controlWindow_->SetFocus();
    return true;
}

bool HostFrame::Navigate(const std::string& address, const char* target)
{
    // Only _self, _parent and _top load in this window; a null or any other target goes to the
    // system's URL opener.
    bool sameWindow = target && (std::string_view(target) == "_self" || std::string_view(target) == "_parent" ||
                                 std::string_view(target) == "_top");
    if (!sameWindow)
        return platform::ShellSucceeded(platform::SystemUrlOpener().OpenUrl(address));
    // The control goes with the page it is on: load the next page once its
    // call has returned.
    CallAfter([this, address] { LoadPage(address); });
    return true;
}

void HostFrame::SetStatusText(const std::string& text)
{
    wxFrame::SetStatusText(wxString::FromUTF8(text));
}

bool HostFrame::OpenTextWindow(const std::string& text)
{
    // The text window is a separate top-level frame with no parent, so closing the host frame does
    // not close it.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Velmora Viewer", wxDefaultPosition, wxSize(600, 400));
    new wxTextCtrl(frame, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                   wxTE_MULTILINE | wxTE_READONLY);
    frame->Show();
    return true;
}

std::string HostFrame::UserAgent() { return kHostUserAgent; }

void HostFrame::FirstPagePainted() { app::SendFirstPaintReport(); }

std::string HostFrame::PageAddress() { return address_; }

unsigned long HostFrame::TopLevelWindowId()
{
    // The toolkit's own functions, found in the process: the X window of the
    // frame's widget. Only an X display has such ids.
    if (wxGetDisplayInfo().type != wxDisplayX11)
        return 0;
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    // dlsym gives null for a missing symbol, and the id is then 0.
    auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto windowXid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* widget = GetHandle();
    void* window = widget && widgetWindow ? widgetWindow(widget) : nullptr;
    return window && windowXid ? windowXid(window) : 0;
}

} // namespace quillpad_host
