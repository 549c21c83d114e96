// The 3D action run on a window of ours with a renderer that reports ready:
// when it starts, how Escape, the quit request and the time limit end it,
// the mouse capture carried to the next run; and the instanced items and
// actor names the scripts reach beside it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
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
    m_window = CreatePlatformWindow(WindowCreateInfo{"action", 320, 240, true, false}, {});
    ASSERT_NE(m_window, nullptr);
    m_window->Show();
    while (PumpPendingMessages() > 0) {
    }
    ClearKeyStates();
    ClearQuit();
    m_renderer.ready = true;
    GetScene3DView().renderer = &m_renderer;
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
    SetScene3DActionLoopHooks(std::move(hooks));
  }
  void TearDown() override {
    SetScene3DActionLoopHooks({});
    GetScene3DView().renderer = &GetScene3DView().ownRenderer;
    GetScene3DView().active = false;
    m_host.SetMouseLook(nullptr, false);
    ClearKeyStates();
    ClearQuit();
    m_window.reset();
  }
  void Inject(const InputEvent& e) { ASSERT_TRUE(InjectInputEvent(e)); }

  Scene3DActionHost m_host;
  test::FakeRenderer3D m_renderer;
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
