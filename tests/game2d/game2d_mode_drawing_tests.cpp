// What the host draws of the shoot-'em-up and platform worlds, read from the
// batch of the last frame of a run: the ship's graze ring and hitbox while
// the slow key is held, actors on their group's layers turned to their
// heading and blinking, sparks sized by their frame's shape, and the
// platform stage's bullets and the spark burst of a kill.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "game2d/platform_kill_fixture.h"
#include "game2d/scripted_game2d_platform.h"
#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/tactics/game2d_tactics_host.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "tests/game2d/call_by_full_name.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/platform_world.h"

namespace torvex {
namespace {

using testing::ScriptedBatch;
using testing::ScriptedDriver;
using testing::ScriptedPlatform;

constexpr int kDrawingSlowKey = 0x10;  // the slow action's key

class Game2DModeDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGame2DLogSink([](const char*) {});
    host().SetPlatform(&m_platform);
    host().End();
    host().InstallModeSteps();
  }
  void TearDown() override {
    for (Game2DModeKind kind = 0; kind < 5; ++kind) host().SetModeStep(kind, {});
    host().End();
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }

  // One sheet whose frames tell each other apart by their size.
  void LoadSheet() {
    m_platform.images = {{"fx.png", {64, 64}}};
    m_platform.files["fx.png.txt"] =
        "rect ship 0 0 16 16\nrect hitbox 16 0 4 4\nrect graze_ring 20 0 24 24\nrect bat 0 16 16 10\n"
        "rect gem 16 16 6 6\nrect gate 24 16 8 20\nrect spark 0 40 16 8\nrect shot 32 40 4 6\n";
    std::string error;
    ASSERT_TRUE(host().LoadAtlas("fx", "fx.png", "", &error)) << error;
  }
  void SetShip() {
    ActionWorld2D::PlayerConfig ship;
    ship.sprite = host().FindSheetFrame("ship");
    ship.startX = 100;
    ship.startY = 120;
    host().ShmupWorld().SetPlayer(ship);
  }
  // Runs `count` frames, the first without a key (a run's keys count from
  // their press), the others with `input`; `last` runs before the last
  // frame is stepped and drawn, and the batch then holds only that frame.
  std::vector<ScriptedBatch::Drawn> RunAndTakeLastFrame(std::size_t count, const Game2DRawInput& input,
                                                        const std::function<void()>& last = {}) {
    std::vector<ScriptedDriver::Frame> frames(count, ScriptedDriver::Frame{input, {}});
    frames.front().input = Game2DRawInput{};
    ScriptedBatch* batch = m_platform.batches.back();
    frames.back().action = [batch, last] {
      if (last) last();
      batch->drawn.clear();
    };
    // A game keeps its frame driver from one run to the next.
    if (m_platform.last != nullptr) {
      m_platform.last->frames = frames;
      m_platform.last->polls = 0;
    } else {
      m_platform.next_frames = frames;
    }
    host().Run(0);
    return batch->drawn;
  }
  static std::vector<ScriptedBatch::Drawn> OnLayer(const std::vector<ScriptedBatch::Drawn>& drawn, int layer) {
    std::vector<ScriptedBatch::Drawn> on;
    for (const ScriptedBatch::Drawn& d : drawn) {
      if (d.layer == layer) on.push_back(d);
    }
    return on;
  }
  ScriptedPlatform m_platform;
};

Game2DRawInput DrawingHeldKey(int vk) {
  Game2DRawInput input;
  input.focus = 1;
  input.keys[static_cast<std::size_t>(vk)] = 1;
  return input;
}

TEST_F(Game2DModeDrawingTest, TheSlowKeyShowsTheTurningGrazeRingAndThenTheHitboxOverTheLiveShip) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  LoadSheet();
  SetShip();
  // Over four seconds of play the ring has turned more than once round.
  const std::vector<ScriptedBatch::Drawn> held = OnLayer(RunAndTakeLastFrame(300, DrawingHeldKey(kDrawingSlowKey)), 7);
  ASSERT_EQ(held.size(), 2u);
  const vk2d::SpriteInstance2D& ring = held[0].instance;
  const vk2d::SpriteInstance2D& box = held[1].instance;
  EXPECT_EQ(ring.w, 24.0f) << "the graze ring first";
  EXPECT_EQ(box.w, 4.0f) << "then the hitbox";
  const double time = host().ElapsedSeconds();
  ASSERT_GT(time * 1.5, 2 * std::numbers::pi);
  EXPECT_FLOAT_EQ(ring.rotation, static_cast<float>(std::fmod(time * 1.5, 2 * std::numbers::pi)));
  EXPECT_EQ(ring.colour, 0xB3FFFFFFu);
  EXPECT_EQ(box.rotation, 0.0f);
  EXPECT_EQ(box.colour, 0xFFFFFFFFu);
  const ActionWorld2D::Actor& ship = *host().ShmupWorld().ActorById(host().ShmupWorld().playerId);
  for (const auto& d : held) {
    EXPECT_EQ(d.instance.x, ship.x) << "centred on the ship";
    EXPECT_EQ(d.instance.y, ship.y);
  }

  EXPECT_TRUE(OnLayer(RunAndTakeLastFrame(10, Game2DRawInput{}), 7).empty()) << "nothing without the slow key";
  const auto lose_the_ship = [] {
    ActionWorld2D& world = host().ShmupWorld();
    world.ActorById(world.playerId)->active = false;
  };
  EXPECT_TRUE(OnLayer(RunAndTakeLastFrame(10, DrawingHeldKey(kDrawingSlowKey), lose_the_ship), 7).empty())
      << "nothing over a lost ship";
}

TEST_F(Game2DModeDrawingTest, ActorsTakeTheirGroupsLayerTurnToTheirHeadingAndBlink) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  LoadSheet();
  SetShip();
  ActionWorld2D& world = host().ShmupWorld();
  struct Kind {
    const char* name;
    std::int32_t kind;
  };
  for (const Kind& k : {Kind{"bat", kActionEnemy}, Kind{"gem", kActionItem}, Kind{"gate", kActionTrigger}}) {
    ActionWorld2D::ActorType type;
    type.name = k.name;
    type.kind = k.kind;
    type.sprite = host().FindSheetFrame(k.name);
    ASSERT_GE(world.DefineEnemy(type), 0);
    ASSERT_GT(world.Spawn(k.name, 50, 40, ""), 0);
  }
  ScriptedBatch& batch = *m_platform.batches.back();
  struct Blink {
    float seconds;
    std::uint32_t alpha;
  };
  // A blink fades the ship in the odd tenths of a second it has left.
  for (const Blink& b : {Blink{0, 255}, Blink{0.15f, 89}, Blink{0.25f, 255}, Blink{0.38f, 89}}) {
    world.ActorById(world.playerId)->invincible = b.seconds;
    batch.drawn.clear();
    host().Draw();
    std::vector<ScriptedBatch::Drawn> actors;
    for (const ScriptedBatch::Drawn& d : batch.drawn) {
      if (d.layer >= 2 && d.layer <= 6) actors.push_back(d);
    }
    ASSERT_EQ(actors.size(), 4u);
    EXPECT_EQ(actors[0].instance.w * 100 + static_cast<float>(actors[0].layer), 1606.0f) << "the ship on 6";
    EXPECT_EQ(actors[0].instance.rotation, 0.0f) << "the ship is never turned";
    EXPECT_EQ(actors[0].instance.colour >> 24, b.alpha) << b.seconds;
    // Spawned heading down the screen (90 degrees): each turned a quarter.
    const float widths[] = {16, 6, 8};
    const int layers[] = {3, 4, 2};
    for (int i = 0; i < 3; ++i) {
      const auto& a = actors[static_cast<std::size_t>(i + 1)];
      EXPECT_EQ(a.instance.w, widths[i]);
      EXPECT_EQ(a.layer, layers[i]) << widths[i];
      EXPECT_FLOAT_EQ(a.instance.rotation, static_cast<float>(std::numbers::pi / 2));
      EXPECT_EQ(a.instance.colour, 0xFFFFFFFFu);
    }
  }
}

TEST_F(Game2DModeDrawingTest, ASparkKeepsItsFramesShapeAtItsSize) {
  ASSERT_TRUE(host().Begin(320, 180, 60));
  LoadSheet();
  SparkBurst2D pop;
  pop.count = 3;
  pop.picture = static_cast<std::uint32_t>(host().FindSheetFrame("spark"));
  pop.size = 12;
  pop.colour = 0x80FFFFFFu;
  host().ShmupWorld().DefineBurst("pop", pop);
  host().ShmupWorld().EmitBurst("pop", 60, 60);
  ScriptedBatch& batch = *m_platform.batches.back();
  batch.drawn.clear();
  host().Draw();
  const std::vector<ScriptedBatch::Drawn> sparks = OnLayer(batch.drawn, 8);
  ASSERT_EQ(sparks.size(), 3u);
  for (const auto& s : sparks) {
    EXPECT_EQ(s.instance.w, 12.0f);
    EXPECT_EQ(s.instance.h, 6.0f) << "a 16 x 8 frame drawn 12 across is 6 high";
    EXPECT_EQ(s.instance.colour, 0x80FFFFFFu) << "a fresh spark at its full alpha";
    EXPECT_EQ(s.blend, 1);
  }
}

TEST_F(Game2DModeDrawingTest, ThePlatformStageDrawsItsBulletsAndTheSparksOfAKill) {
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
  LoadSheet();
  PlatformWorld2D& world = host().PlatformHost().world;
  const testing::PlatformKillFixture made = testing::PrepareShotAndSlime(host(), world, 200, 100);
  const std::int32_t type = made.shotType, id = made.slimeId;
  ASSERT_GE(type, 0);
  ASSERT_GT(id, 0);
  // A kill and two shots in flight, the player's and an enemy's, a few
  // frames before the last.
  std::vector<ScriptedDriver::Frame> frames(12);
  frames[8].action = [&world, type, id] {
    world.KillById(id, true);
    world.bullets.Spawn({type, 60, 90, 0, 30, 1, 0});
    world.bullets.Spawn({type, 250, 90, 180, 30, 3, 0});
  };
  ScriptedBatch* batch = m_platform.batches.back();
  frames.back().action = [batch] { batch->drawn.clear(); };
  m_platform.next_frames = frames;
  host().Run(0);

  const std::vector<ScriptedBatch::Drawn> mine = OnLayer(batch->drawn, 5), theirs = OnLayer(batch->drawn, 9);
  ASSERT_EQ(mine.size(), 1u);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_GT(mine[0].instance.x, 60.0f) << "the player's shot flew right";
  EXPECT_LT(theirs[0].instance.x, 250.0f) << "the enemy's flew left";
  EXPECT_EQ(mine[0].instance.h, 6.0f);
  // The run made the burst of the spark sprite: 14 sparks 12 across.
  const std::vector<ScriptedBatch::Drawn> sparks = OnLayer(batch->drawn, 8);
  ASSERT_EQ(sparks.size(), 14u);
  for (const auto& s : sparks) {
    EXPECT_EQ(s.instance.w, 12.0f);
    EXPECT_EQ(s.instance.h, 6.0f);
    EXPECT_EQ(s.blend, 1);
    EXPECT_LT(s.instance.colour >> 24, 255u) << "faded a little by its life";
  }
}

// The status line of a tactics battle shows the values the RPG mode keeps,
// as it does in the RPG mode.
TEST_F(Game2DModeDrawingTest, ATacticsBattleDrawsTheStatusLineAsTheRpgModeDoes) {
  game2d::Game2DRpgHost rpg;
  game2d::Game2DTacticsHost tactics;
  host().AttachGenreHosts(&rpg, &tactics);
  m_platform.rasterize = [](const std::string&, std::int32_t size, std::int32_t* w, std::int32_t* h) {
    *w = size * 2;
    *h = size;
    return true;
  };
  for (const Game2DModeKind mode : {kGame2DRpg, kGame2DTactics}) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    Game2DScriptBinding::Value out;
    ASSERT_TRUE(CallByFullName("Game2D.setHud", {Game2DScriptBinding::Value::Text("score")}, out));
    ScriptedBatch& batch = *m_platform.batches.back();
    batch.drawn.clear();
    host().Draw();
    EXPECT_FALSE(OnLayer(batch.drawn, kLayerHudRows).empty()) << "mode " << mode;
  }
  host().End();
  host().AttachGenreHosts(nullptr, nullptr);
}

// The tactics touch buttons, once a touch was seen, show while a run drives
// the frames and hide in the picture the host draws between runs.
TEST_F(Game2DModeDrawingTest, TacticsTouchButtonsShowOnlyWhileARunDrivesTheFrames) {
  game2d::Game2DRpgHost rpg;
  game2d::Game2DTacticsHost tactics;
  host().AttachGenreHosts(&rpg, &tactics);
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DTactics));
  tac::TacticsBattleScreen* screen = tactics.State().screen.get();
  ASSERT_NE(screen, nullptr);
  screen->ui.last_input_touch = true;
  const auto buttons = [screen] {
    std::size_t n = 0;
    for (const RpgDrawCommand& c : screen->dc.Commands()) n += c.layer == tac::kTacLayerButtons ? 1 : 0;
    return n;
  };
  std::size_t in_run = 0;
  std::vector<ScriptedDriver::Frame> frames(3);
  frames[2].action = [&] { in_run = buttons(); };  // the second frame's picture
  m_platform.next_frames = frames;
  host().Run(0);
  EXPECT_GT(in_run, 0u) << "drawn while the run drives the frames";
  EXPECT_GT(buttons(), 0u) << "the run's last frame";
  host().Draw();
  EXPECT_EQ(buttons(), 0u) << "hidden between runs";
  host().End();
  host().AttachGenreHosts(nullptr, nullptr);
}

}  // namespace
}  // namespace torvex
