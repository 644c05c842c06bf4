// Hint texts of hot spots.
#include "app/hint_text.h"

#include "common/piece_string.h"
#include "platform/cp1252.h"

using score::HitRecord;
using score::kHintTextArgument;
using score::kMaxHintIds;

namespace app {

std::string BuildHintText(const HitRecord& hit, common::CPieceString& strings)
{
    std::string text;
    // Ids are read until the first 0 and at most kMaxHintIds + 1 of them; the argument id inserts
    // the record's own text converted from CP1252, and ids below the cache's base id are skipped.
    for (int i = 0; i <= kMaxHintIds && hit.textIds[i] != 0; ++i) {
        if (hit.textIds[i] == kHintTextArgument)
            text += platform::Cp1252ToUtf8(hit.textArgument);
        else if (static_cast<unsigned>(hit.textIds[i]) >= strings.BaseId())
            text += strings.Get(static_cast<unsigned>(hit.textIds[i]));
    }
    return text;
}

} // namespace app
