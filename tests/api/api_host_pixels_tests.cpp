// The sample game's title and a story scene drawn by the render core
// offscreen and compared with small golden images (with a tolerance).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api_host_test_util.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/scenario_waits.h"

namespace torvex::testing {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;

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
    SetImageTextureSink(&core);
    std::error_code ec;
    std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir, std::filesystem::copy_options::recursive |
                                                             std::filesystem::copy_options::overwrite_existing,
                          ec);
    ASSERT_FALSE(ec) << ec.message();
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    SetHostWindowProbeForTest([] { return true; });
    SetHostClockForTest([this] { return m_now; });
    std::string result;
    ASSERT_TRUE(m_engine->ExecFile("system/Config", result)) << result;
  }
  void TearDown() override {
    ShutdownApiHost();
    SetHostClockForTest(nullptr);
    SetHostWindowProbeForTest(nullptr);
    SetImageTextureSink(nullptr);
    GetRenderCore().Finalize();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ApiTest::TearDown();
  }
  double m_now = 5000.0;

  // Draws a frame, reads it back and compares it with tests/data/api/<name>.png;
  // on a difference the actual and diff images go to the build folder.
  void ExpectFrameLike(const std::string& name) {
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    int w = 0, h = 0;
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    ImageBgra actual;
    actual.width = w;
    actual.height = h;
    actual.stride = w * 4;
    actual.pixels = frame;
    for (std::size_t i = 3; i < actual.pixels.size(); i += 4) actual.pixels[i] = 255;
    const std::string out_dir = std::string(TORVEX_TEST_OUTPUT_DIR) + "/api_pixels";
    std::filesystem::create_directories(out_dir);
    auto save = [&](const ImageBgra& image, const std::string& file) {
      std::vector<std::uint8_t> png;
      ASSERT_TRUE(EncodePng(image, &png));
      ASSERT_TRUE(WriteWholeFile(out_dir + "/" + file, png.data(), png.size()));
    };
    ImageBgra golden;
    const std::string golden_path = std::string(TORVEX_TEST_DATA_DIR) + "/api/" + name + ".png";
    EnsureImageCodecs();
    if (DecodeImageFile(golden_path, &golden) != ImageCodecStatus::kOk) {
      save(actual, name + "_actual.png");
      FAIL() << "no golden image " << golden_path << "; actual written to " << out_dir;
    }
    ASSERT_EQ(golden.width, w);
    ASSERT_EQ(golden.height, h);
    ImageBgra diff = actual;
    int bad = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* a = actual.pixels.data() + y * actual.stride + x * 4;
        const std::uint8_t* g = golden.pixels.data() + y * golden.stride + x * 4;
        std::uint8_t* d = diff.pixels.data() + y * diff.stride + x * 4;
        int worst = 0;
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - g[c]));
        d[0] = d[1] = d[2] = static_cast<std::uint8_t>(std::min(255, worst * 4));
        if (worst > 24) ++bad;
      }
    }
    // A few edge pixels may differ between rasterisers.
    if (bad > w * h / 100) {
      save(actual, name + "_actual.png");
      save(diff, name + "_diff.png");
      FAIL() << name << ": " << bad << " pixels differ; images in " << out_dir;
    }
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
      CreatePlatformWindow(WindowCreateInfo{"sample", 320, 240, true, false, ""}, {});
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

// A story scene: background, three characters, the message window as the
// composited overlay and a bordered cut-in above it; the same picture comes
// back after the device was lost and re-created.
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
  RenderCore& core = GetRenderCore();
  // The message window: a dark translucent box over the lower quarter.
  std::vector<std::uint8_t> window(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
  for (int y = kHeight * 3 / 4; y < kHeight - 2; ++y) {
    for (int x = 4; x < kWidth - 4; ++x) {
      std::uint8_t* p = &window[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      p[0] = 40;
      p[1] = 20;
      p[2] = 20;
      p[3] = 200;
    }
  }
  auto present_window = [&] {
    ASSERT_TRUE(core.SetOverlayPixelsBgra32(window.data(), kWidth, kHeight, kWidth * 4));
    core.SetOverlayWithSystemUi(true);
    core.SetOverlaySpriteOption(1);
  };
  present_window();
  RebuildSystemUiSprites();
  ExpectFrameLike("story_scene");
  const std::uint32_t generation = core.GetDeviceGeneration();
  core.SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
  core.Present();
  core.SetPresentOverrideForTest(nullptr);
  ASSERT_EQ(core.GetDeviceGeneration(), generation + 1);
  present_window();
  RebuildSystemUiSprites();
  EXPECT_TRUE(GetHostScreen().characters[2].shown);
  ExpectFrameLike("story_scene");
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
  png("glow.png", 40, 20, 40, 40, 200);
  ASSERT_TRUE(ShowBgLayer(0, "bg_blue", 0, 0));
  ASSERT_TRUE(Call("BlendMode", "set", {Arg("1", false)}));
  ASSERT_TRUE(Call("Sprite", "show", {Arg("0", false), Arg("glow"), Arg("50", false), Arg("30", false)}));
  ASSERT_TRUE(Call("BlendMode", "reset"));
  ASSERT_TRUE(Call("Sprite", "show", {Arg("1", false), Arg("glow"), Arg("70", false), Arg("40", false)}));
  ASSERT_TRUE(Call("Camera", "set", {Arg("0", false), Arg("0", false), Arg("2", false)}));
  ExpectFrameLike("pictures_blend_zoom");
}

}  // namespace
}  // namespace torvex::testing
