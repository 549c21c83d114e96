// The Debug object: initialize binds the debug-tools library and hands it the
// variable callbacks; the other methods answer through the stand-in table
// until the tools' bridge is built.
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/run_mode.h"
#include "runtime/plugins/debug_tools_bridge.h"

namespace torvex {
namespace {

bool InitializeRow(ApiCall& c) {
  if (!IsDebugMode()) return c.Ok("Debug.* suppressed (Release mode)");
  const bool ok = InitializeDebugTools(c.Text(0, "data0/scenario"), c.Text(1, "data0/particle"),
                                       c.Text(2, "data0/macro"));
  return c.Ok(ok ? "Debug.initialize ok" : "Debug.initialize failed (DLL not loaded or not debug mode)");
}

constexpr ApiMethod kDebugMethods[] = {
    {"initialize", &InitializeRow},
};

}  // namespace

bool DebugApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kDebugMethods, c); }

}  // namespace torvex
