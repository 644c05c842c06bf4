// The viewer control object.
#include "viewer_control/module/quillpad.h"

#include "common/ui/message_prompt.h"
#include "platform/ascii_text.h"
#include "viewer_control/player_launcher.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>

namespace quillpad {

using namespace platform::com;

// index_ advances even when the read fails, so a failed, unnamed or non-text property returns
// false past that property; hasValue is always true on success.
bool CTagit::Next(std::string& name, std::string& value, bool& hasValue)
{
    if (!bag_ || index_ >= count_)
        return false;
    std::string readName, readValue;
    bool isText = false;
    if (Failed(bag_->GetProperty(index_++, &readName, &readValue, &isText)) || readName.empty() || !isText)
        return false;
    name = std::move(readName);
    value = std::move(readValue);
    hasValue = true;
    return true;
}

CQuillpad* CQuillpad::Create()
{
    // nothrow new gives null instead of throwing when memory runs out.
    return new (std::nothrow) CQuillpad;
}

CQuillpad::CQuillpad() : browser_(*this)
{
    // The module lock is held for the object's whole life; the destructor releases it as its last
    // step.
    QuillpadModule().Lock();
    auto launcher = std::make_unique<viewer::PlayerLauncher>();
    // Without a registered program, one beside the module serves.
    if (std::string folder = ModuleFolder(); !folder.empty())
        launcher->SetDefaultFolders({std::filesystem::path(folder)});
    launcher_ = std::move(launcher);
    viewer::ViewerServices services;
    services.launcher = launcher_.get();
    // launcher_ is declared before core_, so it outlives the core that holds its pointer.
    core_ = std::make_unique<viewer::CViewerCore>(services);
    // The handler checks site_ each time it runs, so a page painted before SetSite, or after
    // SetSite(nullptr), calls nothing.
    ui_.SetFirstPagePaintedHandler([this] {
        if (site_)
            site_->FirstPagePainted();
    });
}

CQuillpad::~CQuillpad()
{
    // The core is torn down before the window side lets go of it and before it is freed; after a
    // Close this is its second Teardown.
    core_->Teardown();
    ui_.DetachViewer();
    core_.reset();
    QuillpadModule().Unlock();
}

HRESULT CQuillpad::QueryInterface(const Guid& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // IDispatch and IUnknown both answer the IQuillpad pointer, which gives the object a single
    // IUnknown identity.
    if (iid == kIidQuillpad || iid == kIidDispatch || iid == kIidUnknown)
        *object = static_cast<IQuillpad*>(this);
    else if (iid == kIidPersistPropertyBag)
        *object = static_cast<IPersistPropertyBag*>(this);
    else if (iid == kIidControlWindow)
        *object = static_cast<IControlWindow*>(this);
    else
        return E_NOINTERFACE;
    // A reference is added only for an interface handed out.
    AddRef();
    return S_OK;
}

uint32_t CQuillpad::AddRef() { return references_.Increment(); }

uint32_t CQuillpad::Release()
{
    // The returned count is used, not the member, because the object may already be deleted.
    uint32_t left = references_.Decrement();
    if (left == 0)
        delete this;
    return left;
}

// ---------------------------------------------------------------- IQuillpad

HRESULT CQuillpad::get_RevMajor(int32_t* value)
{
    if (!value)
        return E_POINTER;
    *value = 1;
    return S_OK;
}

HRESULT CQuillpad::get_RevMinor(int32_t* value)
{
    if (!value)
        return E_POINTER;
    *value = 20;
    return S_OK;
}

HRESULT CQuillpad::get_RevRelease(int32_t* value)
{
    if (!value)
        return E_POINTER;
    *value = 0;
    return S_OK;
}

HRESULT CQuillpad::get_IsActiveX(VARIANT_BOOL* value)
{
    if (!value)
        return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}

HRESULT CQuillpad::get_BitLength(int32_t* value)
{
    // 32 or 64 according to the build's pointer size.
    if (!value)
        return E_POINTER;
    *value = static_cast<int32_t>(sizeof(void*) * 8);
    return S_OK;
}

HRESULT CQuillpad::IsPlayerPresent(const char* fileExtension, VARIANT_BOOL* yes)
{
    if (!yes)
        return E_POINTER;
    bool guitar = false;
    if (fileExtension) {
        std::string_view extension = fileExtension;
        // The leading dot is optional and case is ignored, so ".FSX" and "fsx" both ask for the
        // guitar program; any other extension answers E_INVALIDARG and leaves *yes unset.
        if (!extension.empty() && extension.front() == '.')
            extension.remove_prefix(1);
        if (platform::ascii::EqualsNoCase(extension, "mtd"))
            guitar = false;
        else if (platform::ascii::EqualsNoCase(extension, "fsx"))
            guitar = true;
        else
            return E_INVALIDARG;
    } else {
        // Without an extension, the current document decides which program is asked about.
        guitar = core_->IsGuitarDocument();
    }
    *yes = launcher_ && launcher_->FindProgram(guitar) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// ---------------------------------------------------------------- loading and windows

HRESULT CQuillpad::Load(IPropertyBag* bag)
{
    // A second Load is refused; a null bag still initializes the core, only with no PARAMs.
    if (loaded_)
        return E_UNEXPECTED;
    CTagit params(bag);
    core_->Initialize(&ui_, &browser_, bag ? &params : nullptr);
    loaded_ = true;
    return S_OK;
}

HRESULT CQuillpad::SetSite(IQuillpadSite* site)
{
    site_ = site;
    if (site) {
        ui_.SetWindowIdForHandOff(site->TopLevelWindowId());
        // launcher_ always holds the PlayerLauncher made in the constructor, which makes this cast
        // valid; SetSite(nullptr) keeps the window given earlier.
        static_cast<viewer::PlayerLauncher*>(launcher_.get())
            ->SetOwnWindow(static_cast<uint32_t>(site->TopLevelWindowId()));
    }
    return S_OK;
}

HRESULT CQuillpad::CreateControlWindow(wxWindow* parent, int x, int y, int width, int height, wxWindow** made)
{
    if (!parent)
        return E_INVALIDARG;
    // The control's messages are real boxes once it has a window.
    static bool promptInstalled = false;
    // The flag is shared by every control in the process, so only the first window made installs
    // the prompt.
    if (!promptInstalled) {
        common::InstallMessagePrompt();
        promptInstalled = true;
    }
    wxWindow* window = ui_.CreateControl(parent, wxPoint(x, y), wxSize(width, height));
    // made may be null; the result still reports whether a window was made.
    if (made)
        *made = window;
    return window ? S_OK : E_FAIL;
}

HRESULT CQuillpad::Close()
{
    // The object stays alive until its last Release.
    core_->Teardown();
    if (wxWindow* window = ui_.ControlWindowOf())
        window->Destroy();
    return S_OK;
}

// ---------------------------------------------------------------- the container's services

void CQuillpad::PostToControl(std::function<void()> work)
{
    // The posted work ignores the CWinUI it is given.
    ui_.PostToWindow([work = std::move(work)](viewer::CWinUI&) { work(); });
}

bool CQuillpad::NavigateBrowser(const std::string& address, const char* targetName)
{
    // Without a site this answers false, as for a refusal.
    return site_ && site_->Navigate(address, targetName);
}

void CQuillpad::SetBrowserStatusText(const char* text)
{
    if (site_)
        site_->SetStatusText(text ? text : "");
}

bool CQuillpad::OpenReplyWindow(const std::string& text)
{
    return site_ && site_->OpenTextWindow(text);
}

std::string CQuillpad::BrowserUserAgent() { return site_ ? site_->UserAgent() : std::string(); }

std::string CQuillpad::ModuleFolder()
{
    Dl_info info{};
    // dladdr on a function of this module names the shared object that holds it; an unknown file
    // or an empty folder gives "", and otherwise the trailing "/" the host contract asks for is
    // added.
    if (!dladdr(reinterpret_cast<void*>(&QuillpadModule), &info) || !info.dli_fname)
        return {};
    std::filesystem::path folder = std::filesystem::path(info.dli_fname).parent_path();
    return folder.empty() ? std::string() : folder.string() + "/";
}

std::string CQuillpad::PageAddress() { return site_ ? site_->PageAddress() : std::string(); }

} // namespace quillpad
