// The status-bar and tooltip text of what lies under the pointer.
#pragma once

#include "score/scoreservices.h"

#include <string>

namespace app {

// The texts of the hit's hint ids joined (id 1 is the record's own text),
// in UTF-8.
std::string BuildHintText(const HitRecord& hit);

} // namespace app
