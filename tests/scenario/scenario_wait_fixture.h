// The fixture of the scenario's waits under Qt's offscreen platform with a
// virtual clock: each pass of the wait's loop advances the clock and may
// inject input at a virtual time.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "platform/module.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/media/audio_channels.h"
#include "runtime/media/sound/audio_player_api.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/menu_bar.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/gestures.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/speech_engine.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/reading_settings.h"
#include "pump_until.h"
#include "render/render_test_support.h"
#include "text/solid_picture.h"
#include "platform/scratch_dir.h"

namespace torvex::scenario_wait {

inline constexpr std::uint64_t kStepMs = 5;

inline InputEvent WaitKey(int key, bool down = true, bool repeat = false) {
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = key;
  e.auto_repeat = repeat;
  return e;
}

inline InputEvent WaitLeftClick() {
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kLeft;
  e.x = 10;
  e.y = 10;
  return e;
}

inline InputEvent WaitButton(MouseButton button, bool down, int x = 10, int y = 10) {
  InputEvent e;
  e.kind = down ? InputKind::kMouseDown : InputKind::kMouseUp;
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

inline int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

inline InputEvent WaitMove(int x, int y) {
  InputEvent e;
  e.kind = InputKind::kMouseMove;
  e.x = x;
  e.y = y;
  return e;
}

inline InputEvent WaitFocusOut() {
  InputEvent e;
  e.kind = InputKind::kFocusOut;
  return e;
}

inline InputEvent WaitWheel(int delta) {
  InputEvent e;
  e.kind = InputKind::kWheel;
  e.wheel_delta = delta;
  e.x = 10;
  e.y = 10;
  return e;
}

class ScenarioWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"wait", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ClearQuit();
    ClearQuitRequest();
    CompleteMessageText();
    SetMessageWindowVisible(true);
    SetRunMode("debug");
    SetSkipMode(false);
    SetSkipDelay(0);
    skipCancelRequested = false;
    // The virtual clock starts at the real time, and a test's virtual time
    // runs ahead of it: the wheel's quiet time an earlier test left behind
    // would still be running.
    m_clock = std::make_unique<ManualClock>();
    WheelAccumulator::Shared() = WheelAccumulator();
    // Each pass of a wait's loop moves the virtual clock a step, which stands
    // for the pass's real wait: a timer of the pump ends each real wait
    // within a millisecond (the click wait would wait 16 ms a pass).
    m_pass_timer = StartThreadTimer(1, [] {});
    SetScenarioWaitPassHookForTesting([this] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      const std::uint64_t at = m_passes * kStepMs;
      auto it = m_inputs.find(at);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
      if (m_on_pass) m_on_pass();
    });
  }
  void TearDown() override {
    // Release a Ctrl that a test left down.
    ClearKeyStates();
    SetScenarioWaitPassHookForTesting(nullptr);
    StopThreadTimer(m_pass_timer);
    m_clock.reset();
    SetSkipMode(false);
    SetSkipDelay(0);
    skipCancelRequested = false;
    ClearQuit();
    ClearQuitRequest();
    ResetRunModeForTests();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
  }
  /// Virtual milliseconds the wait took.
  std::uint64_t Wait(int ms) {
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioWaitMs(ms);
    return NowMs() - start;
  }
  /// Virtual milliseconds a click wait took in auto mode.
  std::uint64_t AutoClickWaitMs() {
    SetAutoMode(true);
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    SetAutoMode(false);
    return took;
  }

  std::unique_ptr<PlatformWindow> m_window;
  std::unique_ptr<ManualClock> m_clock;
  int m_pass_timer = 0;
  std::uint64_t m_passes = 0;
  std::map<std::uint64_t, std::vector<InputEvent>> m_inputs;  ///< virtual ms -> input
  std::function<void()> m_on_pass;                             ///< also run on each pass
};

}  // namespace torvex::scenario_wait
