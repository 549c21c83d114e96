// The 3D action run under real X input: xdotool (XTEST) on a private Xvfb
// clicks, moves the pointer and holds keys in a window of ours while the
// run plays, and the world shows what the player did: turns still turn
// after shots and after a bite, with the pointer brought back to the
// middle of the window as for a player.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "pump_until.h"
#include "render/recording_frame_target.h"
#include "xdotool_run.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/scene3d_action_pad.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "tests/scene3d/collision_fixture.h"
#include "tests/scene3d/fake_renderer3d.h"

namespace torvex {
namespace {

using testing::RunXDoTool;

constexpr const char* kActionTitle = "3d action under xdotool";

TEST(ActionRunRealInput, AClickCapturesAndFiresTurnsAfterShotsAndABiteWWalksAndEscapeCancels) {
  if (!testing::CanRunXDoTool()) GTEST_SKIP() << "no X display or xdotool";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  static int argc = 1;
  static char name[] = "scene3d_action_x11_tests";
  static char* argv[] = {name, nullptr};
  std::string error;
  ASSERT_TRUE(IsPumpReady() || InitPump(&argc, argv, &error)) << error;
  WindowCreateInfo info;
  info.title = kActionTitle;
  info.client_width = 320;
  info.client_height = 240;
  info.visible = true;
  std::unique_ptr<PlatformWindow> window = CreatePlatformWindow(info, WindowCallbacks{}, &error);
  ASSERT_TRUE(window) << error;
  window->Show();
  PumpPendingMessages();
  ASSERT_EQ(RunXDoTool({"search", "--sync", "--onlyvisible", "--name", kActionTitle, "windowfocus", "--sync", "%1"}),
            0);
  ASSERT_TRUE(testing::PumpUntil([] { return GetActiveWindowHandle() != nullptr; }));
  ClearKeyStates();
  InputManager::Instance().Shutdown();

  test::FakeRenderer3D renderer;
  renderer.ready = true;
  renderer.CreateTarget(320, 240);
  Scene3DView& view = GetScene3DView();
  view.renderer = &renderer;
  view.deviceGenerationSeen = GetRenderCore().GetDeviceGeneration();
  testing::RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);

  Scene3DActionHost host;
  vk3d::collision_test::AddFloor(&host.world.colliders, 80, 80);
  // Each step runs in a frame until it answers true; then the next.
  std::vector<std::function<bool()>> steps;
  float yaw_before = 0;
  vk3d::Vec3 before;
  steps.push_back([&] {
    return RunXDoTool({"search", "--onlyvisible", "--name", kActionTitle, "mousemove", "--window", "%1", "100",
                          "80", "click", "1"}) == 0;
  });
  steps.push_back([&] { return host.mouseLook && host.world.lastShotTime > -100; });
  steps.push_back([&] {
    yaw_before = host.world.camera.yaw;
    return RunXDoTool({"mousemove_relative", "--sync", "--", "40", "0"}) == 0;
  });
  steps.push_back([&] { return host.world.camera.yaw < yaw_before - 0.05f; });
  // Shots, each a click where the pointer stands, then a turn the other way.
  float shot_at = 0;
  for (int shot = 0; shot < 3; ++shot) {
    steps.push_back([&] { return host.world.clock > host.world.lastShotTime + 2 * host.world.fireInterval; });
    steps.push_back([&] {
      shot_at = host.world.lastShotTime;
      return RunXDoTool({"click", "1"}) == 0;
    });
    steps.push_back([&] { return host.world.lastShotTime > shot_at; });
  }
  steps.push_back([&] {
    yaw_before = host.world.camera.yaw;
    return RunXDoTool({"mousemove_relative", "--sync", "--", "-40", "0"}) == 0;
  });
  steps.push_back([&] { return host.world.camera.yaw > yaw_before + 0.05f; });
  // A bite: the hurt flash shows while the pointer turns again.
  steps.push_back([&] {
    host.world.hp -= 5;
    host.world.lastDamageTime = host.world.clock;
    yaw_before = host.world.camera.yaw;
    return RunXDoTool({"mousemove_relative", "--sync", "--", "40", "0"}) == 0;
  });
  steps.push_back([&] { return host.world.camera.yaw < yaw_before - 0.05f; });
  steps.push_back([&] {
    before = host.world.player.position;
    return RunXDoTool({"keydown", "w"}) == 0;
  });
  steps.push_back([&] {
    const vk3d::Vec3 now = host.world.player.position;
    return std::hypot(now.x - before.x, now.z - before.z) > 0.3f;
  });
  steps.push_back([&] { return RunXDoTool({"keyup", "w"}) == 0 && RunXDoTool({"key", "Escape"}) == 0; });
  std::size_t done_steps = 0;
  int frames = 0;
  bool stuck = false;
  Scene3DActionLoopHooks hooks;
  hooks.hostWindow = [&window] { return window->Handle(); };
  hooks.quitRequested = [&stuck] { return stuck; };
  hooks.drawFrame = [&] {
    if (++frames > 3000) stuck = true;
    if (done_steps < steps.size() && steps[done_steps]()) ++done_steps;
    return false;
  };
  AddScene3DActionInputHooks(&hooks);
  // The engine asks about its main window; this test has its own.
  hooks.windowInFront = [&window] { return GetActiveWindowHandle() == window->Handle(); };
  SetScene3DActionLoopHooks(std::move(hooks));

  const std::string result = host.RunAction(0);

  SetScene3DActionLoopHooks({});
  host.ReleaseHudTextures();
  SetComposedFrameTargetForTest(nullptr);
  view.renderer = &view.ownRenderer;
  view.active = false;
  ClearKeyStates();
  InputManager::Instance().Shutdown();
  EXPECT_EQ(result, "cancel");
  EXPECT_FALSE(stuck) << "stopped at step " << done_steps;
  EXPECT_EQ(done_steps, steps.size());
  EXPECT_FALSE(host.mouseLook) << "released at the end";
}

}  // namespace
}  // namespace torvex
