// Whole scores, made by our writer from text descriptions, built through the
// score cursor into MIDI data and Standard MIDI Files, and read back: notes,
// channels, programs, tempo, transposition, note-offs, the start tempo, the
// all-voices event table, discarded builds and `mtdtool midi`.
#include "playback/file_exception.h"
#include "playback/midi_file_writer.h"
#include "playback/midi_score_walk.h"
#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "recording_writer.h"
#include "score/file/chunkio.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "score/model/scoremodel.h"
#include "support/temp_environment.h"
#include "support/run_mtdtool.h"
#include "tools/mtdtool/commands.h"
#include "tools/scoregen/grid_score.h"
#include "tools/scoregen/score_description.h"
#include "tools/writer/container_writer.h"
#include "tools/writer/scoredata_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using playback::ComputeStartTempo;
using playback::FileException;
using playback::MidiFile;
using playback::MidiSequenceBuilder;
using playback::OptionsProfile;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;
using playback::SetTempoDisplayHandler;
using playback::kGuitarChordsAlways;
using playback::kGuitarChordsNever;
using playback::kNylonGuitarProgram;

using score::CurrentScoreContext;
using score::EventTable;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::MeasureRecord;
using score::MemorySource;
using score::ModelState;
using score::MtdFile;
using score::OpenWholeScore;
using score::ReadFromMemorySource;
using score::ReadScoreData;
using score::ScoreContext;
using score::ScoreModel;
using score::SetCurrentContext;
using score::SetVoiceMask;
using score::kLittleEndian;

using testing_support::MtdtoolOutcome;
using testing_support::RunMtdtool;

namespace {

// ---------------------------------------------------------------------------
// A reader of the Standard MIDI Files we write (format 0, one track).

struct MidiEvent {
    // The absolute time in ticks, summed from the delta times.
    int64_t time = 0;
    int status = 0;       // the kind, 0x80-0xE0; 0xFF for a meta event
    int channel = 0;
    int data1 = 0;
    int data2 = 0;
    // Stays -1 for channel events, so Meta never picks them up.
    int metaType = -1;
    std::vector<uint8_t> meta;
};

struct ParsedMidi {
    bool ok = false;
    std::string error;
    int format = -1, tracks = -1, division = -1;
    std::vector<MidiEvent> events;

    // Leaves out velocity-0 note-ons, which the exporter writes as note-offs.
    std::vector<MidiEvent> NoteOns() const
    {
        std::vector<MidiEvent> notes;
        for (const MidiEvent& event : events)
            if (event.status == 0x90 && event.data2 > 0)
                notes.push_back(event);
        return notes;
    }
    std::vector<MidiEvent> Meta(int type) const
    {
        std::vector<MidiEvent> found;
        for (const MidiEvent& event : events)
            if (event.metaType == type)
                found.push_back(event);
        return found;
    }
    // Keeps only the last program seen on each channel.
    std::map<int, int> Programs() const
    {
        std::map<int, int> programs;
        for (const MidiEvent& event : events)
            if (event.status == 0xC0)
                programs[event.channel] = event.data1;
        return programs;
    }
};

// Accepts only the exact shape the exporter writes. The 14-byte MThd header must have length 6 and
// must be followed directly by a single MTrk chunk whose stated length reaches exactly the end of
// the bytes. Any other shape fails, with a reason in `error`.
ParsedMidi ParseMidi(const std::vector<uint8_t>& bytes)
{
    ParsedMidi midi;
    // Records why parsing failed and returns the partial result, whose `ok` is still false.
    auto fail = [&midi](std::string why) {
        midi.error = std::move(why);
        return midi;
    };
    // Reads n bytes at `at` as a big-endian number, the byte order of MIDI file headers.
    auto be = [&bytes](size_t at, int n) {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = value << 8 | bytes[at + static_cast<size_t>(i)];
        return value;
    };
    // 22 is the 14-byte header plus the 8-byte track chunk header.
    if (bytes.size() < 22 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" || be(4, 4) != 6)
        return fail("no header chunk");
    midi.format = static_cast<int>(be(8, 2));
    midi.tracks = static_cast<int>(be(10, 2));
    midi.division = static_cast<int>(be(12, 2));
    if (std::string(bytes.begin() + 14, bytes.begin() + 18) != "MTrk")
        return fail("no track chunk");
    const size_t end = 22 + be(18, 4);
    if (end != bytes.size())
        return fail("track length " + std::to_string(end - 22) + " for " + std::to_string(bytes.size() - 22) + " bytes");
    size_t at = 22;
    int64_t time = 0;
    int running = 0;
    // Reads a variable-length quantity of up to four bytes, 7 bits per byte, where a set high bit
    // means another byte follows. For example, 0x81 0x00 gives 128. It fails if the track ends
    // first or a fifth byte would be needed.
    auto number = [&](int64_t* out) {
        int64_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end)
                return false;
            const uint8_t byte = bytes[at++];
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false;
    };
    bool ended = false;
    while (at < end) {
        // The end-of-track meta event must be the last event.
        if (ended)
            return fail("events after the end of the track");
        int64_t delta = 0;
        if (!number(&delta) || at >= end)
            return fail("cut delta time");
        time += delta;
        MidiEvent event;
        event.time = time;
        uint8_t first = bytes[at];
        if (first == 0xFF) {
            int64_t length = 0;
            if (at + 2 > end)
                return fail("cut meta event");
            event.status = 0xFF;
            event.metaType = bytes[at + 1];
            at += 2;
            if (!number(&length) || at + static_cast<size_t>(length) > end)
                return fail("cut meta event");
            event.meta.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
            at += static_cast<size_t>(length);
            // A meta event cancels running status, so the next channel event has to carry its
            // status byte again.
            running = 0;
        } else {
            // A status byte is remembered for running status. A data byte in that position reuses
            // the last status, and it is an error if there is none.
            if (first & 0x80) {
                running = first;
                ++at;
            } else if (running == 0) {
                return fail("data byte without a status");
            }
            event.status = running & 0xF0;
            event.channel = running & 0x0F;
            // Program change and channel pressure carry one data byte; every other channel message
            // carries two.
            const bool one = event.status == 0xC0 || event.status == 0xD0;
            if (at + (one ? 1 : 2) > end)
                return fail("cut channel event");
            event.data1 = bytes[at++];
            if (!one)
                event.data2 = bytes[at++];
            if (event.data1 > 127 || event.data2 > 127)
                return fail("data byte above 127");
        }
        if (event.metaType == 0x2F)
            ended = true;
        midi.events.push_back(event);
    }
    // A track whose bytes run out without an end-of-track event is rejected.
    if (!ended)
        return fail("no end of track");
    midi.ok = true;
    return midi;
}

// If the file cannot be opened this returns no bytes, which ParseMidi then rejects for having no
// header chunk.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

// Every sounding note (velocity above 0) ends later with a velocity-0
// note-on of the same note on the same channel; nothing ends unstarted.
void ExpectEveryNoteEnds(const ParsedMidi& midi)
{
    // Maps each (channel, note) pair to its start times in order, so each release closes the
    // earliest note still sounding of that pitch.
    std::map<std::pair<int, int>, std::vector<int64_t>> sounding;
    for (const MidiEvent& event : midi.events) {
        if (event.status != 0x90 && event.status != 0x80)
            continue;
        auto key = std::make_pair(event.channel, event.data1);
        if (event.status == 0x90 && event.data2 > 0) {
            sounding[key].push_back(event.time);
        } else {
            // ASSERT inside a void helper returns from the helper only, after recording the
            // failure.
            ASSERT_FALSE(sounding[key].empty()) << "note-off of a silent note " << event.data1 << " on channel "
                                                << event.channel << " at " << event.time;
            EXPECT_GE(event.time, sounding[key].front());
            sounding[key].erase(sounding[key].begin());
        }
    }
    for (const auto& [key, starts] : sounding)
        EXPECT_TRUE(starts.empty()) << "note " << key.second << " on channel " << key.first << " never ends";
}


// Each sounding note as channel, note, start and length (to its note-off).
struct Sounding {
    int channel = 0, note = 0;
    int64_t start = 0, length = 0;
    bool operator==(const Sounding&) const = default;
};

// Pairs each start with the first later release of the same note on the same channel. A note that
// never ends keeps a length of -1, and a release with nothing sounding is ignored.
std::vector<Sounding> SoundingNotes(const ParsedMidi& midi)
{
    std::vector<Sounding> notes;
    std::map<std::pair<int, int>, std::vector<size_t>> open;
    for (const MidiEvent& event : midi.events) {
        if (event.status != 0x90 && event.status != 0x80)
            continue;
        auto& starts = open[{event.channel, event.data1}];
        if (event.status == 0x90 && event.data2 > 0) {
            starts.push_back(notes.size());
            notes.push_back({event.channel, event.data1, event.time, -1});
        } else if (!starts.empty()) {
            notes[starts.front()].length = event.time - notes[starts.front()].start;
            starts.erase(starts.begin());
        }
    }
    return notes;
}

std::ostream& operator<<(std::ostream& out, const Sounding& s)
{
    return out << "{channel " << s.channel << ", note " << s.note << ", at " << s.start << ", " << s.length << " ticks}";
}

// ---------------------------------------------------------------------------
// Scores.

constexpr const char* kBandScore = R"(title Export
time 4/4
tempo 120
tempo 60 at 3
part Clarinet | program 71 | clef treble
part Drums | program 128 | clef bass
part Piano | program 0 | clef treble
dynamic Clarinet 1 pp
dynamic Piano 3 ff
measure
Clarinet: c4/4 d4/4 e4/4 f4/4
Drums: c3/2 c3/2
Piano: <c4 e4 g4>/1
measure
Clarinet: g4/1
Drums: c3/1
Piano: <d4 f4 a4>/1
measure
Clarinet: c5/2 r/2
Drums: c3/4 r/4 c3/2
Piano: <e4 g4 c5>/2 r/2
)";

constexpr const char* kLeadSheet = R"(title Lead
time 4/4
tempo 100
part Melody | program 0 | clef treble
measure
chord C
Melody: c5/2 e5/2
measure
chord G
Melody: d5/1
)";

// Ties inside a measure, over the bar and in a chord whose other note changes.
constexpr const char* kTiedScore = R"(title Ties
time 4/4
tempo 120
part Melody | program 0 | clef treble
part Piano | program 0 | clef treble
measure
Melody: c5/4 e5/2~ e5/4~
Piano: <c4 e4>/2~ <c4 g4>/2
measure
Melody: e5/4~ e5/4 d5/2
Piano: <c4 g4>/1
)";

// A description that does not parse fails the test but is still passed to MakeScore.
std::vector<uint8_t> ScoreBytes(const std::string& text)
{
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    return mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
}

// The deleter makes ModelPtr release its model through FreeScoreModel.
struct ModelFree {
    void operator()(ScoreModel* model) const { FreeScoreModel(model); }
};
using ModelPtr = std::unique_ptr<ScoreModel, ModelFree>;

// Reads a whole score file from memory; Read must return 0.
ModelPtr ReadModel(const std::vector<uint8_t>& bytes)
{
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile file;
    ScoreModel* model = nullptr;
    EXPECT_EQ(file.Read(ReadFromMemorySource, &source, &model), 0);
    return ModelPtr(model);
}

// Writes only the score-data chunk, in RIFF byte order, and reads it back as little-endian data.
ModelPtr ReadScoreDataModel(const mtdwriter::ScoreDataSpec& spec)
{
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreData(spec, mtdwriter::ByteOrder::kRiff);
    MemorySource source{bytes.data(), bytes.size()};
    ScoreModel* model = nullptr;
    EXPECT_GE(ReadScoreData(static_cast<uint32_t>(bytes.size()), kLittleEndian, ReadFromMemorySource, &source, &model),
              0);
    return ModelPtr(model);
}

class MidiScoreExportTest : public ::testing::Test {
protected:
    // Clears any current context before and after each test, so no context carries over from one
    // test to the next.
    void SetUp() override { DropContext(); }
    void TearDown() override
    {
        DropContext();
        SetTempoDisplayHandler(nullptr);
    }
    // Setting a null context returns the one that was current, and that one is freed here.
    static void DropContext() { FreeScoreContext(SetCurrentContext(nullptr, 0)); }

    // The model's whole score as the current context.
    ScoreContext* WholeScore(ScoreModel* model)
    {
        // Opening the whole score returns the context it replaced, which is freed. The new context
        // is then read back as the current one.
        FreeScoreContext(OpenWholeScore(model));
        ScoreContext* context = CurrentScoreContext();
        EXPECT_NE(context, nullptr);
        return context;
    }

    // Every call writes over the same out.mid. The file is closed at the end of the inner block
    // before its bytes are read back. `written_` keeps WriteScore's result, and the first test
    // shows the end-of-track event landing one tick after it.
    ParsedMidi Export(ScoreModel* model, uint32_t voiceMask = 0, bool allVoices = false, bool otherInstruments = false)
    {
        ScoreContext* context = WholeScore(model);
        PartInstrumentTable instruments;
        instruments.SetMidiSettings(&settings_);
        instruments.SetInstruments(model->programs);
        const auto path = env_.Root() / "out.mid";
        {
            MidiFile file(path);
            written_ = MidiFile::WriteScore(file, context, voiceMask, allVoices, otherInstruments, settings_, instruments);
        }
        bytes_ = ReadBytes(path);
        return ParseMidi(bytes_);
    }

    testing_support::TempEnvironment env_;
    OptionsProfile profile_{platform::AppProfile()};
    PropPageMIDI settings_{profile_};
    int32_t written_ = 0;
    std::vector<uint8_t> bytes_;
};

// ---------------------------------------------------------------------------

TEST_F(MidiScoreExportTest, BandScoreGivesChannelsProgramsTransposedNotesAndTempo)
{
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    const ParsedMidi midi = Export(model.get());
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_GT(written_, 0);
    EXPECT_EQ(midi.format, 0);
    EXPECT_EQ(midi.tracks, 1);
    // 48 ticks per quarter note; with 4/4, a measure is 192 ticks.
    EXPECT_EQ(midi.division, 48);

    // The clarinet on channel 0, the piano on the next melodic channel; the
    // drum part plays on the percussion channel with no program change.
    EXPECT_EQ(midi.Programs(), (std::map<int, int>{{0, 71}, {1, 0}}));

    std::map<int, std::vector<int>> notesOf;
    for (const MidiEvent& event : midi.NoteOns())
        notesOf[event.channel].push_back(event.data1);
    // A clarinet sounds a whole tone below what is written.
    EXPECT_EQ(notesOf[0], (std::vector<int>{58, 60, 62, 63, 65, 70}));
    // Percussion is never transposed.
    EXPECT_EQ(notesOf[9], (std::vector<int>{48, 48, 48, 48, 48}));
    // Chords sound their notes bottom first: c4 e4 g4, then d4 f4 a4, then e4 g4 c5.
    EXPECT_EQ(notesOf[1], (std::vector<int>{60, 64, 67, 62, 65, 69, 64, 67, 72}));
    ExpectEveryNoteEnds(midi);

    // Dynamic marks: the clarinet plays pp throughout, the piano at the
    // default level until its ff in the third measure.
    for (const MidiEvent& event : midi.NoteOns()) {
        if (event.channel == 0) {
            EXPECT_EQ(event.data2, 40);
        } else if (event.channel == 1) {
            // The notes start at tick 12 and each measure is 192 ticks, so the third measure
            // begins at 396. From there the piano plays at the ff velocity of 115 instead of 100.
            EXPECT_EQ(event.data2, event.time < 12 + 2 * 192 ? 100 : 115) << event.time;
        }
    }

    // 120 at the start, 60 from the third measure (12 + 2 x 192 ticks).
    const std::vector<MidiEvent> tempos = midi.Meta(0x51);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[0].time, 0);
    // Tempo is stored in microseconds per quarter note, so 500000 is 120 a minute and 1000000 is
    // 60.
    EXPECT_EQ(tempos[0].meta, (std::vector<uint8_t>{0x07, 0xA1, 0x20}));   // 500000
    EXPECT_EQ(tempos[1].time, 12 + 2 * 192);
    EXPECT_EQ(tempos[1].meta, (std::vector<uint8_t>{0x0F, 0x42, 0x40}));   // 1000000
    const std::vector<MidiEvent> signatures = midi.Meta(0x58);
    ASSERT_EQ(signatures.size(), 1u);
    // The time signature holds the numerator 4, the denominator as a power of two (2), 24 clocks
    // per click and 8 thirty-second notes per quarter.
    EXPECT_EQ(signatures[0].meta, (std::vector<uint8_t>{4, 2, 24, 8}));

    // The first notes sound at the cursor's first tick; the track ends one
    // tick after the build's last time.
    EXPECT_EQ(midi.NoteOns().front().time, 12);
    EXPECT_EQ(midi.events.back().metaType, 0x2F);
    EXPECT_EQ(midi.events.back().time, written_ + 1);
}

// A tied chain sounds once, from its first head for the whole chain; a chord
// note that is not tied on sounds in its own right.
TEST_F(MidiScoreExportTest, TiedNotesSoundTheirWholeLength)
{
    ModelPtr model = ReadModel(ScoreBytes(kTiedScore));
    ASSERT_NE(model, nullptr);
    const ParsedMidi midi = Export(model.get());
    ASSERT_TRUE(midi.ok) << midi.error;
    std::vector<Sounding> notes = SoundingNotes(midi);
    ASSERT_FALSE(notes.empty());
    // Times are measured from the first note, which removes the 12-tick lead.
    const int64_t origin = notes.front().start;
    for (Sounding& note : notes)
        note.start -= origin;
    // Sorting by start, then channel, then note gives a fixed order for comparison.
    std::sort(notes.begin(), notes.end(), [](const Sounding& a, const Sounding& b) {
        return std::tie(a.start, a.channel, a.note) < std::tie(b.start, b.channel, b.note);
    });
    // With a quarter note of 48 ticks, the tied e5 is 96 + 48 + 48 + 48 = 240 ticks long, starting
    // at 48, so d5 starts at 288. The second measure's piano chord carries no tie, so its c4 and
    // g4 sound again at 192.
    const std::vector<Sounding> expected = {
        {0, 72, 0, 48},   // c5
        {1, 60, 0, 192},  // c4 tied on into the second chord
        {1, 64, 0, 96},   // e4, tied to nothing
        {0, 76, 48, 240}, // e5 tied three times, over the bar
        {1, 67, 96, 96},  // g4 is new in the tied chord
        {1, 60, 192, 192},
        {1, 67, 192, 192},
        {0, 74, 288, 96}, // d5
    };
    EXPECT_EQ(notes, expected);
}

TEST_F(MidiScoreExportTest, AnIndependentReaderAgrees)
{
    // Checks the same file with midicsv, an outside converter, and skips if it is not installed.
    if (std::system("command -v midicsv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "midicsv is not installed";
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    const ParsedMidi midi = Export(model.get());
    ASSERT_TRUE(midi.ok) << midi.error;

    const auto csv = env_.Root() / "out.csv";
    const std::string command =
        "midicsv '" + (env_.Root() / "out.mid").string() + "' '" + csv.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(csv);
    std::string line;
    int noteOns = 0, noteOffs = 0, tempos = 0, programs = 0;
    bool endOfFile = false;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() < 3)
            continue;
        // midicsv writes velocity-0 note-ons as Note_on_c with a 0 in field 5, so these are
        // counted as note-offs.
        if (fields[2] == "Note_on_c")
            ++(fields.at(5) == "0" ? noteOffs : noteOns);
        else if (fields[2] == "Tempo")
            ++tempos;
        else if (fields[2] == "Program_c")
            ++programs;
        else if (fields[2] == "End_of_file")
            endOfFile = true;
    }
    EXPECT_TRUE(endOfFile);
    EXPECT_EQ(noteOns, static_cast<int>(midi.NoteOns().size()));
    // The clarinet has 6 notes, the drums 5 and the piano 9, which makes 20.
    EXPECT_EQ(noteOns, 20);
    EXPECT_EQ(noteOffs, noteOns);
    EXPECT_EQ(tempos, 2);
    // Program changes for the clarinet and the piano only; the drums get none.
    EXPECT_EQ(programs, 2);
}

TEST_F(MidiScoreExportTest, VoiceMaskPicksPartsOrLeavesThemOut)
{
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    struct Case {
        uint32_t mask;
        bool otherInstruments;
        std::set<int> channels;
    };
    // As the cases show, bit 1 is the clarinet, bit 2 the drums and bit 4 the piano. A mask of 0
    // plays every part, and `otherInstruments` plays the parts left out of the mask instead.
    const Case cases[] = {
        {0, false, {0, 1, 9}},
        {2, false, {9}},       // the drums alone
        {2, true, {0, 1}},     // everything but the drums
        {1 | 4, false, {0, 1}},
    };
    for (const Case& c : cases) {
        const ParsedMidi midi = Export(model.get(), c.mask, false, c.otherInstruments);
        ASSERT_TRUE(midi.ok) << midi.error;
        std::set<int> channels;
        for (const MidiEvent& event : midi.NoteOns())
            channels.insert(event.channel);
        EXPECT_EQ(channels, c.channels) << "mask " << c.mask << " other " << c.otherInstruments;
        // ExpectEveryNoteEnds also runs on each partial export, so leaving out parts never leaves
        // a hanging note.
        ExpectEveryNoteEnds(midi);
    }
}

TEST_F(MidiScoreExportTest, AllVoicesWidensTheEventTableOnlyForTheBuild)
{
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    ScoreContext* context = WholeScore(model.get());
    // Narrows the model's shared event table to the clarinet before the builds run.
    SetVoiceMask(context, 1);   // the clarinet's notes only
    const EventTable& table = ModelState(*model).eventTable;
    ASSERT_EQ(table.voiceMask, 1);

    PartInstrumentTable instruments;
    instruments.SetInstruments(model->programs);
    for (bool allVoices : {false, true}) {
        RecordingWriter writer;
        MidiSequenceBuilder builder(settings_, instruments);
        // The arguments follow WriteScore's order: context, voice mask 0, the all-voices flag,
        // then the other-instruments flag.
        EXPECT_GT(builder.Build(writer, context, 0, allVoices, false), 0);
        std::set<int> channels;
        // In a recorded call, `a` is the status, `b` the channel, `c` the note or program and `d`
        // the velocity.
        for (const RecordedCall& call : writer.Events())
            if (call.a == 0x90 && call.d > 0)
                channels.insert(call.b);
        // The narrowed table holds the clarinet alone; widened, every part.
        EXPECT_EQ(channels, allVoices ? (std::set<int>{0, 1, 9}) : (std::set<int>{0})) << allVoices;
        // After each build, with or without widening, the event table's mask is back to the
        // context's 1.
        EXPECT_EQ(table.voiceMask, 1) << "the context's own mask comes back";
        EXPECT_EQ(context->voiceMask, 1);
        EXPECT_TRUE(writer.HangingNotes().empty());
        EXPECT_FALSE(writer.timeWentBack);
        EXPECT_FALSE(writer.malformed);
    }
}

TEST_F(MidiScoreExportTest, ChordSymbolsAreStrummedAsTheStoredSettingsSay)
{
    ModelPtr model = ReadModel(ScoreBytes(kLeadSheet));
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->chords.empty());

    // A lead sheet strums its chords on a guitar of its own by default.
    ParsedMidi midi = Export(model.get());
    ASSERT_TRUE(midi.ok) << midi.error;
    // The chord symbols get a channel of their own (1), with the nylon guitar program.
    EXPECT_EQ(midi.Programs(), (std::map<int, int>{{0, 0}, {1, kNylonGuitarProgram}}));
    std::vector<int64_t> strumTimes;
    for (const MidiEvent& event : midi.NoteOns())
        if (event.channel == 1)
            strumTimes.push_back(event.time);
    ASSERT_GE(strumTimes.size(), 2u);
    // The strum starts at the first tick, 12, and each following string waits one "Guitar Strum"
    // step from the settings.
    EXPECT_EQ(strumTimes.front(), 12);
    // One "Guitar Strum" step between strummed notes.
    EXPECT_EQ(strumTimes[1] - strumTimes[0], settings_.Edited().guitarStrum);
    ExpectEveryNoteEnds(midi);

    // With strumming switched off, no second channel appears and every note stays on channel 0.
    settings_.Edited().guitarChords = kGuitarChordsNever;
    midi = Export(model.get());
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_EQ(midi.Programs(), (std::map<int, int>{{0, 0}}));
    for (const MidiEvent& event : midi.NoteOns())
        EXPECT_EQ(event.channel, 0);
}

TEST_F(MidiScoreExportTest, ChordChangesInsideAMeasureAreStrummedAndFlagTheContext)
{
    // One voice, four steps of 96 ticks; chord 1 over the first measure and
    // chord 2 from halfway through it (an intermediate time point).
    scoregen::GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    auto chord = [](const char* name, std::vector<uint8_t> pitches) {
        mtdwriter::ChordSpec chordSpec;
        chordSpec.name = name;
        for (uint8_t pitch : pitches)
            chordSpec.strings.push_back({static_cast<uint8_t>(chordSpec.strings.size() + 1), 0, 0, 0, pitch});
        return chordSpec;
    };
    // The two chords, C and G, each with three strings, numbered from 1 in the order of their
    // pitches.
    spec.chords = {chord("C", {48, 52, 55}), chord("G", {43, 47, 50})};
    spec.layout->pages[0].chordBoxes = {{1000, 1000, 400, 300, 1}, {3000, 1000, 400, 300, 2}};
    spec.measureTable->chordBit = 3;
    spec.measureTable->measures[0].chordNumber = 1;
    spec.measureTable->measures[0].chordBox = 0;
    // A single intermediate time point. The strums below show the second chord starting 48 ticks
    // after the first.
    spec.measureTable->points = {{48, 0, 1}};
    ModelPtr model = ReadScoreDataModel(spec);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->measureTable.intermediatePoints.size(), 1u);
    ScoreContext* context = WholeScore(model.get());

    PartInstrumentTable instruments;
    instruments.SetInstruments(model->programs);
    for (int chords : {kGuitarChordsAlways, kGuitarChordsNever}) {
        settings_.Edited().guitarChords = chords;
        // The flag starts opposite to the value the build should leave, so the checks show that
        // the build writes it in both cases.
        context->chordPoint = chords == kGuitarChordsNever;   // the build sets it either way
        RecordingWriter writer;
        MidiSequenceBuilder builder(settings_, instruments);
        ASSERT_GT(builder.Build(writer, context, 0, false, false), 0);
        std::map<int32_t, std::vector<int>> strummed;
        for (const RecordedCall& call : writer.Events())
            if (call.a == 0x90 && call.b == 1 && call.d > 0)
                strummed[call.time].push_back(call.c);
        if (chords == kGuitarChordsAlways) {
            const int step = settings_.Edited().guitarStrum;
            // Each chord's strings start one strum step apart: C at 12, and G from 12 + 48 = 60.
            EXPECT_EQ(strummed, (std::map<int32_t, std::vector<int>>{{12, {48}},
                                                                      {12 + step, {52}},
                                                                      {12 + 2 * step, {55}},
                                                                      {60, {43}},
                                                                      {60 + step, {47}},
                                                                      {60 + 2 * step, {50}}}));
            EXPECT_TRUE(context->chordPoint);
        } else {
            EXPECT_TRUE(strummed.empty());
            EXPECT_FALSE(context->chordPoint);
        }
        EXPECT_TRUE(writer.HangingNotes().empty());
        EXPECT_FALSE(writer.timeWentBack);
    }
}

TEST_F(MidiScoreExportTest, AGraceNoteMeasureIsPlayedEarlyAndCutsTheNoteBeforeIt)
{
    // One voice: a quarter-length note (60, 96 ticks), then a grace note (64)
    // in a measure of length 0 with no duration, then the rest.
    scoregen::GridScore grid;
    grid.parts = 1;
    grid.systemsPerPage = 1;
    grid.noteValues[1].duration = 0;
    mtdwriter::ScoreDataSpec spec = scoregen::MakeGridScore(grid);
    spec.measureTable->measures[1].length = 0;
    ModelPtr model = ReadScoreDataModel(spec);
    ASSERT_NE(model, nullptr);
    ScoreContext* context = WholeScore(model.get());

    PartInstrumentTable instruments;
    instruments.SetInstruments(model->programs);
    // The grace setting used in the lead: 24 x 8 / 20 = 9 ticks.
    settings_.Edited().grace = 8;
    RecordingWriter writer;
    MidiSequenceBuilder builder(settings_, instruments);
    ASSERT_GT(builder.Build(writer, context, 0, false, false), 0);
    // No tempo list: the timing gives ((12 + 288) x 1500 + e / 2) / e = 24
    // quarter notes a minute (e = 4 x 96 x 48), so the lead is 24 x 8 / 20 = 9
    // ticks, less than 2/3 of the 96 ticks since the note before.
    ASSERT_EQ(builder.CurrentTempo(), 24);
    // The note at 12 would end at 108 (12 + 96). The grace note starts 9 ticks earlier, at 99, and
    // cuts the note there, then ends on the beat at 108.
    const std::vector<RecordedCall> expected = {
        NoteOn(12, 0, 60, 100),
        NoteOn(99, 0, 60, 0),     // cut where the grace note begins
        NoteOn(99, 0, 64, 100),
        NoteOn(108, 0, 64, 0),    // the grace note ends on the beat
    };
    std::vector<RecordedCall> notes;
    for (const RecordedCall& call : writer.Events())
        if (call.a == 0x90)
            notes.push_back(call);
    EXPECT_EQ(notes, expected);
}

TEST_F(MidiScoreExportTest, StartTempoFromTheTempoListTheTimingOrTheDefault)
{
    std::vector<std::pair<int, int>> shown;
    // Records each tempo the start-tempo calculation reports, checked at the end.
    SetTempoDisplayHandler([&shown](uint16_t tempo, uint16_t beat) { shown.emplace_back(tempo, beat); });
    int tempo = 0, beat = 0;

    // Without a context, the defaults are 80 a minute and a beat of 48.
    ComputeStartTempo(nullptr, &tempo, &beat);
    EXPECT_EQ(std::make_pair(tempo, beat), std::make_pair(80, 48));

    ModelPtr band = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(band, nullptr);
    // With a tempo list, its first entry (120) is used.
    ComputeStartTempo(WholeScore(band.get()), &tempo, &beat);
    EXPECT_EQ(std::make_pair(tempo, beat), std::make_pair(120, 48));

    // Without a tempo list the recording's timing tells: the ticks from the
    // cursor's start (12) to the end over the 40 ms units they take, as
    // quarter notes per minute: ((12 + ticks) x 1500 + e / 2) / e, e = units x 48.
    scoregen::GridScore grid;
    grid.stepTime = 60;   // two quarter notes in 2.4 s: 50 a minute
    ModelPtr timed = ReadScoreDataModel(scoregen::MakeGridScore(grid));
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(timed->TempoList(), nullptr);
    ComputeStartTempo(WholeScore(timed.get()), &tempo, &beat);
    int64_t ticks = 12;
    for (const MeasureRecord& measure : timed->measureTable.measures)
        ticks += measure.length;
    // The end time is in 40 ms units, so e is that count times 48. For example, 60 units is 2.4 s.
    const int64_t e = int64_t{timed->measureTable.endTime} * 48;
    ASSERT_GT(e, 0);
    const int64_t expected = (ticks * 1500 + e / 2) / e;
    EXPECT_EQ(tempo, expected);
    // The 12 lead ticks are counted too, so the result only comes near 50 rather than hitting it
    // exactly.
    EXPECT_NEAR(tempo, 50, 1);   // the first 12 ticks count too
    EXPECT_EQ(beat, 48);

    // A timing that does not advance tells nothing: the default.
    grid.stepTime = 0;
    ModelPtr untimed = ReadScoreDataModel(scoregen::MakeGridScore(grid));
    ASSERT_NE(untimed, nullptr);
    // A null beat pointer is accepted; only the tempo is written back.
    ComputeStartTempo(WholeScore(untimed.get()), &tempo, nullptr);
    EXPECT_EQ(tempo, 80);

    // One report per call, in call order, including the call made without a beat pointer.
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{80, 48}, {120, 48}, {static_cast<int>(expected), 48}, {80, 48}}));
}

TEST_F(MidiScoreExportTest, AFailedBuildLeavesNoFile)
{
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    ScoreContext* context = WholeScore(model.get());
    PartInstrumentTable instruments;
    instruments.SetInstruments(model->programs);

    // Without a context nothing is written and the file goes.
    const auto path = env_.Root() / "nothing.mid";
    {
        MidiFile file(path);
        // With a null context, WriteScore returns 0, and once the file object goes out of scope
        // the file is not there.
        EXPECT_EQ(MidiFile::WriteScore(file, nullptr, 0, false, false, settings_, instruments), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // A write that fails part way stops the build, which discards its output.
    for (int failAt : {1, 5, 20, 40}) {
        RecordingWriter writer;
        writer.failAtCall = failAt;
        MidiSequenceBuilder builder(settings_, instruments);
        EXPECT_EQ(builder.Build(writer, context, 0, false, false), 0) << failAt;
        EXPECT_TRUE(writer.discarded) << failAt;
        // Once a write fails, the build makes no more calls to the writer.
        EXPECT_FALSE(writer.callAfterFailure) << failAt;
    }

    // A file that cannot be made raises the file error with its path.
    const auto unwritable = env_.Root() / "missing-folder" / "out.mid";
    // A file in a folder that does not exist cannot be created. The constructor throws the generic
    // file error carrying the path and a nonzero operating-system error.
    try {
        MidiFile file(unwritable);
        ADD_FAILURE() << "no file error";
    } catch (const FileException& error) {
        EXPECT_EQ(error.GetCause(), FileException::kGeneric);
        EXPECT_EQ(error.Path(), unwritable);
        EXPECT_NE(error.OsError(), 0);
    }
}

TEST_F(MidiScoreExportTest, WithoutAnInstrumentTablePartsKeepTheScoresPrograms)
{
    ModelPtr model = ReadModel(ScoreBytes(kBandScore));
    ASSERT_NE(model, nullptr);
    ScoreContext* context = WholeScore(model.get());
    // With an empty table, the programs come from the score itself (71 and 0), and the build does
    // not fill the table.
    PartInstrumentTable empty;
    RecordingWriter writer;
    MidiSequenceBuilder builder(settings_, empty);
    ASSERT_GT(builder.Build(writer, context, 0, false, false), 0);
    std::map<int, int> programs;
    for (const RecordedCall& call : writer.Events())
        if (call.a == 0xC0)
            programs[call.b] = call.c;
    EXPECT_EQ(programs, (std::map<int, int>{{0, 71}, {1, 0}}));
    EXPECT_EQ(empty.Count(), 0);
}

// ---------------------------------------------------------------------------
// mtdtool midi.

class MtdtoolMidiTest : public ::testing::Test {
protected:
    // Writes the bytes into the temporary folder and returns the full path, for passing to the
    // tool.
    std::string Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (env_.Root() / name).string();
        EXPECT_TRUE(mtdwriter::WriteFileBytes(path, bytes));
        return path;
    }
    std::string Out(const char* name) const { return (env_.Root() / name).string(); }

    testing_support::TempEnvironment env_;
};

TEST_F(MtdtoolMidiTest, ExportsTheWholeScoreWithTheStoredSettings)
{
    const std::string score = Write("lead.mtd", ScoreBytes(kLeadSheet));
    // The tool takes the score file and the output path.
    MtdtoolOutcome o = RunMtdtool({"midi", score, Out("lead.mid")});
    ASSERT_EQ(o.status, 0) << o.err;
    ParsedMidi midi = ParseMidi(ReadBytes(Out("lead.mid")));
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_EQ(midi.Programs().count(1), 1u) << "chords strummed by default";
    ExpectEveryNoteEnds(midi);

    // The program's settings say never to strum chords.
    {
        // The stored settings are saved before the second run, and that run's output then has no
        // guitar channel.
        PropPageMIDI stored;
        stored.Edited().guitarChords = kGuitarChordsNever;
        stored.Save();
    }
    o = RunMtdtool({"midi", score, Out("plain.mid")});
    ASSERT_EQ(o.status, 0) << o.err;
    midi = ParseMidi(ReadBytes(Out("plain.mid")));
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_EQ(midi.Programs(), (std::map<int, int>{{0, 0}}));
    // Only the melody's three notes remain: c5, e5 and d5.
    EXPECT_EQ(midi.NoteOns().size(), 3u);
}

// The welcome document's voice holds its E5 over the bar: 96 ticks tied to 48.
TEST_F(MtdtoolMidiTest, TheWelcomeScoresTiedNoteSoundsOverTheBar)
{
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!binary || !std::filesystem::exists(std::filesystem::path(binary) / "samples" / "welcome.mtd"))
        GTEST_SKIP() << "the build's welcome document is not here";
    const auto score = std::filesystem::path(binary) / "samples" / "welcome.mtd";
    MtdtoolOutcome o = RunMtdtool({"midi", score.string(), Out("welcome.mid")});
    ASSERT_EQ(o.status, 0) << o.err;
    const ParsedMidi midi = ParseMidi(ReadBytes(Out("welcome.mid")));
    ASSERT_TRUE(midi.ok) << midi.error;
    bool found = false;
    for (const Sounding& note : SoundingNotes(midi)) {
        // The E5 (76) starts at tick 1068 and lasts 96 + 48 = 144 ticks. The tied continuation
        // would start at 1068 + 96 = 1164, so no note may start there.
        if (note.channel == 0 && note.note == 76 && note.start == 1068) {
            EXPECT_EQ(note.length, 144);
            found = true;
        }
        EXPECT_FALSE(note.channel == 0 && note.start == 1164) << "the tied continuation is silent: " << note;
    }
    EXPECT_TRUE(found);
}

TEST_F(MtdtoolMidiTest, ClearErrors)
{
    const std::string score = Write("band.mtd", ScoreBytes(kBandScore));
    const std::string noScoreData = Write("pages.mtd", mtdwriter::WriteScoreFile(mtdwriter::MakeExampleScore(1)));
    const std::string notScore = Write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string message;
    };
    // Each failure exits with status 2, writes its message to the error stream and writes nothing
    // to standard output.
    const std::vector<Case> cases = {
        {{"midi", score}, 2, "usage: mtdtool midi FILE OUT.mid"},
        {{"midi", Out("absent.mtd"), Out("a.mid")}, 2, "cannot open"},
        {{"midi", notScore, Out("b.mid")}, 2, "cannot read"},
        {{"midi", noScoreData, Out("c.mid")}, 2, "holds no score data"},
        {{"midi", score, Out("no-such-folder/d.mid")}, 2, "cannot create"},
    };
    for (const Case& c : cases) {
        MtdtoolOutcome o = RunMtdtool(c.words);
        EXPECT_EQ(o.status, c.status) << c.words.back();
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty()) << o.out;
    }
    // Failed exports must not leave an output file behind.
    for (const char* name : {"a.mid", "b.mid", "c.mid"})
        EXPECT_FALSE(std::filesystem::exists(Out(name))) << name;
}

// The scores the build makes (the welcome document and the samples) export
// to files that hold their every note, each ended, and that a synthesizer
// plays as sound.
TEST_F(MtdtoolMidiTest, EverySampleScoreExportsAndSounds)
{
    const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR");
    const char* binary = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!source || !binary || !std::filesystem::is_directory(std::filesystem::path(source) / "samples"))
        GTEST_SKIP() << "the build's sample scores are not here";
    // Without fluidsynth or its soundfont, the scores are still exported and parsed; only the
    // sound check is skipped.
    const bool synthesizer = std::system("command -v fluidsynth >/dev/null 2>&1") == 0 &&
                             std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2");
    int scores = 0;
    // Each description in samples/ is made into a score of the same name.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "samples")) {
        // Only the text descriptions count. Each one must have a built score of the same stem in
        // the binary directory's samples folder.
        if (entry.path().extension() != ".txt")
            continue;
        ++scores;
        const std::string name = entry.path().stem().string();
        const auto score = std::filesystem::path(binary) / "samples" / (name + ".mtd");
        ASSERT_TRUE(std::filesystem::exists(score)) << score;
        const std::string midiPath = Out((name + ".mid").c_str());
        MtdtoolOutcome o = RunMtdtool({"midi", score.string(), midiPath});
        ASSERT_EQ(o.status, 0) << name << ": " << o.err;
        const ParsedMidi midi = ParseMidi(ReadBytes(midiPath));
        ASSERT_TRUE(midi.ok) << name << ": " << midi.error;
        EXPECT_GT(midi.NoteOns().size(), 8u) << name;
        EXPECT_EQ(midi.Meta(0x51).size() >= 1, true) << name;
        ExpectEveryNoteEnds(midi);
        if (!synthesizer)
            continue;
        const std::string wav = Out((name + ".wav").c_str());
        const std::string command = "fluidsynth -ni -q -g 1.0 -r 22050 -F '" + wav +
                                    "' /usr/share/sounds/sf2/TimGM6mb.sf2 '" + midiPath + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        const std::vector<uint8_t> sound = ReadBytes(wav);
        ASSERT_GT(sound.size(), 44u + 22050u) << name;
        double energy = 0;
        size_t samples = 0;
        // This is the same RMS check as the render test: little-endian 16-bit samples after the
        // 44-byte header.
        for (size_t i = 44; i + 1 < sound.size(); i += 2, ++samples) {
            const auto sample = static_cast<int16_t>(sound[i] | sound[i + 1] << 8);
            energy += static_cast<double>(sample) * sample;
        }
        EXPECT_GT(std::sqrt(energy / static_cast<double>(samples)), 100.0) << name;
    }
    // At least one description must have been found, so an empty samples folder cannot pass
    // unnoticed.
    EXPECT_GE(scores, 1);
}

} // namespace
