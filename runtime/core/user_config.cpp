// The player's settings record.
#include "runtime/core/user_config.h"

#include <atomic>
#include <cstdio>

#include "runtime/core/config_state.h"
#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

constexpr int kMaxWheelAction = 12;
constexpr const char* kAskedKinds[] = {"qsave", "qload",  "save",          "overwrite",
                                       "load",  "suspend", "jump",         "title",
                                       "exit",  "copy",    "configDefault", "reset",
                                       "menuExit", "exitSuspend", "sceneBack", "sceneReturn"};

constexpr std::string_view kConfigPrefix = "config.";

std::atomic<bool> g_startup_scripts_running{false};
bool g_window_setting_guard = false;
std::atomic<bool> g_system_save_existed{false};
std::atomic<bool> g_user_operation{false};

int WheelValue(int action, int fallback) {
  return action >= 0 && action <= kMaxWheelAction ? action : fallback;
}

/// The key after "config.", or empty when the name is not a config name.
std::string_view ConfigKey(const std::string& name) {
  if (name.size() < 8 || !name.starts_with(kConfigPrefix)) return {};
  return std::string_view(name).substr(kConfigPrefix.size());
}

template <typename Fn, typename... Args>
void RunHook(const Fn& hook, Args... args) {
  if (hook) hook(args...);
}

struct BoolKey {
  std::string_view key;
  bool UserConfig::*field;
};
constexpr BoolKey kBoolKeys[] = {
    {"sysAnim", &UserConfig::sysAnim},
    {"gameAnim", &UserConfig::gameAnim},
    {"sceneSkip", &UserConfig::sceneSkip},
    {"skip", &UserConfig::skip},
    {"logJump", &UserConfig::logJump},
    {"hintMode", &UserConfig::hintMode},
    {"voiceStopOnText", &UserConfig::voiceStopOnText},
    {"waitVoiceOnAuto", &UserConfig::waitVoiceOnAuto},
    {"windowResizable", &UserConfig::windowResizable},
    {"windowTopMost", &UserConfig::windowTopMost},
    {"pauseOnInactive", &UserConfig::pauseOnInactive},
    {"choiceAutoCancel", &UserConfig::choiceAutoCancel},
    {"autoSave", &UserConfig::autoSave},
    {"choiceColor", &UserConfig::choiceColor},
    {"choiceSkipCancel", &UserConfig::choiceSkipCancel},
    {"mouseAutoMove", &UserConfig::mouseAutoMove},
    {"mouseAutoHide", &UserConfig::mouseAutoHide},
    {"sysBtnAutoHide", &UserConfig::sysBtnAutoHide},
    {"mouseGesture", &UserConfig::mouseGesture},
};

/// Applies a window switch, then once more under the re-entry guard.
void ApplyWindowSwitch(const std::function<void(bool)>& apply, bool on) {
  RunHook(apply, on);
  if (g_window_setting_guard) return;
  g_window_setting_guard = true;
  RunHook(apply, on);
  g_window_setting_guard = false;
}

}  // namespace

UserConfigHooks& GetUserConfigHooks() {
  static UserConfigHooks s_hooks;
  return s_hooks;
}

bool IsWindowSettingGuardSet() { return g_window_setting_guard; }

int WindowSizeIndex(int width, int height) {
  constexpr int kSizes[][2] = {{1920, 1080}, {1600, 900}, {1280, 720}, {1024, 576}, {854, 480}};
  for (int i = 0; i < 5; ++i) {
    if (kSizes[i][0] == width && (kSizes[i][1] == height || (3 * width + 2) / 4 == height)) return i;
  }
  return -1;
}

bool UserConfig::SetFromVar(const std::string& name, std::int32_t value) {
  const std::string_view key = ConfigKey(name);
  if (key.empty()) return false;
  UserConfigHooks& hooks = GetUserConfigHooks();
  const bool on = value != 0;
  for (const BoolKey& entry : kBoolKeys) {
    if (entry.key != key) continue;
    this->*entry.field = on;
    if (key == "skip") {
      RunHook(hooks.reapply_read_skip);
    } else if (key == "windowResizable") {
      ApplyWindowSwitch(hooks.set_window_resizable, on);
    } else if (key == "windowTopMost") {
      ApplyWindowSwitch(hooks.set_window_top_most, on);
    } else if (key == "mouseAutoMove") {
      SetMouseAutoMove(on);
    } else if (key == "sysBtnAutoHide") {
      RunHook(hooks.set_buttons_locked, !on);
    }
    return true;
  }
  if (key == "msgSkipMode") {
    msgSkipMode = value;
    return true;
  }
  if (key == "ctrlSkipMode") {
    ctrlSkipMode = value;
    return true;
  }
  if (key.size() > 8 && key.starts_with("gesture.")) return true;
  if (key.size() > 4 && key.starts_with("dlg.")) {
    SetDialogFlag(key.substr(4), on);
    return true;
  }
  if (hooks.set_reading_var && hooks.set_reading_var(std::string(key), value)) return true;
  if (key == "wheelUp") {
    SetWheelUp(value);
    return true;
  }
  if (key == "wheelDown") {
    SetWheelDown(value);
    return true;
  }
  return false;
}

bool UserConfig::GetFromVar(const std::string& name, std::int32_t* value) const {
  const std::string_view key = ConfigKey(name);
  if (key.empty()) return false;
  if (key == "windowTopMost") {
    *value = GetConfigState().GetWindowConfig().top_most ? 1 : 0;
    return true;
  }
  for (const BoolKey& entry : kBoolKeys) {
    if (entry.key == key) {
      *value = this->*entry.field ? 1 : 0;
      return true;
    }
  }
  if (key == "msgSkipMode" || key == "ctrlSkipMode") {
    *value = key == "msgSkipMode" ? msgSkipMode : ctrlSkipMode;
    return true;
  }
  if (key == "screenMode") {
    *value = ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode);
    return true;
  }
  if (key.size() > 4 && key.starts_with("dlg.")) {
    const auto it = m_dialog_flags.find(key.substr(4));
    if (it == m_dialog_flags.end()) return false;
    *value = it->second ? 1 : 0;
    return true;
  }
  const UserConfigHooks& hooks = GetUserConfigHooks();
  if (hooks.get_reading_var && hooks.get_reading_var(std::string(key), value)) return true;
  if (key == "wheelUp" || key == "wheelDown") {
    *value = key == "wheelUp" ? wheelUp : wheelDown;
    return true;
  }
  return false;
}

bool UserConfig::GetWindowVar(const std::string& name, std::int32_t* value) const {
  const WindowConfig window = GetConfigState().GetWindowConfig();
  if (name == "config.windowTopMost") {
    *value = window.top_most ? 1 : 0;
    return true;
  }
  if (name != "config.windowSize") return false;
  int width = 0;
  int height = 0;
  const UserConfigHooks& hooks = GetUserConfigHooks();
  const bool windowed = ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode) == 0;
  if (!(windowed && hooks.window_client_size && hooks.window_client_size(&width, &height) && width > 0 &&
        height > 0)) {
    width = window.saved_client_width > 0 ? window.saved_client_width : window.width;
    height = window.saved_client_height > 0 ? window.saved_client_height : window.height;
  }
  if (width <= 0 || height <= 0) return false;
  *value = WindowSizeIndex(width, height);
  return true;
}

void UserConfig::SetMouseAutoMove(bool on) {
  mouseAutoMove = on;
  DiagLog::Writef("[自動カーソル] 設定=%d", on ? 1 : 0);
}

UserConfig::UserConfig() { Reset(); }

UserConfig& UserConfig::Instance() {
  static UserConfig s_config;
  return s_config;
}

void UserConfig::SetWheelUp(int action) { wheelUp = WheelValue(action, 1); }

void UserConfig::SetWheelDown(int action) { wheelDown = WheelValue(action, 2); }

bool UserConfig::GetDialogFlag(std::string_view kind) const {
  const auto it = m_dialog_flags.find(kind);
  return it == m_dialog_flags.end() ? true : it->second;
}

void UserConfig::SetDialogFlag(std::string_view kind, bool on) {
  m_dialog_flags[std::string(kind)] = on;
  DebugPrintf("[DialogFlag] set %.*s = %d\n", static_cast<int>(kind.size()), kind.data(), on ? 1 : 0);
}

std::string UserConfig::GetGestureAction(std::string_view direction) const {
  const auto it = m_gesture_actions.find(direction);
  return it == m_gesture_actions.end() ? std::string() : it->second;
}

void UserConfig::SetGestureAction(std::string_view direction, std::string_view action) {
  if (direction.empty()) return;
  m_gesture_actions[std::string(direction)] = std::string(action);
}

std::string UserConfig::GetGestureImage(std::string_view direction) const {
  const auto it = m_gesture_images.find(direction);
  return it == m_gesture_images.end() ? std::string() : it->second;
}

void UserConfig::SetGestureImage(std::string_view direction, std::string_view path) {
  if (direction.empty()) return;
  m_gesture_images[std::string(direction)] = std::string(path);
}

void UserConfig::Reset() {
  sysAnim = true;
  gameAnim = true;
  sceneSkip = true;
  skip = false;
  logJump = true;
  hintMode = false;
  voiceStopOnText = true;
  waitVoiceOnAuto = true;
  msgSkipMode = 0;
  ctrlSkipMode = 1;
  windowResizable = true;
  windowTopMost = false;
  pauseOnInactive = false;
  choiceAutoCancel = true;
  autoSave = true;
  choiceColor = true;
  choiceSkipCancel = false;
  mouseAutoMove = true;
  mouseAutoHide = true;
  sysBtnAutoHide = false;
  mouseGesture = true;
  m_dialog_flags.clear();
  for (const char* kind : kAskedKinds) m_dialog_flags[kind] = true;
  m_dialog_flags["delete"] = false;
  wheelUp = 1;
  wheelDown = 2;
}

void UserConfig::ExportToVars(
    const std::function<void(const std::string& name, std::int32_t value)>& store,
    bool window_top_most, int screen_mode_code) const {
  const std::pair<const char*, std::int32_t> values[] = {
      {"config.sysAnim", sysAnim},
      {"config.gameAnim", gameAnim},
      {"config.windowResizable", windowResizable},
      {"config.windowTopMost", window_top_most},
      {"config.pauseOnInactive", pauseOnInactive},
      {"config.sceneSkip", sceneSkip},
      {"config.skip", skip},
      {"config.logJump", logJump},
      {"config.hintMode", hintMode},
      {"config.voiceStopOnText", voiceStopOnText},
      {"config.waitVoiceOnAuto", waitVoiceOnAuto},
      {"config.msgSkipMode", msgSkipMode},
      {"config.ctrlSkipMode", ctrlSkipMode},
      {"config.choiceAutoCancel", choiceAutoCancel},
      {"config.autoSave", autoSave},
      {"config.choiceColor", choiceColor},
      {"config.choiceSkipCancel", choiceSkipCancel},
      {"config.mouseAutoMove", mouseAutoMove},
      {"config.mouseAutoHide", mouseAutoHide},
      {"config.sysBtnAutoHide", sysBtnAutoHide},
      {"config.mouseGesture", mouseGesture},
      {"config.screenMode", screen_mode_code},
  };
  for (const auto& [name, value] : values) store(name, value);
  for (const auto& [kind, on] : m_dialog_flags) store("config.dlg." + kind, on ? 1 : 0);
  if (GetUserConfigHooks().export_reading_vars) GetUserConfigHooks().export_reading_vars(store);
  store("config.wheelUp", wheelUp);
  store("config.wheelDown", wheelDown);
}

void ResetUserSettings(UserConfig* config) { config->Reset(); }

void SetStartupScriptsRunning(bool running) { g_startup_scripts_running.store(running); }

void SetSystemSaveExisted(bool existed) { g_system_save_existed.store(existed); }

void SetUserOperation(bool running) { g_user_operation.store(running); }
bool AreStartupScriptsRunning() { return g_startup_scripts_running.load(); }
bool IsUserOperationRunning() { return g_user_operation.load(); }

UserOperationScope::UserOperationScope() : m_previous(g_user_operation.exchange(true)) {}
UserOperationScope::~UserOperationScope() { g_user_operation.store(m_previous); }

bool IsPlayerSettingProtected() {
  return g_startup_scripts_running.load() && g_system_save_existed.load() &&
         !g_user_operation.load();
}

}  // namespace torvex
