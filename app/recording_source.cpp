// The CD and audio-file decisions of the main frame.
#include "app/recording_source.h"

#include "app/document_menus.h"
#include "common/prompt.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "playback/player_selector.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"

#include <cstdio>

using score::GetSourceInfo;
using score::ScoreModel;
using score::TimingSource;

namespace app {

namespace {

// The message-box caption, or an empty string when the resource is missing.
std::string AppTitle()
{
    const char* text = platform::ResourceString(platform::kIdsAppTitle);
    return text ? text : "";
}

} // namespace

// Each PlayerSelectorRecordings method passes its call and arguments to selector_ unchanged.
int PlayerSelectorRecordings::DriveCount() const { return selector_.DriveCount(); }
int PlayerSelectorRecordings::SelectCdTrack(int drive, int track) { return selector_.SelectCdTrack(drive, track); }
uint32_t PlayerSelectorRecordings::GetSelectedDiscId() { return selector_.GetSelectedDiscId(); }
int PlayerSelectorRecordings::FindPieceDisc(const ScoreModel* model, uint32_t* discId, int* sourceIndex,
                                            int* sourceValue, bool reportErrors)
{
    return selector_.FindPieceDisc(model, discId, sourceIndex, sourceValue, reportErrors);
}
int PlayerSelectorRecordings::FindPieceDiscOrLast(const ScoreModel* model, uint32_t* rememberedId, int* sourceIndex,
                                                  int* sourceValue, const std::string& identityFile,
                                                  const bool* ignoreDiscId)
{
    return selector_.FindPieceDiscOrLast(model, rememberedId, sourceIndex, sourceValue, identityFile, ignoreDiscId);
}
int PlayerSelectorRecordings::FindDriveByDiscId(uint32_t discId) { return selector_.FindDriveByDiscId(discId); }
int PlayerSelectorRecordings::OpenAudioFile(int mode, const std::string* path)
{
    return selector_.OpenAudioFile(mode, path);
}
bool PlayerSelectorRecordings::GetAudioFileError(std::string* text) { return selector_.GetAudioFileError(text); }
bool PlayerSelectorRecordings::GetCurrentAudioFile(std::string* path) const
{
    return selector_.GetCurrentAudioFile(path);
}
bool PlayerSelectorRecordings::HasAudioCodecs() const { return selector_.HasAudioCodecs(); }
int PlayerSelectorRecordings::GetPlayState() { return selector_.GetPlayState(); }
void PlayerSelectorRecordings::UseMidi() { selector_.UseMidi(); }
void PlayerSelectorRecordings::StopCurrent() { selector_.StopCurrent(); }
void PlayerSelectorRecordings::CloseDrive(const std::string& drive) { selector_.CloseDrive(drive); }
void PlayerSelectorRecordings::RecheckDrives() { selector_.RecheckDrives(); }

// Afterwards, WatchForCd skips the lookup of a remembered source and asks the selector for a disc
// with no piece.
void RecordingSource::ResetSourceSearch()
{
    searchModel_ = nullptr;
    sourceIndex_ = -1;
}

// True only while a piece is searched and it has exactly one timing source; every choice then
// becomes the first recording.
bool RecordingSource::OneTimingSource() const
{
    return searchModel_ && searchModel_->timingSources.size() == 1;
}

// `track` counts from 1 and the selector counts from 0, hence track - 1; the pending source is
// cleared whether or not the track loads.
bool RecordingSource::LoadCdTrack(int drive, int track, int sourceIndex)
{
    sourceIndex_ = -1;
    const int tracks = selector_.SelectCdTrack(drive, track - 1);
    if (tracks > 0) {
        host_.CloseCdDialogs();
        host_.RecordCd(selector_.GetSelectedDiscId(), track);
        // Source 2 gives kPlaySourceFirstRecording + 2; with one timing source, the first
        // recording is chosen whatever the index.
        int choice = sourceIndex == 0 ? kPlaySourceFirstRecording : sourceIndex + kPlaySourceFirstRecording;
        if (OneTimingSource())
            choice = kPlaySourceFirstRecording;
        host_.SetPlaySource(choice, track);
        return true;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Can't load track %d of CD", track);
    common::ShowMessage(text, AppTitle(), common::kMbOk | common::kMbIconError);
    // On failure the play source goes back to 0 with no track.
    host_.SetPlaySource(0, -1);
    return false;
}

bool RecordingSource::FindPieceCd(const ScoreModel* model, uint32_t* rememberedId, const std::string& discTitle,
                                  const std::string& identityFile, bool* ignoreDiscId)
{
    // Does nothing while the host is hidden; otherwise it makes `model` the piece that later CD
    // watching looks for.
    if (host_.IsHidden())
        return false;
    searchModel_ = model;
    int sourceIndex = -1;
    int sourceValue = 0;
    const int drive =
        selector_.FindPieceDiscOrLast(model, rememberedId, &sourceIndex, &sourceValue, identityFile, ignoreDiscId);
    if (drive >= 0) {
        // When the disc id is to be ignored, the found disc is played as source 0.
        if (ignoreDiscId && *ignoreDiscId)
            sourceIndex = 0;
        // The selector's source value is the track number on the found disc.
        LoadCdTrack(drive, sourceValue, sourceIndex);
        return true;
    }
    // With no disc found, the wait dialog lists the matching CDs and no particular source is
    // pending.
    OpenSeekCdDialog(discTitle, platform::kIdsMatchesAudioCds, -1);
    return false;
}

bool RecordingSource::LoadLinkedRecording(const ScoreModel* model, uint32_t* rememberedId,
                                          const std::string& discTitle, const std::string& identityFile,
                                          bool* ignoreDiscId)
{
    const std::string linked = host_.LinkedRecording();
    // A linked audio file is tried before any CD; only a result of 1 counts as opened.
    if (!linked.empty() && selector_.OpenAudioFile(-1, &linked) == 1) {
        host_.SetPlaySource(kPlaySourceFirstRecording, 0);
        return true;
    }
    return FindPieceCd(model, rememberedId, discTitle, identityFile, ignoreDiscId);
}

void RecordingSource::OpenSeekCdDialog(const std::string& discTitle, unsigned promptId, int sourceIndex)
{
    if (host_.IsHidden())
        return;
    // Remembers which source the wait is for, so a disc found later by WatchForCd loads that
    // source; playback falls back to MIDI meanwhile.
    sourceIndex_ = sourceIndex;
    selector_.UseMidi();
    host_.ShowSyncSourceDialog(discTitle, promptId);
    syncSourceDialogUp_ = true;
}

void RecordingSource::WatchForCd()
{
    // Taken before the searches, so the end can tell whether a selected CD has just gone.
    const bool cdWasSelected = selector_.GetSelectedDiscId() != 0;
    const std::string linked = host_.LinkedRecording();
    if (!linked.empty())
        selector_.OpenAudioFile(-1, &linked);
    if (host_.CdAutorunOff())
        selector_.RecheckDrives();
    int drive = -1;
    int sourceValue = 0;
    if (sourceIndex_ >= 0 && searchModel_) {
        int kind = 0;
        int zero = 0;
        const uint32_t identity = GetSourceInfo(sourceIndex_, searchModel_, &sourceValue, &kind, &zero);
        // The disc of the remembered source is looked up by its identity only for this kind with a
        // nonzero identity; otherwise the general search below runs.
        if (kind == 1 && identity != 0)
            drive = selector_.FindDriveByDiscId(identity);
    }
    if (drive < 0) {
        uint32_t discId = 0;
        // This search may fill sourceIndex_ and sourceValue, which the load below uses.
        drive = selector_.FindPieceDisc(searchModel_, &discId, &sourceIndex_, &sourceValue, true);
    }
    if (drive >= 0) {
        // A found disc with no source and a searched piece loads nothing; a drive is just selected
        // only when no piece is searched.
        if (sourceIndex_ >= 0)
            LoadCdTrack(drive, sourceValue, sourceIndex_);
        else if (!searchModel_)
            host_.SelectDrive(drive);
        return;
    }
    // If a selected CD disappeared and no disc was found, playback returns to MIDI.
    if (cdWasSelected && selector_.GetSelectedDiscId() == 0)
        selector_.UseMidi();
}

void RecordingSource::ToggleWatch()
{
    // Off closes the CD dialogs; Off or Suspended both switch to On and look for a disc at once.
    if (watchMode_ == CdWatchMode::On) {
        watchMode_ = CdWatchMode::Off;
        host_.CloseCdDialogs();
        syncSourceDialogUp_ = false;
    } else {
        watchMode_ = CdWatchMode::On;
        WatchForCd();
    }
}

void RecordingSource::OnUseMidiChosen()
{
    // Suspended is not On, so media arrivals start no search until EndCdWait resumes watching.
    watchMode_ = CdWatchMode::Suspended;
    host_.CloseCdDialogs();
    syncSourceDialogUp_ = false;
}

int RecordingSource::OnDiscInserted()
{
    if (host_.CdAutorunOff())
        selector_.RecheckDrives();
    syncSourceDialogUp_ = false;
    // The play-source choice for the inserted disc: the first recording when no source is pending,
    // otherwise offset by the pending index, e.g. 1 gives kPlaySourceFirstRecording + 1.
    return sourceIndex_ < 0 ? kPlaySourceFirstRecording : sourceIndex_ + kPlaySourceFirstRecording;
}

bool RecordingSource::OpenAudioFile(bool fromView)
{
    bool opened = false;
    // Repeats until the file opens, a negative result clears the linked recording, or the user
    // declines to retry.
    for (;;) {
        const std::string linked = host_.LinkedRecording();
        const int result = selector_.OpenAudioFile(fromView ? 1 : 0, linked.empty() ? nullptr : &linked);
        if (result == 1) {
            opened = true;
            break;
        }
        if (result < 0) {
            host_.SetLinkedRecording(std::string());
            break;
        }
        std::string error;
        const std::string text = selector_.GetAudioFileError(&error) && !error.empty()
                                     ? "The following error occured when loading the audio file\n" + error
                                     : std::string("Error loading audio file");
        // Any answer other than Retry ends the attempts.
        if (common::ShowMessage(text, AppTitle(), common::kMbRetryCancel | common::kMbIconError) != common::kIdRetry)
            break;
    }
    // Runs whether or not a file opened: a play state above 2 stops both the view's playback and
    // the selector's.
    if (selector_.GetPlayState() > 2) {
        host_.StopViewPlayback();
        selector_.StopCurrent();
    }
    if (!opened) {
        host_.SetPlaySource(0, -1);
        return false;
    }
    std::string path;
    // The file actually opened becomes the linked recording for later calls.
    if (selector_.GetCurrentAudioFile(&path))
        host_.SetLinkedRecording(path);
    const int choice = sourceIndex_ < 0 || OneTimingSource() ? kPlaySourceFirstRecording
                                                            : sourceIndex_ + kPlaySourceFirstRecording;
    host_.SetPlaySource(choice, 0);
    return true;
}

bool RecordingSource::OnMediaChange(const std::string& drive, bool arrival)
{
    // An empty drive name is ignored; otherwise the drive is closed on both arrival and removal,
    // and only an arrival while watching is On starts a search.
    if (drive.empty())
        return false;
    selector_.CloseDrive(drive);
    if (arrival && watchMode_ == CdWatchMode::On)
        WatchForCd();
    return true;
}

void RecordingSource::OnTrackChosen(int drive, int track, int performance)
{
    // The chosen performance serves as the source index.
    LoadCdTrack(drive, track, performance);
}

std::vector<std::string> RecordingSource::PerformanceEntries() const
{
    std::vector<std::string> entries;
    if (!searchModel_)
        return entries;
    // One entry per timing source, its text converted from Windows-1252; empty when no piece is
    // searched.
    for (const TimingSource& source : searchModel_->timingSources)
        entries.push_back(TrackEntryText(platform::Cp1252ToUtf8(source.firstText), source.sourceValue));
    return entries;
}

uint32_t RecordingSource::WantedLength() const
{
    // The end time of the searched piece's measure table, or 0 without a piece.
    return searchModel_ ? searchModel_->measureTable.endTime : 0;
}

bool RecordingSource::PlayRecordingSource(int choice, const ScoreModel* model, int currentSource,
                                          const PieceInfoLookup& info)
{
    if (!model || choice < 0)
        return false;
    // Choices below the first recording are not recordings and succeed without action.
    if (choice < kPlaySourceFirstRecording)
        return true;
    const int source = choice - kPlaySourceFirstRecording;
    // Source 0 means the current source, and any other source means index source - 1; for example,
    // kPlaySourceFirstRecording + 3 gives index 2.
    const int index = source == 0 ? currentSource : source - 1;
    int track = 0;
    int kind = 0;
    const uint32_t key = GetSourceInfo(index, model, &track, &kind, nullptr);
    if (key == 0 || kind != 1)
        return false;
    const int drive = selector_.FindDriveByDiscId(key);
    if (drive >= 0) {
        LoadCdTrack(drive, track, source);
        return true;
    }
    std::string text;
    bool several = false;
    // The first-recording choice lists all recordings and uses the "matches" prompt when there are
    // two or more; a specific source is described alone, with a general text if it has no
    // description.
    if (choice == kPlaySourceFirstRecording) {
        text = RecordingList(info, model);
        several = RecordingCount(info) >= 2;
    } else {
        text = DescribeRecording(info, model, index);
        if (text.empty())
            text = UndescribedRecording(info);
    }
    OpenSeekCdDialog(text, several ? platform::kIdsMatchesAudioCds : platform::kIdsNeedThisCd, source);
    return false;
}

int RecordingSource::FindRecordingDisc(const ScoreModel* model, uint32_t rememberedId,
                                       const std::string& identityFile)
{
    // Returns -1 when there is nothing to look for, 1 when a disc of the piece is in a drive, and
    // 0 otherwise; rememberedId is a copy, so the selector's update to it is not returned.
    if (!model || model->timingSources.empty() ||
        (model->timingSources.size() == 1 && model->timingSources.front().recordingIdentity == 0))
        return -1;
    int sourceIndex = -1;
    int sourceValue = 0;
    return selector_.FindPieceDiscOrLast(model, &rememberedId, &sourceIndex, &sourceValue, identityFile, nullptr) >= 0
               ? 1
               : 0;
}

void RecordingSource::EndCdWait()
{
    host_.CloseCdDialogs();
    syncSourceDialogUp_ = false;
    // Watching resumes only when OnUseMidiChosen suspended it; Off stays off.
    if (watchMode_ == CdWatchMode::Suspended)
        watchMode_ = CdWatchMode::On;
}

} // namespace app
