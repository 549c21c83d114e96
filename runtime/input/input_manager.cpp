/*
 * Collects the state of keyboard, mouse, pads, pointer, touch and motion sensors once per frame
 * and answers the game's questions from that snapshot. Update reads the devices and keeps the
 * previous key table beside the current one, and the press queries compare the two. TakePress and
 * TellPressesSince edit those tables between Updates, so that code which handles input events or
 * waits can use up a press or report one again. Initialize creates the parts, by hand or on the
 * first Update, and Shutdown drops them. Queries made without those parts return neutral values.
 */
#include "runtime/input/input_manager.h"

#include <cmath>
#include <map>

#include "platform/cursor_display.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {


bool ValidPlayer(int player) { return player >= 0 && player < 4; }

// About one second of Updates at 60 frames a second.
constexpr std::int32_t kCommandHistoryLength = 60;

// Moves the pointer to the centre of the window's client area and answers
// where it is then. A window system that refuses the move (Wayland) is
// noted once; the deltas then measure from wherever the pointer stays.
bool RecentrePointer(void* window, std::int32_t* x, std::int32_t* y) {
  // `x` and `y` are written only on success, so a caller may pass its stored position and keep it
  // on failure. For a client area at (100, 50) of 1280x720 the target is (740, 410).
  DesktopRect client, monitor;
  if (!GetClientAndMonitorRects(window, &client, &monitor)) return false;
  static bool refused_logged = false;
  if (!WarpPointer(client.x + client.width / 2, client.y + client.height / 2) && !refused_logged) {
    refused_logged = true;
    DebugLog("[入力] ポインタを中央へ戻せません（ウィンドウシステムが移動を許しません）\n");
  }
  int px = 0, py = 0;
  // The position is read back instead of assuming the centre, so a refused move does not turn into
  // a false delta at the next Update.
  if (!GetPointerScreenPos(&px, &py)) return false;
  *x = px;
  *y = py;
  return true;
}

}  // namespace

// ---- cursor mode ----

CursorModeState::~CursorModeState() { Restore(); }

// Also run by the destructor, so dropping the state never leaves the system cursor hidden.
void CursorModeState::Restore() {
  ShowSystemCursor(true);
  mode = 0;
  shown = true;
  relative = false;
}

// Blends two sources for the angles: the gyroscope step follows quick turns, and the direction of
// gravity slowly pulls the result back. Each call counts as one sample of 1 / kSampleRate seconds,
// however much time really passed.
void MotionSensorState::Update() {
  if (!available) return;
  const float dt = 1.0f / static_cast<float>(kSampleRate);
  const float length = std::sqrt(accel_x * accel_x + accel_y * accel_y + accel_z * accel_z);
  // Guards the divisions below. With all gravity parts 0, atan2 yields 0 and the angles sink
  // towards level.
  if (length < 0.0001f) {
    gravity_x = gravity_y = gravity_z = 0.0f;
  } else {
    gravity_x = accel_x / length;
    gravity_y = accel_y / length;
    gravity_z = accel_z / length;
  }
  const float k = 1.0f - 0.98f;
  // Gravity says nothing about turning around the vertical, so yaw is the bare sum of the
  // gyroscope steps and has no correction.
  yaw += dt * gyro_y;
  // 2% comes from gravity and 98% from the turned old angle. At rest and level, a pitch of 0.5
  // becomes 0.49 after one call. The angles are in radians, as atan2 gives them.
  pitch = k * std::atan2(-gravity_x, std::sqrt(gravity_y * gravity_y + gravity_z * gravity_z)) +
          0.98f * (pitch + dt * gyro_x);
  roll = k * std::atan2(gravity_y, gravity_z) + 0.98f * (roll + dt * gyro_z);
}

// ---- lifecycle ----

InputManager& InputManager::Instance() {
  static InputManager manager;
  return manager;
}

InputManager::~InputManager() { Shutdown(); }

bool InputManager::Initialize(void* window, void* module_instance) {
  // Later calls change nothing: the window of the first call stays until Shutdown, even if it was
  // null because Update got here first.
  if (m_initialised) return true;
  m_window = window;
  PollGamePads();
  // The count is noted before the players choose their backends, so any later change of it makes
  // SelectMissingBackends try again.
  m_pad_arrivals = GamePadArrivals();
  for (int player = 0; player < 4; ++player) {
    auto device = std::make_unique<UnifiedInputDevice>(player);
    device->SelectBackend(window, module_instance);
    m_players[player] = std::move(device);
    m_sensors[player] = std::make_unique<MotionSensorState>();
  }
  m_cursor = std::make_unique<CursorModeState>();  // an old one restores the cursor as it goes
  m_cursor->window = window;
  m_touch = std::make_unique<TouchState>();  // no touch source to register with
  m_recorder = std::make_unique<InputRecorder>();
  m_recognizer = std::make_unique<CommandInputRecognizer>();
  m_recognizer->Reset(kCommandHistoryLength);
  m_initialised = true;
  return true;
}

// A pad plugged in after start gives a padless player its backend: on this
// system pads often appear a moment after the program starts.
void InputManager::SelectMissingBackends() {
  const std::uint64_t arrivals = GamePadArrivals();
  // Each attempt builds a backend and reads the pad, so it is made only when the arrival count has
  // moved, not in every frame.
  if (arrivals == m_pad_arrivals) return;
  m_pad_arrivals = arrivals;
  for (auto& device : m_players) {
    // A player whose pad was merely unplugged still has a backend and is left alone; that backend
    // finds the pad again by itself.
    if (device && !device->HasBackend()) device->SelectBackend(m_window, nullptr);
  }
}

void InputManager::Update() {
  // Raised before any key is stamped, so stamps start at 1 and 0 can mean "no press to tell".
  ++m_update_count;
  if (!m_initialised) {
    // Initialize polls the pads itself, so this branch needs no poll of its own.
    Initialize(nullptr, nullptr);
  } else {
    PollGamePads();
    SelectMissingBackends();
  }
  // The players come before the recognizer further down, which has to see this frame's buttons and
  // stick.
  for (int player = 0; player < 4; ++player) {
    if (m_players[player]) m_players[player]->Update();
    if (m_sensors[player]) m_sensors[player]->Update();
  }
  // One read gives the keys and the mouse buttons (virtual keys 1, 2, 4).
  // Against the table as last read, not as last told: a press a wait told
  // after the key went up again leaves the next press its edge.
  m_previous_keys = m_read_keys;
  ReadKeyStates(m_read_keys.data());
  m_keys = m_read_keys;
  for (std::size_t vk = 0; vk < m_keys.size(); ++vk) {
    // Bit 0x80 means down. A key that was up at the last reading gets the number of this Update,
    // which TellPressesSince later compares.
    if ((m_keys[vk] & 0x80) != 0 && (m_previous_keys[vk] & 0x80) == 0) m_pressed_at[vk] = m_update_count;
  }
  MouseFromKeys();
  // Relative mode measures against the manager's window, which the
  // per-frame Update never has: without one the deltas keep their values.
  if (m_cursor && m_cursor->relative && m_cursor->window != nullptr) {
    int x = 0, y = 0;
    if (GetPointerScreenPos(&x, &y)) {
      // The delta is the way since the last Update, not a running sum. A caller that skips a frame
      // misses that frame's movement.
      m_cursor->delta_x = x - m_cursor->last_x;
      m_cursor->delta_y = y - m_cursor->last_y;
      m_cursor->last_x = x;
      m_cursor->last_y = y;
      // Replaces the reference point with the position after the move, so the jump back does not
      // count. From 740 to 752 gives a delta of 12; the pointer returns to 740 and the next delta
      // starts there.
      if (m_cursor->mode == 2) RecentrePointer(m_cursor->window, &m_cursor->last_x, &m_cursor->last_y);
    }
  }
  if (m_touch) {
    auto& points = m_touch->points;
    // Points in phase 4 or 5 are removed first, so they stay readable from the moment they are set
    // until the next Update.
    std::erase_if(points, [](const TouchPoint& p) { return p.phase == 4 || p.phase == 5; });
    for (TouchPoint& p : points) {
      if (p.phase == 1 || p.phase == 2) p.phase = 3;
      // Taken in every Update, so a point that does not move ends up with equal old and new
      // positions.
      p.prev_x = p.x;
      p.prev_y = p.y;
    }
    // A gesture is visible for one Update at most; the queries below all ask this flag first.
    m_touch->gesture_active = false;
  }
  if (m_recognizer && m_players[0]) {
    const UnifiedInputDevice& pad = *m_players[0];
    std::uint16_t buttons = 0;
    // Only player 0 feeds the command inputs. The buttons are passed as held, not as newly
    // pressed.
    if (pad.IsDown(kButtonConfirm)) buttons |= kCommandButtonA;
    if (pad.IsDown(kButtonCancel)) buttons |= kCommandButtonB;
    if (pad.IsDown(kButtonX)) buttons |= kCommandButtonX;
    if (pad.IsDown(kButtonY)) buttons |= kCommandButtonY;
    // These stick values already went through the dead zone, so a pad at rest feeds exact zeros.
    m_recognizer->FeedStick(pad.GetLeftStickX(), pad.GetLeftStickY(), buttons, 0);
  }
}

// Derives both mouse states from the key tables, and so must run again after every edit of them.
// Otherwise the mouse clicks and the mouse buttons' virtual keys would disagree.
void InputManager::MouseFromKeys() {
  m_previous_mouse = {(m_previous_keys[kVkLeftButton] & 0x80) != 0, (m_previous_keys[kVkRightButton] & 0x80) != 0,
                      (m_previous_keys[kVkMiddleButton] & 0x80) != 0};
  m_mouse = {IsKeyDown(kVkLeftButton), IsKeyDown(kVkRightButton), IsKeyDown(kVkMiddleButton)};
}

// Uses up a press that was already handled elsewhere: marked down in the current and the previous
// table, the key shows no edge. While it stays held, the next Update finds it down in m_read_keys
// and reports nothing; once it has been read as up, the next press counts again.
void InputManager::TakePress(int vk) {
  // 0 is no virtual key and the tables end at 255, so other codes are dropped.
  if (vk < 1 || vk > 255) return;
  const auto at = static_cast<std::size_t>(vk);
  m_keys[at] |= 0x80;
  m_previous_keys[at] |= 0x80;
  // Update copies this table into m_previous_keys. Without the mark here, a key that is still held
  // would look newly pressed one frame later.
  m_read_keys[at] |= 0x80;
  // Clears the stamp too, or TellPressesSince would bring the used press back.
  m_pressed_at[at] = 0;
  MouseFromKeys();
}

// Reports presses that began after Update number `count`, even if the key is up again. With count
// 10, a key pressed in Update 11 and released in 12 reads as newly pressed after this call.
// m_read_keys stays as it was, so the effect ends with the next Update.
void InputManager::TellPressesSince(std::uint64_t count) {
  for (std::size_t vk = 0; vk < m_keys.size(); ++vk) {
    // Stamps are compared but not cleared, so a second call with the same count tells the same
    // presses again.
    if (m_pressed_at[vk] <= count) continue;
    m_keys[vk] |= 0x80;
    // Clears only the down bit; the other bits of the entry keep their values.
    m_previous_keys[vk] &= static_cast<std::uint8_t>(~0x80u);
  }
  MouseFromKeys();
}

// Translates a window event into the virtual key whose press it used up. Releases count as well as
// presses, and a double click counts like a click. Other events leave the tables alone.
void TakeInputEventPress(const InputEvent& event) {
  InputManager& input = InputManager::Instance();
  switch (event.kind) {
    case InputKind::kKeyDown:
    case InputKind::kKeyUp:
      input.TakePress(event.key);
      return;
    case InputKind::kMouseDown:
    case InputKind::kMouseUp:
    case InputKind::kMouseDoubleClick:
      if (event.button == MouseButton::kLeft) input.TakePress(kVkLeftButton);
      if (event.button == MouseButton::kRight) input.TakePress(kVkRightButton);
      if (event.button == MouseButton::kMiddle) input.TakePress(kVkMiddleButton);
      return;
    default:
      return;
  }
}

void InputManager::Shutdown() {
  // A press taken before the first reading leaves the key table marked too.
  m_keys = m_previous_keys = m_read_keys = {};
  // The update counter is not set back, so a count noted before Shutdown still compares correctly
  // with later stamps.
  m_pressed_at = {};
  if (!m_initialised) return;
  // Every part is dropped here, and the queries test their pointers, so they may still be called
  // afterwards. The next Update would initialise the manager again, without a window.
  m_cursor.reset();  // restores the cursor
  m_touch.reset();
  m_recorder.reset();
  if (m_recognizer) m_recognizer->Clear();
  m_recognizer.reset();
  for (int player = 0; player < 4; ++player) {
    m_sensors[player].reset();
    if (m_players[player]) m_players[player]->ReleaseBackend();
    m_players[player].reset();
  }
  m_mouse = m_previous_mouse = {};
  m_keys = m_previous_keys = m_read_keys = {};
  m_pressed_at = {};
  m_initialised = false;
}

// ---- keys, buttons and actions ----

bool InputManager::IsKeyDown(int vk) const {
  // The range check comes first, so any integer may be asked; codes outside the table read as up.
  return vk >= 0 && vk < 256 && (m_keys[static_cast<std::size_t>(vk)] & 0x80) != 0;
}

// True from the Update that saw the key go down until the next one, unless TakePress or
// TellPressesSince changes the tables in between.
bool InputManager::WasKeyPressed(int vk) const {
  if (vk < 0 || vk >= 256) return false;
  const auto i = static_cast<std::size_t>(vk);
  return (m_keys[i] & 0x80) != 0 && (m_previous_keys[i] & 0x80) == 0;
}

// Any connected player's pad will do. Disconnected ones are skipped because their device may still
// hold its last readings.
bool InputManager::WasPadButtonPressed(std::int32_t id) const {
  for (const auto& device : m_players) {
    if (device && device->IsConnected() && device->WasPressed(id)) return true;
  }
  return false;
}

bool InputManager::PadHeld(std::int32_t id) const {
  for (const auto& device : m_players) {
    if (device && device->IsConnected() && device->IsDown(id)) return true;
  }
  return false;
}

// Current states fill 0..255 and previous ones 256..511, so virtual key 13 is found at 13 and at
// 269.
std::array<std::uint8_t, 512> InputManager::GetKeyStates() const {
  std::array<std::uint8_t, 512> out{};
  std::copy(m_keys.begin(), m_keys.end(), out.begin());
  std::copy(m_previous_keys.begin(), m_previous_keys.end(), out.begin() + 256);
  return out;
}

bool InputManager::IsAdvanceTextRequested() const {
  return KeyPressed(kVkReturn) || KeyPressed(kVkSpace) || KeyPressed(kVkZ) || IsLeftClicked() ||
         PadPressed(kButtonAdvanceText);
}
bool InputManager::IsSelectRequested() const {
  return KeyPressed(kVkReturn) || KeyPressed(kVkZ) || PadPressed(kButtonConfirm);
}
bool InputManager::IsCancelRequested() const {
  return KeyPressed(kVkEscape) || KeyPressed(kVkX) || PadPressed(kButtonCancel);
}
bool InputManager::IsUpRequested() const { return KeyPressed(kVkUp) || PadPressed(kButtonUp); }
bool InputManager::IsDownRequested() const { return KeyPressed(kVkDown) || PadPressed(kButtonDown); }
bool InputManager::IsLeftRequested() const { return KeyPressed(kVkLeft) || PadPressed(kButtonLeft); }
bool InputManager::IsRightRequested() const { return KeyPressed(kVkRight) || PadPressed(kButtonRight); }
bool InputManager::IsSkipRequested() const {
  return KeyPressed(kVkControl) || KeyPressed(kVkS) || PadPressed(kButtonSkip);
}
// Asks whether the key or button is held, so it stays true for as long as that lasts, whereas
// IsSkipRequested asks for a press.
bool InputManager::IsSkipHeld() const { return IsKeyDown(kVkControl) || PadHeld(kButtonSkip); }
bool InputManager::IsAutoModeRequested() const { return KeyPressed(kVkA) || PadPressed(kButtonAutoMode); }
bool InputManager::IsBacklogRequested() const {
  return KeyPressed(kVkPageUp) || KeyPressed(kVkL) || PadPressed(kButtonBacklog);
}
// Escape also answers IsCancelRequested. Asking does not use the press up, so a caller that checks
// both sees the same one twice.
bool InputManager::IsSystemMenuRequested() const {
  return KeyPressed(kVkEscape) || IsRightClicked() || PadPressed(kButtonMenu);
}
bool InputManager::IsQuickSaveRequested() const { return KeyPressed(kVkF5) || PadPressed(kButtonQuickSave); }
bool InputManager::IsQuickLoadRequested() const { return KeyPressed(kVkF9) || PadPressed(kButtonQuickLoad); }
bool InputManager::IsFullscreenToggleRequested() const {
  // Alt only needs to be held while Enter is pressed. That same Enter also satisfies the advance
  // and select queries, so the order in which a caller asks matters.
  return KeyPressed(kVkF11) || (KeyPressed(kVkReturn) && IsKeyDown(kVkAlt));
}
bool InputManager::IsScreenshotRequested() const {
  return KeyPressed(kVkSnapshot) || KeyPressed(kVkF12) || PadPressed(kButtonScreenshot);
}
bool InputManager::IsVoiceReplayRequested() const { return KeyPressed(kVkV) || PadPressed(kButtonVoiceReplay); }

// ---- players ----

UnifiedInputDevice* InputManager::GetDevice(int player) const {
  // Null for a player outside 0..3 and before Initialize. The per-player calls below rely on this
  // for their neutral answers.
  return ValidPlayer(player) ? m_players[static_cast<std::size_t>(player)].get() : nullptr;
}

int InputManager::GetConnectedControllerCount() const {
  int count = 0;
  for (const auto& device : m_players) count += device && device->IsConnected() ? 1 : 0;
  return count;
}

bool InputManager::IsControllerConnected(int player) const {
  const UnifiedInputDevice* device = GetDevice(player);
  return device != nullptr && device->IsConnected();
}

std::string InputManager::GetControllerBackend(int player) const { return GetInputDeviceKindName(GetDevice(player)); }

// Takes a pointer to the getter, so the lookup and the 0 for a missing device are written once for
// all six axes.
float InputManager::DeviceValue(int player, float (UnifiedInputDevice::*value)() const) const {
  const UnifiedInputDevice* device = GetDevice(player);
  return device != nullptr ? (device->*value)() : 0.0f;
}
float InputManager::GetLeftStickX(int player) const { return DeviceValue(player, &UnifiedInputDevice::GetLeftStickX); }
float InputManager::GetLeftStickY(int player) const { return DeviceValue(player, &UnifiedInputDevice::GetLeftStickY); }
float InputManager::GetRightStickX(int player) const { return DeviceValue(player, &UnifiedInputDevice::GetRightStickX); }
float InputManager::GetRightStickY(int player) const { return DeviceValue(player, &UnifiedInputDevice::GetRightStickY); }
float InputManager::GetLeftTrigger(int player) const { return DeviceValue(player, &UnifiedInputDevice::GetLeftTrigger); }
float InputManager::GetRightTrigger(int player) const {
  return DeviceValue(player, &UnifiedInputDevice::GetRightTrigger);
}
void InputManager::SetVibration(int player, float left, float right) {
  if (UnifiedInputDevice* d = GetDevice(player)) d->SetVibration(left, right);
}
void InputManager::StopVibration(int player) {
  if (UnifiedInputDevice* d = GetDevice(player)) d->StopVibration();
}
void InputManager::StopAllVibration() {
  for (int player = 0; player < 4; ++player) StopVibration(player);
}

// ---- cursor ----

// Mode 2 moves the pointer to the client centre of the manager's window;
// without a window (always, for the per-frame Update) modes 2 and 3 change
// only the visibility. Confining the pointer is not available here.
void InputManager::SetCursorMode(int mode) {
  if (!m_cursor) return;
  m_cursor->mode = mode;
  if (mode < 0 || mode > 3) return;
  // Modes 0 and 3 show the cursor, 1 and 2 hide it.
  const bool hide = mode == 1 || mode == 2;
  if (hide) {
    HideCursor();
  } else {
    ShowCursor();
  }
  // Locked: the pointer waits at the client centre.
  if (mode == 2 && m_cursor->window != nullptr) {
    // Storing the position here lets the first relative delta start from where the pointer now
    // rests.
    RecentrePointer(m_cursor->window, &m_cursor->last_x, &m_cursor->last_y);
  }
}

int InputManager::GetCursorMode() const { return m_cursor ? m_cursor->mode : 0; }

void InputManager::ShowCursor() {
  // `shown` mirrors what was last asked of the system, so repeated calls do not reach the platform
  // again. HideCursor keeps the same rule.
  if (!m_cursor || m_cursor->shown) return;
  ShowSystemCursor(true);
  m_cursor->shown = true;
}

void InputManager::HideCursor() {
  if (!m_cursor || !m_cursor->shown) return;
  ShowSystemCursor(false);
  m_cursor->shown = false;
}

void InputManager::EnableRelativeMouseMode() {
  if (!m_cursor) return;
  m_cursor->relative = true;
  // The deltas start at 0 and the reference at the present position, so movement from before the
  // switch is not reported.
  m_cursor->delta_x = m_cursor->delta_y = 0;
  int x = 0, y = 0;
  if (GetPointerScreenPos(&x, &y)) {
    m_cursor->last_x = x;
    m_cursor->last_y = y;
  }
}

void InputManager::DisableRelativeMouseMode() {
  if (m_cursor) m_cursor->relative = false;
}

void InputManager::GetMouseDelta(int* dx, int* dy) const {
  *dx = m_cursor ? m_cursor->delta_x : 0;
  *dy = m_cursor ? m_cursor->delta_y : 0;
}

// ---- touch and sensors ----

int InputManager::GetTouchCount() const { return m_touch ? static_cast<int>(m_touch->points.size()) : 0; }

float InputManager::GetTouch(int index, bool y) const {
  // A bad index gives 0, which is also a valid coordinate; GetTouchCount tells the two apart.
  if (!m_touch || index < 0 || index >= static_cast<int>(m_touch->points.size())) return 0.0f;
  const TouchPoint& p = m_touch->points[static_cast<std::size_t>(index)];
  return y ? p.y : p.x;
}

bool InputManager::IsTapped() const { return m_touch && m_touch->gesture_active && m_touch->gesture_kind == 1; }
bool InputManager::IsDoubleTapped() const {
  return m_touch && m_touch->gesture_active && m_touch->gesture_kind == 2;
}
bool InputManager::HasTouchGesture() const { return m_touch && m_touch->gesture_active; }
int InputManager::GetSwipeDirection() const {
  if (!m_touch || !m_touch->gesture_active) return 0;
  const int kind = m_touch->gesture_kind;
  // Kinds 4 to 7 are the swipes and are returned as they are, not renumbered from 0. A 0 means no
  // swipe.
  return kind >= 4 && kind <= 7 ? kind : 0;
}
// Without touch state the answer is 1, so multiplying by it changes nothing.
float InputManager::GetPinchScale() const { return m_touch ? m_touch->pinch_scale : 1.0f; }

const MotionSensorState* InputManager::Sensor(int player) const {
  return ValidPlayer(player) ? m_sensors[static_cast<std::size_t>(player)].get() : nullptr;
}

bool InputManager::IsMotionSensorAvailable(int player) const {
  const MotionSensorState* s = Sensor(player);
  return s != nullptr && s->available;
}

// `out` needs room for three values and all are written; a player without a sensor gets zeros. The
// accelerometer and tilt calls work alike.
void InputManager::GetGyroscope(int player, float out[3]) const {
  const MotionSensorState* s = Sensor(player);
  out[0] = s ? s->gyro_x : 0.0f;
  out[1] = s ? s->gyro_y : 0.0f;
  out[2] = s ? s->gyro_z : 0.0f;
}
void InputManager::GetAccelerometer(int player, float out[3]) const {
  const MotionSensorState* s = Sensor(player);
  out[0] = s ? s->accel_x : 0.0f;
  out[1] = s ? s->accel_y : 0.0f;
  out[2] = s ? s->accel_z : 0.0f;
}
// The order is pitch, roll, yaw, which differs from the gyroscope's: there x drives pitch, y yaw
// and z roll.
void InputManager::GetTilt(int player, float out[3]) const {
  const MotionSensorState* s = Sensor(player);
  out[0] = s ? s->pitch : 0.0f;
  out[1] = s ? s->roll : 0.0f;
  out[2] = s ? s->yaw : 0.0f;
}

// ---- recordings and command inputs ----

bool InputManager::StartRecording(std::int64_t user_value) { return m_recorder && m_recorder->Start(user_value); }
// Harmless before Initialize, when there is no recorder; the calls around it that return a result
// answer false then.
void InputManager::StopRecording() {
  if (m_recorder) m_recorder->Stop();
}
bool InputManager::IsRecording() const { return m_recorder && m_recorder->IsRecording(); }
bool InputManager::StartPlayback() { return m_recorder && m_recorder->StartPlayback(); }
void InputManager::StopPlayback() {
  if (m_recorder) m_recorder->StopPlayback();
}
bool InputManager::IsPlayingBack() const { return m_recorder && m_recorder->IsPlayingBack(); }
bool InputManager::SaveRecording(std::string_view path) const { return m_recorder && m_recorder->Save(path); }
bool InputManager::LoadRecording(std::string_view path) { return m_recorder && m_recorder->Load(path); }

std::int32_t InputManager::RegisterCommand(std::string_view notation, std::string_view name) {
  // Without a recognizer the id is -1. Registered commands live in the recognizer and are gone
  // after Shutdown.
  return m_recognizer ? m_recognizer->Register(notation, name) : -1;
}
void InputManager::RegisterPresetCommands() {
  if (m_recognizer) m_recognizer->RegisterPresets();
}
bool InputManager::IsCommandExecuted(std::int32_t id, std::int32_t player) const {
  return m_recognizer && m_recognizer->IsRecognized(id, player);
}

// ---- InputUtility ----

namespace input_utility {

// Reaching the threshold exactly is enough. Both times must be in the same unit.
bool IsLongPress(bool pressed, float press_time, float threshold) { return pressed && press_time >= threshold; }
bool IsDoubleClick(float last_click_time, float now_time, float interval) {
  // The limit itself still counts: with an interval of 0.5, clicks at 10.0 and 10.5 make a double
  // click.
  return interval >= now_time - last_click_time;
}

namespace {
// Belongs to the program and not to the manager, so remaps outlive Shutdown.
std::map<std::int32_t, std::int32_t>& RemapTable() {
  static std::map<std::int32_t, std::int32_t> table;
  return table;
}
}  // namespace

void SetRemap(std::int32_t action_id, std::int32_t value) { RemapTable()[action_id] = value; }
// -1 stands for "not remapped", so a stored -1 cannot be told from a missing entry. Asking does
// not add an entry.
std::int32_t GetRemap(std::int32_t action_id) {
  const auto it = RemapTable().find(action_id);
  return it == RemapTable().end() ? -1 : it->second;
}

}  // namespace input_utility

// One buffer shared by all callers and handed out by reference, so a change made by one is seen by
// the others.
std::u16string& GetTextBuffer() {
  static std::u16string buffer;
  return buffer;
}

}  // namespace torvex
