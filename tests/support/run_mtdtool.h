#pragma once
// Runs an `mtdtool` command line in this process and keeps what it printed.
#include "tools/mtdtool/commands.h"

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct MtdtoolOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

inline MtdtoolOutcome RunMtdtool(const std::vector<std::string>& words)
{
    std::vector<std::string_view> views(words.begin(), words.end());
    std::ostringstream out, err;
    const int status = mtdtool::RunCommandLine(views, out, err);
    return {status, out.str(), err.str()};
}

} // namespace testing_support
