// Hint texts of hot spots.
#include "app/hint_text.h"

#include "platform/cp1252.h"
#include "platform/resources.h"

namespace app {

std::string BuildHintText(const HitRecord& hit)
{
    std::string text;
    for (int i = 0; i <= kMaxHintIds && hit.textIds[i] != 0; ++i) {
        if (hit.textIds[i] == kHintTextArgument) {
            text += platform::Cp1252ToUtf8(hit.textArgument);
        } else if (const char* part = platform::ResourceString(hit.textIds[i])) {
            text += part;
        }
    }
    return text;
}

} // namespace app
