// The System object: its own rows, the twins of the global commands, the
// scenario entry methods, and the stand-ins of the rows not built yet.
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/data_root_and_overlay.h"
#include "runtime/media/media_folders.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/storage/data_root.h"

namespace torvex {
namespace {

bool SetStartupScript(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setStartupScript requires 1 argument (script name)");
  const bool ok = SetStartupScriptName(c.Text(0));
  return c.Ok(ok ? "System.setStartupScript ok" : "System.setStartupScript ignored (too long or control characters)");
}

bool SetExtension(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setExtension は引数2つ必要 (category, ext)");
  const std::string kind = c.Text(0);
  const std::string ext = c.Text(1);
  SetKindExtension(kind, ext);
  return c.Ok("System.setExtension: " + kind + " = " + ext);
}

bool SetFolder(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setFolder は引数2つ必要 (category, path)");
  const std::string kind = c.Text(0);
  const std::string path = c.Text(1);
  SetFolderOfKind(kind, path);
  return c.Ok("System.setFolder: " + kind + " = " + path);
}

bool SetDataRootMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setDataRoot は引数1つ必要 (path)");
  const std::string root = c.Text(0);
  if (!SetDataRootFromScript(root)) return c.Fail("System.setDataRoot: refused");
  return c.Ok("System.setDataRoot: " + root);
}

constexpr ApiMethod kSystemOwn[] = {
    {"setStartupScript", &SetStartupScript},
    {"setExtension", &SetExtension},
    {"setFolder", &SetFolder},
    {"setDataRoot", &SetDataRootMethod},
};

const ApiMethod* FindRow(std::span<const ApiMethod> table, const std::string& method) {
  for (const ApiMethod& row : table) {
    if (row.name == method) return &row;
  }
  return nullptr;
}

}  // namespace

bool SystemApiObject(ApiCall& c) {
  const std::string& method = c.call.method;
  for (std::span<const ApiMethod> table :
       {std::span<const ApiMethod>(kSystemOwn), SystemGlobalTwinMethods(), SystemScenarioEntryMethods(),
        SystemHostMethods(), SystemMessageWindowMethods(), SystemVariableMethods(),
        SystemBranchingMethods(), SystemExitMethods(), SystemVarSnapMethods(), SystemSaveLocationMethods(),
        SystemFadeMethods(), SystemMessageWindowActionMethods(), SystemDialogMethods()}) {
    if (const ApiMethod* row = FindRow(table, method)) return row->fn(c);
  }
  // Rows of later parts of the System object answer through their stand-ins.
  const char* owner = method.starts_with("messageWindow.") ? "System.messageWindow"
                      : method.starts_with("font.")        ? "System.font"
                                                           : "System";
  const ApiStandInObject* stand_in = FindStandInObject(owner);
  return stand_in != nullptr ? AnswerStandIn(*stand_in, c) : c.UnknownMethod();
}

}  // namespace torvex
