// A fixture for the transition frame loops under Qt's offscreen platform with
// a virtual clock: each pumped frame advances the clock by kStepMs, records
// the watched FX item and may inject input.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/fx_items.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {

inline constexpr std::uint64_t kStepMs = 5;

inline InputEvent LeftClick() {
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kLeft;
  return e;
}

inline InputEvent Key(int key, bool down, bool repeat = false) {
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = key;
  e.auto_repeat = repeat;
  return e;
}

class TransitionPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"trans", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ClearQuit();
    ClearQuitRequest();
    SetAutoMode(false);
    UserConfig::Instance().ctrlSkipMode = 0;
    // x of the one part follows the time line: x == t.
    std::string text = "transition 1\nlength 1000\nout 600\nhold 400\ncover 300\nlayer a @fill\nkey a x 0 1000 0 1000\n";
    ASSERT_TRUE(ParseTransitionDefinition(text, "", m_def, error)) << error;
    FxItemCreate("t0", 0, 1280, 720).manual = true;
    m_clock = std::make_unique<ManualClock>();
    SetTransitionFrameHookForTesting([this] {
      m_clock->AdvanceMs(kStepMs);
      m_at += kStepMs;
      const FxItem* item = FxItemFind(m_watch);
      m_times.emplace_back(m_at, item != nullptr ? item->manualX : -1.0f);
      m_alphas.emplace_back(m_at, item != nullptr ? item->manualAlpha : -1.0f);
      auto it = m_inputs.find(m_at);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
  }
  void TearDown() override {
    m_inputs = {{kStepMs, {Key(0x11, false)}}};
    bool clicked = false;
    m_at = 0;
    InputHoldScope hold;  // the release reaches the transition pump
    PumpTransitionFrame(clicked);
    PumpTransitionFrame(clicked);
    SetTransitionFrameHookForTesting(nullptr);
    FxItemRemove("t0");
    m_clock.reset();
    UserConfig::Instance().ctrlSkipMode = 1;
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
  }
  bool Play(SceneTransParams params, bool ctrl_flag) {
    m_at = 0;
    m_times.clear();
    m_alphas.clear();
    m_changed = false;
    return PlaySceneTransition(m_def, {"t0"}, params, ctrl_flag, {&m_changed, &params});
  }
  // The time-line position seen at virtual ms `at`.
  float XAt(std::uint64_t at) const {
    for (const auto& [when, x] : m_times) {
      if (when >= at) return x;
    }
    return -1;
  }

  // The alpha of the watched item at virtual ms `at`.
  float AlphaAt(std::uint64_t at) const {
    for (const auto& [when, a] : m_alphas) {
      if (when >= at) return a;
    }
    return -1;
  }

  SceneTransDefinition m_def;
  std::string m_watch = "t0";
  std::vector<std::pair<std::uint64_t, float>> m_alphas;
  std::unique_ptr<PlatformWindow> m_window;
  std::unique_ptr<ManualClock> m_clock;
  std::uint64_t m_at = 0;
  std::vector<std::pair<std::uint64_t, float>> m_times;
  std::map<std::uint64_t, std::vector<InputEvent>> m_inputs;
  bool m_changed = false;
};

/// A scenario statement `name args...` at line 3.
inline SimpleScript::Call Statement(const std::string& name, const std::vector<std::string>& args) {
  SimpleScript::Call call;
  call.method = name;
  call.line = 3;
  for (const std::string& a : args) {
    ScriptArg arg;
    arg.text = a;
    call.args.push_back(arg);
  }
  return call;
}

}  // namespace torvex
