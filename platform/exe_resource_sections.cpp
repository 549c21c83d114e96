// Reserved space for the executable's data resources; filled after the build
// with `objcopy --update-section`. See exe_resources.h for the layout.
#include "platform/exe_resources.h"

// Each section holds its array alone, of exactly kExeResourceCapacity bytes:
// clang's AddressSanitizer would append a guard zone to the array inside the
// section (gcc's leaves these arrays alone and rejects the attribute).
#if defined(__clang__)
#define TORVEX_RESOURCE_SECTION(name) __attribute__((section(name), used, aligned(16), no_sanitize("address")))
#else
#define TORVEX_RESOURCE_SECTION(name) __attribute__((section(name), used, aligned(16)))
#endif

extern "C" {
TORVEX_RESOURCE_SECTION(".torvex_workkey")
const unsigned char g_torvex_workkey_section[torvex::kExeResourceCapacity] = {};
TORVEX_RESOURCE_SECTION(".torvex_allowmods")
const unsigned char g_torvex_allowmods_section[torvex::kExeResourceCapacity] = {};
}
