// The 3D action run on a window of ours with a renderer that reports ready:
// when it starts, how Escape, the quit request, a quit message, a lost
// device, the time limit and the world's events end it, the mouse capture
// carried to the next run, the proximity groups, the pad, the trace and the
// HUD it lays over the frame; and the instanced items and actor names the
// scripts reach beside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/game_controller.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "render/recording_frame_target.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/scene3d_action_pad.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/collision_fixture.h"
#include "tests/scene3d/fake_renderer3d.h"

namespace torvex {
namespace {


InputEvent ActionRunKey(int vk) {
  InputEvent e;
  e.kind = InputKind::kKeyDown;
  e.key = vk;
  return e;
}

InputEvent ActionRunClick() {
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kLeft;
  e.x = 100;
  e.y = 80;
  return e;
}

class ActionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"action", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    m_window->Show();
    while (PumpPendingMessages() > 0) {
    }
    ClearKeyStates();
    ClearQuit();
    m_renderer.ready = true;
    m_renderer.CreateTarget(320, 240);
    GetScene3DView().renderer = &m_renderer;
    GetScene3DView().deviceGenerationSeen = GetRenderCore().GetDeviceGeneration();
    SetComposedFrameTargetForTest(&m_target);
    m_host.isForeground = [](void*) { return true; };
    Scene3DActionLoopHooks hooks;
    hooks.hostWindow = [this] { return m_no_window ? nullptr : m_window->Handle(); };
    hooks.quitRequested = [this] { return m_quit; };
    // Each frame runs the next step (input for the following frame) and
    // draws nothing, so the loop waits a millisecond between frames.
    hooks.drawFrame = [this] {
      ++m_frames_drawn;
      if (m_frames_drawn > 2000) m_quit = true;  // a stuck run ends
      if (!m_steps.empty()) {
        m_steps.front()();
        m_steps.erase(m_steps.begin());
      }
      return false;
    };
    hooks.messageWindowVisible = [this] { return m_message_window; };
    hooks.setMessageWindowVisible = [this](bool visible) {
      m_message_window = visible;
      m_message_window_changes.push_back(visible);
    };
    hooks.mouseActivity = [this] { ++m_mouse_activity; };
    hooks.rebuildSprites = [this] { m_rebuilt_sprites.push_back(m_host.hudSprites.size()); };
    SetScene3DActionLoopHooks(std::move(hooks));
  }
  void TearDown() override {
    SetScene3DActionLoopHooks({});
    m_host.ReleaseHudTextures();
    SetComposedFrameTargetForTest(nullptr);
    GetScene3DView().renderer = &GetScene3DView().ownRenderer;
    GetScene3DView().active = false;
    m_host.SetMouseLook(nullptr, false);
    ClearKeyStates();
    ClearQuit();
    m_window.reset();
  }
  void Inject(const InputEvent& e) { ASSERT_TRUE(InjectInputEvent(e)); }

  // Pushes an event into the world as its step would.
  void Raise(const std::string& name, const std::string& tag, bool ends_run) {
    vk3d::ActionEvent3D event;
    event.name = name;
    event.tag = tag;
    event.endsRun = ends_run;
    m_host.world.events.push_back(event);
  }

  testing::RecordingFrameTarget m_target;
  Scene3DActionHost m_host;
  test::FakeRenderer3D m_renderer;
  std::vector<std::size_t> m_rebuilt_sprites;  ///< the HUD's sprites at each rebuild
  std::unique_ptr<PlatformWindow> m_window;
  std::vector<std::function<void()>> m_steps;
  int m_frames_drawn = 0;
  int m_mouse_activity = 0;
  bool m_quit = false;
  bool m_no_window = false;
  bool m_message_window = true;
  std::vector<bool> m_message_window_changes;
};

TEST_F(ActionRunTest, ARunStartsOnlyOnAReadyViewWithAWindowAndNoRunInProgress) {
  DebugCapture capture;
  const struct {
    const char* what;
    std::function<void()> arrange;
  } cases[] = {
      {"no renderer", [] { GetScene3DView().renderer = nullptr; }},
      {"no host window", [this] { m_no_window = true; }},
      {"a run in progress", [this] { m_host.running = true; }},
  };
  for (const auto& c : cases) {
    c.arrange();
    EXPECT_EQ(m_host.RunAction(0), "") << c.what;
    GetScene3DView().renderer = &m_renderer;
    m_no_window = false;
    m_host.running = false;
  }
  EXPECT_EQ(m_frames_drawn, 0);
  EXPECT_TRUE(m_message_window_changes.empty());
  EXPECT_FALSE(capture.Contains("[3D action]"));
}

TEST_F(ActionRunTest, AQuitRequestBeforeTheRunCancelsWithoutAFrame) {
  m_host.eventLog = {"old"};
  m_quit = true;
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_EQ(m_host.lastRunFrames, 0);
  EXPECT_EQ(m_frames_drawn, 0);
  EXPECT_TRUE(m_host.eventLog.empty()) << "the last run's events are forgotten";
  EXPECT_TRUE(GetScene3DView().active);
  EXPECT_EQ(m_message_window_changes, (std::vector<bool>{false, true})) << "hidden for the run, shown after";
  EXPECT_FALSE(m_host.running);
}

// Without a time limit only Escape ends the run; a cancelled run does not
// capture the mouse for the next one.
TEST_F(ActionRunTest, EscapeEndsAnOpenRunAndTheNextRunDoesNotCaptureByItself) {
  bool captured_during_run = false;
  m_steps = {
      [this] { Inject(ActionRunClick()); },
      [&] { captured_during_run = m_host.mouseLook; },
      [this] { Inject(ActionRunKey(kVkEscape)); },
  };
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_TRUE(captured_during_run) << "the first click captures the mouse";
  EXPECT_FALSE(m_host.mouseLook) << "released at the end";
  EXPECT_FALSE(m_host.resumeCapture);
  EXPECT_GE(m_host.lastRunFrames, 3);

  bool captured_at_start = true;
  m_steps = {[&] { captured_at_start = m_host.mouseLook; }, [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_FALSE(captured_at_start);
}

TEST_F(ActionRunTest, ATimedOutRunWithTheMouseCapturedCapturesTheNextRunAtOnce) {
  m_steps = {[this] { Inject(ActionRunClick()); }};
  EXPECT_EQ(m_host.RunAction(30), "timeout");
  EXPECT_TRUE(m_host.resumeCapture);
  EXPECT_FALSE(m_host.mouseLook);

  bool captured_at_start = false;
  m_steps = {[&] { captured_at_start = m_host.mouseLook; }, [this] { m_quit = true; }};
  EXPECT_EQ(m_host.RunAction(0), "cancel") << "a quit request between frames";
  EXPECT_TRUE(captured_at_start);
  EXPECT_FALSE(m_host.resumeCapture) << "used once";
}

TEST_F(ActionRunTest, KeysHeldAtTheStartAreNoPressesButAClickIsAShot) {
  SetKeyStateDown(kVkSpace, true);
  m_host.spaceWasDown = false;  // as a run that ended with Space up left it
  bool jumped = true;
  bool shot = false;
  m_steps = {[&] { jumped = m_host.lastInput.jump; },
             [this] { Inject(ActionRunClick()); },
             [&] { shot = m_host.lastInput.firePressed; },
             [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_FALSE(jumped);
  EXPECT_TRUE(shot) << "the click that captures the mouse also fires";
}

// While captured, a move is motion away from the client centre (the poll
// puts the pointer back there); uncaptured, it is cursor activity.
TEST_F(ActionRunTest, PointerMovesTurnTheViewOnlyWhileCaptured) {
  InputEvent move;
  move.kind = InputKind::kMouseMove;
  move.x = 170;  // the centre of the 320 x 240 client is (160, 120)
  move.y = 110;
  vk3d::ActionInput3D looked;
  m_steps = {[&] { Inject(move); },
             [this] { Inject(ActionRunClick()); },
             [&] { Inject(move); },
             [&] { looked = m_host.lastInput; },
             [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_EQ(m_mouse_activity, 1);
  EXPECT_EQ(looked.lookX, 10.0f);
  EXPECT_EQ(looked.lookY, -10.0f);
}

// Where the pointer is not put back (test runs never warp it, nor may a
// window system that refuses warps), a move is motion from the move before:
// 170 then 190 turn by 10 and then 20. A frame in which no time passed does
// not step the world; its turn and its shot go to the next frame that does.
TEST_F(ActionRunTest, MovesCountFromTheMoveBeforeAndAFrameWithoutTimeKeepsItsTurnAndShot) {
  ManualClock clock;
  auto move_to = [](int x) {
    InputEvent move;
    move.kind = InputKind::kMouseMove;
    move.x = x;
    move.y = 120;
    return move;
  };
  float yaw_after_still_frame = 0, yaw_after_step = 0, yaw_at_end = 0;
  bool shot_kept = false;
  m_steps = {[&] { clock.AdvanceMs(16); },
             [&] { Inject(ActionRunClick()); },  // its frame and the next pass no time
             [&] { Inject(move_to(170)); },
             [&] {
               yaw_after_still_frame = m_host.world.camera.yaw;
               clock.AdvanceMs(16);
             },
             [&] {
               yaw_after_step = m_host.world.camera.yaw;
               shot_kept = m_host.lastInput.firePressed;
               Inject(move_to(190));
               clock.AdvanceMs(16);
             },
             [&] { yaw_at_end = m_host.world.camera.yaw; },
             [this] { Inject(ActionRunKey(kVkEscape)); }};
  const float start_yaw = m_host.world.camera.yaw;
  const float per_unit = m_host.world.camera.lookSensitivity;
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_FLOAT_EQ(yaw_after_still_frame, start_yaw) << "no time passed: the world stood still";
  EXPECT_FLOAT_EQ(yaw_after_step, start_yaw - 10 * per_unit);
  EXPECT_TRUE(shot_kept) << "the click of the still frames is a shot of the first frame that steps";
  EXPECT_FLOAT_EQ(yaw_at_end, start_yaw - 30 * per_unit) << "190 after 170 is 20 more, not 30";
}

// A quit message stays for the program's own loop; a re-created device ends
// the run at the frame that notices it.
TEST_F(ActionRunTest, AQuitMessageEndsWithNoTextAndANewDeviceWithDeviceLost) {
  DebugCapture capture;
  m_steps = {[] {}, [] { PostQuit(3); }};
  EXPECT_EQ(m_host.RunAction(0), "");
  EXPECT_TRUE(IsQuitPending()) << "the quit message is left for the program";
  EXPECT_EQ(QuitExitCode(), 3);
  EXPECT_EQ(m_host.lastRunFrames, 2);
  ClearQuit();

  m_steps = {[] {}, [] {}, [] { GetScene3DView().deviceGenerationSeen += 1; }};
  EXPECT_EQ(m_host.RunAction(0), "devicelost");
  EXPECT_EQ(m_host.lastRunFrames, 3);
  EXPECT_TRUE(capture.Contains("[3D action] 作り直しに気づいた（コマ 3）"));
  EXPECT_TRUE(GetScene3DView().TakeDeviceLost());
  EXPECT_EQ(m_host.RunAction(0), "") << "the dropped renderer is not ready until the script rebuilds";
}

TEST_F(ActionRunTest, ATimeLimitOfOneSecondEndsAfterAboutASecondOfFrames) {
  const std::uint64_t start = NowMs();
  EXPECT_EQ(m_host.RunAction(1000), "timeout");
  const std::uint64_t took = NowMs() - start;
  EXPECT_GE(took, 1000u);
  EXPECT_LT(took, 1500u);
  EXPECT_GT(m_host.lastRunFrames, 30) << "frames kept coming while it waited";
}

// Events that do not end the run are logged in order; one that ends it
// gives its text, and what is queued behind it waits for the next run.
TEST_F(ActionRunTest, AnEndingEventGivesItsTextAndTheOneBehindItEndsTheNextRun) {
  m_steps = {[this] { Inject(ActionRunClick()); },
             [this] {
               Raise("pickup", "coin", false);
               Raise("impact", "", false);
               Raise("kill", "boss", true);
               Raise("trigger", "gate", true);
             }};
  EXPECT_EQ(m_host.RunAction(0), "kill:boss");
  EXPECT_EQ(m_host.eventLog, (std::vector<std::string>{"pickup:coin", "impact"}));
  EXPECT_TRUE(m_host.resumeCapture) << "ended by an event with the mouse captured";

  m_steps.clear();
  EXPECT_EQ(m_host.RunAction(0), "trigger:gate");
  EXPECT_EQ(m_host.lastRunFrames, 1);
  EXPECT_TRUE(m_host.eventLog.empty());
}

TEST_F(ActionRunTest, AnEventWinsOverATimeLimitThatRunsOutInTheSameFrame) {
  m_steps = {[this] {
    SleepMs(60);
    Raise("kill", "boss", true);
  }};
  EXPECT_EQ(m_host.RunAction(30), "kill:boss");
  EXPECT_EQ(m_host.lastRunFrames, 2);
}

// A body that comes to rest during a run is said once, with its height
// over the ground (no terrain: over y = 0); the run's end line gives the
// score and the kills.
TEST_F(ActionRunTest, ABodyComingToRestAndTheScoreAtTheEndAreLogged) {
  DebugCapture capture;
  vk3d::PhysicsWorld3D& physics = m_host.world.physics;
  physics.gravity = {};
  physics.sleepTime = 0.05f;
  vk3d::BodyDesc3D desc;
  desc.position = {1, 0.5f, 2};
  ASSERT_EQ(physics.AddBody(desc), 1);
  m_host.world.score = 7;
  m_host.world.kills = 2;
  m_steps.assign(300, [] {});
  m_steps.back() = [this] { Inject(ActionRunKey(kVkEscape)); };
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  ASSERT_FALSE(physics.FindBody(1)->awake) << "asleep before the run ended";
  const std::string text = capture.Text();
  const std::string rest = "[3D action] 体 1 が止まった（コマ ";
  const std::size_t at = text.find(rest);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(rest, at + 1), std::string::npos) << "said once: " << text;
  EXPECT_NE(text.find("）位置=(1.00,0.50,2.00) 地面から 0.50 m\n", at), std::string::npos) << text;
  EXPECT_TRUE(capture.Contains(" 得点=7 倒した敵=2\n")) << text;
}

TEST_F(ActionRunTest, TheEventLogKeepsTheLatestSixtyFour) {
  m_steps = {[this] {
               for (int i = 0; i < 70; ++i) Raise("e" + std::to_string(i), "", false);
             },
             [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  ASSERT_EQ(m_host.eventLog.size(), 64u);
  EXPECT_EQ(m_host.eventLog.front(), "e6");
  EXPECT_EQ(m_host.eventLog.back(), "e69");
}

// A group switches its members only when the player crosses its edge, and
// once inside it is left only beyond 1.15 times its radius.
TEST_F(ActionRunTest, AGroupIsEnteredInsideItsRadiusAndLeftOnlyBeyondTheMargin) {
  DebugCapture capture;
  Scene3DView& view = GetScene3DView();
  view.ClearItems();
  m_host.bindingItemClears = view.itemClears;
  const int item = view.AddItem(Scene3DItem{});
  const int actor = m_host.world.AddActor(vk3d::ActorKind::Prop, "crate", {}, 0, {}, {});
  ASSERT_TRUE(m_host.SetItemGroup(item, 1));
  ASSERT_TRUE(m_host.SetActorGroup(actor, 1));
  m_host.SetGroup(1, {0, 0, 0}, 10);
  auto place = [this](float x) { m_host.world.player.position = {x, 0, 0}; };
  place(11);
  struct Seen {
    bool visible, frozen;
  };
  std::vector<Seen> seen;
  auto look = [&] { seen.push_back({view.FindItem(item)->visible, m_host.world.FindActor(actor)->frozen}); };
  m_steps = {[&] { look(), place(9); },     [&] { look(), place(11.4f); }, [&] { look(), place(11.6f); },
             [&] { look(), place(0); },      [&] { look(); },                [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_TRUE(seen[0].visible && !seen[0].frozen) << "at 11, never entered: the members keep their state";
  EXPECT_TRUE(seen[1].visible && !seen[1].frozen) << "at 9: entered";
  EXPECT_TRUE(seen[2].visible) << "at 11.4: still inside the margin";
  EXPECT_TRUE(!seen[3].visible && seen[3].frozen) << "at 11.6: left";
  EXPECT_TRUE(seen[4].visible && !seen[4].frozen) << "back in";
  EXPECT_TRUE(capture.Contains("位置=(0.00,")) << "the end line gives the world's player";
  view.ClearItems();
}

// Player 0's pad through SDL's virtual joystick, as start-up wires it.
TEST_F(ActionRunTest, APadStickWalksBeyondItsDeadZoneAndItsBFires) {
  InputManager::Instance().Shutdown();
  VirtualGamePad pad;
  ASSERT_TRUE(pad.IsAttached());
  Scene3DActionLoopHooks hooks = GetScene3DActionLoopHooks();
  AddScene3DActionInputHooks(&hooks);
  hooks.windowInFront = [] { return false; };
  SetScene3DActionLoopHooks(hooks);
  vk3d::collision_test::AddFloor(&m_host.world.colliders, 80, 80);
  m_host.world.player.position = {0, 0.01f, 0};
  vk3d::Vec3 at_small{}, at_full{};
  bool shot = false;
  const std::int16_t tenth = -3277;  // a tenth of the way forward (SDL's Y points down)
  m_steps.assign(60, [] {});
  m_steps[0] = [&] { pad.SetSdlAxes(0, tenth, 0, 0); };
  m_steps[2] = [&] { at_small = m_host.world.player.position; };
  m_steps[20] = [&] {
    EXPECT_EQ(m_host.lastInput.moveY, 0.0f) << "inside the dead zone";
    pad.SetSdlAxes(0, -32768, 0, 0);
  };
  m_steps[50] = [&] {
    at_full = m_host.world.player.position;
    pad.SetSdlAxes(0, 0, 0, 0);
    pad.SetButtons(pad_button::kB);
  };
  m_steps[51] = [&] { shot = m_host.lastInput.firePressed; };
  m_steps[59] = [this] { m_quit = true; };
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  pad.SetButtons(0);
  InputManager::Instance().Shutdown();
  EXPECT_NEAR(at_small.z, 0.0f, 1e-4f) << "a tenth of the stick moves nothing";
  EXPECT_NEAR(m_host.world.player.position.x, 0.0f, 1e-4f);
  EXPECT_LT(at_full.z, at_small.z - 0.01f) << "the full stick walks forward (-z at yaw 0)";
  EXPECT_TRUE(shot) << "B fires";
}

TEST_F(ActionRunTest, TheTraceWritesOnlyFramesWithInputAndTheStatusEverySixtyFrames) {
  DebugCapture capture;
  setenv("TORVEX_ACTION_TRACE", "1", 1);
  SetDistributionBuildForTests(false);
  m_steps.assign(130, [] {});
  m_steps[9] = [] { SetKeyStateDown(kVkW, true); };
  m_steps[10] = [] { ClearKeyStates(); };
  m_steps.back() = [this] { Inject(ActionRunKey(kVkEscape)); };
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  const std::string text = capture.Text();
  std::size_t traces = 0;
  for (std::size_t at = text.find("] trace f="); at != std::string::npos; at = text.find("] trace f=", at + 1)) {
    ++traces;
  }
  EXPECT_EQ(traces, 1u) << text;
  EXPECT_TRUE(capture.Contains("[3D action] trace f=11 ")) << text;
  EXPECT_TRUE(capture.Contains("move=(0.00,1.00) j=0 f=0 -> pos=("));
  EXPECT_TRUE(capture.Contains("[3D action] コマ 60 位置=("));
  EXPECT_TRUE(capture.Contains("[3D action] コマ 120 位置=("));
  EXPECT_FALSE(capture.Contains("[3D action] コマ 61 "));

  // A distribution build ignores the switch and says so once.
  SetDistributionBuildForTests(true);
  for (int run = 0; run < 2; ++run) {
    m_steps = {[] { SetKeyStateDown(kVkW, true); }, [] {}, [this] { Inject(ActionRunKey(kVkEscape)); }};
    EXPECT_EQ(m_host.RunAction(0), "cancel");
    ClearKeyStates();
  }
  SetDistributionBuildForTests(std::nullopt);
  unsetenv("TORVEX_ACTION_TRACE");
  const std::string after = capture.Text().substr(text.size());
  EXPECT_EQ(after.find("] trace f="), std::string::npos);
  const std::string notice = "配布物のため 環境変数 TORVEX_ACTION_TRACE を無視します";
  const std::size_t first = after.find(notice);
  EXPECT_NE(first, std::string::npos) << after;
  EXPECT_EQ(after.find(notice, first + 1), std::string::npos) << "once per process";
}

// Each frame lays the HUD and the world's camera over the view; the end
// takes the HUD away again.
TEST_F(ActionRunTest, EachFrameCopiesTheCameraAndDrawsTheHudWhichTheEndClears) {
  m_host.world.player.position = {2, 0, 5};
  bool camera_copied = false;
  std::size_t hud_sprites = 0;
  m_steps = {[&] {
               const vk3d::Camera3D& view = GetScene3DView().camera;
               camera_copied = view.eye[0] == m_host.world.cameraPose.eye[0] &&
                               view.eye[2] == m_host.world.cameraPose.eye[2] && view.eye[2] != 3.0f;
               hud_sprites = m_host.hudSprites.size();
             },
             [this] { Inject(ActionRunKey(kVkEscape)); }};
  EXPECT_EQ(m_host.RunAction(0), "cancel");
  EXPECT_TRUE(camera_copied);
  EXPECT_GE(hud_sprites, 3u) << "crosshair, bar backing and bar fill at least";
  EXPECT_TRUE(m_host.hudSprites.empty());
  ASSERT_FALSE(m_rebuilt_sprites.empty());
  EXPECT_EQ(m_rebuilt_sprites.back(), 0u) << "rebuilt without the HUD at the end";
  EXPECT_GE(m_rebuilt_sprites.front(), 3u) << "rebuilt with the HUD each frame";
  ASSERT_NE(m_host.hudTexts.size(), 0u);
  EXPECT_EQ(m_host.hudTexts.front().key, "__stat") << "the HUD's texts stay for the next run";
}

// The view's instanced items: the limit, and nothing made without a mesh
// or a count.
TEST(Scene3DInstances, CreateInstancesLimitsTheCountAndMakesNothingForZero) {
  Scene3DView& view = GetScene3DView();
  view.ClearItems();
  EXPECT_EQ(CreateSceneInstances(0, 0, 5), 0);
  EXPECT_EQ(CreateSceneInstances(1, 0, 0), 0);
  EXPECT_EQ(CreateSceneInstances(1, 0, -3), 0);
  EXPECT_TRUE(view.items.empty() && view.instances.empty());

  view.items.push_back(Scene3DItem{});
  const int id = CreateSceneInstances(1, 2, 300000);
  ASSERT_EQ(id, 2) << "ids count from 1 over every item";
  EXPECT_EQ(view.instanceCapacity.at(id), 200000);
  EXPECT_GE(view.instances.at(id).capacity(), 200000u);
  const Scene3DItem& item = view.items.at(1);
  EXPECT_EQ(item.mesh, 1);
  EXPECT_EQ(item.material, 2);
  EXPECT_EQ(item.instances, view.instances.at(id).data());
  EXPECT_EQ(item.instanceCount, 0) << "draws nothing until instances are set";
  EXPECT_EQ(view.instanceCapacity.at(CreateSceneInstances(4, 0, 200000)), 200000);
  EXPECT_EQ(view.instanceCapacity.at(CreateSceneInstances(4, 0, 7)), 7);
  view.ClearItems();
}

TEST(Scene3DActors, FindActorAnswersTheFirstOfTheNameOrZero) {
  vk3d::ActionWorld3D& world = GetScene3DActionHost().world;
  world.Reset();
  world.AddActor(vk3d::ActorKind::Npc, "clerk", {}, 0, {}, {});
  world.AddActor(vk3d::ActorKind::Npc, "clerk2", {}, 0, {}, {});
  world.AddActor(vk3d::ActorKind::Enemy, "guard", {}, 0, {}, {});
  world.AddActor(vk3d::ActorKind::Enemy, "guard", {}, 0, {}, {});
  EXPECT_EQ(FindScene3DActor("guard"), 3);
  EXPECT_EQ(FindScene3DActor("Guard"), 0) << "names match byte for byte";
  EXPECT_EQ(FindScene3DActor(""), 0);
  world.Reset();
  EXPECT_EQ(FindScene3DActor("guard"), 0);
}

}  // namespace
}  // namespace torvex
