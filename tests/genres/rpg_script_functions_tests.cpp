// The RPG script functions called through the 2D function registry over an
// RPG host with services in memory (the sample's tables): the mode start and
// guard, the database and UI settings, formulas, the field functions and the
// shared Game2D functions in the RPG mode, and the party functions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_script_handlers.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::game2d {
namespace {

using Value = Game2DScriptBinding::Value;

// The log sink is a plain function without a context argument, so the lines live in a static
// shared by the tests; SetUp empties it.
std::vector<std::string>& ScriptLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Copies the text, so the line need not outlive the call.
void ScriptLogSink(const char* line) { ScriptLogLines().emplace_back(line); }

// A 4 x 3 map: one tile layer "ground" (tile 3 flipped both ways at 1,1), a
// floor of two cells walled round, a start, and an NPC on the right.
std::string ScriptFieldMap() {
  // Cells are 16 pixels: x 24 is the middle of column 1 and x 40 that of column 2, the two floor
  // cells, and y 32 is the lower edge of row 1. The transfer test replaces the text `size 4 3` in
  // here and relies on finding it.
  return "tmap 1\nname yard\nsize 4 3\n[tileset a]\nend\n[layer ground]\ntileset a\ndata csv\n"
         "0,0,0,0\n0,3HV,0,0\n0,0,0,0\nend\n"
         "[collision]\ndata csv\n1,1,1,1\n1,0,0,1\n1,1,1,1\nend\n[objects]\n"
         "player_start 24 32\nnpc guard 40 32 talk=hi\nend\n";
}

// Runs script calls by their full names against a real RPG host whose services are in memory. The
// game state, log, function registry and Game2D host are shared by the whole process, so SetUp
// clears them and TearDown puts them back; a test that skipped this would leak into the next one.
class RpgScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    ResetGame2DLogForTest();
    ScriptLogLines().clear();
    SetGame2DLogSink(&ScriptLogSink);
    // The guard warns once per name, so names warned about in an earlier test would otherwise stay
    // silent here.
    Game2DScriptBinding::ResetModeGuardForTest();
    // Has to be read before the new hooks go in, as TearDown installs these again.
    before = Game2DScriptBinding::InstalledFamilyHooks();
    Game2DScriptBinding::FamilyHooks hooks;
    hooks.rpgRows = &RegisterRpgScriptFunctions;
    hooks.rpgBegin = &StartRpgMode;
    hooks.rpgForward = &DispatchRpgSharedFunction;
    Game2DScriptBinding::InstallFamilyHooks(hooks);
    // The second genre host stays null; these tests run the RPG host alone.
    Game2DHost::Instance().AttachGenreHosts(&host, nullptr);
    host.SetServices(&services);
  }
  void TearDown() override {
    // The mode ends while the host is still attached, then the host is detached. It is a member of
    // the fixture and dies with it, so the shared Game2D host must not keep its address.
    Game2DHost::Instance().End();
    Game2DHost::Instance().AttachGenreHosts(nullptr, nullptr);
    Game2DScriptBinding::InstallFamilyHooks(before);
    Game2DScriptBinding::ResetModeGuardForTest();
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }

  // A mistyped or unregistered name fails here, instead of passing as a default value in the
  // caller's check.
  Value Call(const std::string& fullName, const std::vector<Game2DTestArg>& args = {}) {
    bool called = false;
    Value out = CallWithScriptArgs(fullName, args, &called);
    EXPECT_TRUE(called) << fullName;
    return out;
  }
  // Takes the lines out of the log, so each check sees what was written since the last one.
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines = ScriptLogLines();
    ScriptLogLines().clear();
    return lines;
  }
  // The RPG mode with the sample database, a new game and the yard.
  void BeginField() {
    // An ASSERT in a helper ends the helper but not the calling test, which runs on without a
    // field if one of these fails.
    ASSERT_EQ(Call("Game2D.begin", {320, 240, 60, "rpg"}).number, 1);
    // The database comes before the new game, which takes its starting party from it, and the map
    // goes in last.
    host.LoadDatabase("rpg");
    std::string error;
    ASSERT_TRUE(host.NewGame(&error)) << error;
    ASSERT_TRUE(host.LoadMapText("yard", ScriptFieldMap(), {}, &error)) << error;
    // Drops the lines of the start, so a test can compare whole lists of its own lines.
    ScriptLogLines().clear();
  }

  Game2DScriptBinding::FamilyHooks before;
  // Declared before the host that points to it, so it is destroyed after the host.
  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
};

TEST_F(RpgScriptTest, TheTableRegistersItsFortySixNames) {
  const auto& table = RpgScriptHandlers::Table();
  // Adding a function to the table means raising this number. ASSERT also stops the test before
  // `front` and `back` meet an empty table.
  ASSERT_EQ(table.size(), 46u);
  Game2DScriptBinding::Registry& registry = Game2DScriptBinding::Registry::Instance();
  for (const RpgScriptFunction& entry : table) {
    // Compares the handlers themselves, so a name registered for the wrong function fails too.
    EXPECT_EQ(registry.Find(std::string(entry.object) + "." + entry.method), entry.handler) << entry.method;
  }
  EXPECT_EQ(std::string(table.front().method), "setFieldPlayer");
  EXPECT_EQ(std::string(table.back().method), "eval");
}

TEST_F(RpgScriptTest, BeginStartsTheModeAndTheGuardWarnsOncePerName) {
  // Outside the mode a function still answers in its own type: an empty text here, the number 0
  // for the tile. `facing` is called twice but leaves a single line in the log.
  ASSERT_EQ(Call("Game2D.facing").text, "");
  EXPECT_TRUE(Call("Game2D.facing").isString);
  EXPECT_EQ(Call("Game2D.playerTileX").number, 0);
  const std::string guard =
      ": この 2D のモードでは使えません（RPG の関数。Game2D.begin の 4 つ目に \"rpg\" を渡したモードで使います）\n";
  EXPECT_EQ(TakeLines(),
            (std::vector<std::string>{"[Game2D] Game2D.facing" + guard, "[Game2D] Game2D.playerTileX" + guard}));

  // Empty arguments take the defaults, 1280 x 720 at 60 steps, and the mode's name is read in any
  // case.
  EXPECT_EQ(Call("Game2D.begin", {"", "", "", "RPG"}).number, 1);
  EXPECT_EQ(Game2DHost::Instance().Mode(), kGame2DRpg);
  EXPECT_EQ(host.width(), 1280);
  EXPECT_EQ(host.height(), 720);
  EXPECT_EQ(Game2DHost::Instance().StepRate(), 60);
  EXPECT_EQ(Call("Game2D.facing").text, "down") << "the guard lets the RPG mode through";
}

TEST_F(RpgScriptTest, DatabaseProblemsAndBattleSpeed) {
  EXPECT_EQ(Call("Rpg.validate").number, 0) << "no database: the sample's \"rpg\"";
  EXPECT_EQ(host.database.name, "rpg");
  // A check without problems writes no line under its own name.
  for (const std::string& line : TakeLines()) EXPECT_EQ(line.find("Rpg.validate"), std::string::npos) << line;
  // Below the range, at the first place of an empty list and not a number: each answers an empty
  // text.
  for (const Game2DTestArg& index : std::vector<Game2DTestArg>{-1, 0, "x"}) {
    EXPECT_EQ(Call("Rpg.problem", {index}).text, "");
  }

  // The speed is held within 0 to 2: 5 is stored as 2 and -1 as 0, and a call without an argument
  // stores 0.
  const struct {
    std::vector<Game2DTestArg> args;
    int stored;
  } speeds[] = {{{5}, 2}, {{-1}, 0}, {{1}, 1}, {{}, 0}};
  for (const auto& row : speeds) {
    EXPECT_EQ(Call("Rpg.setBattleSpeed", row.args).number, 1);
    EXPECT_EQ(host.battleSpeed, row.stored);
  }
  EXPECT_EQ(Call("Rpg.setAutoBattle", {"no"}).number, 1);
  EXPECT_FALSE(host.autoBattle);
  // A missing argument means on, so this undoes the `no` above.
  Call("Rpg.setAutoBattle");
  EXPECT_TRUE(host.autoBattle);
}

TEST_F(RpgScriptTest, UiParamsWindowSkinAndMenuItems) {
  // Names are trimmed and read in any case. Values out of range are accepted but clamped: font
  // size 4 becomes 8, fade 10 becomes 3 and border 100 becomes 64. An unknown name is refused.
  const struct {
    const char* name;
    Game2DTestArg value;
    bool taken;
  } params[] = {{" Font_Size ", "4", true}, {"fade", 10, true}, {"WINDOW_BORDER", 100, true},
                {"window", " frame ", true}, {"speed", 1, false}};
  for (const auto& row : params) {
    EXPECT_EQ(Call("Rpg.setUiParam", {row.name, row.value}).number, row.taken ? 1 : 0) << row.name;
  }
  EXPECT_EQ(host.fontSize, 8);
  EXPECT_FLOAT_EQ(host.fadeSeconds, 3.0f);
  EXPECT_EQ(host.windowBorder, 64);
  EXPECT_EQ(host.windowSkin, "frame");
  // The whole list is compared, so the four accepted settings, clamped ones included, must have
  // logged nothing.
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             "[Game2D] Rpg.setUiParam: 知らない名前です（font_size・window・window_border・fade）: speed\n"}));
  EXPECT_EQ(Call("Rpg.setWindowSkin", {" skin "}).number, 1);
  EXPECT_EQ(host.windowSkin, "skin");

  const std::vector<std::string> defaults = {"item", "skill", "equip", "status", "order", "save"};
  // Commas, semicolons and separate arguments all divide the entries, which are trimmed, and empty
  // ones fall away. `, ;` leaves nothing and gives the defaults. The last row follows `save`, so
  // it shows that a call without arguments resets the list and does not keep it.
  const struct {
    std::vector<Game2DTestArg> args;
    std::vector<std::string> pages;
  } menus[] = {{{"item, skill;;save"}, {"item", "skill", "save"}},
               {{"item", " \tstatus\r\n;order"}, {"item", "status", "order"}},
               {{", ;"}, defaults},
               {{"save"}, {"save"}},
               {{}, defaults}};
  for (const auto& row : menus) {
    EXPECT_EQ(Call("Rpg.setMenuItems", row.args).number, 1);
    EXPECT_EQ(host.menuCommands, row.pages);
  }
}

TEST_F(RpgScriptTest, EvalRunsFormulasOverTheDatabaseOrTheGameState) {
  std::string formulas;
  ASSERT_TRUE(testing::ReadSampleTableText("table/rpg_formula", &formulas));
  // The services look in `files` before the sample tables, so the database loaded below gets the
  // sample's formulas plus one that refers to itself.
  services.files["table/rpg_formula"] = formulas + "loop,\"f.loop * 2\",\n";

  EXPECT_EQ(Call("Rpg.eval", {"2*3"}).number, 6) << "without a database: the game-state language";
  EXPECT_EQ(Call("Rpg.eval", {"2*"}).number, 0);
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[Game2D] Rpg.eval: 2*3 = 6\n");
  // Just the start is compared; the reason after the formula is left open.
  EXPECT_TRUE(lines[1].starts_with("[Game2D] Rpg.eval: 式を読めません: 2* ")) << lines[1];

  host.LoadDatabase("rpg");
  ScriptLogLines().clear();
  // Division by zero, an actor value with no actor, and a formula that calls itself all end as 0.
  // The self-reference must come back at all, not recurse without end.
  const struct {
    const char* text;
    double value;
  } rows[] = {{"1+2", 3}, {"1/0", 0}, {"a.atk*2", 0}, {"f.loop", 0}, {"f.potion_heal", 0}, {"(", 0}};
  for (const auto& row : rows) EXPECT_EQ(Call("Rpg.eval", {row.text}).number, row.value) << row.text;
  lines = TakeLines();
  // One line for each formula, so index 5 below is the unclosed bracket.
  ASSERT_EQ(lines.size(), std::size(rows));
  EXPECT_EQ(lines[0], "[Game2D] Rpg.eval: 1+2 = 3\n");
  EXPECT_TRUE(lines[5].starts_with("[Game2D] Rpg.eval: 式を読めません: ( ")) << lines[5];

  // Two calls in a row draw the same number, so an evaluation does not move a random stream on for
  // the next.
  const double first = Call("Rpg.eval", {"rand(0, 1000)"}).number;
  EXPECT_EQ(Call("Rpg.eval", {"rand(0, 1000)"}).number, first);
  EXPECT_EQ(Call("Rpg.eval", {"2.5*2.5"}).number, 6.25);
  EXPECT_EQ(TakeLines().back(), "[Game2D] Rpg.eval: 2.5*2.5 = 6.25\n");

  // A 40 KB formula is quoted by its start only, read or not.
  const std::string padding(40000, ' ');
  const std::string long_sum = "2*3" + padding, long_broken = "(" + padding;
  EXPECT_EQ(Call("Rpg.eval", {long_sum.c_str()}).number, 6);
  EXPECT_EQ(Call("Rpg.eval", {long_broken.c_str()}).number, 0);
  lines = TakeLines();
  ASSERT_EQ(lines.size(), 2u);
  // The quote keeps 200 characters: 3 of `2*3` and 197 spaces, then the ellipsis. The broken one
  // has 1 and 199.
  EXPECT_EQ(lines[0], "[Game2D] Rpg.eval: 2*3" + std::string(197, ' ') + "… = 6\n");
  EXPECT_TRUE(lines[1].starts_with("[Game2D] Rpg.eval: 式を読めません: (" + std::string(199, ' ') + "… "))
      << lines[1].substr(0, 300);
  // A bound on the whole line, reason included, so the error text cannot bring the long formula
  // back in.
  EXPECT_LT(lines[1].size(), 600u);
}

TEST_F(RpgScriptTest, FieldTilesLayersAndParameters) {
  BeginField();
  EXPECT_EQ(Call("Game2D.mapName").text, "yard");
  EXPECT_EQ(Call("Game2D.mapWidth").number, 4);
  EXPECT_EQ(Call("Game2D.tileWidth").number, 16);
  EXPECT_EQ(Call("Game2D.getTile", {"ground", 1, 1}).number, 3) << "the number without its flips";
  EXPECT_EQ(Call("Game2D.getTile", {"collision", 0, 0}).number, 1);

  // A layer goes by name or by number, and a tile is a number with at most one H and one V after
  // it, in either case. H sets bit 30 and V bit 31, so `12hV` is 12 with both. Doubled or leading
  // letters and 70000 are refused. Collision cells take `#` as 1, or a number up to 255.
  const struct {
    const char* layer;
    Game2DTestArg tile;
    bool written;
    std::uint32_t cell;
  } tiles[] = {
      {"0", "12hV", true, 12u | (1u << 30) | (1u << 31)},
      {"ground", " 7v ", true, 7u | (1u << 31)},
      {"ground", "12HH", false, 0},
      {"ground", "H12", false, 0},
      {"ground", "70000", false, 0},
      {"collision", "#", true, 1},
      {"collision", 255, true, 255},
      {"collision", 256, false, 0},
      {"collision", "##", false, 0},
  };
  for (const auto& row : tiles) {
    const std::int32_t layer = host.LayerIndex(row.layer);
    // Both copies of the cell are emptied first, so a refused write has to read 0 and not the
    // value of the row before.
    host.world.SetTile(layer, 2, 1, 0);
    host.map.SetCell(layer, 2, 1, 0);
    TakeLines();
    EXPECT_EQ(Call("Game2D.setTile", {row.layer, 2, 1, row.tile}).number, row.written ? 1 : 0) << row.layer;
    EXPECT_EQ(static_cast<std::uint32_t>(host.world.TileAt(layer, 2, 1)), row.cell) << row.layer;
    // The world and the drawn map each hold the cell; a write that reached one alone would show a
    // tile that differs from the one the rules use.
    EXPECT_EQ(host.map.CellAt(layer, 2, 1), row.cell) << "the drawn map follows";
    const std::vector<std::string> lines = TakeLines();
    EXPECT_EQ(lines.size(), row.written ? 0u : 1u) << row.layer;
    // Guards `lines[0]`, as the size check above does not stop the test when it fails.
    if (!row.written && !lines.empty()) {
      EXPECT_EQ(lines[0], "[Game2D] Game2D.setTile: タイルの番号を読めません: " + row.tile.value.ToString() + "\n");
    }
  }
  EXPECT_EQ(Call("Game2D.getTile", {"ground", 2, 1}).number, 0);
  EXPECT_EQ(Call("Game2D.setTile", {"collision", 2, 1, "#"}).number, 1);
  // Takes pixels: 40 / 16 is column 2 and 24 / 16 is row 1, the cell just written.
  EXPECT_EQ(Call("Game2D.collisionAt", {40, 24}).number, 1);
  EXPECT_EQ(Call("Game2D.setTile", {"ground", 9, 1, "1"}).number, 0) << "outside the map, no line";
  EXPECT_EQ(Call("Game2D.setTile", {"roof", 1, 1, "1"}).number, 0);
  // One line for the two refused calls: an unknown layer is reported, a cell outside the map is
  // not.
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Game2D] Game2D.setTile: 層がありません: roof\n"}));

  // Collision can be read and written as a layer but is not drawn, so it cannot be shown or
  // hidden.
  EXPECT_EQ(Call("Game2D.setLayerVisible", {"collision"}).number, 0);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Game2D] Game2D.setLayerVisible: 層がありません: collision\n"}));
  EXPECT_EQ(Call("Game2D.setLayerVisible", {"0", "false"}).number, 1);
  EXPECT_FALSE(host.map.layers[0].visible);
  // Alpha is clamped to 0 to 1 and the call still succeeds: 7 is stored as 1, and -1 below as 0.
  EXPECT_EQ(Call("Game2D.setLayerAlpha", {"ground", 7}).number, 1);
  EXPECT_FLOAT_EQ(host.map.layers[0].alpha, 1.0f);
  Call("Game2D.setLayerAlpha", {"ground", -1});
  EXPECT_FLOAT_EQ(host.map.layers[0].alpha, 0.0f);

  // Spaces inside the value are dropped and its case is lowered, so `G R I D` reads back as
  // `grid`.
  EXPECT_EQ(Call("Game2D.setFieldParam", {"move", "G R I D"}).number, 1);
  EXPECT_EQ(Call("Game2D.fieldParam", {" MOVE "}).text, "grid");
  EXPECT_EQ(Call("Game2D.setFieldParam", {" Walk_Speed", 0}).number, 0);
  // The line quotes the name as the script wrote it, leading space and capitals included.
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             "[Game2D] Game2D.setFieldParam: 知らない名前か読めない値です:  Walk_Speed = 0\n"}));
  // 7 is cut to 3, and the value is read back as text.
  Call("Game2D.setFieldParam", {"follow", 7});
  EXPECT_EQ(Call("Game2D.fieldParam", {"follow"}).text, "3");
  Call("Game2D.setFieldParam", {"encounter", 0});
  EXPECT_FALSE(host.world.encounters.enabled);
  EXPECT_EQ(Call("Game2D.fieldParam", {"nothing"}).text, "");
}

TEST_F(RpgScriptTest, FieldPlayerNpcsSeedAndEvents) {
  BeginField();
  EXPECT_EQ(Call("Game2D.playerTileX").number, 1);
  // A bad direction does not stop the move: the call answers 1 and leaves a line.
  EXPECT_EQ(Call("Game2D.setPlayerTile", {2, 1, "sideways"}).number, 1) << "moves with the old facing";
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Game2D] Game2D.setPlayerTile: 知らない向きです: sideways\n"}));
  EXPECT_EQ(Call("Game2D.facing").text, "down");
  EXPECT_EQ(Call("Game2D.setPlayerTile", {1, 1, " L e f t "}).number, 1);
  EXPECT_EQ(Call("Game2D.facing").text, "left");
  // Left is 1 in the saved state, which has to follow the field for the position to be kept.
  EXPECT_EQ(rpg::RpgState::Instance().facing, 1) << "the state follows";
  EXPECT_EQ(rpg::RpgState::Instance().mapName, "yard");
  // Row 7 lies below the map's three rows, so the player stays where it was.
  EXPECT_EQ(Call("Game2D.setPlayerTile", {0, 7}).number, 0);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{"[Game2D] Game2D.setPlayerTile: そのマスには立てません\n"}));

  EXPECT_EQ(Call("Game2D.npcVisible", {"guard", "no"}).number, 1);
  EXPECT_EQ(Call("Game2D.npcVisible", {"nobody"}).number, 0);
  // The key is trimmed and read in any case; an unknown one such as `fly` is refused even for an
  // NPC that exists.
  EXPECT_EQ(Call("Game2D.setNpc", {"guard", " DIR ", "up"}).number, 1);
  EXPECT_EQ(Call("Game2D.setNpc", {"guard", "fly", "1"}).number, 0);
  EXPECT_EQ(TakeLines(), (std::vector<std::string>{
                             "[Game2D] Game2D.npcVisible: NPC がありません: nobody\n",
                             "[Game2D] Game2D.setNpc: NPC が無いか、知らない key・読めない値です: guard fly\n"}));
  EXPECT_EQ(Call("Game2D.setFieldPlayer", {"nobody"}).number, 0);
  // The id is trimmed before the look-up, and an actor that is not known is refused.
  EXPECT_EQ(Call("Game2D.setFieldPlayer", {" mage "}).number, 1);
  EXPECT_EQ(host.playerActor, "mage");

  // The seed is |x| truncated; what no 64-bit value holds seeds 0.
  const struct {
    double seed;
    std::uint64_t like;
  } seeds[] = {{-5, 5},
               {5.9, 5},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {-std::numeric_limits<double>::infinity(), 0},
               {18446744073709551616.0, 0},
               {9007199254740992.0, 9007199254740992u}};
  // The expected state comes from a second generator seeded with the plain integer: -5 and 5.9
  // must both match seed 5. The value 2^64 is one more than 64 bits can hold and falls to 0, while
  // 2^53 is kept exactly.
  for (const auto& row : seeds) {
    Call("Game2D.setSeed", {row.seed});
    Pcg32 expected;
    expected.Seed(row.like);
    EXPECT_EQ(host.world.rng.state, expected.state) << row.seed;
    // The increment is the same in every row; the seed shows in the state alone.
    EXPECT_EQ(host.world.rng.increment, 0xb47c73972972b7b7ULL);
  }

  EXPECT_EQ(Call("Game2D.on", {"ring", "flag rung"}).number, 1);
  Call("Game2D.pushEvent", {"ring", 0});
  // Keeps `back` from being called on an empty queue.
  ASSERT_FALSE(host.world.events.empty());
  EXPECT_EQ(host.world.events.back().name, "ring");
  // The 0 in the call is the blocking flag.
  EXPECT_FALSE(host.world.events.back().blocking);
  // No argument removes the margin, while an explicit 0 sets one of no width, so zero and none
  // must be kept apart.
  Call("Game2D.setActiveMargin");
  EXPECT_FALSE(host.world.activeMargin);
  Call("Game2D.setActiveMargin", {0});
  EXPECT_TRUE(host.world.activeMargin);
  Call("Game2D.setAutoPilot");
  EXPECT_TRUE(host.world.autoPilot.on);
  EXPECT_EQ(Call("Game2D.setActorAnims", {"guard", "walk"}).number, 0);
  EXPECT_EQ(TakeLines().back(),
            "[Game2D] Game2D.setActorAnims: RPG のモードでは \"player\" だけ（NPC はマップの sprite=）\n");
  // A height of 0 gives no area, so no bounds are set.
  Call("Game2D.setCameraBounds", {0, 0, 64, 0});
  EXPECT_FALSE(host.cameraBoundsSet);
}

// Each map brings its own background colour: one the script loads, and one
// the field goes to by itself through a transfer; a colour the script sets
// stands until the next map comes in.
TEST_F(RpgScriptTest, ATransferShowsTheNewMapsOwnColour) {
  BeginField();
  std::string yard = ScriptFieldMap();
  // The 8 is the length of `size 4 3`; the colour goes on a line of its own right after it. The 14
  // below is the length of the colour text.
  yard.replace(yard.find("size 4 3"), 8, "size 4 3\ncolor 0x102030");
  std::string cellar = yard;
  cellar.replace(cellar.find("color 0x102030"), 14, "color 0x405060");
  // loadMap finds a map by its name under `game2d/map/`, so both are stored there, the second for
  // the transfer.
  services.files["game2d/map/yard"] = yard;
  services.files["game2d/map/cellar"] = cellar;
  ASSERT_EQ(Call("Game2D.loadMap", {"yard"}).number, 1);
  Game2DHost& game = Game2DHost::Instance();
  // The map writes red, green, blue, while the clear colour keeps red in the lowest byte under a
  // full alpha: 0x102030 becomes 0xFF302010.
  EXPECT_EQ(game.ClearColor(), 0xFF302010u);
  game.SetClearColor(0xFF000000u);
  game.StepRpgMode(1, 1.0 / 60, false);
  EXPECT_EQ(game.ClearColor(), 0xFF000000u) << "the script's colour stands on the same map";
  // Without a fade the transfer is done within the single step below.
  host.fadeSeconds = 0;
  // Queued straight in the world, as the field does it, so that no script call takes part in the
  // change of map.
  host.world.transfers.push_back(rpg::FieldTransfer{"cellar", {}, 0, false, {}});
  game.StepRpgMode(1, 1.0 / 60, false);
  ASSERT_EQ(host.currentMap, "cellar");
  EXPECT_EQ(game.ClearColor(), 0xFF605040u);
}

TEST_F(RpgScriptTest, GoldItemsAndTheParty) {
  host.LoadDatabase("rpg");
  rpg::RpgState& state = rpg::RpgState::Instance();
  state.gold = 50;
  // A payment larger than the purse is refused whole: the 50 stay, and are not cut to 0.
  EXPECT_EQ(Call("Rpg.addGold", {-100}).number, 0);
  EXPECT_EQ(Call("Rpg.gold").number, 50);
  state.gold = 0;
  EXPECT_EQ(Call("Rpg.addGold", {10000000, "show"}).number, 1) << "shown only outside a run";
  // Gold stops at 9999999, though the call still answers 1.
  EXPECT_EQ(state.gold, 9999999);

  // An item the tables do not know is still put in the bag, with a line in the log.
  EXPECT_EQ(Call("Rpg.addItem", {" rock ", 2}).number, 1);
  EXPECT_EQ(Call("Rpg.itemCount", {"rock"}).number, 2);
  EXPECT_EQ(TakeLines().back(), "[Game2D] Rpg.addItem: 道具・装備が表にありません: rock\n");
  // Taking 3 of the 2 held is refused.
  EXPECT_EQ(Call("Rpg.addItem", {"rock", -3}).number, 0);

  // max_party is 4 in the sample: with four in the order a new actor joins
  // the actors only.
  EXPECT_EQ(Call("Rpg.join", {"hero"}).number, 1);
  // Joining again is not an error for a member already there.
  EXPECT_EQ(Call("Rpg.join", {"hero"}).number, 1);
  // Fills the order by hand; x1 to x3 have no actor records, which the leave below depends on.
  state.party = {"hero", "x1", "x2", "x3"};
  EXPECT_EQ(Call("Rpg.join", {" mage "}).number, 1);
  EXPECT_NE(state.FindActor("mage"), nullptr);
  EXPECT_FALSE(state.InParty("mage"));
  EXPECT_EQ(Call("Rpg.partySize").number, 4);
  EXPECT_EQ(Call("Rpg.join", {" ghost "}).number, 0);
  EXPECT_EQ(TakeLines().back(), "[Game2D] Rpg.join: 仲間に入れられません:  ghost \n");

  // Places count from 0, so 4 is one past the last of four.
  EXPECT_EQ(Call("Rpg.member", {4}).text, "");
  EXPECT_EQ(Call("Rpg.member", {1}).text, "x1");
  // Swapping a place with itself counts as done, but a place outside the order is refused.
  EXPECT_EQ(Call("Rpg.swap", {1, 1}).number, 1);
  EXPECT_EQ(Call("Rpg.swap", {0, 3}).number, 1);
  EXPECT_EQ(Call("Rpg.member", {0}).text, "x3");
  EXPECT_EQ(Call("Rpg.swap", {0, 4}).number, 0);
  EXPECT_EQ(Call("Rpg.leave", {"x1"}).number, 0) << "no actor state";
  EXPECT_FALSE(state.InParty("x1")) << "but out of the order";
}

TEST_F(RpgScriptTest, ActorsHpParamsEquipmentAndStates) {
  host.LoadDatabase("rpg");
  std::string error;
  ASSERT_TRUE(host.NewGame(&error)) << error;
  rpg::RpgState& state = rpg::RpgState::Instance();
  // Points into the roster and is used to the end of the test, so no call added here may let an
  // actor join or leave.
  rpg::RpgActorState* hero = state.FindActor("hero");
  ASSERT_NE(hero, nullptr);

  // Reaching 0 adds the `dead` state, but raising HP afterwards does not take it away; recoverAll
  // further down does.
  EXPECT_EQ(Call("Rpg.setHp", {"hero", 0}).number, 1);
  EXPECT_TRUE(hero->HasState("dead"));
  EXPECT_EQ(Call("Rpg.setHp", {"hero", 5}).number, 1);
  EXPECT_EQ(Call("Rpg.hp", {"hero"}).number, 5);
  EXPECT_TRUE(hero->HasState("dead")) << "a positive value leaves it";
  Call("Rpg.setHp", {"hero", 100000});
  // The value is cut to the actor's current maximum.
  EXPECT_EQ(hero->hp, rpg::ActorMaxHp(host.database, *hero));
  EXPECT_EQ(Call("Rpg.setHp", {"nobody", 5}).number, 0);

  // Written straight to the record to show that the parameter is read from it at each call.
  hero->level = 7;
  EXPECT_EQ(Call("Rpg.param", {"hero", " LV "}).number, 7);
  EXPECT_EQ(Call("Rpg.param", {"hero", "hp_now"}).number, hero->hp);
  EXPECT_GT(Call("Rpg.param", {"hero", "atk"}).number, 0);
  EXPECT_EQ(Call("Rpg.param", {"hero", "luck?"}).number, 0);

  ASSERT_EQ(hero->EquippedItem("weapon"), "sword");
  const std::int32_t swords = state.ItemCount("sword");
  // An empty item takes the slot's gear off. The slot name is trimmed and read in any case.
  EXPECT_EQ(Call("Rpg.equip", {"hero", " Weapon ", ""}).number, 1);
  EXPECT_EQ(hero->EquippedItem("weapon"), "");
  EXPECT_EQ(state.ItemCount("sword"), swords + 1) << "back in the bag";
  EXPECT_EQ(Call("Rpg.equip", {"hero", "weapon", "staff"}).number, 0);
  EXPECT_EQ(TakeLines().back(), "[Game2D] Rpg.equip: 装備できません: hero weapon staff\n");

  // Recovery reaches actors outside the party too; the same steps counter
  // draws the same turns.
  rpg::RpgActorState* mage = state.FindActor("mage");
  ASSERT_NE(mage, nullptr);
  // Removes the mage from the order alone; the record stays, so the pointer taken above remains
  // good.
  std::erase(state.party, std::string("mage"));
  mage->hp = 1;
  EXPECT_EQ(Call("Rpg.recoverAll").number, 1);
  EXPECT_FALSE(hero->HasState("dead"));
  EXPECT_EQ(mage->hp, rpg::ActorMaxHp(host.database, *mage));
  state.steps = 12;
  ASSERT_EQ(Call("Rpg.addState", {"hero", "sleep"}).number, 1);
  const std::int32_t turns = hero->states.back().turns;
  // Cleared so that the second call adds the state anew and `back` is its own entry, not the one
  // from before.
  hero->states.clear();
  Call("Rpg.addState", {"hero", "sleep"});
  EXPECT_EQ(hero->states.back().turns, turns);
  EXPECT_EQ(Call("Rpg.addState", {"hero", "nothing"}).number, 0);

  EXPECT_EQ(Call("Rpg.learn", {"hero", "nothing"}).number, 0);
  EXPECT_EQ(TakeLines().back(), "[Game2D] Rpg.learn: 仲間か技が表にありません: hero nothing\n");
  EXPECT_GE(Call("Rpg.gainExp", {"hero", 0}).number, 0);
  // A name is stored with its spaces, unlike the ids, which are trimmed.
  EXPECT_EQ(Call("Rpg.rename", {"hero", " Al "}).number, 1);
  EXPECT_EQ(hero->name, " Al ");
}

TEST_F(RpgScriptTest, FieldStartInnAndScenes) {
  rpg::RpgState& state = rpg::RpgState::Instance();
  EXPECT_EQ(Call("Rpg.fieldMap").text, "") << "no database is loaded here";
  host.LoadDatabase("rpg");
  // The state has no map yet, so the start comes from the system table.
  EXPECT_EQ(Call("Rpg.fieldMap").text, "town");
  EXPECT_EQ(Call("Rpg.fieldEntry").text, "start");
  // Once the state names a map, both answers come from the state, and the table's entry is not
  // mixed in.
  state.mapName = "field";
  EXPECT_EQ(Call("Rpg.fieldMap").text, "field");
  EXPECT_EQ(Call("Rpg.fieldEntry").text, "") << "the state's entry, even empty";
  EXPECT_EQ(Call("Rpg.setInn", {" town ", " inn "}).number, 1);
  EXPECT_EQ(state.innMap, "town");
  EXPECT_EQ(state.innEntry, "inn");

  EXPECT_EQ(Call("Rpg.shop", {"no_such_shop"}).number, 0);
}

}  // namespace
}  // namespace torvex::game2d
