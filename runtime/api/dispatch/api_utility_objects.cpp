// Four small objects: InputUtility, VersionDialog, Text and Storages.
#include <map>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/data_root_and_overlay.h"
#include "runtime/core/localization.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/input/input_manager.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

// ---- InputUtility ----

bool IsLongPress(ApiCall& c) {
  if (c.Count() != 3) return c.Fail("InputUtility.isLongPress requires 3 arguments (pressed, pressTime, thresholdSec)");
  const bool pressed = c.Bool(0, false);
  const float time = static_cast<float>(c.Real(1, 0));
  const float threshold = static_cast<float>(c.Real(2, 0.5));
  return c.Ok(std::string("InputUtility.isLongPress -> ") + TrueFalse(input_utility::IsLongPress(pressed, time, threshold)));
}

bool IsDoubleClick(ApiCall& c) {
  if (c.Count() != 3) {
    return c.Fail("InputUtility.isDoubleClick requires 3 arguments (lastClickTime, nowTime, intervalSec)");
  }
  const float last = static_cast<float>(c.Real(0, 0));
  const float now = static_cast<float>(c.Real(1, 0));
  const float interval = static_cast<float>(c.Real(2, 0.3));
  return c.Ok(std::string("InputUtility.isDoubleClick -> ") + TrueFalse(input_utility::IsDoubleClick(last, now, interval)));
}

bool SetRemap(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("InputUtility.setRemap requires 2 arguments (actionId, keyOrButton)");
  input_utility::SetRemap(c.Int(0, -1), c.Int(1, -1));
  return c.Ok("InputUtility.setRemap ok");
}

bool GetRemap(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("InputUtility.getRemap requires 1 argument (actionId)");
  return c.Ok("InputUtility.getRemap -> " + std::to_string(input_utility::GetRemap(c.Int(0, -1))));
}

bool GetTextBufferMethod(ApiCall& c) {
  return c.Ok("InputUtility.getTextBuffer -> '" + WideToUtf8(GetTextBuffer()) + "'");
}

constexpr ApiMethod kInputUtility[] = {
    // args: pressed: bool = false, pressTime: real = 0, thresholdSec: real = 0.5; answer: "InputUtility.isLongPress ->
    //   <true|false>"; does: tells whether a press held for pressTime seconds is a long press: pressed and pressTime >=
    //   thresholdSec
    {"isLongPress", &IsLongPress},
    // args: lastClickTime: real = 0, nowTime: real = 0, intervalSec: real = 0.3; answer: "InputUtility.isDoubleClick ->
    //   <true|false>"; does: tells whether a click at nowTime makes a double click with the one at lastClickTime:
    //   nowTime - lastClickTime <= intervalSec
    {"isDoubleClick", &IsDoubleClick},
    // args: actionId: int = -1, keyOrButton: int = -1; answer: "InputUtility.setRemap ok"; does: maps the action to the
    //   key or button code, replacing its earlier one
    {"setRemap", &SetRemap},
    // args: actionId: int = -1; answer: "InputUtility.getRemap -> <code>"; does: the key or button code mapped to the
    //   action; -1 when it has none
    {"getRemap", &GetRemap},
    // args: none; answer: "InputUtility.getTextBuffer -> '<text>'"; does: the text typed into the input buffer so far
    {"getTextBuffer", &GetTextBufferMethod},
};

// ---- Text ----

bool SetLanguageMethod(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Text.setLanguage requires (langId)");
  SetLanguage(c.Text(0));
  return c.Ok("Text.setLanguage ok");
}

bool SetFallback(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("Text.setFallback requires (langId)");
  SetFallbackLanguage(c.Text(0));
  return c.Ok("Text.setFallback ok");
}

bool Load(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Text.load requires (langId, path)");
  return c.Ok("Text.load " + std::to_string(LoadLanguageTable(c.Text(0), c.Text(1))));
}

bool LoadText(ApiCall& c) {
  if (c.Count() < 2) return c.Fail("Text.loadText requires (langId, text)");
  return c.Ok("Text.loadText " + std::to_string(LoadLocalizationTable(c.Text(0), c.Text(1))));
}

bool Set(ApiCall& c) {
  if (c.Count() < 3) return c.Fail("Text.set requires (langId, key, value)");
  SetLocalizedText(c.Text(0), c.Text(1), c.Text(2));
  return c.Ok("Text.set ok");
}

bool UtilityClear(ApiCall& c) {
  ClearLocalization();
  return c.Ok("Text.clear ok");
}

constexpr ApiMethod kText[] = {
    // args: langId: text; answer: "Text.setLanguage ok"; does: chooses the language whose table answers the text keys
    {"setLanguage", &SetLanguageMethod},
    // args: langId: text; answer: "Text.setFallback ok"; does: chooses the language whose table answers a key the
    //   current language lacks
    {"setFallback", &SetFallback},
    // args: langId: text, path: text; answer: "Text.load <n>"; does: reads the language table of langId from the file
    //   (packs first); n is the number of entries read, 0 when the file is not found
    {"load", &Load},
    // args: langId: text, text: text; answer: "Text.loadText <n>"; does: reads key and value lines from the text into
    //   the table of langId; n is the number of entries read
    {"loadText", &LoadText},
    // args: langId: text, key: text, value: text; answer: "Text.set ok"; does: sets one key of the table of langId
    {"set", &Set},
    // args: none; answer: "Text.clear ok"; does: empties every language table
    {"clear", &UtilityClear},
};

// ---- Storages ----

bool AddAutoPath(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Storages.addAutoPath requires 1 argument");
  const std::string path = c.Text(0);
  StorageResolver::Instance().AddAutoPath(path);
  return c.Ok("AddAutoPath: " + path);
}

bool ClearAutoPath(ApiCall& c) {
  StorageResolver::Instance().ClearAutoPaths();
  return c.Ok("Auto paths cleared");
}

// A running scenario follows the new folder: its texts are swapped in at its
// next command, the text on screen and the backlog at once.
bool UtilitySetOverlay(ApiCall& c) {
  const std::string old_folder = GetOverlayDir();
  SetOverlayFolder(c.Text(0));
  const std::string new_folder = GetOverlayDir();
  ScenarioScriptEngine* scenario = EngineOf(c).scenarioEngine;
  if (new_folder != old_folder && scenario != nullptr && scenario->running && !scenario->scriptPath.empty()) {
    scenario->OnLanguageChanged(old_folder, new_folder);
  }
  return c.Ok("SetOverlay: " + new_folder);
}

bool IsExistentStorage(ApiCall& c) {
  const std::string path = c.Text(0);
  std::string found;
  return c.Bare(!path.empty() && StorageResolver::Instance().ResolvePath(path, &found) ? "1" : "0");
}

constexpr ApiMethod kStorages[] = {
    // args: path: text; answer: "AddAutoPath: <path>"; does: adds a folder that file names are also looked for in
    {"addAutoPath", &AddAutoPath},
    // args: none; answer: "Auto paths cleared"; does: forgets the folders of addAutoPath
    {"clearAutoPath", &ClearAutoPath},
    // args: folder: text; answer: "SetOverlay: <folder>"; does: the folder whose files stand in for the game's own (a
    //   language's pictures, for example)
    {"setOverlay", &UtilitySetOverlay},
    // args: path: text; answer: "1" or "0"; does: whether the file exists, in the packs or on disk
    {"isExistentStorage", &IsExistentStorage},
};

}  // namespace

bool InputUtilityApiObject(ApiCall& c) { return RunMethodTable(kInputUtility, c); }
bool TextApiObject(ApiCall& c) { return RunMethodTable(kText, c); }
bool StoragesApiObject(ApiCall& c) { return RunMethodTable(kStorages, c); }

bool VersionDialogApiObject(ApiCall& c) {
  std::vector<std::string> args;
  for (const ScriptArg& arg : c.call.args) args.push_back(arg.ToText());
  std::string answer;
  if (!VersionDialogCommand(c.call.method, args, &answer)) return c.UnknownMethod();
  return c.Bare(answer);
}

}  // namespace torvex
