// Opening the print service's library once for the process.
#include "platform/print_service.h"

#include "platform/library_symbol.h"

#include <dlfcn.h>

namespace platform {

const PrintService* LoadPrintService()
{
    static const PrintService* const service = []() -> const PrintService* {
        void* library = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static PrintService bound;
        const bool complete = BindSymbol(library, "cupsGetDests2", bound.getDests2)
            && BindSymbol(library, "cupsGetNamedDest", bound.getNamedDest)
            && BindSymbol(library, "cupsFreeDests", bound.freeDests)
            && BindSymbol(library, "cupsGetOption", bound.getOption)
            && BindSymbol(library, "cupsLastError", bound.lastError);
        // Left open all the same: its initialisers may already have set up
        // per-thread state.
        return complete ? &bound : nullptr;
    }();
    return service;
}

} // namespace platform
