// Reading a score description.
#include "tools/scoregen/score_description.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace scoregen {

namespace {

// Limits that keep a description's score inside what the file format holds.
constexpr int kMaxParts = 8;
// The parser rejects a measure line past this count.
constexpr int kMaxMeasures = 400;
// Checked after a part's note line has been read in full.
constexpr int kMaxNotesPerMeasure = 32;

// Also strips '\r', so lines with CRLF endings read like LF ones. All-blank input gives an empty
// string.
std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

// The whole text must be a number, so "", "12x" and "+3" fail while "-3" passes. from_chars may
// still have written *value when this returns false, as with "12x".
bool ToInt(const std::string& text, int* value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, *value);
    return error == std::errc() && end == last;
}

// Splits on spaces and tabs. Runs of blanks yield no empty words, and blank input gives an empty
// list.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Semitones above C of each letter.
constexpr int kLetterSemitones[] = {0, 2, 4, 5, 7, 9, 11};

// The alteration the key signature gives a letter.
int KeyAlteration(int key, int letter)
{
    // Letter indexes run 0 C to 6 B. A key of 3 sharpens the first three letters of this list (F,
    // C, G); a key of -2 flattens B and E.
    static constexpr int kSharpOrder[] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
    static constexpr int kFlatOrder[] = {6, 2, 5, 1, 4, 0, 3}; // B E A D G C F
    for (int i = 0; i < key && i < 7; ++i)
        if (kSharpOrder[i] == letter)
            return 1;
    for (int i = 0; i < -key && i < 7; ++i)
        if (kFlatOrder[i] == letter)
            return -1;
    return 0;
}

// Pitches are appended to the note's four parallel vectors, and only after every check has passed.
// A failed pitch therefore leaves the note unchanged.
bool ParsePitch(const std::string& text, int key, NoteToken* note)
{
    if (text.empty())
        return false;
    static const std::string kLetters = "cdefgab";
    // OR-ing 0x20 lowercases an ASCII letter, so "C4" reads like "c4".
    const size_t letter = kLetters.find(static_cast<char>(text[0] | 0x20));
    if (letter == std::string::npos)
        return false;
    size_t i = 1;
    // Without a written accidental, the key's alteration applies, so "f4" in one sharp is F sharp.
    int alteration = KeyAlteration(key, static_cast<int>(letter));
    int shown = 0;
    // In "bb3" the first 'b' is the letter and the second is the flat.
    if (i < text.size() && (text[i] == '#' || text[i] == 'b' || text[i] == 'n')) {
        alteration = text[i] == '#' ? 1 : text[i] == 'b' ? -1 : 0;
        shown = text[i] == '#' ? 1 : text[i] == 'b' ? -1 : 2;
        ++i;
    }
    // The key signature already shows its own alterations.
    if (shown != 0 && alteration == KeyAlteration(key, static_cast<int>(letter)) && !(shown == 2 && alteration != 0))
        shown = shown == 2 && KeyAlteration(key, static_cast<int>(letter)) != 0 ? 2 : 0;
    // The octave is whatever follows the letter and accidental and must be 1 to 8, so "c" and "c#"
    // alone fail.
    int octave = 0;
    if (!ToInt(text.substr(i), &octave) || octave < 1 || octave > 8)
        return false;
    // Middle C "c4" gives 5 * 12 + 0 = 60. "f#5" gives 6 * 12 + 5 + 1 = 78, and "bb3" gives 4 * 12
    // + 11 - 1 = 58.
    const int pitch = (octave + 1) * 12 + kLetterSemitones[letter] + alteration;
    if (pitch < 1 || pitch > 127)
        return false;
    note->pitches.push_back(pitch);
    note->letters.push_back(static_cast<int>(letter));
    // The step ignores the alteration, so c4, c#4 and cb4 all give step 28.
    note->steps.push_back(octave * 7 + static_cast<int>(letter));
    note->shown.push_back(shown);
    return true;
}

// Strips a trailing '~' (tie), then a trailing '.' on the value, then reads the part after the
// last '/'.
bool ParseNote(std::string token, int key, NoteToken* note)
{
    if (!token.empty() && token.back() == '~') {
        note->tieOn = true;
        token.pop_back();
    }
    const size_t slash = token.rfind('/');
    if (slash == std::string::npos)
        return false;
    std::string value = token.substr(slash + 1);
    if (!value.empty() && value.back() == '.') {
        note->dotted = true;
        value.pop_back();
    }
    int denominator = 0;
    if (!ToInt(value, &denominator))
        return false;
    switch (denominator) {
    case 1: note->valueKind = 1; break;
    case 2: note->valueKind = 2; break;
    case 4: note->valueKind = 3; break;
    case 8: note->valueKind = 4; break;
    case 16: note->valueKind = 5; break;
    default: return false;
    }
    // 192 per whole note gives 48 per quarter and 24 per eighth. Dotting adds half, so a dotted
    // eighth is 24 + 12 = 36.
    note->ticks = 192 / denominator;
    if (note->dotted)
        note->ticks += note->ticks / 2;
    const std::string pitches = token.substr(0, slash);
    if (pitches == "r")
        return true;
    // A chord needs something between its brackets, and 1 to 6 pitches. It fails as soon as one
    // pitch fails.
    if (pitches.size() > 2 && pitches.front() == '<' && pitches.back() == '>') {
        for (const std::string& word : Words(pitches.substr(1, pitches.size() - 2)))
            if (!ParsePitch(word, key, note))
                return false;
        return !note->pitches.empty() && note->pitches.size() <= 6;
    }
    return ParsePitch(pitches, key, note);
}

// Note tokens: words, with a chord's "<...>" kept whole.
std::vector<std::string> NoteTokens(const std::string& text)
{
    // "c4/4 <c4 e4 g4>/2" gives two tokens. Blanks inside the brackets stay in the chord's token.
    std::vector<std::string> tokens;
    std::string token;
    bool inChord = false;
    for (char c : text) {
        if ((c == ' ' || c == '\t') && !inChord) {
            if (!token.empty())
                tokens.push_back(std::move(token));
            token.clear();
            continue;
        }
        if (c == '<')
            inChord = true;
        else if (c == '>')
            inChord = false;
        token += c;
    }
    if (!token.empty())
        tokens.push_back(std::move(token));
    return tokens;
}

// Exact, case-sensitive match on the name. Returns -1 when no part has that name.
int PartIndex(const ScoreDescription& description, const std::string& name)
{
    for (size_t i = 0; i < description.parts.size(); ++i)
        if (description.parts[i].name == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// Builds into a local description and moves it into *out only at the end. On failure *out is left
// as it was and *error, if given, reads "line N: ...". N counts every line, blank and comment
// lines included.
bool ParseScoreDescription(const std::string& text, ScoreDescription* out, std::string* error)
{
    ScoreDescription description;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    // Every error path returns through this lambda, so all messages carry the line number.
    const auto fail = [&](const std::string& message) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++lineNumber;
        const size_t hash = raw.find('#');
        // '#' inside a note (f#4) is a sharp: only a '#' at a word's start begins a comment.
        std::string line = raw;
        // "S: f#4/4 # tune" is cut at " #", while the '#' in "f#4" stays.
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = line.substr(0, i);
                break;
            }
        (void)hash;
        line = Trim(line);
        if (line.empty())
            continue;
        const size_t space = line.find_first_of(" \t");
        // For a note line such as "S: c4/1", the keyword is "S:". It matches no keyword and
        // reaches the final branch.
        const std::string keyword = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space));
        const std::vector<std::string> words = Words(rest);

        if (keyword == "title") {
            description.title = rest;
        } else if (keyword == "composer") {
            description.composer = rest;
        } else if (keyword == "lyricist") {
            description.lyricist = rest;
        } else if (keyword == "copyright") {
            description.copyright = rest;
        } else if (keyword == "publisher") {
            description.publisher = rest;
        } else if (keyword == "scoring") {
            description.scoring = rest;
        } else if (keyword == "info") {
            // The tag must be exactly four ASCII letters or digits and be followed by text. "info
            // Ippn" alone fails.
            const size_t blank = rest.find_first_of(" \t");
            const std::string tag = rest.substr(0, blank);
            const bool plainTag = tag.size() == 4 && std::all_of(tag.begin(), tag.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            });
            if (!plainTag || blank == std::string::npos)
                return fail("info takes a four-letter tag and its text");
            description.info.emplace_back(tag, Trim(rest.substr(blank)));
        } else if (keyword == "key") {
            // The key must be a whole number from -7 to 7.
            if (!ToInt(rest, &description.key) || description.key < -7 || description.key > 7)
                return fail("key takes -7 to 7");
        } else if (keyword == "time") {
            const size_t slash = rest.find('/');
            // "6/8" is accepted. "6/16", "0/4" and "6" fail.
            if (slash == std::string::npos || !ToInt(rest.substr(0, slash), &description.beats)
                || !ToInt(rest.substr(slash + 1), &description.beatType) || description.beats < 1
                || description.beats > 12
                || (description.beatType != 2 && description.beatType != 4 && description.beatType != 8))
                return fail("time takes N/2, N/4 or N/8 with N from 1 to 12");
        } else if (keyword == "tempo") {
            int bpm = 0;
            // The first word is the tempo. A single word sets the starting tempo, while "BPM at M"
            // adds a change at measure M.
            if (words.empty() || !ToInt(words[0], &bpm) || bpm < 20 || bpm > 250)
                return fail("tempo takes 20 to 250 beats per minute");
            if (words.size() == 1) {
                description.tempo = bpm;
            } else {
                int measure = 0;
                if (words.size() != 3 || words[1] != "at" || !ToInt(words[2], &measure) || measure < 1)
                    return fail("a tempo change reads: tempo BPM at MEASURE");
                description.tempoChanges.push_back({measure, bpm});
            }
        } else if (keyword == "recording") {
            RecordingDescription recording;
            uint32_t disc = 0;
            // The disc is read as hexadecimal and must use up the whole word. A zero disc is
            // rejected.
            const bool discRead = !words.empty() && !words[0].empty()
                && std::from_chars(words[0].data(), words[0].data() + words[0].size(), disc, 16).ptr
                    == words[0].data() + words[0].size();
            // An even word count makes everything after DISC TRACK come in name/value pairs.
            if (words.size() < 2 || words.size() % 2 != 0 || !discRead || disc == 0
                || !ToInt(words[1], &recording.track) || recording.track < 1 || recording.track > 99)
                return fail("a recording reads: recording DISC(hex) TRACK [offset N] [scale PERCENT]");
            recording.disc = disc;
            for (size_t w = 2; w + 1 < words.size(); w += 2) {
                int value = 0;
                if (!ToInt(words[w + 1], &value))
                    return fail("a recording's " + words[w] + " takes a number");
                // A repeated name overwrites its earlier value.
                if (words[w] == "offset" && value >= -30000 && value <= 30000)
                    recording.offset = value;
                else if (words[w] == "scale" && value >= 25 && value <= 400)
                    recording.scalePercent = value;
                else
                    return fail("a recording takes offset -30000 to 30000 and scale 25 to 400");
            }
            // Checked after the recording has been fully read.
            if (description.recordings.size() >= 8)
                return fail("at most 8 recordings");
            description.recordings.push_back(recording);
        } else if (keyword == "perline") {
            // Measures per system, used in the system count below.
            if (!ToInt(rest, &description.perLine) || description.perLine < 1 || description.perLine > 8)
                return fail("perline takes 1 to 8");
        } else if (keyword == "part") {
            if (description.parts.size() >= static_cast<size_t>(kMaxParts))
                return fail("at most 8 parts");
            PartDescription part;
            std::istringstream fields(rest);
            std::string field;
            bool first = true;
            // Fields are split on '|', so "clef treble|bass" in the syntax lists alternatives.
            // Only one clef word is written per field.
            while (std::getline(fields, field, '|')) {
                field = Trim(field);
                if (first) {
                    part.name = field;
                    first = false;
                    continue;
                }
                const std::vector<std::string> pair = Words(field);
                if (pair.size() == 2 && pair[0] == "program") {
                    // Repeated program or clef fields keep the last one.
                    if (!ToInt(pair[1], &part.program) || part.program < 0 || part.program > 128)
                        return fail("program takes 0 to 128");
                } else if (pair.size() == 2 && pair[0] == "clef" && (pair[1] == "treble" || pair[1] == "bass")) {
                    part.bass = pair[1] == "bass";
                } else {
                    return fail("a part reads: part NAME | program P | clef treble|bass");
                }
            }
            // Names must be non-empty and unique, because note, lyric and dynamic lines find a
            // part by its name.
            if (part.name.empty() || PartIndex(description, part.name) >= 0)
                return fail("a part needs a name of its own");
            description.parts.push_back(part);
        } else if (keyword == "section") {
            SectionDescription section;
            // The last two words are the bounds, and every word before them forms the name,
            // rejoined with single spaces.
            if (words.size() < 3 || !ToInt(words[words.size() - 2], &section.from) || !ToInt(words.back(), &section.to)
                || section.from < 1 || section.to < section.from)
                return fail("a section reads: section NAME FROM TO");
            for (size_t i = 0; i + 2 < words.size(); ++i)
                section.name += (i ? " " : "") + words[i];
            description.sections.push_back(section);
        } else if (keyword == "dynamic") {
            DynamicDescription dynamic;
            static const std::vector<std::string> kMarks = {"pp", "p", "mp", "mf", "f", "ff"};
            // As with sections, the part name is every word before the last two.
            if (words.size() < 3 || !ToInt(words[words.size() - 2], &dynamic.measure) || dynamic.measure < 1)
                return fail("a dynamic reads: dynamic PART MEASURE MARK");
            dynamic.mark = words.back();
            std::string name;
            for (size_t i = 0; i + 2 < words.size(); ++i)
                name += (i ? " " : "") + words[i];
            dynamic.part = PartIndex(description, name);
            if (dynamic.part < 0)
                return fail("no part named " + name);
            bool known = false;
            for (const std::string& mark : kMarks)
                known = known || mark == dynamic.mark;
            if (!known)
                return fail("dynamics are pp, p, mp, mf, f and ff");
            description.dynamics.push_back(dynamic);
        } else if (keyword == "measure") {
            if (description.parts.empty())
                return fail("parts come before the measures");
            if (description.measures.size() >= static_cast<size_t>(kMaxMeasures))
                return fail("at most 400 measures");
            MeasureDescription measure;
            // Gives the new measure one empty note list per part declared so far.
            measure.parts.resize(description.parts.size());
            description.measures.push_back(std::move(measure));
        } else if (keyword == "chord") {
            if (description.measures.empty())
                return fail("a chord belongs to a measure");
            // A later chord line for the same measure replaces this one.
            description.measures.back().chord = rest;
        } else if (keyword == "lyrics") {
            const size_t colon = rest.find(':');
            if (description.measures.empty() || colon == std::string::npos)
                return fail("lyrics read: lyrics PART: SYLLABLES, inside a measure");
            const int part = PartIndex(description, Trim(rest.substr(0, colon)));
            if (part < 0)
                return fail("no part named " + Trim(rest.substr(0, colon)));
            // Syllables attach to the last measure's current notes of that part. A later note line
            // for the part clears them.
            std::vector<NoteToken>& notes = description.measures.back().parts[static_cast<size_t>(part)];
            size_t n = 0;
            for (std::string syllable : Words(rest.substr(colon + 1))) {
                // Rests are skipped, so syllables fall only on notes with pitches.
                while (n < notes.size() && notes[n].pitches.empty())
                    ++n;
                if (n >= notes.size())
                    return fail("more syllables than notes");
                // "_" uses up a note without a syllable. A trailing '-' sets the hyphen flag, but
                // a lone "-" is kept as the syllable.
                if (syllable != "_") {
                    if (syllable.size() > 1 && syllable.back() == '-') {
                        notes[n].hyphen = true;
                        syllable.pop_back();
                    }
                    notes[n].syllable = syllable;
                }
                ++n;
            }
        } else {
            // "PART: NOTES"
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                return fail("unknown line: " + keyword);
            const int part = PartIndex(description, Trim(line.substr(0, colon)));
            if (part < 0)
                return fail("no part named " + Trim(line.substr(0, colon)));
            if (description.measures.empty())
                return fail("notes belong to a measure");
            std::vector<NoteToken>& notes = description.measures.back().parts[static_cast<size_t>(part)];
            // A second note line for the same part in the same measure replaces the first.
            notes.clear();
            int ticks = 0;
            for (const std::string& token : NoteTokens(line.substr(colon + 1))) {
                NoteToken note;
                if (!ParseNote(token, description.key, &note))
                    return fail("not a note: " + token);
                notes.push_back(note);
                ticks += note.ticks;
            }
            // Counted only after every token has parsed.
            if (notes.size() > static_cast<size_t>(kMaxNotesPerMeasure))
                return fail("at most 32 notes in a measure");
            // In 4/4 a measure holds 4 * 192 / 4 = 192 ticks, and "c4/4 d4/4 e4/2" gives 48 + 48 +
            // 96 = 192. In 6/8 it holds 144.
            if (ticks != description.MeasureTicks())
                return fail(
                    "the notes of " + description.parts[static_cast<size_t>(part)].name + " do not fill the measure");
        }
    }
    // Needs at least one part and one measure.
    if (description.parts.empty() || description.measures.empty())
        return fail("a score needs parts and measures");
    // The file's layout counts elements in 16 bits and pages in 8.
    size_t elements = 0;
    for (const MeasureDescription& measure : description.measures)
        for (const std::vector<NoteToken>& notes : measure.parts)
            elements += std::max<size_t>(notes.size(), 1);
    // Rounds up: 10 measures at 4 per line take 3 systems.
    const size_t systems = (description.measures.size() + static_cast<size_t>(description.perLine) - 1)
        / static_cast<size_t>(description.perLine);
    if (elements > 30000 || systems > 255)
        return fail("the score is too large for one file");
    // A part without notes in a measure rests through it.
    for (size_t m = 0; m < description.measures.size(); ++m)
        for (size_t p = 0; p < description.parts.size(); ++p) {
            std::vector<NoteToken>& notes = description.measures[m].parts[p];
            // The filler rest lasts the whole measure and takes the whole-note kind in every
            // meter, 144 ticks in 3/4 for example.
            if (notes.empty()) {
                NoteToken rest;
                rest.ticks = description.MeasureTicks();
                rest.valueKind = 1;
                notes.push_back(rest);
            }
        }
    *out = std::move(description);
    return true;
}

} // namespace scoregen
