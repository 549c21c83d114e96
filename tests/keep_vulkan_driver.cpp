// Linked into the test programs of sanitizer builds. The Vulkan loader
// unloads the driver before LeakSanitizer reads the leak stacks, which then
// name no module that tests/lsan.supp could match; a driver opened here
// with RTLD_NODELETE stays mapped, so its own leaks are named and suppressed.
#include <dlfcn.h>

namespace {

const bool g_driver_kept = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;

}  // namespace
