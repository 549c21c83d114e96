// The Game2D methods of the platform mode against a small map of three
// tile layers (one named "1000"), a collision layer and two objects, and a
// sheet of two pictures; the shared methods in the RPG and shoot-'em-up
// modes; the shooting enemy of the data formats' example.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/game2d/game2d_test_sources.h"

namespace torvex {
namespace {

using PlatTestValue = Game2DScriptBinding::Value;

// The log sink set in SetUp captures nothing, so it reaches the collected lines through this
// function. The vector is one static for the whole program and outlives each test, which is why
// SetUp empties it.
std::vector<std::string>& PlatTestLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

using PlatArg = Game2DTestArg;

// The map is 6 by 4 cells of 16 pixels, 96 x 64 in all. Cell (0, 0) holds 1, 7 and 9 in the three
// layers, so a number read there tells which layer a reference picked. The layer named "1000" sits
// at index 1, and deco at index 2. In the collision layer the spike is at (5, 2) and the floor is
// row 3, whose top edge is y 48, the same height as the player's start.
constexpr const char* kPlatTestMap =
    "tmap 1\n"
    "name \"test cave\"\n"
    "size 6 4 tile 16 16\n"
    "[tileset t]\nimage \"t.png\"\nend\n"
    "[layer floor]\ntileset \"t\"\ndata csv\n1,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\nend\n"
    "[layer 1000]\ntileset \"t\"\ndata csv\n7,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\nend\n"
    "[layer deco]\ntileset \"t\"\ndata csv\n9,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\n0,0,0,0,0,0\nend\n"
    "[collision]\ndata chars\n......\n......\n.....^\n######\nend\n"
    "[objects]\nplayer_start start 16 48\ncheckpoint flag 64 8\nend\n";

class Game2DPlatformMethodsTest : public ::testing::Test {
 protected:
  // The host is one shared instance, so the order counts: the log sink goes in first to catch what
  // follows, the picture and text sources are attached before the mode begins and the atlas is
  // loaded from them, and the lines are cleared last so that a test sees just the lines it causes.
  void SetUp() override {
    SetGame2DLogSink([](const char* line) { PlatTestLogLines().emplace_back(line); });
    Game2DScriptBinding::ResetModeGuardForTest();
    host().SetPlatform(&m_platform);
    host().SetTextSource(&m_texts);
    // Four bytes for each pixel of an 8 x 8 picture, all 0xFF. The sheet text below cuts two 4 x 4
    // frames from its top half.
    m_platform.pictures["art.png"] = {8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 0xFF)};
    m_texts.texts["art.txt"] = "rect ship 0 0 4 4\nrect sky 4 0 4 4\n";
    m_texts.texts["game2d/map/cave"] = kPlatTestMap;
    ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DPlatform));
    std::string error;
    ASSERT_TRUE(host().LoadAtlas("art", "art.png", "art.txt", &error)) << error;
    lines().clear();
  }
  // The host outlives the fixture, while the two sources are fixture members. The mode is ended
  // while they are still attached, and then both pointers are taken back before the members are
  // destroyed. The mode guard and the log are reset as well, so that the next test starts without
  // this one's state.
  void TearDown() override {
    host().End();
    host().SetTextSource(nullptr);
    host().SetPlatform(nullptr);
    Game2DScriptBinding::ResetModeGuardForTest();
    ResetGame2DLogForTest();
  }
  // Loads the map and checks that none of the lines it logged is a notice, then drops those lines
  // so that later comparisons of the whole log start from nothing. An ASSERT in a helper returns
  // from the helper alone: after a failed load the calling test still runs on.
  void LoadCave() {
    ASSERT_EQ(Call("loadMap", {"cave"}), 1);
    for (const std::string& line : lines()) EXPECT_EQ(line.find("の知らせ"), std::string::npos) << line;
    lines().clear();
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  static PlatformWorld2D& world() { return host().PlatformHost().world; }
  static std::vector<std::string>& lines() { return PlatTestLogLines(); }
  // Goes in by the full script name, "Game2D." and the method, so the tests cover the argument
  // conversion and the lookup as well as the method itself. A name that nothing answers is
  // reported as a failure here, and would otherwise look like an ordinary answer of 0.
  static PlatTestValue CallValue(const std::string& method, const std::vector<PlatArg>& args = {}) {
    bool called = false;
    PlatTestValue out = CallWithScriptArgs("Game2D." + method, args, &called);
    EXPECT_TRUE(called) << method;
    return out;
  }
  // Reads just the number of the answer. Methods that answer with text, such as mapName and
  // checkpoint, go through CallValue and its text.
  static double Call(const std::string& method, const std::vector<PlatArg>& args = {}) {
    return CallValue(method, args).number;
  }
  testing::PicturePlatformStub m_platform;
  testing::MapTextSource m_texts;
};

TEST(PlatformTileValue, CollisionCodesAndTileNumbersWithMirrorMarks) {
  // With collision true a text is one code character or a number up to 255, so "256" and "##"
  // fail. Otherwise it is a number up to 65535 with at most one H and one V mark in either case:
  // "12vh" gives 12 with both flip bits, and "12HH" fails because a mark is doubled. White space
  // around a text is dropped, as the backslash row shows, but "1 2" with a space inside fails.
  const struct {
    const char* text;
    bool collision;
    bool reads;
    std::uint32_t value;
  } cases[] = {
      {"#", true, true, 1},
      {"d", true, true, 13},
      {" \\\r\n", true, true, 9},
      {"255", true, true, 255},
      {"007", true, true, 7},
      {"256", true, false, 0},
      {"1000", true, false, 0},
      {"##", true, false, 0},
      {"", true, false, 0},
      {"12HV", false, true, 12u | kTileFlipH | kTileFlipV},
      {"12vh", false, true, 12u | kTileFlipH | kTileFlipV},
      {"65535h", false, true, 65535u | kTileFlipH},
      {"12HH", false, false, 0},
      {"70000", false, false, 0},
      {"65536", false, false, 0},
      {"H", false, false, 0},
      {"#", false, false, 0},
      {"1 2", false, false, 0},
  };
  for (const auto& c : cases) {
    // 99 is no expected value in the table, so finding it afterwards proves that a failed parse
    // did not write to the output.
    std::uint32_t value = 99;
    EXPECT_EQ(ParseTileValue(c.text, c.collision, value), c.reads) << c.text;
    EXPECT_EQ(value, c.reads ? c.value : 99u) << c.text << ": untouched when unreadable";
  }
}

TEST_F(Game2DPlatformMethodsTest, TilesAreWrittenAndReadThroughLayerReferences) {
  // Without a map the query answers 0 and logs nothing, so a script may ask before it has loaded
  // one.
  EXPECT_EQ(Call("collisionAt", {20, 60}), 0) << "no map yet";
  EXPECT_TRUE(lines().empty());
  LoadCave();
  EXPECT_EQ(Call("mapWidth"), 6);
  EXPECT_EQ(Call("mapHeight"), 4);
  EXPECT_EQ(Call("tileWidth"), 16);
  EXPECT_EQ(CallValue("mapName").text, "test cave");
  // The word collision is matched in any case and with spaces around it. A layer's name goes
  // before its number: "1000" finds the layer of that name, while "2" matches no name and is taken
  // as index 2, which is deco and its 9. "3" is one past the last index and answers 0 like an
  // unknown name.
  const struct {
    const char* layer;
    double want;
  } reads[] = {{" COLLISION ", 1}, {"floor", 1}, {"2", 9}, {"1000", 7}, {"3", 0}, {"nothing", 0}, {"", 0}};
  for (const auto& r : reads) {
    // The search for "OLL" matches the collision row of the table alone. That row reads the floor
    // at y 3, where '#' is 1, and the others read the marked cell (0, 0).
    const int y = std::string(r.layer).find("OLL") != std::string::npos ? 3 : 0;
    EXPECT_EQ(Call("getTile", {r.layer, 0, y}), r.want) << r.layer;
  }
  EXPECT_TRUE(lines().empty()) << "getTile on no layer says nothing";
  // collisionAt takes pixels, not cells: 90 / 16 is column 5 and 40 / 16 is row 2.
  EXPECT_EQ(Call("collisionAt", {90, 40}), 5) << "the spike cell at (5, 2)";

  EXPECT_EQ(Call("setTile", {"collision", 0, 0, "255"}), 1);
  EXPECT_EQ(Call("getTile", {"collision", 0, 0}), 255);
  EXPECT_EQ(Call("collisionAt", {4, 4}), 255);
  EXPECT_EQ(Call("setTile", {"deco", 1, 2, "12HV"}), 1);
  EXPECT_EQ(Call("getTile", {"deco", 1, 2}), 12) << "the mirror marks are not part of the answer";
  // The world keeps the flip bits that getTile leaves out of its answer, and the map copy used for
  // drawing must have them too, or the tile would be drawn without its mirroring.
  EXPECT_EQ(world().TileAt(2, 1, 2), 12u | kTileFlipH | kTileFlipV);
  EXPECT_EQ(host().PlatformHost().map.CellAt(2, 1, 2), 12u | kTileFlipH | kTileFlipV) << "the drawn copy follows";
  // The columns are 0 to 5, so 6 is the first one outside. This refusal is silent, unlike the
  // unreadable values and the unknown layer below.
  EXPECT_EQ(Call("setTile", {"deco", 6, 0, "1"}), 0) << "outside the map";
  EXPECT_TRUE(lines().empty());

  EXPECT_EQ(Call("setTile", {"collision", 0, 0, "##"}), 0);
  EXPECT_EQ(Call("setTile", {"deco", 0, 0, "12HH"}), 0);
  EXPECT_EQ(Call("setTile", {"none", 0, 0, "1"}), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] Game2D.setTile: タイルの番号を読めません: ##\n",
                                               "[Game2D] Game2D.setTile: タイルの番号を読めません: 12HH\n",
                                               "[Game2D] Game2D.setTile: 層がありません: none\n"}));
  EXPECT_EQ(Call("getTile", {"collision", 0, 0}), 255) << "a refused write changes nothing";
}

TEST_F(Game2DPlatformMethodsTest, LayerSettingsAreHeldAndTheCollisionLayerIsRefused) {
  LoadCave();
  // A reference into the host's own map, so the checks below see the change each call makes to the
  // layers that are drawn. Index 1 is the layer "1000" and index 2 is deco.
  const TileMap2D& drawn = host().PlatformHost().map;
  // Alpha is held to 0..1: 2.5 becomes 1 and -1 becomes 0, and both calls still answer 1.
  EXPECT_EQ(Call("setLayerAlpha", {"1000", 2.5}), 1);
  EXPECT_EQ(drawn.layers[1].alpha, 1.0f);
  EXPECT_EQ(Call("setLayerAlpha", {"1000", -1}), 1);
  EXPECT_EQ(drawn.layers[1].alpha, 0.0f);
  EXPECT_EQ(Call("setLayerVisible", {"deco", 0}), 1);
  EXPECT_FALSE(drawn.layers[2].visible);
  EXPECT_TRUE(lines().empty());
  // getTile and setTile accept "collision", but the settings for drawing do not. "7" is neither a
  // layer's name nor an index below 3, so it gets the same refusal.
  EXPECT_EQ(Call("setLayerVisible", {"collision", 1}), 0);
  EXPECT_EQ(Call("setLayerAlpha", {"7", 1}), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"[Game2D] Game2D.setLayerVisible: 層がありません: collision\n",
                                               "[Game2D] Game2D.setLayerAlpha: 層がありません: 7\n"}));
}

TEST_F(Game2DPlatformMethodsTest, PlayerSetUpParametersAndAttack) {
  LoadCave();
  // An empty picture and sizes of 0 are accepted and give the default body of 12 x 24 with no
  // image. The player is placed at the map's player_start.
  const double id = Call("setPlatformPlayer", {"", 0, 0});
  EXPECT_GT(id, 0);
  ASSERT_NE(world().Player(), nullptr);
  EXPECT_EQ(world().Player()->body.width, 12);
  EXPECT_EQ(world().Player()->body.height, 24);
  EXPECT_EQ(world().playerImage, 0);
  EXPECT_EQ(Call("playerX"), 16);
  EXPECT_EQ(Call("playerY"), 48) << "the feet at the start point";
  EXPECT_EQ(Call("onGround"), 0) << "placed, not yet stepped";
  // Ground contact is found by a step and not by the placing, so one step of a 60th of a second
  // has to run before onGround can answer 1.
  world().Step(Game2DInputFrame{}, 1.0f / 60);
  EXPECT_EQ(Call("onGround"), 1) << "its feet are on the floor row";
  EXPECT_EQ(Call("setPlatformPlayer", {"art:ship", 10, 20}), id) << "set up again, not made twice";
  EXPECT_EQ(world().playerImage, host().FindSheetFrame("art:ship"));

  // Parameter names are read in any case, in the setter as in the getter.
  EXPECT_EQ(Call("setPlayerParam", {"JUMP_SPEED", 500}), 1);
  EXPECT_EQ(world().controller.params.jumpSpeed, 500);
  EXPECT_EQ(Call("playerParam", {"jump_speed"}), 500);
  // A whole-number parameter is rounded to the nearest, with halves going away from zero: 1.5
  // gives 2 and -1.5 gives -2. Cutting off the fraction would give 1 and -1.
  EXPECT_EQ(Call("setPlayerParam", {"air_jumps", 1.5}), 1);
  EXPECT_EQ(world().controller.params.airJumps, 2);
  EXPECT_EQ(Call("setPlayerParam", {"air_jumps", -1.5}), 1);
  EXPECT_EQ(world().controller.params.airJumps, -2);
  EXPECT_TRUE(lines().empty());
  // The setter logs the unknown name and the getter just answers 0, so the two calls leave one
  // line.
  EXPECT_EQ(Call("setPlayerParam", {"speed", 3}), 0);
  EXPECT_EQ(Call("playerParam", {"speed"}), 0);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.setPlayerParam: 知らない数値の名前です: speed\n"});

  lines().clear();
  EXPECT_EQ(Call("setPlayerAttack", {"melee", 30, 10, 0.2, 3}), 1);
  EXPECT_EQ(world().attack.mode, kPlatformAttackMelee);
  EXPECT_EQ(world().attack.damage, 3);
  // For a shot the second argument is the pattern's name, not a width. The attack is built afresh
  // from the defaults, so the width is 20 and not the 30 of the melee attack set before it.
  EXPECT_EQ(Call("setPlayerAttack", {"Shot", "fan"}), 1);
  EXPECT_EQ(world().attack.mode, kPlatformAttackShot);
  EXPECT_EQ(world().attack.pattern, "fan");
  EXPECT_EQ(world().attack.width, 20) << "a shot keeps the other defaults";
  // The log shows "kick" because the form is turned to lower case before it is compared. A refused
  // form must not touch the attack in use.
  EXPECT_EQ(Call("setPlayerAttack", {"Kick"}), 0);
  EXPECT_EQ(world().attack.mode, kPlatformAttackShot) << "the old attack stays";
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "[Game2D] Game2D.setPlayerAttack: 知らない攻撃の形です（\"melee\" / \"shot\" / \"none\"）: kick\n"});
  // An empty form counts as "none" and takes the attack away without being an error.
  EXPECT_EQ(Call("setPlayerAttack", {""}), 1);
  EXPECT_EQ(world().attack.mode, kPlatformAttackNone);
}

TEST_F(Game2DPlatformMethodsTest, HitPointsCheckpointAndRespawn) {
  LoadCave();
  // Both values are set before there is a player. The start value 9 is above the maximum 5, so the
  // player made afterwards begins with 5.
  Call("setPlayerParam", {"max_hp", 5});
  Call("setPlayerParam", {"hp", 9});
  Call("setPlatformPlayer");
  EXPECT_EQ(Call("hp"), 5) << "hp starts held to max_hp";
  EXPECT_EQ(Call("maxHp"), 5);
  Call("setHp", {9});
  EXPECT_EQ(Call("hp"), 5);
  EXPECT_EQ(Call("setCheckpoint", {"nowhere"}), 0);
  EXPECT_EQ(lines(),
            std::vector<std::string>{"[Game2D] Game2D.setCheckpoint: チェックポイントにする物がありません: nowhere\n"});
  EXPECT_EQ(Call("setCheckpoint", {"flag"}), 1);
  EXPECT_EQ(CallValue("checkpoint").text, "flag");
  // Setting the hit points to 0 kills the player. From then on setHp has no effect, and respawn is
  // the call that brings the player back, with full hit points, at the checkpoint's (64, 8) and
  // invincible for a while.
  Call("setHp", {0});
  EXPECT_EQ(Call("hp"), 0);
  EXPECT_EQ(Call("onGround"), 0) << "a dead player stands nowhere";
  Call("setHp", {3});
  EXPECT_EQ(Call("hp"), 0) << "a dead player's hp stays";
  EXPECT_EQ(Call("respawn"), 1);
  EXPECT_EQ(Call("hp"), 5);
  EXPECT_EQ(Call("playerX"), 64) << "back at the checkpoint";
  EXPECT_EQ(Call("playerY"), 8);
  EXPECT_GT(world().Player()->invincible, 0);
}

TEST_F(Game2DPlatformMethodsTest, AnimationsOfThePlayerAndOfAnObjectType) {
  const std::int32_t ship = host().FindSheetFrame("art:ship"), sky = host().FindSheetFrame("art:sky");
  // A value that no assignment below gives, so a slot left alone would show up as 5. For the
  // player the call replaces the whole table, and the states that are not named become 0.
  world().playerImages.fill(5);
  EXPECT_EQ(Call("setActorAnims", {"Player", "idle=art:ship;walk=b"}), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.setActorAnims: 読めない所: walk=b\n"});
  ActorAnimTable want{};
  want[kAnimIdle] = ship;
  EXPECT_EQ(world().playerImages, want) << "the states not named are 0";

  // A type that already has a run frame but no sprite. It shows how a type differs from the
  // player: the text is merged into the type's table, and an empty sprite is filled from the idle
  // frame.
  PlatformObjectDef bat;
  bat.name = "bat";
  bat.anims[kAnimRun] = sky;
  world().DefineObjectType(bat);
  lines().clear();
  // State names are read in any case and with spaces around them. A frame that cannot be found is
  // logged, yet the call answers 1 and the readable entries are applied.
  EXPECT_EQ(Call("setActorAnims", {"bat", " IDLE = art:ship ; hurt=art:none"}), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.setActorAnims: 読めない所: art:none\n"});
  const PlatformObjectDef* known = world().TypeAt(world().FindObjectType("bat"));
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->anims[kAnimRun], sky) << "a state not named keeps its frame";
  EXPECT_EQ(known->anims[kAnimIdle], ship);
  EXPECT_EQ(known->sprite, ship) << "a type without a frame shows its idle frame";

  ActorAnimTable slots{};
  std::string problems;
  const SpriteLookup2D lookup = [](const std::string& reference) { return host().FindSheetFrame(reference); };
  // The answer is the number of slots set, here idle and RUN. The entries that cannot be read are
  // joined with ", ", and the empty ones left by the closing ";;" are neither counted nor
  // reported.
  EXPECT_EQ(ParseActorAnimSet(lookup, "idle=art:ship; RUN = art:sky; fly=x; jump;;", slots, problems), 2);
  EXPECT_EQ(problems, "fly=x, jump");
  EXPECT_EQ(slots[kAnimRun], sky);

  lines().clear();
  EXPECT_EQ(Call("setActorAnims", {"Bat", "idle=art:sky"}), 0) << "type names are exact";
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "[Game2D] Game2D.setActorAnims: 型がありません（先に defineEnemiesFromTable などで作る）: Bat\n"});
}

TEST_F(Game2DPlatformMethodsTest, MovingPlatformsFollowTheirPathOrStandStill) {
  // The last argument is the speed in pixels a second, here along a path from x 0 to x 100. The
  // platform starts at the path's first point, so the 5, 5 given for x and y has no effect.
  const double moving = Call("addPlatform", {"lift", "", 5, 5, 48, 16, "0,0 100,0", 50});
  // "100" has no y, so the path is refused and logged. The platform is made all the same and
  // stands still at its x and y.
  const double broken = Call("addPlatform", {"bad", "", 30, 40, 48, 16, "0,0 100"});
  const double still = Call("addPlatform", {"still", "", 70, 80});
  EXPECT_EQ(lines(), std::vector<std::string>{"[Game2D] Game2D.addPlatform: 道を読めません（\"x,y x,y …\"）: 0,0 100\n"});
  const MovingPlatform* lift = world().FindPlatform(static_cast<std::int32_t>(moving));
  ASSERT_NE(lift, nullptr);
  EXPECT_EQ(lift->x, 0) << "x and y are not used with a path";
  host().StepPlatformMode(60, false);
  EXPECT_NEAR(lift->x, 50, 0.01) << "one second at 50 pixels a second";
  // 150 steps are 2.5 seconds, or 125 pixels of travel: 100 to the far end and 25 back, which is x
  // 75.
  host().StepPlatformMode(90, false);
  EXPECT_NEAR(lift->x, 75, 0.01) << "it turned at the far end";
  for (const auto& [id, x, y] : {std::tuple{broken, 30.0f, 40.0f}, {still, 70.0f, 80.0f}}) {
    const MovingPlatform* platform = world().FindPlatform(static_cast<std::int32_t>(id));
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->x, x);
    EXPECT_EQ(platform->y, y);
  }
  EXPECT_EQ(world().FindPlatform(static_cast<std::int32_t>(still))->def.oneWay, true);
}

// The table of the shooting enemy that docs/data-formats.md shows, as the
// document has it.
std::string ShootingEnemyTableOfTheDocs() {
  // Reads the document from the source tree at run time, so a changed example is tested as it is
  // written there. A file that cannot be opened leaves the text empty, the search below finds
  // nothing and the answer is empty, which the test turns into a failure with its own message.
  std::ifstream file(std::string(TORVEX_SOURCE_DIR) + "/docs/data-formats.md");
  std::stringstream text;
  text << file.rdbuf();
  const std::string doc = text.str();
  // This has to match the document character for character, with the empty line and the opening
  // fence. The table is what lies between it and the next fence.
  const std::string lead = "for example, with `script/table/enemy.txt`:\n\n```\n";
  const std::size_t start = doc.find(lead);
  if (start == std::string::npos) return {};
  const std::size_t body = start + lead.size();
  const std::size_t end = doc.find("```", body);
  return end == std::string::npos ? std::string() : doc.substr(body, end - body);
}

TEST_F(Game2DPlatformMethodsTest, OnlyATableEnemyWithShootFiresItsShot) {
  const std::string table = ShootingEnemyTableOfTheDocs();
  ASSERT_NE(table.find("shoot"), std::string::npos) << "the example's table is gone from docs/data-formats.md";
  m_texts.texts["table/enemy"] = table;
  LoadCave();
  ASSERT_GT(Call("setPlatformPlayer", {"", 12, 24}), 0);
  ASSERT_EQ(Call("defineBullet", {"pellet"}), 1);
  ASSERT_EQ(Call("definePattern", {"aimshot", "aimed", "pellet", 1, 0, 180, 1.2}), 1);

  // defineEnemy's type has no behaviour without a move: its shot never fires.
  ASSERT_EQ(Call("defineEnemy", {"sniper", "", 8, 2, "", 0, "aimshot"}), 1);
  // On the player's floor height and 56 pixels to the right of its start at x 16.
  const double sniper = Call("spawn", {"sniper", 72, 48});
  ASSERT_GT(sniper, 0);
  host().StepPlatformMode(120, false);
  EXPECT_EQ(Call("bulletCount"), 0) << "two seconds in sight of the player";
  // Takes the sniper out of the world, so a bullet counted later can come from the gunner alone.
  Call("kill", {sniper});

  // The table's walk+shoot enemy fires at the player.
  ASSERT_EQ(Call("defineEnemiesFromTable", {"enemy"}), 1);
  const PlatformObjectDef* gunner = world().TypeAt(world().FindObjectType("gunner"));
  ASSERT_NE(gunner, nullptr);
  EXPECT_EQ(gunner->behavior, kEnemyWalk | kEnemyShoot);
  ASSERT_GT(Call("spawn", {"gunner", 72, 48}), 0);
  double most = 0;
  // Counts after each step and stops at the first bullet. A single count after the 120 steps could
  // miss a shot that has already ended.
  for (int step = 0; step < 120 && most == 0; ++step) {
    host().StepPlatformMode(1, false);
    most = Call("bulletCount");
  }
  EXPECT_GT(most, 0) << "no bullet in two seconds";
  for (const std::string& line : lines()) EXPECT_EQ(line.find("知らない振る舞い"), std::string::npos) << line;
}

TEST_F(Game2DPlatformMethodsTest, CameraTuningAndBounds) {
  LoadCave();
  const FollowCamera2D& camera = world().camera;
  Call("setCameraDeadzone", {-5});
  EXPECT_EQ(camera.deadZoneWidth, 0);
  EXPECT_EQ(camera.deadZoneHeight, 64) << "a missing height keeps the current one";
  // Unlike the dead zone and the smoothing time, the look-ahead is not held at 0 and may be
  // negative.
  Call("setCameraLookahead", {-12});
  EXPECT_EQ(camera.lookAhead, -12);
  Call("setCameraSmooth", {-1});
  EXPECT_EQ(camera.smoothTime, 0);
  EXPECT_EQ(Call("setCameraBounds", {10, 20, 300, 200}), 1);
  EXPECT_TRUE(host().PlatformHost().customBounds);
  EXPECT_EQ(camera.bounds.w, 300);
  // A width of 0 clears the custom bounds and puts back the map's rectangle: 6 x 16 is 96 and 4 x
  // 16 is 64.
  EXPECT_EQ(Call("setCameraBounds", {10, 20, 0, 200}), 1);
  EXPECT_FALSE(host().PlatformHost().customBounds);
  EXPECT_EQ(camera.bounds.x, 0) << "back to the map's rectangle";
  EXPECT_EQ(camera.bounds.w, 96);
  EXPECT_EQ(camera.bounds.h, 64);
  EXPECT_EQ(Call("setActiveMargin"), 1);
  EXPECT_EQ(world().activeMargin, -2);

  // The view is 320 x 180 at the camera's corner.
  world().camera.position = {100, 50};
  // Margin -1 is the map grown by 320 pixels on each side, and -0.6 is rounded to it. Margin -2 is
  // the view grown by one view width left and right and half a view height above and below: 100 -
  // 320 is -220, 50 - 90 is -40, and the size is 960 x 360. From 0 up the margin is added around
  // the view in pixels, so 10 makes 320 x 180 into 340 x 200.
  const struct {
    double margin;
    CameraRect2D want;
  } areas[] = {
      {-1, {-320, -320, 96 + 640, 64 + 640}},
      {-0.6, {-320, -320, 96 + 640, 64 + 640}},
      {-2, {100 - 320, 50 - 90, 960, 360}},
      {0, {100, 50, 320, 180}},
      {10, {90, 40, 340, 200}},
  };
  for (const auto& a : areas) {
    Call("setActiveMargin", {a.margin});
    const CameraRect2D got = world().ActiveArea();
    EXPECT_EQ((std::vector<float>{got.x, got.y, got.w, got.h}),
              (std::vector<float>{a.want.x, a.want.y, a.want.w, a.want.h}))
        << a.margin;
  }
}

// What the RPG mode was handed: the short name.
std::vector<std::string>& PlatForwardedNames() {
  static std::vector<std::string> names;
  return names;
}

// Stands in for the RPG and the tactics mode. It notes the short name and answers 31, which the
// platform mode would not give for this fixture, so a 31 proves that the call was passed on.
bool PlatRecordForward(const char* shortName, const std::string& /*fullName*/, const std::vector<PlatTestValue>& /*args*/,
                       PlatTestValue& out) {
  PlatForwardedNames().emplace_back(shortName);
  return out.SetNumber(31);
}

TEST_F(Game2DPlatformMethodsTest, SharedMethodsInTheRpgModeAndTheGuardElsewhere) {
  // The hooks are shared by the whole program, so the installed set is kept here and put back once
  // the two modes have been tried.
  const Game2DScriptBinding::FamilyHooks before = Game2DScriptBinding::InstalledFamilyHooks();
  Game2DScriptBinding::FamilyHooks hooks = before;
  hooks.rpgForward = &PlatRecordForward;
  hooks.tacticsForward = &PlatRecordForward;
  Game2DScriptBinding::InstallFamilyHooks(hooks);
  PlatForwardedNames().clear();
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DRpg));
  EXPECT_EQ(Call("mapWidth"), 31) << "the RPG mode's answer";
  EXPECT_EQ(Call("setActiveMargin", {4}), 31);
  EXPECT_EQ(Call("respawn"), 0) << "not shared: the guard of the platform functions";
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DTactics));
  EXPECT_EQ(Call("mapHeight"), 31);
  EXPECT_EQ(Call("getTile", {"collision", 0, 0}), 0) << "tactics shares the map queries only";
  // respawn and getTile are missing from the list: they were stopped before the forward and did
  // not merely get a 0 from it.
  EXPECT_EQ(PlatForwardedNames(), (std::vector<std::string>{"mapWidth", "setActiveMargin", "mapHeight"}));
  Game2DScriptBinding::InstallFamilyHooks(before);

  // Begin without a mode, where none of these methods has a world to ask. Each answers its empty
  // value, 0 or the empty text, and logs its refusal the first time, so the four calls leave three
  // lines.
  ASSERT_TRUE(host().Begin(320, 180, 60));
  lines().clear();
  EXPECT_EQ(Call("mapWidth"), 0);
  EXPECT_EQ(Call("mapWidth"), 0);
  EXPECT_EQ(CallValue("checkpoint").isString, true) << "a text method answers the empty text";
  EXPECT_EQ(Call("playerX"), 0);
  ASSERT_EQ(lines().size(), 3u) << "once per method";
  // Each refusal names every mode that answers the method.
  EXPECT_EQ(lines()[0],
            "[Game2D] Game2D.mapWidth: この 2D のモードでは使えません（Game2D.begin の 4 つ目に "
            "\"platform\"、\"rpg\" か \"tactics\" を渡したモードで使います）\n");
  EXPECT_EQ(lines()[1],
            "[Game2D] Game2D.checkpoint: この 2D のモードでは使えません（アクションの関数。Game2D.begin の 4 つ目に "
            "\"platform\" を渡したモードで使います）\n");
  EXPECT_EQ(lines()[2],
            "[Game2D] Game2D.playerX: この 2D のモードでは使えません（Game2D.begin の 4 つ目に "
            "\"platform\" か \"rpg\" を渡したモードで使います）\n");
}

}  // namespace
}  // namespace torvex
