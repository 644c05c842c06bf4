// The container's window: it plays the browser's part for one page at a
// time. It reads the page (a local file or an http(s) address), creates the
// viewer control through its registration, hands it the OBJECT tag's PARAMs
// and a place on the page, and serves its navigation, status text and user
// agent. A ".mtd" document is shown full-page in the control.
#pragma once

#include "platform/com/com.h"
#include "viewer_control/module/quillpad_interfaces.h"

#include <wx/frame.h>

#include <string>
#include <utility>
#include <vector>

class wxPanel;
class wxStaticText;

namespace quillpad_host {

// The container's user-agent text.
inline constexpr const char* kHostUserAgent = "quillpad-host/1.20 (X11; Linux)";

class HostFrame : public wxFrame, private quillpad::IQuillpadSite {
public:
    HostFrame();
    ~HostFrame() override;

    // Shows `address` (a page or a ".mtd" document); false with a message in
    // the window and in `error` when it cannot.
    bool LoadPage(const std::string& address, std::string* error = nullptr);

    // The control of the page shown, or null.
    quillpad::IQuillpad* Control() const { return control_.Get(); }
    wxWindow* ControlWindow() const { return controlWindow_; }
    const std::string& Address() const { return address_; }

private:
    bool Navigate(const std::string& address, const char* target) override;
    void SetStatusText(const std::string& text) override;
    bool OpenTextWindow(const std::string& text) override;
    std::string UserAgent() override;
    std::string PageAddress() override;
    unsigned long TopLevelWindowId() override;

    void CloseControl();
    void ShowFailure(const std::string& text);
    bool CreateControl(const std::vector<std::pair<std::string, std::string>>& params, int width, int height,
                       std::string* error);

    wxPanel* page_ = nullptr;
    wxStaticText* note_ = nullptr;
    platform::com::ComPtr<quillpad::IQuillpad> control_;
    platform::com::ComPtr<quillpad::IControlWindow> controlWindow2_;
    wxWindow* controlWindow_ = nullptr;
    std::string address_;
    bool fillPage_ = true;
};

} // namespace quillpad_host
