// The player's settings (the config.* variables of the scripts) and the
// start-up phase flags that decide whether a start-up script may change them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace torvex {

class UserConfig final {
 public:
  /// The process-wide record, created on first use with the reset values.
  static UserConfig& Instance();

  bool sysAnim = true;
  bool gameAnim = true;
  bool sceneSkip = true;
  bool skip = false;  ///< skipping also passes unread text
  bool logJump = true;
  bool hintMode = false;
  bool voiceStopOnText = true;
  bool waitVoiceOnAuto = true;
  std::int32_t msgSkipMode = 0;
  std::int32_t ctrlSkipMode = 1;
  bool windowResizable = true;
  bool windowTopMost = false;
  bool pauseOnInactive = false;
  bool choiceAutoCancel = true;
  bool autoSave = true;
  bool choiceColor = true;
  bool choiceSkipCancel = false;
  bool mouseAutoMove = true;
  bool mouseAutoHide = true;
  bool sysBtnAutoHide = false;
  bool mouseGesture = true;

  /// Wheel actions: indices into kWheelActionNames.
  int wheelUp = 1;
  int wheelDown = 2;
  /// Values outside 0..12 store the default (1 up, 2 down).
  void SetWheelUp(int action);
  void SetWheelDown(int action);

  /// Confirmation flags: 1 = ask first. An unknown kind answers true.
  bool GetDialogFlag(std::string_view kind) const;
  void SetDialogFlag(std::string_view kind, bool on);
  const std::map<std::string, bool, std::less<>>& dialog_flags() const { return m_dialog_flags; }

  /// Gesture maps by direction ("up", "down", "left", "right"); an empty
  /// direction does nothing.
  std::string GetGestureAction(std::string_view direction) const;
  void SetGestureAction(std::string_view direction, std::string_view action);
  std::string GetGestureImage(std::string_view direction) const;
  void SetGestureImage(std::string_view direction, std::string_view path);

  /// The field behind a `config.<key>` name (booleans as 0/1, dialog flags
  /// as `config.dlg.<kind>`); false for any other name.
  bool GetFromVar(std::string_view name, std::int32_t* value) const;
  /// Applies a `config.<key>` value to its field; false and no change for any
  /// other name.
  bool SetFromVar(std::string_view name, std::int32_t value);

  /// Back to the reset values (dialog flags rebuilt, gesture maps kept).
  void Reset();
  /// Hands every config.* variable of this record to `store` (booleans as 0
  /// or 1); "config.windowTopMost" comes from `window_top_most`.
  void ExportToVars(const std::function<void(const std::string& name, std::int32_t value)>& store,
                    bool window_top_most, int screen_mode_code) const;

 private:
  UserConfig();
  std::map<std::string, bool, std::less<>> m_dialog_flags;
  std::map<std::string, std::string, std::less<>> m_gesture_actions;
  std::map<std::string, std::string, std::less<>> m_gesture_images;
};

/// Action names of the wheel indices 0..12.
inline constexpr const char* kWheelActionNames[] = {
    "none", "backlog", "advance", "auto",   "skip",      "save",    "load",
    "qsave", "qload",  "config",  "repeat", "sceneback", "suspend"};

/// The reset values of the record (config.* variables and wheel actions).
void ResetUserSettings(UserConfig* config);

/// Start-up phase flags.
void SetStartupScriptsRunning(bool running);
void SetSystemSaveExisted(bool existed);
void SetUserOperation(bool running);
/// A player's saved setting wins over a start-up script: start-up scripts
/// run, a system save existed and no player action runs.
bool IsPlayerSettingProtected();

}  // namespace torvex
