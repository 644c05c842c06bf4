// The welcome document and the sample scores made from samples/*.txt: they
// read back whole, their notes' boxes sit on the drawn noteheads, and their
// models answer cursors, hit tests, measure lookups and sections.
#include "context_support_test.h"

#include "platform/gfx/fontsystem.h"
#include "platform/gfx/graphics.h"
#include "resources/string_ids.h"
#include "score/draw/antialiased_drawops.h"
#include "score/document/mtdfile.h"
#include "support/temp_environment.h"
#include "tools/scoregen/score_description.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using score::AdvanceCursor;
using score::BuildPreviewNotes;
using score::ChordBox;
using score::CollectChordSymbol;
using score::CollectSoundingNotes;
using score::CreateVoiceSet;
using score::CurrentMeasureEndTick;
using score::CurrentMeasureStartTick;
using score::CurrentScoreContext;
using score::DrawPageWithGdiPlus;
using score::EventTable;
using score::FindMeasureBox;
using score::FreeNoteList;
using score::FreeScoreContext;
using score::FreeVoiceSet;
using score::GetPageHighlight;
using score::HitRecord;
using score::HitTestScore;
using score::Hotspot;
using score::LastMeasureOnPage;
using score::LyricText;
using score::MakeTag;
using score::MeasureAtPoint;
using score::MeasureStart;
using score::MemorySource;
using score::ModelState;
using score::MtdFile;
using score::NextSectionName;
using score::NoteList;
using score::NoteRecord;
using score::OpenSection;
using score::OpenWholeScore;
using score::PositionMeasureNumber;
using score::ReadFromMemorySource;
using score::Rect16;
using score::ResetScoreCursor;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::SetVoiceMask;
using score::SoundingNote;
using score::TimingSource;
using score::VoiceEntry;
using score::VoiceSet;
using score::kActionPlayNote;
using score::kEveryMeasure;
using score::kHitClick;
using score::kHitTooltip;
using score::kLevelSymbol;

namespace {

using namespace context_test;
namespace gfx = platform::gfx;

// VELMORA_TEST_SOURCE_DIR, when set, decides where the samples are. Otherwise the folder is found
// relative to this source file, two levels up.
std::filesystem::path SamplesFolder()
{
    if (const char* source = std::getenv("VELMORA_TEST_SOURCE_DIR"))
        return std::filesystem::path(source) / "samples";
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "samples";
}

// Holds the written bytes together with the file and model read from them, so one owner keeps all
// three. result stays -99 unless Read runs.
struct MadeScore {
    std::vector<uint8_t> bytes;
    MtdFile file;
    ModelPtr model;
    int result = -99;
};

// Reads samples/<name>.txt, parses it into a score description, writes that score to bytes and
// reads them back from memory. A parse failure is only an EXPECT, so the read still runs. Callers
// must check result and model themselves.
std::unique_ptr<MadeScore> Make(const std::string& name)
{
    std::ifstream stream(SamplesFolder() / (name + ".txt"));
    std::stringstream text;
    text << stream.rdbuf();
    scoregen::ScoreDescription description;
    std::string error;
    EXPECT_TRUE(scoregen::ParseScoreDescription(text.str(), &description, &error)) << name << ": " << error;
    auto made = std::make_unique<MadeScore>();
    made->bytes = mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
    MemorySource source{made->bytes.data(), made->bytes.size()};
    ScoreModel* model = nullptr;
    // Read hands the model back through the out pointer. ModelPtr then owns it, including when
    // Read fails.
    made->result = made->file.Read(ReadFromMemorySource, &source, &model);
    made->model.reset(model);
    return made;
}

class DemoScoresTest : public ContextTest {};

TEST_F(DemoScoresTest, EverySampleReadsBackWhole)
{
    struct Case {
        const char* name;
        int pages;
        size_t parts;
    };
    // Each sample with its expected page count and part count.
    const Case cases[] = {{"welcome", 1, 3}, {"piano_etude", 3, 2}, {"song", 2, 3}, {"trio", 1, 3}};
    for (const Case& c : cases) {
        std::unique_ptr<MadeScore> made = Make(c.name);
        ASSERT_EQ(made->result, 0) << c.name;
        ASSERT_NE(made->model, nullptr) << c.name;
        EXPECT_EQ(made->file.PageCount(), c.pages) << c.name;
        EXPECT_EQ(made->model->pages.size(), static_cast<size_t>(c.pages)) << c.name;
        EXPECT_EQ(made->model->parts.size(), c.parts) << c.name;
    }
}

// Each malformed description must be rejected with an error that starts with the number of the
// offending line.
TEST_F(DemoScoresTest, DescriptionErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"part A\nmeasure\nA: c4/4\n", "line 3: the notes of A do not fill the measure"},
        {"part A\nmeasure\nA: h4/1\n", "line 3: not a note: h4/1"},
        {"part A\nmeasure\nB: c4/1\n", "line 3: no part named B"},
        {"key 9\n", "line 1: key takes -7 to 7"},
        {"title x\n", "line 1: a score needs parts and measures"},
        {"part A\nmeasure\nA: c4/1\nlyrics A: one two\n", "line 4: more syllables than notes"},
        {"part A\nmeasure\nA: <c4 e4/1\n", "line 3: not a note: <c4 e4/1"},
        {"recording 5A1B 0\n", "line 1: a recording reads: recording DISC(hex) TRACK [offset N] [scale PERCENT]"},
        {"recording 0 2\n", "line 1: a recording reads: recording DISC(hex) TRACK [offset N] [scale PERCENT]"},
        {"recording 5A1B 2 offset\n", "line 1: a recording reads: recording DISC(hex) TRACK [offset N] [scale PERCENT]"},
        {"recording 5A1B 2 scale 1000\n", "line 1: a recording takes offset -30000 to 30000 and scale 25 to 400"},
        {"recording 5A1B 2 speed 90\n", "line 1: a recording takes offset -30000 to 30000 and scale 25 to 400"},
    };
    for (const Case& c : cases) {
        scoregen::ScoreDescription description;
        std::string error;
        EXPECT_FALSE(scoregen::ParseScoreDescription(c.text, &description, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST_F(DemoScoresTest, NoteBoxesSitOnTheDrawnNoteheads)
{
    const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
    // Drawing needs the program's fonts. Without the binary folder, the test is skipped instead of
    // failing.
    if (!dir)
        GTEST_SKIP() << "the program fonts are found through VELMORA_TEST_BINARY_DIR";
    testing_support::TempEnvironment environment;
    // The application fonts are cleared before the three program fonts are added. They are cleared
    // again at the end, so later tests do not inherit them.
    gfx::ClearApplicationFonts();
    for (const char* name : {"Cantrel.ttf", "ZEPH____.ttf", "ZEPHLORE.ttf"})
        ASSERT_TRUE(gfx::AddApplicationFont(std::filesystem::path(dir) / "fonts" / name));
    std::unique_ptr<MadeScore> made = Make("welcome");
    ASSERT_EQ(made->result, 0);
    // Positions are in twips, 1440 to the inch, so 200/1440 turns them into pixels at 200 dpi. One
    // inch becomes 200 pixels, and adding 0.5 rounds the image size.
    constexpr double kScale = 200.0 / 1440; // 200 dpi
    auto surface = gfx::Surface::CreateImage(static_cast<int>(made->file.GetPageWidth() * kScale + 0.5),
                                             static_cast<int>(made->file.GetPageHeight() * kScale + 0.5));
    {
        // The Graphics object lives in its own block, so it is gone before the surface's pixels
        // are read.
        gfx::Graphics graphics(*surface);
        graphics.SetPageTransform(gfx::Matrix::Scaling(kScale, kScale));
        ASSERT_EQ(DrawPageWithGdiPlus(made->file, 0, graphics), 0);
    }
    // Returns the share of pixels inside the note rectangle whose bits 16 to 23 fall below 128.
    // The rectangle is converted to pixels by truncation, and both of its edges are included.
    const auto ink = [&](const Rect16& rect) {
        int dark = 0, all = 0;
        for (int y = static_cast<int>(rect.top * kScale); y <= static_cast<int>(rect.bottom * kScale); ++y)
            for (int x = static_cast<int>(rect.left * kScale); x <= static_cast<int>(rect.right * kScale); ++x) {
                dark += ((surface->Pixel(x, y) >> 16) & 0xFF) < 128;
                ++all;
            }
        return static_cast<double>(dark) / all;
    };
    ASSERT_FALSE(made->model->notes.empty());
    for (const NoteRecord& note : made->model->notes) {
        // Each note box must be at least 12 percent dark. The index is found from the note's
        // offset in the notes array.
        EXPECT_GT(ink(note.rect), 0.12) << "note " << (&note - made->model->notes.data());
    }
    // An empty stretch of the page holds no note box.
    EXPECT_EQ(HitTestScore(kHitTooltip, 0, 0, 6000, 14000, made->model.get()), nullptr);
    gfx::ClearApplicationFonts();
}

// The view shows only the page area: whatever a sample draws outside it is
// cut off on screen (the staff names once started left of it).
TEST_F(DemoScoresTest, EverySampleDrawsInsideItsPageArea)
{
    const char* dir = std::getenv("VELMORA_TEST_BINARY_DIR");
    if (!dir)
        GTEST_SKIP() << "the program fonts are found through VELMORA_TEST_BINARY_DIR";
    testing_support::TempEnvironment environment;
    gfx::ClearApplicationFonts();
    for (const char* name : {"Cantrel.ttf", "ZEPH____.ttf", "ZEPHLORE.ttf"})
        ASSERT_TRUE(gfx::AddApplicationFont(std::filesystem::path(dir) / "fonts" / name));
    // 72/1440 draws each page at 72 dpi, one pixel per 20 twips.
    constexpr double kScale = 72.0 / 1440;
    for (const char* name : {"welcome", "piano_etude", "song", "trio"}) {
        std::unique_ptr<MadeScore> made = Make(name);
        ASSERT_EQ(made->result, 0) << name;
        const MtdFile& file = made->file;
        // The left and top edges are truncated, while the right and bottom edges round up through
        // +0.999. A pixel the page area only partly covers still counts as inside: an edge at
        // 11010 twips gives 550.5, which becomes 551.
        const int left = static_cast<int>(file.GetPageAreaLeft() * kScale);
        const int top = static_cast<int>(file.GetPageAreaTop() * kScale);
        const int right = static_cast<int>((file.GetPageAreaLeft() + file.GetPageAreaWidth()) * kScale + 0.999);
        const int bottom = static_cast<int>((file.GetPageAreaTop() + file.GetPageAreaHeight()) * kScale + 0.999);
        for (int page = 0; page < file.PageCount(); ++page) {
            auto surface = gfx::Surface::CreateImage(static_cast<int>(file.GetPageWidth() * kScale + 0.5),
                                                     static_cast<int>(file.GetPageHeight() * kScale + 0.5));
            {
                gfx::Graphics graphics(*surface);
                graphics.SetPageTransform(gfx::Matrix::Scaling(kScale, kScale));
                ASSERT_EQ(DrawPageWithGdiPlus(file, page, graphics), 0) << name;
            }
            int outside = 0, firstX = 0, firstY = 0;
            // A pixel counts as ink when its low byte is below 224. Thanks to the post-increment
            // in outside++ == 0, only the first such pixel outside the area records its
            // coordinates.
            for (int y = 0; y < surface->Height(); ++y)
                for (int x = 0; x < surface->Width(); ++x)
                    if ((x < left || x >= right || y < top || y >= bottom) && (surface->Pixel(x, y) & 0xFF) < 224 &&
                        outside++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
            // The first stray pixel is reported in twips by dividing by the scale, so it can be
            // compared with layout positions.
            EXPECT_EQ(outside, 0) << name << " page " << page + 1 << ", first at twips " << firstX / kScale << ", "
                                  << firstY / kScale;
        }
    }
    gfx::ClearApplicationFonts();
}

// The title block prints "for", "by" and "Lyrics by" before these records.
TEST_F(DemoScoresTest, InformationRecordsHoldTheBareNames)
{
    struct Case {
        const char* sample;
        const char* instruments;
        const char* composer;
        // A null lyricist means the sample has no lyricist record, which info reports as "(none)".
        const char* lyricist; // null: none
    };
    const Case cases[] = {{"welcome", "voice and piano", "the Brevilon team", "the Brevilon team"},
                          {"song", "voice and piano", "A. Composer", "B. Writer"},
                          {"piano_etude", "piano", "A. Composer", nullptr}};
    for (const Case& c : cases) {
        std::unique_ptr<MadeScore> made = Make(c.sample);
        ASSERT_EQ(made->result, 0) << c.sample;
        // Takes a four-letter tag with its terminating null and maps a missing record to "(none)".
        const auto info = [&](const char (&tag)[5]) {
            const char* value = made->file.GetInfo(MakeTag(tag));
            return value ? std::string(value) : std::string("(none)");
        };
        EXPECT_EQ(info("Iins"), c.instruments) << c.sample;
        EXPECT_EQ(info("IART"), c.composer) << c.sample;
        EXPECT_EQ(info("Ilyr"), c.lyricist ? c.lyricist : "(none)") << c.sample;
    }
}

TEST_F(DemoScoresTest, WelcomeAnswersCursorsHitsAndMeasures)
{
    std::unique_ptr<MadeScore> made = Make("welcome");
    ScoreModel* model = made->model.get();
    ASSERT_NE(model, nullptr);
    // The context that OpenWholeScore returns is freed at once. The test then works with the
    // current context that the call leaves set.
    FreeScoreContext(OpenWholeScore(model));
    ScoreContext* context = CurrentScoreContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->label, "Full Score");

    // The first step: the voice's G (mf), the piano's G chord (mp), the bass's G.
    VoiceSet* set = CreateVoiceSet(model, 0, false, true);
    ASSERT_EQ(set->voices.size(), 3u);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    CollectSoundingNotes(context, &cursor, set);
    ASSERT_EQ(set->voices[0].notes.notes.size(), 1u);
    EXPECT_EQ(set->voices[0].notes.notes[0].pitch, 67);
    EXPECT_EQ(set->voices[0].notes.notes[0].velocity, 85);
    ASSERT_EQ(set->voices[1].notes.notes.size(), 3u);
    EXPECT_EQ(set->voices[1].notes.notes[0].velocity, 70);
    EXPECT_EQ(set->voices[2].notes.notes[0].pitch, 43);
    EXPECT_EQ(set->voices[2].notes.notes[0].duration, 96);
    CollectChordSymbol(context, &cursor, set);
    std::vector<int> chord;
    for (const SoundingNote& note : set->chord.notes)
        chord.push_back(note.pitch);
    // MIDI pitches 55, 59, 62 and 67 are G3, B3, D4 and G4, the G major chord.
    EXPECT_EQ(chord, (std::vector<int>{55, 59, 62, 67}));

    // Quarter-note steps: measure 2 starts 192 ticks on; 8 measures of 4/4 in all.
    int64_t measureTwo = -1;
    // The loop steps through the score and records the tick at the first position in measure 2. It
    // stops when AdvanceCursor no longer returns 1.
    do {
        if (PositionMeasureNumber(cursor.position) == 2 && measureTwo < 0)
            measureTwo = cursor.tick;
    } while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1);
    // The cursor starts at tick 12. Measure 2 therefore starts at 204, and after eight measures of
    // 192 ticks the end is 12 + 1536 = 1548.
    EXPECT_EQ(measureTwo, 12 + 192);
    EXPECT_EQ(cursor.tick, 12 + 8 * 192);
    EXPECT_EQ(cursor.sourceTime, model->measureTable.endTime);
    // 32 beats at 96 per minute last 20 s. In 40 ms units that is 8 * 4 * 25 * 60 / 96 = 500.
    EXPECT_EQ(model->measureTable.endTime, 8u * 4 * 25 * 60 / 96) << "32 beats at 96 in 40 ms units";

    // Hits: the voice's first note, its measure, the chord symbol above it.
    const NoteRecord& first = model->elements[0].notes[0];
    const int x = (first.rect.left + first.rect.right) / 2;
    const int y = (first.rect.top + first.rect.bottom) / 2;
    HitRecord* hit = HitTestScore(kHitClick, 0, 0, x, y, model);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->clickAction, kActionPlayNote);
    NoteList* preview = BuildPreviewNotes(hit);
    ASSERT_EQ(preview->notes.size(), 1u);
    EXPECT_EQ(preview->notes[0].pitch, 67);
    FreeNoteList(preview);
    // Measure numbers are one-based, so a point on the first note lies in measure 1.
    EXPECT_EQ(MeasureAtPoint(model, 0, x, y), 1);
    const ChordBox& box = model->chordBoxes[0];
    hit = HitTestScore(kHitTooltip, 0, 0, (box.rect.left + box.rect.right) / 2, (box.rect.top + box.rect.bottom) / 2,
                       model);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->textArgument, "G");
    int page = -1;
    Rect16 measureBox;
    EXPECT_EQ(FindMeasureBox(5, model, &page, &measureBox), 0);
    // All eight measures of the welcome score are on page 0.
    EXPECT_EQ(LastMeasureOnPage(model, 0, nullptr, nullptr), 8);

    // The voice's syllables are event items and words of the lyric text.
    SetVoiceMask(context, 1);
    const EventTable& table = ModelState(*model).eventTable;
    ASSERT_GE(table.lists[0].size(), 2u);
    EXPECT_EQ(table.lists[0][1].level, kLevelSymbol);
    const LyricText& lyrics = ModelState(*model).lyricText;
    ASSERT_FALSE(lyrics.lines.empty());
    ASSERT_FALSE(lyrics.lines[0].empty());
    EXPECT_EQ(lyrics.lines[0][0].text, "Wel-come");
    FreeVoiceSet(set);
}

// A piece with two recordings: each has its own column of measure starts, and
// a passage starting inside the piece starts at its first measure's time in
// the recording it follows.
TEST_F(DemoScoresTest, RecordingsTimeTheMeasuresInColumnsOfTheirOwn)
{
    // A four-measure piece with two sections and two recordings. The second recording gives
    // neither offset nor scale, so it expects offset 0 and scale 100.
    std::string text = "time 4/4\ntempo 120\npart A\nsection Opening 1 2\nsection Close 3 4\n"
                       "recording 5A1B2C3D 2 offset 25 scale 110\nrecording 0BADF00D 7\n";
    // Each measure holds one whole note.
    for (int m = 0; m < 4; ++m)
        text += "measure\nA: c4/1\n";
    scoregen::ScoreDescription description;
    std::string error;
    ASSERT_TRUE(scoregen::ParseScoreDescription(text, &description, &error)) << error;
    const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(scoregen::MakeScore(description));
    MemorySource source{bytes.data(), bytes.size()};
    MtdFile file;
    ScoreModel* read = nullptr;
    ASSERT_EQ(file.Read(ReadFromMemorySource, &source, &read), 0);
    ModelPtr model(read);

    const struct {
        uint32_t disc;
        int track, offset, scalePercent;
    } recordings[] = {{0x5A1B2C3D, 2, 25, 110}, {0x0BADF00D, 7, 0, 100}};
    ASSERT_EQ(model->timingSources.size(), 2u);
    for (size_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const TimingSource& timing = model->timingSources[r];
        EXPECT_EQ(timing.kind, 1);
        EXPECT_EQ(timing.recordingIdentity, recordings[r].disc);
        EXPECT_EQ(timing.sourceValue, recordings[r].track);
        // Column 0 holds the score's own measure starts, so a recording must have a nonzero
        // column.
        ASSERT_NE(timing.column, 0) << "a column of its own";
        // The column goes on from the one before it (one running total); the
        // offset takes that back, so the first measure sounds at the recording's offset.
        const uint32_t base = MeasureStart(*model, timing.column - 1, 3);
        EXPECT_EQ(MeasureStart(*model, timing.column, 0), base);
        EXPECT_EQ(timing.offset + static_cast<int64_t>(base), recordings[r].offset);
        // Counted from base, each measure start is the score's own start scaled by the recording's
        // percent, within half a unit. At tempo 120 a 4/4 measure lasts 2 s, or 50 units of 40 ms,
        // so measure 2 at 100 becomes 110 at scale 110.
        for (int m = 0; m < 4; ++m) {
            const double own = MeasureStart(*model, 0, m);
            EXPECT_NEAR(MeasureStart(*model, timing.column, m) - base, own * recordings[r].scalePercent / 100.0, 0.5)
                << m;
        }
    }
    // A nonzero start in column 0 keeps the scaling check above from passing with all-zero starts.
    EXPECT_GT(MeasureStart(*model, 0, 2), 0u);

    // The second section, following the first recording: its third measure.
    FreeScoreContext(OpenSection(model.get(), 1));
    ScoreContext* close = CurrentScoreContext();
    ASSERT_EQ(close->startMeasureNumber, 3);
    // timingSource selects which recording's column and offset the current measure's ticks come
    // from. Measure index 2 is the section's first measure, measure 3.
    close->timingSource = 0;
    const TimingSource* sources = model->timingSources.data();
    EXPECT_EQ(CurrentMeasureStartTick(), sources[0].offset + MeasureStart(*model, sources[0].column, 2));
    EXPECT_EQ(CurrentMeasureEndTick(), sources[0].offset + MeasureStart(*model, sources[0].column, 3));
    close->timingSource = 1;
    EXPECT_EQ(CurrentMeasureStartTick(), sources[1].offset + MeasureStart(*model, sources[1].column, 2));
    // In the recording's own time: two measures of 2 s, stretched by 110 %, after its offset of 1 s.
    close->timingSource = 0;
    // 25 + 2 * 50 * 1.1 = 135 units: the one-second offset plus two measures of 50, stretched by
    // 110 percent.
    EXPECT_NEAR(CurrentMeasureStartTick(), 25 + 2 * 50 * 1.1, 1);
}

TEST_F(DemoScoresTest, PianoStudyChangesTempoAndHasSections)
{
    std::unique_ptr<MadeScore> made = Make("piano_etude");
    ScoreModel* model = made->model.get();
    ASSERT_NE(model, nullptr);
    FreeScoreContext(OpenWholeScore(model));
    ScoreContext* context = CurrentScoreContext();
    VoiceSet* set = CreateVoiceSet(model, 0, false, true);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // A pair is recorded at each position where the cursor carries a nonzero tempo. Exactly two
    // tempo marks are expected, at measures 1 and 13.
    std::vector<std::pair<int, int>> marks; // measure number, tempo
    do {
        CollectSoundingNotes(context, &cursor, set);
        if (cursor.tempo != 0)
            marks.emplace_back(PositionMeasureNumber(cursor.position), cursor.tempo);
    } while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1);
    EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{1, 84}, {13, 112}}));
    FreeVoiceSet(set);

    std::string name;
    int index = -1;
    bool separator = false;
    // A return of 1 means a section name was given back, and the first one is "Theme".
    ASSERT_EQ(NextSectionName(model, false, &name, &index, &separator), 1);
    EXPECT_EQ(name, "Theme");
    FreeScoreContext(OpenSection(model, 1));
    ScoreContext* variation = CurrentScoreContext();
    EXPECT_EQ(variation->label, "Variation");
    EXPECT_EQ(variation->startMeasureNumber, 13);
    EXPECT_EQ(variation->endMeasureNumber, 24);
    // pageIndex is zero-based, so the variation starts on the second page.
    EXPECT_EQ(variation->start.page->pageIndex, 1);
    std::vector<Rect16> rects;
    // Page 0 holds nothing of the variation and gives no highlight rectangles, while page 2 gives
    // at least one.
    EXPECT_EQ(GetPageHighlight(0, &rects), 0);
    EXPECT_GT(GetPageHighlight(2, &rects), 0);
}

TEST_F(DemoScoresTest, TrioDynamicsGrowAndFade)
{
    std::unique_ptr<MadeScore> made = Make("trio");
    ScoreModel* model = made->model.get();
    ASSERT_NE(model, nullptr);
    FreeScoreContext(OpenWholeScore(model));
    ScoreContext* context = CurrentScoreContext();
    VoiceSet* set = CreateVoiceSet(model, 0, false, true);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    // The first visit to each measure stores each voice's first note velocity, or -1 for a voice
    // with no note sounding.
    std::map<int, std::vector<int>> velocities; // measure -> first velocity of each voice
    do {
        CollectSoundingNotes(context, &cursor, set);
        const int measure = PositionMeasureNumber(cursor.position);
        if (!velocities.count(measure)) {
            std::vector<int> row;
            for (const VoiceEntry& voice : set->voices)
                row.push_back(voice.notes.notes.empty() ? -1 : voice.notes.notes[0].velocity);
            velocities[measure] = row;
        }
    } while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1);
    EXPECT_EQ(velocities[1], (std::vector<int>{55, 55, 40}));
    EXPECT_EQ(velocities[3], (std::vector<int>{85, 85, 70}));
    EXPECT_EQ(velocities[5], (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(velocities[7], (std::vector<int>{55, 40, 40}));
    FreeVoiceSet(set);

    // A dynamic mark is a hot spot that names itself.
    bool found = false;
    // Each hot spot is probed 10 twips inside its top-left corner. At least one must answer as hit
    // kind 2 with the dynamic text id.
    for (const Hotspot& spot : model->hotspots) {
        HitRecord* hit = HitTestScore(kHitTooltip, 0, 0, spot.rect.left + 10, spot.rect.top + 10, model);
        if (hit && hit->hitKind == 2 && hit->textIds[0] == platform::kIdsDynamic)
            found = true;
    }
    EXPECT_TRUE(found);
}

} // namespace
