// The print service's library (libcups), opened at its first use so that
// start-up never loads it and its chain. Only the calls we make are declared
// here, as the library documents them.
#pragma once

namespace platform {

// One option of a destination: a name and its value.
struct PrintServiceOption {
    char* name;
    char* value;
};

// A printer or class, or a local instance of one, with its options.
struct PrintServiceDestination {
    char* name;
    char* instance; // null for the printer itself
    int isDefault;
    int optionCount;
    PrintServiceOption* options;
};

// The last of the status codes that mean success.
inline constexpr int kPrintServiceLastSuccess = 0x0007;
// The bit of a destination's "printer-type" that marks a printer of another host.
inline constexpr long kPrinterTypeRemote = 0x0002;

// The library's calls. A null connection means the default server.
struct PrintService {
    int (*getDests2)(void* connection, PrintServiceDestination** destinations);
    PrintServiceDestination* (*getNamedDest)(void* connection, const char* name, const char* instance);
    void (*freeDests)(int count, PrintServiceDestination* destinations);
    const char* (*getOption)(const char* name, int count, PrintServiceOption* options);
    int (*lastError)();
};

//! Null when the library or one of its calls is missing. Once opened, the
//! library stays open until the process ends: it keeps per-thread state that
//! closing it would leave dangling.
const PrintService* LoadPrintService();

} // namespace platform
