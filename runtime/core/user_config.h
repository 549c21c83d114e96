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

  /// Applies one "config." variable with its immediate effects; false when
  /// the name is not a setting (the caller keeps it as a plain variable).
  bool SetFromVar(const std::string& name, std::int32_t value);
  /// Reads one "config." variable; false when there is no such setting.
  bool GetFromVar(const std::string& name, std::int32_t* value) const;
  /// The live window value of config.windowTopMost and config.windowSize.
  bool GetWindowVar(const std::string& name, std::int32_t* value) const;
  /// Stores the switch (it also moves the pointer onto a question's button
  /// as the question opens) and logs it.
  void SetMouseAutoMove(bool on);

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

/// Effects of setting changes owned by other subsystems; an empty slot is
/// skipped. Main thread only.
struct UserConfigHooks {
  std::function<void()> reapply_read_skip;
  std::function<void(bool)> set_window_resizable;
  std::function<void(bool)> set_window_top_most;
  std::function<void(bool)> set_buttons_locked;
  /// The reading-aid settings (key without "config.").
  std::function<bool(const std::string& key, std::int32_t value)> set_reading_var;
  std::function<bool(const std::string& key, std::int32_t* value)> get_reading_var;
  /// Hands every reading-aid variable (full "config." name) to `store`.
  std::function<void(const std::function<void(const std::string& name, std::int32_t value)>& store)>
      export_reading_vars;
  /// The main window's client size; false without a window or while it
  /// covers its monitor.
  std::function<bool(int* width, int* height)> window_client_size;
};
UserConfigHooks& GetUserConfigHooks();

/// The window-setting re-entry guard shared with the window operations.
bool IsWindowSettingGuardSet();

/// Index 0..4 of 1920x1080, 1600x900, 1280x720, 1024x576, 854x480 (the
/// 4:3 height accepted too); -1 when none matches.
int WindowSizeIndex(int width, int height);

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
bool AreStartupScriptsRunning();
bool IsUserOperationRunning();
/// Marks a player's action (a menu command, a key) for its lifetime.
class UserOperationScope final {
 public:
  UserOperationScope();
  ~UserOperationScope();
  UserOperationScope(const UserOperationScope&) = delete;
  UserOperationScope& operator=(const UserOperationScope&) = delete;

 private:
  bool m_previous;
};
/// A player's saved setting wins over a start-up script: start-up scripts
/// run, a system save existed and no player action runs.
bool IsPlayerSettingProtected();

}  // namespace torvex
