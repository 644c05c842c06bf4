// Pointer shape, status-line hint and tooltip state of the score view.
#include "app/hover_hint.h"

#include "app/hint_text.h"

using score::HitRecord;

namespace app {

namespace {

// Index 0 maps to 0, the standard arrow; indexes 1 to 3 map to their cursor resources.
constexpr int kCursorResources[kAppCursorCount] = {0, 143, 140, 132};

} // namespace

int AppCursorResource(int index)
{
    return index >= 0 && index < kAppCursorCount ? kCursorResources[index] : 0;
}

int CursorIndexForHit(const HitRecord* hit)
{
    // Hit kinds outside 1 to 3 fall back to the arrow.
    if (!hit || hit->hitKind < 1 || hit->hitKind >= kAppCursorCount)
        return 0;
    return hit->hitKind;
}

std::string CutTooltipText(const std::string& text)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte starts a character; continuation bytes do not.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Only lead bytes are counted, so the cut lands before the 80th character and never
            // inside one; 100 ASCII letters keep the first 79.
            if (characters == kMaxTooltipCharacters)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

std::string HoverHint::TooltipText(const HitRecord* hit) const
{
    return hit ? CutTooltipText(BuildHintText(*hit, strings_)) : std::string();
}

HoverChange HoverHint::Update(const HitRecord* hit, const std::string& idleText)
{
    HoverChange change;
    change.cursorIndex = CursorIndexForHit(hit);
    if (!hit) {
        // The idle text and tooltip switch-off are sent only once, when a hint was showing;
        // further moves over empty space change only the cursor.
        if (lastHintId_ != 0) {
            lastHintId_ = 0;
            change.setStatus = true;
            change.statusText = idleText;
            change.deactivateTooltip = true;
        }
        return change;
    }
    change.setStatus = true;
    change.statusText = BuildHintText(*hit, strings_);
    // A hint without ids is stored as -1, not 0, so leaving it still restores the idle text.
    const int id = hit->textIds[0] != 0 ? hit->textIds[0] : -1;
    // The tooltip is switched off only when one hint gives way to a different one; moving within
    // the same hint id keeps it live.
    change.deactivateTooltip = id != lastHintId_ && lastHintId_ != 0;
    lastHintId_ = id;
    change.activateTooltip = true;
    return change;
}

} // namespace app
