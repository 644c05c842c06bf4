// CPellumDoc: the desktop program's one document, reader and holder of one
// score file, reloaded in place for every file opened. It keeps the score
// model, the current instrument, the per-file user settings of the file's
// trailer and whether that trailer may be written; it never saves the score.
#pragma once

#include "app/selection_snapshot.h"
#include "common/piece_string.h"
#include "app/view_geometry.h"
#include "playback/part_instruments.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "resources/string_ids.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace score {
struct HitRecord;
} // namespace score

namespace app {

struct UserSettingsRecord;

// What the document needs of the program around it.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // Quiet mode: failures set the exit code instead of showing a box.
    virtual bool IsQuiet() const = 0;
    virtual void SetQuietFailure() = 0;
    // The main window is hidden (a start for a command-line export).
    virtual bool IsMainWindowHidden() const = 0;
    // Stops a paused, playing or stopping player before the model goes.
    virtual void StopActivePlayer() = 0;
    // Forgets the browser window the Back command returns to.
    virtual void ClearBackWindow() = 0;
    virtual void AddToRecentFiles(const std::filesystem::path& path) = 0;
    // The Instrument submenu's text for a part-menu entry; empty without a
    // main window or without that item.
    virtual std::string InstrumentMenuText(int /*entry*/) const { return {}; }
    // Shows the instrument whose name begins with the text in the toolbar's box.
    virtual void SelectInstrumentText(const std::string& /*text*/) {}
    // A file could not be opened at all; told before the failure is shown,
    // so that whoever asked for it hears at once.
    virtual void OpenFailed() {}

    // The program's cached string of `id` (from platform::kIdsAllParts on): the
    // hint texts and the whole score's label.
    const std::string& GetPieceString(unsigned id) { return pieceStrings_.Get(id); }
    common::CPieceString& PieceStrings() { return pieceStrings_; }

private:
    common::CPieceString pieceStrings_{platform::kIdsAllParts};
};

// The transient marker.
inline constexpr int kDocumentOrdinary = 0;
inline constexpr int kDocumentTransient = 1;
inline constexpr int kDocumentArmed = 2;

class CPellumDoc {
public:
    explicit CPellumDoc(DocumentHost& host);
    ~CPellumDoc();
    CPellumDoc(const CPellumDoc&) = delete;
    CPellumDoc& operator=(const CPellumDoc&) = delete;

    // Reads a score file into the document (replacing what it held).
    bool OnOpenDocument(const std::filesystem::path& path);
    // Frees the score: model, pages, fonts, piece information, linked recording.
    void ResetScore();
    // The class library's DeleteContents.
    void DeleteContents() { ResetScore(); }

    DocumentHost& Host() const { return host_; }
    const score::MtdFile& File() const { return file_; }
    score::MtdFile& File() { return file_; }
    score::ScoreModel* Model() const { return model_; }
    int PageCount() const { return file_.PageCount(); }
    bool HasPages() const { return file_.PageCount() > 0; }

    const std::filesystem::path& PathName() const { return path_; }
    void ClearPathName() { path_.clear(); }
    // The document's title (UTF-8): the piece's title, else the file name.
    const std::string& Title() const { return title_; }
    // A piece-information text in UTF-8; empty when the file has none.
    std::string InfoText(const char* tag) const;
    bool HasInfo(const char* tag) const;

    bool IsTransient() const { return transient_ != kDocumentOrdinary; }
    void SetTransientMarker(int value) { transient_ = value; }
    int TransientMarker() const { return transient_; }
    bool IsWriteable() const { return writeable_; }
    bool UserSettingsPresent() const { return userSettingsPresent_; }

    // User-settings trailer.
    int ReadUserSettings(const std::filesystem::path& path);
    int WriteUserSettings(const std::filesystem::path& path, bool remove);
    bool InstrumentsChanged() const;
    int SetLinkedRecording(const std::filesystem::path& recording);
    // The rule shared by the instruments dialog and the linked recording:
    // remove the record when every setting is back at the score's own.
    int SaveUserSettings();

    uint32_t CdIdentity() const { return cdIdentity_; }
    uint16_t CdTrack() const { return cdTrack_; }
    void SetCd(uint32_t identity, uint16_t track)
    {
        cdIdentity_ = identity;
        cdTrack_ = track;
    }
    const std::filesystem::path& LinkedRecording() const { return linkedRecording_; }
    // Half steps of MIDI playback.
    int Transposition() const { return transposition_; }
    void SetTransposition(int halfSteps) { transposition_ = halfSteps; }
    playback::PartInstrumentTable& Instruments() { return instruments_; }
    const playback::PartInstrumentTable& Instruments() const { return instruments_; }

    // Selections: the current context of the score.
    int CurrentInstrument() const { return currentInstrument_; }
    // Makes the part the one shown and played (0 all instruments).
    void SelectInstrument(int part);
    // The current instrument, shown in the main window's instrument box.
    void SetCurrentInstrument(int entry);
    // After a selection replaced `previous` (freed here): a selection of one
    // part makes that part the current instrument. 0 without `previous`.
    int AfterContextChange(score::ScoreContext* previous);
    // The passage of a Shift- or Ctrl-clicked object.
    bool SelectHitRange(const score::HitRecord* hit);
    bool IsFullScoreSelected() const;
    // Makes the whole score current; false without a model or when it already is.
    bool SelectWholeScore();
    // A passage over `rect` (page twips) on the page; made current when asked.
    bool SelectBox(int pageIndex, int left, int top, int right, int bottom, bool makeCurrent);
    // Preset passage n of the score's sections.
    bool SelectSection(int selectionId);
    // The pages first to last (0-based, clamped) as the current context.
    bool SelectPageRange(int first, int last);
    // The selected passage's staves on page `page` (page twips, widened by
    // kSelectionMargin above and below): what stays untinted. One 1 x 1
    // rectangle, with `hasRectangles` false, when the passage has none there;
    // nothing when no passage is selected (the whole score, all instruments).
    std::optional<std::vector<score::PageRect>> SelectionRectangles(int page, bool* hasRectangles = nullptr) const;
    // The same for every page, fixed now: what the page worker tints from.
    SelectionSnapshot SnapshotSelection() const;

    // Measures.
    int FindMeasure(int measure, int* left, int* top, int* right, int* bottom) const;
    int FirstMeasureOnPage(int page, int* x, int* y) const;
    int LastMeasureOnPage(int page, int* x, int* y) const;
    int MeasureAtPoint(int page, int x, int y) const;

private:
    void MakeCurrent(score::ScoreContext* context, int kind);
    // The layout-2 record of the current settings, its link relative to `path`.
    UserSettingsRecord Record(const std::filesystem::path& path) const;
    // `message` says which file and why.
    void ReportOpenFailure(const std::string& message);

    DocumentHost& host_;
    score::MtdFile file_;
    score::ScoreModel* model_ = nullptr;
    int currentInstrument_ = 0;
    int transient_ = kDocumentOrdinary;
    bool writeable_ = false;
    bool userSettingsPresent_ = false;
    uint32_t cdIdentity_ = 0;
    uint16_t cdTrack_ = 0;
    std::filesystem::path linkedRecording_;
    std::filesystem::path path_;
    std::string title_;
    int transposition_ = 0;
    playback::PartInstrumentTable instruments_;
};

} // namespace app
