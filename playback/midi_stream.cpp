// The MIDI stream player.
#include "playback/midi_stream.h"

#include "common/prompt.h"
#include "platform/resources.h"

#include <algorithm>
#include <new>

namespace playback {

using platform::MidiStreamBuffer;
using platform::MidiStreamEvent;

// The header and its events share one allocation: header.events points at this block's own array,
// and header.user links to the next block. OnStreamPosition recovers a block from its header's
// address using offsetof, so the header must stay a direct member.
struct CMidiStream::EventBlock {
    MidiStreamBuffer header;
    MidiStreamEvent events[kMidiEventsPerBlock];
};

namespace {

constexpr uint32_t kEventBytes = sizeof(MidiStreamEvent);
// AllocEvent starts a new block once bytesRecorded reaches this size.
constexpr uint32_t kBlockEventBytes = kMidiEventsPerBlock * kEventBytes;

// Computes a*c/b rounded to nearest and capped at UINT32_MAX; a zero b gives 0. Called as (tempo,
// numerator, denominator), it yields tempo*denominator/numerator: MulDivRound(500000, 2, 1) =
// 250000, half the microseconds per quarter, so twice as fast.
uint32_t MulDivRound(uint64_t a, uint64_t b, uint64_t c)
{
    if (b == 0)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>((a * c + b / 2) / b, UINT32_MAX));
}

// The tempo a stream event carries, within what its 24 bits hold.
uint32_t ClampTempo(uint32_t tempo)
{
    // The lower bound of 1 keeps a zero ratio result from producing a zero tempo.
    return std::clamp<uint32_t>(tempo, 1, platform::kMidiEventParameterMask);
}

void StoreEventWord(MidiStreamEvent& event, uint32_t word)
{
    // The event word is written atomically because the device thread may read events while
    // RescaleTempos rewrites them.
    std::atomic_ref<uint32_t>(event.event).store(word, std::memory_order_relaxed);
}

bool IsNote(int status)
{
    return status == kMidiNoteOn || status == kMidiNoteOff;
}

// The note after transposition; -1 when it leaves the MIDI range and must not sound.
int TransposedNote(int status, int channel, int note, int semitones)
{
    // Only note-on and note-off messages on channels other than percussion are moved. For example,
    // note 120 transposed by +12 gives 132, which returns -1.
    if (!IsNote(status) || channel == kMidiPercussionChannel || semitones == 0)
        return note;
    int moved = note + semitones;
    return moved < 0 || moved > 127 ? -1 : moved;
}

uint32_t ShortMessageWord(int status, int channel, int data1, int data2)
{
    // Example: status 0x90, channel 1, note 60, velocity 100 gives 0x00643C91.
    return (static_cast<uint32_t>(status | channel) & 0xFF) | ((static_cast<uint32_t>(data1) & 0xFF) << 8)
        | ((static_cast<uint32_t>(data2) & 0xFF) << 16);
}

} // namespace

CMidiStream::CMidiStream(platform::MidiOutDevices* devices)
    : devices_(devices ? devices : &platform::DefaultMidiOutDevices())
{
    SetState(kPlayReady);
}

CMidiStream::~CMidiStream()
{
    // The device thread must be gone before the blocks it reads; nothing is
    // posted to an owner that may be going too.
    SetState(kPlayStopping);
    if (port_)
        port_->Stop();
    port_.reset();
    streamOpen_ = false;
    FreeBlocks(true);
}

CMidiStream& CMidiStream::Instance()
{
    // A function-local static, so the one shared player is built on first use.
    static CMidiStream stream;
    return stream;
}

int64_t CMidiStream::ReportFrame() const
{
    // Returns -1 while no port is open.
    return port_ ? port_->ReportFrame() : -1;
}

// Writing.

MidiStreamEvent* CMidiStream::AllocEvent(int32_t time)
{
    // While the sequence is being built, time_ is the write cursor; Finish rewinds it so it then
    // counts playback time.
    bool newFirstBlock = false;
    if (!last_ || last_->header.bytesRecorded >= kBlockEventBytes) {
        auto* block = new (std::nothrow) EventBlock;
        if (!block)
            return nullptr;
        // The header is zeroed, so user is null, which marks this block as the last in the chain.
        block->header = MidiStreamBuffer{};
        block->header.events = block->events;
        if (last_) {
            last_->header.user = block;
        } else {
            first_ = block;
            newFirstBlock = true;
        }
        last_ = block;
    }
    // The next free slot is found from bytesRecorded; bufferLength is kept equal to it so the
    // device sees exactly the recorded events.
    MidiStreamEvent* event = &last_->events[last_->header.bytesRecorded / kEventBytes];
    last_->header.bytesRecorded += kEventBytes;
    last_->header.bufferLength = last_->header.bytesRecorded;
    uint32_t now = time_.load(std::memory_order_relaxed);
    // Negative times count as 0. A time at or before the cursor gets delta 0, so events never move
    // backwards in time.
    uint32_t at = static_cast<uint32_t>(std::max<int32_t>(time, 0));
    event->streamId = 0;
    event->delta = 0;
    // The first event of a fresh sequence carries the callback flag even though its delta is 0.
    event->event = newFirstBlock ? platform::kMidiEventCallback : 0;
    // Example: with the cursor at 480, an event at 960 gets delta 480 and the callback flag, and
    // the cursor moves to 960; a following event at 960 gets delta 0 and no flag.
    if (at > now) {
        event->delta = at - now;
        event->event = platform::kMidiEventCallback;
        time_.store(at, std::memory_order_relaxed);
    }
    return event;
}

bool CMidiStream::ChannelEvent(int32_t time, int status, int channel, int data1, int data2)
{
    // A note pushed out of range is dropped but reported as success, so building carries on.
    int note = TransposedNote(status, channel, data1, transposition_);
    if (note < 0)
        return true;
    MidiStreamEvent* event = AllocEvent(time);
    if (!event)
        return false;
    // OR keeps the callback flag AllocEvent may have set.
    event->event |= ShortMessageWord(status, channel, note, data2);
    return true;
}

bool CMidiStream::Tempo(uint32_t microsecondsPerQuarter, int32_t time)
{
    MidiStreamEvent* event = AllocEvent(time);
    if (!event)
        return false;
    event->event |= platform::kMidiEventTempo | (microsecondsPerQuarter & platform::kMidiEventParameterMask);
    // Only as many tempo events as Begin was told to expect are remembered; any beyond that are
    // neither rescaled nor tracked by the tempo cursor.
    if (tempos_.size() < tempoCapacity_)
        tempos_.push_back({event, microsecondsPerQuarter & platform::kMidiEventParameterMask});
    return true;
}

// Time signatures produce no stream event.
bool CMidiStream::TimeSignature(int, int32_t, int32_t)
{
    return true;
}

bool CMidiStream::AdvanceTo(int32_t time)
{
    // A no-op event is written only when time moves forward; it carries the delta for trailing
    // silence.
    if (time <= 0 || static_cast<uint32_t>(time) <= time_.load(std::memory_order_relaxed))
        return true;
    MidiStreamEvent* event = AllocEvent(time);
    if (!event)
        return false;
    event->event |= platform::kMidiEventNop;
    return true;
}

bool CMidiStream::Begin(int tempoChanges, int)
{
    // Any stream still open is stopped before its blocks are freed.
    if (streamOpen_)
        Stop();
    FreeBlocks(true);
    SetState(kPlayReady);
    Rewind();
    tempoCapacity_ = 0;
    if (tempoChanges > 0) {
        // If the reservation fails, no tempos are remembered and FirstTempo falls back to
        // kDefaultMidiTempo.
        try {
            tempos_.reserve(static_cast<size_t>(tempoChanges));
            tempoCapacity_ = static_cast<size_t>(tempoChanges);
        } catch (const std::bad_alloc&) {
            tempoCapacity_ = 0;
        }
    }
    length_ = 0;
    return true;
}

bool CMidiStream::End(int32_t time)
{
    bool result = true;
    // Padding to the end time makes length_ include the trailing rest.
    if (time > 0 && static_cast<uint32_t>(time) > time_.load(std::memory_order_relaxed))
        result = AdvanceTo(time);
    length_ = time_.load(std::memory_order_relaxed);
    return result;
}

bool CMidiStream::Finish()
{
    // time_ switches from write cursor to playback position here.
    Rewind();
    SetName(kMidiPlayerName);
    return true;
}

bool CMidiStream::Discard()
{
    Reset();
    return true;
}

// Playing.

void CMidiStream::Rewind()
{
    time_.store(0, std::memory_order_release);
    callbackEvent_ = nullptr;
    lastCallbackEnd_ = nullptr;
    // The callback cursor restarts at the first event of the first block.
    tempoCursor_.store(0, std::memory_order_release);
    callbackBlock_ = first_;
    if (first_)
        callbackEvent_ = first_->events;
}

int CMidiStream::OpenPort(int device)
{
    // The open port is reused when it is already on the requested device.
    if (port_ && portDevice_ == device)
        return platform::kMidiNoError;
    port_.reset();
    int result = devices_->Open(device, this, &port_);
    if (result != platform::kMidiNoError) {
        port_.reset();
        return result;
    }
    portDevice_ = device;
    return result;
}

int CMidiStream::OpenStream()
{
    if (streamOpen_)
        return platform::kMidiNoError;
    int remembered = device_;
    int result = OpenPort(device_);
    // When the chosen device fails and the built-in one opens, the user is shown the first error
    // and device_ switches to the built-in device.
    if (result != platform::kMidiNoError && device_ != platform::kMidiBuiltinDevice) {
        // A device that cannot be opened gives way to the built-in synthesizer.
        int fallback = OpenPort(platform::kMidiBuiltinDevice);
        if (fallback == platform::kMidiNoError) {
            std::string text = platform::MidiErrorText(result);
            const char* caption = platform::ResourceString(platform::kIdsMidiPlayerProblem);
            common::ShowMessage(text, caption ? caption : "", common::kMbOk | common::kMbIconInformation);
            device_ = platform::kMidiBuiltinDevice;
        }
        result = fallback;
    }
    if (result != platform::kMidiNoError) {
        if (result != platform::kMidiBadDeviceId)
            device_ = remembered;
        return result;
    }
    streamOpen_ = true;
    // The starting tempo is the first tempo scaled by the current ratio, clamped into the 24-bit
    // range.
    result = port_->SetTimeDivision(kMidiTicksPerQuarter);
    if (result == platform::kMidiNoError)
        result = port_->SetTempo(ClampTempo(MulDivRound(FirstTempo(), ratioNumerator_, ratioDenominator_)));
    return result;
}

int CMidiStream::StartStream()
{
    // With no events built, this returns 1 without opening anything.
    if (!first_)
        return 1;
    int result = OpenStream();
    // Only the first start after a build (state ready) applies the stored ratio to the tempo
    // events; moving to stopped keeps later starts from doing it again.
    if (result == platform::kMidiNoError && GetState() == kPlayReady) {
        if (ratioDenominator_ != 0)
            RescaleTempos(ratioNumerator_, ratioDenominator_);
        SetState(kPlayStopped);
    }
    // Blocks are queued once, in chain order; queued_ stays set through a pause, so a resume does
    // not queue them again.
    if (result == platform::kMidiNoError && !queued_) {
        for (EventBlock* block = first_; block && result == platform::kMidiNoError;
             block = static_cast<EventBlock*>(block->header.user))
            result = port_->Queue(block->header);
        if (result == platform::kMidiNoError)
            queued_ = true;
    }
    if (result != platform::kMidiNoError)
        return result;
    result = port_->Restart();
    if (result == platform::kMidiNoError)
        SetState(kPlayPlaying);
    return result;
}

int CMidiStream::FreeBlocks(bool deleteBlocks)
{
    int result = platform::kMidiNoError;
    // The port is stopped only when blocks are queued on it.
    if (streamOpen_ && queued_)
        result = port_->Stop();
    // With false (used by Stop), the sequence stays for a replay; with true, it is discarded and
    // the player returns to ready.
    if (deleteBlocks) {
        EventBlock* block = first_;
        while (block) {
            auto* next = static_cast<EventBlock*>(block->header.user);
            delete block;
            block = next;
        }
        first_ = nullptr;
        last_ = nullptr;
        callbackBlock_ = nullptr;
        callbackEvent_ = nullptr;
        lastCallbackEnd_ = nullptr;
        tempos_.clear();
        tempos_.shrink_to_fit();
        tempoCapacity_ = 0;
        tempoCursor_.store(0, std::memory_order_release);
        SetState(kPlayReady);
    }
    queued_ = false;
    // The device stays open for single messages; the stream is closed.
    streamOpen_ = false;
    return result;
}

int CMidiStream::Play(uint32_t from, uint32_t to, int track)
{
    // Only playing the whole sequence from its start is accepted; anything else returns
    // kMidiInvalidParam.
    if (from != 0 || (to != 0 && track != -1))
        return platform::kMidiInvalidParam;
    if (GetState() > kPlayStopped) {
        SetState(kPlayStopping);
        int result = Stop();
        if (result != platform::kMidiNoError)
            return result;
    }
    Rewind();
    // Each play gets a new generation number.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    return StartStream();
}

int CMidiStream::StartTimer(uint32_t, uint32_t)
{
    // No timer is used; this always returns 1.
    return 1;
}

int CMidiStream::Stop()
{
    int result = platform::kMidiNoError;
    // FreeBlocks(false) clears streamOpen_ and queued_, so the next start reopens the stream and
    // queues the blocks again.
    if (streamOpen_)
        result = FreeBlocks(false);
    Rewind();
    SetState(kPlayStopped);
    return result;
}

uint32_t CMidiStream::Pause()
{
    // Returns 0 when no stream is open or the device refuses to pause; otherwise it returns the
    // last reported position.
    if (!streamOpen_ || port_->Pause() != platform::kMidiNoError)
        return 0;
    if (GetState() > kPlayPaused)
        SetState(kPlayPaused);
    return time_.load(std::memory_order_acquire);
}

int CMidiStream::Resume()
{
    // A paused stream continues from where it stopped; in any other state it plays again from the
    // start.
    if (GetState() == kPlayPaused)
        return StartStream();
    return Play(0, 0, -1);
}

int CMidiStream::Seek(uint32_t position, bool)
{
    // Only the stored position changes; the device is not moved.
    time_.store(position, std::memory_order_release);
    return platform::kMidiNoError;
}

void CMidiStream::Reset()
{
    if (GetState() > kPlayStopped)
        Stop();
    FreeBlocks(true);
    MusicPlayer::Reset();
}

void CMidiStream::SetOutputDevices(platform::MidiOutDevices* devices)
{
    if (GetState() > kPlayStopped)
        Stop();
    // Stop has already closed the stream, so Close can release the port before the device set is
    // swapped.
    Close();
    devices_ = devices ? devices : &platform::DefaultMidiOutDevices();
}

void CMidiStream::Close()
{
    // The port is kept while a stream is open or when there is none.
    if (streamOpen_ || !port_)
        return;
    port_->Reset();
    port_.reset();
}

uint32_t CMidiStream::FirstTempo() const
{
    return tempos_.empty() ? kDefaultMidiTempo : tempos_.front().tempo;
}

uint32_t CMidiStream::MsToTicks(uint32_t milliseconds)
{
    uint32_t tempo = FirstTempo();
    if (tempo == 0)
        return 0;
    // Milliseconds times 1000 gives microseconds, and dividing by the tempo gives quarters.
    // Example: 1000 ms at 500000 µs per quarter is 2 quarters, that is 2 * kMidiTicksPerQuarter
    // ticks.
    return MulDivRound(uint64_t{milliseconds} * 1000, tempo, kMidiTicksPerQuarter);
}

void CMidiStream::SetDevice(int device)
{
    // Closing here makes the next open use the new device.
    if (device == device_)
        return;
    Close();
    device_ = device;
}

int CMidiStream::RescaleTempos(uint32_t numerator, uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return platform::kMidiInvalidParam;
    ratioNumerator_ = numerator;
    ratioDenominator_ = denominator;
    // Each event is rebuilt from its original tempo, so repeated ratios do not compound; the type
    // bits of the word are kept.
    for (const TempoEntry& entry : tempos_) {
        uint32_t word = std::atomic_ref<uint32_t>(entry.event->event).load(std::memory_order_relaxed);
        StoreEventWord(*entry.event,
                       (word & ~platform::kMidiEventParameterMask)
                           | ClampTempo(MulDivRound(entry.tempo, numerator, denominator)));
    }
    return platform::kMidiNoError;
}

int CMidiStream::SetTempoRatio(uint32_t numerator, uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
        return platform::kMidiInvalidParam;
    uint32_t tempo = FirstTempo();
    size_t cursor = tempoCursor_.load(std::memory_order_acquire);
    // While playing, the tempo in force is the one at tempoCursor_; it goes straight to the
    // device, and the stored events are then rescaled for later tempo changes.
    if (GetState() > kPlayStopped && cursor < tempos_.size())
        tempo = tempos_[cursor].tempo;
    int result = platform::kMidiNoError;
    if (tempo != 0 && streamOpen_)
        result = port_->SetTempo(ClampTempo(MulDivRound(tempo, numerator, denominator)));
    RescaleTempos(numerator, denominator);
    return result;
}

int CMidiStream::SendShortMsg(int status, int channel, int data1, int data2)
{
    // The status is masked to its command bits for the note test because it may include a channel;
    // the message word uses the full status.
    int note = TransposedNote(status & 0xF0, channel, data1, transposition_);
    if (note < 0)
        return platform::kMidiNoError;
    // Without an open stream, the port is opened on demand; with one, the stream's port is used.
    if (!streamOpen_) {
        int result = OpenPort(device_);
        if (result != platform::kMidiNoError)
            return result;
    }
    return port_->ShortMessage(ShortMessageWord(status, channel, note, data2));
}

std::vector<std::string> CMidiStream::GetMidiOutDeviceNames()
{
    std::vector<std::string> names;
    int count = devices_->Count();
    for (int device = 0; device < count; ++device) {
        std::string name = devices_->Name(device);
        // A device with an empty name is listed under the unknown-device resource string.
        if (name.empty()) {
            const char* unknown = platform::ResourceString(platform::kIdsUnknown);
            name = unknown ? unknown : "";
        }
        names.push_back(std::move(name));
    }
    return names;
}

// Device callbacks.

void CMidiStream::OnStreamBufferDone(MidiStreamBuffer& buffer)
{
    // The end notice is posted only for the last block (user is null) and never while stopping, as
    // in the destructor.
    if (buffer.user == nullptr && GetState() != kPlayStopping)
        PostToOwner(kMciNotifyMessage, kMciNotifySuccessful, PlayGeneration());
}

void CMidiStream::OnStreamPosition(MidiStreamBuffer& buffer, uint32_t offset)
{
    // The byte offset is turned into the event the device has reached.
    MidiStreamEvent* end = buffer.events + offset / kEventBytes;
    // A repeated report for the same event does nothing.
    if (end == lastCallbackEnd_)
        return;
    EventBlock* block = callbackBlock_;
    if (!block)
        block = reinterpret_cast<EventBlock*>(reinterpret_cast<char*>(&buffer) - offsetof(EventBlock, header));
    MidiStreamEvent* event = callbackEvent_;
    if (block->header.bytesRecorded == 0 || !event)
        return;
    uint32_t position = time_.load(std::memory_order_relaxed);
    // Walks from callbackEvent_ up to and including end, adding each delta to the position. Tempo
    // events advance tempoCursor_, searching forward from its current value, so SetTempoRatio can
    // tell which tempo is in force.
    while (true) {
        position += event->delta;
        uint32_t word = std::atomic_ref<uint32_t>(event->event).load(std::memory_order_relaxed);
        if ((word & platform::kMidiEventTypeMask) == platform::kMidiEventTempo) {
            size_t cursor = tempoCursor_.load(std::memory_order_relaxed);
            for (size_t entry = cursor; entry < tempos_.size(); ++entry) {
                if (tempos_[entry].event == event) {
                    tempoCursor_.store(entry, std::memory_order_release);
                    break;
                }
            }
        }
        MidiStreamEvent* handled = event;
        ++event;
        if (event >= block->events + block->header.bytesRecorded / kEventBytes) {
            auto* next = static_cast<EventBlock*>(block->header.user);
            // At the sequence's final event, this returns without saving cursors or posting a
            // position.
            if (!next || next->header.bytesRecorded == 0)
                return;   // the sequence's last event: the end notice follows
            block = next;
            callbackBlock_ = block;
            event = block->events;
        }
        // After end is handled, event already points past it, so the next report resumes there.
        if (handled == end)
            break;
    }
    // The cursors are saved before the position is published and posted to the owner.
    lastCallbackEnd_ = end;
    callbackEvent_ = event;
    time_.store(position, std::memory_order_release);
    PostToOwner(kPlayPositionMessage, 0, static_cast<intptr_t>(position));
}

std::vector<MidiStreamEvent> CMidiStream::Events() const
{
    std::vector<MidiStreamEvent> events;
    // Events from all blocks are copied in chain order.
    for (const EventBlock* block = first_; block; block = static_cast<const EventBlock*>(block->header.user))
        events.insert(events.end(), block->events, block->events + block->header.bytesRecorded / kEventBytes);
    return events;
}

size_t CMidiStream::BlockCount() const
{
    size_t count = 0;
    for (const EventBlock* block = first_; block; block = static_cast<const EventBlock*>(block->header.user))
        ++count;
    return count;
}

} // namespace playback
