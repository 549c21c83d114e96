// The host's less common layers drawn by the render core offscreen, one
// small scene each, compared strictly with golden images: the common image,
// the margin wallpaper, a tiled layer, a mask, filter slots, the drawing
// canvas, the in-window menu bar, the battle flash and shatter, a
// notification card and the multiply and screen blends. Clocks are pinned, pictures are flat
// colours with a box, so that a picture out by one pixel shows. Beside them, the menu bar drawn
// again from a language's pictures, checked by its pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api_host_test_util.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/screen_fade.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/effects/masks/mask_commands.h"
#include "runtime/render/mask_layers.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/render_core.h"
#include "text/golden_image.h"

namespace torvex::testing {
namespace {

struct Bgr {
  std::uint8_t b, g, r;
};

// A flat picture with one box of another colour (and its own alpha).
ImageBgra BoxPicture(int w, int h, Bgr back, int bx, int by, int bw, int bh, Bgr box, std::uint8_t box_alpha = 255) {
  ImageBgra image;
  image.width = w;
  image.height = h;
  image.stride = w * 4;
  image.pixels.resize(static_cast<std::size_t>(image.stride) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool in_box = x >= bx && x < bx + bw && y >= by && y < by + bh;
      const Bgr c = in_box ? box : back;
      std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y) * image.stride + x * 4];
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
      p[3] = in_box ? box_alpha : 255;
    }
  }
  return image;
}

class LayerScene;
void WriteFront(LayerScene& t);

struct Scene {
  const char* name;
  int width, height;
  void (*setup)(LayerScene& t);
};

class LayerScene : public HostTest, public ::testing::WithParamInterface<Scene> {
 public:
  using ApiTest::Call;

  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(InitPump(nullptr, nullptr));  // the notification card draws text
    EnsureImageCodecs();
    m_clock.SetUs(1'000'000'000);
    const Scene& scene = GetParam();
    RenderCore& core = GetRenderCore();
    if (!core.InitializeOffscreen(scene.width, scene.height)) GTEST_SKIP() << "no Vulkan device";
    ScalingFilterSettings linear;
    linear.kind = 3;
    core.SetScalingFilter(linear);
    core.SetSystemUiFadeInMs(0);
    core.SetSystemUiFadeOutMs(0);
    SetImageTextureSink(&core);
    GetHostScreen().surroundings.SetCompositionSize(scene.width, scene.height);
    ResetLayerStates();
  }
  void TearDown() override {
    ResetLayerStates();
    ShutdownApiHost();
    SetImageTextureSink(nullptr);
    GetRenderCore().Finalize();
    HostTest::TearDown();
  }

  // Everything a scene may leave behind in the process-wide states.
  void ResetLayerStates() {
    HideCommonImage();
    GetSplashState() = SplashState{};
    SetMarginWallpaper("");
    GetFilterState() = FilterSlotState{};
    for (int slot = 1; slot <= 4; ++slot) GetRenderCore().SetScreenFilterSlot(slot, FilterState{}, 0, false);
    GetMaskLayers().ClearAll();
    PresentMaskTextures();
    GetMaskLayers() = MaskLayers{};
    GetMaskTexture(1) = MaskTexture{};
    GetDrawCanvas() = DrawCanvas{};
    GetCanvasTextureCache() = CanvasTextureCache{};
    GetMenuBarLook() = MenuBarLook{};
    GetMenuBarState() = MenuBarState{};
    EndBattleShatter();
    GetHostScreen().surroundings.shatterSnapshot = nullptr;
    SetCurrentBlendMode(0);
    TitleHide();
    GetTitleState() = TitleState{};
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    ReleaseStaffRollPictures();
    GetStaffRollState() = StaffRollState{};
  }

  void WritePicture(const std::string& file, const ImageBgra& image) {
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(image, &png));
    Write(file, std::string(png.begin(), png.end()));
  }
  int Texture(const ImageBgra& image) {
    return GetRenderCore().CreateSystemUiTextureFromBgra32(image.pixels.data(), image.width, image.height,
                                                           image.stride);
  }
  // The background most scenes draw over: slate with a sand-coloured box.
  void ShowBackground() {
    WritePicture("back.png", BoxPicture(1280, 720, {90, 70, 50}, 200, 150, 500, 300, {120, 190, 220}));
    ASSERT_TRUE(ShowBgLayer(0, "back", 0, 0));
  }
  void AdvanceMs(int ms) {
    m_now += ms;
    m_clock.AdvanceMs(static_cast<std::uint64_t>(ms));
  }

  // False when the frame could not be read.
  [[nodiscard]] bool DrawAndRead(ImageBgra* image) {
    RebuildSystemUiSprites();
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    int w = 0, h = 0;
    if (!core.CaptureFrameBgra32(&w, &h, &image->pixels)) return false;
    image->width = w;
    image->height = h;
    image->stride = w * 4;
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
    return true;
  }

  ManualClock m_clock;
};

// ---- the scenes

void CommonImage(LayerScene& t) {
  t.WritePicture("common.png", BoxPicture(640, 360, {110, 40, 30}, 100, 80, 200, 120, {40, 150, 250}));
  // The picture itself, not a moment of its fade-in (300 ms unless set).
  SetSplashFade(0, GetSplashState().fadeOutMs);
  ASSERT_TRUE(Common::ShowImage("common"));
}

// The design area letterboxed in a taller window: the wallpaper fills the
// bands above and below.
void MarginWallpaper(LayerScene& t) {
  t.WritePicture("wall.png", BoxPicture(400, 300, {60, 120, 40}, 40, 10, 80, 20, {200, 230, 240}));
  ASSERT_TRUE(t.Call("Window", "setMarginWallpaper", {Arg("wall")}));
  t.ShowBackground();
}

// A quarter-size picture repeated across the frame, scrolled so that the
// copies are cut at the edges.
void Tiling(LayerScene& t) {
  t.WritePicture("tile.png", BoxPicture(1280, 720, {140, 110, 20}, 160, 120, 480, 360, {240, 240, 250}));
  ASSERT_TRUE(ShowBgLayer(0, "tile", 0, 0));
  ImageLayer& l = GetHostScreen().layers[0];
  l.tiled = true;
  l.scale = 0.25f;
  l.scrollX = 101;
  l.scrollY = 47;
  RebuildSystemUiSprites();
}

// A second background seen only through an alpha mask: a round hole in the
// middle of a 640x360 rectangle.
void Mask(LayerScene& t) {
  t.ShowBackground();
  t.WritePicture("front.png", BoxPicture(1280, 720, {40, 170, 90}, 600, 300, 200, 100, {30, 30, 200}));
  ASSERT_TRUE(ShowBgLayer(1, "front", 0, 0));
  ImageBgra hole = BoxPicture(64, 64, {255, 255, 255}, 0, 0, 0, 0, {0, 0, 0});
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int dx = 2 * x - 63, dy = 2 * y - 63;
      hole.pixels[static_cast<std::size_t>(y) * hole.stride + x * 4 + 3] = dx * dx + dy * dy < 60 * 60 ? 255 : 0;
    }
  }
  MaskLayers& masks = GetMaskLayers();
  masks.SetShape(1, MaskShape::Rect, MaskGeometry{320, 180, 640, 360, 0, 1}, 0, 0, false, MaskLevel::Background);
  GetMaskTexture(1).id = t.Texture(hole);
  ASSERT_GT(GetMaskTexture(1).id, 0);
  masks.Bind(1, MaskBindKind::Bg, 1);
}

// The background seen only inside a circle mask made by the scenario
// commands; the presenter builds the mask texture from the shape.
void MaskShapeCommand(LayerScene& t) {
  t.ShowBackground();
  InstallMaskPresenter();
  std::string message;
  ASSERT_TRUE(RunMaskCommand("mask_shape", {"1", "circle", "x=440", "y=160", "w=400", "h=400"}, &message));
  ASSERT_TRUE(RunMaskCommand("mask_bind", {"1", "bg=0"}, &message));
  ASSERT_GT(GetMaskTexture(1).id, 0);
}

// Pictures drawn through masks by the scenario commands: a fitted picture
// and a card inside a circle over the backgrounds, and a stand cut by an
// inverted rounded rectangle above the characters.
void MaskGroupPictures(LayerScene& t) {
  t.ShowBackground();
  WriteFront(t);
  t.WritePicture("card.png", BoxPicture(300, 200, {30, 60, 230}, 50, 50, 100, 60, {120, 240, 240}));
  t.WritePicture("stand.png", BoxPicture(240, 480, {200, 120, 160}, 40, 60, 160, 80, {40, 40, 40}));
  InstallMaskPresenter();
  const std::vector<std::vector<std::string>> lines = {
      {"mask_shape", "1", "circle", "x=340", "y=60", "w=600", "h=600"},
      {"mask_add", "1", "front", "alpha=0.75"},
      {"mask_add", "1", "card", "x=700", "y=420"},
      {"mask_shape", "2", "round", "x=800", "y=300", "w=360", "h=200", "r=40", "invert=on", "z=chara"},
      {"mask_stand", "2", "stand", "at=right"},
  };
  std::string message;
  for (const std::vector<std::string>& line : lines) {
    ASSERT_TRUE(RunMaskCommand(line[0], std::vector<std::string>(line.begin() + 1, line.end()), &message))
        << message;
  }
  ASSERT_EQ(GetMaskTexture(1).items.size(), 2u);
  ASSERT_GT(GetMaskTexture(1).items[1].id, 0);
  ASSERT_GT(GetMaskTexture(2).items[0].id, 0);
}

// Slot 1 turns the sprites grey, slot 2 tints the backgrounds; the render
// core gets the same slots as the composition.
void FilterSlots(LayerScene& t) {
  t.ShowBackground();
  t.WritePicture("card.png", BoxPicture(300, 200, {30, 60, 230}, 50, 50, 100, 60, {120, 240, 240}));
  ASSERT_TRUE(t.Call("Sprite", "show", {Arg("0", false), Arg("card"), Arg("760", false), Arg("360", false)}));
  FilterState grey;
  grey.enabled = 1;
  grey.targetKind = 3;
  grey.to[10] = 1.0f;  // mono
  FilterState tint;
  tint.enabled = 1;
  tint.targetKind = 2;
  tint.to[14] = 1.0f;  // tint r g b, amount
  tint.to[15] = 0.3f;
  tint.to[16] = 0.3f;
  tint.to[17] = 0.6f;
  GetFilterState().slots[0] = grey;
  GetFilterState().slots[1] = tint;
  GetRenderCore().SetScreenFilterSlot(1, grey, 0, false);
  GetRenderCore().SetScreenFilterSlot(2, tint, 0, false);
}

void DrawingCanvas(LayerScene& t) {
  t.ShowBackground();
  auto n = [](int v) { return Arg(std::to_string(v), false); };
  ASSERT_TRUE(t.Call("Draw", "fillRect", {n(100), n(80), n(300), n(160), n(250), n(60), n(60), n(255)}));
  ASSERT_TRUE(t.Call("Draw", "fillRect", {n(300), n(180), n(300), n(160), n(60), n(60), n(250), n(128)}));
  ASSERT_TRUE(t.Call("Draw", "fillCircle", {n(900), n(300), n(120), n(250), n(250), n(60), n(255)}));
  ASSERT_TRUE(t.Call("Draw", "rect", {n(760), n(480), n(400), n(150), n(255), n(255), n(255), n(255), n(4)}));
  ASSERT_TRUE(t.Call("Draw", "line", {n(60), n(660), n(1220), n(600), n(20), n(220), n(20), n(255), n(6)}));
}

// The bar slid fully in over the scene, with two buttons.
void MenuBar(LayerScene& t) {
  t.ShowBackground();
  t.WritePicture("bar.png", BoxPicture(1280, 48, {40, 30, 30}, 0, 44, 1280, 4, {200, 200, 200}));
  t.WritePicture("button.png", BoxPicture(96, 32, {200, 120, 40}, 8, 8, 80, 16, {250, 230, 200}));
  ASSERT_TRUE(t.Call("MenuBar", "setActive", {Arg("7")}));
  ASSERT_TRUE(t.Call("MenuBar", "setSystemTag", {Arg("1")}));
  ASSERT_TRUE(t.Call("MenuBar", "setBackground", {Arg("bar.png")}));
  for (const char* action : {"save", "load"}) {
    const std::string x = action == std::string("save") ? "20" : "140";
    ASSERT_TRUE(t.Call("MenuBar", "addButton",
                       {Arg(action), Arg(x), Arg("8"), Arg("button.png"), Arg("button.png"), Arg(""), Arg("")}));
  }
  ASSERT_TRUE(t.Call("MenuBar", "apply"));
  ASSERT_TRUE(t.Call("MenuBar", "setSlideDuration", {Arg("100")}));
  ASSERT_TRUE(t.Call("MenuBar", "show"));
  t.AdvanceMs(200);
  TickScreenAnimations();
  ASSERT_FLOAT_EQ(GetMenuBarState().slide, 1.0f);
}

// The screen copy broken into shards from a fixed seed, 40 % into the
// effect: the shards have fallen, turned and started to fade over the white
// flash, and the corner fans close the screen's edges.
void Shatter(LayerScene& t) {
  t.ShowBackground();
  const int copy = t.Texture(BoxPicture(1280, 720, {50, 50, 160}, 400, 200, 480, 320, {220, 200, 60}));
  ASSERT_GT(copy, 0);
  GetHostScreen().surroundings.shatterSnapshot = [copy] { return copy; };
  ASSERT_TRUE(CaptureShatterScreen("", 640, 360, 8, 3, 1000, true, 0xFFFFFF, 0xFFFFFFFFu));
  t.AdvanceMs(400);
}

// A card in the top-right corner, fully faded in.
void Notification(LayerScene& t) {
  t.ShowBackground();
  ShowNotify("セーブしました");
  GetNotifyState().Tick();
  t.AdvanceMs(1000);
  GetNotifyState().Tick();
}

// The same picture multiplied (left) and screened (right) over the
// background's box edge.
void MultiplyAndScreen(LayerScene& t) {
  t.ShowBackground();
  t.WritePicture("glass.png", BoxPicture(240, 160, {60, 140, 200}, 40, 40, 80, 40, {250, 250, 250}));
  ASSERT_TRUE(t.Call("BlendMode", "set", {Arg("2", false)}));
  ASSERT_TRUE(t.Call("Sprite", "show", {Arg("0", false), Arg("glass"), Arg("100", false), Arg("360", false)}));
  ASSERT_TRUE(t.Call("BlendMode", "set", {Arg("3", false)}));
  ASSERT_TRUE(t.Call("Sprite", "show", {Arg("1", false), Arg("glass"), Arg("600", false), Arg("360", false)}));
  ASSERT_TRUE(t.Call("BlendMode", "reset"));
}

// A left-to-right grey ramp: the rule reveals the new picture from the left.
ImageBgra RampPicture(int w, int h) {
  ImageBgra image = BoxPicture(w, h, {0, 0, 0}, 0, 0, 0, 0, {0, 0, 0});
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &image.pixels[static_cast<std::size_t>(y) * image.stride + x * 4];
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x * 255 / (w - 1));
    }
  }
  return image;
}

void WriteFront(LayerScene& t) {
  t.WritePicture("front.png", BoxPicture(1280, 720, {40, 170, 90}, 600, 300, 200, 100, {30, 30, 200}));
}

// Half-way through a rule reveal of 60 frames with a soft edge.
void RuleRevealAtHalfTime(LayerScene& t) {
  t.ShowBackground();
  WriteFront(t);
  t.WritePicture("data7/rule/ramp.png", RampPicture(256, 16));
  ASSERT_TRUE(ShowBgLayerRule(0, "front", 0, 0, "ramp", 60, 64));
  ASSERT_EQ(GetHostScreen().layers[0].transition, 3);
  TickAnimations(500.0);
  ASSERT_NEAR(GetHostScreen().layers[0].ruleProgress, 0.5f, 1e-3f);
}

// Half-way through a cross-fade of 60 frames (the fade-in easing).
void CrossfadeAtHalfTime(LayerScene& t) {
  t.ShowBackground();
  WriteFront(t);
  ASSERT_TRUE(ShowBgLayerFadeIn(0, "front", 0, 0, 60));  // ticks the first 16 ms
  TickAnimations(484.0);
  ASSERT_EQ(GetHostScreen().layers[0].transition, 1);
}

// A staff roll started from a title button: its strip, scrolled half-way
// up, and a petal lie over the title's background and button, which stay
// shown around them.
void StaffRollOverTitle(LayerScene& t) {
  t.WritePicture("title_bg.png", BoxPicture(1280, 720, {60, 110, 40}, 80, 560, 360, 100, {90, 200, 240}));
  t.WritePicture("button.png", BoxPicture(240, 60, {30, 30, 160}, 20, 20, 200, 20, {230, 230, 230}));
  t.WritePicture("strip.png", BoxPicture(1280, 300, {20, 20, 20}, 320, 60, 640, 180, {240, 240, 240}));
  t.WritePicture("petal.png", BoxPicture(40, 40, {200, 160, 250}, 10, 10, 20, 20, {120, 60, 200}));
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  TitleButtonSpec button;
  button.actionId = "credits";
  button.normal = "button";
  button.x = 980;
  button.y = 600;
  ASSERT_TRUE(TitleAddButton(button));
  ASSERT_TRUE(TitleSetBackground("title_bg"));
  ASSERT_TRUE(ShowTitle());
  t.AdvanceMs(5000);  // past the title's fade-in
  AddStaffRollPage("strip");
  AddStaffRollPetal("petal");
  StaffRollState& roll = GetStaffRollState();
  ASSERT_EQ(roll.pages.size(), 1u);
  ASSERT_EQ(roll.petals.size(), 1u);
  StaffRollPetal petal;
  petal.x = 700;
  petal.y = 120;
  roll.petalInstances = {petal};
  roll.running = true;
  roll.scrollOffset = 500;  // the strip's top at y 220
}

const Scene kScenes[] = {
    {"staff_roll_over_title", 1280, 720, &StaffRollOverTitle},
    {"rule_reveal_half", 1280, 720, &RuleRevealAtHalfTime},
    {"crossfade_half", 1280, 720, &CrossfadeAtHalfTime},
    {"common_image", 1280, 720, &CommonImage},
    {"margin_wallpaper", 1280, 900, &MarginWallpaper},
    {"tiling", 1280, 720, &Tiling},
    {"mask", 1280, 720, &Mask},
    {"mask_shape_command", 1280, 720, &MaskShapeCommand},
    {"mask_group_pictures", 1280, 720, &MaskGroupPictures},
    {"filter_slots", 1280, 720, &FilterSlots},
    {"drawing_canvas", 1280, 720, &DrawingCanvas},
    {"menu_bar", 1280, 720, &MenuBar},
    {"shatter_flash", 1280, 720, &Shatter},
    {"notification", 1280, 720, &Notification},
    {"multiply_screen", 1280, 720, &MultiplyAndScreen},
};

TEST_P(LayerScene, MatchesItsGolden) {
  const Scene& scene = GetParam();
  ASSERT_NO_FATAL_FAILURE(scene.setup(*this));
  ImageBgra frame;
  ASSERT_TRUE(DrawAndRead(&frame));
  ASSERT_EQ(frame.width, scene.width);
  ASSERT_EQ(frame.height, scene.height);
  const std::string goldens = std::string(TORVEX_TEST_DATA_DIR) + "/api/layers";
  const std::string diffs = std::string(TORVEX_TEST_OUTPUT_DIR) + "/layer_goldens";
  ASSERT_TRUE(MatchesGoldenIn(frame, goldens, diffs, scene.name));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") != nullptr) return;
  // The comparison is strict enough for this scene: a copy moved by one
  // pixel or with a region 10 steps off does not pass.
  const std::string altered = diffs + "/altered";
  EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(frame), goldens, altered, scene.name));
  EXPECT_FALSE(MatchesGoldenIn(RegionChangedByTenSteps(frame), goldens, altered, scene.name));
  EXPECT_EQ(GetRenderCore().GetDevice()->ValidationMessageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// A language's overlay folder with its own bar pictures: the bar shown is
// drawn from them in the very next frame, each button as wide as its new
// picture, and the textures of the old pictures are given back.
class MenuBarLanguage : public LayerScene {
 protected:
  Bgr At(const ImageBgra& frame, int x, int y) {
    const std::uint8_t* p = &frame.pixels[static_cast<std::size_t>(y) * frame.stride + x * 4];
    return Bgr{p[0], p[1], p[2]};
  }
  void ExpectAt(const ImageBgra& frame, int x, int y, Bgr want, const char* what) {
    const Bgr got = At(frame, x, y);
    EXPECT_TRUE(got.b == want.b && got.g == want.g && got.r == want.r)
        << what << " at (" << x << ", " << y << "): " << int(got.b) << "," << int(got.g) << "," << int(got.r);
  }
};

TEST_P(MenuBarLanguage, AnOverlayRedrawsTheBarFromItsPictures) {
  ASSERT_NO_FATAL_FAILURE(MenuBar(*this));
  constexpr Bgr kBar{40, 30, 30}, kButton{200, 120, 40};
  constexpr Bgr kNewBar{30, 140, 60}, kNewButton{60, 60, 220};
  ImageBgra frame;
  ASSERT_TRUE(DrawAndRead(&frame));
  ExpectAt(frame, 600, 20, kBar, "bar");
  ExpectAt(frame, 24, 10, kButton, "save button");
  ExpectAt(frame, 125, 20, kBar, "bar right of the save button");
  const int live = GetRenderCore().LiveTextureCount();

  WritePicture("lang_en/bar.png", BoxPicture(1280, 48, kNewBar, 0, 44, 1280, 4, {200, 200, 200}));
  WritePicture("lang_en/button.png", BoxPicture(112, 32, kNewButton, 8, 8, 80, 16, {250, 230, 200}));
  ASSERT_TRUE(Call("Storages", "setOverlay", {Arg("lang_en")}));
  ASSERT_TRUE(DrawAndRead(&frame));
  ExpectAt(frame, 600, 20, kNewBar, "bar");
  ExpectAt(frame, 24, 10, kNewButton, "save button");
  ExpectAt(frame, 125, 20, kNewButton, "the wider save button");
  ExpectAt(frame, 144, 10, kNewButton, "load button");
  TickScreenAnimations();  // the rollover pictures arrive in the next frame
  EXPECT_NE(GetMenuBarLook().buttons[1].rollover, 0);
  EXPECT_EQ(GetRenderCore().LiveTextureCount(), live) << "the old pictures' textures are released";

  ASSERT_TRUE(Call("Storages", "setOverlay", {Arg("")}));
  ASSERT_TRUE(DrawAndRead(&frame));
  ExpectAt(frame, 600, 20, kBar, "bar back in the first language");
  ExpectAt(frame, 125, 20, kBar, "bar right of the save button");
  EXPECT_EQ(GetMenuBarLook().buttons[0].width, 96);
  EXPECT_EQ(GetRenderCore().GetDevice()->ValidationMessageCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layers, MenuBarLanguage, ::testing::Values(Scene{"menu_bar_language", 1280, 720, nullptr}),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace torvex::testing
