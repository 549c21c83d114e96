// A plug-in that announces itself as "kastest" of kind "kas"; tests copy it
// under other file names to see the loader accept or refuse it. Built also
// without its information export (TEST_PLUGIN_NO_INFO).
#include <cstdlib>

#include "plugin/include/torvex_plugin_info.h"

namespace {

const TorvexPluginInfo kInfo = {56, 1, 0x01010000u, 0x01000000u, "kastest", "kas", "test plug-in", nullptr, 0, 0};

// Marks the process as soon as the library is mapped, so tests can tell
// whether a refused copy ever ran code.
__attribute__((constructor)) void MarkLoaded() { setenv("TORVEX_TEST_PLUGIN_RAN", "1", 1); }

}  // namespace

#ifndef TEST_PLUGIN_NO_INFO
extern "C" __attribute__((visibility("default"))) const TorvexPluginInfo* TorvexPlugin_GetInfo(void) {
  return &kInfo;
}
#endif
