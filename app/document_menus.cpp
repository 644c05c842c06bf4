// Menus built from the open score.
#include "app/document_menus.h"

#include "app/commands/frame_ids.h"
#include "platform/ascii_text.h"
#include "platform/cp1252.h"
#include "platform/resources.h"
#include "score/model/scoremodel.h"
#include "score/model/scoreservices.h"

#include <cstdio>

using score::NextSectionName;
using score::ScoreModel;
using score::TimingSource;

namespace app {

MenuModel BuildInstrumentMenu(const ScoreModel* model)
{
    MenuModel menu;
    if (!model || model->partMenu.empty()) {
        menu.enabled = false;
        return menu;
    }
    const int last = kCmdInstrumentLast - kCmdInstrumentFirst;
    // Entries past the last instrument command get no item; names are converted from the score's
    // CP1252 text.
    for (size_t i = 0; i < model->partMenu.size() && static_cast<int>(i) <= last; ++i)
        menu.Append(kCmdInstrumentFirst + static_cast<int>(i), platform::Cp1252ToUtf8(model->partMenu[i].name));
    return menu;
}

std::vector<std::string> InstrumentBoxTexts(const ScoreModel* model)
{
    std::vector<std::string> texts;
    // Taken from the menu so the box lists exactly what the menu does.
    const MenuModel menu = BuildInstrumentMenu(model);
    for (const MenuItemModel& item : menu.Items())
        texts.push_back(item.label);
    if (texts.empty())
        texts.push_back(platform::ResourceText(platform::kIdsNoPlayableData));
    return texts;
}

int FindInstrumentText(const std::vector<std::string>& items, std::string_view text)
{
    const int count = static_cast<int>(items.size());
    // step % count visits 1, 2, …, count-1 and then 0; with three items the order is 1, 2, 0. An
    // empty list skips the loop, so there is no division by zero.
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (platform::ascii::StartsWithNoCase(items[static_cast<size_t>(index)], text))
            return index;
    }
    return -1;
}

int NarrowedInstrument(int64_t previousMask, int64_t currentMask)
{
    if (currentMask < 0 || currentMask == previousMask)
        return -1;
    const auto bits = static_cast<uint64_t>(currentMask);
    // bits & (bits - 1) clears the lowest set bit, so it is zero only for a single bit. A mask of
    // 0b100 names part 2 and gives entry 3.
    if (bits == 0 || (bits & (bits - 1)) != 0)
        return -1;
    int part = 0;
    while (!(bits & (uint64_t{1} << part)))
        ++part;
    return part + 1;
}

MenuModel BuildPresetMenu(const ScoreModel* model)
{
    MenuModel menu;
    if (model) {
        int index = 0;
        // A first call with true comes before the walk. Each later call that yields 1 adds one
        // item, and the walk stops early once an id would pass kCmdSelectionLast.
        NextSectionName(model, true, nullptr, &index, nullptr);
        std::string name;
        bool separator = false;
        while (NextSectionName(model, false, &name, &index, &separator) == 1) {
            if (kCmdSelectionFirst + index > kCmdSelectionLast)
                break;
            if (separator)
                menu.AppendSeparator();
            menu.Append(kCmdSelectionFirst + index, platform::Cp1252ToUtf8(name));
        }
    }
    if (menu.Empty()) {
        // The "pas" placeholder keeps the submenu from being empty; both it and the menu are
        // greyed.
        menu.Append(kCmdPlaceholderSelection, "pas").enabled = false;
        menu.enabled = false;
    }
    return menu;
}

std::string TrackEntryText(const std::string& firstText, int track)
{
    char text[512];
    // The string-table format receives the text and the track; snprintf cuts output longer than
    // 511 characters.
    std::snprintf(
        text, sizeof text, platform::ResourceText(platform::kIdsTrackEntry).c_str(), firstText.c_str(), track);
    return text;
}

MenuModel BuildPlayUsingMenu(const ScoreModel* model)
{
    MenuModel menu;
    menu.AppendCheck(kCmdPlaySourceFirst, "C&hosen Instrument", false, "Play the chosen instrument with MIDI");
    menu.AppendCheck(kCmdPlaySourceFirst + 1, "&Other Instruments", false, "Play every instrument but the chosen one");
    menu.AppendCheck(kCmdPlaySourceFirst + 2, "&All Instruments", false, "Play every instrument with MIDI");
    menu.AppendSeparator();
    // Ticked while their player follows the piece.
    menu.AppendCheck(kCmdAudioCd, "Audio &CD...", false, "Follow the piece's recording on an audio CD");
    menu.AppendCheck(kCmdDigitalAudioFile, "&Digital Audio File...", false, "Follow a recording in an audio file");
    menu.AppendCheck(kCmdWatchForCds, "&Watch for Audio CDs", false, "Look for the piece's CD when a disc is inserted");
    // Without a score the seven fixed items are still built, but the menu is greyed.
    menu.enabled = model != nullptr;
    if (model && model->timingSources.size() > 1) {
        for (size_t i = 0; i < model->timingSources.size(); ++i) {
            // Recording ids run from kCmdFirstRecording up to kCmdPlaySourceLast; sources beyond
            // that get no item.
            const int id = kCmdFirstRecording + static_cast<int>(i);
            if (id > kCmdPlaySourceLast)
                break;
            const TimingSource& source = model->timingSources[i];
            menu.AppendCheck(id, TrackEntryText(platform::Cp1252ToUtf8(source.firstText), source.sourceValue), false);
        }
    }
    return menu;
}

void SavedSelectionsMenu::Reset()
{
    menu_ = MenuModel();
    menu_.Append(kCmdPlaceholderSelection, "pas").enabled = false;
    menu_.enabled = false;
}

int SavedSelectionsMenu::Add(const std::string& label, int regionId)
{
    // Only a placeholder at the front is removed, so later calls just append and the menu stays
    // enabled.
    if (!menu_.Empty() && menu_.Items().front().id == kCmdPlaceholderSelection) {
        menu_.Items().erase(menu_.Items().begin());
        menu_.enabled = true;
    }
    // The id shares the range of the preset items, offset by the region id.
    const int id = kCmdSelectionFirst + regionId;
    menu_.Append(id, label);
    return id;
}

} // namespace app
