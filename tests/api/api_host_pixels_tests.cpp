// The sample game's title and a story scene drawn by the render core
// offscreen at the design size and compared strictly with golden images
// (TORVEX_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api_host_test_util.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/core/user_config.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_extras.h"
#include "text/golden_image.h"

namespace torvex::testing {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class SamplePictures : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ASSERT_TRUE(InitPump(nullptr, nullptr));  // the message preview draws text
    RenderCore& core = GetRenderCore();
    if (!core.InitializeOffscreen(kWidth, kHeight)) GTEST_SKIP() << "no Vulkan device";
    ScalingFilterSettings linear;
    linear.kind = 3;
    core.SetScalingFilter(linear);
    core.SetSystemUiFadeInMs(0);
    core.SetSystemUiFadeOutMs(0);
    // The render core outlives each test: earlier tests may have left a
    // colour adjustment or gamma behind.
    const ColorAdjustSettings neutral;
    core.SetColorAdjust(neutral.brightness, neutral.contrast, neutral.saturation);
    core.SetSepia(neutral.sepia);
    core.SetGamma(neutral.gamma);
    core.SetSharpness(neutral.sharpen);
    core.SetColorVisionMode(neutral.colorVisionMode);
    // Nor a message window an earlier test left shown (a device loss would
    // bring it back over the title), nor a line its scenario showed (the
    // window's buttons would follow that line's read state).
    ResetMessageWindowForTest();
    messageShown = false;
    currentLineRead = false;
    SetImageTextureSink(&core);
    std::error_code ec;
    std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir, std::filesystem::copy_options::recursive |
                                                             std::filesystem::copy_options::overwrite_existing,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    GetHostScreen().surroundings.UseClock([this] { return m_now; });
    std::string result;
    ASSERT_TRUE(m_engine->ExecFile("system/Config", result)) << result;
  }
  void TearDown() override {
    // The tests after these start without the sample's gesture ring (its
    // textures go with the render core).
    ClearGestureRing();
    ShutdownApiHost();
    GetHostScreen().surroundings.UseClock(nullptr);
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    SetImageTextureSink(nullptr);
    GetRenderCore().Finalize();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ApiTest::TearDown();
  }
  double m_now = 5000.0;

  // Draws a frame, reads it back and compares it with tests/data/api/<name>.png;
  // on a difference the actual and diff images go to the build folder. The
  // comparison is strict enough for the frame: copies moved by one pixel or
  // with a region 10 steps off do not pass.
  void ExpectFrameLike(const std::string& name) {
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    ImageBgra actual;
    ASSERT_TRUE(core.CaptureFrameBgra32(&actual.width, &actual.height, &actual.pixels));
    ASSERT_EQ(actual.width, kWidth);
    ASSERT_EQ(actual.height, kHeight);
    actual.stride = actual.width * 4;
    for (std::size_t i = 3; i < actual.pixels.size(); i += 4) actual.pixels[i] = 255;
    EnsureImageCodecs();
    const std::string goldens = std::string(TORVEX_TEST_DATA_DIR) + "/api";
    const std::string diffs = std::string(TORVEX_TEST_OUTPUT_DIR) + "/api_pixels";
    EXPECT_TRUE(MatchesGoldenIn(actual, goldens, diffs, name));
    if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(actual), goldens, diffs + "/altered", name)) << name;
    EXPECT_FALSE(MatchesGoldenIn(RegionChangedByTenSteps(actual), goldens, diffs + "/altered", name)) << name;
  }
};

// After the device is lost and made again every texture id is void: the
// title's pictures come back from their file names, not under ids that now
// belong to other pictures.
TEST_F(SamplePictures, TitleComesBackWholeAfterADeviceLoss) {
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/title", result)) << result;
  m_now += 200.0;
  TickTitle();
  m_now += 600.0;
  TickTitle();
  ExpectFrameLike("sample_title");
  RenderCore& core = GetRenderCore();
  // As the render core's present does: the device made again, then its
  // restored callback.
  ASSERT_TRUE(core.RecoverDeviceLost(false));
  OnRenderDeviceRestored();
  // The frames after the loss, at the run loop's pace.
  for (int frame = 0; frame < 12; ++frame) {
    m_now += 33.0;
    TickTitle();
  }
  ExpectFrameLike("sample_title_after_device_loss");
}

TEST_F(SamplePictures, TitleThenTheStory) {
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/title", result)) << result;
  EXPECT_TRUE(GetTitleState().showing);
  ASSERT_EQ(GetTitleState().buttons.size(), 6u);
  // The buttons slide in one after another; the frame ticks recompose until they rest.
  m_now += 200.0;
  EXPECT_TRUE(TitleButtonsAnimating(m_now - GetTitleState().showStartMs));
  TickTitle();
  m_now += 600.0;
  EXPECT_FALSE(TitleButtonsAnimating(m_now - GetTitleState().showStartMs));
  TickTitle();
  ExpectFrameLike("sample_title");
  // A click on the start button plays the story; clicks advance it until
  // the traveller steps in, and the story stops there.
  // The clicks that advance the story go to a window.
  const std::unique_ptr<PlatformWindow> window =
      CreatePlatformWindow(WindowCreateInfo{"sample", 320, 240, true}, {});
  ASSERT_NE(window, nullptr);
  bool drawn = false;
  int passes = 0, shown_for = 0;
  SetScenarioWaitPassHookForTesting([&] {
    if (++passes > 20000) RequestQuit();  // a stuck run ends
    m_now += 20.0;  // fades move on
    if (drawn) return;
    const bool on_stage = GetHostScreen().characters[1].shown;
    shown_for = on_stage ? shown_for + 1 : 0;
    if (shown_for < 5) {
      if (on_stage) return;
      if (passes % 5 != 0) return;
      InputEvent click;
      click.kind = InputKind::kMouseDown;
      click.button = MouseButton::kLeft;
      click.x = click.y = 10;
      InjectInputEvent(click);
      click.kind = InputKind::kMouseUp;  // a line advances on the release
      InjectInputEvent(click);
      return;
    }
    drawn = true;
    EXPECT_FALSE(GetTitleState().showing);
    EXPECT_EQ(m_scenario->scriptPath, "scenario/opening.txt");
    RequestQuit();
  });
  const TitleRect start = GetTitleState().hitRects[1];
  ASSERT_FALSE(start.Empty());
  const int x = (start.left + start.right) / 2, y = (start.top + start.bottom) / 2;
  TitlePointerMoved(x, y, true);
  EXPECT_EQ(GetTitleState().hoverIndex, 1);
  EXPECT_EQ(GetTitleState().hintPlate.text, "最初の場面から始めます") << "the hovered button's hint is shown";
  TitleMouseButton(x, y, 1, true);
  TitleMouseButton(x, y, 1, false);
  SetScenarioWaitPassHookForTesting(nullptr);
  EXPECT_TRUE(drawn);
}

// A story scene: background, three characters, the message window with a
// line and a bordered cut-in above it; the same picture comes back after the
// device was lost and re-created.
TEST_F(SamplePictures, StorySceneSurvivesDeviceLoss) {
  auto png = [&](const std::string& name, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    const std::vector<std::uint8_t> bytes = SolidPng(w, h, b, g, r);
    Write(name, std::string(bytes.begin(), bytes.end()));
  };
  png("bg_story.png", 1280, 720, 180, 140, 90);
  png("c_left.png", 200, 500, 60, 60, 200);
  png("c_mid.png", 200, 600, 60, 200, 60);
  png("c_right.png", 200, 400, 200, 60, 60);
  png("cut_face.png", 300, 150, 40, 220, 240);
  ASSERT_TRUE(ShowBgLayer(0, "bg_story", 0, 0));
  ASSERT_TRUE(ShowCharacter(0, "c_left", "left", 0));
  ASSERT_TRUE(ShowCharacter(1, "c_mid", "center", 0));
  ASSERT_TRUE(ShowCharacter(2, "c_right", "right", 0));
  CutInSlot& cut = GetCutInState().slots[0];
  cut.active = true;
  cut.image = "cut_face";
  cut.above = true;
  cut.pos_x = 700;
  cut.pos_y = 60;
  cut.pos_w = 480;
  cut.pos_h = 160;
  cut.flag_a = true;
  cut.border_w = 8;
  cut.border_color = 0xFFFFFF;
  // The sample's own message window with the guide's line typed out, drawn
  // by the message window into the overlay; its clock is pinned past the
  // window's fade.
  ManualClock clock;
  clock.SetUs(1'000'000'000);
  // No face is shown in this scene: none left over from an earlier test either.
  HideMessageFace();
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/MessageWindow", result)) << result;
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = kWidth;
    *h = kHeight;
    return true;
  });
  // The line as the scenario's message command shows it.
  SetSpeakerName("案内役");
  ShowTextInMessageWindow("丘の上から町の灯りが見えます。", 0, 0);
  CompleteMessageText();
  auto draw_window = [&] {
    clock.AdvanceMs(2000);
    TickMessageWindow();
    RenderMessageWindowImage(false);
    RebuildSystemUiSprites();
  };
  draw_window();
  ASSERT_EQ(GetOverlayOwner(), "メッセージ枠");
  ExpectFrameLike("story_scene");
  RenderCore& core = GetRenderCore();
  const std::uint32_t generation = core.GetDeviceGeneration();
  core.SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
  core.Present();
  core.SetPresentOverrideForTest(nullptr);
  ASSERT_EQ(core.GetDeviceGeneration(), generation + 1);
  OnRenderDeviceRestored();  // as the program's restored callback does
  draw_window();
  EXPECT_TRUE(GetHostScreen().characters[2].shown);
  ExpectFrameLike("story_scene");
  SetMessageWindowClientSizeSource(nullptr);
  ResetMessageWindowForTest();
  GetCutInState() = CutInState{};
  GetCutinDrawState() = CutinDrawState{};
}

// A background, a sprite drawn with additive blending and a camera zoom of 2
// about the centre. Sprites are placed in client pixels.
TEST_F(SamplePictures, AddBlendedSpriteUnderCameraZoom) {
  auto png = [&](const std::string& name, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    const std::vector<std::uint8_t> bytes = SolidPng(w, h, b, g, r);
    Write(name, std::string(bytes.begin(), bytes.end()));
  };
  png("bg_blue.png", 1280, 720, 160, 60, 40);
  png("glow.png", 160, 80, 40, 40, 200);
  ASSERT_TRUE(ShowBgLayer(0, "bg_blue", 0, 0));
  ASSERT_TRUE(Call("BlendMode", "set", {Arg("1", false)}));
  ASSERT_TRUE(Call("Sprite", "show", {Arg("0", false), Arg("glow"), Arg("480", false), Arg("290", false)}));
  ASSERT_TRUE(Call("BlendMode", "reset"));
  ASSERT_TRUE(Call("Sprite", "show", {Arg("1", false), Arg("glow"), Arg("520", false), Arg("330", false)}));
  ASSERT_TRUE(Call("Camera", "set", {Arg("0", false), Arg("0", false), Arg("2", false)}));
  ExpectFrameLike("pictures_blend_zoom");
}

}  // namespace
}  // namespace torvex::testing
