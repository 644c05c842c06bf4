// The container's window: it plays the browser's part for one page at a
// time. It reads the page (a local file or an http(s) address), creates the
// viewer control through its registration, hands it the OBJECT tag's PARAMs
// and a place on the page, and serves its navigation, status text and user
// agent. A ".mtd" document is shown full-page in the control.
#pragma once

#include "platform/com/com.h"
#include "viewer_control/module/quillpad_interfaces.h"

#include <wx/frame.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxPanel;
class wxStaticText;

namespace quillpad_host {

class PageFetch;
struct PageFetchResult;

// The container's user-agent text.
inline constexpr const char* kHostUserAgent = "quillpad-host/1.20 (X11; Linux)";

class HostFrame : public wxFrame, private quillpad::IQuillpadSite {
public:
    HostFrame();
    ~HostFrame() override;

    // Shows `address` (a page or a ".mtd" document); false with a message in
    // the window and in `error` when it cannot. A web page is read in the
    // background: the window shows its progress meanwhile, and a page that
    // cannot be read is told in the window and on standard error.
    bool LoadPage(const std::string& address, std::string* error = nullptr);

    // The control of the page shown, or null.
    quillpad::IQuillpad* Control() const { return control_.Get(); }
    wxWindow* ControlWindow() const { return controlWindow_; }
    const std::string& Address() const { return address_; }

private:
    bool Navigate(const std::string& address, const char* target) override;
    // The site's status text overloads the frame's; it does not hide it.
    using wxFrame::SetStatusText;
    void SetStatusText(const std::string& text) override;
    bool OpenTextWindow(const std::string& text) override;
    std::string UserAgent() override;
    std::string PageAddress() override;
    unsigned long TopLevelWindowId() override;
    void FirstPagePainted() override;

    void CloseControl();
    void ShowFailure(const std::string& text);
    void StartPageRead(const std::string& address);
    void OnPageProgress(unsigned read, std::size_t bytes);
    void OnPageRead(unsigned read, const PageFetchResult& result);
    bool ShowPage(const std::string& argument, const std::string& page, std::string* error);
    bool CreateControl(const std::vector<std::pair<std::string, std::string>>& params, int width, int height,
                       std::string* error);

    wxPanel* page_ = nullptr;
    wxStaticText* note_ = nullptr;
    platform::com::ComPtr<quillpad::IQuillpad> control_;
    platform::com::ComPtr<quillpad::IControlWindow> controlWindow2_;
    wxWindow* controlWindow_ = nullptr;
    std::string address_;
    bool fillPage_ = true;
    // The web page being read, and the number of the latest read: what an
    // earlier one reports after the next has started is dropped.
    std::unique_ptr<PageFetch> fetch_;
    unsigned pageRead_ = 0;
};

} // namespace quillpad_host
