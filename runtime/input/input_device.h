// The game devices of the players: the abstract device by button id, the
// unified device that the input manager owns per player, and the pad backend
// (kind 1, "XInput", read through the platform's game-pad service).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace torvex {

/// Abstract button ids every device answers by. Ids without a role (9, 10,
/// 21) and ids no backend maps answer false.
enum InputButton : std::int32_t {
  kButtonUp = 0,
  kButtonDown = 1,
  kButtonLeft = 2,
  kButtonRight = 3,
  kButtonX = 4,
  kButtonA = 5,
  kButtonB = 6,
  kButtonY = 7,
  kButtonRightShoulder = 8,
  kButtonMenu = 11,
  kButtonConfirm = 12,
  kButtonCancel = 13,
  kButtonPause = 14,
  kButtonAdvanceText = 15,
  kButtonSkip = 16,
  kButtonAutoMode = 17,
  kButtonBacklog = 18,
  kButtonQuickSave = 19,
  kButtonQuickLoad = 20,
  kButtonScreenshot = 22,
  kButtonVoiceReplay = 23,
};

enum class InputDeviceKind : std::int32_t {
  kNone = 0,
  kXInput = 1,
  kDirectInput = 2,
  kRawInput = 3,
  kAndroidNative = 4,
  kSwitch = 5,
  kIos = 6,
  kCustom = 7,
};

/// The kind's name as scripts compare it ("None" for unknown values).
const char* InputDeviceKindName(std::int32_t kind);

class IInputDevice {
 public:
  virtual ~IInputDevice() = default;
  virtual void Update() = 0;
  virtual bool IsConnected() const = 0;
  /// Down at this poll, up at the previous one.
  virtual bool WasPressed(std::int32_t id) const = 0;
  virtual bool IsDown(std::int32_t id) const = 0;
  /// Up at this poll, down at the previous one.
  virtual bool WasReleased(std::int32_t id) const = 0;
  /// Sticks -1..1, up positive; triggers 0..1.
  virtual float GetLeftStickX() const { return 0.0f; }
  virtual float GetLeftStickY() const { return 0.0f; }
  virtual float GetRightStickX() const { return 0.0f; }
  virtual float GetRightStickY() const { return 0.0f; }
  virtual float GetLeftTrigger() const { return 0.0f; }
  virtual float GetRightTrigger() const { return 0.0f; }
  /// Motor strengths 0..1 (left: low frequency, right: high frequency).
  virtual void SetVibration(float /*left*/, float /*right*/) {}
  void StopVibration() { SetVibration(0.0f, 0.0f); }
  virtual std::string GetName() const { return "Unknown"; }
  virtual std::int32_t GetPlayerIndex() const { return 0; }
};

/// 0 when dz > |v|, else (|v| - dz) / (1 - dz) with v's sign (single precision).
float ApplyStickDeadZone(float v, float dz);

/// The pad of one player (kind 1): polls its pad slot, a disconnected one at
/// most once per 1000 ms.
class InputDeviceXInput final : public IInputDevice {
 public:
  explicit InputDeviceXInput(std::int32_t player);
  void Update() override;
  bool IsConnected() const override { return m_connected; }
  bool WasPressed(std::int32_t id) const override;
  bool IsDown(std::int32_t id) const override;
  bool WasReleased(std::int32_t id) const override;
  float GetLeftStickX() const override;
  float GetLeftStickY() const override;
  float GetRightStickX() const override;
  float GetRightStickY() const override;
  float GetLeftTrigger() const override;
  float GetRightTrigger() const override;
  void SetVibration(float left, float right) override;
  std::string GetName() const override { return "XInput Controller"; }
  std::int32_t GetPlayerIndex() const override { return m_player; }

 private:
  std::int32_t m_player;
  bool m_connected = false;
  std::uint16_t m_buttons = 0, m_previous_buttons = 0;
  std::uint8_t m_left_trigger = 0, m_right_trigger = 0;
  std::int16_t m_left_x = 0, m_left_y = 0, m_right_x = 0, m_right_y = 0;
  std::uint64_t m_last_poll_ms = 0;  // 0: never polled while disconnected
};

/// One player's device: exactly one backend chosen by SelectBackend, with
/// the engine's dead zone (0.15) and trigger threshold (0.05) on top.
class UnifiedInputDevice final : public IInputDevice {
 public:
  explicit UnifiedInputDevice(std::int32_t player);
  /// Tries the preferred kinds in order (the pad, then kinds 2 and 3, which
  /// have no backend here and need a window); true when one was adopted.
  bool SelectBackend(void* window, void* module_instance);
  void ReleaseBackend();
  bool HasBackend() const { return m_backend != nullptr; }
  InputDeviceKind kind() const { return m_kind; }

  void Update() override;
  bool IsConnected() const override;
  bool WasPressed(std::int32_t id) const override;
  bool IsDown(std::int32_t id) const override;
  bool WasReleased(std::int32_t id) const override;
  float GetLeftStickX() const override;
  float GetLeftStickY() const override;
  float GetRightStickX() const override;
  float GetRightStickY() const override;
  float GetLeftTrigger() const override;
  float GetRightTrigger() const override;
  void SetVibration(float left, float right) override;

 private:
  float Stick(float v) const;
  float Trigger(float v) const;

  std::int32_t m_player;
  InputDeviceKind m_kind = InputDeviceKind::kNone;
  static constexpr float kDeadZone = 0.15f;
  static constexpr float kTriggerThreshold = 0.05f;
  std::unique_ptr<IInputDevice> m_backend;
};

/// The kind name of the device's backend; "None" without device.
const char* GetInputDeviceKindName(const UnifiedInputDevice* device);

}  // namespace torvex
