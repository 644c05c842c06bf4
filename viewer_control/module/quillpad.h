// CQuillpad: the viewer control as the module makes it. It answers
// IQuillpad, reads the OBJECT tag's PARAMs at load through CTagit, and joins
// the window side (CWinUI), the downloads (CDownloadService) and the viewer
// core; the container gives it a window, navigation and status text.
#pragma once

#include "viewer_control/download_service.h"
#include "viewer_control/module/quillpad_interfaces.h"
#include "viewer_control/tag_parameters.h"
#include "viewer_control/ui/win_ui.h"
#include "viewer_control/viewer_core.h"

#include <memory>

namespace quillpad {

// The PARAMs of a property bag, one after another; a property that is not
// text ends them.
class CTagit final : public viewer::ITagParameters {
public:
    explicit CTagit(IPropertyBag* bag) : bag_(bag), count_(bag ? bag->CountProperties() : 0) {}
    bool Next(std::string& name, std::string& value, bool& hasValue) override;

private:
    IPropertyBag* bag_;
    uint32_t index_ = 0;
    uint32_t count_;
};

// The module's count of objects and locks.
platform::com::ModuleLockCount& QuillpadModule();

class CQuillpad final : public IQuillpad, public IPersistPropertyBag, public IControlWindow,
                        private viewer::IDownloadHost {
public:
    // A new control without a reference taken; null when out of memory.
    static CQuillpad* Create();

    HRESULT QueryInterface(const Guid& iid, void** object) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    HRESULT get_RevMajor(int32_t* value) override;
    HRESULT get_RevMinor(int32_t* value) override;
    HRESULT get_RevRelease(int32_t* value) override;
    HRESULT get_IsActiveX(VARIANT_BOOL* value) override;
    HRESULT IsPlayerPresent(const char* fileExtension, VARIANT_BOOL* yes) override;
    HRESULT get_BitLength(int32_t* value) override;

    HRESULT Load(IPropertyBag* bag) override;

    HRESULT SetSite(IQuillpadSite* site) override;
    HRESULT CreateControlWindow(wxWindow* parent, int x, int y, int width, int height, wxWindow** made) override;
    HRESULT Close() override;

private:
    CQuillpad();
    ~CQuillpad();

    // IDownloadHost
    void PostToControl(std::function<void()> work) override;
    bool NavigateBrowser(const std::string& address, const char* targetName) override;
    void SetBrowserStatusText(const char* text) override;
    bool OpenReplyWindow(const std::string& text) override;
    std::string BrowserUserAgent() override;
    std::string ModuleFolder() override;
    std::string PageAddress() override;

    platform::com::ReferenceCount references_;
    IQuillpadSite* site_ = nullptr;
    viewer::CWinUI ui_;
    viewer::CDownloadService browser_;
    std::unique_ptr<viewer::IPlayerLauncher> launcher_;
    std::unique_ptr<viewer::CViewerCore> core_;
    bool loaded_ = false;
};

} // namespace quillpad
