// Reads arbitrary bytes as a score file with its score model and, when a model
// comes out, asks of it what the program asks: contexts (the whole score, its
// sections, areas of pages, hit ranges), a cursor walk collecting the sounding
// notes and chord symbols, a MIDI build into a writer that keeps nothing, and
// hit tests over a grid of points on every page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/midi_sequence_builder.h"
#include "playback/midi_settings.h"
#include "playback/part_instruments.h"
#include "score/document/mtdfile.h"
#include "score/model/scorecontext.h"
#include "score/model/scorecursor.h"
#include "score/model/scoreservices.h"
#include "tools/fuzz/fuzz_root.h"

using playback::MidiDataWriter;
using playback::MidiSequenceBuilder;
using playback::PartInstrumentTable;
using playback::PropPageMIDI;

using score::AdvanceCursor;
using score::BuildPreviewNotes;
using score::CollectChordSymbol;
using score::CollectSoundingNotes;
using score::ComputeExtents;
using score::CountMeasuresOfLength;
using score::CreateVoiceSet;
using score::CurrentScoreContext;
using score::FindMeasureBox;
using score::FirstMeasureOnPage;
using score::FontAvailability;
using score::FreeNoteList;
using score::FreeScoreContext;
using score::FreeScoreModel;
using score::FreeVoiceSet;
using score::GetHitMeasure;
using score::GetHitSection;
using score::GetPageHighlight;
using score::HitCommandId;
using score::HitRecord;
using score::HitTestScore;
using score::kEveryMeasure;
using score::kHitClick;
using score::kHitDoubleClick;
using score::kHitTooltip;
using score::kLevelElement;
using score::LastMeasureOnPage;
using score::MeasureAtPoint;
using score::MemorySource;
using score::MtdFile;
using score::NextSectionName;
using score::OpenHitRange;
using score::OpenScoreContextAt;
using score::OpenSection;
using score::OpenWholeScore;
using score::ReadFromMemorySource;
using score::Rect16;
using score::ResetLastHitAction;
using score::ResetScoreCursor;
using score::ScoreContext;
using score::ScoreCursor;
using score::ScoreModel;
using score::SetCurrentContext;
using score::VoiceSet;

namespace {

// Decides font usability without asking the system, so runs are fast and repeatable.
class FixedFonts : public FontAvailability {
public:
    // A face counts as usable only when the pointer is non-null and its first byte is odd, so the
    // outcome depends on the input's bytes alone: "A" (0x41) is usable, "B" (0x42) is not.
    // AddInstalled refuses every font.
    bool IsUsable(const char* face) override { return face != nullptr && (face[0] & 1) != 0; }
    bool AddInstalled(const char*) override { return false; }
};

// Every event is accepted and returns true, so the builder never meets a write failure and nothing
// it produces is kept.
class NullWriter : public MidiDataWriter {
public:
    bool ChannelEvent(int32_t, int, int, int, int) override { return true; }
    bool Tempo(uint32_t, int32_t) override { return true; }
    bool TimeSignature(int, int32_t, int32_t) override { return true; }
    bool AdvanceTo(int32_t) override { return true; }
    bool Begin(int, int) override { return true; }
    bool End(int32_t) override { return true; }
    bool Finish() override { return true; }
    bool Discard() override { return true; }
};

// Page sizes come from the input, so they are clamped to 1..65535: 0 becomes 1 and 100000 becomes
// 65535. The grid in HitEverywhere multiplies a side by at most 5, and 65535 * 5 = 327675 still
// fits an int.
int PageSide(uint32_t side)
{
    return static_cast<int>(std::clamp<uint32_t>(side, 1, 65535));
}

// Frees the context an opening made current replaced.
void Adopt(ScoreContext* replaced)
{
    FreeScoreContext(replaced);
}

// There are two passes over the same cursor. The first steps element by element, collecting notes
// and chord symbols when a voice set exists. The second steps measure by measure from a fresh
// reset and collects nothing.
void WalkCursor(ScoreContext* context, ScoreModel* model)
{
    // The voice set may come back null; the collectors are then skipped, but measure counting
    // still runs at each step.
    VoiceSet* set = CreateVoiceSet(model, 0, false, true);
    ScoreCursor cursor;
    ResetScoreCursor(context, &cursor);
    int steps = 0;
    do {
        if (set) {
            CollectSoundingNotes(context, &cursor, set);
            CollectChordSymbol(context, &cursor, set);
        }
        CountMeasuresOfLength(context, &cursor, 192);
    } while (AdvanceCursor(context, kLevelElement, &cursor, &cursor, 0) == 1 && ++steps < 100000);
    // The set is freed before the measure pass because that pass collects nothing.
    FreeVoiceSet(set);
    ResetScoreCursor(context, &cursor);
    // The body is empty because advancing is the only work. The counter is shared with the first
    // pass: if the element walk used 500 steps, at most 199500 measure steps follow.
    while (AdvanceCursor(context, kEveryMeasure, &cursor, &cursor, 0) == 1 && ++steps < 200000) { }
}

// MIDI is built twice, first with both flags false and then with both true. Both passes share one
// settings page and one instrument table.
void BuildMidi(ScoreContext* context)
{
    PropPageMIDI settings;
    PartInstrumentTable instruments;
    instruments.SetMidiSettings(&settings);
    // A context without a model leaves the instrument table as it was made.
    if (context->model)
        instruments.SetInstruments(context->model->programs);
    NullWriter writer;
    for (bool allVoices : {false, true}) {
        // Each pass gets a fresh builder, so nothing from the first build carries into the second.
        MidiSequenceBuilder builder(settings, instruments);
        builder.Build(writer, context, 0, allVoices, allVoices);
    }
}

void HitEverywhere(const MtdFile& file, ScoreModel* model)
{
    int width = PageSide(file.GetPageWidth()), height = PageSide(file.GetPageHeight());
    for (int page = 0; page < static_cast<int>(model->pages.size()) && page < 4; ++page) {
        for (int row = 0; row < 6; ++row) {
            for (int column = 0; column < 6; ++column) {
                // The grid has six points per side and includes both edges: for width 600, x runs
                // 0, 120, 240, 360, 480, 600.
                int x = width * column / 5, y = height * row / 5;
                MeasureAtPoint(model, page, x, y);
                HitCommandId(model, page, x, y, 0);
                for (int purpose : {kHitTooltip, kHitClick, kHitDoubleClick}) {
                    HitRecord* hit = HitTestScore(purpose, 0, page, x, y, model);
                    // A point that hits nothing yields null and skips that purpose.
                    if (!hit)
                        continue;
                    GetHitMeasure(hit);
                    GetHitSection(hit);
                    FreeNoteList(BuildPreviewNotes(hit));
                    // Opening a hit range makes a new context current; Adopt frees the one it
                    // replaced.
                    Adopt(OpenHitRange(hit));
                }
            }
        }
        std::vector<Rect16> rectangles;
        GetPageHighlight(page, &rectangles);
        FirstMeasureOnPage(model, page, nullptr, nullptr);
        LastMeasureOnPage(model, page, nullptr, nullptr);
    }
    int page = -1;
    Rect16 box;
    // After the page loop, measure 1's box is looked up once; page starts at -1.
    FindMeasureBox(1, model, &page, &box);
}

// At most 64 sections are opened; each becomes the current context and is walked with the cursor.
void Sections(ScoreModel* model)
{
    std::string name;
    int index = -1;
    bool separator = false;
    // This first call passes true and its result is not checked. The loop passes false and stops
    // at any result other than 1.
    NextSectionName(model, true, &name, &index, &separator);
    for (int i = 0; i < 64 && NextSectionName(model, false, &name, &index, &separator) == 1; ++i) {
        Adopt(OpenSection(model, index));
        if (ScoreContext* context = CurrentScoreContext())
            WalkCursor(context, model);
    }
}

void Serve(const MtdFile& file, ScoreModel* model)
{
    ResetLastHitAction();
    // If opening the whole score leaves nothing current, Serve returns before any other service is
    // asked.
    Adopt(OpenWholeScore(model));
    ScoreContext* whole = CurrentScoreContext();
    if (!whole)
        return;
    ComputeExtents(whole);
    WalkCursor(whole, model);
    BuildMidi(whole);
    HitEverywhere(file, model);
    Sections(model);
    Adopt(OpenScoreContextAt(false, 0, 0, PageSide(file.GetPageHeight()), PageSide(file.GetPageWidth()), 0, model));
    if (ScoreContext* area = CurrentScoreContext()) {
        WalkCursor(area, model);
        BuildMidi(area);
    }
    // Nothing current may outlive the model.
    FreeScoreContext(SetCurrentContext(nullptr, 0));
    // The last hit action is reset at both ends of Serve, so no input starts with one left by the
    // previous input.
    ResetLastHitAction();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsePrivateRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fonts is declared before file, so it is destroyed after the file that holds a pointer to it.
    FixedFonts fonts;
    MtdFile file;
    file.SetFontAvailability(&fonts);
    MemorySource source{data, size};
    ScoreModel* loaded = nullptr;
    // The read's result code is ignored; only whether a model came out decides if the services
    // run.
    file.Read(ReadFromMemorySource, &source, &loaded);
    // FreeScoreModel runs when this pointer leaves scope, which is after Serve has cleared the
    // current context.
    std::unique_ptr<ScoreModel, void (*)(ScoreModel*)> model(loaded, FreeScoreModel);
    if (model)
        Serve(file, model.get());
    return 0;
}
