// A function of a library opened with dlopen, looked up by name.
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `function` to the library's export `name`; false (and null) when the
// library has none of that name.
template <typename Function>
bool BindSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace platform
