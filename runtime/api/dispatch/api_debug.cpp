// The Debug object: script logging, assertions and traces on the debug
// output, and the debug-tools library's windows, breakpoints and version.
// Every method is suppressed outside the debug run mode.
#include "platform/debug_output.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/plugins/debug_tools_bridge.h"

namespace torvex {
namespace {

bool LogRow(ApiCall& c) {
  if (!c.Has(0)) return c.Fail("Debug.log requires 1 argument");
  const std::string text = c.Text(0);
  DebugOutAuthor("[Script] " + text + "\n");
  return c.Ok("Debug.log: " + text);
}

bool AssertRow(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("Debug.assert requires 2 arguments (condition, message)");
  if (c.Bool(0, true)) return c.Ok("Debug.assert ok");
  const std::string message = c.Text(1);
  DebugOut("[Script ASSERT FAILED] " + message + "\n");
  return c.Fail("Debug.assert FAILED: " + message);
}

// The trace names the call that asked for it; the line prefix of the answer
// says where in the script it stands.
bool TraceRow(ApiCall& c) {
  const std::string trace = "at " + c.call.object + "." + c.call.method;
  DebugOut("[Script TRACE] " + trace + "\n");
  return c.Ok("Debug.trace: " + trace);
}

// A break request for the debugger goes through requestBreak; break itself
// only answers, so a script may leave it in as a marker.
bool BreakRow(ApiCall& c) { return c.Ok("Debug.break"); }

bool InitializeRow(ApiCall& c) {
  // No module instance here: the window handle alone names the main window.
  const bool ok = InitializeDebugTools(nullptr, HostWindow::GetOrActive(), c.Text(0, "data0/scenario"),
                                       c.Text(1, "data0/particle"), c.Text(2, "data0/macro"));
  return ok ? c.Ok("Debug.initialize ok") : c.Fail("Debug.initialize failed (DLL not loaded or not debug mode)");
}

bool ShutdownRow(ApiCall& c) {
  DebugToolsShutdown();
  return c.Ok("Debug.shutdown ok");
}

bool IsAvailableRow(ApiCall& c) { return CanOpenDebugTools() ? c.Ok("Debug available") : c.Fail("Debug not available"); }

bool OpenRow(ApiCall& c) {
  return OpenDebugTools() ? c.Ok("Debug.open ok")
                          : c.Fail("Debug.open failed (not debug mode, distribution build or DLL missing)");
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
    // args: text: text; answer: "Debug.log: <text>"; does: writes the text to the debug output (only in the debug run,
    //   as every Debug method)
    {"log", &LogRow},
    // args: condition: bool, message: text; answer: "Debug.assert ok", or "Debug.assert FAILED: <message>" (a failed
    //   call); does: stops the script with the message when the condition is false
    {"assert", &AssertRow},
    // args: none; answer: "Debug.trace: at Debug.trace"; does: writes where the script is to the debug output
    {"trace", &TraceRow},
    // args: none; answer: "Debug.break"; does: nothing; a mark a script may leave in (requestBreak stops the debugger)
    {"break", &BreakRow},
    // args: scenarioFolder: text = "data0/scenario", particleFolder: text = "data0/particle", macroFolder: text =
    //   "data0/macro"; answer: "Debug.initialize ok", or "Debug.initialize failed (DLL not loaded or not debug mode)"
    //   (a failed call); does: starts the debug tools on the folders
    {"initialize", &InitializeRow},
    // args: none; answer: "Debug.shutdown ok"; does: stops the debug tools
    {"shutdown", &ShutdownRow},
    // args: none; answer: "Debug available", or "Debug not available" (a failed call); does: whether the debug tools
    //   can open
    {"isAvailable", &IsAvailableRow},
    // args: none; answer: "Debug.open ok", or "Debug.open failed (not debug mode, distribution build or DLL missing)"
    //   (a failed call); does: opens the debug tools
    {"open", &OpenRow},
    // args: none; answer: "Debug.showAll ok"; does: shows every debug tool window
    {"showAll", &ShowAllRow},
    // args: none; answer: "Debug.hideAll ok"; does: hides every debug tool window
    {"hideAll", &HideAllRow},
    // args: tool: text; answer: "Debug.show ok"; does: shows the tool window
    {"show", &ShowRow},
    // args: tool: text; answer: "Debug.hide ok"; does: hides the tool window
    {"hide", &HideRow},
    // args: tool: text; answer: "Debug.toggle ok"; does: shows the tool window, or hides it when shown
    {"toggle", &ToggleRow},
    // args: label: text; answer: "ok"; does: the debugger stops when the scenario reaches the label
    {"addBreakpointLabel", &AddBreakpointLabelRow},
    // args: command: text; answer: "ok"; does: the debugger stops when the scenario runs the command
    {"addBreakpointCommand", &AddBreakpointCommandRow},
    // args: none; answer: "ok"; does: removes every breakpoint
    {"clearBreakpoints", &ClearBreakpointsRow},
    // args: none; answer: "ok"; does: asks the debugger to stop here
    {"requestBreak", &RequestBreakRow},
    // args: none; answer: "version: <version>" ("N/A" without one); does: the debug tools' version
    {"version", &VersionRow},
};

}  // namespace

bool DebugApiObject(ApiCall& c) {
  if (!IsDebugMode()) return c.Ok("Debug.* suppressed (Release mode)");
  return RunMethodTable(kDebugMethods, c);
}

}  // namespace torvex
