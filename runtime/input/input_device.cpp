/*
 * Gives each player one device that answers by abstract button id, whatever hardware is behind it.
 * UnifiedInputDevice forwards to the backend that SelectBackend adopted and adds the dead zone and
 * trigger threshold; InputDeviceXInput holds the raw readings of one pad slot. Update must run
 * once per frame before the queries, because presses and releases are differences between the last
 * two polls. Without a backend, buttons answer false and axes 0.
 */
#include "runtime/input/input_device.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/game_controller.h"

namespace torvex {
namespace {

// The pad button of an abstract id; 0 for ids no pad maps.
std::uint16_t PadMask(std::int32_t id) {
  // Several ids may share a button: confirm is A, cancel is B, and menu and pause are both start.
  // One press of A thus answers for kButtonA and kButtonConfirm alike.
  switch (id) {
    case kButtonUp: return pad_button::kDpadUp;
    case kButtonDown: return pad_button::kDpadDown;
    case kButtonLeft: return pad_button::kDpadLeft;
    case kButtonRight: return pad_button::kDpadRight;
    case kButtonX: return pad_button::kX;
    case kButtonA: case kButtonConfirm: return pad_button::kA;
    case kButtonB: case kButtonCancel: return pad_button::kB;
    case kButtonY: return pad_button::kY;
    case kButtonRightShoulder: return pad_button::kRightShoulder;
    case kButtonMenu: case kButtonPause: return pad_button::kStart;
    default: return 0;
  }
}

// Maps the signed 16-bit range to -1..1: -32768 becomes exactly -1, and 32767 falls just short of
// 1.
constexpr float kAxisScale = 1.0f / 32768.0f;

}  // namespace

const char* InputDeviceKindName(std::int32_t kind) {
  // The order must follow the values of InputDeviceKind, since the kind is used as the index.
  static constexpr const char* kNames[] = {"None", "XInput", "DirectInput", "RawInput",
                                           "AndroidNative", "Switch", "iOS", "Custom"};
  return kind >= 0 && kind < 8 ? kNames[kind] : "None";
}

float ApplyStickDeadZone(float v, float dz) {
  const float magnitude = std::fabs(v);
  if (dz > magnitude) return 0.0f;
  // Rescaling lets the output start at 0 at the edge of the zone instead of jumping. With dz 0.15,
  // an input of 0.575 gives 0.425 / 0.85 = 0.5, -0.575 gives -0.5, and 0.1 gives 0.
  const float scaled = (magnitude - dz) / (1.0f - dz);
  return v > 0.0f ? scaled : -scaled;
}

// ---- the pad backend ----

InputDeviceXInput::InputDeviceXInput(std::int32_t player) : m_player(player) {}

void InputDeviceXInput::Update() {
  // Copied before the early return below; otherwise a change seen by the last poll would be
  // reported as a press or release again on each skipped one.
  m_previous_buttons = m_buttons;
  if (!m_connected) {
    const std::uint64_t now = NowMs();
    if (m_last_poll_ms != 0 && now - m_last_poll_ms < 1000) return;
    // Zero is reserved for "never polled", so a clock reading of 0 is stored as 1. The stamp is
    // renewed only while the pad is disconnected.
    m_last_poll_ms = now == 0 ? 1 : now;
  }
  GamePadState state;
  m_connected = ReadGamePad(m_player, &state);
  m_buttons = state.buttons;
  m_left_trigger = state.left_trigger;
  m_right_trigger = state.right_trigger;
  m_left_x = state.left_x;
  m_left_y = state.left_y;
  m_right_x = state.right_x;
  m_right_y = state.right_y;
}

bool InputDeviceXInput::IsDown(std::int32_t id) const {
  const std::uint16_t mask = PadMask(id);
  return mask != 0 && (m_buttons & mask) != 0;
}
bool InputDeviceXInput::WasPressed(std::int32_t id) const {
  const std::uint16_t mask = PadMask(id);
  // Down now and up at the previous poll, so a held button answers true for one poll only. The
  // test for a mask of 0 keeps unmapped ids false.
  return mask != 0 && (m_buttons & mask) != 0 && (m_previous_buttons & mask) == 0;
}
bool InputDeviceXInput::WasReleased(std::int32_t id) const {
  const std::uint16_t mask = PadMask(id);
  return mask != 0 && (m_buttons & mask) == 0 && (m_previous_buttons & mask) != 0;
}
float InputDeviceXInput::GetLeftStickX() const { return m_left_x * kAxisScale; }
float InputDeviceXInput::GetLeftStickY() const { return m_left_y * kAxisScale; }
float InputDeviceXInput::GetRightStickX() const { return m_right_x * kAxisScale; }
float InputDeviceXInput::GetRightStickY() const { return m_right_y * kAxisScale; }
float InputDeviceXInput::GetLeftTrigger() const { return m_left_trigger / 255.0f; }
float InputDeviceXInput::GetRightTrigger() const { return m_right_trigger / 255.0f; }

void InputDeviceXInput::SetVibration(float left, float right) {
  auto speed = [](float v) {
    // NaN counts as 0, like a value below the range.
    const float clamped = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    // The cast cuts the fraction: 0.5 gives 32767, 1.0 gives 65535.
    return static_cast<std::uint16_t>(clamped * 65535.0f);
  };
  SetGamePadRumble(m_player, speed(left), speed(right));
}

// ---- the unified device ----

UnifiedInputDevice::UnifiedInputDevice(std::int32_t player) : m_player(player) {}

bool UnifiedInputDevice::SelectBackend(void* window, void* module_instance) {
  static constexpr InputDeviceKind kPreferred[] = {InputDeviceKind::kXInput, InputDeviceKind::kDirectInput,
                                                   InputDeviceKind::kRawInput};
  for (InputDeviceKind kind : kPreferred) {
    std::unique_ptr<IInputDevice> candidate;
    if (kind == InputDeviceKind::kXInput) {
      candidate = std::make_unique<InputDeviceXInput>(m_player);
      // A new backend counts as disconnected until it has been read, so it is polled once before
      // being asked. Its stamp is still 0, so the one-second wait does not hold this poll back.
      candidate->Update();
      if (!candidate->IsConnected()) continue;
    } else {
      // No backend of these kinds exists here; without the handles they
      // could not open anyway.
      (void)window;
      (void)module_instance;
      continue;
    }
    // Once adopted, a backend stays even if its pad is unplugged, and its own Update keeps looking
    // for the pad.
    m_backend = std::move(candidate);
    m_kind = kind;
    return true;
  }
  m_kind = InputDeviceKind::kNone;
  return false;
}

void UnifiedInputDevice::ReleaseBackend() {
  m_backend.reset();
  m_kind = InputDeviceKind::kNone;
}

void UnifiedInputDevice::Update() {
  if (m_backend) m_backend->Update();
}
bool UnifiedInputDevice::IsConnected() const { return m_backend && m_backend->IsConnected(); }
bool UnifiedInputDevice::WasPressed(std::int32_t id) const { return m_backend && m_backend->WasPressed(id); }
bool UnifiedInputDevice::IsDown(std::int32_t id) const { return m_backend && m_backend->IsDown(id); }
bool UnifiedInputDevice::WasReleased(std::int32_t id) const { return m_backend && m_backend->WasReleased(id); }

// The getters check m_backend before they fetch `v`. The connection is tested here, so a lost pad
// reads as centred.
float UnifiedInputDevice::Stick(float v) const {
  const bool stick_kind = m_kind == InputDeviceKind::kXInput || m_kind == InputDeviceKind::kDirectInput;
  return IsConnected() && stick_kind ? ApplyStickDeadZone(v, kDeadZone) : 0.0f;
}
float UnifiedInputDevice::Trigger(float v) const {
  if (!IsConnected() || m_kind != InputDeviceKind::kXInput) return 0.0f;
  // Values from the threshold up pass unscaled, unlike the sticks: a raw 12 (0.047) gives 0, a raw
  // 13 (0.051) stays 0.051.
  return v < kTriggerThreshold ? 0.0f : v;
}
float UnifiedInputDevice::GetLeftStickX() const { return m_backend ? Stick(m_backend->GetLeftStickX()) : 0.0f; }
float UnifiedInputDevice::GetLeftStickY() const { return m_backend ? Stick(m_backend->GetLeftStickY()) : 0.0f; }
float UnifiedInputDevice::GetRightStickX() const { return m_backend ? Stick(m_backend->GetRightStickX()) : 0.0f; }
float UnifiedInputDevice::GetRightStickY() const { return m_backend ? Stick(m_backend->GetRightStickY()) : 0.0f; }
float UnifiedInputDevice::GetLeftTrigger() const { return m_backend ? Trigger(m_backend->GetLeftTrigger()) : 0.0f; }
float UnifiedInputDevice::GetRightTrigger() const {
  return m_backend ? Trigger(m_backend->GetRightTrigger()) : 0.0f;
}
void UnifiedInputDevice::SetVibration(float left, float right) {
  if (m_backend && m_kind == InputDeviceKind::kXInput) m_backend->SetVibration(left, right);
}

// Accepts null, so a caller can pass on a failed player lookup directly.
const char* GetInputDeviceKindName(const UnifiedInputDevice* device) {
  return device != nullptr ? InputDeviceKindName(static_cast<std::int32_t>(device->kind())) : "None";
}

}  // namespace torvex
