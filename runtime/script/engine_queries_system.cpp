// System, save and configuration queries: System, System.font,
// System.saveLoad, Window, Preload, the save objects, Storages, Text,
// ConfigState, VersionDialog, Debug and Confirm.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/system_variables.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/config_state.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/localization.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/core/work_key.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/input/cursor_service.h"
#include "runtime/media/media_folders.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/render_core.h"
#include "runtime/render/render_device.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/thumbnails.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/bgm_latch.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/scenario_digest.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/script/script_builtins.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/font_families.h"
#include "runtime/text/font_settings.h"

namespace torvex {

int LocalTimeField(std::string_view field, const std::tm& time) {
  if (field.empty() || field == "minutes") return time.tm_hour * 60 + time.tm_min;
  if (field == "hour") return time.tm_hour;
  if (field == "minute") return time.tm_min;
  if (field == "second") return time.tm_sec;
  if (field == "weekday") return time.tm_wday;
  if (field == "day") return time.tm_mday;
  if (field == "month") return time.tm_mon + 1;
  if (field == "year") return time.tm_year + 1900;
  return -1;
}

int UserConfigValueByName(const UserConfig& config, std::string_view key) {
  if (key.size() > 4 && key.substr(0, 4) == "dlg.") return config.GetDialogFlag(key.substr(4)) ? 1 : 0;
  // The settings this path answers; the record itself reads them.
  static constexpr std::string_view kReadable[] = {
      "sysAnim",          "gameAnim",  "sceneSkip",   "skip",          "logJump",       "hintMode",
      "voiceStopOnText",  "waitVoiceOnAuto", "choiceAutoCancel", "autoSave", "choiceColor", "choiceSkipCancel",
      "mouseAutoMove",    "mouseAutoHide",   "sysBtnAutoHide",   "mouseGesture", "msgSkipMode", "ctrlSkipMode"};
  std::int32_t value = 0;
  for (std::string_view readable : kReadable) {
    if (key == readable) return config.GetFromVar("config." + std::string(key), &value) ? value : 0;
  }
  return 0;
}

std::string VersionDialogArgText(const TScriptValue& value) {
  switch (value.tag) {
    case ValueTag::String:
      return value.text();
    case ValueTag::Bool:
      return value.boolValue ? "1" : "0";
    case ValueTag::Number: {
      const double n = value.number;
      if (std::trunc(n) == n && n > -1e15 && n < 1e15) return std::to_string(static_cast<long long>(n));
      char text[400];
      std::snprintf(text, sizeof text, "%.6f", n);
      return text;
    }
    default:
      return {};
  }
}

std::function<void()>& ReplayBgmReset() {
  static std::function<void()> reset = ResetBgmForReplay;
  return reset;
}

ReplayState& GetReplayState() {
  static ReplayState state;
  return state;
}

void EndAnyReplay() { GetReplayState() = ReplayState{}; }

namespace {

using query_values::Truth;
using query_values::Number;
using query_values::Text;

SystemScriptEngine* Engine() { return SystemScriptEngine::Instance(); }

// ---- System ----

TScriptValue HasSaveData(const QueryCall&) { return Number(0); }

// The kind's caption and prompt: its custom texts, else its built-in pair,
// else the general confirmation.
TScriptValue DialogText(const QueryCall& c) {
  std::string caption, prompt;
  GetDialogText(c.Text(0), &caption, &prompt);
  return MakeArray({Text(caption), Text(prompt)});
}
TScriptValue DialogImageDirectory(const QueryCall&) { return Text(GetDialogImageDirectory()); }
TScriptValue CustomSlotDialog(const QueryCall&) { return Number(GetSaveLoadDialogLook().custom ? 1 : 0); }
TScriptValue AskYesNo(const QueryCall& c) { return Truth(ShowYesNoDialog(c.Text(0), c.Text(1), c.Text(2), c.Text(3))); }

TScriptValue GetEnv(const QueryCall& c) {
  const std::string name = c.Text(0);
  if (name.empty()) return Text({});
  const char* raw = std::getenv(name.c_str());
  if (!raw || !*raw) return Text({});
  const std::string value = raw;
  if (Utf8ToWide(value).size() >= 512) return Text({});
  if (IsDistributionBuild() && name.size() >= 7) {
    std::string prefix = name.substr(0, 7);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); });
    if (prefix == "TORVEX_") {
      NoteIgnoredDeveloperSwitch(name);
      return Text({});
    }
  }
  return Text(value);
}

TScriptValue GetFolderOf(const QueryCall& c) { return Text(GetFolder(c.Text(0))); }
TScriptValue GetExtension(const QueryCall& c) { return Text(GetExtensionFor(c.Text(0))); }
TScriptValue GetDataRoot(const QueryCall&) { return Text(WideToUtf8(GetDataRootW())); }
TScriptValue GetPatchCount(const QueryCall&) {
  return Number(static_cast<double>(PackArchive::Instance().GetPatchList().size()));
}

TScriptValue BeginReplay(const QueryCall& c) {
  ReplayState& replay = GetReplayState();
  replay.scene = c.Text(0);
  replay.active = true;
  replay.finished = false;
  if (ReplayBgmReset()) ReplayBgmReset()();
  return Number(1);
}
TScriptValue IsReplay(const QueryCall&) { return Truth(GetReplayState().active); }
TScriptValue EndReplay(const QueryCall&) {
  EndAnyReplay();
  return Number(1);
}
TScriptValue RunMode(const QueryCall&) { return Text(GetRunMode()); }
TScriptValue DialogType(const QueryCall& c) { return Number(GetDialogType(c.Raw(0))); }
TScriptValue ShowDialog(const QueryCall& c) {
  const std::string kind = c.Count() >= 2 && c.args[1].tag == ValueTag::String ? c.args[1].text() : "exit";
  return Truth(ShowConfirmDialog(c.Int(0), kind, std::string()));
}
TScriptValue LoadFadeIn(const QueryCall&) { return Number(GetScenarioRunState().loadFadeReturnMs); }
TScriptValue ReadKeyMode(const QueryCall&) { return Text(GetReadKeySettings().mode == 1 ? "line" : "text"); }
TScriptValue IsSeen(const QueryCall& c) { return Truth(IsSeenFile(c.Raw(0), c.Raw(1))); }

TScriptValue SystemFlag(const QueryCall& c) {
  SystemScriptEngine* engine = Engine();
  if (!engine) return TScriptValue();
  const std::string name = c.Text(0);
  if (c.method == "getSystemFlag") return Number(engine->GetSysFlag(name));
  if (c.method == "getClearFlag") return Truth(engine->GetClearFlag(name));
  return Number(engine->GetFlowFlag(name));
}
TScriptValue CheckFlag(const QueryCall& c) {
  SystemScriptEngine* engine = Engine();
  if (!engine) return TScriptValue();
  const std::string op = c.args[1].tag == ValueTag::String ? c.args[1].text() : "==";
  if (c.method == "checkSystemFlag") return Truth(engine->CheckSysFlag(c.Text(0), op, c.Int(2)));
  return Truth(engine->CheckFlowFlag(c.Text(0), op, c.Int(2)));
}
TScriptValue GetVarInt(const QueryCall& c) {
  SystemScriptEngine* engine = Engine();
  return engine ? Number(ReadVarIntWithConfig(*engine, c.Text(0))) : TScriptValue();
}
TScriptValue TakeVarInt(const QueryCall& c) {
  SystemScriptEngine* engine = Engine();
  if (!engine) return TScriptValue();
  const std::string name = c.Text(0);
  const int value = engine->GetVarInt(name);
  if (value != 0 && name.rfind("config.", 0) != 0) engine->SetVarInt(name, 0);
  return Number(value);
}
TScriptValue GetVarStr(const QueryCall& c) {
  SystemScriptEngine* engine = Engine();
  return engine ? Text(engine->GetVarString(c.Text(0))) : TScriptValue();
}

TScriptValue GetLocalTime(const QueryCall& c) {
  const std::string field = c.Count() > 0 && c.args[0].tag == ValueTag::String ? c.args[0].text() : "minutes";
  const auto now = static_cast<std::time_t>(WallClockSeconds());
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return Number(-1);
  return Number(LocalTimeField(field, local));
}

TScriptValue GetSavedVarInt(const QueryCall& c) {
  const std::string name = c.Text(0);
  std::vector<SavedVar> vars;
  if (LoadGameConfigVars(&vars)) {
    for (const SavedVar& var : vars) {
      if (var.name == name) return Number(var.value);
    }
  }
  return Number(c.Num(1));
}
TScriptValue GetDefaultInt(const QueryCall& c) {
  const std::string name = c.Text(0);
  for (const auto& [key, value] : AuthorConfigDefaults()) {
    if (key == name) return Number(value);
  }
  return Number(c.Num(1));
}

ScenarioScriptEngine* LoadedScenario() {
  SystemScriptEngine* engine = Engine();
  if (!engine || !engine->scenarioEngine || engine->scenarioEngine->scriptPath.empty()) return nullptr;
  return engine->scenarioEngine;
}
const std::int32_t* FindScenarioIntVar(const std::string& name) {
  ScenarioScriptEngine* scenario = LoadedScenario();
  if (!scenario || name.empty() || name.rfind("__", 0) == 0) return nullptr;
  const auto it = scenario->variables.find(name);
  return it == scenario->variables.end() ? nullptr : &it->second;
}
TScriptValue GetScenarioVar(const QueryCall& c) {
  const std::int32_t* value = FindScenarioIntVar(c.Text(0));
  return Number(value ? *value : c.Num(1));
}
TScriptValue HasScenarioVar(const QueryCall& c) { return Truth(FindScenarioIntVar(c.Text(0)) != nullptr); }
TScriptValue IsDebug(const QueryCall&) { return Truth(IsDebugMode()); }
TScriptValue ScenarioFile(const QueryCall&) {
  ScenarioScriptEngine* scenario = LoadedScenario();
  return Text(scenario ? scenario->scriptPath : std::string());
}
TScriptValue ScenarioLabels(const QueryCall&) {
  ScenarioScriptEngine* scenario = LoadedScenario();
  if (!scenario) return Text({});
  std::vector<std::pair<std::size_t, const std::string*>> passed;
  for (const auto& [name, position] : scenario->labels) {
    if (position <= scenario->currentIndex) passed.emplace_back(position, &name);
  }
  std::stable_sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t first = passed.size() > 4096 ? passed.size() - 4096 : 0;
  std::string text;
  for (std::size_t i = first; i < passed.size(); ++i) {
    if (passed[i].second->empty()) continue;
    if (!text.empty()) text += ',';
    text += *passed[i].second;
  }
  return Text(std::move(text));
}

std::string SnapKey(const QueryCall& c, bool normalise) {
  if (c.Count() >= 2) return MakeSnapPointKey(c.Text(0), c.Text(1));
  const std::string key = c.Text(0);
  if (!normalise) return key;
  const std::size_t mark = key.find(" *");
  if (mark == std::string::npos) return MakeSnapPointKey(key, std::string());
  return MakeSnapPointKey(key.substr(0, mark), key.substr(mark + 2));
}
bool GlobalSnapSet() { return GetVarSnapGlobalStore().enabled; }
bool HasVarSnap(const std::string& key) {
  if (GetVarSnapStore().Find(key)) return true;
  if (!GlobalSnapSet()) return false;
  VarSnapshotStore::LoadOnce(GetVarSnapGlobalStore());
  return GetVarSnapGlobalStore().Find(key) != nullptr;
}
TScriptValue HasVarSnapQuery(const QueryCall& c) {
  if (c.Count() < 2 && HasVarSnap(c.Text(0))) return Truth(true);
  return Truth(HasVarSnap(SnapKey(c, true)));
}
TScriptValue VarSnapName(const QueryCall& c) { return Text(SnapKey(c, true)); }
TScriptValue VarSnapCount(const QueryCall&) { return Number(static_cast<double>(GetVarSnapStore().table.size())); }
TScriptValue VarSnapGlobal(const QueryCall&) { return Truth(GlobalSnapSet()); }
TScriptValue VarSnapGlobalCount(const QueryCall&) {
  if (!GlobalSnapSet()) return Number(0);
  VarSnapshotStore::LoadOnce(GetVarSnapGlobalStore());
  return Number(static_cast<double>(GetVarSnapGlobalStore().table.size()));
}

TScriptValue ScenarioDigest(const QueryCall& c) {
  int level = 4;
  if (c.args[2].tag == ValueTag::Number) {
    const double n = c.args[2].number;
    if (std::isnan(n)) level = 4;
    else if (n < 0) level = 0;
    else if (n > 100) level = 100;
    else level = static_cast<int>(n);
  }
  return Text(ScenarioDigestReader::Read(c.Text(0), c.Text(1), level, c.Text(3)));
}

// ---- System.font ----

TScriptValue FontQuery(const QueryCall& c) {
  const FontSettings& font = GetFontSettings();
  const std::string& m = c.method;
  if (m == "getFamily") return Text(font.FontFamily);
  if (m == "getBold") return Truth(font.Bold);
  if (m == "getDropShadow") return Truth(font.DropShadow);
  if (m == "getOutline") return Truth(font.Outline);
  if (m == "getOutlineEmphasis") return Truth(font.OutlineEmphasis);
  if (m == "getQuality") return Number(font.Quality);
  return Text(font.StyleColor);  // getStyleColor
}

TScriptValue FontFamilyQuery(const QueryCall& c) {
  const std::string& m = c.method;
  if (m == "getCurrentFamilyIndex") return Number(GetCurrentFontFamilyIndex());
  if (m == "getFamilyCount") return Number(GetFontFamilyCount());
  return Text(GetFontFamilyAt(c.Int(0, -1)));  // getFamilyAt
}

// ---- Window ----

TScriptValue HoverCursorName(const QueryCall&) { return Text(GetHoverCursorName()); }

TScriptValue WindowFps(const QueryCall&) {
  const int fps = GetConfigState().GetWindowConfig().fps;
  return Number(fps <= 0 ? 60 : fps >= 1000 ? 0 : fps);
}
// The scripts' numbering of Window.setScalingFilter.
TScriptValue ScalingFilter(const QueryCall&) {
  const int type = ScalingFilterTypeOfName(GetConfigState().GetDisplayConfig().scaling_filter);
  return Number(type < 0 ? 3 : type);
}
TScriptValue VSync(const QueryCall&) { return Truth(GetConfigState().GetGraphicsSettings().vsync != 0); }
// The stored choice, which Window.setGpuPreference changes at once (the
// render core takes it only at the next start).
TScriptValue GpuPreference(const QueryCall&) {
  GraphicsSettings stored;
  return Number(LoadGraphicsSettings(&stored) ? stored.gpu_preference : 0);
}
// The render core keeps the scale mode (inner, outer, centre, middle) as its
// aspect mode and the content aspect (any, 4:3, auto) as its scale mode.
TScriptValue ScaleMode(const QueryCall&) { return Number(GetRenderCore().GetAspectMode()); }
TScriptValue ContentAspect(const QueryCall&) { return Number(GetEffectiveContentAspect()); }
TScriptValue VirtualFullscreen(const QueryCall&) { return Truth(IsVirtualFullscreen()); }
TScriptValue GpuName(const QueryCall&) {
  const RenderCoreDevice* device = GetRenderCore().GetDevice();
  return Text(device != nullptr ? device->AdapterName() : std::string());
}
TScriptValue FrameWakeMargin(const QueryCall&) { return Number(GetFrameWakeMargin()); }

// ---- Preload ----

TScriptValue PreloadQuery(const QueryCall& c) {
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  const std::string& m = c.method;
  if (m == "isEnabled") return Truth(Preload::IsEnabled());
  if (m == "getLimit") return Number(static_cast<double>(store.BudgetBytes() >> 20));
  if (m == "getAuto") return Number(Preload::GetAuto());
  if (m == "getCount") return Number(static_cast<double>(store.ReadyCount()));
  if (m == "getPending") return Number(static_cast<double>(store.PendingCount()));
  return Number(static_cast<double>(store.CacheBytes()) / 1048576.0);  // getUsedMB
}

std::vector<std::string> CollectPreloadPaths(const ValueList& args) {
  std::vector<std::string> paths;
  for (const TScriptValue& arg : args) {
    if (paths.size() >= 64) break;
    if (arg.tag == ValueTag::String) {
      if (!arg.text().empty()) paths.push_back(arg.text());
    } else if (arg.tag == ValueTag::Array) {
      for (const TScriptValue& item : arg.items()) {
        if (item.tag == ValueTag::String && !item.text().empty()) paths.push_back(item.text());
      }
    }
  }
  return paths;
}
TScriptValue PreloadImages(const QueryCall& c) { return Number(Preload::Images(CollectPreloadPaths(c.args))); }

// ---- save objects ----

TScriptValue QuickResumeExists(const QueryCall&) { return Truth(QuickResume::Exists()); }
TScriptValue QuickResumeClearOnEnd(const QueryCall&) { return Truth(QuickResume::GetClearOnEnd()); }
TScriptValue QuickSaveHeld(const QueryCall&) { return Truth(QuickSaveExists()); }
TScriptValue SuspendHeld(const QueryCall&) { return Truth(SuspendExists()); }
TScriptValue LastWrite(const QueryCall&) { return Number(GetLastSlotWriteResult().lastResult); }
TScriptValue SlotLoad(const QueryCall& c) { return Text(GetSaveSlotValue(c.Int(0), c.Text(1))); }
TScriptValue SlotExists(const QueryCall& c) { return Truth(SaveSlotExists(c.Int(0))); }
TScriptValue SlotHasState(const QueryCall& c) { return Truth(SaveSlotHasScenario(c.Int(0))); }
TScriptValue SlotTimestamp(const QueryCall& c) { return Text(GetSlotTimestamp(c.Int(0))); }
TScriptValue MaxSlots(const QueryCall&) { return Number(GetMaxSaveSlots()); }
TScriptValue NewestSlot(const QueryCall& c) {
  return Number(c.Count() < 2 ? GetNewestSaveSlot() : GetNewestSaveSlotInRange(c.Int(0), c.Int(1)));
}
TScriptValue SlotThumbnail(const QueryCall& c) { return Number(LoadSaveSlotThumbnail(c.Int(0)).id); }
TScriptValue SlotHasThumbnail(const QueryCall& c) { return Truth(SaveSlotHasThumbnail(c.Int(0))); }

TScriptValue DebugAvailable(const QueryCall&) { return Truth(CanOpenDebugTools()); }
TScriptValue DebugOpen(const QueryCall&) { return Truth(IsDebugToolsInitialized()); }

TScriptValue CgUnlocked(const QueryCall& c) { return Truth(IsCgUnlocked(c.Text(0), c.Int(1, 0))); }
TScriptValue CgMask(const QueryCall& c) { return Number(GetCgMask(c.Text(0))); }
TScriptValue CgAllUnlocked(const QueryCall&) { return Truth(IsAllCgsUnlocked()); }
TScriptValue SceneUnlocked(const QueryCall& c) { return Truth(IsReplaySceneUnlocked(c.Text(0))); }

TScriptValue SeriesBase(const QueryCall& c) { return Number(GetSaveSeriesBase(c.Text(0))); }
TScriptValue SeriesMax(const QueryCall& c) { return Number(GetSaveSeriesMax(c.Text(0))); }
TScriptValue SaveThumbnail(const QueryCall& c) {
  const int slot = c.Int(0);
  if (slot < 0 || slot >= GetSaveSlotCount()) return Number(0);
  SystemScriptEngine* engine = Engine();
  return Truth(SaveSlotThumbnail(slot, c.Int(1, 320), c.Int(2, 180), engine != nullptr ? engine->SlotSaves() : nullptr));
}
TScriptValue BackupQuery(const QueryCall& c) {
  const std::string& m = c.method;
  if (m == "lastError") return Text(GetSaveBackupLastMessage());
  if (m == "lastResult") return Number(GetSaveBackupLastResult());
  if (m == "lastReason") return Text(GetSaveBackupLastReason());
  if (m == "keptPath") return Text(GetSaveBackupKeptPath());
  return Number(GetBackupKeepBefore());
}

// ---- Storages, Text, ConfigState ----

TScriptValue ExistentStorage(const QueryCall& c) {
  const std::string path = c.Text(0);
  std::string found;
  return Truth(!path.empty() && StorageResolver::Instance().ResolvePath(path, &found));
}
TScriptValue Overlay(const QueryCall&) { return Text(GetOverlayDir()); }

TScriptValue TextGet(const QueryCall& c) {
  const std::string key = c.Text(0);
  return Text(Localize(key, c.Count() >= 2 ? c.Text(1) : key));
}
TScriptValue TextHas(const QueryCall& c) {
  const std::string key = c.Text(0);
  return Truth(!key.empty() && GetLocalization().Has(key));
}
TScriptValue TextPlain(const QueryCall& c) { return Text(StripMarkupTags(c.Text(0))); }
TScriptValue TextLanguage(const QueryCall&) { return Text(GetLocalization().CurrentLanguage()); }
TScriptValue TextFallback(const QueryCall&) { return Text(GetLocalization().DefaultLanguage()); }
TScriptValue TextLoad(const QueryCall& c) { return Number(LoadLanguageTable(c.Text(0), c.Text(1))); }
TScriptValue TextLoadText(const QueryCall& c) { return Number(LoadLocalizationTable(c.Text(0), c.Text(1))); }
TScriptValue TextList(const QueryCall&) { return Text(GetLocalization().ListLanguages()); }
TScriptValue TextCount(const QueryCall& c) { return Number(GetLocalization().CountEntries(c.Text(0))); }

TScriptValue ConfigGet(const QueryCall& c) { return Number(UserConfigValueByName(UserConfig::Instance(), c.Raw(0))); }

// ---- VersionDialog, Confirm ----

TScriptValue VersionDialog(const QueryCall& c) {
  std::vector<std::string> texts;
  for (const TScriptValue& arg : c.args) texts.push_back(VersionDialogArgText(arg));
  std::string answer;
  if (!VersionDialogCommand(c.method, texts, &answer)) return TScriptValue();
  return Text(answer);
}

using query_values::kAtLeast;
constexpr QueryGuard kSystemExactly = QueryGuard::Exactly;

// The first part of the system family sits before Steam in the object order;
// the save objects and Storages answer first of all.
const QueryEntry kSystemQueries[] = {
    // args: none; answer: true or false; does: whether a quick-resume point is kept (the place the game was closed at)
    {"QuickResume", "exists", QuickResumeExists},
    // args: none; answer: true or false; does: whether the quick-resume point is removed when the story reaches its end
    {"QuickResume", "getClearOnEnd", QuickResumeClearOnEnd},
    // args: none; answer: true or false; does: whether a quick save is kept
    {"QuickSave", "exists", QuickSaveHeld},
    // args: none; answer: true or false; does: whether suspend data (a play paused to be taken up again) is kept
    {"Suspend", "exists", SuspendHeld},
    // args: path: text; answer: true or false; does: whether the file exists, in the packs or on disk
    {"Storages", "isExistentStorage", ExistentStorage, kAtLeast, 1},
    // args: none; answer: a text; does: the message text's font family
    {"System.font", "getFamily", FontQuery},
    // args: none; answer: true or false; does: whether the message text is bold
    {"System.font", "getBold", FontQuery},
    // args: none; answer: true or false; does: whether the message text has a shadow
    {"System.font", "getDropShadow", FontQuery},
    // args: none; answer: true or false; does: whether the message text has an outline
    {"System.font", "getOutline", FontQuery},
    // args: none; answer: true or false; does: whether the outline is the stronger one
    {"System.font", "getOutlineEmphasis", FontQuery},
    // args: none; answer: a number; does: the text's drawing quality
    {"System.font", "getQuality", FontQuery},
    // args: none; answer: a text; does: the colour of the shadow or outline
    {"System.font", "getStyleColor", FontQuery},
    // args: none; answer: a number; does: the place of the message text's family in the list of families
    {"System.font", "getCurrentFamilyIndex", FontFamilyQuery},
    // args: none; answer: a number; does: how many font families the player can choose from
    {"System.font", "getFamilyCount", FontFamilyQuery},
    // args: index: int = 0; answer: a text; does: the font family at the index, empty outside the list
    {"System.font", "getFamilyAt", FontFamilyQuery},
    // args: none; answer: a text; does: the mouse cursor shown over buttons
    {"Window", "getHoverCursor", HoverCursorName},
    // args: none; answer: a number; does: the frame rate the window aims at (60 when unset, 0 for as fast as it can)
    {"Window", "getFPS", WindowFps},
    // args: none; answer: true or false; does: whether the window covers the screen
    {"Window", "isVirtualFullscreen", VirtualFullscreen},
    // args: none; answer: a number; does: how the picture is placed in the window (see setScaleMode)
    {"Window", "getScaleMode", ScaleMode},
    // args: none; answer: a number; does: the shape the picture keeps (see setContentAspect)
    {"Window", "getContentAspect", ContentAspect},
    // args: none; answer: a number; does: the filter the picture is scaled with (see setScalingFilter)
    {"Window", "getScalingFilter", ScalingFilter},
    // args: none; answer: true or false; does: whether frames wait for the screen's refresh
    {"Window", "getVSync", VSync},
    // args: none; answer: a number; does: which graphics card draws (see setGpuPreference)
    {"Window", "getGpuPreference", GpuPreference},
    // args: none; answer: a text; does: the name of the graphics card that draws
    {"Window", "getGpuName", GpuName},
    // args: none; answer: a number; does: how early the window wakes before each frame, in milliseconds
    {"Window", "getFrameWakeMargin", FrameWakeMargin},
    // args: none; answer: true or false; does: whether pictures are decoded ahead
    {"Preload", "isEnabled", PreloadQuery},
    // args: none; answer: a number; does: the memory the decoded pictures may take, in MB
    {"Preload", "getLimit", PreloadQuery},
    // args: none; answer: a number; does: how many scenario commands ahead pictures are decoded
    {"Preload", "getAuto", PreloadQuery},
    // args: none; answer: a number; does: how many decoded pictures are ready
    {"Preload", "getCount", PreloadQuery},
    // args: none; answer: a number; does: how many pictures wait to be decoded
    {"Preload", "getPending", PreloadQuery},
    // args: none; answer: a number; does: the memory the decoded pictures take now, in MB
    {"Preload", "getUsedMB", PreloadQuery},
    // args: pictures: text, ... (at most 64); answer: a number; does: as the method Preload.images: how many were
    //   queued
    {"Preload", "images", PreloadImages},
    // args: kind: text; answer: an array of two texts: the caption and the question; does: the caption and question of
    //   the kind's dialog
    {"System", "getDialogText", DialogText, kSystemExactly, 1},
    // args: any; answer: a number: 0; does: is no longer used; SaveSlot.hasState asks
    {"System", "hasSaveData", HasSaveData},
    // args: name: text; answer: a text; does: the environment variable's value, empty when unset (in a shipped game
    //   TORVEX_ switches read empty)
    {"System", "getEnv", GetEnv, kSystemExactly, 1},
    // args: kind: text; answer: a text; does: the folder of the kind
    {"System", "getFolder", GetFolderOf, kSystemExactly, 1},
    // args: kind: text; answer: a text; does: the extension of the kind
    {"System", "getExtension", GetExtension, kSystemExactly, 1},
    // args: none; answer: a text; does: the folder the game's data is read from
    {"System", "getDataRoot", GetDataRoot, kSystemExactly, 0},
    // args: none; answer: a number; does: how many patch packs are mounted
    {"System", "getPatchCount", GetPatchCount, kSystemExactly, 0},
    // args: scene: text; answer: true or false; does: whether the scene can be replayed from the gallery
    {"System", "isSceneUnlocked", SceneUnlocked, kAtLeast, 1},
    // args: scene: text; answer: a number; does: starts replaying the scene from the gallery (the music starts afresh);
    //   1
    {"System", "beginReplay", BeginReplay},
    // args: none; answer: true or false; does: whether a scene is being replayed from the gallery
    {"System", "isReplay", IsReplay},
    // args: none; answer: a number; does: ends the replay; 1
    {"System", "endReplay", EndReplay},
    // args: none; answer: a text; does: the run mode
    {"System", "getRunMode", RunMode},
    // args: none; answer: a text; does: the folder the dialogs' pictures are read from
    {"System", "getDialogImageDirectory", DialogImageDirectory, kSystemExactly, 0},
    // args: kind: text; answer: a number; does: the type of the kind's dialog
    {"System", "getDialogType", DialogType, kSystemExactly, 1},
    // args: none; answer: a number; does: the fade in after loading a save
    {"System", "getLoadFadeIn", LoadFadeIn},
    // args: type: int = 0, kind: text = "exit"; answer: true or false; does: asks the kind's question in a dialog of
    //   the type
    {"System", "showDialog", ShowDialog, kAtLeast, 1},
    // args: name: text, index: int = 0; answer: true or false; does: whether the picture (its variant index) is
    //   unlocked in the gallery
    {"System", "isCgUnlocked", CgUnlocked, kAtLeast, 1},
    // args: name: text; answer: a number; does: the unlocked variants of the gallery picture, one bit each
    {"System", "getCgMask", CgMask, kAtLeast, 1},
    // args: none; answer: true or false; does: whether every gallery picture is unlocked
    {"System", "isCgAllUnlocked", CgAllUnlocked},
    // args: kind: text, file: text; answer: true or false; does: whether the player has met the file of the kind
    //   ("bgm", "voice" and so on) in any play
    {"System", "isSeen", IsSeen, kAtLeast, 2},
    // args: name: text; answer: a number; does: the system flag's value
    {"System", "getSystemFlag", SystemFlag, kAtLeast, 1},
    // args: name: text; answer: true or false; does: whether the clear flag is set
    {"System", "getClearFlag", SystemFlag, kAtLeast, 1},
    // args: name: text; answer: a number; does: the flow-chart flag's value
    {"System", "getFlowchartFlag", SystemFlag, kAtLeast, 1},
    // args: name: text, op: text = "==", value: int; answer: true or false; does: compares the system flag with the
    //   value
    {"System", "checkSystemFlag", CheckFlag, kAtLeast, 3},
    // args: name: text, op: text = "==", value: int; answer: true or false; does: compares the flow-chart flag with the
    //   value
    {"System", "checkFlowchartFlag", CheckFlag, kAtLeast, 3},
    // args: name: text; answer: a number; does: the integer variable, 0 when it has none; config.* names read the
    //   player's settings
    {"System", "getVarInt", GetVarInt, kSystemExactly, 1},
    // args: name: text; answer: a number; does: the integer variable, which is then set to 0 (a one-time request)
    {"System", "takeVarInt", TakeVarInt, kSystemExactly, 1},
    // args: unit: text = "minutes"; answer: a number; does: the local time in the unit, -1 when it cannot be read
    {"System", "getLocalTime", GetLocalTime},
    // args: name: text, default: int = 0; answer: a number; does: the value the system save holds for the setting
    //   variable, else the default
    {"System", "getSavedVarInt", GetSavedVarInt, kAtLeast, 1},
    // args: name: text, default: int = 0; answer: a number; does: the value the game's defaults give the name, else the
    //   default
    {"System", "getDefaultInt", GetDefaultInt, kAtLeast, 1},
    // args: name: text; answer: a text; does: the text variable, empty when it has none
    {"System", "getVarStr", GetVarStr, kSystemExactly, 1},
    // args: name: text, default: int = 0; answer: a number; does: the scenario's variable, else the default
    {"System", "getScenarioVar", GetScenarioVar, QueryGuard::Between, 1, 2},
    // args: name: text; answer: true or false; does: whether the scenario has the variable
    {"System", "hasScenarioVar", HasScenarioVar, kSystemExactly, 1},
    // args: none; answer: true or false; does: whether debug mode is on
    {"System", "isDebugMode", IsDebug},
    // args: none; answer: a text; does: the file of the scenario running, empty when none runs
    {"System", "getScenarioFile", ScenarioFile, kSystemExactly, 0},
    // args: none; answer: a text; does: the labels the scenario has passed, in order, separated by commas
    {"System", "getScenarioLabels", ScenarioLabels, kSystemExactly, 0},
    // args: key: text, or path: text, label: text; answer: true or false; does: whether variables are kept for that
    //   point (in this play or shared)
    {"System", "hasVarSnap", HasVarSnapQuery},
    // args: key: text, or path: text, label: text; answer: a text; does: the key the point's kept variables go under
    {"System", "getVarSnapName", VarSnapName},
    // args: none; answer: a number; does: how many points have variables kept
    {"System", "getVarSnapCount", VarSnapCount},
    // args: none; answer: true or false; does: whether the kept variables are shared by every play
    {"System", "getVarSnapGlobal", VarSnapGlobal, kSystemExactly, 0},
    // args: none; answer: a number; does: how many points have shared variables kept
    {"System", "getVarSnapGlobalCount", VarSnapGlobalCount, kSystemExactly, 0},
    // args: none; answer: a text; does: "text" or "line": how read text is told from unread
    {"System", "getReadKeyMode", ReadKeyMode, kSystemExactly, 0},
    // args: file: text, label: text, level: int = 4, option: text; answer: a text; does: a digest of the scenario's
    //   text from the label, for a save's summary; level (0 to 100) sets how much
    {"System", "getScenarioDigest", ScenarioDigest, kAtLeast, 3},
    // args: none; answer: a number: 1 or 0; does: whether saving and loading use the game's own dialog
    {"System.saveLoad", "getCustomDialog", CustomSlotDialog},
    // args: none; answer: a text; does: why the last backup or restore failed
    {"SaveBackup", "lastError", BackupQuery},
    // args: none; answer: a number; does: the number the last backup or restore answered
    {"SaveBackup", "lastResult", BackupQuery},
    // args: none; answer: a text; does: what the last restore said of how it ended
    {"SaveBackup", "lastReason", BackupQuery},
    // args: none; answer: a text; does: the folder where the last restore kept the saves it replaced
    {"SaveBackup", "keptPath", BackupQuery},
    // args: none; answer: a number; does: how many copies taken before restores are kept (0 all)
    {"SaveBackup", "getKeepBefore", BackupQuery},
    // args: as the method of the same name; answer: the method's answer as a text; does: any VersionDialog method,
    //   named in place of "*", run as the method runs
    {"VersionDialog", "*", VersionDialog},
    // args: key: text, fallback: text = key; answer: a text; does: the key's text in the current language (else the
    //   fallback language); the fallback when no table has it
    {"Text", "get", TextGet},
    // args: key: text; answer: true or false; does: whether a language table has the key
    {"Text", "has", TextHas},
    // args: text: text; answer: a text; does: the text without its markup tags
    {"Text", "plain", TextPlain},
    // args: none; answer: a text; does: the current language
    {"Text", "getLanguage", TextLanguage},
    // args: none; answer: a text; does: the fallback language
    {"Text", "getFallback", TextFallback},
    // args: langId: text, path: text; answer: a number; does: reads the language table of langId from the file (packs
    //   first); answers the number of entries read, 0 when the file is not found
    {"Text", "load", TextLoad, kAtLeast, 2},
    // args: langId: text, text: text; answer: a number; does: reads key and value lines from the text into the table of
    //   langId; answers the number of entries read
    {"Text", "loadText", TextLoadText, kAtLeast, 2},
    // args: none; answer: a text; does: the languages that have tables
    {"Text", "listLanguages", TextList},
    // args: langId: text; answer: a number; does: how many keys the language's table holds
    {"Text", "count", TextCount},
    // args: none; answer: a text; does: the folder whose files stand in for the game's own
    {"Storages", "getOverlay", Overlay},
    // args: none; answer: a number; does: how the last save's writing went: 1 written, 0 failed, -1 none yet
    {"SaveSlot", "lastWriteResult", LastWrite},
    // args: slot: int, key: text; answer: a text; does: the value kept under the key in the save slot, empty when there
    //   is none
    {"SaveSlot", "load", SlotLoad, kAtLeast, 2},
    // args: slot: int; answer: true or false; does: whether the save slot holds a save
    {"SaveSlot", "exists", SlotExists, kAtLeast, 1},
    // args: cg: text, variant: int = 0; answer: true or false; does: whether the picture's variant is unlocked
    {"Gallery", "cgIsUnlocked", CgUnlocked, kAtLeast, 1},
    // args: scene: text; answer: true or false; does: whether the scene is unlocked for replay
    {"Gallery", "sceneIsUnlocked", SceneUnlocked, kAtLeast, 1},
    // args: slot: int; answer: true or false; does: whether the slot holds a saved play
    {"SaveSlot", "hasState", SlotHasState, kAtLeast, 1},
    // args: slot: int; answer: a text; does: when the save in the slot was made, empty outside the slots
    {"SaveSlot", "getTimestamp", SlotTimestamp, kAtLeast, 1},
    // args: none; answer: a number; does: how many save slots the game has
    {"SaveSlot", "getMaxSlots", MaxSlots},
    // args: first: int = 0, count: int = 0; answer: a number; does: the slot of the newest save (among count slots from
    //   first, when both are given), -1 for none
    {"SaveSlot", "getNewestSlot", NewestSlot},
    // args: name: text; answer: a number; does: the first slot of the series, -1 for an unknown name
    {"SaveSlot", "getSeriesBase", SeriesBase, kAtLeast, 1},
    // args: name: text; answer: a number; does: the number of slots of the series, 0 for an unknown name
    {"SaveSlot", "getSeriesMax", SeriesMax, kAtLeast, 1},
    // args: slot: int; answer: a number; does: makes a picture of the slot's thumbnail to draw; 0 when it has none
    {"SaveSlot", "loadThumbnail", SlotThumbnail, kAtLeast, 1},
    // args: slot: int; answer: true or false; does: whether the slot has a thumbnail
    {"SaveSlot", "hasThumbnail", SlotHasThumbnail, kAtLeast, 1},
    // args: slot: int, width: int = 320, height: int = 180; answer: true or false; does: keeps the picture of the
    //   screen (or the one held by System.captureGrab) with the slot
    {"SaveSlot", "saveThumbnail", SaveThumbnail, kAtLeast, 1},
    // args: none; answer: true or false; does: whether the debug tools can open
    {"Debug", "isAvailable", DebugAvailable},
    // args: none; answer: true or false; does: whether the debug tools are started
    {"Debug", "isOpen", DebugOpen},
    // args: key: text; answer: a number; does: the player's setting of the key
    {"ConfigState", "get", ConfigGet, kAtLeast, 1},
    // args: message: text, caption: text = none, yesLabel: text = none, noLabel: text = none; answer: true or false;
    //   does: asks the question in a yes-no dialog and gives the answer
    {"Confirm", "askYesNo", AskYesNo, QueryGuard::Between, 1, 4},
};

}  // namespace

std::span<const QueryEntry> SystemQueries() { return kSystemQueries; }

}  // namespace torvex
