// Command-line printing: the print engine takes the request here.
#include "app/command_line_print.h"

namespace app {

int RunCommandLinePrint(const CommandLinePrintRequest& request, std::ostream& errors)
{
    if (!request.quiet)
        errors << "Brevilon: printing from the command line is not available yet\n";
    return 1;
}

} // namespace app
