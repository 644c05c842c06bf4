// The module's four exports, found by name: the class object, whether the
// module may go, and its registration and removal.
#include "platform/com/com_registry.h"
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
    return quillpad::QuillpadModule().CanUnloadNow();
}

QUILLPAD_EXPORT HRESULT DllRegisterServer()
{
    std::filesystem::path module = quillpad::ModulePath();
    if (module.empty())
        return SELFREG_E_CLASS;
    const Guid& clsid = quillpad::kClsidQuillpad;
    HRESULT result = RegisterClassModule(clsid, "Velmora Viewer", module);
    if (Failed(result))
        return result;
    for (HRESULT step : {RegisterProgId("Velmora.Quillpad.1", "Velmora Viewer", clsid),
                         RegisterProgId("Velmora.Quillpad", "Velmora Viewer", clsid, "Velmora.Quillpad.1"),
                         RegisterProgId("Velmora.DetectVL.2", "Velmora Viewer", clsid),
                         RegisterProgId("Velmora.DetectVL", "Velmora Viewer", clsid, "Velmora.DetectVL.2"),
                         RegisterContentType(quillpad::kContentType, ".mtd", clsid)}) {
        if (Failed(step))
            return step;
    }
    return S_OK;
}

QUILLPAD_EXPORT HRESULT DllUnregisterServer()
{
    const Guid& clsid = quillpad::kClsidQuillpad;
    HRESULT result = UnregisterClassModule(clsid);
    for (const char* progId : {"Velmora.Quillpad.1", "Velmora.Quillpad", "Velmora.DetectVL.2", "Velmora.DetectVL"})
        UnregisterProgId(progId, clsid);
    UnregisterContentType(quillpad::kContentType, clsid);
    return result;
}
