// Font availability that takes every face as usable: for reading a score's
// name, record or validity, where asking the system about every face of
// every file would only cost time.
#pragma once

#include "score/fonts/fonttable.h"

namespace library {

class AnyFaceUsable : public score::FontAvailability {
public:
    bool IsUsable(const char*) override { return true; }
    bool AddInstalled(const char*) override { return true; }
};

} // namespace library
