// The status-bar and tooltip text of what lies under the pointer.
#pragma once

#include "score/model/scoreservices.h"

namespace common {
class CPieceString;
}

#include <string>

namespace app {

// The texts of the hit's hint ids joined (id 1 is the record's own text),
// in UTF-8; the others come from the program's string cache.
std::string BuildHintText(const score::HitRecord& hit, common::CPieceString& strings);

} // namespace app
