// mtdtool sysinfo: prints the support report (CR LF line ends, as the System
// Information dialog holds it), of this machine or of a system folder tree.
#include "tools/mtdtool/commands.h"

#include "sysinfo/fact_source.h"
#include "sysinfo/report_builder.h"

#include <filesystem>
#include <ostream>

namespace mtdtool {

int RunSysinfo(const CommandContext& context)
{
    const Command* self = nullptr;
    for (const Command& command : Commands()) {
        if (command.name == "sysinfo")
            self = &command;
    }
    std::filesystem::path root = "/";
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        if (context.args[i] == "--root" && i + 1 < context.args.size()) {
            root = std::filesystem::path(context.args[++i]);
        } else {
            return UsageError(*self, context.err, "unexpected argument '" + std::string(context.args[i]) + "'");
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        context.err << "mtdtool sysinfo: " << root.string() << " is no folder\n";
        return kExitFailed;
    }
    sysinfo::SystemFactSource facts(root);
    std::string report;
    sysinfo::BuildReport(report, facts, sysinfo::ReportContext{});
    context.out << report;
    return context.out.good() ? kExitOk : kExitFailed;
}

} // namespace mtdtool
