// The module's four exports, found by name: the class object, whether the
// module may go, and its registration and removal.
#include "fonts/program_fonts.h"
#include "platform/com/com_registry.h"
#include "viewer_control/kept_threads.h"
#include "viewer_control/quillpad_registration.h"
#include "viewer_control/module/quillpad.h"

#include <dlfcn.h>

#include <filesystem>

#define QUILLPAD_EXPORT extern "C" __attribute__((visibility("default")))

using namespace platform::com;

namespace quillpad {

ModuleLockCount& QuillpadModule()
{
    static ModuleLockCount count;
    return count;
}

namespace {

// This module's own file.
std::filesystem::path ModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&QuillpadModule), &info) || !info.dli_fname)
        return {};
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, error);
    return error ? std::filesystem::path() : path;
}

} // namespace

} // namespace quillpad

QUILLPAD_EXPORT HRESULT DllGetClassObject(const Guid& clsid, const Guid& iid, void** object)
{
    return GetClassObjectFor<quillpad::CQuillpad>(clsid, quillpad::kClsidQuillpad, quillpad::QuillpadModule(), iid,
                                                  object);
}

QUILLPAD_EXPORT HRESULT DllCanUnloadNow()
{
    if (quillpad::QuillpadModule().CanUnloadNow() != S_OK)
        return S_FALSE;
    // No control is left, so no download runs: the threads kept for the
    // next one end with the module rather than run on in code let go.
    viewer::EndKeptThreads();
    return S_OK;
}

namespace {

viewer::QuillpadRegistration Registration(std::filesystem::path module)
{
    viewer::QuillpadRegistration registration;
    registration.clsid = quillpad::kClsidQuillpad;
    registration.libid = quillpad::kLibidQuillpad;
    registration.modulePath = std::move(module);
    registration.fontResources = fonts::ProgramFontResource;
    return registration;
}

} // namespace

QUILLPAD_EXPORT HRESULT DllRegisterServer()
{
    std::filesystem::path module = quillpad::ModulePath();
    if (module.empty())
        return SELFREG_E_CLASS;
    return viewer::RegisterQuillpad(Registration(module));
}

QUILLPAD_EXPORT HRESULT DllUnregisterServer()
{
    return viewer::UnregisterQuillpad(Registration(quillpad::ModulePath()));
}
