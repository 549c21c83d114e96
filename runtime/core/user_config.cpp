// The player's settings record.
#include "runtime/core/user_config.h"

#include <atomic>

namespace torvex {
namespace {

constexpr int kMaxWheelAction = 12;
constexpr const char* kAskedKinds[] = {"qsave", "qload",  "save",          "overwrite",
                                       "load",  "suspend", "jump",         "title",
                                       "exit",  "copy",    "configDefault", "reset",
                                       "menuExit", "exitSuspend", "sceneBack", "sceneReturn"};

std::atomic<bool> g_startup_scripts_running{false};
std::atomic<bool> g_system_save_existed{false};
std::atomic<bool> g_user_operation{false};

int WheelValue(int action, int fallback) {
  return action >= 0 && action <= kMaxWheelAction ? action : fallback;
}

constexpr std::string_view kConfigPrefix = "config.";
constexpr std::string_view kDialogPrefix = "config.dlg.";

struct BoolField {
  std::string_view key;
  bool UserConfig::*field;
};
constexpr BoolField kBoolFields[] = {
    {"sysAnim", &UserConfig::sysAnim},
    {"gameAnim", &UserConfig::gameAnim},
    {"windowResizable", &UserConfig::windowResizable},
    {"windowTopMost", &UserConfig::windowTopMost},
    {"pauseOnInactive", &UserConfig::pauseOnInactive},
    {"sceneSkip", &UserConfig::sceneSkip},
    {"skip", &UserConfig::skip},
    {"logJump", &UserConfig::logJump},
    {"hintMode", &UserConfig::hintMode},
    {"voiceStopOnText", &UserConfig::voiceStopOnText},
    {"waitVoiceOnAuto", &UserConfig::waitVoiceOnAuto},
    {"choiceAutoCancel", &UserConfig::choiceAutoCancel},
    {"autoSave", &UserConfig::autoSave},
    {"choiceColor", &UserConfig::choiceColor},
    {"choiceSkipCancel", &UserConfig::choiceSkipCancel},
    {"mouseAutoMove", &UserConfig::mouseAutoMove},
    {"mouseAutoHide", &UserConfig::mouseAutoHide},
    {"sysBtnAutoHide", &UserConfig::sysBtnAutoHide},
    {"mouseGesture", &UserConfig::mouseGesture},
};

}  // namespace

bool UserConfig::GetFromVar(std::string_view name, std::int32_t* value) const {
  if (name.size() <= kConfigPrefix.size() || name.substr(0, kConfigPrefix.size()) != kConfigPrefix) return false;
  const std::string_view key = name.substr(kConfigPrefix.size());
  for (const BoolField& f : kBoolFields) {
    if (f.key == key) {
      *value = this->*f.field ? 1 : 0;
      return true;
    }
  }
  if (key == "msgSkipMode") *value = msgSkipMode;
  else if (key == "ctrlSkipMode") *value = ctrlSkipMode;
  else if (key == "wheelUp") *value = wheelUp;
  else if (key == "wheelDown") *value = wheelDown;
  else if (name.size() > kDialogPrefix.size() && name.substr(0, kDialogPrefix.size()) == kDialogPrefix) {
    const auto it = m_dialog_flags.find(name.substr(kDialogPrefix.size()));
    if (it == m_dialog_flags.end()) return false;
    *value = it->second ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

bool UserConfig::SetFromVar(std::string_view name, std::int32_t value) {
  if (name.size() <= kConfigPrefix.size() || name.substr(0, kConfigPrefix.size()) != kConfigPrefix) return false;
  const std::string_view key = name.substr(kConfigPrefix.size());
  for (const BoolField& f : kBoolFields) {
    if (f.key == key) {
      this->*f.field = value != 0;
      return true;
    }
  }
  if (key == "msgSkipMode") msgSkipMode = value;
  else if (key == "ctrlSkipMode") ctrlSkipMode = value;
  else if (key == "wheelUp") SetWheelUp(value);
  else if (key == "wheelDown") SetWheelDown(value);
  else if (name.size() > kDialogPrefix.size() && name.substr(0, kDialogPrefix.size()) == kDialogPrefix) {
    SetDialogFlag(name.substr(kDialogPrefix.size()), value != 0);
  } else {
    return false;
  }
  return true;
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
  store("config.wheelUp", wheelUp);
  store("config.wheelDown", wheelDown);
}

void ResetUserSettings(UserConfig* config) { config->Reset(); }

void SetStartupScriptsRunning(bool running) { g_startup_scripts_running.store(running); }

void SetSystemSaveExisted(bool existed) { g_system_save_existed.store(existed); }

void SetUserOperation(bool running) { g_user_operation.store(running); }

bool IsPlayerSettingProtected() {
  return g_startup_scripts_running.load() && g_system_save_existed.load() &&
         !g_user_operation.load();
}

}  // namespace torvex
