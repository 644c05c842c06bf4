// The command-line printing ("p FILE" and "pt FILE PRINTER"): the document
// opened without a window and printed, exit code 0 on success and 1 on
// failure. Runs before any window exists.
#pragma once

#include "app/command_line.h"

#include <ostream>

namespace app {

// Prints the request's pages; messages go to `errors` unless it is quiet.
int RunCommandLinePrint(const CommandLinePrintRequest& request, std::ostream& errors);

} // namespace app
