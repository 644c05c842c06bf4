// The player selector.
#include "playback/player_selector.h"

#include "playback/midi_playback_controller.h"
#include "playback/midi_stream.h"
#include "score/model/scoreservices.h"

#include <filesystem>

namespace playback {

using score::FindSource;
using score::GetSourceInfo;
using score::ScoreContext;
using score::ScoreModel;

// Keeps references to the MIDI stream and its controller; the stream is the player `current_`
// points at whenever MIDI is the chosen source.
PlayerSelector::PlayerSelector(CMidiStream& stream, MidiPlaybackController& controller)
    : stream_(stream), controller_(controller)
{
}

PlayerSelector::~PlayerSelector() = default;

// Records whether discs are watched and sets the players' owner. It then creates one CD player for
// each listed drive that yields one, named after its drive, plus the audio-file player. Returns
// the number of CD players made, or 0 without `recordings`.
int PlayerSelector::Init(PlayerEventSink* owner, bool watchCds, RecordingPlayers* recordings)
{
    watchCds_ = watchCds;
    MusicPlayer::SetOwnerWindow(owner);
    // Without recordings `drives_` stays empty and `audioFile_` null, so every audio-file query
    // below answers false or 0.
    if (!recordings)
        return 0;
    for (const std::string& drive : recordings->ListCdDrives()) {
        if (auto player = recordings->CreateCdPlayer(drive, watchCds)) {
            player->SetName(drive);
            drives_.push_back(std::move(player));
        }
    }
    audioFile_ = recordings->CreateAudioFilePlayer();
    return DriveCount();
}

uint32_t PlayerSelector::GetPosition()
{
    // Each query forwards to the current player; with no player current it returns 0, and
    // GetPlayState returns kPlayUnavailable.
    return current_ ? current_->GetPosition() : 0;
}

uint32_t PlayerSelector::GetLength()
{
    return current_ ? current_->GetLength() : 0;
}

uint32_t PlayerSelector::Pause()
{
    return current_ ? current_->Pause() : 0;
}

int PlayerSelector::StartTimer(uint32_t from, uint32_t to)
{
    return current_ ? current_->StartTimer(from, to) : 0;
}

uint32_t PlayerSelector::MsToTicks(uint32_t milliseconds)
{
    return current_ ? current_->MsToTicks(milliseconds) : 0;
}

bool PlayerSelector::Play(uint32_t from, uint32_t to, int track)
{
    // Players report success as 0, so this is true only when a player is current and it returns 0;
    // Seek and Resume follow the same rule.
    return current_ && current_->Play(from, to, track) == 0;
}

bool PlayerSelector::Seek(uint32_t position, bool wait)
{
    return current_ && current_->Seek(position, wait) == 0;
}

bool PlayerSelector::Resume()
{
    return current_ && current_->Resume() == 0;
}

int PlayerSelector::GetPlayState()
{
    return current_ ? current_->GetState() : kPlayUnavailable;
}

bool PlayerSelector::IsMidiCurrent() const
{
    return current_ == &stream_;
}

bool PlayerSelector::IsAudioFileCurrent() const
{
    return audioFile_ && current_ == audioFile_.get();
}

bool PlayerSelector::IsCdCurrent() const
{
    // Any current player that is neither the MIDI stream nor the audio-file player is one of the
    // CD drives.
    return current_ && !IsMidiCurrent() && !IsAudioFileCurrent();
}

bool PlayerSelector::IsMidiOrAudioFileCurrent() const
{
    return IsMidiCurrent() || IsAudioFileCurrent();
}

bool PlayerSelector::HasAudioCodecs() const
{
    // Codecs count as available only when the codec host state is above 1.
    return audioFile_ && audioFile_->CodecHostState() > 1;
}

bool PlayerSelector::GetCurrentAudioFile(std::string* path) const
{
    if (!HasAudioCodecs() || !IsAudioFileCurrent())
        return false;
    *path = audioFile_->CurrentFile();
    return true;
}

bool PlayerSelector::GetCodecCopyrights(std::string* text)
{
    return audioFile_ && audioFile_->GetCodecCopyrights(text);
}

bool PlayerSelector::GetAudioFileError(std::string* text)
{
    if (!audioFile_)
        return false;
    *text = audioFile_->ErrorText();
    return true;
}

uint32_t PlayerSelector::GetSelectedDiscId()
{
    return selectedCd_ ? selectedCd_->GetDiscIdentity() : 0;
}

void PlayerSelector::StopCurrent()
{
    // A paused player is left paused rather than stopped.
    if (current_ && current_->GetState() != kPlayPaused)
        current_->Stop();
}

void PlayerSelector::UseMidi()
{
    StopCurrent();
    // Switches to MIDI only when some player was current, so a selector with no player stays
    // without one. Clearing the CD selection makes UseSelectedCd fail until a track is selected
    // again.
    if (current_)
        current_ = &stream_;
    selectedCd_ = nullptr;
}

bool PlayerSelector::UseSelectedCd()
{
    // While an audio file plays, the request succeeds without changing players. Otherwise it fails
    // when no CD is selected or that CD already plays.
    if (IsAudioFileCurrent())
        return true;
    if (!selectedCd_ || current_ == selectedCd_)
        return false;
    current_ = selectedCd_;
    return true;
}

bool PlayerSelector::PrepareMidi(int mode, ScoreContext* context)
{
    StopCurrent();
    bool ready = controller_.PreparePerformance(mode, context);
    // MIDI becomes current when preparation succeeds, or when there is no context and the mode is
    // not kPlayNoMidi even though preparation failed. In every other case no player is current.
    if (ready || (!context && mode != kPlayNoMidi))
        current_ = &stream_;
    else
        current_ = nullptr;
    return ready;
}

void PlayerSelector::ResetPlayback()
{
    StopCurrent();
    controller_.ResetPlayback();
    // Resetting also returns the tempo to 1:1 on whichever of MIDI or the audio file is current.
    SetTempoRatio(1, 1);
}

bool PlayerSelector::SetTempoRatio(uint32_t numerator, uint32_t denominator)
{
    if (IsMidiCurrent())
        return stream_.SetTempoRatio(numerator, denominator) == 0;
    if (IsAudioFileCurrent())
        return denominator != 0 && audioFile_->ChangePlayRate(static_cast<double>(numerator) / denominator);
    return false;
}

int PlayerSelector::GetTransposition() const
{
    return stream_.GetTransposition();
}

void PlayerSelector::SetTransposition(int semitones)
{
    stream_.SetTransposition(semitones);
}

void PlayerSelector::CloseDrive(const std::string& driveName)
{
    // An empty name closes no CD. It stops MIDI or the audio file if current and not paused, then
    // resets the stream.
    if (driveName.empty()) {
        if (IsMidiOrAudioFileCurrent())
            StopCurrent();
        stream_.Reset();
        return;
    }
    auto names = [&driveName](const std::string& name) {
        if (name == driveName)
            return true;
        // /dev/cdrom for /dev/sr0, or an image reached through a link.
        std::error_code error;
        // Names also match when both lead to the same file. With the error_code overload, a
        // missing path or a failed check counts as no match instead of throwing.
        return !name.empty() && std::filesystem::equivalent(name, driveName, error) && !error;
    };
    for (auto& drive : drives_) {
        if (!names(drive->GetName()))
            continue;
        // Closing the drive that plays first hands playback to MIDI.
        if (current_ == drive.get())
            UseMidi();
        drive->Close();
        return;
    }
}

int PlayerSelector::RecheckDrives()
{
    // The identities start at 0, so when discs are not watched, every drive that opens with a
    // nonzero identity counts as changed.
    std::vector<uint32_t> noted(drives_.size(), 0);
    if (watchCds_) {
        for (size_t i = 0; i < drives_.size(); ++i) {
            noted[i] = drives_[i]->GetDiscIdentity();
            if (current_ == drives_[i].get())
                UseMidi();
            drives_[i]->Close();
        }
    }
    int changed = 0;
    for (size_t i = 0; i < drives_.size(); ++i) {
        // Only an Open result of 1 is counted, and only when the disc's identity differs from the
        // one noted before closing.
        if (drives_[i]->Open(false) == 1 && drives_[i]->GetDiscIdentity() != noted[i])
            ++changed;
    }
    return changed;
}

int PlayerSelector::SelectCdTrack(int drive, int track)
{
    // Returns the disc's track count, or 0 for a bad index, no disc, no tracks or a track that
    // cannot be selected.
    if (drive < 0 || drive >= DriveCount())
        return 0;
    AudioCdPlayer* player = drives_[static_cast<size_t>(drive)].get();
    if (player->CheckDisc() <= 0)
        return 0;
    int tracks = player->ReadTracks();
    if (tracks <= 0 || !SelectDrive(player, track))
        return 0;
    return tracks;
}

bool PlayerSelector::SelectDrive(AudioCdPlayer* drive, int track)
{
    if (!drive || !drive->SelectTrack(track))
        return false;
    selectedCd_ = drive;
    // The drive becomes both the selected CD and the current player.
    current_ = drive;
    return true;
}

int PlayerSelector::FindPieceDisc(const ScoreModel* model, uint32_t* discId, int* sourceIndex, int* sourceValue,
                                  bool reportErrors)
{
    // The first ready drive is the fallback. The first drive whose identity matches one of the
    // model's sources replaces it and ends the scan. For example, with drives 0 and 1 ready and
    // only 1 matching, drive 1 is returned with its source index. With no match, the first ready
    // drive is returned and the source index is -1.
    int chosen = -1;
    uint32_t chosenId = 0;
    int index = -1;
    for (int drive = 0; drive < DriveCount(); ++drive) {
        AudioCdPlayer* player = drives_[static_cast<size_t>(drive)].get();
        if (player->Open(reportErrors) != kPlayReady)
            continue;
        uint32_t id = player->GetDiscIdentity();
        index = model ? FindSource(id, model, sourceValue) : -1;
        if (index >= 0 || chosen < 0) {
            chosen = drive;
            chosenId = id;
        }
        if (index >= 0)
            break;
    }
    if (chosen < 0)
        return -1;
    if (discId)
        *discId = chosenId;
    if (sourceIndex)
        *sourceIndex = index;
    return chosen;
}

int PlayerSelector::FindPieceDiscOrLast(const ScoreModel* model, uint32_t* rememberedId, int* sourceIndex,
                                        int* sourceValue, const std::string& identityFile, const bool* ignoreDiscId)
{
    int fallback = -1;
    uint32_t fallbackId = 0;
    for (int drive = 0; drive < DriveCount(); ++drive) {
        AudioCdPlayer* player = drives_[static_cast<size_t>(drive)].get();
        if (player->Open(false) <= 0)
            continue;
        uint32_t fileId = player->ReadIdentityFile(identityFile);
        // With `ignoreDiscId` set, the disc's own identity is not read and only the identity file
        // can match.
        uint32_t id = ignoreDiscId && *ignoreDiscId ? 0 : player->GetDiscIdentity();
        int index = FindSource(id, model, sourceValue);
        if (index < 0 && fileId != 0)
            index = FindSource(fileId, model, sourceValue);
        if (index >= 0) {
            if (sourceIndex)
                *sourceIndex = index;
            if (rememberedId)
                *rememberedId = id;
            return drive;
        }
        // A drive matching no source still serves as fallback when its identity equals the
        // remembered one; only the first such drive is kept.
        if (fallback < 0 && rememberedId && id == *rememberedId) {
            fallback = drive;
            fallbackId = id;
        }
    }
    if (fallback < 0) {
        if (sourceIndex)
            *sourceIndex = -1;
        return -1;
    }
    // The fallback drive is reported as source 0, with that source's value.
    if (sourceIndex)
        *sourceIndex = 0;
    GetSourceInfo(0, model, sourceValue, nullptr, nullptr);
    if (rememberedId)
        *rememberedId = fallbackId;
    return fallback;
}

int PlayerSelector::FindDriveByDiscId(uint32_t discId)
{
    for (int drive = 0; drive < DriveCount(); ++drive) {
        AudioCdPlayer* player = drives_[static_cast<size_t>(drive)].get();
        if (player->Open(true) > 0 && player->GetDiscIdentity() == discId)
            return drive;
    }
    return -1;
}

int PlayerSelector::OpenAudioFile(int mode, const std::string* path)
{
    if (!audioFile_)
        return 0;
    // A result of 0 from ChooseAndOpen means opened: the audio file becomes current and 1 is
    // returned. A result of 1 maps to -1, and anything else maps to 0.
    int result = audioFile_->ChooseAndOpen(mode, path);
    if (result == 0) {
        // Only a player whose state is above kPlayPaused is stopped before the switch.
        if (current_ && current_->GetState() > kPlayPaused)
            StopCurrent();
        current_ = audioFile_.get();
        return 1;
    }
    return result == 1 ? -1 : 0;
}

} // namespace playback
