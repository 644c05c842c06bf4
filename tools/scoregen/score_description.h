// A readable text description of a piece and the whole score file made from
// it: pages laid out and drawn in the program fonts, and score data whose
// layout tree, hit spots and timing match what is drawn.
//
// Description lines (a '#' starts a comment):
//   title TEXT | composer TEXT | lyricist TEXT | copyright TEXT | publisher TEXT | scoring TEXT
//                    composer, lyricist: names only ("Music by", "Words by" are printed);
//                    scoring: the instruments only ("for" is printed)
//   key N            sharps (positive) or flats (negative)
//   time N/D         time signature
//   tempo BPM        tempo at the start; "tempo BPM at M" a change at measure M
//   perline N        measures per system
//   part NAME | program P | clef treble|bass
//   section NAME FROM TO          measures FROM to TO
//   dynamic PART MEASURE MARK     pp p mp mf f ff, at the measure's first note
//   measure                       starts the next measure; then, for it:
//     PART: NOTES                 c4/4 f#5/8. bb3/2 r/4 <c4 e4 g4>/2 ; a '~' after a note ties it on
//     chord NAME                  a chord symbol over the measure (C, Am, G7, F#m7, Bb)
//     lyrics PART: SYLLABLES      one per note; "syl-" goes on to the next syllable, "_" skips a note
#pragma once

#include "tools/writer/container_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scoregen {

struct NoteToken {
    std::vector<int> pitches; // MIDI notes; empty for a rest
    std::vector<int> letters; // 0 C .. 6 B, one per pitch
    std::vector<int> steps; // diatonic steps (octave * 7 + letter), one per pitch
    std::vector<int> shown; // accidental drawn before the head: 0 none, 1 sharp, -1 flat, 2 natural
    int ticks = 48; // 48 per quarter
    int valueKind = 3; // 1 whole, 2 half, 3 quarter, 4 eighth, 5 sixteenth
    bool dotted = false;
    bool tieOn = false; // tied to the next note of the part
    std::string syllable;
    bool hyphen = false;
};

struct MeasureDescription {
    std::vector<std::vector<NoteToken>> parts; // per part
    std::string chord;
};

struct PartDescription {
    std::string name;
    int program = 0;
    bool bass = false;
};

struct SectionDescription {
    std::string name;
    int from = 1;
    int to = 1;
};

struct DynamicDescription {
    int part = 0;
    int measure = 1;
    std::string mark;
};

struct TempoChange {
    int measure = 1;
    int bpm = 100;
};

// A recording of the piece ("recording DISC TRACK [offset N] [scale PERCENT]"):
// a timing source whose measure starts are the score's own, stretched by
// `scalePercent` and moved by `offset` (40 ms units), on track `track` of the
// disc whose identity is `disc`.
struct RecordingDescription {
    uint32_t disc = 0;
    int track = 1;
    int offset = 0;
    int scalePercent = 100;
};

struct ScoreDescription {
    std::string title, composer, lyricist, copyright, publisher, scoring;
    // Further INFO records ("info Ippn MN9900001"): the store's product values.
    std::vector<std::pair<std::string, std::string>> info;
    int key = 0;
    int beats = 4;
    int beatType = 4;
    int tempo = 100;
    int perLine = 4;
    std::vector<TempoChange> tempoChanges;
    std::vector<PartDescription> parts;
    std::vector<SectionDescription> sections;
    std::vector<DynamicDescription> dynamics;
    std::vector<MeasureDescription> measures;
    std::vector<RecordingDescription> recordings;

    int MeasureTicks() const { return beats * 192 / beatType; }
};

// Parses a description; false with a message naming the line on an error.
bool ParseScoreDescription(const std::string& text, ScoreDescription* out, std::string* error);

// The whole score file of a description.
mtdwriter::ScoreSpec MakeScore(const ScoreDescription& description);

} // namespace scoregen
