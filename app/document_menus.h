// The menus that follow the open score: its instruments (and the toolbar's
// instrument box), its preset selections, the selections the user saved,
// the recordings it can follow and the MIDI choices of "Play using".
#pragma once

#include "app/commands/frame_ids.h"
#include "app/menu_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace score {
class ScoreModel;
} // namespace score

namespace app {

inline constexpr int kPlayUsingFixedItems = 7;

// One item per part-menu entry (id 1024 + i); greyed without entries, when
// the frame keeps the old items.
MenuModel BuildInstrumentMenu(const score::ScoreModel* model);
// The instrument box's texts: the entries' names, else "No playable data in this file.".
std::vector<std::string> InstrumentBoxTexts(const score::ScoreModel* model);
// The instrument box's item whose text begins with `text` (letter case
// aside), searched from the second item to the last and then the first, as
// the box's own search does; -1 when none does.
int FindInstrumentText(const std::vector<std::string>& items, std::string_view text);
// The part-menu entry a new selection leaves current: when the selection's
// voice mask is applied (0 or more), differs from the previous one and names
// exactly one part, that part's entry (its bit plus one); else -1.
int NarrowedInstrument(int64_t previousMask, int64_t currentMask);

// One item per section (id 2048 + index) with separators where the kind
// changes; the greyed placeholder without sections.
MenuModel BuildPresetMenu(const score::ScoreModel* model);
// The seven fixed items (the three MIDI choices, the CD and audio-file
// choices), then one item per timing source when there are several.
MenuModel BuildPlayUsingMenu(const score::ScoreModel* model);
// "    %s (Track %d)" for the source's first text and its track.
std::string TrackEntryText(const std::string& firstText, int track);

// The saved selections of the loaded score.
class SavedSelectionsMenu {
public:
    SavedSelectionsMenu() { Reset(); }
    // The placeholder only, greyed.
    void Reset();
    // Replaces the placeholder on the first call; the item's command id.
    int Add(const std::string& label, int regionId);
    const MenuModel& Menu() const { return menu_; }

private:
    MenuModel menu_;
};

} // namespace app
