// The tempo control's position scale: positions from 0 to 6144, 3072 the
// piece's own speed, and the tempo (beats per minute) a position shows for
// the piece's base tempo.
#pragma once

#include <string>

namespace app {

inline constexpr int kTempoPositionMinimum = 0;
inline constexpr int kTempoPositionMaximum = 6144;
inline constexpr int kTempoPositionNormal = 3072;
inline constexpr int kDefaultBaseTempo = 60;

class TempoScale {
public:
    // The base tempo; 0 is never stored (it becomes 60).
    void SetBaseTempo(int tempo) { base_ = tempo == 0 ? kDefaultBaseTempo : tempo; }
    int BaseTempo() const { return base_; }
    void SetRange(int minimum, int maximum)
    {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    int PosToValue(int position) const;
    int ValueToPos(int value);

private:
    int base_ = kDefaultBaseTempo;
    int minimum_ = kTempoPositionMinimum;
    int maximum_ = kTempoPositionMaximum;
};

// The popup slider's label for a position: " -N% " below the middle of the
// range, " +N% " above it, "Default Tempo" at the middle itself.
std::string TempoPopupLabel(int position, int minimum, int maximum);
// The position under x pixels of a popup whose client is `clientWidth` wide
// (6 pixels of it the thumb): x held to the scale, then scaled.
int TempoPopupPositionAt(int x, int clientWidth, int minimum, int maximum);

} // namespace app
