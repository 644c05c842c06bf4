// The main frame's information dialogs: the piece information sheet (one,
// modeless, reused) and the About This Piece item naming the piece, About
// Copyright, About the program and System Info.
#pragma once

#include <string>

namespace app {

class AppOptions;
class CAboutPieceDialog;
class CMainFrame;
class CPellumDoc;

class FrameDialogs {
public:
    FrameDialogs(CMainFrame& frame, AppOptions& options, CPellumDoc& document)
        : frame_(frame), options_(options), document_(document)
    {
    }

    // A dialog command; false for another command.
    bool OnCommand(int id);
    // The piece information sheet on one of its pages (opened or reused).
    void ShowPieceInfo(int page);
    CAboutPieceDialog* PieceInfo() const { return pieceInfo_; }
    // "About &Copyright...": the piece's usage notice.
    void ShowAboutCopyright();
    // Help > About This Piece names the piece (the plain text without a title).
    void SetAboutPieceItem(const std::string& title);
    // Before the frame's windows go: the sheet forgets the frame's pointer to it.
    void Shutdown();

private:
    void ShowSystemInfo();

    CMainFrame& frame_;
    AppOptions& options_;
    CPellumDoc& document_;
    CAboutPieceDialog* pieceInfo_ = nullptr;
};

} // namespace app
