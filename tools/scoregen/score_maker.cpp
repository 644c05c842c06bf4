// Lays out a described score, draws its pages in the program fonts and writes
// score data whose layout tree sits where the music is drawn.
#include "tools/scoregen/score_description.h"
#include "tools/scoregen/text_widths.h"

#include "fonts/cantrel_codes.h"
#include "tools/writer/demo_page.h"
#include "tools/writer/drawing_assembler.h"
#include "tools/writer/scoredata_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace scoregen {

namespace {

using namespace mtdwriter;

// Font slot numbers given as the first operand of each kOpSelectFontSquare, with the size in twips
// as the second. kMusic carries clefs, heads, rests, flags, accidentals, dynamics and time digits,
// while the text slots carry titles, names, chord symbols, labels and lyrics.
enum Font { kMusic = 0, kText = 1, kLyrics = 2, kItalic = 3, kBold = 4 };

// A timing source's offset is stored as offset + 1500 in 16 bits.
constexpr int64_t kLowestStoredOffset = -1500;
// Together with kLowestStoredOffset, this is the range Tables clamps a recording's offset to
// before narrowing it to int16_t; 32767 is that type's largest value.
constexpr int64_t kHighestStoredOffset = 32767;
// All lengths here are twips, 1440 to the inch, with y growing down the page; 12240 by 15840 is
// 8.5 by 11 inches.
constexpr int32_t kPageWidth = 12240;
constexpr int32_t kPageHeight = 15840;
// Staff lines run from kInnerLeft, plus the first system's name indent, to kInnerRight; the
// measures share whatever room the header leaves between them.
constexpr int32_t kInnerLeft = 1440;
constexpr int32_t kInnerRight = 11160;
constexpr int32_t kSpace = 120; // staff space: half a space is 60, on the file's 20-twip grid
constexpr int32_t kHalf = kSpace / 2;
// Four spaces lie between the five lines, so it is 480 twips from the top line to the bottom line.
constexpr int32_t kStaffHeight = 4 * kSpace;
constexpr int32_t kStaffGap = 1320; // from one staff's bottom line to the next one's top line
// Added below one system's last bottom line before the next system's first top line on the same
// page.
constexpr int32_t kSystemGap = 1560;
constexpr int32_t kHeadWidth = 160; // notehead width at the staff's size
constexpr int32_t kStemLength = 3 * kSpace;
constexpr int32_t kStemWidth = 16;
// Systems on the first page start below the title block, which PageFrame draws between y 1300 and
// 2460; later pages start at kPageTop.
constexpr int32_t kFirstPageTop = 3400;
constexpr int32_t kPageTop = 1960; // room above for a section's label or a tempo change
constexpr int32_t kAreaBottom = 15480;
// A system whose bottom line would fall below this moves to a new page, unless it is the first
// system on its page.
constexpr int32_t kPageBottom = 14400;
constexpr int32_t kLyricLineHeight = 240;
// Stored in each measure that has lyrics; SetLyricLine draws its baseline 80 twips above this, at
// linesBottom + 460.
constexpr int32_t kLyricBase = 540; // below the bottom line
constexpr int32_t kNoteMargin = 60;
constexpr int32_t kNameLeft = 780; // just inside the page area, which starts at 720
constexpr int32_t kNameGap = 120; // from a name to its staff
// The clef's dots reach about 400 twips right of the system's start; the key
// and the time signature follow with a gap of their own.
constexpr int32_t kKeyLeft = 660;
// Each key signature accidental takes this much room, so the header grows with the number of
// sharps or flats.
constexpr int32_t kKeyStep = 180;
// Each time signature digit is drawn this far right of the one before it; HeaderWidth reserves
// this much for each digit of the longer number.
constexpr int32_t kDigitWidth = 200;
constexpr int32_t kLyricSize = 180;
// SetLyricLine keeps at least kLyricWordGap between words, and a hyphen's width plus
// kLyricHyphenPad on each side between syllables of one word.
constexpr int32_t kLyricWordGap = 90; // half an em between words
constexpr int32_t kLyricHyphenPad = 50; // either side of a hyphen

// Texts in score files are Windows-1252; descriptions are UTF-8. Characters
// outside Latin-1 become '?'.
std::string ToFileText(const std::string& text)
{
    // Decodes UTF-8 one sequence at a time. A two-byte sequence becomes its code point, which is
    // kept only when it is below 256; three- and four-byte sequences are skipped whole by their
    // lead byte and give a single '?'.
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t length = 1;
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, one output byte.
        if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
            code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if (c >= 0xE0) {
            code = '?';
            length = c >= 0xF0 ? 4 : 3;
        } else if (c >= 0x80) {
            // A stray continuation byte (0x80 to 0xBF), or a two-byte lead with nothing after it,
            // becomes one '?' and advances one byte.
            code = '?';
        }
        // Two-byte sequences can decode to values up to 0x7FF; anything from 256 up is written as
        // '?'.
        out += code < 256 ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

// Rounds toward zero to the file's 20-twip grid: 199 gives 180, and a negative value such as -30
// gives -20.
int32_t Down20(int32_t value)
{
    return value / 20 * 20;
}

// Rounds a non-negative value up to the 20-twip grid: 181 gives 200, while 180 stays 180.
int32_t Up20(int32_t value)
{
    return (value + 19) / 20 * 20;
}

// Maps a dynamic mark to the velocity stored in the per-part dynamics lists; an unknown mark gets
// 85, the same as mf.
int Velocity(const std::string& mark)
{
    static const std::map<std::string, int> kVelocities
        = {{"pp", 40}, {"p", 55}, {"mp", 70}, {"mf", 85}, {"f", 100}, {"ff", 115}};
    auto found = kVelocities.find(mark);
    return found == kVelocities.end() ? 85 : found->second;
}

// Chooses the music-font glyph drawn for a dynamic mark; "ff" and any mark not matched above draw
// the fortissimo glyph.
uint8_t DynamicGlyph(const std::string& mark)
{
    if (mark == "pp")
        return cantrel::kPianissimo;
    if (mark == "p")
        return cantrel::kPiano;
    if (mark == "mp")
        return cantrel::kMezzoPiano;
    if (mark == "mf")
        return cantrel::kMezzoForte;
    if (mark == "f")
        return cantrel::kForte;
    return cantrel::kFortissimo;
}

// A chord symbol's sounding strings: root, third, fifth (and seventh) from the third octave.
ChordSpec ChordOf(const std::string& name)
{
    // The name is kept in file text even when it cannot be parsed. An empty name, or one whose
    // first character is not a capital C to B, returns with no root and no strings.
    ChordSpec chord;
    chord.name = ToFileText(name);
    static const std::string kLetters = "CDEFGAB";
    static constexpr int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    if (name.empty())
        return chord;
    const size_t letter = kLetters.find(name[0]);
    if (letter == std::string::npos)
        return chord;
    size_t i = 1;
    int root = kSemitones[letter];
    // One '#' or 'b' after the letter raises or lowers the root by a semitone; "Cb" gives -1,
    // which the modulo below turns into 11.
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        root += name[i] == '#' ? 1 : -1;
        ++i;
    }
    const std::string quality = name.substr(i);
    // A quality starting with 'm' is minor unless it starts with "maj", so "Am7" is minor and
    // "Amaj7" is not.
    const bool minor = !quality.empty() && quality[0] == 'm' && quality.rfind("maj", 0) != 0;
    // The entries are the root, third, fifth and octave. The fourth entry becomes a major seventh
    // (11) when the quality contains "maj7", or a minor seventh (10) when it contains any other
    // '7'.
    std::vector<int> intervals = {0, minor ? 3 : 4, 7, 12};
    if (quality.find("maj7") != std::string::npos)
        intervals[3] = 11;
    else if (quality.find('7') != std::string::npos)
        intervals[3] = 10;
    chord.root = static_cast<uint8_t>((root + 12) % 12);
    uint8_t string = 5;
    // Traced for "Am7": root 9 and intervals 0, 3, 7, 10 give strings 5, 4, 3, 2 with pitches 57,
    // 60, 64, 67 and frets 0, 3, 2, 0, each fret being the interval modulo 5.
    for (int interval : intervals) {
        ChordStringSpec spec;
        spec.string = string--;
        spec.pitch = static_cast<uint8_t>(48 + chord.root + interval);
        spec.fret = static_cast<uint8_t>(interval % 5);
        chord.strings.push_back(spec);
    }
    return chord;
}

// Vertical extent of one staff in page twips, from its top line to its bottom line.
struct StaffPlace {
    int32_t linesTop = 0;
    int32_t linesBottom = 0;
};

// One line of music: its page and its position on that page, the measures it holds, and where each
// part's staff sits. Plan fills these, and every later stage reads them.
struct SystemPlace {
    int page = 0;
    int indexInPage = 0;
    int firstMeasure = 0;
    int measureCount = 0;
    int32_t top = 0; // first staff's top line
    int32_t left = 0; // staff lines' left end
    std::vector<StaffPlace> staves;
};

class ScoreMaker {
public:
    // Holds a reference to the description, so the description must outlive the maker; MakeScore's
    // temporary meets that.
    explicit ScoreMaker(const ScoreDescription& d) : d_(d) { }

    // Runs the stages in the order their shared state needs. Plan places the systems and sizes the
    // page lists; Steps builds the step table that Layout's StepAt reads; Layout draws the pages
    // and collects note values, chords, hot spots and lyrics; Tables then turns those into the
    // timing, chord, lyric and section data.
    ScoreSpec Make()
    {
        Plan();
        ScoreDataSpec data;
        data.version = std::array<uint8_t, 2>{0, 2};
        // Five shapes, indexed by a note's valueKind minus one, all with the head width used for
        // drawing.
        data.noteShapes = {{1, 0, kHeadWidth, 60}, {2, 0, kHeadWidth, 60}, {3, 0, kHeadWidth, 60},
            {4, 0, kHeadWidth, 60}, {5, 0, kHeadWidth, 60}};
        Steps();
        Layout(data);
        Tables(data);

        ScoreSpec spec;
        spec.fonts = DemoFonts();
        spec.pageWidth = kPageWidth;
        spec.pageHeight = kPageHeight;
        // The view shows only this rectangle: it holds the copyright line at the foot.
        spec.areaHeight = kAreaBottom - spec.areaTop;
        // Adds an information record only when the field is non-empty; the description's own info
        // entries below are added as they are, after the named ones.
        const auto info = [&spec](const char* tag, const std::string& text) {
            if (!text.empty())
                spec.info.push_back({tag, ToFileText(text)});
        };
        info("INAM", d_.title);
        info("IART", d_.composer);
        info("Ilyr", d_.lyricist);
        info("Iins", d_.scoring);
        info("ICOP", d_.copyright);
        info("ISRC", d_.publisher);
        for (const auto& [tag, text] : d_.info)
            spec.info.push_back({tag, ToFileText(text)});
        // Each page's drawing is taken into the spec in page order.
        for (auto& page : pages_)
            spec.pages.push_back({page.Take(), true});
        spec.scoreData = WriteScoreData(data, ByteOrder::kRiff);
        spec.scoreDataCompressed = true;
        return spec;
    }

private:
    int PartCount() const { return static_cast<int>(d_.parts.size()); }
    int32_t MeasureTicks() const { return d_.MeasureTicks(); }

    // Systems and pages.
    void Plan()
    {
        // Trace with two parts: a system is 2 * 480 + 1320 = 2280 high, so systems start at y
        // 3400, 7240 and 11080 on the first page. The next one would start at 14920 and end past
        // kPageBottom, so it moves to a new page at y 1960.
        const int parts = PartCount();
        const int32_t systemHeight = parts * kStaffHeight + (parts - 1) * kStaffGap;
        const int measures = static_cast<int>(d_.measures.size());
        int page = 0;
        int32_t y = kFirstPageTop;
        int indexInPage = 0;
        // Each system takes perLine measures, and the last one takes whatever remains. A system
        // taller than the page is still placed, since the first system on a page never breaks.
        for (int first = 0; first < measures; first += d_.perLine) {
            if (indexInPage > 0 && y + systemHeight > kPageBottom) {
                ++page;
                y = kPageTop;
                indexInPage = 0;
            }
            SystemPlace system;
            system.page = page;
            system.indexInPage = indexInPage++;
            system.firstMeasure = first;
            system.measureCount = std::min(d_.perLine, measures - first);
            system.top = y;
            // Only the first system is pushed right by NameIndent, because part names are drawn
            // only beside it.
            system.left = kInnerLeft + (first == 0 ? NameIndent() : 0);
            for (int p = 0; p < parts; ++p) {
                StaffPlace staff;
                staff.linesTop = y + p * (kStaffHeight + kStaffGap);
                staff.linesBottom = staff.linesTop + kStaffHeight;
                system.staves.push_back(staff);
            }
            systems_.push_back(system);
            y += systemHeight + kSystemGap;
        }
        // The page count is the last system's page index plus one, so a score with no measures
        // still gets one page; pageSpecs_ is kept the same length as pages_.
        pages_.resize(static_cast<size_t>(page) + 1);
        pageSpecs_.resize(static_cast<size_t>(page) + 1);
    }

    // The measure table: one step per onset of any part.
    void Steps()
    {
        // Steps are numbered across the whole score. stepOfMeasure_ holds each measure's first
        // step, and stepOnsets_, stepLengths_ and stepMeasure_ are parallel, with one entry per
        // step.
        stepOfMeasure_.clear();
        for (const MeasureDescription& measure : d_.measures) {
            // The set merges the onsets of all parts and keeps them sorted and unique.
            std::set<int> onsets;
            for (const std::vector<NoteToken>& notes : measure.parts) {
                int t = 0;
                for (const NoteToken& note : notes) {
                    onsets.insert(t);
                    t += note.ticks;
                }
            }
            // A measure with no notes in any part adds no steps, so its entry equals the next
            // measure's first step.
            stepOfMeasure_.push_back(static_cast<int>(stepOnsets_.size()));
            std::vector<int> list(onsets.begin(), onsets.end());
            for (size_t i = 0; i < list.size(); ++i) {
                // A step lasts until the next onset in any part, and the last one lasts until the
                // measure's end. Example in a 480-tick measure: onsets 0 and 240 in one part and 0
                // and 120 in another give steps at 0, 120 and 240, with lengths 120, 120 and 240.
                const int length = (i + 1 < list.size() ? list[i + 1] : MeasureTicks()) - list[i];
                stepOnsets_.push_back(list[i]);
                stepLengths_.push_back(length);
                // The measure's index comes from its address within d_.measures.
                stepMeasure_.push_back(static_cast<int>(&measure - d_.measures.data()));
            }
        }
    }

    // Searches forward from the measure's first step for the step with this measure and onset.
    // Every note's onset is in the table; an onset that is not falls back to the measure's first
    // step.
    int StepAt(int measure, int onset) const
    {
        for (size_t s = static_cast<size_t>(stepOfMeasure_[static_cast<size_t>(measure)]); s < stepOnsets_.size(); ++s)
            if (stepMeasure_[s] == measure && stepOnsets_[s] == onset)
                return static_cast<int>(s);
        return stepOfMeasure_[static_cast<size_t>(measure)];
    }

    // Example with two sharps: 660 + 2 * 180 + 100 = 1120 twips from the system's start. With no
    // key, the 100 gap is left out and the result is 660.
    int32_t TimeSignatureLeft() const { return kKeyLeft + std::abs(d_.key) * kKeyStep + (d_.key != 0 ? 100 : 0); }

    // The header holds the clef, the key and, on the first system only, the time signature, plus
    // 180 before the first measure. Example, key of two sharps in 4/4: the first system gets
    // Up20(1120 + 200 + 180) = 1500, and later systems get Up20(660 + 360 + 180) = 1200.
    int32_t HeaderWidth(bool first) const
    {
        const int digits
            = static_cast<int>(std::max(std::to_string(d_.beats).size(), std::to_string(d_.beatType).size()));
        const int32_t signatures
            = first ? TimeSignatureLeft() + digits * kDigitWidth : kKeyLeft + std::abs(d_.key) * kKeyStep;
        return Up20(signatures + 180);
    }

    // All measures of a system share one width, and a last system with fewer measures keeps it.
    // Example: left 1440, header 1200 and four measures per line give Down20(8520 / 4) = 2120, so
    // the last bar line stands 40 twips short of the staff lines' right end.
    int32_t MeasureWidth(const SystemPlace& system, bool first) const
    {
        return Down20((kInnerRight - system.left - HeaderWidth(first)) / d_.perLine);
    }

    // The first system stands right of its staves' names; they start at the
    // page area's left edge, and the view shows nothing left of it.
    static int32_t NameWidth(const std::string& name) { return TextWidth(ToFileText(name), TextFace::kSans, 220); }

    // Example: a widest name of 900 ends at 780 + 900 + 120 = 1800, so the first system starts
    // Up20(360) = 360 twips right of kInnerLeft. A widest name of 500 ends at 1400 and gives no
    // indent.
    int32_t NameIndent() const
    {
        int32_t widest = 0;
        for (const PartDescription& part : d_.parts)
            widest = std::max(widest, NameWidth(part.name));
        const int32_t end = kNameLeft + widest + kNameGap;
        return end > kInnerLeft ? Up20(end - kInnerLeft) : 0;
    }

    // Where a time in a measure stands. Each stretch between two onsets of any
    // part is as wide as the square root of its length, as engravers space
    // notes, so short notes keep room for their heads and syllables.
    int32_t NoteX(int measureIndex, int32_t measureLeft, int32_t width, int onset) const
    {
        // The measure's end is added as one more point, so the last stretch runs up to the bar
        // line.
        std::vector<int> onsets{MeasureTicks()};
        for (const std::vector<NoteToken>& notes : d_.measures[static_cast<size_t>(measureIndex)].parts) {
            int time = 0;
            for (const NoteToken& note : notes) {
                onsets.push_back(time);
                time += note.ticks;
            }
        }
        std::sort(onsets.begin(), onsets.end());
        onsets.erase(std::unique(onsets.begin(), onsets.end()), onsets.end());
        // Example with onsets 0, 240, 360 and end 480: the stretches are about 15.5, 11.0 and
        // 11.0, out of 37.4. Onset 240 has a share of 0.414, so in a 2120-wide measure it stands
        // at Down20(left + 180 + 729). Onset 0 lands at left + 180, and 180 is also kept clear
        // before the right bar line.
        double before = 0, total = 0;
        for (size_t i = 0; i + 1 < onsets.size(); ++i) {
            const double stretch = std::sqrt(static_cast<double>(onsets[i + 1] - onsets[i]));
            total += stretch;
            if (onsets[i] < onset)
                before += stretch;
        }
        const double share = total > 0 ? before / total : 0;
        return Down20(measureLeft + 180 + static_cast<int32_t>(share * (width - 360)));
    }

    // Staff positions count seven steps per octave, one step per letter. The bottom line is step
    // 30 on a treble staff and 18 on a bass staff: letters 2 and 4 of C D E F G A B, so E and G.
    int BottomStep(int part) const { return d_.parts[static_cast<size_t>(part)].bass ? 2 * 7 + 4 : 4 * 7 + 2; }

    // Each step is a half space: on either staff, bottom + 4 is the middle line and bottom + 8 is
    // the top line, 480 twips up.
    int32_t StepY(const StaffPlace& staff, int part, int step) const
    {
        return staff.linesBottom - (step - BottomStep(part)) * kHalf;
    }

    // A tied chain sounds as one note: its first head carries the whole
    // length and the heads tied from it are silent (the tie flag).
    int SoundingTicks(int measureIndex, int part, size_t n, int pitch) const
    {
        // Follows the chain forward across measure ends while each note ties on and the next note
        // holds the same pitch. It stops at the last measure, at a part with no notes in the next
        // measure, or after 1000 notes, and the total is capped at 0xFFFF for the 16-bit duration.
        int ticks = 0;
        for (int guard = 0; guard < 1000; ++guard) {
            const std::vector<NoteToken>& notes
                = d_.measures[static_cast<size_t>(measureIndex)].parts[static_cast<size_t>(part)];
            const NoteToken& note = notes[n];
            ticks += note.ticks;
            if (!note.tieOn)
                break;
            if (++n >= notes.size()) {
                n = 0;
                if (++measureIndex >= static_cast<int>(d_.measures.size())
                    || d_.measures[static_cast<size_t>(measureIndex)].parts[static_cast<size_t>(part)].empty())
                    break;
            }
            const NoteToken& next = d_.measures[static_cast<size_t>(measureIndex)].parts[static_cast<size_t>(part)][n];
            if (!IsTiedFrom(next.pitches, pitch))
                break;
        }
        return std::min(ticks, 0xFFFF);
    }

    // True when the pitch is among the given pitches; Layout passes in the pitches that the
    // previous note tied on.
    static bool IsTiedFrom(const std::vector<int>& tiedOn, int pitch)
    {
        return std::find(tiedOn.begin(), tiedOn.end(), pitch) != tiedOn.end();
    }

    // Returns the index of an identical note value if one is already stored, and otherwise appends
    // it, so equal notes share one entry in the file's note value table.
    uint16_t NoteValueIndex(const NoteValueSpec& value)
    {
        for (size_t i = 0; i < noteValues_.size(); ++i) {
            const NoteValueSpec& known = noteValues_[i];
            if (known.duration == value.duration && known.flags == value.flags && known.pitch == value.pitch
                && known.shapeIndex == value.shapeIndex)
                return static_cast<uint16_t>(i);
        }
        noteValues_.push_back(value);
        return static_cast<uint16_t>(noteValues_.size() - 1);
    }

    void Layout(ScoreDataSpec& data)
    {
        LayoutSpec layout;
        layout.lyricLineHeight = kLyricLineHeight;
        layout.firstMeasureNumber = 1;
        layout.pages.resize(pages_.size());
        // Drawing on each page follows the call order: PageFrame first, then each system's frame,
        // then its notes and lyrics.
        for (size_t p = 0; p < pages_.size(); ++p) {
            layout.pages[p].right = kPageWidth;
            layout.pages[p].bottom = kPageHeight;
            PageFrame(static_cast<int>(p));
        }
        data.parts.resize(d_.parts.size());
        for (size_t p = 0; p < d_.parts.size(); ++p) {
            data.parts[p].name = ToFileText(d_.parts[p].name);
            data.parts[p].program = static_cast<uint8_t>(std::min(d_.parts[p].program, 128));
        }

        // Per part, the pitches the previous note ties on to the next.
        std::vector<std::vector<int>> tiedOn(d_.parts.size());
        // Elements are numbered through the whole score in the order system, part, measure, note;
        // each staff's run records where its elements start and how many there are.
        int elementNumber = 0;
        for (const SystemPlace& system : systems_) {
            DrawingAssembler& code = pages_[static_cast<size_t>(system.page)];
            LayoutPageSpec& page = layout.pages[static_cast<size_t>(system.page)];
            // Only the first system carries the time signature and the part names.
            const bool firstSystem = &system == &systems_.front();
            const int32_t header = HeaderWidth(firstSystem);
            const int32_t width = MeasureWidth(system, firstSystem);
            SystemSpec systemSpec;
            systemSpec.innerLeft = static_cast<uint32_t>(system.left);
            systemSpec.innerRight = kInnerRight;
            // The system's outer left edge reaches 120 twips left of the staff lines.
            systemSpec.left = static_cast<uint32_t>(system.left - 120);
            systemSpec.right = kInnerRight;
            SystemFrame(code, system, firstSystem, header, width, page);

            // Within one part, notes are visited in score order across measures and systems, so
            // tiedOn[part] always describes that part's previous note.
            for (int part = 0; part < PartCount(); ++part) {
                const StaffPlace& place = system.staves[static_cast<size_t>(part)];
                StaffSpec staff;
                staff.linesTop = static_cast<uint32_t>(place.linesTop);
                staff.linesBottom = static_cast<uint32_t>(place.linesBottom);
                // The staff's box extends 600 twips beyond its lines in each direction; the note
                // offsets below are measured from this top.
                staff.top = static_cast<uint32_t>(place.linesTop - 600);
                staff.bottom = static_cast<uint32_t>(place.linesBottom + 600);
                staff.upperBound = staff.top;
                staff.lowerBound = staff.bottom;
                staff.topTrim = 120;
                staff.bottomTrim = 120;
                staff.partNumber = static_cast<uint8_t>(part + 1);
                // The first measure begins after the header, so the offsets in the layout match
                // where the measures are drawn.
                staff.firstMeasureOffset = static_cast<uint32_t>(header);
                // A clef sign runs from 40 twips into the system to 40 twips short of kKeyLeft,
                // with one code for bass and another for treble.
                staff.signs.push_back(
                    {static_cast<uint32_t>(system.left + 40), static_cast<uint32_t>(system.left + kKeyLeft - 40),
                        static_cast<uint8_t>(d_.parts[static_cast<size_t>(part)].bass ? 5 : 6)});
                // With a key, a second sign covers the accidentals. Example: two sharps at left
                // 1440 run from 2080 to Down20(1440 + 660 + 360) = 2460.
                if (d_.key != 0)
                    staff.signs.push_back({static_cast<uint32_t>(system.left + kKeyLeft - 20),
                        static_cast<uint32_t>(Down20(system.left + kKeyLeft + std::abs(d_.key) * kKeyStep)),
                        static_cast<uint8_t>(224 + std::abs(d_.key) + (d_.key < 0 ? 20 : 0))});
                RunSpec run;
                run.firstElement = static_cast<uint16_t>(elementNumber);
                run.level = 4;
                std::vector<Syllable> lyricLine;
                for (int m = 0; m < system.measureCount; ++m) {
                    const int measureIndex = system.firstMeasure + m;
                    const int32_t measureLeft = system.left + header + m * width;
                    LayoutMeasureSpec measure;
                    measure.width = static_cast<uint32_t>(width);
                    const std::vector<NoteToken>& notes
                        = d_.measures[static_cast<size_t>(measureIndex)].parts[static_cast<size_t>(part)];
                    // Lyric fields go into the measure only if some note of this part has a
                    // syllable in it.
                    bool lyrics = false;
                    for (const NoteToken& note : notes)
                        lyrics = lyrics || !note.syllable.empty();
                    if (lyrics) {
                        measure.extended = true;
                        measure.verseCount = 1;
                        measure.lyricBase = kLyricBase;
                    }
                    int onset = 0;
                    // Positions are computed for all notes first, so that each element's right
                    // edge and each tie can use the next note's x.
                    std::vector<int32_t> xs;
                    for (const NoteToken& note : notes) {
                        xs.push_back(NoteX(measureIndex, measureLeft, width, onset));
                        onset += note.ticks;
                    }
                    onset = 0;
                    for (size_t n = 0; n < notes.size(); ++n) {
                        const NoteToken& note = notes[n];
                        const int32_t x = xs[n];
                        // Elements tile the measure: the first starts at the bar line, each other
                        // one starts 100 twips left of its note, and each ends where the next
                        // begins. Example, notes at 1620 and 2340 in a measure from 1440 that is
                        // 2120 wide: element 0 spans 1440 to 2240 with column 180, and element 1
                        // spans 2240 to 3560 with column 100.
                        const int32_t left = n == 0 ? measureLeft : x - 100;
                        const int32_t right = n + 1 < notes.size() ? xs[n + 1] - 100 : measureLeft + width;
                        ElementSpec element;
                        element.column = static_cast<uint32_t>(x - left);
                        element.width = static_cast<uint32_t>(right - left);
                        element.lyricBoxes = lyrics && !note.syllable.empty();
                        const bool single = note.pitches.size() <= 1;
                        const int32_t d1 = single ? 20 : 0;
                        // valueKind must be 1 to 5, since it indexes the five note shapes here and
                        // the rest glyphs in DrawNote.
                        const uint16_t shape = static_cast<uint16_t>(note.valueKind - 1);
                        // A rest is stored at the middle line, 240 - 60 + 600 + 20 = 800 twips
                        // below the staff's top, with pitch and flags 0 and its own tick length.
                        if (note.pitches.empty()) {
                            const int32_t y = place.linesTop + 2 * kSpace;
                            NoteValueSpec value{static_cast<uint16_t>(note.ticks), 0, 0, shape};
                            element.notes.push_back(
                                {static_cast<uint32_t>(std::max(0, y - kNoteMargin - (place.linesTop - 600) + d1)),
                                    static_cast<int16_t>(NoteValueIndex(value))});
                        }
                        // For a head, the same sum gives 800 on the middle line, or 780 in a
                        // chord. A single head ten or more half spaces above the top line (treble
                        // step 48 and up) clamps to 0.
                        for (size_t k = 0; k < note.pitches.size(); ++k) {
                            const int32_t y = StepY(place, part, note.steps[k]);
                            // The alteration is the sounding pitch minus the natural pitch of the
                            // written letter in its octave. Example: pitch 66 on step 31 (octave
                            // 4, letter 3) gives 66 - (5 * 12 + 5) = +1, accidental code 1; the
                            // same pitch on step 32 gives 66 - 67 = -1, code 3.
                            const int alteration = note.pitches[k]
                                - ((note.steps[k] / 7 + 1) * 12
                                    + std::array<int, 7>{0, 2, 4, 5, 7, 9, 11}[static_cast<size_t>(note.letters[k])]);
                            const int accidental = alteration > 0 ? 1 : alteration < 0 ? 3 : 0;
                            // The flags pack the letter into the low bits, add 8 when this pitch
                            // was tied on from the previous note, and shift the accidental code up
                            // four. The duration is the length of the whole tied chain from this
                            // head.
                            NoteValueSpec value{
                                static_cast<uint16_t>(SoundingTicks(measureIndex, part, n, note.pitches[k])),
                                static_cast<uint8_t>(note.letters[k]
                                    | (IsTiedFrom(tiedOn[static_cast<size_t>(part)], note.pitches[k]) ? 8 : 0)
                                    | accidental << 4),
                                static_cast<uint8_t>(note.pitches[k]), shape};
                            element.notes.push_back(
                                {static_cast<uint32_t>(std::max(0, y - kNoteMargin - (place.linesTop - 600) + d1)),
                                    static_cast<int16_t>(NoteValueIndex(value))});
                        }
                        // The last note's tie runs to measureLeft + width + 180, which is where
                        // NoteX puts the next measure's first note.
                        DrawNote(
                            code, place, part, note, x, n + 1 < notes.size() ? xs[n + 1] : measureLeft + width + 180);
                        if (!note.syllable.empty()) {
                            // Each syllable is centred under its head, half the head width right
                            // of x.
                            lyricLine.push_back({ToFileText(note.syllable), x + kHeadWidth / 2, note.hyphen});
                            // The step is found from the measure and this note's onset, so that
                            // Tables can mark which steps carry a lyric for which part.
                            lyricSteps_.push_back({part, StepAt(measureIndex, onset)});
                            lyricText_ += ToFileText(note.syllable);
                            // Syllables are joined into one text, each followed by a separator
                            // byte: 1 when the word goes on, 2 when it ends.
                            lyricText_ += static_cast<char>(note.hyphen ? 1 : 2);
                        }
                        // Only a note that ties on passes its pitches to the next note of this
                        // part; any other note clears them.
                        tiedOn[static_cast<size_t>(part)] = note.tieOn ? note.pitches : std::vector<int>();
                        measure.elements.push_back(std::move(element));
                        ++elementNumber;
                        onset += note.ticks;
                    }
                    staff.measures.push_back(std::move(measure));
                }
                // Each staff gets one lyric line per system, with its baseline at linesBottom +
                // 460.
                SetLyricLine(code, lyricLine, place.linesBottom + kLyricBase - 80);
                run.elementCount = static_cast<uint16_t>(elementNumber - run.firstElement);
                data.parts[static_cast<size_t>(part)].runs.push_back(run);
                systemSpec.staves.push_back(std::move(staff));
            }
            page.systems.push_back(std::move(systemSpec));
        }
        // SystemFrame and MeasureMarks fill the page marks while drawing, so they are copied into
        // the layout only after all systems are done.
        data.noteValues = noteValues_;
        for (size_t p = 0; p < pages_.size(); ++p) {
            layout.pages[p].chordBoxes = pageSpecs_[p].chordBoxes;
            layout.pages[p].hotspots = pageSpecs_[p].hotspots;
        }
        data.layout = std::move(layout);
    }

    // One syllable as SetLyricLine places it; centre is the note's x plus half the head width, in
    // page twips.
    struct Syllable {
        std::string text; // Windows-1252
        int32_t centre; // under its note's head
        bool hyphen; // the word goes on with the next syllable
    };

    // A staff's line of lyrics: each syllable centred under its note where
    // there is room, else moved right just enough to keep a word's gap (or a
    // hyphen's) from the one before, as engravers set crowded lyrics.
    static void SetLyricLine(DrawingAssembler& code, const std::vector<Syllable>& line, int32_t baseline)
    {
        // With no syllables nothing is drawn, not even a font change.
        if (line.empty())
            return;
        code.Op(kOpSelectFontSquare, {kLyrics, kLyricSize});
        const int32_t hyphenWidth = TextWidth("-", TextFace::kSans, kLyricSize);
        // Starting far to the left lets the first syllable simply be centred; using half of
        // INT32_MIN leaves room to add a gap without overflow.
        int32_t previousEnd = INT32_MIN / 2;
        for (size_t i = 0; i < line.size(); ++i) {
            const Syllable& syllable = line[i];
            const int32_t width = TextWidth(syllable.text, TextFace::kSans, kLyricSize);
            const bool afterHyphen = i > 0 && line[i - 1].hyphen;
            // Example: "ly" (hyphenated) centred at 1700 and 300 wide, then "ric" centred at 1900
            // and 280 wide, with a hyphen 100 wide. The first goes at 1550 and ends at 1850. The
            // second needs 200 clear, so it moves from 1760 to 2050, and the hyphen is drawn at
            // (1850 + 2050 - 100) / 2 = 1900, centred in the gap.
            const int32_t gap = afterHyphen ? hyphenWidth + 2 * kLyricHyphenPad : kLyricWordGap;
            const int32_t left = std::max(syllable.centre - width / 2, previousEnd + gap);
            if (afterHyphen)
                code.ShowText("-", (previousEnd + left - hyphenWidth) / 2, baseline);
            code.ShowText(syllable.text, left, baseline);
            previousEnd = left + width;
        }
        if (line.back().hyphen) // the word goes on in the next system
            code.ShowText("-", previousEnd + kLyricHyphenPad, baseline);
    }

    // A section label's frame: its text in the bold face at 240 twips, with room either side.
    static int32_t LabelWidth(const std::string& name)
    {
        // Adds 100 on each side of the text width, since the text is drawn 100 right of the
        // frame's left edge, then rounds up to the grid.
        return Up20(TextWidth(ToFileText(name), TextFace::kSerifBold, 240) + 200);
    }

    // Left edge of a line centred on the page, never left of the page area.
    static int32_t Centred(const std::string& text, TextFace face, int32_t size)
    {
        return std::max<int32_t>(720, kPageWidth / 2 - TextWidth(text, face, size) / 2);
    }

    // Title, footer and page number.
    void PageFrame(int index)
    {
        DrawingAssembler& code = pages_[static_cast<size_t>(index)];
        code.SetGray(0);
        if (index == 0) {
            code.Op(kOpSelectFontSquare, {kText, 520});
            code.ShowText(ToFileText(d_.title), Centred(ToFileText(d_.title), TextFace::kSerif, 520), 1300);
            // The information records hold the bare names; the page prints
            // them with their words, as the printed title block does.
            if (!d_.scoring.empty()) {
                const std::string line = "for " + d_.scoring;
                code.Op(kOpSelectFontSquare, {kItalic, 240});
                code.ShowText(ToFileText(line), Centred(ToFileText(line), TextFace::kSerif, 240), 1700);
            }
            code.Op(kOpSelectFontSquare, {kLyrics, 220});
            if (!d_.composer.empty()) {
                const std::string line = "Music by " + d_.composer;
                code.ShowText(ToFileText(line),
                    std::max<int32_t>(6200, kInnerRight - TextWidth(ToFileText(line), TextFace::kSans, 220)), 2100);
            }
            if (!d_.lyricist.empty())
                code.ShowText(ToFileText("Words by " + d_.lyricist), kInnerLeft - 400, 2100);
            // The starting tempo: a quarter note equals the beats per minute.
            code.Op(kOpSelectFontSquare, {kMusic, 400});
            code.ShowChar(kInnerLeft, 2460, cantrel::kQuarterNoteUp);
            code.Op(kOpSelectFontSquare, {kText, 220});
            code.ShowText("= " + std::to_string(d_.tempo), kInnerLeft + 200, 2460);
        }
        code.Op(kOpSetGray, {64});
        code.Op(kOpSelectFontSquare, {kLyrics, 160});
        if (!d_.copyright.empty())
            code.ShowText(ToFileText(d_.copyright), Centred(ToFileText(d_.copyright), TextFace::kSans, 160), 15300);
        code.SetGray(0);
        code.Op(kOpSelectFontSquare, {kText, 220});
        code.ShowText(std::to_string(index + 1), kPageWidth / 2 - 60, 15000);
    }

    void SystemFrame(DrawingAssembler& code, const SystemPlace& system, bool first, int32_t header, int32_t width,
        LayoutPageSpec& page)
    {
        (void)page;
        // Each staff gets five lines across to kInnerRight, a clef and the key signature. On the
        // first system it also gets the time signature, its part's name and a hot spot over the
        // name.
        code.SetGray(0);
        code.SetLineWidth(16);
        for (int part = 0; part < PartCount(); ++part) {
            const StaffPlace& staff = system.staves[static_cast<size_t>(part)];
            for (int line = 0; line < 5; ++line)
                code.DrawLine(system.left, staff.linesTop + line * kSpace, kInnerRight - system.left, 0);
            code.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
            const bool bass = d_.parts[static_cast<size_t>(part)].bass;
            // The bass clef is placed on the second line from the top, and the treble clef on the
            // second line from the bottom.
            code.ShowChar(system.left + 80, bass ? staff.linesTop + kSpace : staff.linesBottom - kSpace,
                bass ? cantrel::kBassClef : cantrel::kTrebleClef);
            // Half spaces above the treble staff's bottom line; the bass staff's sit a step lower.
            static constexpr int kSharpOffsets[] = {8, 5, 9, 6, 3, 7, 4}; // F C G D A E B
            static constexpr int kFlatOffsets[] = {4, 7, 3, 6, 2, 5, 1}; // B E A D G C F
            for (int k = 0; k < std::abs(d_.key); ++k) {
                // Example, three flats on a treble staff: offsets 4, 7 and 3 put them 240, 420 and
                // 180 twips above the bottom line, each 180 right of the one before, starting from
                // left + 680. The first sharp's offset of 8 is the top line.
                const int offset = (d_.key > 0 ? kSharpOffsets[k] : kFlatOffsets[k]) - (bass ? 2 : 0);
                code.ShowChar(system.left + kKeyLeft + 20 + k * kKeyStep, staff.linesBottom - offset * kHalf,
                    d_.key > 0 ? cantrel::kSharp : cantrel::kFlat);
            }
            if (first) {
                const int32_t x = system.left + TimeSignatureLeft();
                // Each digit is shown as the music-font glyph at that digit's character code, with
                // the beats on the second line from the top and the beat type on the fourth.
                const auto digits = [&code, x](int value, int32_t y) {
                    std::string text = std::to_string(value);
                    for (size_t i = 0; i < text.size(); ++i)
                        code.ShowChar(x + static_cast<int32_t>(i) * kDigitWidth, y, static_cast<uint8_t>(text[i]));
                };
                digits(d_.beats, staff.linesTop + kSpace);
                digits(d_.beatType, staff.linesTop + 3 * kSpace);
                code.Op(kOpSelectFontSquare, {kLyrics, 220});
                const std::string& name = d_.parts[static_cast<size_t>(part)].name;
                code.ShowText(ToFileText(name), kNameLeft, staff.linesTop + 2 * kSpace + 80);
                // The part's name sets it as the player.
                HotspotDefSpec def{0, 2, static_cast<int16_t>(part + 1),
                    static_cast<uint32_t>(std::max<int32_t>(300, NameWidth(name))), 300};
                // The spot is at least 300 wide and 300 high, starting at the name's left and 60
                // below the staff's top line, on the grid; Definition returns the index of the
                // stored definition.
                pageSpecs_[static_cast<size_t>(system.page)].hotspots.push_back(
                    {Definition(def), kNameLeft, static_cast<uint32_t>(Down20(staff.linesTop + 2 * kSpace - 180))});
            }
        }
        // The system's left line and the bar lines through each staff.
        const int32_t top = system.staves.front().linesTop;
        const int32_t bottom = system.staves.back().linesBottom;
        // The system's left line is thicker (24) and runs from the first staff's top line to the
        // last staff's bottom line, while bar lines are drawn per staff only.
        code.SetLineWidth(24);
        code.DrawLine(system.left, top, 0, bottom - top);
        code.SetLineWidth(16);
        for (int m = 0; m < system.measureCount; ++m) {
            const int measureIndex = system.firstMeasure + m;
            const int32_t x = system.left + header + (m + 1) * width;
            const bool last = measureIndex + 1 == static_cast<int>(d_.measures.size());
            for (const StaffPlace& staff : system.staves) {
                // The score's last measure ends with a thin line at x - 80 and a 60-wide line at x
                // - 30, instead of a single line at x.
                if (last) {
                    code.SetLineWidth(16);
                    code.DrawLine(x - 80, staff.linesTop, 0, kStaffHeight);
                    code.SetLineWidth(60);
                    code.DrawLine(x - 30, staff.linesTop, 0, kStaffHeight);
                    code.SetLineWidth(16);
                } else {
                    code.DrawLine(x, staff.linesTop, 0, kStaffHeight);
                }
            }
            // Each measure's marks are drawn after its bar lines and use the same left edge and
            // width as its notes.
            MeasureMarks(code, system, measureIndex, system.left + header + m * width, width);
        }
        // Later systems show their first measure's number, counted from 1, 200 twips above the top
        // staff.
        if (!first) {
            code.Op(kOpSelectFontSquare, {kItalic, 180});
            code.ShowText(std::to_string(system.firstMeasure + 1), system.left, top - 200);
        }
    }

    uint16_t Definition(const HotspotDefSpec& def)
    {
        // Every call appends, so equal definitions get separate indices.
        hotspotDefs_.push_back(def);
        return static_cast<uint16_t>(hotspotDefs_.size() - 1);
    }

    // Chord symbols, dynamics, tempo changes and section labels of a measure.
    void MeasureMarks(DrawingAssembler& code, const SystemPlace& system, int measureIndex, int32_t left, int32_t width)
    {
        // Marks are anchored at the x of the measure's onset 0, 180 twips past its bar line.
        PageMarks& marks = pageSpecs_[static_cast<size_t>(system.page)];
        const int32_t x = NoteX(measureIndex, left, width, 0);
        const StaffPlace& top = system.staves.front();
        const MeasureDescription& measure = d_.measures[static_cast<size_t>(measureIndex)];
        if (!measure.chord.empty()) {
            // The chord symbol's text sits 240 below a box top that is 560 above the top staff, on
            // the grid.
            const int32_t boxTop = Down20(top.linesTop - 560);
            code.Op(kOpSelectFontSquare, {kBold, 260});
            code.ShowText(ToFileText(measure.chord), x, boxTop + 240);
            chords_.push_back(ChordOf(measure.chord));
            const int chordNumber = static_cast<int>(chords_.size());
            // Chord numbers start at 1 (the count after pushing), while box numbers start at 0 and
            // run through the whole score; Tables puts both on the measure's first step.
            chordOfMeasure_[measureIndex] = {chordNumber, chordBoxCount_++};
            // The box width grows with the name's byte count: "Am7" gives 3 * 160 + 80 = 560, and
            // the box is 300 high.
            marks.chordBoxes.push_back({static_cast<uint32_t>(x - 20), static_cast<uint32_t>(boxTop),
                static_cast<uint32_t>(Down20(static_cast<int32_t>(measure.chord.size()) * 160 + 80)), 300,
                static_cast<int16_t>(chordNumber)});
        }
        for (const DynamicDescription& dynamic : d_.dynamics) {
            // Dynamics count measures from 1; a part number past the last part is skipped.
            if (dynamic.measure != measureIndex + 1 || dynamic.part >= PartCount())
                continue;
            const StaffPlace& staff = system.staves[static_cast<size_t>(dynamic.part)];
            const int32_t y = staff.linesBottom + 820; // below the stems and the lyrics
            code.Op(kOpSelectFontSquare, {kMusic, 400});
            code.ShowChar(x, y, DynamicGlyph(dynamic.mark));
            // The spot holds the widest mark (mf) and the tail of an f curling back under it.
            HotspotDefSpec def{19, 1, static_cast<int16_t>(&dynamic - d_.dynamics.data()), 560, 300};
            // The spot's definition points back into d_.dynamics by index and covers 560 by 300
            // from (Down20(x - 80), Down20(y - 280)).
            marks.hotspots.push_back(
                {Definition(def), static_cast<uint32_t>(Down20(x - 80)), static_cast<uint32_t>(Down20(y - 280))});
        }
        // A tempo change stands after a section label that begins here.
        int32_t tempoX = x;
        // If several sections start here, the last one sets the position, and the tempo mark then
        // begins 200 past its label's frame.
        for (const SectionDescription& section : d_.sections)
            if (section.from == measureIndex + 1)
                tempoX = left + 40 + LabelWidth(section.name) + 200;
        for (const TempoChange& change : d_.tempoChanges) {
            if (change.measure != measureIndex + 1)
                continue;
            code.Op(kOpSelectFontSquare, {kMusic, 360});
            // The tempo and the label both sit above the top staff, with the tempo's baseline 820
            // above its top line and the label's at 920.
            code.ShowChar(tempoX, top.linesTop - 820, cantrel::kQuarterNoteUp);
            code.Op(kOpSelectFontSquare, {kBold, 220});
            code.ShowText("= " + std::to_string(change.bpm), tempoX + 180, top.linesTop - 820);
        }
        for (const SectionDescription& section : d_.sections) {
            if (section.from != measureIndex + 1)
                continue;
            const int32_t labelX = left + 40;
            const int32_t labelY = top.linesTop - 920;
            const int32_t labelWidth = LabelWidth(section.name);
            code.SetLineWidth(20);
            // The frame runs from 260 above the label's baseline to 80 below it, labelWidth wide,
            // stroked 20 wide.
            code.Op(kOpRoundRectPath, {40, labelX, labelY - 260, labelWidth, 340});
            code.StrokePath();
            code.Op(kOpSelectFontSquare, {kBold, 240});
            code.ShowText(ToFileText(section.name), labelX + 100, labelY);
            // The spot covers the frame's stroke too, on the file's 20-twip grid.
            const int32_t spotLeft = Down20(labelX - 10), spotTop = Down20(labelY - 270);
            const int32_t spotRight = Up20(labelX + labelWidth + 10), spotBottom = Up20(labelY + 90);
            // Example, label at x 1480, 1000 wide, baseline 2480: the frame spans 2220 to 2560 and
            // its stroke spans 2210 to 2570, so the spot runs from (1460, 2200) to (2500, 2580),
            // 1040 by 380. The definition points back into d_.sections by index.
            HotspotDefSpec def{0, 3, static_cast<int16_t>(&section - d_.sections.data()),
                static_cast<uint32_t>(spotRight - spotLeft), static_cast<uint32_t>(spotBottom - spotTop)};
            marks.hotspots.push_back(
                {Definition(def), static_cast<uint32_t>(spotLeft), static_cast<uint32_t>(spotTop)});
        }
    }

    void Ledgers(DrawingAssembler& code, const StaffPlace& staff, int part, int32_t x, int step)
    {
        // Ledger lines go every two steps: from the first line below the bottom line down to the
        // head, and from the first line above the top line up to it. Example on a treble staff:
        // step 27 gets one at 28, and step 26 gets 28 and 26; each reaches 60 beyond the head on
        // both sides.
        const int bottom = BottomStep(part);
        code.SetLineWidth(16);
        for (int s = bottom - 2; s >= step; s -= 2)
            code.DrawLine(x - 60, StepY(staff, part, s), kHeadWidth + 120, 0);
        for (int s = bottom + 10; s <= step; s += 2)
            code.DrawLine(x - 60, StepY(staff, part, s), kHeadWidth + 120, 0);
    }

    void DrawNote(
        DrawingAssembler& code, const StaffPlace& staff, int part, const NoteToken& note, int32_t x, int32_t nextX)
    {
        code.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
        // Whole rests hang from the second line from the top; other rests sit on the middle line.
        if (note.pitches.empty()) {
            static constexpr uint8_t kRests[] = {cantrel::kWholeRest, cantrel::kHalfRest, cantrel::kQuarterRest,
                cantrel::kEighthRest, cantrel::kSixteenthRest};
            const int32_t y = note.valueKind == 1 ? staff.linesTop + kSpace : staff.linesTop + 2 * kSpace;
            code.ShowChar(x, y, kRests[note.valueKind - 1]);
            return;
        }
        int low = note.steps.front();
        int high = note.steps.front();
        // low and high track the chord's outer steps for the stem.
        for (size_t k = 0; k < note.steps.size(); ++k) {
            const int step = note.steps[k];
            low = std::min(low, step);
            high = std::max(high, step);
            const int32_t y = StepY(staff, part, step);
            // Each head brings its own ledger lines.
            Ledgers(code, staff, part, x, step);
            code.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
            const uint8_t head = note.valueKind == 1 ? cantrel::kWholeNote
                : note.valueKind == 2                ? cantrel::kNoteheadHalf
                                                     : cantrel::kNoteheadBlack;
            code.ShowChar(x, y, head);
            // shown holds the accidental to print for each head: 1 is a sharp, -1 a flat, and any
            // other non-zero value a natural.
            if (note.shown[k] != 0)
                code.ShowChar(x - 180, y,
                    note.shown[k] == 1        ? cantrel::kSharp
                        : note.shown[k] == -1 ? cantrel::kFlat
                                              : cantrel::kNatural);
            // A head on a line has its dot moved up half a space into the space above.
            if (note.dotted)
                code.ShowChar(x + kHeadWidth + 60, (step - BottomStep(part)) % 2 == 0 ? y - kHalf : y, cantrel::kDot);
            // The tie runs from the head's right side to 20 short of the next note, at least 120
            // wide and 110 below the head's y; the band's control points scale with that width.
            if (note.tieOn) {
                const int32_t x0 = x + kHeadWidth, x1 = nextX - 20;
                const int32_t w = std::max<int32_t>(x1 - x0, 120);
                const int32_t y0 = y + 110;
                code.Op(
                    kOpCurvedBand, {w * 3 / 4, 90, w / 4, 90, 0, 0, w, 0, w / 4, 130, w * 3 / 4, 130, w, 0, x0, y0, 0});
            }
        }
        // Whole notes have no stem.
        if (note.valueKind == 1)
            return;
        const int middle = BottomStep(part) + 4;
        // The stem goes up when the average of the outer steps, rounded down, is below the middle
        // line. Example on a treble staff: steps 31 and 35 average 33, which is below 34, so the
        // stem goes up.
        const bool up = (low + high) / 2 < middle;
        code.SetLineWidth(kStemWidth);
        if (up) {
            // An up stem stands at the head's right, from 20 above the lowest head to three spaces
            // above the highest; a down stem mirrors this on the left.
            const int32_t stemX = x + kHeadWidth - kStemWidth / 2;
            const int32_t start = StepY(staff, part, low) - 20;
            const int32_t end = StepY(staff, part, high) - kStemLength;
            code.DrawLine(stemX, start, 0, end - start);
            // valueKind 4 takes an eighth flag and 5 a sixteenth flag, drawn at the stem's far
            // end.
            if (note.valueKind >= 4) {
                code.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
                code.ShowChar(
                    stemX - kStemWidth / 2, end, note.valueKind == 4 ? cantrel::kFlag8thUp : cantrel::kFlag16thUp);
            }
        } else {
            const int32_t stemX = x + kStemWidth / 2;
            const int32_t start = StepY(staff, part, high) + 20;
            const int32_t end = StepY(staff, part, low) + kStemLength;
            code.DrawLine(stemX, start, 0, end - start);
            if (note.valueKind >= 4) {
                code.Op(kOpSelectFontSquare, {kMusic, kStaffHeight});
                code.ShowChar(x, end, note.valueKind == 4 ? cantrel::kFlag8thDown : cantrel::kFlag16thDown);
            }
        }
    }

    // The measure table, tempo, dynamics, chords, lyrics, sections and hot spots.
    void Tables(ScoreDataSpec& data)
    {
        // Each step becomes one measure-table entry, timed at the tempo in force when it starts.
        const int parts = PartCount();
        MeasureTableSpec table;
        std::vector<uint32_t> starts;
        double time = 0;
        int bpm = d_.tempo;
        // The chord bit number is written into the table only if some chord was placed.
        const uint8_t chordBit = static_cast<uint8_t>(parts + 2);
        for (size_t s = 0; s < stepOnsets_.size(); ++s) {
            const int measure = stepMeasure_[s];
            // A tempo change takes effect at the step of its measure with onset 0.
            for (const TempoChange& change : d_.tempoChanges)
                if (change.measure == measure + 1 && stepOnsets_[s] == 0)
                    bpm = change.bpm;
            MeasureSpec step;
            step.length = static_cast<uint32_t>(stepLengths_[s]);
            uint32_t flags = 0;
            // Bit p is set when part p has a note starting on this step.
            for (int p = 0; p < parts; ++p) {
                int t = 0;
                for (const NoteToken& note : d_.measures[static_cast<size_t>(measure)].parts[static_cast<size_t>(p)]) {
                    if (t == stepOnsets_[s])
                        flags |= 1u << p;
                    t += note.ticks;
                }
            }
            step.flags = flags;
            for (const auto& [part, lyricStep] : lyricSteps_)
                if (lyricStep == static_cast<int>(s)) {
                    step.lyricMaskA |= 1u << part | 1u;
                    step.lyricMaskB |= 1u << part | 1u;
                }
            // The chord number and box go on the measure's first step.
            if (stepOnsets_[s] == 0) {
                auto chord = chordOfMeasure_.find(measure);
                if (chord != chordOfMeasure_.end()) {
                    step.chordNumber = static_cast<int16_t>(chord->second.first);
                    step.chordBox = static_cast<uint16_t>(chord->second.second);
                }
            }
            table.measures.push_back(step);
            // Example: a 48-tick step at 120 bpm adds 48 * 1500 / (48 * 120) = 12.5 units, which
            // is 500 ms. The starts are rounded but the running total is not, so rounding errors
            // do not add up.
            starts.push_back(static_cast<uint32_t>(std::lround(time)));
            // Steps are timed in 40 ms units at the tempo in force.
            time += stepLengths_[s] * 1500.0 / (48.0 * bpm);
        }
        // Column 0 holds the score's own step start times.
        table.columns.push_back(starts);
        table.endTime = static_cast<uint32_t>(std::lround(time));
        // Each recording times the measures in a column of its own. The
        // format carries one running total through all columns: a column
        // starts where the one before it ended, and the source's offset takes
        // that start back, so the recording's first measure sounds at its own
        // offset (the stored offset reaches back 1500 units at most).
        for (const RecordingDescription& recording : d_.recordings) {
            // Trace for the first recording: if column 0's last start is 1000 and the recording's
            // offset is 300, the stored offset is 300 - 1000 = -700. The recording's column is
            // 1000 plus each start scaled by scalePercent. An offset that would fall below -1500
            // is clamped there.
            const uint32_t base = table.columns.back().empty() ? 0 : table.columns.back().back();
            TimingSourceSpec source;
            source.kind = 1; // an audio CD
            source.sourceValue = static_cast<uint8_t>(recording.track);
            // A recording's column is the one it appends, so the first recording uses column 1.
            source.column = static_cast<uint8_t>(table.columns.size());
            source.recordingIdentity = recording.disc;
            source.offset = static_cast<int16_t>(
                std::clamp<int64_t>(int64_t{recording.offset} - base, kLowestStoredOffset, kHighestStoredOffset));
            std::vector<uint32_t> stretched;
            for (uint32_t start : starts)
                stretched.push_back(base + static_cast<uint32_t>(std::lround(start * recording.scalePercent / 100.0)));
            table.columns.push_back(std::move(stretched));
            data.timingSources.push_back(source);
        }
        if (!chords_.empty())
            table.chordBit = chordBit;
        data.measureTable = std::move(table);
        data.chords = chords_;

        RampListSpec tempo;
        tempo.voiceMask = 0;
        // The tempo list starts with the score's tempo at step 0 and adds one item at the first
        // step of each tempo change's measure; changes that name a measure outside the score are
        // left out.
        tempo.items.push_back({0, 0, 48, static_cast<uint8_t>(d_.tempo)});
        for (const TempoChange& change : d_.tempoChanges)
            if (change.measure >= 1 && change.measure <= static_cast<int>(d_.measures.size())) {
                const uint32_t step = static_cast<uint32_t>(stepOfMeasure_[static_cast<size_t>(change.measure - 1)]);
                tempo.items.push_back({step, step, 48, static_cast<uint8_t>(change.bpm)});
            }
        data.ramps.push_back(tempo);

        for (int p = 0; p < parts; ++p) {
            DynamicsListSpec list;
            // Each part gets one dynamics list, keyed by the part's bit. Each item sits on its
            // measure's first step, sorted by step, with marks in the same measure keeping their
            // order; a part with no marks writes no list.
            list.voiceMask = static_cast<uint16_t>(1u << p);
            for (const DynamicDescription& dynamic : d_.dynamics)
                if (dynamic.part == p && dynamic.measure <= static_cast<int>(d_.measures.size()))
                    list.items.push_back(
                        {static_cast<uint32_t>(stepOfMeasure_[static_cast<size_t>(dynamic.measure - 1)]),
                            static_cast<uint8_t>(Velocity(dynamic.mark))});
            std::stable_sort(list.items.begin(), list.items.end(),
                [](const DynamicsItemSpec& a, const DynamicsItemSpec& b) { return a.measureIndex < b.measureIndex; });
            if (!list.items.empty())
                data.dynamics.push_back(list);
        }

        // The lyric text ends with one more byte, 5, and is written as a single verse.
        if (!lyricText_.empty()) {
            lyricText_ += static_cast<char>(5);
            data.lyricLines.push_back({"Verse 1", lyricText_});
        }

        for (const SectionDescription& section : d_.sections) {
            // Section bounds count from 1 and are limited to the score's length. The start points
            // at the first element of the section's first measure and the end at the last element
            // of its last measure, both on the first staff.
            const int from = std::min(section.from, static_cast<int>(d_.measures.size())) - 1;
            const int to = std::min(section.to, static_cast<int>(d_.measures.size())) - 1;
            SectionSpec spec;
            spec.name = ToFileText(section.name);
            spec.kind = 0;
            spec.start = Path(from, false);
            spec.end = Path(to, true);
            data.sections.push_back(spec);
        }
        data.hotspotDefs = hotspotDefs_;
        data.partFlags = 0;
    }

    // The layout path (page, system, staff, measure, element) of a measure's
    // first or last element on the first staff.
    std::array<uint8_t, 5> Path(int measure, bool last) const
    {
        // The path's values are bytes; a measure that lies in no system yields all zeros.
        for (const SystemPlace& system : systems_)
            if (measure >= system.firstMeasure && measure < system.firstMeasure + system.measureCount) {
                const auto& notes = d_.measures[static_cast<size_t>(measure)].parts[0];
                return {static_cast<uint8_t>(system.page), static_cast<uint8_t>(system.indexInPage), 0,
                    static_cast<uint8_t>(measure - system.firstMeasure),
                    static_cast<uint8_t>(last ? notes.size() - 1 : 0)};
            }
        return {};
    }

    // Chord boxes and hot spots are gathered per page while drawing and copied into the layout's
    // pages at the end of Layout.
    struct PageMarks {
        std::vector<ChordBoxSpec> chordBoxes;
        std::vector<HotspotSpec> hotspots;
    };

    // Must outlive the maker.
    const ScoreDescription& d_;
    // Filled by Plan in score order; Layout, MeasureMarks and Path read it.
    std::vector<SystemPlace> systems_;
    // One drawing per page, indexed by SystemPlace::page.
    std::vector<DrawingAssembler> pages_;
    // Parallel to pages_.
    std::vector<PageMarks> pageSpecs_;
    // Holds the index of each measure's first step in the three step vectors below, which are
    // parallel, with one entry per step of the whole score.
    std::vector<int> stepOfMeasure_;
    std::vector<int> stepOnsets_;
    std::vector<int> stepLengths_;
    std::vector<int> stepMeasure_;
    // Deduplicated by NoteValueIndex; element notes hold indices into it.
    std::vector<NoteValueSpec> noteValues_;
    std::vector<HotspotDefSpec> hotspotDefs_;
    // Chord number n in the measure table refers to entry n - 1.
    std::vector<ChordSpec> chords_;
    std::map<int, std::pair<int, int>> chordOfMeasure_; // measure -> chord number, global chord box
    // Counts chord boxes over all pages, giving each box its number across the score.
    int chordBoxCount_ = 0;
    std::vector<std::pair<int, int>> lyricSteps_; // part, step
    std::string lyricText_;
};

} // namespace

// A ScoreMaker is used for one Make call and then dropped, so its accumulated state never carries
// over between scores.
ScoreSpec MakeScore(const ScoreDescription& description)
{
    return ScoreMaker(description).Make();
}

} // namespace scoregen
