// The "score" value of `mtdtool info --json`.
#include "tools/mtdtool/score_json.h"

#include <iomanip>
#include <ostream>

#include "tools/mtdtool/commands.h"

using score::ScoreModel;

namespace mtdtool {

// Instantiates the template with the Windows-1252 to UTF-8 converter.
void WriteScoreJson(JsonWriter& json, const ScoreModel* model)
{
    WriteScoreValue(json, model, [](std::string_view text) { return Cp1252ToUtf8(text); });
}

void WriteScoreText(const ScoreModel* model, std::ostream& out)
{
    if (model == nullptr) {
        out << "Score data:  none\n";
        return;
    }
    const ScoreModel& m = *model;
    // int{} makes single-byte version fields print as numbers rather than as characters.
    out << "Score data:  version " << int{m.majorVersion} << '.' << int{m.minorVersion} << ", " << m.parts.size()
        << " parts, " << m.measureTable.measures.size() << " measures, " << m.timingSources.size()
        << " timing sources\n";
    // partMenu entry 0 is skipped and the rest are numbered from 1, padded to two columns: a menu
    // of three entries lists parts 1 and 2.
    for (size_t i = 0; i + 1 < m.partMenu.size(); ++i)
        out << "  part " << std::setw(2) << i + 1 << "  " << Cp1252ToUtf8(m.partMenu[i + 1].name) << '\n';
    out << "  layout: " << m.pages.size() << " pages, " << m.systems.size() << " systems, " << m.staves.size()
        << " staves, " << m.layoutMeasures.size() << " measures, " << m.elements.size() << " elements, "
        << m.notes.size() << " notes\n";
    out << "  " << m.sections.size() << " sections, " << m.chords.size() << " chords, " << m.lyricLines.size()
        << " lyric lines, " << m.hotspotDefs.size() << " hot-spot kinds\n";
}

} // namespace mtdtool
