// Game pads over SDL's game-controller API. SDL's event queue stays out of
// it (the pads are read by state, hot-plug by SDL's device list), so nothing
// piles up in a queue that nobody reads.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/game_controller.h"

namespace torvex {
namespace {

// A slot is in use exactly when `controller` is non-null; `id` and `state` mean something only
// then. The slot owns its controller handle, so the handle is closed before the slot is
// overwritten with `Slot{}`.
struct Slot {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  GamePadState state;
};

// Guards the start flags and the slots, and is held around the SDL calls made here. It is not
// recursive: helpers named `...Locked` expect the caller to hold it and must not take it
// themselves.
std::mutex g_mutex;
bool g_started = false;
// Remembers a failed start, so later polls return false at once instead of initialising SDL again
// each time.
bool g_failed = false;
std::array<Slot, kGamePadSlots> g_slots;
// The atomics below are read without `g_mutex`, so their readers never wait behind a running poll.
std::atomic<std::uint64_t> g_arrivals{0};
std::atomic<void (*)()> g_added_listener{nullptr};
// The motor values lie in 0..65535, so -1 can stand for "nothing asked yet". There is one pair for
// the whole process, not one per virtual pad.
std::atomic<int> g_virtual_low{-1}, g_virtual_high{-1};

bool StartLocked() {
  if (g_started) return true;
  if (g_failed) return false;
  // Lets pads be read while the program's window does not have the focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    g_failed = true;
    return false;
  }
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  g_started = true;
  return true;
}

// SDL's Y axes point down; XInput's point up. -32768 turns into 32767.
std::int16_t FlipY(Sint16 v) { return static_cast<std::int16_t>(std::clamp(-static_cast<int>(v), -32768, 32767)); }

// SDL's triggers run 0..32767, XInput's 0..255.
std::uint8_t TriggerByte(Sint16 v) {
  const int clamped = std::clamp(static_cast<int>(v), 0, 32767);
  return static_cast<std::uint8_t>((clamped * 255 + 16383) / 32767);
}

// Builds a fresh state from the values of SDL's last update. X axes pass through because both
// sides agree on range and direction; only Y and the triggers are converted. A button missing from
// the table is never reported, and `SetButtons` holds the same pairs for the opposite direction,
// so change both together.
GamePadState ReadController(SDL_GameController* c) {
  constexpr struct {
    SDL_GameControllerButton button;
    std::uint16_t bit;
  } kButtons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, pad_button::kDpadUp},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad_button::kDpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad_button::kDpadLeft},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad_button::kDpadRight},
      {SDL_CONTROLLER_BUTTON_START, pad_button::kStart},
      {SDL_CONTROLLER_BUTTON_BACK, pad_button::kBack},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad_button::kLeftThumb},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad_button::kRightThumb},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad_button::kLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad_button::kRightShoulder},
      {SDL_CONTROLLER_BUTTON_A, pad_button::kA},
      {SDL_CONTROLLER_BUTTON_B, pad_button::kB},
      {SDL_CONTROLLER_BUTTON_X, pad_button::kX},
      {SDL_CONTROLLER_BUTTON_Y, pad_button::kY},
      {SDL_CONTROLLER_BUTTON_GUIDE, pad_button::kGuide},
  };
  GamePadState s;
  for (const auto& b : kButtons) {
    if (SDL_GameControllerGetButton(c, b.button) != 0) s.buttons |= b.bit;
  }
  s.left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  s.left_y = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  s.right_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  s.right_y = FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  s.left_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  s.right_trigger = TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  return s;
}

// Compares instance ids, which stay with a pad while it is connected, unlike device indices, which
// shift as devices come and go.
bool IsOpen(SDL_JoystickID id) {
  return std::any_of(g_slots.begin(), g_slots.end(), [id](const Slot& s) { return s.controller && s.id == id; });
}

void ClosePadsLocked() {
  for (Slot& slot : g_slots) {
    if (slot.controller != nullptr) SDL_GameControllerClose(slot.controller);
    slot = Slot{};
  }
}

}  // namespace

// The order matters: update SDL, free the slots of pads that went, give slots to new pads, then
// read all of them. Freeing first lets a new pad take a vacated slot in the same poll, and reading
// last gives a newly opened pad its state at once.
bool PollGamePads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!StartLocked()) return false;
  // With joystick and controller events ignored, SDL does not refresh the pads by itself, so this
  // call is what brings in new values.
  SDL_GameControllerUpdate();
  for (Slot& slot : g_slots) {
    if (slot.controller != nullptr && !SDL_GameControllerGetAttached(slot.controller)) {
      SDL_GameControllerClose(slot.controller);
      slot = Slot{};
    }
  }
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    // Without the `IsOpen` test a connected pad would be opened again on each poll and fill the
    // remaining slots.
    if (id < 0 || IsOpen(id)) continue;
    auto free_slot = std::find_if(g_slots.begin(), g_slots.end(), [](const Slot& s) { return !s.controller; });
    // A fifth pad is left unopened and uncounted. Nothing records it, so a later poll picks it up
    // once a slot is free.
    if (free_slot == g_slots.end()) break;
    SDL_GameController* controller = SDL_GameControllerOpen(i);
    if (controller == nullptr) continue;
    free_slot->controller = controller;
    free_slot->id = id;
    g_arrivals.fetch_add(1);
  }
  for (Slot& slot : g_slots) {
    if (slot.controller != nullptr) slot.state = ReadController(slot.controller);
  }
  return true;
}

// Answers from the stored copy without asking SDL, so a pad unplugged since the last poll still
// reads as present. `out` must not be null; it is cleared even for a slot out of range.
bool ReadGamePad(int slot, GamePadState* out) {
  *out = GamePadState{};
  if (slot < 0 || slot >= kGamePadSlots) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  const Slot& s = g_slots[static_cast<std::size_t>(slot)];
  if (s.controller == nullptr) return false;
  *out = s.state;
  return true;
}

void SetGamePadRumble(int slot, std::uint16_t low, std::uint16_t high) {
  if (slot < 0 || slot >= kGamePadSlots) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  SDL_GameController* c = g_slots[static_cast<std::size_t>(slot)].controller;
  // A duration of 0 sets no end: the motors turn until set again, as XInput's do.
  if (c != nullptr) SDL_GameControllerRumble(c, low, high, 0);
}

std::uint64_t GamePadArrivals() { return g_arrivals.load(); }

void SetGamePadAddedListener(void (*listener)()) { g_added_listener.store(listener); }

// Controllers are closed while SDL's part is still running, then the part is quit. The arrival
// count is kept, and a later poll starts SDL again.
void ShutdownGamePads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ClosePadsLocked();
  if (g_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  g_started = false;
}

namespace {

// SDL calls this from inside `SetGamePadRumble`, which already holds `g_mutex`; taking the lock
// here would deadlock, hence the atomics.
int SDLCALL VirtualRumble(void*, Uint16 low, Uint16 high) {
  g_virtual_low.store(low);
  g_virtual_high.store(high);
  return 0;
}

// `m_device` holds an instance id, not a device index. For a pad that never attached this gives
// null, which turns the setters into no-ops.
SDL_Joystick* VirtualJoystick(int device) {
  return device >= 0 ? SDL_JoystickFromInstanceID(static_cast<SDL_JoystickID>(device)) : nullptr;
}

}  // namespace

VirtualGamePad::VirtualGamePad() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!StartLocked()) return;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // Sizing both counts by SDL's controller enums lets the setters use those enum values directly
  // as axis and button numbers.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Virtual Pad";
  desc.Rumble = &VirtualRumble;
  g_virtual_low.store(-1);
  g_virtual_high.store(-1);
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return;
  // Our own handle sets the values; the service opens the pad as a controller.
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  // Without a handle no values could be set, so the device is taken away again and `m_device`
  // stays -1.
  if (joystick == nullptr) {
    SDL_JoystickDetachVirtual(index);
    return;
  }
  m_device = SDL_JoystickInstanceID(joystick);
  // A trigger is a full-range axis underneath: at rest it sits at the bottom.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  // The listener runs with `g_mutex` held, so it may only signal another thread; calling
  // `PollGamePads` or `ReadGamePad` from it would lock the mutex twice.
  if (void (*listener)() = g_added_listener.load()) listener();
}

VirtualGamePad::~VirtualGamePad() {
  if (m_device < 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_started) return;  // SDL's game-controller part is gone, and the pad with it
  SDL_Joystick* joystick = VirtualJoystick(m_device);
  const int count = SDL_NumJoysticks();
  // Detaching takes a device index, which may have changed since the pad was attached, so the
  // current one is looked up by instance id. The service's own handle is closed by the next poll,
  // which finds the pad detached.
  for (int i = 0; i < count; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == m_device) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  if (joystick != nullptr) SDL_JoystickClose(joystick);
}

// Writes all mapped buttons, so each call replaces the previous set: 0x1010 presses A and Start
// and releases the other thirteen. The change reaches `ReadGamePad` after the next poll.
void VirtualGamePad::SetButtons(std::uint16_t buttons) {
  constexpr struct {
    SDL_GameControllerButton button;
    std::uint16_t bit;
  } kMap[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, pad_button::kDpadUp},         {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad_button::kDpadDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad_button::kDpadLeft},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad_button::kDpadRight},
      {SDL_CONTROLLER_BUTTON_START, pad_button::kStart},            {SDL_CONTROLLER_BUTTON_BACK, pad_button::kBack},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, pad_button::kLeftThumb},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, pad_button::kRightThumb},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad_button::kLeftShoulder},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad_button::kRightShoulder},
      {SDL_CONTROLLER_BUTTON_A, pad_button::kA},                    {SDL_CONTROLLER_BUTTON_B, pad_button::kB},
      {SDL_CONTROLLER_BUTTON_X, pad_button::kX},                    {SDL_CONTROLLER_BUTTON_Y, pad_button::kY},
      {SDL_CONTROLLER_BUTTON_GUIDE, pad_button::kGuide},
  };
  std::lock_guard<std::mutex> lock(g_mutex);
  SDL_Joystick* joystick = VirtualJoystick(m_device);
  if (joystick == nullptr) return;
  for (const auto& m : kMap) {
    SDL_JoystickSetVirtualButton(joystick, m.button, (buttons & m.bit) != 0 ? SDL_PRESSED : SDL_RELEASED);
  }
}

// Values go in unconverted; `ReadController` flips Y later, so a `left_y` of 32767 (fully down)
// reads as -32767.
void VirtualGamePad::SetSdlAxes(std::int16_t left_x, std::int16_t left_y, std::int16_t right_x,
                                std::int16_t right_y) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SDL_Joystick* joystick = VirtualJoystick(m_device);
  if (joystick == nullptr) return;
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, left_x);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, left_y);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, right_x);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, right_y);
}

// Stretches the upper half range over the whole axis: 0 becomes -32768 (at rest), 16384 becomes 0
// and 32767 becomes 32766. Negative input counts as released.
void VirtualGamePad::SetSdlTriggers(std::int16_t left, std::int16_t right) {
  std::lock_guard<std::mutex> lock(g_mutex);
  SDL_Joystick* joystick = VirtualJoystick(m_device);
  if (joystick == nullptr) return;
  // The controller maps the axis' -32768..32767 onto its 0..32767.
  auto axis = [](std::int16_t v) { return static_cast<Sint16>(std::clamp(2 * static_cast<int>(v), 0, 65535) - 32768); };
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, axis(left));
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, axis(right));
}

int VirtualGamePad::LastLowRumble() const { return g_virtual_low.load(); }
int VirtualGamePad::LastHighRumble() const { return g_virtual_high.load(); }

}  // namespace torvex
