// Character codes of the notation font Cantrel (8-bit, symbol charset), in the
// conventional layout of 8-bit music fonts. One em is the height of a
// five-line staff (four staff spaces). Where a symbol's baseline sits:
//   noteheads, notes, accidentals, dots: the note's line or space
//   clefs: the line the clef names (G: second line, F: fourth, C: middle)
//   rests, common and cut time: the middle line
//   time-signature digits: centred on the baseline (two spaces tall)
//   flags: the end of the stem, whose right edge is x = 0
//   dynamics and other marks: their own baseline
#pragma once

#include <cstdint>

namespace cantrel {

inline constexpr const char* kFace = "Cantrel";

inline constexpr uint8_t kTrebleClef = 0x26;   // '&'
inline constexpr uint8_t kBassClef = 0x3F;     // '?'
inline constexpr uint8_t kAltoClef = 0x42;     // 'B'
inline constexpr uint8_t kSharp = 0x23;        // '#'
inline constexpr uint8_t kFlat = 0x62;         // 'b'
inline constexpr uint8_t kNatural = 0x6E;      // 'n'
inline constexpr uint8_t kDoubleSharp = 0xDC;
inline constexpr uint8_t kDoubleFlat = 0xBA;
inline constexpr uint8_t kNoteheadBlack = 0xCF;
inline constexpr uint8_t kNoteheadHalf = 0xFA;
inline constexpr uint8_t kWholeNote = 0x77;    // 'w'
inline constexpr uint8_t kQuarterNoteUp = 0x71; // 'q'
inline constexpr uint8_t kHalfNoteUp = 0x68;   // 'h'
inline constexpr uint8_t kEighthNoteUp = 0x65; // 'e'
inline constexpr uint8_t kSixteenthNoteUp = 0x78; // 'x'
inline constexpr uint8_t kFlag8thUp = 0x6A;    // 'j'
inline constexpr uint8_t kFlag16thUp = 0x52;   // 'R'
inline constexpr uint8_t kFlag8thDown = 0x4A;  // 'J'
inline constexpr uint8_t kFlag16thDown = 0x4B; // 'K'
inline constexpr uint8_t kWholeRest = 0xB7;
inline constexpr uint8_t kHalfRest = 0xEE;
inline constexpr uint8_t kQuarterRest = 0xCE;
inline constexpr uint8_t kEighthRest = 0xE4;
inline constexpr uint8_t kSixteenthRest = 0xC5;
inline constexpr uint8_t kDigitZero = 0x30;    // '0' to '9'
inline constexpr uint8_t kCommonTime = 0x63;   // 'c'
inline constexpr uint8_t kCutTime = 0x43;      // 'C'
inline constexpr uint8_t kPiano = 0x70;        // 'p'
inline constexpr uint8_t kMezzo = 0x6D;        // 'm'
inline constexpr uint8_t kForte = 0x66;        // 'f'
inline constexpr uint8_t kSforzandoS = 0x73;   // 's'
inline constexpr uint8_t kSforzandoZ = 0x7A;   // 'z'
inline constexpr uint8_t kRinforzando = 0x72;  // 'r'
inline constexpr uint8_t kPianissimo = 0xB9;
inline constexpr uint8_t kFortissimo = 0xC4;
inline constexpr uint8_t kMezzoPiano = 0x50;   // 'P'
inline constexpr uint8_t kMezzoForte = 0x46;   // 'F'
inline constexpr uint8_t kSforzando = 0xA7;
inline constexpr uint8_t kDot = 0x2E;          // '.'
inline constexpr uint8_t kStaccato = 0x6B;     // 'k'
inline constexpr uint8_t kAccent = 0x3E;       // '>'
inline constexpr uint8_t kFermataAbove = 0x55; // 'U'
inline constexpr uint8_t kFermataBelow = 0x75; // 'u'
inline constexpr uint8_t kTrill = 0xD9;
inline constexpr uint8_t kSegno = 0x25;        // '%'
inline constexpr uint8_t kCoda = 0xDE;
inline constexpr uint8_t kPedal = 0xA1;
inline constexpr uint8_t kPedalUp = 0x2A;      // '*'

} // namespace cantrel
