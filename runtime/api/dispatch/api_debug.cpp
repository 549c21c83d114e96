// The Debug object: the debug-tools library's windows, breakpoints and
// version. Every method is suppressed outside the debug run mode; the
// logging methods answer through the stand-in table until they are built.
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/plugins/debug_tools_bridge.h"

namespace torvex {
namespace {

bool InitializeRow(ApiCall& c) {
  // No module instance here: the window handle alone names the main window.
  const bool ok = InitializeDebugTools(nullptr, HostWindow::GetOrActive(), c.Text(0, "data0/scenario"),
                                       c.Text(1, "data0/particle"), c.Text(2, "data0/macro"));
  return c.Ok(ok ? "Debug.initialize ok" : "Debug.initialize failed (DLL not loaded or not debug mode)");
}

bool ShutdownRow(ApiCall& c) {
  DebugToolsShutdown();
  return c.Ok("Debug.shutdown ok");
}

bool IsAvailableRow(ApiCall& c) { return c.Ok(CanOpenDebugTools() ? "Debug available" : "Debug not available"); }

bool OpenRow(ApiCall& c) {
  return c.Ok(OpenDebugTools() ? "Debug.open ok"
                               : "Debug.open failed (not debug mode, distribution build or DLL missing)");
}

bool ShowAllRow(ApiCall& c) {
  DebugToolsShowAll();
  return c.Ok("Debug.showAll ok");
}

bool HideAllRow(ApiCall& c) {
  DebugToolsHideAll();
  return c.Ok("Debug.hideAll ok");
}

// show, hide and toggle name one tool window.
template <void (*Action)(const std::string&)>
bool ToolWindowRow(ApiCall& c, const char* method) {
  const std::string name = std::string("Debug.") + method;
  if (!c.Has(0)) return c.Fail(name + " requires toolName");
  Action(c.Text(0));
  return c.Ok(name + " ok");
}
bool ShowRow(ApiCall& c) { return ToolWindowRow<&DebugToolsShow>(c, "show"); }
bool HideRow(ApiCall& c) { return ToolWindowRow<&DebugToolsHide>(c, "hide"); }
bool ToggleRow(ApiCall& c) { return ToolWindowRow<&DebugToolsToggle>(c, "toggle"); }

bool AddBreakpointLabelRow(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("requires label");
  DebugToolsAddBreakpointLabel(c.Text(0));
  return c.Ok("ok");
}

bool AddBreakpointCommandRow(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("requires command");
  DebugToolsAddBreakpointCommand(c.Text(0));
  return c.Ok("ok");
}

bool ClearBreakpointsRow(ApiCall& c) {
  DebugToolsClearBreakpoints();
  return c.Ok("ok");
}

bool RequestBreakRow(ApiCall& c) {
  DebugToolsRequestBreak();
  return c.Ok("ok");
}

bool VersionRow(ApiCall& c) {
  return c.Ok("version: " + (DebugToolsHasVersion() ? GetDebugToolsVersion() : std::string("N/A")));
}

constexpr ApiMethod kDebugMethods[] = {
    {"initialize", &InitializeRow},
    {"shutdown", &ShutdownRow},
    {"isAvailable", &IsAvailableRow},
    {"open", &OpenRow},
    {"showAll", &ShowAllRow},
    {"hideAll", &HideAllRow},
    {"show", &ShowRow},
    {"hide", &HideRow},
    {"toggle", &ToggleRow},
    {"addBreakpointLabel", &AddBreakpointLabelRow},
    {"addBreakpointCommand", &AddBreakpointCommandRow},
    {"clearBreakpoints", &ClearBreakpointsRow},
    {"requestBreak", &RequestBreakRow},
    {"version", &VersionRow},
};

}  // namespace

bool DebugApiObject(ApiCall& c) {
  if (!IsDebugMode()) return c.Ok("Debug.* suppressed (Release mode)");
  return RunMethodTableOrStandIn(kDebugMethods, c);
}

}  // namespace torvex
