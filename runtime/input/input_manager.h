// The input manager: the one process-wide object that samples the keys, the
// mouse buttons and the game devices of four players once per Update, and
// answers the input questions of the scripts and the frame tick. Every
// pressed answer means down at this Update and up at the previous one, so a
// second Update within one frame hides a press the first one reported.
// Main thread only; the pad watcher's thread never touches it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/input/command_input.h"
#include "runtime/input/input_device.h"
#include "runtime/input/input_recorder.h"

namespace torvex {

struct InputEvent;

/// Cursor modes of setCursorMode.
struct CursorModeState {
  std::int32_t mode = 0;  ///< 0 normal, 1 hidden, 2 locked, 3 confined
  bool shown = true;      ///< this object holds no hide on the system counter
  bool relative = false;
  std::int32_t delta_x = 0, delta_y = 0;
  std::int32_t last_x = 0, last_y = 0;
  void* window = nullptr;
  ~CursorModeState();
  /// Gives the system cursor back: one show, mode 0. The pointer is never
  /// confined here (that needs the manager's window, which it never has),
  /// so there is no clip to lift.
  void Restore();
};

struct TouchPoint {
  std::int32_t id = 0;
  std::int32_t phase = 0;  ///< 1 began, 2 moved, 3 stationary, 4 ended, 5 cancelled
  float x = 0, y = 0, prev_x = 0, prev_y = 0;
};

/// Touch has no source here: the record only ages and answers idle values,
/// and no window is registered for touch (the manager never has one).
struct TouchState {
  std::vector<TouchPoint> points;
  std::int32_t gesture_kind = 0;
  bool gesture_active = false;
  float pinch_scale = 1.0f;
};

/// Motion sensors have no source here: `available` stays false.
struct MotionSensorState {
  float gyro_x = 0, gyro_y = 0, gyro_z = 0;
  float accel_x = 0, accel_y = 0, accel_z = 0;
  float gravity_x = 0, gravity_y = 0, gravity_z = 0;
  float pitch = 0, roll = 0, yaw = 0;
  bool available = false;
  /// Samples a second; a fusion step integrates over 1 / kSampleRate.
  static constexpr std::int32_t kSampleRate = 60;
  void Reset() { *this = MotionSensorState{}; }
  /// One fusion step at 1 / kSampleRate; nothing while not available.
  void Update();
};

class InputManager final {
 public:
  static InputManager& Instance();
  ~InputManager();

  /// Builds the players' devices and the owned state once; true.
  bool Initialize(void* window, void* module_instance);
  /// One sampling step; initialises the manager at its first call.
  void Update();
  /// How many sampling steps have run.
  std::uint64_t UpdateCount() const { return m_update_count; }
  /// Makes every key or button press that an Update after the first
  /// `count` Updates saw pressed at the last one too, so that a script's
  /// wait over which several frames read the input tells each press made
  /// during it, not only one the last frame saw. The pads' buttons are
  /// their devices' and are not gathered.
  void TellPressesSince(std::uint64_t count);
  /// The press of virtual key `vk` (a key, or mouse button 1, 2 or 4) was
  /// taken by what it was for (the press that ended a line): from now it
  /// reads as held from before, so neither the last Update's answers nor
  /// the next one's report it; a press after its release is reported again.
  void TakePress(int vk);
  /// Releases the owned state (exit, tests).
  void Shutdown();
  bool IsInitialized() const { return m_initialised; }

  // Action queries: pressed since the previous Update (keys, mouse, pads).
  bool IsAdvanceTextRequested() const;
  bool IsSelectRequested() const;
  bool IsCancelRequested() const;
  bool IsUpRequested() const;
  bool IsDownRequested() const;
  bool IsLeftRequested() const;
  bool IsRightRequested() const;
  bool IsSkipRequested() const;
  bool IsSkipHeld() const;
  bool IsAutoModeRequested() const;
  bool IsBacklogRequested() const;
  bool IsSystemMenuRequested() const;
  bool IsQuickSaveRequested() const;
  bool IsQuickLoadRequested() const;
  bool IsFullscreenToggleRequested() const;
  bool IsScreenshotRequested() const;
  bool IsVoiceReplayRequested() const;

  // Mouse buttons and keys.
  bool IsLeftClicked() const { return m_mouse[0] && !m_previous_mouse[0]; }
  bool IsRightClicked() const { return m_mouse[1] && !m_previous_mouse[1]; }
  bool IsLeftPressed() const { return m_mouse[0]; }
  bool IsRightPressed() const { return m_mouse[1]; }
  bool IsKeyDown(int vk) const;
  bool WasKeyPressed(int vk) const;
  bool WasPadButtonPressed(std::int32_t id) const;
  /// The current 256 key states followed by the previous 256.
  std::array<std::uint8_t, 512> GetKeyStates() const;

  // Players and pads (players outside 0..3 answer the defaults).
  UnifiedInputDevice* GetDevice(int player) const;
  int GetConnectedControllerCount() const;
  bool IsControllerConnected(int player) const;
  std::string GetControllerBackend(int player) const;
  float GetLeftStickX(int player) const;
  float GetLeftStickY(int player) const;
  float GetRightStickX(int player) const;
  float GetRightStickY(int player) const;
  float GetLeftTrigger(int player) const;
  float GetRightTrigger(int player) const;
  void SetVibration(int player, float left, float right);
  void StopVibration(int player);
  void StopAllVibration();

  // Cursor.
  void SetCursorMode(int mode);
  int GetCursorMode() const;
  void LockCursor() { SetCursorMode(2); }
  void UnlockCursor() { SetCursorMode(0); }
  void ShowCursor();
  void HideCursor();
  void EnableRelativeMouseMode();
  void DisableRelativeMouseMode();
  void GetMouseDelta(int* dx, int* dy) const;

  // Touch and sensors (idle answers: nothing feeds them).
  int GetTouchCount() const;
  /// The point's x (or y with `y`); 0 for an index out of range.
  float GetTouch(int index, bool y) const;
  bool IsTapped() const;
  bool IsDoubleTapped() const;
  bool HasTouchGesture() const;
  int GetSwipeDirection() const;
  float GetPinchScale() const;
  bool IsMotionSensorAvailable(int player) const;
  /// x, y, z of the rates, accelerations or tilt (pitch, roll, yaw).
  void GetGyroscope(int player, float out[3]) const;
  void GetAccelerometer(int player, float out[3]) const;
  void GetTilt(int player, float out[3]) const;

  // Recordings and command inputs: each answers false (or -1) and does
  // nothing before the first Update, when the owned object does not exist.
  bool StartRecording(std::int64_t user_value);
  void StopRecording();
  bool IsRecording() const;
  bool StartPlayback();
  void StopPlayback();
  bool IsPlayingBack() const;
  bool SaveRecording(std::string_view path) const;
  bool LoadRecording(std::string_view path);
  std::int32_t RegisterCommand(std::string_view notation, std::string_view name);
  void RegisterPresetCommands();
  bool IsCommandExecuted(std::int32_t id, std::int32_t player) const;

 private:
  InputManager() = default;
  bool KeyPressed(int vk) const { return WasKeyPressed(vk); }
  bool PadPressed(std::int32_t id) const { return WasPadButtonPressed(id); }
  bool PadHeld(std::int32_t id) const;
  void SelectMissingBackends();
  /// The player's device value, 0 without device.
  float DeviceValue(int player, float (UnifiedInputDevice::*value)() const) const;
  const MotionSensorState* Sensor(int player) const;

  std::array<std::unique_ptr<UnifiedInputDevice>, 4> m_players;
  std::array<bool, 3> m_mouse{};
  std::array<bool, 3> m_previous_mouse{};
  std::array<std::uint8_t, 256> m_keys{};
  std::array<std::uint8_t, 256> m_previous_keys{};
  bool m_initialised = false;
  std::unique_ptr<CursorModeState> m_cursor;
  std::unique_ptr<TouchState> m_touch;
  std::array<std::unique_ptr<MotionSensorState>, 4> m_sensors;
  std::unique_ptr<InputRecorder> m_recorder;
  std::unique_ptr<CommandInputRecognizer> m_recognizer;
  void* m_window = nullptr;
  std::uint64_t m_pad_arrivals = 0;
  std::uint64_t m_update_count = 0;
  /// The key table as the last Update read it (m_keys is what the queries
  /// are told, which TellPressesSince and TakePress change).
  std::array<std::uint8_t, 256> m_read_keys{};
  /// The Update count at which each key last went down (0: never).
  std::array<std::uint64_t, 256> m_pressed_at{};
  void MouseFromKeys();
};

/// The helpers of the script object InputUtility (independent of the manager).
namespace input_utility {
bool IsLongPress(bool pressed, float press_time, float threshold);
bool IsDoubleClick(float last_click_time, float now_time, float interval);
void SetRemap(std::int32_t action_id, std::int32_t value);
/// The stored value, -1 when none.
std::int32_t GetRemap(std::int32_t action_id);
}  // namespace input_utility

/// InputManager::TakePress of the key or mouse button that the window event
/// presses or releases; nothing for other events.
void TakeInputEventPress(const InputEvent& event);

/// True when the main window is the foreground window and the cursor lies in
/// its client area.
bool IsCursorInMainClient();

/// The text that the window's text entry typed (UTF-16).
std::u16string& GetTextBuffer();

}  // namespace torvex
