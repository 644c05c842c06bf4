// The main frame's Sheet Music Manager: the real manager window made on
// demand, Manage Music Files (show, hide, place on the screen), the
// open-manager request, the new-music balloon while no manager window shows
// the news, and the Print tab's printing through the program's WebPrint.
#pragma once

#include "app/music_manager.h"
#include "library/account_interfaces.h"
#include "library/print_delivery.h"
#include "library/ui/account_windows.h"

#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace library {
class CMusicFileDlg;
} // namespace library

namespace app {

class AppOptions;
class CMainFrame;

// Prints a delivered piece with the program's print dialog and options.
class FramePiecePrinter : public library::PiecePrinter {
public:
    explicit FramePiecePrinter(std::function<wxWindow*()> owner) : owner_(std::move(owner)) {}
    // A kPrint result code; kPrintNoScore for a file that does not load.
    int Print(const std::filesystem::path& file) override;

private:
    std::function<wxWindow*()> owner_;
};

class FrameMusicManager : public MusicManager {
public:
    // Only the first running instance of the program makes a manager at
    // start-up or on request (the application says which this is).
    FrameMusicManager(CMainFrame& frame, AppOptions& options);
    ~FrameMusicManager() override;
    FrameMusicManager(const FrameMusicManager&) = delete;
    FrameMusicManager& operator=(const FrameMusicManager&) = delete;

    // MusicManager
    bool Create() override;
    bool Exists() const override;
    bool IsVisible() const override;
    void Show() override;
    void Hide() override;
    bool Login() override;
    void ConnectAndList() override;
    void StartAvailabilityCheck() override;

    // 32866: shows a hidden manager (made first when there is none) at a
    // place on the screen, or hides a shown one.
    void OnManageMusicFiles();
    // 8026: true when the first sign-in succeeded.
    bool OnOpenManagerRequest();
    // Before the frame's windows go: the manager saves and closes.
    void Shutdown();
    // The main window is asked to close: true while the manager is busy (a
    // sign-in, list, sync or scan waits inside the event loop), after
    // asking that work to stop; the main window then stays.
    bool StopWorkBeforeClose();

    library::CMusicFileDlg* Window() const;
    bool FirstInstance() const { return firstInstance_; }
    void SetFirstInstance(bool firstInstance) { firstInstance_ = firstInstance; }
    // Runs on each manager window just made, before it signs in or fills
    // (tests point it at their delivery service).
    void SetCreatedHandler(std::function<void(library::CMusicFileDlg&)> handler) { created_ = std::move(handler); }
    library::WindowAccountPrompts& Prompts() { return prompts_; }
    FramePiecePrinter& Printer() { return printer_; }

private:
    // News for the account while no manager window takes it: the balloon.
    class FrameNotices : public library::AccountNotices {
    public:
        explicit FrameNotices(FrameMusicManager& owner) : owner_(owner) {}
        void NewSongsAvailable(const std::string& text, int seconds) override;

    private:
        FrameMusicManager& owner_;
    };

    void PlaceOnScreen();

    CMainFrame& frame_;
    AppOptions& options_;
    bool firstInstance_;
    library::WindowAccountPrompts prompts_;
    FramePiecePrinter printer_;
    FrameNotices notices_{*this};
    library::MainLoopAccountPoster poster_;
    wxWeakRef<wxWindow> window_;
    std::function<void(library::CMusicFileDlg&)> created_;
    bool shutDown_ = false;
};

} // namespace app
