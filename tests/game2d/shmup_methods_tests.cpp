// The Game2D methods of the action modes' definitions, play, HUD and camera
// against the host's two worlds and a sheet of two pictures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/game2d_hud.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/game2d/game2d_test_sources.h"

namespace torvex {
namespace {

using ShmupTestValue = Game2DScriptBinding::Value;

// The log sink captures nothing, so the lines live in a static that it can reach through this
// function. They outlast a single test, which is why Begin clears them.
std::vector<std::string>& ShmupLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

using ShmupArg = Game2DTestArg;

class Game2DShmupMethodsTest : public ::testing::Test {
 protected:
  // The platform and the text source must be in place, and hold the picture and its text, before
  // Begin loads the atlas from them.
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { ShmupLogLines().emplace_back(line); });
    Game2DScriptBinding::ResetModeGuardForTest();
    host().SetPlatform(&m_platform);
    host().SetTextSource(&m_texts);
    m_platform.pictures["art.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
    // Two 4 x 4 pictures side by side in the 8 x 8 image. Scripts address them with the atlas name
    // in front, as "art:ship" and "art:sky".
    m_texts.texts["art.txt"] = "rect ship 0 0 4 4\nrect sky 4 0 4 4\n";
    Begin(kGame2DShmup);
  }
  // The host is a single instance that outlives the fixture, while the platform and text source
  // are fixture members. The run is ended first and the pointers are then taken back, so the host
  // keeps none to destroyed objects.
  void TearDown() override {
    host().End();
    host().SetTextSource(nullptr);
    host().SetPlatform(nullptr);
    Game2DScriptBinding::ResetModeGuardForTest();
    ResetGame2DLogForTest();
  }
  // Starts a run in the given mode and loads the atlas into it; tests call it again to change mode
  // halfway. The log is cleared last, so a test sees only the lines of its own calls.
  void Begin(Game2DModeKind mode) {
    ASSERT_TRUE(host().BeginMode(320, 180, 60, mode));
    std::string error;
    ASSERT_TRUE(host().LoadAtlas("art", "art.png", "art.txt", &error)) << error;
    ShmupLogLines().clear();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  static ActionWorld2D& shmup() { return host().ShmupWorld(); }
  static PlatformWorld2D& platform() { return host().PlatformHost().world; }
  static std::vector<std::string>& lines() { return ShmupLogLines(); }
  // Calls a script method by its full name and returns its number. Since 0 is also a normal answer
  // for a refusal, the separate flag tells a method that was not found from one that answered 0.
  static double Call(const std::string& method, const std::vector<ShmupArg>& args = {}) {
    bool called = false;
    const double answer = CallWithScriptArgs("Game2D." + method, args, &called).number;
    EXPECT_TRUE(called) << method;
    return answer;
  }
  testing::PicturePlatformStub m_platform;
  testing::MapTextSource m_texts;
};

TEST_F(Game2DShmupMethodsTest, BlendWordsAndColoursOfBulletsAndBursts) {
  // For bullets only the word "add", in any case, and the value 1, as number or text, turn
  // additive drawing on. Everything else draws normally without a message, even "additive".
  const struct {
    ShmupArg blend;
    std::uint32_t additive;
  } bullets[] = {{"ADD", 1}, {1, 1}, {"1", 1}, {"additive", 0}, {"alpha", 0}, {2, 0}};
  for (const auto& c : bullets) {
    ASSERT_EQ(Call("defineBullet", {"b", "", 4, c.blend}), 1);
    ASSERT_EQ(shmup().bullets.TypeCount(), 1u) << "the name is replaced in place";
    EXPECT_EQ(shmup().bullets.TypeAt(0)->blend, c.additive) << c.blend.value.ToString();
  }
  // The last loop case already left the blend at 0, and defining "b" again without the argument
  // keeps it there.
  EXPECT_EQ(Call("defineBullet", {"b"}), 1);
  EXPECT_EQ(shmup().bullets.TypeAt(0)->blend, 0u) << "no blend argument draws normally";

  const struct {
    std::vector<ShmupArg> args;
    std::uint32_t additive;
    const char* logged;
  } bursts[] = {
      {{"", 16, 60, 240, 0.6, "", "Additive"}, 1, nullptr},
      {{"", 16, 60, 240, 0.6, "", "screen"}, 1, "[Game2D] Game2D.defineBurst: 重ね方が分かりません（normal か add）: screen\n"},
      {{"", 16, 60, 240, 0.6, "", 0}, 0, nullptr},
      {{"", 16, 60, 240, 0.6, "", "NORMAL"}, 0, nullptr},
      {{"", 16, 60, 240, 0.6, ""}, 1, nullptr},
  };
  for (const auto& c : bursts) {
    lines().clear();
    // Unlike a bullet, a burst may have an empty name. It is stored under that name and makes the
    // host report a default burst defined by the script.
    EXPECT_EQ(Call("defineBurst", c.args), 1);
    EXPECT_EQ(shmup().bursts.at("").additive, c.additive) << c.args.size();
    if (c.logged != nullptr) {
      EXPECT_EQ(lines(), std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(lines().empty());
    }
  }
  EXPECT_EQ(shmup().bursts.at("").colour, 0xFFFFFFFFu) << "without a colour every bit is set";
  EXPECT_TRUE(host().ScriptDefinedDefaultBurst());
  // The script writes colours as 0xRRGGBB. 0xFF0000 is turned round to 0x0000FF and gets a full
  // alpha byte on top, giving 0xFF0000FF.
  Call("defineBurst", {"hit", 8, 60, 240, 0.6, "art:sky", "add", 0xFF0000});
  EXPECT_EQ(shmup().bursts.at("hit").colour, 0xFF0000FFu) << "opaque red, red in the low byte";
  EXPECT_EQ(shmup().bursts.at("hit").picture, static_cast<std::uint32_t>(host().FindSheetFrame("art:sky")));
}

TEST_F(Game2DShmupMethodsTest, NamesAndPicturesAreCheckedAndPatternsKeepTheirLimits) {
  // An empty name and a missing one are refused alike: each call answers 0, defines nothing and
  // logs one line, hence four lines. Index 2 is the third call, saying that defineEnemy needs a
  // name.
  EXPECT_EQ(Call("defineBullet", {""}), 0);
  EXPECT_EQ(Call("definePattern"), 0);
  EXPECT_EQ(Call("defineEnemy", {""}), 0);
  EXPECT_EQ(Call("defineItem"), 0);
  ASSERT_EQ(lines().size(), 4u);
  EXPECT_EQ(lines()[2], "[Game2D] Game2D.defineEnemy: 名前が要ります\n");
  EXPECT_EQ(shmup().bullets.TypeCount(), 0u);
  EXPECT_TRUE(shmup().actorTypes.empty());

  lines().clear();
  // A missing picture does not stop the definition. The type is still made, with sprite 0.
  EXPECT_EQ(Call("defineEnemy", {"bat", "art:gone"}), 1);
  EXPECT_EQ(Call("defineItem", {"gem", "art:gone"}), 1) << "an item's missing picture is not logged";
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.defineEnemy: 絵が見つかりません: art:gone\n"});
  EXPECT_EQ(shmup().ActorTypeAt(shmup().FindActorType("bat"))->sprite, 0);
  // Enemies and items share one list of actor types, and the kind tells them apart.
  EXPECT_EQ(shmup().ActorTypeAt(shmup().FindActorType("gem"))->kind, kActionItem);

  const struct {
    // Kind words ignore case and an unknown one becomes mode 0. Counts below 1 are raised to 1, so
    // both 0 and -5 give 1, while 7 is kept.
    ShmupArg kind, count;
    std::int32_t mode, want_count;
  } patterns[] = {{"Spiral", 0, 3, 1}, {"wobble", -5, 0, 1}, {"FAN", 7, 5, 7}};
  for (const auto& c : patterns) {
    ASSERT_EQ(Call("definePattern", {"p", c.kind, "b", c.count}), 1);
    EXPECT_EQ(shmup().patterns.back().mode, c.mode) << c.kind.value.text;
    EXPECT_EQ(shmup().patterns.back().count, c.want_count);
  }
  // All three definitions used the name "p", so each replaced the one before.
  EXPECT_EQ(shmup().patterns.size(), 1u);
}

TEST_F(Game2DShmupMethodsTest, DropRatesArePercentagesAbove1) {
  // Values up to 1 are taken as a chance, and those above 1 are divided by 100. So 1 means certain
  // and not one percent, while 1.5 is 1.5 percent, or 0.015. Negative values become 0.
  const std::pair<double, float> cases[] = {{50, 0.5f}, {1, 1}, {0.25, 0.25f}, {1.5, 0.015f}, {-3, 0}};
  for (const auto& [written, want] : cases) {
    Call("defineEnemy", {"bat", "", 12, 1, "", 0, "", "gem", written});
    EXPECT_FLOAT_EQ(shmup().ActorTypeAt(shmup().FindActorType("bat"))->dropChance, want) << written;
  }
}

TEST_F(Game2DShmupMethodsTest, ThePlatformModeBuildsObjectTypesAndSpawnsByFacing) {
  Begin(kGame2DPlatform);
  // The third argument is half the width: 5 makes the bee 10 wide. For the mote 0.3 would make
  // 0.6, which is raised to the smallest size of 1.
  EXPECT_EQ(Call("defineEnemy", {"mote", "", 0.3}), 1);
  const PlatformObjectDef* mote = platform().TypeAt(platform().FindObjectType("mote"));
  ASSERT_NE(mote, nullptr);
  EXPECT_FLOAT_EQ(mote->width, 1);
  EXPECT_FLOAT_EQ(mote->height, 1);
  EXPECT_TRUE(mote->gravity);
  // Naming a move program switches the object to the flying behaviour and takes it out of gravity.
  // The mote, defined without one, keeps gravity.
  EXPECT_EQ(Call("defineEnemy", {"bee", "", 5, 2, "zigzag"}), 1);
  const PlatformObjectDef* bee = platform().TypeAt(platform().FindObjectType("bee"));
  EXPECT_FALSE(bee->gravity) << "a move program ignores gravity";
  EXPECT_EQ(bee->behavior, static_cast<std::uint32_t>(kEnemyFly));
  EXPECT_FLOAT_EQ(bee->width, 10);
  EXPECT_EQ(Call("defineBullet", {"pellet"}), 1);
  EXPECT_EQ(platform().bullets.TypeCount(), 1u);
  EXPECT_EQ(shmup().bullets.TypeCount(), 0u) << "the platform mode defines in its own world only";

  // Only "left" in any case and -1, as number or text, face left. Any other word, even "up", faces
  // right.
  const std::pair<ShmupArg, std::int32_t> facings[] = {{"LEFT", -1}, {"-1", -1}, {-1, -1}, {"up", 1}, {"right", 1}};
  for (const auto& [word, want] : facings) {
    const double id = Call("spawn", {"bee", 10, 20, word});
    ASSERT_GT(id, 0);
    // spawn answers an id, not a position in the actor list, so the id must be looked up before
    // the actor can be read.
    EXPECT_EQ(platform().actors[static_cast<std::size_t>(platform().ActorIndexById(static_cast<std::int32_t>(id)))].body.facing, want) << word.value.ToString();
  }
  EXPECT_EQ(Call("spawn", {"nobody"}), 0);
  // Five comes from the five facing cases. The unknown type "nobody" answered 0 and added nothing.
  EXPECT_EQ(Call("actorCount"), 5);
  // kill answers 1 even when its ids match nothing, so the answer does not show whether an actor
  // was removed. The count does.
  EXPECT_EQ(Call("kill", {0, 1}), 1);
  EXPECT_EQ(Call("kill", {-4}), 1);
  EXPECT_EQ(Call("actorCount"), 5) << "ids not above 0 change nothing";
}

TEST_F(Game2DShmupMethodsTest, PowerLevelsAreSortedAndBoundThePower) {
  // Setting power answers 1 even with no levels, yet the value is held at 0 and the level index is
  // -1.
  EXPECT_EQ(Call("setPower", {50}), 1);
  EXPECT_EQ(Call("power"), 0) << "without levels there is no power";
  EXPECT_EQ(Call("powerLevel"), -1);
  Call("addPowerLevel", {0, "single"});
  Call("addPowerLevel", {30, "double", "side"});
  // The highest threshold is the upper bound of the power, so 50 becomes 30, which reaches level
  // 1.
  Call("setPower", {50});
  EXPECT_EQ(Call("power"), 30);
  EXPECT_EQ(Call("powerLevel"), 1);

  Call("clearPowerLevels");
  EXPECT_EQ(Call("power"), 30) << "clearing the levels keeps the power";
  // Levels are kept sorted by threshold, and a threshold used again replaces its level. Adding 10
  // "a", 0 "b" and 10 "c" leaves 0 "b" and 10 "c".
  Call("addPowerLevel", {10, "a"});
  Call("addPowerLevel", {0, "b"});
  Call("addPowerLevel", {10, "c", "d"});
  ASSERT_EQ(shmup().powerLevels.size(), 2u);
  EXPECT_EQ(shmup().powerLevels[0].threshold, 0);
  EXPECT_EQ(shmup().powerLevels[1].pattern, "c");
  EXPECT_EQ(shmup().powerLevels[1].optionPattern, "d");
  // -7 is raised to 0 and replaces "b", so the count stays at two.
  Call("addPowerLevel", {-7, "e"});
  EXPECT_EQ(shmup().powerLevels.size(), 2u) << "a negative threshold is level 0";

  Begin(kGame2DPlatform);
  // Power belongs to the shmup mode. Here each call answers 0, but only the first one logs.
  EXPECT_EQ(Call("setPower", {5}), 0);
  EXPECT_EQ(Call("setPower", {5}), 0);
  EXPECT_EQ(lines().size(), 1u) << "the platform mode warns once";
}

TEST_F(Game2DShmupMethodsTest, PlayerCountersAndKindWordsOfEachMode) {
  ASSERT_GT(Call("setPlayer", {"art:ship", 640, 620, 500}), 0);
  // Without a seventh argument the slow speed is half the speed: 500 / 2 = 250. The second call
  // gives 90 and that is used as written.
  EXPECT_FLOAT_EQ(shmup().player.slowSpeed, 250);
  EXPECT_EQ(shmup().player.sprite, host().FindSheetFrame("art:ship"));
  // Calling setPlayer again changes the existing player and returns the same id. The missing
  // picture is logged, but the other values still take effect.
  const double id = Call("setPlayer", {"art:none", 1, 2, 500, 3, "", 90});
  EXPECT_EQ(id, Call("playerId")) << "the player is kept";
  EXPECT_FLOAT_EQ(shmup().player.slowSpeed, 90);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.setPlayer: 絵が見つかりません: art:none\n"});

  // Negative lives are raised to 0, while leaving the argument out gives 3. Bomb power 0.5 comes
  // out as 0 and negative bombs as 0. setAutoPilot without an argument switches it on.
  Call("setLives", {-2});
  EXPECT_EQ(Call("lives"), 0);
  Call("setLives");
  EXPECT_EQ(Call("lives"), 3);
  Call("setBombPower", {0.5});
  EXPECT_EQ(shmup().bombDamage, 0);
  Call("setBombs", {-1});
  EXPECT_EQ(Call("bombs"), 0);
  Call("setAutoPilot");
  EXPECT_TRUE(shmup().autoPilot.enabled);

  // The npc type is put into the world directly, and its kind is kept although the method is named
  // for enemies.
  ActionWorld2D::ActorType npc;
  npc.name = "villager";
  npc.kind = kActionNpc;
  shmup().DefineEnemy(npc);
  Call("spawn", {"villager"});
  EXPECT_EQ(Call("actorCount", {"npc"}), 1);
  EXPECT_EQ(Call("actorCount", {"PLAYER"}), 1);
  // Without a word actorCount counts enemies only, so the npc and the player just counted do not
  // show up.
  EXPECT_EQ(Call("actorCount"), 0);

  Begin(kGame2DPlatform);
  PlatformObjectDef walker;
  walker.name = "walker";
  walker.kind = kPlatformActorNpc;
  platform().DefineObjectType(walker);
  Call("spawn", {"walker"});
  EXPECT_EQ(Call("actorCount", {"npc"}), 1) << "npc is kind 3 in the platform mode";
  // "2" is not understood as a kind and falls back to counting enemies, of which there are none.
  EXPECT_EQ(Call("actorCount", {"2"}), 0) << "numbers are no platform words: enemies";
  EXPECT_EQ(Call("setPlayer"), 0);
}

// The script's events end a run unless told not to, a timer left without
// seconds runs one second, and a seed makes the world of the mode draw the
// same numbers again.
TEST_F(Game2DShmupMethodsTest, ScriptEventsTimersAndSeedsReachTheWorldOfTheMode) {
  Call("pushEvent", {"boss"});
  Call("pushEvent", {"note", 0});
  ASSERT_EQ(shmup().events.size(), 2u);
  EXPECT_TRUE(shmup().events[0].stop) << "a pushed event ends the run when the flag is left out";
  EXPECT_FALSE(shmup().events[1].stop);
  Call("addTimer", {"intro"});
  ASSERT_EQ(shmup().timers.size(), 1u);
  EXPECT_FLOAT_EQ(shmup().timers[0].remaining, 1);
  // Takes the generator by reference, so drawing moves it on. The seed must be set again before
  // each comparison.
  const auto draws = [](Pcg32& generator) { return std::vector<std::uint32_t>{generator.Next(), generator.Next()}; };
  Call("setSeed", {5});
  const std::vector<std::uint32_t> five = draws(shmup().generator);
  // The sign of the seed makes no difference: -5 draws the same numbers as 5. The draw with 6 then
  // shows that the seed matters at all.
  Call("setSeed", {-5});
  EXPECT_EQ(draws(shmup().generator), five) << "the same seed repeats the draws";
  Call("setSeed", {6});
  EXPECT_NE(draws(shmup().generator), five);

  Begin(kGame2DPlatform);
  Call("pushEvent", {"door"});
  ASSERT_FALSE(platform().events.empty());
  EXPECT_TRUE(platform().events.back().stops);
  Call("addTimer", {"bell"});
  ASSERT_EQ(platform().timers.size(), 1u);
  EXPECT_FLOAT_EQ(platform().timers[0].left, 1);
  Call("setSeed", {9});
  const std::vector<std::uint32_t> nine = draws(platform().generator);
  Call("setSeed", {9});
  EXPECT_EQ(draws(platform().generator), nine);
}

TEST_F(Game2DShmupMethodsTest, HudItemsTextsAndZoom) {
  // Items are split at commas, trimmed, and dropped when empty. Each call replaces the whole list,
  // and several arguments are joined into one, as the second call shows.
  Call("setHud", {" score ,, lives "});
  EXPECT_EQ(host().Hud().items, (std::vector<std::string>{"score", "lives"}));
  Call("setHud", {"score, lives", "bombs"});
  EXPECT_EQ(host().Hud().items, (std::vector<std::string>{"score", "lives", "bombs"}));

  // Sizes are held between 6 and 200, so 3 becomes 6 and 500 becomes 200. Each call reuses the id
  // "t", which replaces the text and keeps the list at one entry.
  const std::pair<double, std::int32_t> sizes[] = {{3, 6}, {7, 7}, {500, 200}};
  for (const auto& [size, want] : sizes) {
    Call("setHudText", {"t", "hello", 1, 2, size});
    ASSERT_EQ(host().Hud().texts.size(), 1u);
    EXPECT_EQ(host().Hud().texts[0].size, want) << size;
  }
  // An empty text removes the entry with that id.
  EXPECT_EQ(Call("setHudText", {"t", ""}), 1);
  EXPECT_TRUE(host().Hud().texts.empty());
  EXPECT_EQ(Call("setHudText", {"t", ""}), 1) << "removing an absent text answers true";

  // A zoom outside the range ends up as 1 rather than at the nearest limit: 20 gives 1, while 19.9
  // is kept.
  const std::pair<double, float> zooms[] = {{0.05, 1}, {20, 1}, {19.9, 19.9f}};
  for (const auto& [zoom, want] : zooms) {
    Call("setZoom", {zoom});
    EXPECT_FLOAT_EQ(host().Zoom(), want) << zoom;
  }
}

TEST_F(Game2DShmupMethodsTest, BackgroundLayersAndMissingFiles) {
  // The layer number may be left out, and the picture then goes to layer 0.
  EXPECT_EQ(Call("setBackground", {"art:sky"}), 1);
  EXPECT_EQ(host().ShmupBackground(0).frame, host().FindSheetFrame("art:sky"));
  // The picture exists here but layer 4 does not. The call answers 0 and logs the same "picture
  // not found" message, with the layer added.
  EXPECT_EQ(Call("setBackground", {4, "art:sky"}), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.setBackground: 絵が見つかりません: art:sky（層 4）\n"});
  // A blank name is no error. It empties the layer, which then has frame 0.
  EXPECT_EQ(Call("setBackground", {0, " "}), 1);
  EXPECT_EQ(host().ShmupBackground(0).frame, 0);

  lines().clear();
  EXPECT_EQ(Call("loadMoves", {"moves/none"}), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.loadMoves: 読めません: moves/none\n"});

  Begin(kGame2DPlatform);
  // Repeat words ignore case. The last case leaves layer 1 at 0, the value the failed call below
  // must not change.
  const std::pair<ShmupArg, std::int32_t> repeats[] = {{"XY", 2}, {"y", 1}, {"none", 0}};
  for (const auto& [word, want] : repeats) {
    EXPECT_EQ(Call("setBackground", {1, "art:sky", 0.5, 0, word}), 1);
    EXPECT_EQ(host().PlatformHost().backgrounds[1].repeat, want) << word.value.text;
  }
  EXPECT_EQ(Call("setBackground", {1, "art:gone", 0.5}), 0);
  EXPECT_EQ(host().PlatformHost().backgrounds[1].repeat, 0) << "a missing picture leaves the layer";
}

}  // namespace
}  // namespace torvex
