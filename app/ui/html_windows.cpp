// Loading the module of the windows that show HTML.
#include "app/ui/html_windows.h"

#include "platform/environment.h"

#include <wx/module.h>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace app {

namespace {

constexpr const char* kModuleFile = "vlhtmlwin.so";

struct Loaded {
    HtmlWindows* windows = nullptr;
    std::string error;
};

// The toolkit modules started for the libraries loaded with the module.
std::vector<std::unique_ptr<wxModule>>& StartedModules()
{
    static std::vector<std::unique_ptr<wxModule>> started;
    return started;
}

// Starts the toolkit modules (the HTML tag handlers among them) of the
// classes registered since `before`: those of the libraries just loaded,
// which the toolkit's own start-up never saw. They are left out of the
// toolkit's list, which would end them as modules it never started, and
// are ended by EndHtmlWindows.
void StartModulesSince(const wxClassInfo* before)
{
    for (const wxClassInfo* info = wxClassInfo::GetFirst(); info && info != before; info = info->GetNext()) {
        if (!info->IsKindOf(wxCLASSINFO(wxModule)) || !info->IsDynamic())
            continue;
        std::unique_ptr<wxModule> module(static_cast<wxModule*>(info->CreateObject()));
        if (module && module->Init())
            StartedModules().push_back(std::move(module));
    }
}

Loaded Load()
{
    const std::filesystem::path path = platform::Environment::Current().ModuleDir() / kModuleFile;
    const wxClassInfo* before = wxClassInfo::GetFirst();
    ::dlerror();
    // Kept for the life of the process: its windows and the toolkit's HTML
    // classes it registered stay in use.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = ::dlerror();
        return {nullptr, reason ? reason : path.string() + ": cannot be opened"};
    }
    StartModulesSince(before);
    auto entry = reinterpret_cast<VelmoraHtmlWindowsFunction>(::dlsym(library, VELMORA_HTML_WINDOWS_ENTRY));
    HtmlWindows* windows = entry ? entry(HtmlWindows::kVersion) : nullptr;
    if (!windows)
        return {nullptr, path.string() + (entry ? ": made for another version of the program" : ": not the HTML windows module")};
    return {windows, {}};
}

} // namespace

HtmlWindows* LoadHtmlWindows(std::string* error)
{
    static const Loaded loaded = Load();
    if (!loaded.windows && error)
        *error = loaded.error;
    return loaded.windows;
}

void EndHtmlWindows()
{
    std::vector<std::unique_ptr<wxModule>>& started = StartedModules();
    for (auto module = started.rbegin(); module != started.rend(); ++module)
        (*module)->Exit();
    started.clear();
}

} // namespace app
