/*
 * Finds the codec plug-ins in a folder, asks each one which file types it plays, and then loads
 * the one that matches a file's extension and forwards playback calls to it. Init only marks the
 * folder scan as pending; most public calls run Scan first, so the scan happens once, at the first
 * call that needs it. Only one plug-in library is loaded at a time, and a file of another type
 * unloads it and loads the other. state_ moves from kNoPlayer or kIdle to kCodecReady and then
 * kFileOpen, and every failure leaves a number in error_ that GetErrorText turns into text.
 */
#include "playback/cdaf_player.h"

#include "platform/ascii_text.h"
#include "platform/environment.h"
#include "platform/library_symbol.h"
#include "playback/audio_folder_settings.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <system_error>
#include <vector>

namespace playback {

namespace fs = std::filesystem;
using platform::BindSymbol;

namespace {

constexpr const char* kOpenTitle = "Select an audio file...";

// Copies at most size - 1 bytes and always terminates, so size must be nonzero; with size 4,
// "abcdef" becomes "abc".
void CopyText(char* target, std::size_t size, const std::string& text)
{
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

// A plug-in may write anything into its entry: keep what the host relies on sane.
void SanitizeEntry(CodecEntry& entry)
{
    // The count is clamped so that loops over typeIds stay inside the array, and the text fields
    // are terminated so that later concatenation stops inside each field.
    entry.typeCount = std::clamp(entry.typeCount, int32_t(0), int32_t(kCodecMaxTypes));
    entry.notice[sizeof entry.notice - 1] = '\0';
    entry.error[sizeof entry.error - 1] = '\0';
    entry.path[sizeof entry.path - 1] = '\0';
}

// Returns nullptr for an id with no row; BuildFilter skips such types.
const CodecFileType* FileTypeRow(int32_t id)
{
    for (const auto& row : kCodecFileTypes)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

CDAFPlayer::CDAFPlayer() = default;

CDAFPlayer::~CDAFPlayer()
{
    // Unloading here runs the plug-in's close before its code is unmapped.
    UnloadLibrary();
}

void CDAFPlayer::RecordLoadFailure(const char* message)
{
    loadFailure_ = message && *message ? message : "unknown loader error";
}

void CDAFPlayer::UnloadLibrary()
{
    // The sink is detached before close so the plug-in stops writing into the host's sink. The
    // bindings are then cleared so nothing calls into the unmapped library, and currentEntry_ is
    // reset so LoadCodecFor loads again.
    if (!library_)
        return;
    if (bound_.setSink)
        bound_.setSink(nullptr);
    if (bound_.close)
        bound_.close();
    dlclose(library_);
    library_ = nullptr;
    bound_ = Bindings{};
    currentEntry_ = -1;
}

void CDAFPlayer::Init(void* ownerWindow, const fs::path& folder)
{
    owner_ = ownerWindow;
    folder_ = folder.empty() ? platform::Environment::Current().ModuleDir() : folder;
    scanPending_ = true;
}

void CDAFPlayer::Scan()
{
    // Runs only once after Init. Before Init, codecCount_ stays -1, which is why the loops use
    // std::max(codecCount_, 0).
    if (!scanPending_)
        return;
    scanPending_ = false;
    codecCount_ = 0;
    // The state becomes kIdle only when at least one probe succeeds.
    state_ = kNoPlayer;
    // The media-player component the plug-ins once needed has no counterpart
    // here: it always counts as present.

    std::vector<fs::path> libraries;
    std::error_code ec;
    // An unreadable or missing folder ends the loop quietly and leaves no plug-ins.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the prefix and suffix together, so a file named only prefix
        // plus suffix is skipped.
        if (name.size() > std::strlen(kCodecFilePrefix) + std::strlen(kCodecFileSuffix) &&
            name.starts_with(kCodecFilePrefix) && name.ends_with(kCodecFileSuffix) && !it->is_directory(ec))
            libraries.push_back(it->path());
    }
    // Sorting fixes the entry order, and LoadCodecFor takes the last entry that plays a type, so
    // the plug-in sorting last wins a shared type.
    std::sort(libraries.begin(), libraries.end());
    for (const auto& library : libraries) {
        if (codecCount_ >= kMaxCodecs)
            break;
        CodecEntry& entry = entries_[std::size_t(codecCount_)];
        entry = CodecEntry{};
        entry.usable = 1;
        // A failed probe is still listed, with usable 0 and its error text, so "No codecs
        // installed." can name it. When getInfo answers 0, error_ is 0 and the stored error is
        // empty.
        if (ProbeCodec(library, entry)) {
            state_ = kIdle;
        } else {
            CopyText(entry.error, sizeof entry.error, GetErrorText());
            entry.usable = 0;
        }
        CopyText(entry.path, sizeof entry.path, library.string());
        ++codecCount_;
    }
}

bool CDAFPlayer::ProbeCodec(const fs::path& path, CodecEntry& entry)
{
    error_ = 0;
    // RTLD_NOW makes unresolved symbols fail here, at the probe, rather than later during
    // playback.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        RecordLoadFailure(dlerror());
        error_ = 3;
        return false;
    }
    CodecGetInfoFunction getInfo = nullptr;
    if (!BindSymbol(library, kCodecGetInfoName, getInfo)) {
        RecordLoadFailure(dlerror());
        dlclose(library);
        error_ = 3;
        return false;
    }
    const int32_t answer = getInfo(&entry);
    SanitizeEntry(entry);
    // An answer of 0 clears the type count, so this entry can never be chosen for a file.
    if (answer == 0) {
        entry.typeCount = 0;
        dlclose(library);
        return false;
    }
    entry.error[0] = '\0';
    // The library is opened only to read its info. A failing dlclose still counts as a failed
    // probe, even though the info was read.
    if (dlclose(library) != 0) {
        RecordLoadFailure(dlerror());
        error_ = 3;
        return false;
    }
    return true;
}

int32_t CDAFPlayer::FileTypeOf(const std::string& file)
{
    const std::size_t dot = file.find_last_of('.');
    const std::size_t slash = file.find_last_of('/');
    std::string extension;
    // Only a dot after the last slash starts an extension: "a/b.MP3" gives "MP3", matched
    // case-insensitively, while "dir.v/file" gives none.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        extension = file.substr(dot + 1);
    if (extension.empty())
        return 0;
    for (const auto& row : kCodecFileTypes)
        if (platform::ascii::EqualsNoCase(extension, row.extension))
            return row.id;
    return 0;
}

bool CDAFPlayer::LoadCodecFor(const std::string& file)
{
    Scan();
    const int32_t type = FileTypeOf(file);
    int candidate = -1;
    // The last matching entry wins, because candidate keeps being overwritten.
    for (int i = 0; i < std::max(codecCount_, 0); ++i) {
        const CodecEntry& entry = entries_[std::size_t(i)];
        for (int t = 0; t < entry.typeCount; ++t)
            if (entry.typeIds[t] == type)
                candidate = i;
    }
    if (candidate < 0) {
        state_ = kIdle;
        error_ = 2;
        return false;
    }
    if (library_) {
        // The same plug-in is reused as it is, without a second init.
        if (candidate == currentEntry_)
            return true;
        UnloadLibrary();
    }
    library_ = dlopen(entries_[std::size_t(candidate)].path, RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        RecordLoadFailure(dlerror());
        state_ = kIdle;
        error_ = 3;
        return false;
    }
    Bindings b;
    // The && chain stops at the first export that is missing.
    const bool complete = BindSymbol(library_, kCodecGetLastErrorName, b.getLastError) &&
                          BindSymbol(library_, kCodecInitName, b.init) && BindSymbol(library_, kCodecCloseName, b.close) &&
                          BindSymbol(library_, kCodecOpenName, b.open) && BindSymbol(library_, kCodecPlayName, b.play) &&
                          BindSymbol(library_, kCodecStopName, b.stop) && BindSymbol(library_, kCodecPauseName, b.pause) &&
                          BindSymbol(library_, kCodecResumeName, b.resume) && BindSymbol(library_, kCodecQueueName, b.queue) &&
                          BindSymbol(library_, kCodecChangeRateName, b.changeRate) &&
                          BindSymbol(library_, kCodecElapsedName, b.elapsed) &&
                          BindSymbol(library_, kCodecPositionName, b.position) &&
                          BindSymbol(library_, kCodecDurationName, b.duration);
    // Close is called at unload only when it was bound.
    bound_ = Bindings{};
    // While binding fails, only close is kept, so a later unload calls close and nothing else.
    bound_.close = b.close;
    if (!complete) {
        RecordLoadFailure(dlerror());
        state_ = kIdle;
        error_ = 3;
        return false;
    }
    bound_ = b;
    // An init answer of 0 is a failure, and currentEntry_ is left unchanged.
    if (bound_.init(owner_) == 0) {
        error_ = 4;
        state_ = kIdle;
        return false;
    }
    BindSymbol(library_, kCodecSetSinkName, bound_.setSink);
    if (bound_.setSink)
        bound_.setSink(sink_);
    // The plug-in counts as loaded only once init has succeeded.
    state_ = kCodecReady;
    currentEntry_ = candidate;
    return true;
}

void CDAFPlayer::SetPcmSink(const CodecPcmSink* sink)
{
    // The sink is kept so that a plug-in loaded later receives it in LoadCodecFor.
    sink_ = sink;
    if (library_ && bound_.setSink)
        bound_.setSink(sink_);
}

int CDAFPlayer::OpenFile(const std::string& file)
{
    if (!LoadCodecFor(file))
        return -1;
    int32_t result = 1;
    std::error_code ec;
    // A missing file or a directory is never passed to the plug-in: result stays 1, so error 7 is
    // set and -2 is returned.
    if (fs::exists(file, ec) && !fs::is_directory(file, ec))
        result = bound_.open(file.c_str());
    if (result == 0) {
        state_ = kFileOpen;
        openFile_ = file;
        return 0;
    }
    // Only 0 opens; any answer but 2 is a failure, whatever the plug-in meant.
    if (result != 2)
        error_ = 7;
    // After a failure the previously open file is opened again, and the new file's error is
    // restored afterwards. The nested call sees openFile_ equal to its own file, so it does not
    // recurse again.
    if (!openFile_.empty() && openFile_ != file) {
        const std::string previous = openFile_;
        const int keptError = error_;
        OpenFile(previous);
        error_ = keptError;
    }
    return result == 2 ? 1 : -2;
}

int CDAFPlayer::ChooseAndOpen(int mode, const std::string& path)
{
    Scan();
    // kNotInitialised remains only when Init was never called, because then Scan does nothing.
    if (state_ == kNotInitialised) {
        error_ = 1;
        return -1;
    }
    if (state_ == kNoPlayer) {
        error_ = 2;
        return -1;
    }
    if (state_ == kFileOpen)
        Stop();
    // For mode 0 with a path that opens, no chooser is shown; mode 1 always skips this.
    if (!path.empty() && mode != 1 && OpenFile(path) == 0)
        return 0;
    std::string chosen = path;
    if (mode == 0 || mode == 1) {
        const AudioFolderSettings lastFolder;
        // The shortcut folders are found the first time the chooser is needed.
        if (folders_.favourites.empty())
            InitChooserFolders(folders_);
        AudioFileRequest request{kOpenTitle, BuildFilter(), lastFolder.LastFolder(), path, folders_};
        // With no chooser set, or when the user cancels, the result is 1.
        if (!chooser_ || !chooser_->Choose(request, chosen))
            return 1;
        const std::size_t slash = chosen.find_last_of('/');
        // The chosen file's folder is remembered as the next start folder.
        if (slash != std::string::npos)
            lastFolder.SetLastFolder(chosen.substr(0, slash));
    }
    return OpenFile(chosen);
}

bool CDAFPlayer::Queue(int32_t milliseconds, double rate)
{
    Scan();
    error_ = 0;
    // A nonzero answer from the plug-in means success. The bindings are used only in kFileOpen,
    // when all of them are set.
    if (state_ == kFileOpen && bound_.queue(milliseconds, rate) != 0)
        return true;
    error_ = 12;
    return false;
}

bool CDAFPlayer::Command(CodecCommandFunction function, int error)
{
    Scan();
    error_ = 0;
    // The function pointer is read from bound_ when Play, Stop, Pause or Resume is called.
    if (state_ == kFileOpen && function() != 0)
        return true;
    error_ = error;
    return false;
}

bool CDAFPlayer::Play() { return Command(bound_.play, 8); }
bool CDAFPlayer::Stop() { return Command(bound_.stop, 9); }
bool CDAFPlayer::Pause() { return Command(bound_.pause, 10); }
bool CDAFPlayer::Resume() { return Command(bound_.resume, 11); }

bool CDAFPlayer::ChangePlayRate(double rate)
{
    Scan();
    if (state_ == kFileOpen && bound_.changeRate(rate) != 0)
        return true;
    error_ = 13;
    return false;
}

uint32_t CDAFPlayer::GetFileDuration()
{
    Scan();
    // These return 0 when no file is open.
    return state_ == kFileOpen ? bound_.duration() : 0;
}

uint32_t CDAFPlayer::GetCurrentPos()
{
    Scan();
    return state_ == kFileOpen ? bound_.position() : 0;
}

std::string CDAFPlayer::GetErrorText()
{
    Scan();
    std::string text;
    switch (error_) {
    case 0: return {};
    case 1: text = "DAF player not initiialized."; break;
    case 2:
        // Error 2 with no usable plug-in lists each scanned library with its error; otherwise it
        // falls through to the load-failure text.
        if (state_ == kNoPlayer) {
            text = "No codecs installed.";
            for (int i = 0; i < std::max(codecCount_, 0); ++i)
                text += std::string("\n\nName: ") + entries_[std::size_t(i)].path +
                        "\nError: " + entries_[std::size_t(i)].error;
            return text;
        }
        [[fallthrough]];
    case 3: return "Error encountered loading codec (" + loadFailure_ + ").";
    case 4: text = "Error encountered initializing codec."; break;
    case 7: text = "Error encountered opening audio file."; break;
    case 8: text = "Error encountered playing audio."; break;
    case 9: text = "Error encountered stopping audio."; break;
    case 10: text = "Error encountered pausing audio."; break;
    case 11: text = "Error encountered resuming audio."; break;
    case 12: text = "Error encountered queuing audio."; break;
    case 13: text = "Error encountered changing playback rate."; break;
    case 14: text = "Error: You must have Windows Media Player version 9 or above installed."; break;
    default: return "DAFPlayer Error";
    }
    // Errors 1 and 4 to 14 get the plug-in's own last error when a plug-in is loaded, and "Codec
    // not loaded." otherwise.
    if ((state_ == kCodecReady || state_ == kFileOpen) && bound_.getLastError) {
        char buffer[256] = {};
        bound_.getLastError(buffer, sizeof buffer);
        // The last byte is terminated in case the plug-in filled the whole buffer.
        buffer[sizeof buffer - 1] = '\0';
        text += std::string("\n\n") + buffer;
    } else {
        text += "\n\nCodec not loaded.";
    }
    return text;
}

bool CDAFPlayer::GetNotices(std::string& notices)
{
    Scan();
    // Returns false only before Init; empty notices are skipped, and the rest are joined by
    // newlines.
    if (state_ == kNotInitialised)
        return false;
    notices.clear();
    for (int i = 0; i < std::max(codecCount_, 0); ++i) {
        const char* notice = entries_[std::size_t(i)].notice;
        if (!*notice)
            continue;
        if (!notices.empty())
            notices += '\n';
        notices += notice;
    }
    return true;
}

std::string CDAFPlayer::BuildFilter()
{
    Scan();
    std::string patterns, descriptions;
    for (int i = 0; i < std::max(codecCount_, 0); ++i) {
        const CodecEntry& entry = entries_[std::size_t(i)];
        for (int t = 0; t < entry.typeCount; ++t) {
            const CodecFileType* row = FileTypeRow(entry.typeIds[t]);
            // Types with no table row, or with an empty filter, are left out of the filter.
            if (!row || !*row->filter)
                continue;
            if (!patterns.empty()) {
                patterns += ';';
                descriptions += '|';
            }
            patterns += std::string("*.") + row->extension;
            descriptions += row->filter;
        }
    }
    if (patterns.empty())
        return {};
    // With two types the result is "All Supported Types (*.mp3;*.wav)|*.mp3;*.wav|" followed by
    // the two rows' filters joined by '|' and then "||". A type shared by two plug-ins appears
    // twice.
    return "All Supported Types (" + patterns + ")|" + patterns + "|" + descriptions + "||";
}

} // namespace playback
