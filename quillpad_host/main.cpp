// quillpad-host: the viewer control's container program.
//   quillpad-host PAGE            a local HTML file or an http(s) address of one
//   quillpad-host FILE.mtd        a document full-page (also an address ending ".mtd")
//   quillpad-host --register      registers the control beside the program
//   quillpad-host --unregister    removes that registration
#include "app/first_paint/first_paint_report.h"
#include "platform/com/com_registry.h"
#include "platform/ui/toolkit_settings.h"
#include "platform/environment.h"
#include "quillpad_host/host_frame.h"
#include "viewer_control/module/quillpad_interfaces.h"

#include <wx/app.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path ModuleBesideProgram()
{
    return platform::Environment::Current().ModuleDir() / quillpad::kModuleFile;
}

// --register and --unregister need no display.
int RunRegistration(const std::string& argument)
{
    std::string error;
    auto result = platform::com::CallModuleExport(
        ModuleBesideProgram(),
        argument == quillpad::kRegisterArgument ? platform::com::kDllRegisterServerName : platform::com::kDllUnregisterServerName,
        &error);
    if (platform::com::Failed(result)) {
        std::fprintf(stderr, "quillpad-host: %s failed (0x%08X)%s%s\n", argument.c_str() + 2,
                     static_cast<unsigned>(result), error.empty() ? "" : ": ", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

namespace quillpad_host {

// Outside the anonymous namespace: the toolkit's macro defines wxGetApp() for it.
class HostApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new quillpad_host::HostFrame();
        frame->Show();
        std::string error;
        if (!frame->LoadPage(argv[1].utf8_string(), &error))
            std::fprintf(stderr, "quillpad-host: %s\n", error.c_str());
        return true;
    }
};

} // namespace quillpad_host

wxIMPLEMENT_APP_NO_MAIN(quillpad_host::HostApp);

int main(int argc, char** argv)
{
    app::TakeFirstPaintReport();
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: quillpad-host PAGE.html | FILE.mtd | ADDRESS | --register | --unregister\n");
        return 2;
    }
    std::string argument = argv[1];
    if (argument == quillpad::kRegisterArgument || argument == quillpad::kUnregisterArgument)
        return RunRegistration(argument);
    platform::ApplyToolkitSettings();
    return wxEntry(argc, argv);
}
