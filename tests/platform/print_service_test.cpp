// The print service's library: opened once and kept open for the process,
// and our declarations of its structures laid out as the library lays out its own.
#include "platform/print_service.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <dlfcn.h>

#if __has_include(<cups/cups.h>)
#include <cups/cups.h>

static_assert(sizeof(platform::PrintServiceOption) == sizeof(cups_option_t));
static_assert(offsetof(platform::PrintServiceOption, value) == offsetof(cups_option_t, value));
static_assert(sizeof(platform::PrintServiceDestination) == sizeof(cups_dest_t));
static_assert(offsetof(platform::PrintServiceDestination, instance) == offsetof(cups_dest_t, instance));
static_assert(offsetof(platform::PrintServiceDestination, isDefault) == offsetof(cups_dest_t, is_default));
static_assert(offsetof(platform::PrintServiceDestination, optionCount) == offsetof(cups_dest_t, num_options));
static_assert(offsetof(platform::PrintServiceDestination, options) == offsetof(cups_dest_t, options));
static_assert(platform::kPrintServiceLastSuccess == IPP_STATUS_OK_EVENTS_COMPLETE);
static_assert(platform::kPrinterTypeRemote == CUPS_PRINTER_REMOTE);
#endif

namespace {

TEST(PrintService, IsOpenedOnceAndKeptForTheProcess)
{
    const platform::PrintService* service = platform::LoadPrintService();
    if (!service)
        GTEST_SKIP() << "the print service library is not installed";
    EXPECT_EQ(platform::LoadPrintService(), service);
    void* stillLoaded = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(stillLoaded, nullptr);
    if (stillLoaded)
        ::dlclose(stillLoaded);

    // A call that needs no server reads our options as the library lays them
    // out; sorted by name, as the library keeps them and searches them.
    char media[] = "media", a4[] = "iso_a4_210x297mm", sides[] = "sides", twoSided[] = "two-sided-long-edge";
    platform::PrintServiceOption options[] = {{media, a4}, {sides, twoSided}};
    EXPECT_STREQ(service->getOption("media", 2, options), a4);
    EXPECT_STREQ(service->getOption("sides", 2, options), twoSided);
    EXPECT_EQ(service->getOption("copies", 2, options), nullptr);
}

} // namespace
