// The timed wait under Qt's offscreen platform with a virtual clock: each
// pass of the wait's loop advances the clock and may inject input.

#include "scenario/scenario_wait_fixture.h"

#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/scenario_ui.h"

namespace torvex {
namespace {

using namespace scenario_wait;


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

// A game folder whose voice library is the stand-in that plays until told
// to end, made the current folder while it lives.
class FakeVoiceGame {
 public:
  FakeVoiceGame() {
    namespace fs = std::filesystem;
    m_game.MakeDir("DLL");
    fs::copy_file(TORVEX_FAKE_VELOPUS, m_game.Sub("DLL/" + MapLibraryFileName("velopus.dll")));
    m_old_dir = fs::current_path();
    fs::current_path(m_game.path());
    Reset(m_game.path());
  }
  ~FakeVoiceGame() {
    Reset({});
    std::filesystem::current_path(m_old_dir);
  }
  /// Ends the voice now playing, as the library does at the end of its data.
  void EndPlayback() const {
    using EndPlaybackFn = void (*)(void*);
    const auto end = reinterpret_cast<EndPlaybackFn>(
        GetProcAddressSafe(PluginRegistry::Instance().modules.at("velopus.dll"), "FakeAudio_EndPlayback"));
    ASSERT_NE(end, nullptr);
    end(OpusApi().voicePlayer);
  }

 private:
  static void Reset(const std::filesystem::path& folder) {
    ResetSoundChannelsForTesting();
    AudioPlayerApi::Release(&OpusApi());
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(folder);
  }
  testing::ScratchDir m_game;
  std::filesystem::path m_old_dir;
};

// With the player's config.waitVoiceOnAuto on, the auto delay starts once
// the line's voice has ended (here after 600 ms); off, it starts at once.
// The voice plays on the voice library (a stand-in copied into the game).
TEST_F(ScenarioWaitTest, AutoModeWaitsForTheVoiceWhileTheSettingSaysSo) {
  FakeVoiceGame game;
  for (const bool wait_voice : {true, false}) {
    SCOPED_TRACE(wait_voice ? "config.waitVoiceOnAuto 1" : "config.waitVoiceOnAuto 0");
    ASSERT_TRUE(UserConfig::Instance().SetFromVar("config.waitVoiceOnAuto", wait_voice ? 1 : 0));
    ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
    ASSERT_TRUE(IsVoicePlaying());
    SetScenarioWaitPassHookForTesting([this, &game] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 600) game.EndPlayback();
    });
    const std::uint64_t took = AutoClickWaitMs();
    const std::uint64_t delay = static_cast<std::uint64_t>(GetAutoDelay());
    const std::uint64_t expected = wait_voice ? 600 + delay : delay;
    EXPECT_GE(took, expected - kStepMs);
    EXPECT_LE(took, expected + 3 * kStepMs);
  }
  UserConfig::Instance().waitVoiceOnAuto = true;
}

// voice_wait and vo_wait last until the voice has ended (here after 600
// ms), whatever the player does meanwhile: a click and Ctrl reach the window
// and neither ends the wait, finishes what runs on screen (the camera's
// move goes on) nor, while skipping, asks to end skip mode.
TEST_F(ScenarioWaitTest, VoiceWaitLastsUntilTheVoiceEndsWhateverThePlayerDoes) {
  FakeVoiceGame game;
  std::vector<std::string> heard;
  WindowCallbacks callbacks;
  callbacks.mouse_button = [&heard](int, int, int button, bool down) {
    heard.push_back(std::to_string(button) + (down ? " down" : " up"));
  };
  m_window = CreatePlatformWindow(WindowCreateInfo{"wait", 320, 240, true}, callbacks);
  ASSERT_NE(m_window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  ScenarioScriptEngine engine;
  CameraTween& camera = GetCameraTween();
  // Ctrl would shorten a timed wait to the skip delay.
  SetSkipDelay(16);
  for (const char* command : {"voice_wait", "vo_wait"}) {
    SCOPED_TRACE(command);
    heard.clear();
    SetSkipMode(true);
    skipCancelRequested = false;
    camera.Start(300, 40, 2, 0, 100000);
    ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
    m_passes = 0;
    SetScenarioWaitPassHookForTesting([this, &game] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      const std::uint64_t at = m_passes * kStepMs;
      if (at == 50) InjectInputEvent(WaitKey(0x11));
      if (at == 100) {
        InjectInputEvent(WaitButton(MouseButton::kLeft, true));
        InjectInputEvent(WaitButton(MouseButton::kLeft, false));
      }
      if (at == 600) game.EndPlayback();
    });
    const std::uint64_t start = NowMs();
    std::string result;
    EXPECT_TRUE(engine.HandleCommand(SimpleScript::Parse(command).calls.at(0), result)) << result;
    const std::uint64_t took = NowMs() - start;
    ClearKeyStates();
    EXPECT_GE(took, 600 - kStepMs);
    EXPECT_LE(took, 600 + 3 * kStepMs);
    EXPECT_TRUE(camera.active);
    EXPECT_FALSE(skipCancelRequested);
    EXPECT_EQ(heard, (std::vector<std::string>{"1 down", "1 up"}));
  }
  camera.Start(0, 0, 1, 0, 0);
  SetSkipMode(false);
}

// A line of story text that the parser took for an unknown command (a
// macro's line of prose, split at its space) shows as a line, yet leaves the
// voice playing, leaves the read state that the Ctrl skip goes by to the last
// message, and writes its resume point also while skipping.
TEST_F(ScenarioWaitTest, AStrayTextLineKeepsTheVoiceAndSavesItsPointWhileSkipping) {
  FakeVoiceGame game;
  static int saves = 0;
  saves = 0;
  ScenarioUiOps ops = DefaultScenarioUiOps();
  ops.saveQuickResume = [](const std::string&, const std::string&, const ScenarioVarMap&, std::size_t) { ++saves; };
  SetScenarioUiOpsForTesting(&ops);
  UserConfig& config = UserConfig::Instance();
  const UserConfig kept = config;
  config.skip = true;  // the unread line keeps skip mode on
  config.autoSave = true;
  config.voiceStopOnText = true;
  SetSkipMode(true);
  ScenarioScriptEngine engine;
  engine.scriptPath = "scenario/stray.txt";
  currentLineRead = true;
  voicePlayedForLine = false;
  ASSERT_TRUE(Sound::Voice::Play("voice/line.opus"));
  std::string result;
  EXPECT_TRUE(engine.HandleCommand(SimpleScript::Parse("こんにちは 世界").calls.at(0), result)) << result;
  EXPECT_NE(result.find("message: こんにちは 世界"), std::string::npos) << result;
  EXPECT_TRUE(IsVoicePlaying());
  EXPECT_TRUE(currentLineRead);
  EXPECT_EQ(saves, 1);
  SetScenarioUiOpsForTesting(nullptr);
  config = kept;
  SetSkipMode(false);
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
