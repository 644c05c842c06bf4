// Loading a score file into the document, its trailer settings and the
// selections it makes current.
#include "app/pellum_doc.h"

#include "app/document_menus.h"
#include "app/open_failure_text.h"
#include "app/user_settings_trailer.h"
#include "common/prompt.h"
#include "common/text_routines.h"
#include "platform/cp1252.h"
#include "platform/file_access.h"
#include "platform/resources.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unistd.h>

using score::PageRect;

using score::ApplyTempoMarks;
using score::CurrentScoreContext;
using score::FindMeasureBox;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::HitRecord;
using score::MakeTag;
using score::MtdReadMessage;
using score::OpenHitRange;
using score::OpenScoreContextAt;
using score::OpenSection;
using score::OpenWholeScore;
using score::Rect16;
using score::ScoreContext;
using score::SelectPartVoices;
using score::SetCurrentContext;
using score::kContextArea;
using score::kContextHitRange;
using score::kMtdOk;

namespace app {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The score reader's callback: the count of bytes read, fewer at the end of the file or on an
// error, and 0 for a count of 0 or less.
int32_t ReadFromFile(void* buffer, int32_t count, void* context)
{
    if (count <= 0)
        return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(count), static_cast<std::FILE*>(context)));
}

// Only the first four characters are used, so `text` must hold at least four, as in "INAM".
uint32_t Tag(const char* text)
{
    char name[5] = {text[0], text[1], text[2], text[3], 0};
    return MakeTag(name);
}

} // namespace

CPellumDoc::CPellumDoc(DocumentHost& host) : host_(host) {}

CPellumDoc::~CPellumDoc()
{
    ResetScore();
}

// OpenFailed comes before the box, which waits for the user; in quiet mode the failure is recorded
// instead of shown.
void CPellumDoc::ReportOpenFailure(const std::string& message)
{
    host_.OpenFailed();
    if (host_.IsQuiet())
        host_.SetQuietFailure();
    else
        common::ShowMessage(
            message, platform::ResourceText(platform::kIdsAppTitle), common::kMbOk | common::kMbIconWarning);
}

bool CPellumDoc::OnOpenDocument(const std::filesystem::path& requested)
{
    std::filesystem::path path = requested;
    std::error_code error;
    // A name such as "My%20Song.mtd" is decoded only when the name as given does not exist, so a
    // file whose real name contains '%' still opens.
    if (path.string().find('%') != std::string::npos && !std::filesystem::exists(path, error))
        path = common::UrlDecode(path.string());
    userSettingsPresent_ = false;
    // The player is stopped before anything it plays from is freed.
    host_.StopActivePlayer();

    // Only a regular file: a FIFO or device named as a score would block the open.
    std::unique_ptr<std::FILE, FileCloser> stream(platform::OpenStreamForReading(path));
    if (!stream) {
        const int openError = errno;
        ReportOpenFailure(
            OpenFailureMessage(platform::ResourceText(platform::kIdsFailedToOpenDocument), path, openError));
        return false;
    }
    // The old score goes only once the new file has opened, so a file that cannot be opened leaves
    // the current score in place.
    DeleteContents();

    const int result = file_.Read(ReadFromFile, stream.get(), &model_);
    stream.reset();
    // A positive result is a warning: the user may keep the file with OK or drop it with Cancel,
    // and in quiet mode it is kept without asking. A negative result is an error and is never
    // kept.
    if (result != kMtdOk) {
        bool keep = result > 0;
        // A file that cannot be kept has failed: the sender hears of it
        // before the message waits for the user.
        if (result < 0)
            host_.OpenFailed();
        if (!host_.IsQuiet()) {
            const char* message = MtdReadMessage(result);
            const unsigned style = result > 0 ? common::kMbOkCancel | common::kMbIconWarning
                                              : common::kMbOk | common::kMbIconWarning;
            const int answer = common::ShowMessage(ReadFailureMessage(path, message ? message : ""),
                platform::ResourceText(platform::kIdsAppTitle), style);
            keep = result > 0 && answer != common::kIdCancel;
        } else if (result < 0) {
            host_.SetQuietFailure();
        }
        if (!keep)
            ResetScore();
    }
    // Also catches a file that was kept but has no pages. OpenFailed is told here unless a
    // negative result already told it.
    if (file_.PageCount() == 0) {
        if (result >= 0)
            host_.OpenFailed();
        // A file the reader took without complaint that still shows nothing.
        if (result == kMtdOk && !host_.IsQuiet())
            common::ShowMessage(NoPagesMessage(path), platform::ResourceText(platform::kIdsAppTitle),
                common::kMbOk | common::kMbIconWarning);
        DeleteContents();
        path_.clear();
        title_.clear();
        return false;
    }

    path_ = path;
    title_ = path.filename().string();
    // The piece's "INAM" information, when present, replaces the file name as the title.
    if (HasInfo("INAM"))
        title_ = InfoText("INAM");
    // Transient documents and starts with a hidden main window stay off the recent-files list.
    if (!IsTransient() && !host_.IsMainWindowHidden())
        host_.AddToRecentFiles(path_);

    if (model_) {
        // Opening the whole score makes it current; the context it replaced is freed here.
        ScoreContext* previous = OpenWholeScore(model_);
        FreeScoreContext(previous);
        ApplyTempoMarks(model_);
        instruments_.SetInstruments(model_->programs);
        // The trailer may be written only for an ordinary document whose file the process may
        // write to.
        writeable_ = transient_ == kDocumentOrdinary;
        userSettingsPresent_ = ReadUserSettings(path) != 0;
        if (access(path.c_str(), W_OK) != 0)
            writeable_ = false;
    }
    return true;
}

// The transient marker survives one reset when armed: armed (2) becomes transient (1), and the
// next reset makes it ordinary (0) and forgets the Back window.
void CPellumDoc::ResetScore()
{
    if (model_) {
        // No current context may outlive the model it points into.
        ScoreContext* current = CurrentScoreContext();
        if (current && current->model == model_)
            FreeScoreContext(SetCurrentContext(nullptr, 0));
        FreeScoreModel(model_);
        model_ = nullptr;
    }
    file_.Reset();
    linkedRecording_.clear();
    cdIdentity_ = 0;
    cdTrack_ = 0;
    transposition_ = 0;
    currentInstrument_ = 0;
    writeable_ = false;
    instruments_.Clear();
    if (transient_ == kDocumentArmed) {
        transient_ = kDocumentTransient;
    } else {
        transient_ = kDocumentOrdinary;
        host_.ClearBackWindow();
    }
}

bool CPellumDoc::HasInfo(const char* tag) const
{
    return file_.GetInfo(Tag(tag)) != nullptr;
}

std::string CPellumDoc::InfoText(const char* tag) const
{
    const char* text = file_.GetInfo(Tag(tag));
    return text ? platform::Cp1252ToUtf8(text) : std::string();
}

int CPellumDoc::ReadUserSettings(const std::filesystem::path& path)
{
    if (!model_)
        return 0;
    std::optional<UserSettingsRecord> record = ReadUserSettingsRecord(path);
    if (!record)
        return 0;
    const int parts = instruments_.Count();
    // Only the parts that both the table and the record have are set; parts beyond either keep
    // their programs.
    for (int part = 0; part < parts && part < static_cast<int>(record->programs.size()); ++part) {
        int current = 0, original = 0;
        instruments_.GetInstrument(part, &current, &original);
        if (record->programs[static_cast<size_t>(part)] != current)
            instruments_.SetInstrument(part, record->programs[static_cast<size_t>(part)]);
    }
    // Only a layout-2 record carries the CD, the transposition and the linked recording; other
    // layouts leave them as the reset left them.
    if (record->layout == 2) {
        cdIdentity_ = record->cdIdentity;
        cdTrack_ = record->cdTrack;
        transposition_ = record->transposition;
        linkedRecording_ = platform::Cp1252ToUtf8(record->linkedRecording);
        // A relative link is resolved against the score's folder: "rec/a.wav" beside /music/a.mtd
        // becomes /music/rec/a.wav.
        if (!linkedRecording_.empty() && linkedRecording_.is_relative())
            linkedRecording_ = (path.parent_path() / linkedRecording_).lexically_normal();
    }
    return 1;
}

int CPellumDoc::WriteUserSettings(const std::filesystem::path& path, bool remove)
{
    if (!model_)
        return 0;
    const bool done = remove ? RemoveUserSettingsRecord(path) : WriteUserSettingsRecord(path, Record(path));
    // Whatever happened, the state the save box starts from is what the file
    // now holds, as a re-open would read it.
    std::error_code error;
    // The presence flag is refreshed only when `path` is the open document's file.
    if (path == path_ || std::filesystem::equivalent(path, path_, error))
        userSettingsPresent_ = ReadUserSettingsRecord(path).has_value();
    return done ? 1 : 0;
}

UserSettingsRecord CPellumDoc::Record(const std::filesystem::path& path) const
{
    UserSettingsRecord record;
    // Parts beyond the record's program array are not stored.
    for (int part = 0; part < instruments_.Count() && part < static_cast<int>(record.programs.size()); ++part) {
        int current = 0, original = 0;
        instruments_.GetInstrument(part, &current, &original);
        record.programs[static_cast<size_t>(part)] = static_cast<uint8_t>(current);
    }
    std::filesystem::path stored = linkedRecording_;
    if (!stored.empty()) {
        // Stored relative to the folder of `path` whenever a relative form exists, so
        // /music/rec/a.wav saved with /music/a.mtd becomes "rec/a.wav".
        std::filesystem::path relative = stored.lexically_relative(path.parent_path());
        if (!relative.empty())
            stored = relative;
    }
    // A link that cannot be converted to Windows-1252 or does not fit the field is stored as no
    // link at all.
    if (!platform::Utf8ToCp1252(stored.string(), &record.linkedRecording) ||
        record.linkedRecording.size() >= kTrailerRecordingField)
        record.linkedRecording.clear();
    record.cdIdentity = cdIdentity_;
    record.cdTrack = cdTrack_;
    record.transposition = static_cast<int16_t>(transposition_);
    return record;
}

bool CPellumDoc::InstrumentsChanged() const
{
    for (int part = 0; part < instruments_.Count(); ++part) {
        int current = 0, original = 0;
        instruments_.GetInstrument(part, &current, &original);
        if (current != original)
            return true;
    }
    return false;
}

int CPellumDoc::SaveUserSettings()
{
    // The record goes when no instrument differs, there is no transposition and no link; the CD
    // settings are not considered.
    const bool remove = !InstrumentsChanged() && transposition_ == 0 && linkedRecording_.empty();
    return WriteUserSettings(path_, remove);
}

// Returns 0 when the link is unchanged or the document is read-only; the new link is still kept in
// memory in the second case.
int CPellumDoc::SetLinkedRecording(const std::filesystem::path& recording)
{
    if (recording == linkedRecording_)
        return 0;
    linkedRecording_ = recording;
    if (!writeable_)
        return 0;
    return SaveUserSettings();
}

void CPellumDoc::MakeCurrent(ScoreContext* context, int kind)
{
    AfterContextChange(SetCurrentContext(context, kind));
}

void CPellumDoc::SelectInstrument(int part)
{
    SetCurrentInstrument(part);
    if (model_)
        SelectPartVoices(0, part);
}

void CPellumDoc::SetCurrentInstrument(int entry)
{
    currentInstrument_ = entry;
    if (host_.IsMainWindowHidden())
        return;
    // The lookup is skipped altogether while the main window is hidden.
    if (const std::string text = host_.InstrumentMenuText(entry); !text.empty())
        host_.SelectInstrumentText(text);
}

int CPellumDoc::AfterContextChange(ScoreContext* previous)
{
    if (!previous)
        return 0;
    if (const ScoreContext* current = CurrentScoreContext()) {
        // Only a positive entry changes the current instrument; `previous` is freed either way.
        if (const int entry = NarrowedInstrument(previous->voiceMask, current->voiceMask); entry > 0)
            SetCurrentInstrument(entry);
    }
    FreeScoreContext(previous);
    return 1;
}

bool CPellumDoc::SelectHitRange(const HitRecord* hit)
{
    if (!model_ || !hit)
        return false;
    ScoreContext* range = OpenHitRange(hit);
    if (!range)
        return false;
    MakeCurrent(range, kContextHitRange);
    return true;
}

bool CPellumDoc::IsFullScoreSelected() const
{
    const ScoreContext* current = CurrentScoreContext();
    // The whole score is recognised by its label, the program's full-score piece string.
    return model_ && current && current->model == model_ &&
           current->label == host_.GetPieceString(platform::kIdsFullScore);
}

std::optional<std::vector<PageRect>> CPellumDoc::SelectionRectangles(int page, bool* hasRectangles) const
{
    if (hasRectangles)
        *hasRectangles = false;
    // No rectangles when the whole score and all instruments are selected, since nothing is tinted
    // then.
    if (!model_ || (IsFullScoreSelected() && currentInstrument_ == 0))
        return std::nullopt;
    std::vector<PageRect> rectangles = PassageRectangles(CurrentScoreContext(), page);
    if (hasRectangles)
        *hasRectangles = !rectangles.empty();
    // The 1 x 1 placeholder keeps the page tinted almost entirely when the passage has no staves
    // on it.
    if (rectangles.empty())
        rectangles.push_back({0, 0, 1, 1});
    return rectangles;
}

SelectionSnapshot CPellumDoc::SnapshotSelection() const
{
    if (!model_ || (IsFullScoreSelected() && currentInstrument_ == 0))
        return {};
    return SelectionSnapshot(CurrentScoreContext(), PageCount());
}

bool CPellumDoc::SelectWholeScore()
{
    if (!model_ || IsFullScoreSelected())
        return false;
    FreeScoreContext(OpenWholeScore(model_));
    // Selecting the whole score again applies the current instrument's voices to it.
    if (currentInstrument_ != 0)
        SelectPartVoices(0, currentInstrument_);
    return true;
}

bool CPellumDoc::SelectBox(int pageIndex, int left, int top, int right, int bottom, bool makeCurrent)
{
    if (!model_)
        return false;
    // The reader takes the box as left, bottom, right, top.
    ScoreContext* context = OpenScoreContextAt(true, pageIndex, left, bottom, right, top, model_);
    if (!context)
        return false;
    if (makeCurrent)
        MakeCurrent(context, kContextArea);
    else
        FreeScoreContext(context);
    return true;
}

bool CPellumDoc::SelectSection(int selectionId)
{
    if (!model_)
        return false;
    // Opening makes the passage current and hands back the context it replaced.
    ScoreContext* before = CurrentScoreContext();
    // Section ids are offset by 2048: id 2050 opens section 2.
    ScoreContext* previous = OpenSection(model_, selectionId - 2048);
    // An unchanged current context means the section did not open.
    if (CurrentScoreContext() == before)
        return false;
    AfterContextChange(previous);
    return true;
}

bool CPellumDoc::SelectPageRange(int first, int last)
{
    if (!model_ || PageCount() == 0)
        return false;
    // Both ends are kept inside the score: with 10 pages, first 5 and last 2 become 5 and 5, and
    // first -1 becomes 0.
    first = std::clamp(first, 0, PageCount() - 1);
    last = std::clamp(last, first, PageCount() - 1);
    constexpr int kWholePage = 65535;
    // A box from 0 to 65535 in both directions takes in the whole page.
    ScoreContext* start = OpenScoreContextAt(true, first, 0, kWholePage, kWholePage, 0, model_);
    if (!start)
        return false;
    if (last != first) {
        ScoreContext* end = OpenScoreContextAt(true, last, 0, kWholePage, kWholePage, 0, model_);
        if (end) {
            // The last page's end is copied into the first page's context, so one passage runs
            // from the first page's start to the last page's end.
            start->endMeasure = end->endMeasure;
            start->savedEnd = end->savedEnd;
            start->end = end->end;
            start->endMeasureNumber = end->endMeasureNumber;
            start->voiceMask = 0;
            FreeScoreContext(end);
        }
    }
    MakeCurrent(start, kContextArea);
    return true;
}

// The page of the measure, or -1 without a model or when the measure is not found; the four
// outputs are left untouched on -1.
int CPellumDoc::FindMeasure(int measure, int* left, int* top, int* right, int* bottom) const
{
    int page = -1;
    Rect16 box{};
    if (!model_ || FindMeasureBox(measure, model_, &page, &box) < 0)
        return -1;
    *left = box.left;
    *top = box.top;
    *right = box.right;
    *bottom = box.bottom;
    return page;
}

// -1 without a model, as for the two measure lookups below.
int CPellumDoc::FirstMeasureOnPage(int page, int* x, int* y) const
{
    return model_ ? score::FirstMeasureOnPage(model_, page, x, y) : -1;
}

int CPellumDoc::LastMeasureOnPage(int page, int* x, int* y) const
{
    return model_ ? score::LastMeasureOnPage(model_, page, x, y) : -1;
}

int CPellumDoc::MeasureAtPoint(int page, int x, int y) const
{
    return model_ ? score::MeasureAtPoint(model_, page, x, y) : -1;
}

} // namespace app
