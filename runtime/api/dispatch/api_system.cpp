// The System object: its own rows, the twins of the global commands, the
// scenario entry methods, and the stand-ins of the rows not built yet.
#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/bind/api_stand_in.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/data_root_and_overlay.h"
#include "runtime/api/host/startup_dialog_setting.h"
#include "runtime/core/wipe_text.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/patch_pack_args.h"
#include "runtime/core/run_mode.h"
#include "runtime/media/media_folders.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_startup.h"
#include "runtime/core/debug_log.h"
#include "runtime/storage/data_root.h"
#include "runtime/storage/pack_naming.h"

namespace torvex {
namespace {

bool SetStartupScript(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setStartupScript requires 1 argument (script name)");
  const bool ok = SetStartupScriptName(c.Text(0));
  return c.Ok(ok ? "System.setStartupScript ok" : "System.setStartupScript ignored (too long or control characters)");
}

bool SetStartupDialogRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setStartupDialog requires 1 argument");
  SetStartupDialog(c.Bool(0, true));
  return c.Ok("System.setStartupDialog ok");
}

bool SetScriptPasswordRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setScriptPassword は引数1つ必要 (password)");
  std::u16string pass = Utf8ToWide(c.Text(0));
  SetScriptPassword(pass);
  WipeWideString(&pass);
  DebugLog("[System] setScriptPassword: パスワード設定完了\n");
  return c.Ok("System.setScriptPassword: ok");
}

bool SetExtension(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setExtension は引数2つ必要 (category, ext)");
  const std::string kind = c.Text(0);
  const std::string ext = c.Text(1);
  SetKindExtension(kind, ext);
  DebugLog("[拡張子設定] " + kind + " = " + GetExtensionFor(kind) + "\n");
  return c.Ok("System.setExtension: " + kind + " = " + ext);
}

bool GetExtension(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.getExtension は引数1つ必要 (category)");
  const std::string kind = c.Text(0);
  return c.Ok("System.getExtension: " + kind + " = " + GetExtensionFor(kind));
}

bool SetFolder(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setFolder は引数2つ必要 (category, path)");
  const std::string kind = c.Text(0);
  const std::string path = torvex::SetFolder(kind, c.Text(1));
  return c.Ok("System.setFolder: " + kind + " = " + path);
}

bool GetFolderRow(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.getFolder は引数1つ必要 (category)");
  const std::string kind = c.Text(0);
  return c.Ok("System.getFolder: " + kind + " = " + GetFolder(kind));
}

bool GetDataRootRow(ApiCall& c) { return c.Ok("System.getDataRoot: " + WideToUtf8(GetDataRootW())); }

// The packs were mounted with the setting that the pre-scan read before any
// script ran; a script can only confirm it.
bool SetPatchPackRow(ApiCall& c) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < c.Count(); ++i) args.push_back(c.Text(i));
  PatchSettings parsed;
  std::string error;
  if (!ParsePatchPackArguments(args, &parsed, &error)) return c.Fail("System.setPatchPack: " + error);
  if (parsed != GetPatchSettings()) {
    return c.Ok("System.setPatchPack: 起動の前の読みと違う値です（引数は文字列だけで書いてください。"
                "起動の後では変えられません）");
  }
  return c.Ok(std::string("System.setPatchPack: ") + (parsed.enabled ? "使う" : "使わない"));
}

bool SetDataRootMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setDataRoot は引数1つ必要 (path)");
  const std::string root = c.Text(0);
  if (!SetDataRootFromScript(root)) return c.Fail("System.setDataRoot: refused");
  return c.Ok("System.setDataRoot: " + root);
}

constexpr ApiMethod kSystemOwn[] = {
    // args: on: bool = true; answer: "System.setStartupDialog ok"; does: the start-up dialog switch, stored only: it
    //   is saved with the settings and written to config.ini when that is in use (a file the game refuses is not, and
    //   is left as it is); the program shows no start-up dialog, so it changes nothing on the screen
    {"setStartupDialog", &SetStartupDialogRow},
    // args: name: text; answer: "System.setStartupScript ok", or "System.setStartupScript ignored (too long or control
    //   characters)"; does: the system script run at start-up
    {"setStartupScript", &SetStartupScript},
    // args: password: text; answer: "System.setScriptPassword: ok"; does: the password that protected scripts are
    //   opened with
    {"setScriptPassword", &SetScriptPasswordRow},
    // args: kind: text, ext: text; answer: "System.setExtension: <kind> = <ext>"; does: the file extension that names
    //   of the kind (such as "bgm" or "se") get when they are written without one
    {"setExtension", &SetExtension},
    // args: kind: text; answer: "System.getExtension: <kind> = <ext>"; does: the extension of the kind
    {"getExtension", &GetExtension},
    // args: kind: text, path: text; answer: "System.setFolder: <kind> = <path>"; does: the folder that names of the
    //   kind are read from
    {"setFolder", &SetFolder},
    // args: kind: text; answer: "System.getFolder: <kind> = <folder>"; does: the folder of the kind
    {"getFolder", &GetFolderRow},
    // args: path: text; answer: "System.setDataRoot: <path>", or "System.setDataRoot: refused"; does: the folder the
    //   game's data is read from; an empty path goes back to the program's folder
    {"setDataRoot", &SetDataRootMethod},
    // args: none; answer: "System.getDataRoot: <path>"; does: the folder the game's data is read from
    {"getDataRoot", &GetDataRootRow},
    // args: setting: text, further: text = none; answer: "System.setPatchPack: 使う" or "System.setPatchPack: 使わない";
    //   does: confirms the patch-pack setting read before the scripts ran; it cannot be changed once the game runs
    {"setPatchPack", &SetPatchPackRow},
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
        SystemPluginMethods(),
        SystemFadeMethods(), SystemMessageWindowActionMethods(), SystemMessageNvlMethods(),
        SystemDialogMethods()}) {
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
