// Reserved space for the executable's data resources; filled after the build
// with `objcopy --update-section`. See exe_resources.h for the layout.
#include "platform/exe_resources.h"

extern "C" {
__attribute__((section(".torvex_workkey"), used, aligned(16)))
const unsigned char g_torvex_workkey_section[torvex::kExeResourceCapacity] = {};
__attribute__((section(".torvex_allowmods"), used, aligned(16)))
const unsigned char g_torvex_allowmods_section[torvex::kExeResourceCapacity] = {};
}
