/*
 * Runs a background thread that polls the game pad and turns button changes into key and cancel
 * events through the sinks it was given. Other threads talk to it through one static record of
 * atomics: the enabled switch goes in, the connection and shoulder states come out. Each pass
 * finds a pad, builds a button mask that focus allows, and compares it with the previous mask to
 * send presses, repeats and releases. Between passes the thread waits on a condition variable,
 * which a stop or a newly added pad cuts short.
 */
#include "runtime/input/gamepad_watcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/key_state.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/game_controller.h"

namespace torvex {
namespace {

constexpr std::int16_t kStickThreshold = 16001;

struct WatcherRecord {
  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> enabled{true};
  std::atomic<bool> connected{false};
  std::atomic<bool> right_shoulder{false};
  // Who has the keyboard, published by the main thread for the watcher.
  std::atomic<bool> focus{false};
  std::atomic<bool> game_in_front{false};
  std::atomic<bool> pad_added{false};
  // Ends the wait between passes at once when the watcher stops or a pad
  // made in memory appears.
  std::mutex wake_mutex;
  std::condition_variable wake;
  // Destroying a std::thread that is still joinable ends the process, so the thread is stopped and
  // joined first.
  ~WatcherRecord() {
    Stop();
    if (thread.joinable()) thread.join();
  }
  void Stop() {
    {
      // Changing the flag under the mutex keeps it from falling between the watcher's test and its
      // sleep, where the notification would be lost. The pad-added listener locks for the same
      // reason.
      std::lock_guard lock(wake_mutex);
      running.store(false);
    }
    wake.notify_all();
  }
};

WatcherRecord& Record() {
  static WatcherRecord record;
  return record;
}

}  // namespace

void SetGamepadFocus(bool focus, bool game_in_front) {
  Record().focus.store(focus);
  Record().game_in_front.store(game_in_front);
}

namespace {

void Run(GamepadWatcherSinks sinks) {
  WatcherRecord& record = Record();
  if (!PollGamePads()) {
    DebugOutA("[ゲームパッド] XInput が読めないので使わない\n");
    return;
  }
  DebugOutA("[ゲームパッド] 見張りを始めた\n");
  GamepadWatcherCore core(std::move(sinks));
  while (record.running.load()) {
    PollGamePads();
    core.Pass(NowMs(), record.enabled.load());
    record.connected.store(core.connected());
    record.right_shoulder.store(core.right_shoulder_held());
    // Without a pad only the next scan of every slot can find one, so the
    // thread sleeps until then instead of waking sixty times a second.
    const int passes = core.PassesUntilRescan();
    std::unique_lock lock(record.wake_mutex);
    bool added = false;
    record.wake.wait_for(lock, std::chrono::milliseconds(16 * passes), [&] {
      // The exchange clears the flag as it reads it, so one notice leads to one rescan request.
      added = record.pad_added.exchange(false);
      return added || !record.running.load();
    });
    if (added) {
      core.RequestRescan();
    } else {
      // Pass runs once per turn of the loop, so after a wait of 60 passes the core is told of the
      // other 59.
      core.SkipIdlePasses(passes - 1);
    }
  }
}

}  // namespace

// The 0x2000 row has no key because Send posts a cancel for it; only the four arrow rows repeat
// while held.
GamepadWatcherCore::GamepadWatcherCore(GamepadWatcherSinks sinks)
    : m_sinks(std::move(sinks)),
      m_entries{{0x1000, false, kVkReturn, false}, {0x2000, true, 0, false},       {0x0001, false, kVkUp, true},
                {0x0002, false, kVkDown, true},    {0x0004, false, kVkLeft, true}, {0x0008, false, kVkRight, true},
                {0x0100, false, kVkPageUp, false}, {0x0010, false, kVkEscape, false}} {}

void GamepadWatcherCore::Pass(std::uint64_t now_ms, bool enabled) {
  std::uint16_t buttons = 0;
  std::int16_t lx = 0, ly = 0;
  bool connected = m_sinks.read_pad(m_index, &buttons, &lx, &ly);
  if (!connected) {
    // All four slots are rescanned at the first failed read and then at
    // every 60th.
    const int before = m_rescan_countdown--;
    if (before <= 1) {
      // From 60, later failed passes see 60, 59 and so on; the 60th sees 1 and scans again.
      m_rescan_countdown = 60;
      for (int slot = 0; slot < kGamePadSlots && !connected; ++slot) {
        buttons = 0;
        lx = ly = 0;
        if (m_sinks.read_pad(slot, &buttons, &lx, &ly)) {
          m_index = slot;
          connected = true;
        }
      }
    }
  }
  m_connected = connected;
  if (connected != m_logged_connected) {
    m_sinks.log(connected ? "[ゲームパッド] つながった\n" : "[ゲームパッド] 外れた\n");
    m_logged_connected = connected;
  }
  // A zero mask makes MapButtons treat held buttons as released. When the pad is gone or disabled,
  // m_context keeps its last value, so those releases still go out if focus was held then.
  std::uint16_t mask = 0;
  bool shoulder = false;
  if (enabled && connected) {
    // A window of another program has the keyboard: nothing is mapped.
    m_context = m_sinks.focus();
    if (m_context.focus) {
      mask = buttons;
      // The stick sets the same bits as the direction buttons, so using both at once gives a
      // single press.
      if (ly >= kStickThreshold) mask |= 0x0001;
      if (ly <= -kStickThreshold) mask |= 0x0002;
      if (lx <= -kStickThreshold) mask |= 0x0004;
      if (lx >= kStickThreshold) mask |= 0x0008;
    }
    // This reads the raw buttons and depends on game_in_front, so it can be true while the mask is
    // empty.
    shoulder = m_context.game_in_front && (buttons & pad_button::kRightShoulder) != 0;
  }
  m_right_shoulder = shoulder;
  MapButtons(mask, now_ms);
}

void GamepadWatcherCore::MapButtons(std::uint16_t mask, std::uint64_t now_ms) {
  for (Entry& e : m_entries) {
    const bool down = (mask & e.mask) != 0;
    const bool was_down = (m_previous_mask & e.mask) != 0;
    if (down && was_down) {
      // For a press at 1000 ms with a pass every 16 ms, the first repeat goes out at 1400 and the
      // next at 1496, the first pass at least 90 ms later.
      if (e.repeat && now_ms - e.press_ms >= 400 && now_ms - e.last_send_ms >= 90) {
        e.last_send_ms = now_ms;
        Send(e, true, true);
      }
    } else if (down) {
      e.press_ms = e.last_send_ms = now_ms;
      Send(e, true, false);
    } else if (was_down && !e.cancel) {
      Send(e, false, false);
    }
  }
  // Stored after the loop, because every entry has to be compared with the same earlier mask.
  m_previous_mask = mask;
}

void GamepadWatcherCore::Send(const Entry& entry, bool down, bool repeated) {
  if (entry.cancel) {
    if (down && m_context.focus) m_sinks.post_cancel(m_context.game_in_front);
    return;
  }
  if (m_context.focus) m_sinks.post_key(entry.vk, down, repeated);
}

void StartGamepadWatcherWith(GamepadWatcherSinks sinks) {
  WatcherRecord& record = Record();
  SetGamePadAddedListener([] {
    WatcherRecord& watcher = Record();
    {
      std::lock_guard lock(watcher.wake_mutex);
      watcher.pad_added.store(true);
    }
    watcher.wake.notify_all();
  });
  // A second start returns here, since assigning over a joinable std::thread would end the
  // process.
  if (record.running.exchange(true)) return;
  record.thread = std::thread(&Run, std::move(sinks));
}

GamepadFocus GetPublishedGamepadFocus() { return GamepadFocus{Record().focus.load(), Record().game_in_front.load()}; }

void StopGamepadWatcher() {
  WatcherRecord& record = Record();
  record.Stop();
  // A thread cannot join itself, so a stop called from a sink on the watcher thread skips the
  // join.
  if (record.thread.joinable() && record.thread.get_id() != std::this_thread::get_id()) record.thread.join();
  // Cleared after the join, or the watcher's last pass could set them again.
  record.connected.store(false);
  record.right_shoulder.store(false);
}

bool IsGamepadConnected() { return Record().connected.load(); }
bool IsGamepadRightShoulderHeld() { return Record().right_shoulder.load(); }
void SetGamepadEnabled(bool enabled) { Record().enabled.store(enabled); }

}  // namespace torvex
