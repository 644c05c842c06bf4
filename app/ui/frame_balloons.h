// The main frame's balloons at the Manage Music Files button and the start
// of the Sheet Music Manager they come with: the start-up request, the
// open-manager request, the library balloon once a score shows after the
// first sign-in, and the information balloon. The frame's manager window
// side (FrameMusicManager) is owned here.
#pragma once

#include "app/music_manager.h"

#include <memory>
#include <string>

namespace app {

class AppOptions;
class CMainFrame;
class FrameMusicManager;

class FrameBalloons {
public:
    FrameBalloons(CMainFrame& frame, AppOptions& options);
    ~FrameBalloons();
    FrameBalloons(const FrameBalloons&) = delete;
    FrameBalloons& operator=(const FrameBalloons&) = delete;

    // Before the frame's windows go: the manager saves its list and closes.
    void Shutdown();
    FrameMusicManager& Manager() { return *manager_; }

    // 4234: once per start, sign in, open the manager or start its check as
    // the options say; the download balloon when no first sign-in happened.
    void OnStartupRequest();
    // 8026: true when the first sign-in succeeded.
    bool OnOpenManagerRequest();
    // The frame shows a score again: after the first sign-in, once, the
    // balloon that points at the library.
    void OnDocumentShown();
    // 8027: false, and nothing shown, without a text.
    bool OnInfoBalloon(const std::string& text, long timeoutSeconds);
    void ShowBalloon(const BalloonRequest& request);
    // The last balloon's time-out in seconds (0 it stays, -1 none shown yet)
    // and how many were shown.
    int LastBalloonTimeout() const { return lastBalloonTimeout_; }
    int BalloonsShown() const { return balloonsShown_; }

private:
    CMainFrame& frame_;
    AppOptions& options_;
    std::unique_ptr<FrameMusicManager> manager_;
    int lastBalloonTimeout_ = -1;
    int balloonsShown_ = 0;
    bool shutDown_ = false;
};

} // namespace app
