// The "score" value of `mtdtool info --json`.
#include "tools/mtdtool/score_json.h"

#include "tools/mtdtool/commands.h"

namespace mtdtool {

void WriteScoreJson(JsonWriter& json, const ScoreModel* model) {
  WriteScoreValue(json, model, [](std::string_view text) { return Cp1252ToUtf8(text); });
}

}  // namespace mtdtool
