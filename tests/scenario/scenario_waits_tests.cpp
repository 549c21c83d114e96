// The timed wait under Qt's offscreen platform with a virtual clock: each
// pass of the wait's loop advances the clock and may inject input.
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

namespace torvex {
namespace {

constexpr std::uint64_t kStepMs = 5;

InputEvent WaitKey(int key, bool down = true, bool repeat = false) {
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = key;
  e.auto_repeat = repeat;
  return e;
}

InputEvent WaitLeftClick() {
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kLeft;
  e.x = 10;
  e.y = 10;
  return e;
}

InputEvent WaitButton(MouseButton button, bool down, int x = 10, int y = 10) {
  InputEvent e;
  e.kind = down ? InputKind::kMouseDown : InputKind::kMouseUp;
  e.button = button;
  e.x = x;
  e.y = y;
  return e;
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

InputEvent WaitMove(int x, int y) {
  InputEvent e;
  e.kind = InputKind::kMouseMove;
  e.x = x;
  e.y = y;
  return e;
}

InputEvent WaitFocusOut() {
  InputEvent e;
  e.kind = InputKind::kFocusOut;
  return e;
}

InputEvent WaitWheel(int delta) {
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

TEST_F(ScenarioWaitTest, NothingToWaitForReturnsAtOnce) {
  EXPECT_EQ(Wait(0), 0u);
  EXPECT_EQ(Wait(-5), 0u);
  EXPECT_EQ(m_passes, 0u);
}

TEST_F(ScenarioWaitTest, ClickEndsALongWaitAtOnce) {
  m_inputs[100] = {WaitLeftClick()};
  DebugCapture log;
  const std::uint64_t took = Wait(2000);
  EXPECT_LE(took, 100 + 3 * kStepMs);
  EXPECT_TRUE(log.Contains("[待機] クリックで演出スキップ（進行）"));
  EXPECT_TRUE(log.Contains("[待機] end totalMs=2000"));
}

TEST_F(ScenarioWaitTest, KeysSkipOnlyWhenReturnOrSpaceAndNotRepeated) {
  struct Case {
    InputEvent key;
    bool skips;
  } cases[] = {
      {WaitKey(0x0D), true},
      {WaitKey(0x20), true},
      {WaitKey(0x0D, true, true), false},  // auto-repeat
      {WaitKey(0x41), false},
  };
  for (const Case& c : cases) {
    m_inputs = {{50, {c.key}}};
    const std::uint64_t took = Wait(300);
    if (c.skips) {
      EXPECT_LE(took, 50 + 3 * kStepMs) << c.key.key;
    } else {
      EXPECT_GE(took, 300u) << c.key.key << " repeat=" << c.key.auto_repeat;
    }
  }
}

TEST_F(ScenarioWaitTest, CtrlShortensTheWaitToTheSkipDelay) {
  SetSkipDelay(50);
  m_inputs = {{kStepMs, {WaitKey(0x11)}}};
  const std::uint64_t took = Wait(2000);
  EXPECT_GE(took, 50u);
  EXPECT_LE(took, 50 + 3 * kStepMs);

  SetSkipDelay(5000);  // longer than the wait: no effect
  m_inputs.clear();
  EXPECT_GE(Wait(2000), 2000u);
}

// Ctrl held in a wait ends what runs on a timeline: the timed FX items go
// (an untimed one stays), the camera and a colour adjustment stand at their targets
// and the quake stops.
TEST_F(ScenarioWaitTest, CtrlEndsTimedEffectsTheViewTweensAndTheQuake) {
  for (const char* name : {"spark", "glow"}) {
    FxItem& item = FxItemCreate(name, 0, 8, 8);
    item.animated = std::string(name) != "glow";
    item.startTick = FxTickNow();
    item.fadeIn = item.hold = item.fadeOut = 5000;
  }
  ColorAdjustTo(0.25, 1.5, 0.0, 0.5, 10000);
  CameraTween& camera = GetCameraTween();
  camera.Start(300, 40, 2, 0, 10000);
  StartCameraShake(10000, 20, 0, 0);
  SetSkipDelay(50);
  m_inputs = {{kStepMs, {WaitKey(0x11)}}};
  Wait(2000);
  EXPECT_FALSE(camera.active);
  EXPECT_FLOAT_EQ(camera.x, 300.0f);
  EXPECT_FLOAT_EQ(camera.zoom, 2.0f);
  EXPECT_FALSE(GetScreenCameraExtras().shake.on);
  camera.Start(0, 0, 1, 0, 0);
  EXPECT_EQ(FxItemFind("spark"), nullptr);
  EXPECT_NE(FxItemFind("glow"), nullptr);
  const ColorAdjustState& adjust = GetColorAdjustState();
  EXPECT_FALSE(adjust.animating);
  EXPECT_DOUBLE_EQ(adjust.current[0], 0.25);
  EXPECT_DOUBLE_EQ(adjust.current[2], 0.0);
  FxItemDestroy("glow");
  ColorAdjustTo(0, 1, 1, 0, 0);
}

TEST_F(ScenarioWaitTest, QuitEndsTheWaitAndStaysLatchedForTheOuterLoop) {
  m_inputs.clear();
  DebugCapture log;
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 10) PostQuit(7);
  });
  const std::uint64_t took = Wait(2000);
  EXPECT_LE(took, 11 * kStepMs + kStepMs);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(IsQuitPending()) << "the outer loop still sees the quit";
  EXPECT_EQ(QuitExitCode(), 7);
  EXPECT_TRUE(log.Contains("[待機] WM_QUIT 消費、終了要求"));
  // A quit already requested: the next wait returns at once.
  EXPECT_EQ(Wait(500), 0u);
}

TEST_F(ScenarioWaitTest, SkipModeFastPathAbove60Ms) {
  SetSkipMode(true);
  DebugCapture log;
  EXPECT_EQ(Wait(61), 0u);
  EXPECT_EQ(m_passes, 0u) << "61 ms takes the fast path";
  EXPECT_FALSE(log.Contains("[待機] start"));
  EXPECT_GE(Wait(60), 60u);
  EXPECT_GT(m_passes, 0u) << "60 ms runs normally";
  EXPECT_TRUE(log.Contains("[待機] start totalMs=60"));
  // Only waits above 32 ms write their log lines.
  log.Clear();
  Wait(32);
  EXPECT_FALSE(log.Contains("[待機] start"));
}

// A scene skip under its veil, the cover the wait asks about: once the veil
// has been up 400 ms the fast path draws a frame at most every 120 ms;
// before that, and once the veil is down, at every call.
TEST_F(ScenarioWaitTest, SceneSkipUnderASettledVeilDrawsAFrameAtMostEvery120Ms) {
  // The veil's picture goes to the render core's overlay.
  std::unique_ptr<RenderCore> core(test::NewOffscreenRenderCore(1280, 720));
  if (!core) GTEST_SKIP() << "no Vulkan device or no GUI";
  SetMessageWindowRenderCore(core.get());
  SetMainLoopTicking(false);
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  FrameDrawHooks hooks;
  hooks.draw_frame = [] { return true; };
  hooks.present = [] { return true; };
  SetFrameDrawHooks(hooks);
  EXPECT_FALSE(IsGuideCoverShown());
  ASSERT_TRUE(ShowSceneVeil("次の場面へ進みます", "", 250));
  const std::uint64_t shown = NowMs();
  SetSceneSkip(true);
  EXPECT_TRUE(IsGuideCoverShown());
  EXPECT_FALSE(GuideCoverSettled(shown + 399));
  EXPECT_TRUE(GuideCoverSettled(shown + 400));
  // Milliseconds since the veil went up, and whether the wait drew a frame.
  const struct {
    std::uint64_t at;
    bool drawn;
  } steps[] = {{0, true}, {50, true}, {399, true}, {400, false}, {518, false}, {519, true}, {560, false}};
  for (const auto& step : steps) {
    m_clock->AdvanceMs(shown + step.at - NowMs());
    const std::uint32_t draws = GetKeepAliveDrawCount();
    EXPECT_EQ(Wait(100), 0u) << step.at;
    EXPECT_EQ(GetKeepAliveDrawCount() - draws, step.drawn ? 1u : 0u) << step.at << " ms after the veil went up";
  }
  SetSceneSkip(false);  // the skip's end takes the veil down
  EXPECT_FALSE(IsGuideCoverShown());
  EXPECT_FALSE(GuideCoverSettled(NowMs()));
  m_clock->AdvanceMs(1);
  SetSceneSkip(true);
  const std::uint32_t draws = GetKeepAliveDrawCount();
  Wait(100);
  EXPECT_EQ(GetKeepAliveDrawCount() - draws, 1u) << "no veil: no interval";
  SetSceneSkip(false);
  SetKeepAliveProbes({});
  SetFrameDrawHooks({});
  ResetMessageWindowFadeForTest();
  core->ReleaseOverlay();
  SetMessageWindowRenderCore(nullptr);
}

TEST_F(ScenarioWaitTest, InputWhileSkippingAsksToEndSkipMode) {
  SetSkipMode(true);
  m_inputs = {{10, {WaitKey(0x41)}}};
  Wait(40);
  EXPECT_TRUE(skipCancelRequested);
}

// The timed wait only looks at the player's input: every key and button
// goes on to the window as well (the in-game menu bar hears its clicks
// there), in the normal wait, which the left press still ends, and in the
// short wait of skip mode, where the key still asks to end the skipping.
TEST_F(ScenarioWaitTest, TheTimedWaitHandsEveryInputOnToTheWindow) {
  std::vector<std::string> heard;
  WindowCallbacks callbacks;
  callbacks.mouse_button = [&heard](int x, int y, int button, bool down) {
    heard.push_back(std::to_string(button) + (down ? " down " : " up ") + std::to_string(x) + "," + std::to_string(y));
  };
  callbacks.key_pressed = [&heard](int key, std::uint32_t) {
    heard.push_back("key " + std::to_string(key));
    return false;
  };
  m_window = CreatePlatformWindow(WindowCreateInfo{"wait", 320, 240, true}, callbacks);
  ASSERT_NE(m_window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  m_inputs = {{20, {WaitKey(0x41), WaitKey(0x41, false)}},
              {50, {WaitButton(MouseButton::kLeft, true, 30, 40), WaitButton(MouseButton::kLeft, false, 30, 40)}}};
  DebugCapture log;
  EXPECT_LE(Wait(2000), 50 + 3 * kStepMs);
  EXPECT_TRUE(log.Contains("[待機] クリックで演出スキップ（進行）"));
  EXPECT_EQ(heard, (std::vector<std::string>{"key 65", "1 down 30,40", "1 up 30,40"}));

  heard.clear();
  m_inputs.clear();
  SetSkipMode(true);
  ASSERT_TRUE(InjectInputEvent(WaitKey(0x42)));
  EXPECT_EQ(Wait(300), 0u);
  EXPECT_TRUE(skipCancelRequested);
  EXPECT_EQ(heard, std::vector<std::string>{"key 66"});
}

TEST_F(ScenarioWaitTest, ClickWaitEndsOnClickAutoModeOrQuit) {
  auto click_wait = [this] {
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    return NowMs() - start;
  };
  m_inputs = {{300, {WaitLeftClick(), WaitButton(MouseButton::kLeft, false)}}};
  EXPECT_LE(click_wait(), 300 + 3 * kStepMs);

  m_inputs.clear();
  SetAutoMode(true);
  const std::uint64_t took = click_wait();
  SetAutoMode(false);
  EXPECT_GE(took, static_cast<std::uint64_t>(GetAutoDelay()));
  EXPECT_LE(took, GetAutoDelay() + 3 * kStepMs);

  // Input while skipping ends skip mode at the next line without waiting.
  SetSkipMode(true);
  SetSkipDelay(1000);
  skipCancelRequested = true;
  DebugCapture log;
  EXPECT_EQ(click_wait(), 0u);
  EXPECT_FALSE(GetSkipMode());
  EXPECT_FALSE(skipCancelRequested);
  EXPECT_TRUE(log.Contains("[クリック待ち] 前回入力によりスキップモード解除"));

  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 4) PostQuit(0);
  });
  click_wait();
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(IsQuitPending());
}

// A voice that says its line until the test ends it.
class HeldVoice final : public SpeechVoice {
 public:
  HeldVoice(std::atomic<bool>* speaking, std::atomic<bool>* started) : m_speaking(speaking), m_started(started) {}
  bool SelectLanguage(const std::string&) override { return true; }
  void SetRate(int) override {}
  bool Speak(const std::u16string&) override {
    *m_started = true;
    return true;
  }
  void Purge() override {}
  bool QuerySpeaking(bool* speaking) override {
    *speaking = *m_speaking;
    return true;
  }

 private:
  std::atomic<bool>* m_speaking;
  std::atomic<bool>* m_started;
};

// The auto delay starts only once the line has been read aloud.
TEST_F(ScenarioWaitTest, AutoModeWaitsForTheLineBeingReadAloud) {
  SpeechEngine& engine = GetSpeechEngine();
  std::atomic<bool> speaking{true};
  std::atomic<bool> started{false};
  // The engine goes back to the program's own voice, which no test's variable outlives.
  struct OwnVoiceBack {
    ~OwnVoiceBack() { GetSpeechEngine().ResetForTest([] { return CreateEspeakSpeechVoice(); }); }
  } own_voice_back;
  engine.ResetForTest([&speaking, &started] { return std::make_unique<HeldVoice>(&speaking, &started); });
  ReadingSettings::Instance().speech = true;
  ASSERT_TRUE(engine.Speak("line", "ja", 2));
  // The speech worker looks at the voice every 50 ms of real time.
  ASSERT_TRUE(testing::PumpUntil([&started] { return started.load(); }));
  SetScenarioWaitPassHookForTesting([this, &engine, &speaking] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes * kStepMs == 600) {
      speaking = false;
      EXPECT_TRUE(testing::PumpUntil([&engine] { return !engine.IsSpeaking(); }));
    }
  });
  const std::uint64_t took = AutoClickWaitMs();
  ReadingSettings::Instance().speech = false;
  const std::uint64_t delay = static_cast<std::uint64_t>(GetAutoDelay());
  EXPECT_GE(took, 600 + delay - kStepMs);
  EXPECT_LE(took, 600 + delay + 3 * kStepMs);
}

// With the player's config.waitVoiceOnAuto on, the auto delay starts once
// the line's voice has ended (here after 600 ms); off, it starts at once.
// The voice plays on the voice library (a stand-in copied into the game).
TEST_F(ScenarioWaitTest, AutoModeWaitsForTheVoiceWhileTheSettingSaysSo) {
  namespace fs = std::filesystem;
  testing::ScratchDir game;
  game.MakeDir("DLL");
  fs::copy_file(TORVEX_FAKE_VELOPUS, game.Sub("DLL/" + MapLibraryFileName("velopus.dll")));
  const fs::path old_dir = fs::current_path();
  fs::current_path(game.path());
  ResetSoundChannelsForTesting();
  AudioPlayerApi::Release(&OpusApi());
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest(game.path());
  for (const bool wait_voice : {true, false}) {
    SCOPED_TRACE(wait_voice ? "config.waitVoiceOnAuto 1" : "config.waitVoiceOnAuto 0");
    ASSERT_TRUE(UserConfig::Instance().SetFromVar("config.waitVoiceOnAuto", wait_voice ? 1 : 0));
    ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
    ASSERT_TRUE(IsVoicePlaying());
    using EndPlayback = void (*)(void*);
    const auto end_playback = reinterpret_cast<EndPlayback>(
        GetProcAddressSafe(PluginRegistry::Instance().modules.at("velopus.dll"), "FakeAudio_EndPlayback"));
    ASSERT_NE(end_playback, nullptr);
    SetScenarioWaitPassHookForTesting([this, end_playback] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 600) end_playback(OpusApi().voicePlayer);
    });
    const std::uint64_t took = AutoClickWaitMs();
    const std::uint64_t delay = static_cast<std::uint64_t>(GetAutoDelay());
    const std::uint64_t expected = wait_voice ? 600 + delay : delay;
    EXPECT_GE(took, expected - kStepMs);
    EXPECT_LE(took, expected + 3 * kStepMs);
  }
  UserConfig::Instance().waitVoiceOnAuto = true;
  ResetSoundChannelsForTesting();
  AudioPlayerApi::Release(&OpusApi());
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest({});
  fs::current_path(old_dir);
}

// Commands wait through the same wait: the virtual time a command took.
TEST_F(ScenarioWaitTest, CommandsWaitTheirTime) {
  ScenarioScriptEngine engine;
  auto took = [&engine, this](const std::string& line) {
    SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    std::string result;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    EXPECT_TRUE(engine.HandleCommand(parsed.calls.at(0), result)) << result;
    return NowMs() - start;
  };
  EXPECT_NEAR(static_cast<double>(took("chara_move 1 200 0")), 500.0, 2.0 * kStepMs);
  EXPECT_EQ(took("chara_move 1 0 0 nowait"), 0u);
  EXPECT_NEAR(static_cast<double>(took("bgm_stop 1000")), 1100.0, 2.0 * kStepMs);
  EXPECT_NEAR(static_cast<double>(took("wait 250")), 250.0, 2.0 * kStepMs);
}

// What a loader tells while a scenario command runs is told at that
// command's line; while the command waits for its time, what loads is not
// its doing and has no line.
TEST_F(ScenarioWaitTest, OnlyTheRunningCommandItselfLendsItsLine) {
  ScenarioScriptEngine engine;
  std::vector<bool> told_in_wait;
  m_on_pass = [&told_in_wait] { told_in_wait.push_back(TellAtRunningScenarioCommand("probe", "after")); };
  std::string errors;
  EXPECT_TRUE(engine.Execute("wait 20\n", errors)) << errors;
  EXPECT_FALSE(told_in_wait.empty());
  EXPECT_FALSE(TellAtRunningScenarioCommand("probe", "after")) << "between commands";
  DebugCapture capture;
  {
    RunningCommandLineScope running(&engine, 7);
    EXPECT_TRUE(TellAtRunningScenarioCommand("probe", "after"));
    EXPECT_TRUE(capture.Contains("[シナリオ] probe（行 7。after）\n")) << capture.Text();
    ScenarioWaitMs(10);
    EXPECT_TRUE(TellAtRunningScenarioCommand("again", "after")) << "the line is back after the wait";
  }
  m_on_pass = nullptr;
  EXPECT_EQ(std::count(told_in_wait.begin(), told_in_wait.end(), true), 0);
  EXPECT_EQ(engine.runningCommandLine, 0u);
}

TEST_F(ScenarioWaitTest, ClickWaitAfterHideShowsTheWindowAndWheelUpOpensTheBacklog) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  auto click_wait = [this] {
    m_passes = 0;
    ScenarioClickWait();
  };
  // The hide button during the wait: the first click brings the window back,
  // the second advances.
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 1) {
      HideMessageWindowAction();
      EXPECT_EQ(GetMessageWindowState().visible, 0);
    }
    if (m_passes == 2 || m_passes == 8) {
      InjectInputEvent(WaitLeftClick());
      InjectInputEvent(WaitButton(MouseButton::kLeft, false));
    }
  });
  click_wait();
  EXPECT_GE(m_passes, 8u);
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    auto it = m_inputs.find(m_passes * kStepMs);
    if (it != m_inputs.end()) {
      for (const InputEvent& e : it->second) InjectInputEvent(e);
    }
  });

  // Wheel up (action 1, the backlog) opens the view; a jump from it ends the wait.
  Backlog::Clear();
  Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
  InputEvent wheel;
  wheel.kind = InputKind::kWheel;
  wheel.wheel_delta = 120;
  m_inputs = {{10, {wheel}}};
  bool opened = false;
  SetBacklogViewIdleHookForTest([&] {
    opened = BacklogUI::IsOpen();
    RequestBacklogJump(0);
    BacklogUI::Close();
  });
  click_wait();
  SetBacklogViewIdleHookForTest(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(IsBacklogJumpRequested());
  TakeBacklogJumpRequest();
  Backlog::Clear();
  ResetMessageWindowForTest();
}

// The confirmation style the player switches to "detail" while a line waits
// holds once the line is left: the backlog opened before the next line keeps
// a picture of the screen with the newest entry, for the detailed jump
// question.
TEST_F(ScenarioWaitTest, DetailStyleSetDuringALineHoldsForTheBacklogBeforeTheNextLine) {
  std::unique_ptr<RenderCore> core(test::NewOffscreenRenderCore(1280, 720));
  if (!core) GTEST_SKIP() << "no Vulkan device or no GUI";
  SetMessageWindowRenderCore(core.get());
  ResetMessageWindowForTest();
  Backlog::Clear();
  Backlog::SetDetailStyle(false);
  SystemScriptEngine system;
  system.SetVarString("bl.confirmStyle", "");
  ScenarioScriptEngine engine;
  // The first click shows the whole text, the second leaves the line.
  m_inputs = {{100, {WaitLeftClick(), WaitButton(MouseButton::kLeft, false)}},
              {200, {WaitLeftClick(), WaitButton(MouseButton::kLeft, false)}}};
  m_on_pass = [&] {
    if (m_passes == 4) system.SetVarString("bl.confirmStyle", "detail");
  };
  std::string errors;
  ASSERT_TRUE(engine.Execute("message hello\n", errors)) << errors;
  m_on_pass = nullptr;
  ASSERT_EQ(GetBacklogCount(), 1);
  bool opened = false;
  SetBacklogViewIdleHookForTest([&] {
    opened = BacklogUI::IsOpen();
    BacklogUI::Close();
  });
  BacklogUI::Open();
  SetBacklogViewIdleHookForTest(nullptr);
  EXPECT_TRUE(opened);
  std::vector<std::uint8_t> pixels;
  std::int32_t w = 0, h = 0;
  EXPECT_TRUE(Backlog::GetThumbnail(0, &pixels, &w, &h)) << "the newest entry has its screen picture";
  BacklogUI::ResetTextures();
  Backlog::Clear();
  Backlog::SetDetailStyle(false);
  ResetMessageWindowForTest();
  core->ReleaseOverlay();
  SetMessageWindowRenderCore(nullptr);
}

// Keys of the click wait: Page Up and L open the backlog (not while it is
// empty), A switches auto mode, S switches skip mode on only while the skip
// button is there; none of them ends the wait, which Return then ends.
TEST_F(ScenarioWaitTest, ClickWaitKeysOpenTheBacklogAndSwitchModes) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  int opened = 0;
  SetBacklogViewIdleHookForTest([&] {
    ++opened;
    BacklogUI::Close();
  });
  constexpr int kPageUp = 0x21, kA = 0x41, kL = 0x4C, kS = 0x53, kReturn = 0x0D;
  struct Case {
    std::vector<int> keys;
    bool backlog_filled;
    int opened;
    bool auto_on;
  } cases[] = {
      {{kL}, false, 0, false},
      {{kPageUp}, true, 1, false},
      {{kL}, true, 1, false},
      {{kA}, false, 0, true},
      {{kA, kA}, false, 0, false},
      {{kS}, false, 0, false},  // no skip button
  };
  for (const Case& c : cases) {
    Backlog::Clear();
    if (c.backlog_filled) Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
    opened = 0;
    std::vector<InputEvent> keys;
    for (int key : c.keys) {
      keys.push_back(WaitKey(key));
      keys.push_back(WaitKey(key, false));
    }
    m_inputs = {{10, keys}, {100, {WaitKey(kReturn)}}};
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_GE(took, 100u) << c.keys.front();
    EXPECT_LE(took, 100 + 3 * kStepMs) << c.keys.front();
    EXPECT_EQ(opened, c.opened) << c.keys.front();
    EXPECT_EQ(GetAutoMode(), c.auto_on) << c.keys.front();
    EXPECT_FALSE(GetSkipMode());
    SetAutoMode(false);
  }
  SetBacklogViewIdleHookForTest(nullptr);
  Backlog::Clear();
  ResetMessageWindowForTest();
}

// One line's click wait under scripted input: what ends it, when, and the
// closing log reason. Every case gets Return at 400 ms, so a case whose
// input must not advance ends there with "入力受付".
TEST_F(ScenarioWaitTest, ClickWaitOutcomesOfScriptedInput) {
  constexpr int kReturn = 0x0D, kS = 0x53, kCtrl = 0x11, kPageUp = 0x21;
  const InputEvent left_down = WaitButton(MouseButton::kLeft, true);
  const InputEvent left_up = WaitButton(MouseButton::kLeft, false);
  struct Case {
    const char* name;
    std::map<std::uint64_t, std::vector<InputEvent>> inputs;
    bool typing = false;       // the line is still being typed
    bool hidden = false;       // the window starts hidden
    bool skip_on = false;      // skip mode switched on during the wait
    int ctrl_skip_mode = 1;
    int wheel_down = 2;
    std::uint64_t ends_at;     // virtual ms
    const char* reason;        // closing log line
    const char* also_logged;   // another line the case writes, or empty
    const char* never_logged;  // a line the case must not write, or empty
  } cases[] = {
      {"click while typing completes, the next click advances",
       {{10, {left_down, left_up}}, {50, {left_down, left_up}}}, true, false, false, 1, 2, 50,
       "[クリック待ち] 入力受付(ジェスチャー判定後)", "", ""},
      {"left press restores and its release is swallowed", {{10, {left_down}}, {50, {left_up}}}, false, true,
       false, 1, 2, 400, "[クリック待ち] 入力受付", "[クリック待ち] 入力: メッセージ復帰", ""},
      {"Enter restores and the next left release is swallowed",
       {{10, {WaitKey(kReturn)}}, {50, {left_down, left_up}}}, false, true, false, 1, 2, 400,
       "[クリック待ち] 入力受付", "[クリック待ち] 入力: メッセージ復帰", ""},
      {"Space restores the same way", {{10, {WaitKey(0x20)}}, {50, {left_down, left_up}}}, false, true, false, 1,
       2, 400, "[クリック待ち] 入力受付", "[クリック待ち] 入力: メッセージ復帰", ""},
      {"a release whose press came before the wait is dropped", {{10, {left_up}}}, false, false, false, 1, 2, 400,
       "[クリック待ち] 入力受付", "[クリック待ち] 押したのを見ていない「離した」を捨てた", ""},
      {"S with skip on switches it off without ending", {{10, {WaitKey(kS)}}}, false, false, true, 1, 2, 400,
       "[クリック待ち] 入力受付", "", "スキップモードON"},
      {"Ctrl on an unread line with ctrlSkipMode 0 does nothing",
       {{10, {WaitKey(kCtrl)}}, {300, {WaitKey(kCtrl, false)}}}, false, false, false, 0, 2, 400,
       "[クリック待ち] 入力受付", "", "Ctrlスキップ"},
      {"Ctrl with ctrlSkipMode 1 skips", {{10, {WaitKey(kCtrl)}}}, false, false, false, 1, 2, 10,
       "[クリック待ち] Ctrlスキップ（スキップモード互換）", "", ""},
      {"a 120 notch with wheelDown 2 advances", {{10, {WaitWheel(-120)}}}, false, false, false, 1, 2, 10,
       "[クリック待ち] 入力受付（ホイール）", "[クリック待ち] ホイール下: advance", ""},
      {"a wheel advance while hidden only restores", {{10, {WaitWheel(-120)}}}, false, true, false, 1, 2, 400,
       "[クリック待ち] 入力受付", "[クリック待ち] ホイール: メッセージ復帰", ""},
      {"30-unit deltas step on the fourth",
       {{10, {WaitWheel(-30)}}, {20, {WaitWheel(-30)}}, {30, {WaitWheel(-30)}}, {40, {WaitWheel(-30)}}}, false,
       false, false, 1, 2, 40, "[クリック待ち] 入力受付（ホイール）", "", ""},
      {"PageUp with an empty backlog logs nothing", {{10, {WaitKey(kPageUp)}}}, false, false, false, 1, 2, 400,
       "[クリック待ち] 入力受付", "", "PageUp/L"},
  };
  UserConfig& config = UserConfig::Instance();
  const int saved_ctrl = config.ctrlSkipMode;
  const int saved_wheel = config.wheelDown;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMessageWindowForTest();
    Backlog::Clear();
    SetMessageWindowVisible(!c.hidden);
    if (c.typing) {
      SetTextSpeed(200);
      TypeMessageText("typing a long line");
      ASSERT_FALSE(IsTextComplete());
    }
    config.ctrlSkipMode = c.ctrl_skip_mode;
    config.wheelDown = c.wheel_down;
    currentLineRead = false;
    m_inputs = c.inputs;
    m_inputs[400].push_back(WaitKey(kReturn));
    const bool skip_on = c.skip_on;
    SetScenarioWaitPassHookForTesting([this, skip_on] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (skip_on && m_passes == 1) SetSkipMode(true);
      auto it = m_inputs.find(m_passes * kStepMs);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_GE(took, c.ends_at);
    EXPECT_LE(took, c.ends_at + kStepMs);
    EXPECT_TRUE(log.Contains(c.reason));
    EXPECT_TRUE(log.Contains("[クリック待ち] ループ終了 count="));
    if (*c.also_logged != '\0') {
      EXPECT_TRUE(log.Contains(c.also_logged));
    }
    if (*c.never_logged != '\0') {
      EXPECT_FALSE(log.Contains(c.never_logged));
    }
    EXPECT_FALSE(GetSkipMode());
    if (c.hidden) {
      EXPECT_EQ(GetMessageWindowState().visible, 1) << "restored";
    }
    // Release a Ctrl the case left down (a skip delay above the wait keeps
    // Ctrl from cutting it short).
    SetSkipDelay(100);
    InjectInputEvent(WaitKey(kCtrl, false));
    ScenarioWaitMs(3 * static_cast<int>(kStepMs));
    SetSkipDelay(0);
    ASSERT_FALSE(IsSkipKeyHeld());
  }
  config.ctrlSkipMode = saved_ctrl;
  config.wheelDown = saved_wheel;
  ResetMessageWindowForTest();
}

// Ctrl skips while it is held, whichever loop takes its press and its
// release: a loop that swallows keys (as a choice or a screen does), the
// transition pump, or none (the window itself). Once it is up, the next
// unread line waits for Return, though ctrlSkipMode 1 lets Ctrl pass it.
TEST_F(ScenarioWaitTest, CtrlSkipEndsWhereverCtrlIsLetGo) {
  enum class Taker { kTimedWait, kSwallowingLoop, kTransitionPump, kWindow };
  auto pass = [this](bool down, Taker taker) {
    const InputEvent e = WaitKey(0x11, down);
    if (taker == Taker::kTimedWait) {
      // A skip delay above the wait keeps a held Ctrl from ending it first.
      SetSkipDelay(100);
      m_inputs = {{kStepMs, {e}}};
      Wait(3 * static_cast<int>(kStepMs));
      SetSkipDelay(0);
      return;
    }
    std::unique_ptr<InputHoldScope> hold;
    if (taker != Taker::kWindow) hold = std::make_unique<InputHoldScope>();
    ASSERT_TRUE(InjectInputEvent(e));
    bool clicked = false;
    for (int i = 0; i < 3; ++i) {
      if (taker == Taker::kTransitionPump) {
        PumpTransitionFrame(clicked);
      } else {
        WaitEventOrMessage(nullptr, 1);
      }
    }
    if (taker == Taker::kSwallowingLoop) DiscardHeldInput();
  };
  const struct {
    const char* name;
    Taker down, up;
  } cases[] = {
      {"let go in a loop that swallows keys", Taker::kTimedWait, Taker::kSwallowingLoop},
      {"let go during a transition", Taker::kTimedWait, Taker::kTransitionPump},
      {"let go while no wait runs", Taker::kTimedWait, Taker::kWindow},
      {"pressed during a transition, let go in a wait", Taker::kTransitionPump, Taker::kTimedWait},
      {"pressed in a loop that swallows keys", Taker::kSwallowingLoop, Taker::kTimedWait},
  };
  UserConfig& config = UserConfig::Instance();
  const int saved_ctrl = config.ctrlSkipMode;
  config.ctrlSkipMode = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pass(true, c.down);
    EXPECT_TRUE(IsCtrlSkipHeld(true)) << "Ctrl is held";
    pass(false, c.up);
    EXPECT_FALSE(IsCtrlSkipHeld(true)) << "Ctrl is up";
    ResetMessageWindowForTest();
    SetMessageWindowVisible(true);
    currentLineRead = false;
    m_inputs = {{100, {WaitKey(0x0D)}}};
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    EXPECT_GE(NowMs() - start, 100u);
    EXPECT_TRUE(log.Contains("[クリック待ち] 入力受付"));
    EXPECT_FALSE(log.Contains("Ctrlスキップ"));
  }
  config.ctrlSkipMode = saved_ctrl;
  ResetMessageWindowForTest();
}

// A counts through auto mode and the wait then advances by itself.
TEST_F(ScenarioWaitTest, ClickWaitAKeyStartsAutoModeWhichAdvances) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  m_inputs = {{10, {WaitKey(0x41)}}};
  DebugCapture log;
  m_passes = 0;
  const std::uint64_t start = NowMs();
  ScenarioClickWait();
  const std::uint64_t took = NowMs() - start;
  const bool on = GetAutoMode();
  SetAutoMode(false);
  EXPECT_TRUE(on);
  EXPECT_TRUE(log.Contains("[クリック待ち] オートモードON (x"));
  EXPECT_TRUE(log.Contains("[クリック待ち] オートモード: 自動進行"));
  EXPECT_GE(took, 10u + static_cast<std::uint64_t>(GetAutoDelay()));
  EXPECT_LE(took, 10u + static_cast<std::uint64_t>(GetAutoDelay()) + 2 * kStepMs);
}

// Wheel stepping: whole notches step once per message, however close;
// stamps before the wait and the quiet time after the backlog count nothing.
TEST_F(ScenarioWaitTest, ClickWaitWheelStepsAndGuards) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const int saved_down = config.wheelDown;
  auto steps = [this](const std::map<std::uint64_t, std::vector<InputEvent>>& inputs) {
    m_inputs = inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    DebugCapture log;
    m_passes = 0;
    ScenarioClickWait();
    return CountOf(log.Text(), "[クリック待ち] ホイール下: none");
  };
  config.wheelDown = 0;
  EXPECT_EQ(steps({{10, {WaitWheel(-120)}}, {100, {WaitWheel(-120)}}}), 2);
  EXPECT_EQ(steps({{10, {WaitWheel(-240)}}}), 1) << "one step per message";
  // A high-resolution sequence steps once until it pauses over 220 ms.
  std::map<std::uint64_t, std::vector<InputEvent>> fine;
  for (std::uint64_t t = 10; t <= 80; t += 10) fine[t] = {WaitWheel(-30)};
  fine[310] = {WaitWheel(-30)};
  fine[320] = {WaitWheel(-30)};
  fine[330] = {WaitWheel(-30)};
  fine[340] = {WaitWheel(-30)};
  EXPECT_EQ(steps(fine), 2);
  // Stamped before the wait began (held from then on, like input that
  // arrives during the previous line's command).
  {
    InputHoldScope hold;
    InjectInputEvent(WaitWheel(-120));
    while (PumpPendingMessages() > 0) {
    }
    ASSERT_EQ(HeldInputCount(), 1u);
    m_clock->AdvanceMs(kStepMs);
    EXPECT_EQ(steps({}), 0);
  }

  // Wheel up opens the backlog; a notch within 300 ms after it closed is
  // ignored, a later one steps.
  Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
  SetBacklogViewIdleHookForTest([] { BacklogUI::Close(); });
  EXPECT_EQ(steps({{10, {WaitWheel(120)}}, {200, {WaitWheel(-120)}}}), 0);
  EXPECT_EQ(steps({{10, {WaitWheel(120)}}, {350, {WaitWheel(-120)}}}), 1);
  // PageUp opens it without the quiet time.
  EXPECT_EQ(steps({{10, {WaitKey(0x21)}}, {100, {WaitWheel(-120)}}}), 1);
  SetBacklogViewIdleHookForTest(nullptr);
  Backlog::Clear();
  config.wheelDown = saved_down;
  ResetMessageWindowForTest();
}

// Right drags: a gesture (bound to "advance") ends the wait through its
// flag; with gestures off the same drag neither hides the window nor runs
// anything; a plain right click hides and a second one restores.
TEST_F(ScenarioWaitTest, ClickWaitRightClicksAndGestures) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_right = config.GetGestureAction("right");
  config.SetGestureAction("right", "advance");
  const InputEvent right_down = WaitButton(MouseButton::kRight, true, 100, 100);
  const InputEvent drag_up = WaitButton(MouseButton::kRight, false, 148, 100);
  const InputEvent short_up = WaitButton(MouseButton::kRight, false, 147, 100);
  auto run = [this](const std::map<std::uint64_t, std::vector<InputEvent>>& inputs) {
    m_inputs = inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    return NowMs() - start;
  };
  {
    config.mouseGesture = true;
    DebugCapture log;
    EXPECT_EQ(run({{10, {right_down, drag_up}}}), 10u);
    EXPECT_TRUE(log.Contains("[ジェスチャー] right -> advance"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  {
    config.mouseGesture = false;
    DebugCapture log;
    EXPECT_EQ(run({{10, {right_down, drag_up}}}), 400u);
    EXPECT_FALSE(log.Contains("[ジェスチャー]"));
    EXPECT_FALSE(log.Contains("右クリック"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  {
    config.mouseGesture = true;
    DebugCapture log;
    // 47 pixels stays a click: it hides; the second click restores.
    bool hidden_between = false;
    SetScenarioWaitPassHookForTesting([this, &hidden_between] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 100) hidden_between = GetMessageWindowState().visible == 0;
      auto it = m_inputs.find(m_passes * kStepMs);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
    EXPECT_EQ(run({{10, {right_down, short_up}}, {200, {right_down, short_up}}}), 400u);
    EXPECT_TRUE(hidden_between);
    EXPECT_TRUE(log.Contains("[クリック待ち] 右クリック: メッセージ非表示"));
    EXPECT_TRUE(log.Contains("[クリック待ち] 右クリック: メッセージ復帰"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("right", saved_right);
  ResetMessageWindowForTest();
}

// Every gesture picture loads as a texture of 32 x 32.
GestureTextureService GestureTexturesOfSize32() {
  GestureTextureService textures;
  textures.load = [](const std::string&, GestureImage* out) {
    out->texture = 7;
    out->width = out->height = 32;
    return true;
  };
  textures.release = [](std::int32_t) {};
  textures.beginBatch = [] {};
  textures.endBatch = [] {};
  return textures;
}

// The ring: a move out of the 48-pixel square shows it and lights the
// direction under the pointer; a release or the window losing the focus
// closes it. Without a picture for the direction the ring stays hidden and
// the drag is still a gesture. Each case records the ring at 30 ms (after
// the move at 20).
TEST_F(ScenarioWaitTest, ClickWaitGestureRingFollowsThePointer) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_down = config.GetGestureAction("down");
  const std::string saved_down_image = config.GetGestureImage("down");
  config.SetGestureAction("down", "advance");
  SetGestureTextureServiceForTest(GestureTexturesOfSize32());
  const InputEvent right_down = WaitButton(MouseButton::kRight, true, 100, 100);
  const InputEvent left_down = WaitButton(MouseButton::kLeft, true, 100, 100);
  struct Case {
    const char* name;
    bool gestures;
    bool picture;
    std::map<std::uint64_t, std::vector<InputEvent>> inputs;
    bool ring_at_30;
    const char* highlight_at_30;
    std::uint64_t ends_at;
    const char* reason;
    const char* never_logged;
  } cases[] = {
      {"a drag down shows the ring and its release advances",
       true, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitButton(MouseButton::kRight, false, 100, 160)}}},
       true, "down", 40, "[クリック待ち] ジェスチャー: 文字送り", "右クリック"},
      {"a drag down without its picture advances with the ring hidden",
       true, false, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitButton(MouseButton::kRight, false, 100, 160)}}},
       false, "", 40, "[ジェスチャー] down -> advance", "[クリック待ち] ジェスチャー: 文字送り"},
      {"47 pixels keep the ring hidden",
       true, true, {{10, {right_down}}, {20, {WaitMove(147, 100)}}}, false, "", 400, "[クリック待ち] 入力受付", ""},
      {"focus lost closes the ring without a gesture",
       true, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitFocusOut()}}}, true, "down", 400,
       "[クリック待ち] 入力受付", "[ジェスチャー]"},
      {"a left drag back inside the square advances on release",
       true, true, {{10, {left_down}}, {20, {WaitMove(100, 200)}}, {25, {WaitMove(110, 110)}},
              {40, {WaitButton(MouseButton::kLeft, false, 110, 110)}}},
       true, "", 40, "[クリック待ち] 入力受付(輪を閉じて送り)", "[ジェスチャー]"},
      {"gestures off: no ring", false, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}}, false, "", 400,
       "[クリック待ち] 入力受付", "[ジェスチャー]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.mouseGesture = c.gestures;
    config.SetGestureImage("down", c.picture ? "g/down.png" : "");
    InvalidateGestureImages();
    m_inputs = c.inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    bool ring_at_30 = false;
    std::string highlight_at_30;
    SetScenarioWaitPassHookForTesting([this, &ring_at_30, &highlight_at_30] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 30) {
        ring_at_30 = IsGestureDecorationShown();
        highlight_at_30 = GetGestureRing().highlight;
      }
      auto it = m_inputs.find(m_passes * kStepMs);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_EQ(ring_at_30, c.ring_at_30);
    EXPECT_EQ(highlight_at_30, c.highlight_at_30);
    EXPECT_GE(took, c.ends_at);
    EXPECT_LE(took, c.ends_at + kStepMs);
    EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    if (*c.never_logged != '\0') {
      EXPECT_FALSE(log.Contains(c.never_logged));
    }
    EXPECT_FALSE(IsGestureDecorationShown());
    EXPECT_EQ(GetMessageWindowState().visible, 1);
    // A right button the case left down is released before the next one.
    InjectInputEvent(WaitButton(MouseButton::kRight, false, 100, 100));
    while (PumpPendingMessages() > 0) {
    }
  }
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("down", saved_down);
  config.SetGestureImage("down", saved_down_image);
  InvalidateGestureImages();
  SetGestureTextureServiceForTest({});
  GetGestureRing() = GestureRingRecord{};
  ResetMessageWindowForTest();
}

// A press on a button of the message window is the button's: dragged far
// off it, it shows no gesture ring, runs no gesture and its release there
// advances nothing; the button goes back to its plain look.
TEST_F(ScenarioWaitTest, ClickWaitPressOnAButtonDraggedOffStartsNoGesture) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("torvex_wait_button_" + std::to_string(::getpid()));
  StorageResolver::Instance().SetBaseDir(dir.string());
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1280;
    *h = 720;
    return true;
  });
  ResetMessageWindowForTest();
  SetMessageWindowPosition(0, 500);
  SetMessageTextArea(0, 0, 1280, 200);
  SetMessageWindowVisible(true);
  ASSERT_TRUE(AddMessageButton("backlog", 0, 0, testing::WritePicture(dir, "log", 40, 20, 0xFFFF0000), "", "", ""));
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_down = config.GetGestureAction("down");
  config.mouseGesture = true;
  config.SetGestureAction("down", "advance");
  SetGestureTextureServiceForTest(GestureTexturesOfSize32());
  InvalidateGestureImages();
  m_inputs = {{10, {WaitButton(MouseButton::kLeft, true, 10, 510)}},
              {20, {WaitMove(10, 610)}},
              {40, {WaitButton(MouseButton::kLeft, false, 10, 610)}},
              {400, {WaitKey(0x0D)}}};
  bool ring_at_30 = false;
  m_on_pass = [this, &ring_at_30] {
    if (m_passes * kStepMs == 30) ring_at_30 = IsGestureDecorationShown();
  };
  DebugCapture log;
  m_passes = 0;
  const std::uint64_t start = NowMs();
  ScenarioClickWait();
  EXPECT_GE(NowMs() - start, 400u) << "the release advanced";
  EXPECT_FALSE(ring_at_30);
  EXPECT_FALSE(log.Contains("[ジェスチャー]")) << log.Text();
  ASSERT_EQ(GetMessageWindowState().buttons.size(), 1u);
  EXPECT_EQ(GetMessageWindowState().buttons[0].state, 0);
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  m_on_pass = nullptr;
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("down", saved_down);
  SetGestureTextureServiceForTest({});
  InvalidateGestureImages();
  SetMessageWindowClientSizeSource(nullptr);
  ResetMessageWindowForTest();
  StorageResolver::Instance().Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The menu bar is offered the clicks before the message window: a click on
// its button whose action switches skip mode on ends the wait that way; a
// click below the bar advances as usual.
TEST_F(ScenarioWaitTest, ClickWaitMenuBarTakesClicksOnTheBar) {
  m_window.reset();
  MainWindow main;
  WindowCreateInfo info;
  info.title = "wait";
  info.client_width = 1280;
  info.client_height = 720;
  ASSERT_TRUE(main.Create(info, nullptr));
  SetMainWindow(&main);
  main.platform()->Show();
  while (PumpPendingMessages() > 0) {
  }
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  MenuBarLook& look = GetMenuBarLook();
  look.active = true;
  look.applied = true;
  look.backgroundWidth = 1280;
  look.backgroundHeight = 64;
  look.buttons.resize(1);
  look.buttons[0].actionId = "skip";
  look.hitRects = {{100, 10, 200, 50}};
  GetMenuBarState().slide = 1.0f;
  SetMenuBarActionHandler([](const std::string&) { SetSkipMode(true); });
  const struct {
    int y;
    std::uint64_t ends_at;
    const char* reason;
  } cases[] = {{20, 10, "[クリック待ち] メニューバー経由スキップモードON"},
               {300, 10, "[クリック待ち] 入力受付(ジェスチャー判定後)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    m_inputs = {{10, {WaitButton(MouseButton::kLeft, true, 150, c.y), WaitButton(MouseButton::kLeft, false, 150, c.y)}},
                {400, {WaitKey(0x0D)}}};
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_GE(took, c.ends_at);
    EXPECT_LE(took, c.ends_at + kStepMs);
    EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    SetSkipMode(false);
  }
  SetMenuBarActionHandler(nullptr);
  look = MenuBarLook{};
  GetMenuBarState() = MenuBarState{};
  SetMainWindow(nullptr);
  main.Destroy();
  while (PumpPendingMessages() > 0) {
  }
  ResetMessageWindowForTest();
}

// A window closed during the wait: the wait ends at the end of that pass,
// and the outer loop still sees the quit with its exit code.
TEST_F(ScenarioWaitTest, ClickWaitLeavesTheQuitForTheRunLoop) {
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 3) PostQuit(5);
  });
  DebugCapture log;
  ScenarioClickWait();
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 5);
  EXPECT_TRUE(log.Contains("[クリック待ち] 終了要求検出、ループ終了"));
  EXPECT_EQ(m_passes, 3);
  log.Clear();
  ScenarioClickWait();
  EXPECT_TRUE(log.Contains("[クリック待ち] 終了要求済みのためスキップ"));
}

}  // namespace
}  // namespace torvex
