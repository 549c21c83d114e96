// The author tools of the 2D host: the debug overlay's switch, toggles,
// freeze and shape drawing, its panel, the tile grid of the debug view and
// the camera it looks through, and the frame profiler's switch, summaries
// and CSV rows.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game2d/doubled_box_fixture.h"
#include "game2d/sample_script_texts.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/tools/debug_overlay.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/tools/host_debug_view.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tactics_battle_screen.h"

namespace torvex {
namespace {

// The switch values the tools read, by name.
std::optional<std::string> g_debugSwitch, g_profileSwitch;
std::optional<std::string> ToolsTestSwitch(std::string_view name) {
  return name == "TORVEX_G2D_DEBUG" ? g_debugSwitch : g_profileSwitch;
}
bool ToolsTestAllow() { return true; }
bool ToolsTestRefuse() { return false; }

// The process's host with its debug view allowed (the overlay reads the
// environment, once).
Game2DHost& DebugViewHost() {
  ::setenv("TORVEX_G2D_DEBUG", "1", 1);
  Game2DHost& host = Game2DHost::Instance();
  host.SetDeveloperGate(&ToolsTestAllow);
  return host;
}

// The overlay's key toggles it: it is opened only when an earlier test left it
// shut.
void ShowOverlay(Game2DDebugOverlay& overlay) {
  overlay.HandleKeys({}, 0.016);
  if (!overlay.IsVisible()) overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
}

// Ends the game of a debug-view test, shuts the overlay it opened and
// gives the host back as a fresh process has it: no genre hosts, no data
// texts, no gate.
void EndDebugViewGame(Game2DHost& host) {
  host.End();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  overlay.HandleKeys({}, 0.016);
  overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
  overlay.HandleKeys({}, 0.016);
  EXPECT_FALSE(overlay.IsVisible());
  host.AttachGenreHosts(nullptr, nullptr);
  host.SetTextSource(nullptr);
  host.SetDeveloperGate(nullptr);
}

// A draw context that keeps its fills and draws texts of 6 px a byte.
class ToolsTestContext final : public IRpgDrawContext {
 public:
  struct Fill {
    float x, y, w, h;
    std::uint32_t colour;
  };
  std::int32_t width = 1280, height = 720;
  std::vector<Fill> fills;
  std::vector<std::int32_t> textSizes;
  std::int32_t Width() override { return width; }
  std::int32_t Height() override { return height; }
  std::int32_t Generation() override { return 1; }
  bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels, std::int32_t* w,
                     std::int32_t* h) override {
    *w = static_cast<std::int32_t>(text.size()) * 6;
    *h = size;
    pixels->assign(static_cast<std::size_t>(*w * *h * 4), 255);
    textSizes.push_back(size);
    return true;
  }
  std::int32_t CreateCanvas(std::int32_t, std::int32_t) override { return ++m_canvases; }
  bool WriteCanvas(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   const std::uint8_t*) override {
    return true;
  }
  void ReleaseCanvas(std::int32_t) override {}
  std::int32_t ResolveImage(std::string_view) override { return 0; }
  void DrawImage(std::int32_t, float, float, float, float, std::uint32_t, std::int32_t) override {}
  void DrawImageRect(std::int32_t, float, float, float, float, float, float, float, float, std::uint32_t,
                     std::int32_t) override {}
  void FillRect(float x, float y, float w, float h, std::uint32_t colour, std::int32_t layer) override {
    EXPECT_EQ(layer, kDebugOverlayLayer);
    fills.push_back({x, y, w, h, colour});
  }
  void PlaySound(std::string_view) override {}

 private:
  std::int32_t m_canvases = 0;
};

class DebugOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debugSwitch = "1";
    overlay.SetGate(&ToolsTestAllow);
  }
  void PressF9() {
    overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
    overlay.HandleKeys({}, 0.016);
  }
  void PressF10() {
    overlay.HandleKeys({false, true, false, 0, 0}, 0.016);
    overlay.HandleKeys({}, 0.016);
  }
  // The fills one shape draws on an otherwise empty frame.
  std::vector<ToolsTestContext::Fill> ShapeFills(void (*add)(Game2DDebugOverlay&)) {
    overlay.BeginFrame(1280, 720);
    add(overlay);
    ToolsTestContext dc;
    overlay.Render(&dc, nullptr);
    // The panel's background comes after the shapes, the corner bracket last.
    std::vector<ToolsTestContext::Fill> fills;
    for (const auto& fill : dc.fills) {
      if (fill.colour >> 24 == 0xFF || fill.w <= 2.0f) fills.push_back(fill);
    }
    fills.resize(fills.size() - 1);  // the bracket's upright
    return fills;
  }
  Game2DDebugOverlay overlay{&ToolsTestSwitch};
};

TEST(DebugOverlaySwitchTest, OnlyTheSingleCharacterOneWithAnAllowingGateSwitchesItOn) {
  struct Case {
    std::optional<std::string> value;
    Game2DDevGate gate;
    bool on;
  };
  const Case cases[] = {{"1", &ToolsTestAllow, true},   {"1 ", &ToolsTestAllow, false},
                        {"11", &ToolsTestAllow, false}, {"true", &ToolsTestAllow, false},
                        {std::nullopt, &ToolsTestAllow, false}, {"1", &ToolsTestRefuse, false},
                        {"1", nullptr, false}};
  for (const Case& c : cases) {
    g_debugSwitch = c.value;
    Game2DDebugOverlay overlay(&ToolsTestSwitch);
    overlay.SetGate(c.gate);
    overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
    EXPECT_EQ(overlay.IsVisible(), c.on) << c.value.value_or("(unset)");
    overlay.Text(0, 0, "x", 0);
    EXPECT_EQ(overlay.Shapes().size(), c.on ? 1u : 0u) << "shapes only while shown";
    EXPECT_EQ(overlay.TakeStep(3), 3);
  }
}

TEST_F(DebugOverlayTest, ACornerHoldTogglesOncePerHold) {
  const DebugKeys corner{false, false, true, 63.9f, 10};
  for (int i = 0; i < 3; ++i) overlay.HandleKeys(corner, 0.25);
  EXPECT_FALSE(overlay.IsVisible()) << "0.75 s";
  overlay.HandleKeys(corner, 0.25);
  EXPECT_TRUE(overlay.IsVisible()) << "1 s";
  for (int i = 0; i < 8; ++i) overlay.HandleKeys(corner, 0.25);
  EXPECT_TRUE(overlay.IsVisible()) << "holding on does not toggle again";
  overlay.HandleKeys({}, 0.25);
  for (int i = 0; i < 4; ++i) overlay.HandleKeys(corner, 0.25);
  EXPECT_FALSE(overlay.IsVisible()) << "released and held 1 s again";
  for (int i = 0; i < 8; ++i) overlay.HandleKeys({false, false, true, 64, 10}, 0.25);
  EXPECT_FALSE(overlay.IsVisible()) << "x 64 is outside the corner";

  overlay.HandleKeys({}, 0.25);
  overlay.ResetForRun();
  for (int i = 0; i < 4; ++i) overlay.HandleKeys(corner, 0.25);
  EXPECT_FALSE(overlay.IsVisible()) << "a run's first hold must be lifted first";
}

TEST_F(DebugOverlayTest, PausedItRunsOnlyThePendingStepAndF9EndsThePause) {
  PressF9();
  ASSERT_TRUE(overlay.IsVisible());
  EXPECT_EQ(overlay.TakeStep(3), 3);
  PressF10();
  EXPECT_TRUE(overlay.IsPaused());
  EXPECT_EQ(overlay.TakeStep(3), 1) << "F10 runs one step";
  EXPECT_EQ(overlay.TakeStep(3), 0);
  overlay.HandleKeys({false, true, false, 0, 0}, 0.016);
  overlay.HandleKeys({false, true, false, 0, 0}, 0.016);
  EXPECT_EQ(overlay.TakeStep(3), 1) << "a held F10 is one press";
  EXPECT_EQ(overlay.TakeStep(3), 0);
  PressF9();
  EXPECT_FALSE(overlay.IsPaused());
  EXPECT_EQ(overlay.TakeStep(3), 3);
}

TEST_F(DebugOverlayTest, ShapesAreBoundedAndDrawnAsTheirEdgesAndDots) {
  PressF9();
  overlay.BeginFrame(1280, 720);
  for (int i = 0; i < 4001; ++i) overlay.FillRect(static_cast<float>(i % 100), 0, 1, 1, 0xFF0000, 1);
  EXPECT_EQ(overlay.Shapes().size(), kDebugMaxShapes);
  EXPECT_EQ(overlay.OmittedShapes(), 1u);
  ToolsTestContext dc;
  overlay.Render(&dc, nullptr);
  const std::vector<std::string>& lines = overlay.DisplayedLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "（形が多いので 1 個を省略）"), lines.end());
  // 4000 shapes, the panel, the bracket's two bars.
  EXPECT_EQ(dc.fills.size(), 4000u + 1 + 2);
  EXPECT_EQ(dc.fills[0].colour, 0xFF0000FFu) << "0xRRGGBB red as 0xAABBGGRR";

  auto fills = ShapeFills([](Game2DDebugOverlay& o) { o.RectOutline(50, 100, -10, 20, 0x00FF00, 1); });
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0].x, 40);
  EXPECT_EQ(fills[0].w, 10) << "width -10 at x 50 covers 40 to 50";
  EXPECT_EQ(fills[3].x, 49);

  fills = ShapeFills([](Game2DDebugOverlay& o) { o.RectOutline(10, 10, 30, 2, 0x00FF00, 1); });
  EXPECT_EQ(fills.size(), 2u) << "height 2: top and bottom only";

  struct Dots {
    float radius;
    std::size_t dots;
  };
  for (const Dots d : {Dots{10, 12}, Dots{40, 30}, Dots{100, 48}, Dots{1.5f, 1}}) {
    static float radius;
    radius = d.radius;
    fills = ShapeFills([](Game2DDebugOverlay& o) { o.Circle(300, 300, radius, 0x00FF00, 1); });
    EXPECT_EQ(fills.size(), d.dots) << "radius " << d.radius;
  }
}

TEST_F(DebugOverlayTest, PanelWatchesItsNamesAndScalesItsTextWithTheScreenHeight) {
  overlay.SetWatchList(" a , , b , c d ");
  EXPECT_EQ(overlay.WatchNames(), (std::vector<std::string>{"a", "b", "cd"}));
  std::string many;
  for (int i = 0; i < 20; ++i) many += "n" + std::to_string(i) + ",";
  overlay.SetWatchList(many);
  EXPECT_EQ(overlay.WatchNames().size(), 16u);
  overlay.SetWatchList("a,cd");

  PressF9();
  ToolsTestContext dc;
  overlay.Render(&dc, nullptr);
  EXPECT_EQ(overlay.TextSize(), 14);
  EXPECT_FLOAT_EQ(overlay.LineHeight(), 20.9f);
  const std::vector<std::string>& lines = overlay.DisplayedLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "a = （無し）");
  EXPECT_EQ(lines[4], "cd = （無し）");
  dc.height = 360;
  overlay.Render(&dc, nullptr);
  EXPECT_EQ(overlay.TextSize(), 9);
  EXPECT_FLOAT_EQ(overlay.LineHeight(), 14.15f);

  for (int i = 1; i <= 9; ++i) overlay.AddLogLine("event" + std::to_string(i));
  ASSERT_EQ(overlay.LogLines().size(), 8u);
  EXPECT_EQ(overlay.LogLines().front(), "event2") << "the ninth removes the first";
}

TEST_F(DebugOverlayTest, AChangingLineIsRedrawnAtMostTwiceASecond) {
  PressF9();
  ToolsTestContext dc;
  for (int frame = 0; frame < 60; ++frame) {
    overlay.BeginFrame(1280, 720);
    overlay.AddStatusLine("frame " + std::to_string(frame));
    overlay.Render(&dc, nullptr);
    overlay.HandleKeys({}, 1.0 / 60);
  }
  // The status line changes every frame: its first text, then one new text
  // each half second.
  EXPECT_LE(dc.textSizes.size(), 3u + 3u) << "the statistics lines and at most 3 of the 60 status texts";
  EXPECT_EQ(overlay.DisplayedLines()[3].rfind("frame ", 0), 0u);
}

// ---- the tile grid of the debug view ----

class GridShapes final : public IGame2DDebugShapeSink {
 public:
  std::vector<std::uint32_t> fills;
  std::vector<std::string> texts;
  int outlines = 0;
  void RectOutline(float, float, float, float, std::uint32_t, float) override { ++outlines; }
  void FillRect(float, float, float, float, std::uint32_t colour, float) override { fills.push_back(colour); }
  void Circle(float, float, float, std::uint32_t, float) override {}
  void Text(float, float, const char* text, std::uint32_t) override { texts.emplace_back(text); }
  void CrossMarker(float, float, float, std::uint32_t) override {}
};

DebugCamera ScreenCamera(float zoom) {
  DebugCamera camera;
  camera.zoom = zoom;
  camera.halfWidth = 640;
  camera.halfHeight = 360;
  return camera;
}

TEST(HostDebugViewTest, GridTintsTheVisibleCellsUpToItsLimitAndNamesThePointerCell) {
  const DebugCellQuery all_ones = [](std::int32_t, std::int32_t) -> std::uint32_t { return 1; };
  GridShapes near;
  std::vector<std::string> lines;
  DrawTileGridOverlay(near, ScreenCamera(1), 40, 20, 16, 16, 200, 40, all_ones, &lines);
  EXPECT_EQ(VisibleDebugCells(ScreenCamera(1), 16, 16, 200, 40).Count(), 81 * 40);
  EXPECT_EQ(near.fills.size(), 3240u);
  EXPECT_EQ(near.texts.size(), 17u * 8u) << "marks every 5 cells";
  EXPECT_EQ(lines, std::vector<std::string>{"升 2,1 当たり 1"});

  GridShapes far;
  DrawTileGridOverlay(far, ScreenCamera(0.25f), 0, 0, 16, 16, 200, 40, all_ones, nullptr);
  EXPECT_EQ(VisibleDebugCells(ScreenCamera(0.25f), 16, 16, 200, 40).Count(), 8000);
  EXPECT_TRUE(far.fills.empty()) << "beyond 6000 cells: no tint";
  EXPECT_EQ(far.outlines, 40 * 8 + 1) << "marks and the border; the pointer lies off the map";

  GridShapes coded;
  lines.clear();
  DrawTileGridOverlay(
      coded, ScreenCamera(1), -1, 5, 16, 16, 2, 1,
      [](std::int32_t column, std::int32_t) -> std::uint32_t { return column == 0 ? 9u : 0x100u; }, &lines);
  EXPECT_EQ(coded.fills, std::vector<std::uint32_t>{0x8080FF}) << "code 9 as 1; only the low byte counts";
  EXPECT_TRUE(lines.empty()) << "a pointer at x -1 is off the map";

  GridShapes board;
  lines.clear();
  DrawTileGridOverlay(board, ScreenCamera(0), 3 * 32 + 5, 2 * 32 + 5, 32, 32, 12, 8, nullptr, &lines);
  EXPECT_TRUE(board.fills.empty());
  EXPECT_EQ(lines, std::vector<std::string>{"升 3,2（番号 27）"}) << "zoom 0 counts as 1";
}

TEST(HostDebugViewTest, DescribeForDebugStartsWithTheModeAndCameraLines) {
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  ASSERT_TRUE(host.BeginMode(640, 360, 30, kGame2DShmup));
  ShowOverlay(overlay);
  ASSERT_TRUE(overlay.IsVisible());
  host.SetCamera(12, -3);
  host.DescribeForDebug();
  const std::vector<std::string>& lines = overlay.StatusLines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "2D のモード shmup 640x360・30/秒・速さ 1.00");
  EXPECT_EQ(lines[1], "カメラ 12,-3 ×1.00");
  EXPECT_EQ(lines[2], "物 0・弾 0・点 0・残機 3・ボム 0") << "a fresh world's three lives";
  EXPECT_EQ(lines.back(), "指 0,0 離す 0.00 秒・本数 0");
  // Game2D.watch hands its first argument over; a missing one empties the list.
  Game2DScriptBinding::Value answer;
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "watch", {Game2DScriptBinding::Value::Text("hp, g2d:score")},
                                        answer));
  EXPECT_EQ(answer.ToString(), "1");
  EXPECT_EQ(overlay.WatchNames(), (std::vector<std::string>{"hp", "g2d:score"}));
  ASSERT_TRUE(Game2DScriptBinding::Call("Game2D", "watch", {}, answer));
  EXPECT_TRUE(overlay.WatchNames().empty());

  overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
  overlay.HandleKeys({}, 0.016);
  host.End();
  host.SetDeveloperGate(nullptr);
}

// The shapes of one colour the overlay holds, as (kind, x, y, size, height).
std::vector<std::vector<float>> ShapesOf(const Game2DDebugOverlay& overlay, std::uint32_t colour) {
  std::vector<std::vector<float>> found;
  for (const DebugShape& shape : overlay.Shapes()) {
    if (shape.colour == colour) found.push_back({static_cast<float>(shape.kind), shape.x, shape.y, shape.size, shape.height});
  }
  return found;
}

// The shoot-'em-up and platform worlds are drawn for the author: hit
// circles (actors labelled) and bullets, and boxes standing on the actors'
// feet, grey while asleep, with moving platforms, event areas and the area
// outside which actors sleep; each with its line of counts.
TEST(HostDebugViewTest, TheShmupAndPlatformWorldsShowTheirObjectsAndCounts) {
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  ASSERT_TRUE(host.BeginMode(640, 360, 60, kGame2DShmup));
  ShowOverlay(overlay);
  ASSERT_TRUE(overlay.IsVisible());
  ActionWorld2D& shmup = host.ShmupWorld();
  ActionWorld2D::Actor enemy;
  enemy.id = 7;
  enemy.kind = kActionEnemy;
  enemy.x = 100;
  enemy.y = 50;
  enemy.radius = 12;
  enemy.hp = 3;
  ActionWorld2D::Actor gone = enemy;
  gone.id = 8;
  gone.alive = false;
  shmup.actors = {enemy, gone};
  BulletType2D type;
  type.radius = 5;
  const std::int32_t type_index = shmup.bullets.DefineType(type);
  ASSERT_GE(shmup.bullets.Spawn({type_index, 30, 40, 0, 0, 1, 0}), 0);
  ASSERT_GE(shmup.bullets.Spawn({type_index, 60, 40, 0, 0, 3, 0}), 0);
  host.DescribeForDebug();
  EXPECT_EQ(ShapesOf(overlay, 0xFF4040), (std::vector<std::vector<float>>{{2, 100, 50, 12, 0}, {3, 114, 44, 0, 0}}));
  EXPECT_EQ(overlay.Shapes()[2].text, "#7 hp 3");
  EXPECT_EQ(ShapesOf(overlay, 0x60E0FF), (std::vector<std::vector<float>>{{2, 30, 40, 5, 0}})) << "the player's bullet";
  EXPECT_EQ(ShapesOf(overlay, 0xFF60FF), (std::vector<std::vector<float>>{{2, 60, 40, 5, 0}}));
  EXPECT_EQ(overlay.StatusLines()[2], "物 1・弾 2・点 0・残機 3・ボム 0") << "only the circled actor counts";
  host.End();

  ASSERT_TRUE(host.BeginMode(640, 360, 60, kGame2DPlatform));
  PlatformWorld2D& world = host.PlatformHost().world;
  PlatformActor walker;
  walker.kind = kPlatformActorEnemy;
  walker.body.x = 200;
  walker.body.y = 100;
  walker.body.width = 20;
  walker.body.height = 30;
  PlatformActor sleeper = walker;
  sleeper.kind = kPlatformActorItem;
  sleeper.dormant = true;
  world.actors = {walker, sleeper};
  MovingPlatform lift;
  lift.x = 10;
  lift.y = 20;
  world.platforms = {lift};
  PlatformZone zone;
  zone.x = 5;
  zone.y = 6;
  zone.w = 7;
  zone.h = 8;
  world.zones = {zone};
  host.DescribeForDebug();
  EXPECT_EQ(ShapesOf(overlay, 0xFF4040), (std::vector<std::vector<float>>{{0, 190, 70, 20, 30}}));
  EXPECT_EQ(ShapesOf(overlay, 0x909090), (std::vector<std::vector<float>>{{0, 190, 70, 20, 30}})) << "asleep";
  EXPECT_EQ(ShapesOf(overlay, 0xC080FF), (std::vector<std::vector<float>>{{0, 10, 20, 48, 16}}));
  EXPECT_EQ(ShapesOf(overlay, 0x4090FF), (std::vector<std::vector<float>>{{0, 5, 6, 7, 8}}));
  EXPECT_EQ(ShapesOf(overlay, 0xFFFF40).size(), 1u) << "the active area";
  const std::vector<std::string>& lines = overlay.StatusLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "物 2（眠る 1）・弾 0・点 0・HP " + std::to_string(world.PlayerHp()) + "/" +
                                                      std::to_string(world.PlayerMaxHp()) + "・残機 " +
                                                      std::to_string(world.lives)),
            lines.end())
      << ::testing::PrintToString(lines);
  overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
  overlay.HandleKeys({}, 0.016);
  host.End();
  host.SetDeveloperGate(nullptr);
}

// While the overlay holds the game, steps a free run carried over from its
// last frame are dropped: only the single step the overlay lets through runs.
TEST(HostDebugViewTest, APausedOverlayDropsTheFreeModesCarriedSteps) {
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
  host.CarryOverSteps(5);
  host.Step(0);
  EXPECT_EQ(host.StepsLastFrame(), 5) << "carried steps run while nothing holds the game";
  ShowOverlay(overlay);
  ASSERT_TRUE(overlay.IsVisible());
  overlay.HandleKeys({false, true, false, 0, 0}, 0.016);
  ASSERT_TRUE(overlay.IsPaused());
  host.CarryOverSteps(5);
  host.Step(0);
  EXPECT_EQ(host.StepsLastFrame(), 1) << "the one step asked for";
  host.CarryOverSteps(5);
  host.Step(0);
  EXPECT_EQ(host.StepsLastFrame(), 0);
  host.End();
  host.SetDeveloperGate(nullptr);
}

// The debug view looks through the camera each mode's picture is drawn
// through, once that camera went far from the host's at 0, 0: its camera
// line gives that camera's scroll (the tactics board's centred on cell
// 150, 25), and the pointer at the middle of the picture names the RPG
// field player's cell.
TEST(HostDebugViewTest, TheDebugViewLooksThroughTheCameraEachModesPictureIsDrawnThrough) {
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  game2d::Game2DRpgHost rpg;
  game2d::Game2DTacticsHost tactics;
  host.AttachGenreHosts(&rpg, &tactics);
  // 200 x 40 walkable cells of 16 pixels.
  const std::string field = "tmap 1\nsize 200 40\n[objects]\nplayer_start 24 32\nend\n";
  struct Case {
    const char* name;
    Game2DModeKind mode;
    std::function<void()> move;
    const char* camera_line;
    const char* pointer_line;  // empty: no grid here (no map, no board)
  };
  const Case cases[] = {
      {"platform", kGame2DPlatform,
       [&host] {
         FollowCamera2D& camera = host.PlatformHost().world.camera;
         camera.position = camera.previousPosition = CameraPoint2D{2000, 300};
       },
       "カメラ 2000,300 ×2.00", ""},
      {"RPG field", kGame2DRpg, [&rpg] { ASSERT_TRUE(rpg.world.TeleportPlayer(150, 25, 2)); },
       "カメラ 2248,318 ×2.00", "升 150,25 当たり 0"},
      {"tactics", kGame2DTactics,
       [&tactics] {
         tac::TacticsBoardCamera& camera = tactics.State().screen->camera;
         camera.SetMap(200, 40, 16, 16);
         camera.FollowCell(2, 2, 3);
         camera.camera_x = 150.5f * 16;
         camera.camera_y = 25.5f * 16;
       },
       "カメラ 2248,318 ×2.00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host.BeginMode(320, 180, 60, c.mode));
    ShowOverlay(overlay);
    ASSERT_TRUE(overlay.IsVisible());
    host.SetZoom(2);
    std::string error;
    if (c.mode == kGame2DRpg) ASSERT_TRUE(rpg.LoadMapText("field", field, "", &error)) << error;
    if (c.mode == kGame2DTactics) ASSERT_NE(tactics.State().screen, nullptr);
    c.move();
    host.PointerState().lastSample.x = 160;
    host.PointerState().lastSample.y = 90;
    host.DescribeForDebug();
    const std::vector<std::string>& lines = overlay.StatusLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.camera_line);
    if (*c.pointer_line != 0) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.pointer_line), lines.end())
          << c.pointer_line;
    }
    host.End();
  }
  EndDebugViewGame(host);
}

// The free mode's view over a 50 x 50 box anchored at its middle and drawn
// twice as large at (160, 90): drawn at 110..210 x 40..140 (at zoom 1; at
// zoom 2 about the middle of the picture), where its green outline lies.
// The pointer where the box is drawn and where it is not: the view names
// the box under it, and outlines it in yellow, exactly where a tap there
// names it; a box in the hidden half of a blink is touched, so outlined.
TEST(HostDebugViewTest, TheFreeModesOutlinesAndThePointersObjectAreWhereItIsDrawnAndTapped) {
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  const auto tap = [&host](float x, float y) {
    std::string result;
    for (const bool down : {true, false}) {
      Game2DInputFrame frame;
      frame.touchX = x;
      frame.touchY = y;
      frame.touchDown = down ? 1 : 0;
      result.clear();
      host.StepTouchGestures(frame, 1.0f / 60, &result);
    }
    return result;
  };
  const struct {
    float zoom;
    float left, top, side;  // the drawn box on the screen
    float pointer_x, pointer_y;
    bool on_box;
  } cases[] = {
      {1, 110, 40, 100, 120, 50, true},   // inside the drawn box, left of an unscaled anchor's outline
      {1, 110, 40, 100, 225, 150, false},  // right of the drawn box, where that outline would reach
      {2, 60, -10, 200, 70, 10, true},
      {2, 60, -10, 200, 275, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " pointer " << c.pointer_x << "," << c.pointer_y);
    ASSERT_TRUE(host.BeginMode(320, 180, 60, kGame2DFree));
    ShowOverlay(overlay);
    ASSERT_TRUE(overlay.IsVisible());
    host.SetZoom(c.zoom);
    ASSERT_NO_FATAL_FAILURE(testing::AddDoubledBox(host, "big", 160, 90, 50));
    Game2DObjectStore& store = host.Objects();
    host.PointerState().lastSample.x = c.pointer_x;
    host.PointerState().lastSample.y = c.pointer_y;
    host.DescribeForDebug();
    EXPECT_EQ(ShapesOf(overlay, 0x40FF40), (std::vector<std::vector<float>>{{0, c.left, c.top, c.side, c.side}}))
        << "the outline of the drawn box";
    const std::vector<std::string>& lines = overlay.StatusLines();
    const bool named = std::find(lines.begin(), lines.end(), "指の下: big") != lines.end();
    EXPECT_EQ(named, c.on_box) << ::testing::PrintToString(lines);
    const std::vector<std::vector<float>> yellow = ShapesOf(overlay, 0xFFFF00);
    if (c.on_box) {
      EXPECT_EQ(yellow, (std::vector<std::vector<float>>{{0, c.left - 2, c.top - 2, c.side + 4, c.side + 4}}));
    } else {
      EXPECT_TRUE(yellow.empty());
    }
    EXPECT_EQ(tap(c.pointer_x, c.pointer_y), c.on_box ? "tap:big" : "tap") << "the tap where the view points";

    ASSERT_TRUE(store.Flash("big", 1, 0.5f));
    ASSERT_TRUE(store.Find("big")->InHiddenBlink());
    host.DescribeForDebug();
    EXPECT_EQ(ShapesOf(overlay, 0x40FF40).size(), 1u) << "a touchable box in a blink's hidden half";
    EXPECT_EQ(std::find(overlay.StatusLines().begin(), overlay.StatusLines().end(), "指の下: big") !=
                  overlay.StatusLines().end(),
              c.on_box);
    EXPECT_EQ(tap(c.pointer_x, c.pointer_y), c.on_box ? "tap:big" : "tap");
    host.End();
  }
  EndDebugViewGame(host);
}

// The debug view over the sample's own data: the host reads the sample's
// texts and plays its RPG and tactics modes with the pair of hosts the
// program makes (the tactics host plays the RPG host's game).
class SampleDebugViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    host.SetTextSource(&texts);
    host.AttachGenreHosts(&genres.rpg, &genres.tactics);
  }
  void TearDown() override {
    EndDebugViewGame(host);
    rpg::RpgState::Instance().Clear();
  }
  // Begins the mode and shows the overlay.
  void Open(std::int32_t width, std::int32_t height, Game2DModeKind mode) {
    ASSERT_TRUE(host.BeginMode(width, height, 60, mode));
    ShowOverlay(overlay);
    ASSERT_TRUE(overlay.IsVisible());
  }
  Game2DHost& host = DebugViewHost();
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  testing::SampleScriptTexts texts;
  GenreHostSet genres;
};

// The sample's town (a walled square of 12 x 9 cells, the elder standing
// two cells ahead of the start) as the debug view shows it from the RPG
// host: every wall cell tinted as code 1, the elder boxed on his feet in
// grey while he stands and in blue while he walks, the player in green,
// the line of counts and the pointer line naming the code under it.
TEST_F(SampleDebugViewTest, TheSampleTownShowsItsWallsAndPeopleFromTheRpgHost) {
  game2d::Game2DRpgHost& rpg = genres.rpg;
  ASSERT_NO_FATAL_FAILURE(Open(192, 144, kGame2DRpg));
  std::string error;
  ASSERT_TRUE(host.LoadMap("town", "", &error)) << error;
  const auto describe_at = [&](float x, float y) {
    host.PointerState().lastSample.x = x;
    host.PointerState().lastSample.y = y;
    host.DescribeForDebug();
    return overlay.StatusLines();
  };
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };

  // The pointer on the west wall, then on the square's floor.
  std::vector<std::string> lines = describe_at(8, 56);
  EXPECT_EQ(lines[1], "カメラ 0,0 ×1.00");
  EXPECT_TRUE(has(lines, "マップ town・主人公 5,6・NPC 1（動く 0）")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "升 0,3 当たり 1")) << ::testing::PrintToString(lines);
  std::vector<std::vector<float>> walls;
  for (int column = 0; column < 12; ++column) {
    for (int row = 0; row < 9; ++row) {
      const bool gap = row == 8 && (column == 5 || column == 6);
      if ((column == 0 || column == 11 || row == 0 || row == 8) && !gap) {
        walls.push_back({1, column * 16.0f, row * 16.0f, 16, 16});
      }
    }
  }
  std::vector<std::vector<float>> tinted = ShapesOf(overlay, 0x8080FF);
  std::sort(tinted.begin(), tinted.end(), [](const auto& a, const auto& b) {
    return a[1] != b[1] ? a[1] < b[1] : a[2] < b[2];
  });
  EXPECT_EQ(tinted, walls) << "the 36 wall cells, and no floor cell";
  EXPECT_EQ(ShapesOf(overlay, 0x909090), (std::vector<std::vector<float>>{{0, 80, 32, 16, 16}}))
      << "the elder at 88,48, his feet at the box's bottom centre";
  EXPECT_EQ(ShapesOf(overlay, 0x40FF40), (std::vector<std::vector<float>>{{0, 80, 96, 16, 16}})) << "the player";
  EXPECT_TRUE(has(describe_at(40, 56), "升 2,3 当たり 0"));

  // The elder walks about: while he is between cells he is blue and counted.
  ASSERT_TRUE(rpg.world.SetNpcProperty("elder", "wait", "0"));
  ASSERT_TRUE(rpg.world.SetNpcProperty("elder", "move", "random"));
  for (int i = 0; i < 600 && !rpg.world.npcs[0].actor.moving; ++i) rpg.world.Step({}, 1.0f / 60);
  ASSERT_TRUE(rpg.world.npcs[0].actor.moving);
  lines = describe_at(8, 56);
  EXPECT_TRUE(has(lines, "マップ town・主人公 5,6・NPC 1（動く 1）")) << ::testing::PrintToString(lines);
  const rpg::GridActor& elder = rpg.world.npcs[0].actor;
  EXPECT_EQ(ShapesOf(overlay, 0x40D0FF), (std::vector<std::vector<float>>{{0, elder.x - 8, elder.y - 16, 16, 16}}));
  EXPECT_TRUE(ShapesOf(overlay, 0x909090).empty());

  // Hidden, he is neither boxed nor counted.
  ASSERT_TRUE(rpg.world.SetNpcActive("elder", false));
  lines = describe_at(8, 56);
  EXPECT_TRUE(has(lines, "マップ town・主人公 5,6・NPC 0（動く 0）")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(ShapesOf(overlay, 0x40D0FF).empty());
}

// The sample's battle b1 as the debug view shows it from the tactics host:
// the board's grid untinted, each unit on the board boxed inside its cell
// in its side's colour with its name, the line of counts with the turn and
// the side to move, and the pointer's cell by its number.
TEST_F(SampleDebugViewTest, TheSampleBattleShowsItsUnitsFromTheTacticsHost) {
  game2d::Game2DTacticsHost& tactics = genres.tactics;
  ASSERT_NO_FATAL_FAILURE(Open(320, 180, kGame2DTactics));
  std::string error;
  ASSERT_TRUE(genres.rpg.NewGame(&error)) << error;
  ASSERT_EQ(tactics.LoadDatabase("tac"), 0) << ::testing::PrintToString(tactics.Problems());
  ASSERT_TRUE(tactics.LoadBattleByName("b1", &error)) << error;
  // The 10 x 8 board of 16-pixel cells lies in the middle of the screen,
  // at 80,26; the pointer on cell 2,2.
  host.PointerState().lastSample.x = 80 + 2 * 16 + 5;
  host.PointerState().lastSample.y = 26 + 2 * 16 + 5;
  host.DescribeForDebug();
  const std::vector<std::string>& lines = overlay.StatusLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "カメラ -80,-26 ×1.00");
  for (const char* line : {"盤 10x8・ユニット 2・ターン 1・陣営 0", "升 2,2（番号 22）"}) {
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line << ::testing::PrintToString(lines);
  }
  EXPECT_EQ(ShapesOf(overlay, 0x40A0FF), (std::vector<std::vector<float>>{{0, 97, 123, 14, 14}, {3, 98, 126, 0, 0}}))
      << "the hero deployed at cell 1,6";
  EXPECT_EQ(ShapesOf(overlay, 0xFF4040), (std::vector<std::vector<float>>{{0, 209, 59, 14, 14}, {3, 210, 62, 0, 0}}))
      << "the slime at cell 8,2";
  std::vector<std::string> names;
  for (const DebugShape& shape : overlay.Shapes()) {
    if (shape.kind == 3 && (shape.colour == 0x40A0FF || shape.colour == 0xFF4040)) names.push_back(shape.text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"slime1", "hero"})) << "in the board's order";
  EXPECT_EQ(ShapesOf(overlay, 0xFFFF00), (std::vector<std::vector<float>>{{0, 112, 58, 16, 16}})) << "the pointer's cell";
  EXPECT_TRUE(ShapesOf(overlay, 0x8080FF).empty()) << "a board is not tinted";
}

// ---- the frame profiler ----

std::int64_t g_profileNow = 0;
std::int64_t ToolsTestClock() { return g_profileNow; }
std::vector<std::string> g_profileLog;
void ToolsTestLogSink(const char* line) { g_profileLog.emplace_back(line); }

class FrameProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGame2DLogForTest();
    SetGame2DLogSink(&ToolsTestLogSink);
    g_profileLog.clear();
    g_profileNow = 0;
    profiler.SetGate(&ToolsTestAllow);
  }
  void TearDown() override { ResetGame2DLogForTest(); }
  static void Ms(double ms) { g_profileNow += static_cast<std::int64_t>(ms * 1e6); }
  void Phase(std::int32_t phase, double ms) {
    profiler.BeginPhase(phase);
    Ms(ms);
    profiler.EndPhase(phase);
  }
  std::size_t LogCount(const std::string& part) const {
    std::size_t n = 0;
    for (const std::string& line : g_profileLog) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  FrameProfiler profiler{&ToolsTestSwitch, &ToolsTestClock};
};

TEST_F(FrameProfilerTest, TheSwitchChoosesLogModeOrACsvPathAndFailsClosed) {
  struct Case {
    std::optional<std::string> value;
    Game2DDevGate gate;
    bool enabled, csv;
  };
  const Case cases[] = {{"LOG", &ToolsTestAllow, true, false},      {"Console", &ToolsTestAllow, true, false},
                        {"1", &ToolsTestAllow, true, false},        {"Out/Frames.CSV", &ToolsTestAllow, true, true},
                        {"0", &ToolsTestAllow, false, false},       {std::nullopt, &ToolsTestAllow, false, false},
                        {"", &ToolsTestAllow, false, false},        {std::string(1024, 'a'), &ToolsTestAllow, false, false},
                        {std::string(1023, 'a'), &ToolsTestAllow, true, true}, {"LOG", nullptr, false, false},
                        {"LOG", &ToolsTestRefuse, false, false}};
  for (const Case& c : cases) {
    g_profileSwitch = c.value;
    profiler.SetGate(c.gate);
    profiler.Init();
    EXPECT_EQ(profiler.Enabled(), c.enabled) << c.value.value_or("(unset)").substr(0, 20);
    EXPECT_EQ(profiler.CsvMode(), c.csv) << c.value.value_or("(unset)").substr(0, 20);
  }
  g_profileSwitch = "Out/Frames.CSV";
  profiler.SetGate(&ToolsTestAllow);
  profiler.Init();
  EXPECT_EQ(profiler.CsvPath(), "Out/Frames.CSV") << "letter case kept";
  EXPECT_EQ(g_profileLog.back(), "[Game2D] 測定: 1 コマの内訳を記録します（Out/Frames.CSV）\n");
}

TEST_F(FrameProfilerTest, LogModeSummarisesEvery60FramesAndTheRun) {
  g_profileSwitch = "log";
  profiler.Init();
  for (int frame = 0; frame < 130; ++frame) {
    profiler.BeginFrame();
    Ms(16);
    profiler.EndFrame({});
    if (frame == 59 || frame == 118) EXPECT_EQ(LogCount("測定 60 コマ"), 1u) << frame;
  }
  profiler.EndRun();
  EXPECT_EQ(LogCount("測定 60 コマ（run 0・60 コマ）: 平均 16.00ms（62.5fps）"), 2u);
  EXPECT_EQ(LogCount("測定 run（run 1・130 コマ）"), 1u);
  EXPECT_TRUE(profiler.Samples().empty());
  EXPECT_EQ(profiler.FrameNumber(), 130u);
}

TEST_F(FrameProfilerTest, SummaryTakesTheSlowestPercentFromTheSortedTotals) {
  std::vector<FrameSample> samples(5);
  for (int i = 0; i < 5; ++i) samples[static_cast<std::size_t>(i)].totalMs = static_cast<float>((5 - i) * 10);
  const std::string line = ProfileSummary(samples, 0, 5, "run", 1);
  EXPECT_NE(line.find("平均 30.00ms（33.3fps）・遅い 1% 50.00ms"), std::string::npos) << line;
}

TEST_F(FrameProfilerTest, CsvRowsCarryThePhasesAndTheHeaderIsWrittenOnce) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
      ("Torvex_Profile_Rows_" + std::to_string(::getpid()) + ".csv");
  std::filesystem::remove(path);
  g_profileSwitch = path.string();
  for (int run = 0; run < 2; ++run) {
    profiler.Init();
    ASSERT_TRUE(profiler.CsvMode());
    profiler.BeginFrame();
    Phase(kProfileInput, 1);
    profiler.BeginPhase(kProfileUpdate);
    Ms(3);
    Phase(kProfileCollide, 2);
    profiler.EndPhase(kProfileUpdate);
    Phase(kProfileBuild, 3);
    Phase(kProfileSubmit, 1);
    Phase(kProfilePresent, 4);
    Ms(2);
    profiler.SetSteps(2);
    profiler.Add(kProfileUi, 0.5);
    FrameSample counters;
    counters.freeSprites = 7;
    counters.mode = 20;
    profiler.EndFrame(counters);
    profiler.EndRun();
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> rows;
  for (std::string row; std::getline(file, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 3u) << "one header over two runs";
  EXPECT_EQ(rows[0].rfind("run,frame,total_ms,", 0), 0u);
  EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), ','), 38);
  EXPECT_EQ(std::count(rows[1].begin(), rows[1].end(), ','), 38);
  EXPECT_EQ(rows[1].rfind("1,0,16.0000,2,1.0000,5.0000,2.0000,3.0000,1.0000,4.0000,2.0000,12.0000,", 0), 0u)
      << rows[1];
  EXPECT_NE(rows[1].find(",20,0,0.0000,0,7,0,0.5000,"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2].rfind("2,1,", 0), 0u) << "the run and the frame count on";
  std::filesystem::remove(path);

  g_profileSwitch = (std::filesystem::temp_directory_path() / "no such folder" / "p.csv").string();
  profiler.Init();
  profiler.BeginFrame();
  profiler.EndFrame({});
  profiler.EndRun();
  EXPECT_EQ(LogCount("測定: CSV を書けません: "), 1u);
}

}  // namespace
}  // namespace torvex
