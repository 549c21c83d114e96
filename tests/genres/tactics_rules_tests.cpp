// The tactics battle rules over in-memory tables and maps: the rules
// board, battle set-up (map units, deploy points and the party, levels and
// ranges, the battle's stream), battle events with their once and
// condition rules and effects, the phase start, victory and defeat, and the
// party's write-back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tacdb/tac_battle_map_check.h"
#include "runtime/genres/tactics/tactics_rules.h"
#include "tests/genres/tac_test_load.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;
using TacRulesTables = std::map<std::string, std::string>;

// The rows in the tests are written against these column orders, so a column added or moved here
// means changing every row below.
const char* const kTacRulesUnitHeader = "id,name,side,actor,class,lv,move,movetype,attack,skills,ai,leader,boss\n";
const char* const kTacRulesBattleHeader =
    "id,map,win,win_arg,lose,lose_arg,max_turns,deploy,deploy_fixed,heal_after,zoc\n";
const char* const kTacRulesEventHeader = "id,battle,when,arg,cond,do,units,text,once\n";

// A unit object standing in cell (cx, cy) of a 16-pixel map.
MapObject2D TacRulesObject(const char* kind, const std::string& name, std::int32_t cx, std::int32_t cy,
                           std::vector<std::pair<std::string, std::string>> properties = {}) {
  // An object's y is the bottom edge of its cell, hence cy + 1: cell (2, 2) gives x 32 and y 48.
  // Using cy alone would place the unit one row too high.
  MapObject2D object;
  object.kind = kind;
  object.kindId = MapObjectKindFromName(kind);
  object.name = name;
  object.x = static_cast<float>(cx * 16);
  object.y = static_cast<float>((cy + 1) * 16);
  object.properties = std::move(properties);
  return object;
}

// An area object covering the pixel rectangle.
MapObject2D TacRulesArea(const char* kind, const std::string& name, float x, float y, float w, float h,
                         std::vector<std::pair<std::string, std::string>> properties = {}) {
  // Takes over kind, name and properties and then sets the position again, because an area is
  // given by its top left corner and not by the bottom of a cell.
  MapObject2D object = TacRulesObject(kind, name, 0, 0, std::move(properties));
  object.x = x;
  object.y = y;
  object.w = w;
  object.h = h;
  return object;
}

// ref points at board, and the condition callback captures this, so board must be declared before
// ref and a fixture must not be copied.
struct TacRulesFixture {
  TacLoad load;
  TacticsBoard2D board;
  TacticsBoardRef ref{&board};
  TacticsBattleState state;
  TacticsRules rules;
  TacFiredList fired;
  // 8 columns by 6 rows, open but for the hill cells (2, 2) and (3, 2).
  TileMap2D map = testing::TacticsAsciiMap({"........", "........", "..^^....", "........", "........", "........"});
  rpg::RpgState party;
  /// Condition texts asked, and the ones that hold.
  std::vector<std::string> asked;
  std::vector<std::string> holding;

  explicit TacRulesFixture(const TacRulesTables& tables) : load(tables) {
    rules.database = &load.db;
    // Every text asked is recorded, so a test can check which conditions were read as well as what
    // they answered.
    rules.condition = [this](const std::string& text) {
      asked.push_back(text);
      return std::find(holding.begin(), holding.end(), text) != holding.end();
    };
  }
  bool Start(const std::vector<std::string>& members = {}, std::string* error = nullptr,
             const std::string& battle = "b1") {
    // Takes the message when the caller did not ask for one.
    std::string ignored;
    return rules.StartBattle(battle, map, members, ref, state, error != nullptr ? error : &ignored);
  }
  // An unknown name is reported as a failure and answered with unit 0, instead of indexing with
  // -1.
  const BoardUnit& Unit(const std::string& name) {
    const std::int32_t index = board.FindUnit(name);
    EXPECT_GE(index, 0) << name;
    return board.Units()[static_cast<std::size_t>(index < 0 ? 0 : index)];
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const BoardUnit& unit : board.Units()) names.push_back(unit.name);
    return names;
  }
  std::vector<std::string> FiredNames() const {
    std::vector<std::string> names;
    for (const TacFiredEvent& event : fired) names.push_back(event.name);
    return names;
  }
  // Enters the actor in the records and in the marching order. The rules see neither until a test
  // sets rules.party.
  void AddActor(const std::string& id, std::int32_t hp) {
    rpg::RpgActorState actor;
    actor.id = id;
    actor.hp = hp;
    party.actors.push_back(actor);
    party.party.push_back(id);
  }
};

// The rules work on the board through an interface; changes made through it must reach the real
// board.
TEST(TacticsRulesBoard, ForwardsToTheBoardAndResetKeepsItsOwnLists) {
  TacticsBoard2D board;
  testing::TacticsStandardTables(&board);
  std::string error;
  ASSERT_TRUE(board.SetMap(testing::TacticsAsciiMap({"...", "..."}), &error));
  TacticsBoardRef ref(&board);
  ITacticsRulesBoard& rules = ref;
  BoardUnit unit;
  unit.name = "p";
  ASSERT_EQ(rules.AddUnit(unit), 0);
  // A change through the writable list shows through the read-only one.
  rules.Units()[0].hp = 7;
  EXPECT_EQ(static_cast<const ITacticsRulesBoard&>(rules).Units()[0].hp, 7);
  // The arguments are the board's own lists. Reset must not empty them before it has read them, or
  // the three move types and three terrains checked below would be lost.
  rules.Reset(board.MoveTypes(), board.Terrains(), true);
  EXPECT_EQ(board.MoveTypes().size(), 3u);
  EXPECT_EQ(board.Terrains().size(), 3u);
  // The rest does go: the map, the units and the old zone of control setting.
  EXPECT_EQ(board.Width(), 0);
  EXPECT_TRUE(board.Units().empty());
  EXPECT_TRUE(board.ZocDefault());
  // Filled beforehand to show that popping from an empty queue returns false and leaves the
  // caller's event as it was.
  BoardEvent event{"kept", 4};
  EXPECT_FALSE(rules.PopEvent(&event));
  EXPECT_EQ(event.text, "kept");
  EXPECT_EQ(event.unit, 4);
}

TEST(TacticsRulesSetUp, UnknownBattleLeavesTheBoardAndBadObjectsAreDropped) {
  TacRulesFixture f(TacRulesTables{
      {"tac_terrain", "id,name,char,cost_default\nplain,,.,1\nwall,,^,0\n"},
      {"tac_unit", std::string(kTacRulesUnitHeader) + "orc,,enemy,,,1,5,,,,,,\n"},
      {"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,0,,1,\n"}});
  // The board is filled first, so that a refused start can be seen to leave the map and the unit
  // in place.
  ASSERT_TRUE(f.board.SetMap(f.map, nullptr));
  BoardUnit keep;
  keep.name = "keep";
  ASSERT_EQ(f.board.AddUnit(keep), 0);
  std::string error;
  // The battle is looked up before anything is cleared: board and state stay as they were.
  EXPECT_FALSE(f.Start({}, &error, "b9"));
  EXPECT_EQ(error, "battle 'b9' is not in tac_battle");
  EXPECT_EQ(f.Names(), std::vector<std::string>{"keep"});
  EXPECT_EQ(f.board.Width(), 8);
  EXPECT_EQ(f.state.battle, "");

  // An unknown type, a cell off the map and a hill cell are passed over;
  // the rest is placed and the battle starts.
  f.map.objects = {TacRulesObject("unit", "ghost", 1, 1), TacRulesObject("unit", "o1", 20, 1, {{"unit", "orc"}}),
                   TacRulesObject("unit", "o2", 2, 2, {{"unit", "orc"}}),
                   TacRulesObject("unit", "o3", 5, 1, {{"unit", "orc"}})};
  ASSERT_TRUE(f.Start({}, &error));
  // Only o3 is left: o1 lies at column 20 of 8, o2 stands on a hill cell that costs 0 and so
  // cannot be entered, and ghost has no row in tac_unit.
  EXPECT_EQ(f.Names(), std::vector<std::string>{"o3"});
  EXPECT_EQ(f.state.battle, "b1");
  EXPECT_EQ(f.state.prefix, "tac");
  ASSERT_EQ(f.state.units.size(), 1u);
  // Setting up leaves nothing in the board's event queue for the first phase to trip over.
  EXPECT_EQ(f.board.PendingEvents(), 0u);
}

// The check and the start treat the same bad data differently: the check lists every problem,
// while the start places what it can.
TEST(TacticsRulesSetUp, TheMapCheckReportsBadSettingsAndTheRestIsPlaced) {
  TacRulesFixture f(TacRulesTables{
      {"tac_unit", std::string(kTacRulesUnitHeader) + "orc,,enemy,,,1,5,,,,,,\n"},
      {"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,3,,1,\n"},
      {"tac_event", std::string(kTacRulesEventHeader) + "far,b1,turn,1,,spawn,\"orc@20,1;orc@1,1\",,1\n"}});
  // ghost has no unit property, so its name is taken as its type, which is what the first message
  // reports.
  f.map.objects = {TacRulesObject("unit", "ghost", 1, 1), TacRulesObject("unit", "o1", 5, 1, {{"unit", "orc"}}),
                   TacRulesObject("deploy", "", 0, 5)};
  std::vector<TableProblem> problems;
  // The return value is the number of problems added to the list.
  EXPECT_EQ(CheckBattleMap(f.load.db, "b1", f.map, &problems), 4);
  EXPECT_EQ(testing::FormattedProblems(problems),
            (std::vector<std::string>{
                "tac_battle.txt 2 行目 map 列: マップ m のユニット ghost の型 'ghost' が tac_unit にありません",
                "tac_battle.txt 2 行目 deploy 列: マップ m の出撃の点（deploy）が 1 個で、deploy=3 より少ない",
                "tac_event.txt 2 行目 units 列: マップ m の盤の外のマスです（'orc@20,1'）",
                "tac_terrain.txt char 列: マップ m の地形の字 '^' が表にありません（平地と同じに扱います）"}));
  // There is one deploy point for two members, so the first one gets it and the mage stays out.
  ASSERT_TRUE(f.Start({"hero", "mage"}));
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"o1", "hero"}));
  // The event is for turn 1, so its spawns happen in the first phase start.
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  // The cell off the board gives the nearest free cell inside.
  EXPECT_EQ(std::make_tuple(f.Unit("orc_1").x, f.Unit("orc_1").y, f.Unit("orc_1").state), std::make_tuple(7, 1, 1));
  // The numbers follow the order in the event's list, and this cell was free because ghost was not
  // placed.
  EXPECT_EQ(std::make_tuple(f.Unit("orc_2").x, f.Unit("orc_2").y), std::make_tuple(1, 1));
}

// The fixed list names mage twice and then ghost, who is not in the party. The second mage and
// ghost use up no deploy point, and the party then follows in its own order.
TEST(TacticsRulesSetUp, DeployPointsTakeTheFixedListThenTheParty) {
  // The map has a knight called mage, so the deployed mage must get another name, mage_p. The
  // second type is tied to the actor hero.
  const std::string units = std::string(kTacRulesUnitHeader) + "knight,,player,,,1,5,,,,,,\n"
                            "herotype,,player,hero,,4,5,,,,,,\n";
  struct Case {
    std::int32_t deploy;
    bool heroOnMap;
    std::vector<std::pair<std::string, std::int32_t>> placed;  // name, column, after the map's units
  };
  // Sorted points: column 1 (order 1), 0 (order 2), 3 (order 999), 2 (no
  // order), 4 (the largest order, whose key needs 64 bits).
  for (const Case& c : std::vector<Case>{
           {0, false, {{"mage_p", 1}, {"hero", 0}, {"cleric", 3}, {"dwarf", 2}, {"elf", 4}}},
           {1, false, {{"mage_p", 1}}},
           {0, true, {{"mage_p", 1}, {"cleric", 0}, {"dwarf", 3}, {"elf", 2}}}}) {
    TacRulesFixture f(TacRulesTables{
        {"tac_unit", units},
        {"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0," + std::to_string(c.deploy) +
                           ",mage;mage;ghost,1,\n"}});
    // The order is read with the spaces around it removed. A point without one comes after every
    // ordinary number, 999 included.
    f.map.objects = {TacRulesObject("deploy", "", 0, 5, {{"order", "2"}}),
                     TacRulesObject("deploy", "", 1, 5, {{"order", " 1 "}}),
                     TacRulesObject("deploy", "", 2, 5),
                     TacRulesObject("deploy", "", 3, 5, {{"order", "999"}}),
                     TacRulesObject("deploy", "", 4, 5, {{"order", "2147483647"}}),
                     TacRulesObject("unit", "mage", 7, 0, {{"unit", "knight"}})};
    // This unit is the actor hero under another name. Hero then stands on the map already and is
    // not deployed a second time.
    if (c.heroOnMap) f.map.objects.push_back(TacRulesObject("unit", "lead", 6, 0, {{"unit", "herotype"}}));
    ASSERT_TRUE(f.Start({"hero", "mage", "cleric", "dwarf", "elf"}));
    // Map units are added before the deployed ones, so the deployed ones start at this index.
    const std::size_t mapUnits = c.heroOnMap ? 2 : 1;
    ASSERT_EQ(f.board.Units().size(), mapUnits + c.placed.size()) << c.deploy;
    for (std::size_t i = 0; i < c.placed.size(); ++i) {
      const BoardUnit& unit = f.board.Units()[mapUnits + i];
      // Deployed units belong to the player's side 0 and face up, and all of these points are in
      // row 5.
      EXPECT_EQ(std::make_tuple(unit.name, unit.x, unit.y, unit.side, unit.facing),
                std::make_tuple(c.placed[i].first, c.placed[i].second, 5, 0, static_cast<std::int32_t>(kFaceUp)));
    }
    if (!c.heroOnMap && c.deploy == 0) {
      // The actor's unit type gives the deployed hero its type and level.
      EXPECT_EQ(f.Unit("hero").type, "herotype");
      // An actor without a unit type uses its own id as the type.
      EXPECT_EQ(f.Unit("cleric").type, "cleric");
    }
  }
}

// One object per property, each with the value that is easiest to misread.
TEST(TacticsRulesSetUp, UnitObjectsReadTheirProperties) {
  TacRulesFixture f(TacRulesTables{
      {"tac_unit", std::string(kTacRulesUnitHeader) + "orc,,enemy,,,2,5,,,,charge,,\nknight,,player,,,1,5,,,,,,\n"},
      {"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,0,,1,\n"}});
  // A map without a tile size falls back to 16 pixels; dividing by 0 would place no object at all.
  f.map.tileWidth = 0;
  f.map.tileHeight = 0;
  f.map.objects = {TacRulesObject("unit", "w3", 0, 0, {{"unit", "orc"}, {"spawn", "3"}}),
                   TacRulesObject("unit", "wc", 1, 0, {{"unit", "orc"}, {"when", "flag"}}),
                   TacRulesObject("unit", "on", 2, 0, {{"unit", "orc"}, {"when", ""}, {"spawn", "0"}}),
                   TacRulesObject("unit", "pk", 3, 0, {{"unit", "knight"}, {"ai", "charge"}}),
                   TacRulesObject("unit", "g", 4, 0, {{"unit", "orc"}, {"ai", "Guard"}, {"dir", "left"}, {"range", "3"}}),
                   TacRulesObject("unit", "gp", 5, 0, {{"unit", "orc"}, {"ai", "guard"}, {"guard", "1,1"}}),
                   TacRulesObject("unit", "al", 6, 1, {{"unit", "orc"}, {"side", "Ally"}, {"ai", "defend"}})};
  ASSERT_TRUE(f.Start());
  EXPECT_EQ(f.rules.tileWidth, 16);
  EXPECT_EQ(f.rules.tileHeight, 16);
  // State 2 is a unit that is known but not yet on the board; it waits for turn 3.
  EXPECT_EQ(std::make_tuple(f.Unit("w3").state, f.Unit("w3").spawnTurn), std::make_tuple(2, 3));
  EXPECT_EQ(std::make_tuple(f.Unit("wc").state, f.Unit("wc").spawnCondition), std::make_tuple(2, std::string("flag")));
  // A condition is asked already at set-up. It does not hold here, so the unit waits; the other
  // objects ask for nothing.
  EXPECT_EQ(f.asked, std::vector<std::string>{"flag"});
  // An empty condition and a spawn turn of 0 both mean there is no delay.
  EXPECT_EQ(f.Unit("on").state, kUnitOnBoard);
  // The ai property is ignored for a unit on the player's side.
  EXPECT_EQ(f.Unit("pk").behaviour, "");
  // The word is read without regard to case, and a guard without a cell of its own guards the one
  // it stands on, here (4, 0).
  EXPECT_EQ(std::make_tuple(f.Unit("g").behaviour, f.Unit("g").guardX, f.Unit("g").guardY, f.Unit("g").facing,
                            f.Unit("g").aiRange),
            std::make_tuple(std::string("guard"), 4, 0, static_cast<std::int32_t>(kFaceLeft), 3));
  // With a cell given, the unit stands at (5, 0) but guards (1, 1).
  EXPECT_EQ(std::make_tuple(f.Unit("gp").guardX, f.Unit("gp").guardY), std::make_tuple(1, 1));
  // An unreadable ai word keeps the definition's.
  EXPECT_EQ(std::make_tuple(f.Unit("al").side, f.Unit("al").x, f.Unit("al").y, f.Unit("al").behaviour),
            std::make_tuple(2, 6, 1, std::string("charge")));
  // Units that still wait have a record in the state as well.
  EXPECT_EQ(f.state.units.size(), 7u);
}

// Maximum HP in class war is 10 plus 2.5 for every level above 1, rounded down: 10 at level 1, 15
// at 3, 20 at 5 and 25 at 7. MP stays at 3.
TacRulesTables TacRulesRpgTables(const std::string& units, const std::string& battles) {
  return {{"tac_param", "id,name,short,max\nhp,,,9999\nmp,,,999\n"},
          {"tac_class", "id,name,exp_curve,hp_base,hp_grow,mp_base,mp_grow\nwar,,normal,10,2.5,3,0\n"},
          {"tac_actor", "id,name,class,lv\nhero,H,war,3\nmage,M,war,1\n"},
          {"tac_state", "id,name,restrict\ndead,D,cannot_act\n"},
          {"tac_skill", "id,name,scope,kind,range\nbolt,,one_enemy,magical,2-3\nmend,,one_ally,heal,1-5\n"
                        "bow,,one_enemy,physical,2-4\n"},
          {"tac_unit", std::string(kTacRulesUnitHeader) + units},
          {"tac_battle", std::string(kTacRulesBattleHeader) + battles}};
}

TEST(TacticsRulesSetUp, LevelsHitPointsAndRangesComeFromClassActorAndSkills) {
  // grunt has a magic and a healing skill, archer has its own attack skill, and herotype takes its
  // class from the actor.
  TacRulesFixture f(TacRulesRpgTables("grunt,,enemy,,war,5,5,,,bolt;mend,,,\narcher,,enemy,,war,1,5,,bow,,,,\n"
                                      "herotype,,player,hero,,1,5,,,,,,\n",
                                      "b1,m,rout,,leader,,0,0,,1,\n"));
  f.map.objects = {TacRulesObject("unit", "g1", 0, 0, {{"unit", "grunt"}}),
                   TacRulesObject("unit", "g2", 1, 0, {{"unit", "grunt"}, {"lv", "7"}}),
                   TacRulesObject("unit", "a1", 2, 0, {{"unit", "archer"}}),
                   TacRulesObject("deploy", "", 0, 5)};
  ASSERT_TRUE(f.Start({"hero"}));
  // floor((5 - 1) x 2.5 + 10) = 20; the object's lv 7 gives 25.
  EXPECT_EQ(std::make_tuple(f.Unit("g1").maxHp, f.Unit("g1").hp, f.Unit("g1").mp), std::make_tuple(20, 20, 3));
  // (7 - 1) x 2.5 + 10 = 25: the object's level wins over the type's 5.
  EXPECT_EQ(f.Unit("g2").maxHp, 25);
  // "attack" has no range row: 1 to 1, widened by the magic skill only.
  EXPECT_EQ(std::make_tuple(f.Unit("g1").rangeMin, f.Unit("g1").rangeMax), std::make_tuple(1, 3));
  // The attack column names bow, so its range of 2 to 4 replaces the default. The archer cannot
  // strike a neighbour.
  EXPECT_EQ(std::make_tuple(f.Unit("a1").rangeMin, f.Unit("a1").rangeMax), std::make_tuple(2, 4));
  // Without a party record the actor is made fresh at its level 3.
  EXPECT_EQ(std::make_tuple(f.Unit("hero").maxHp, f.Unit("hero").hp), std::make_tuple(15, 15));

  // The party's record: its level and HP.
  f.AddActor("hero", 9);
  // Level 5 raises the maximum to 20, while the current HP stay at the recorded 9.
  f.party.actors[0].level = 5;
  // Must be set before the start, which reads level and HP from here.
  f.rules.party = &f.party;
  ASSERT_TRUE(f.Start({"hero"}));
  EXPECT_EQ(std::make_tuple(f.Unit("hero").maxHp, f.Unit("hero").hp), std::make_tuple(20, 9));
  // A party member that is down is neither placed nor deployed.
  f.party.actors[0].hp = 0;
  ASSERT_TRUE(f.Start({"hero"}));
  // With 0 HP the deploy point stays empty and the hero does not come in at full health.
  EXPECT_EQ(f.board.FindUnit("hero"), -1);
}

TEST(TacticsRulesSetUp, ZoneOfControlFromTheBattleElseTheSetting) {
  struct Case {
    const char* battleZoc;
    const char* setting;  // the RPG system's zoc; null for none
    bool want;
  };
  // A value in the battle's row decides. Only an empty one asks the system setting, where 1 means
  // on and a word such as Yes does not.
  for (const Case& c : std::vector<Case>{
           {"", nullptr, false}, {"", "1", true}, {"", "Yes", false}, {"0", "1", false}, {"1", "0", true}}) {
    TacRulesTables tables{{"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,0,,1," +
                                             c.battleZoc + "\n"}};
    if (c.setting != nullptr) tables["tac_system"] = std::string("id,value\nzoc,") + c.setting + "\n";
    TacRulesFixture f(tables);
    // Set to the opposite first, so that the result must come from the start and not from what the
    // board had before.
    f.board.SetZocDefault(!c.want);
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.board.ZocDefault(), c.want) << c.battleZoc << " / " << (c.setting != nullptr ? c.setting : "none");
  }
}

TEST(TacticsRulesSetUp, TheBattleStreamIsSeededFromTheSeedOnItsFixedStream) {
  // An empty text hashes to the starting value itself, since no character changes it.
  EXPECT_EQ(TacticsBattleSeed(""), kTacticsSeedBasis);
  EXPECT_EQ(TacticsBattleSeed("b1"), 0x4c6a5b474cb4e1f9ULL);
  TacRulesFixture f(TacRulesTables{{"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,0,,1,\n"}});
  TacticsRules fresh;
  // Rules that never started a battle already have a seeded generator, so a roll made early still
  // gives a fixed result.
  EXPECT_EQ(std::make_tuple(fresh.seed, fresh.random.state, fresh.random.increment),
            std::make_tuple(0x5441433153454544ULL, 0xea1b84321029ee21ULL, 0xb47c73972972b7b7ULL));
  // The seed is read by the start, so it has to be set before.
  f.rules.seed = 12345;
  ASSERT_TRUE(f.Start());
  const std::uint64_t stream = 0xb47c73972972b7b7ULL;
  // PCG32 seeding written out: the first step from 0 leaves the stream constant, the seed is
  // added, and a second step multiplies and adds the constant again, all modulo 2 to the 64.
  const std::uint64_t want = (12345 + stream) * 0x5851f42d4c957f2dULL + stream;
  EXPECT_EQ(std::make_tuple(f.rules.random.state, f.rules.random.increment), std::make_tuple(want, stream));
  // The state carries a copy of the generator, so that the battle can go on with the same rolls.
  EXPECT_EQ(std::make_tuple(f.state.randomState, f.state.randomStream), std::make_tuple(want, stream));
}

// Events of battle b1 over a board with an orc "boss" (max HP 100) and a
// knight; the map has a region "gate" (pixels 32..64 x 0..32).
struct TacRulesEventFixture : TacRulesFixture {
  // The parameters are table rows: events after the event header, and one battle row, by default
  // won by a rout and lost with the leader.
  explicit TacRulesEventFixture(const std::string& events, const std::string& battle = "b1,m,rout,,leader,,0,0,,1,\n")
      : TacRulesFixture(TacRulesTables{
            {"tac_unit", std::string(kTacRulesUnitHeader) + "orc,,enemy,,,1,5,,,,,,\nknight,,player,,,1,5,,,,,,\n"},
            {"tac_battle", std::string(kTacRulesBattleHeader) + battle},
            {"tac_event", std::string(kTacRulesEventHeader) + events}}) {}
  // Unit 0 is the boss at (6, 4) and unit 1 the knight just below it. The indices are used all
  // over the tests, so the map must not place units of its own when Place is called.
  void Place() {
    EXPECT_TRUE(Start());
    BoardUnit boss = rules.MakeUnit(load.db.FindUnit("orc"), "orc", "boss", 6, 4, 1, "");
    // A maximum of 100 makes HP and percent the same number in the tests of hp_below.
    boss.maxHp = 100;
    boss.hp = 100;
    EXPECT_EQ(board.AddUnit(boss), 0);
    BoardUnit knight = rules.MakeUnit(load.db.FindUnit("knight"), "knight", "kn", 6, 5, 1, "");
    EXPECT_EQ(board.AddUnit(knight), 1);
    // These units went straight to the board, so the state has no records for them until this
    // call.
    rules.SyncState(ref, state);
  }
};

TEST(TacticsRulesEvents, OnceAndConditionRules) {
  // a needs a condition and fires once, b answers to orcs and repeats, and other belongs to battle
  // b2 and must stay silent.
  TacRulesEventFixture f("a,b1,unit_down,,flag,message,,A,1\nb,b1,unit_down,orc,,event,,,0\n"
                         "other,b2,unit_down,,,message,,,0\n");
  f.Place();
  // Unit 0 is the boss, whose type orc matches b by type.
  f.rules.OnUnitDown(f.ref, f.state, 0, &f.fired);
  // The false condition keeps "a" out of the once list; "b" fires for each down.
  EXPECT_EQ(f.FiredNames(), std::vector<std::string>{"b"});
  EXPECT_FALSE(f.state.HasFired("a"));
  f.holding = {"flag"};
  f.rules.OnUnitDown(f.ref, f.state, 0, &f.fired);
  f.rules.OnUnitDown(f.ref, f.state, 0, &f.fired);
  // The list keeps growing over the calls: b from the first, a and b from the second, and only b
  // from the third, because a is now used up.
  EXPECT_EQ(f.FiredNames(), (std::vector<std::string>{"b", "a", "b", "b"}));
  EXPECT_EQ(f.fired[1].text, "A");
  EXPECT_EQ(f.fired[1].kind, TacEventDo::Message);
  EXPECT_TRUE(f.state.HasFired("a"));
  EXPECT_FALSE(f.state.HasFired("b"));
  // Without a callback a condition never holds.
  f.rules.condition = nullptr;
  // An empty condition needs no callback and holds, while a text with nobody to ask counts as
  // false.
  EXPECT_FALSE(f.rules.ConditionHolds("flag"));
  EXPECT_TRUE(f.rules.ConditionHolds(""));
}

// All four events answer to the same victory, with a defeat between them.
TEST(TacticsRulesEvents, WinThenLoseInOneStepIsLost) {
  TacRulesEventFixture f("w1,b1,win,,,win,,,1\nw2,b1,win,,,win,,,1\nl1,b1,win,,,lose,,,1\nw3,b1,win,,,win,,,1\n");
  f.Place();
  // An undecided outcome fires neither win nor lose events.
  f.rules.FireEndEvents(f.ref, f.state, kOutcomeGoesOn, &f.fired);
  EXPECT_TRUE(f.fired.empty());
  f.rules.FireEndEvents(f.ref, f.state, kOutcomeVictory, &f.fired);
  EXPECT_EQ(f.FiredNames(), (std::vector<std::string>{"w1", "w2", "l1", "w3"}));
  // The defeat sticks: w3 still fires after l1, but cannot turn the result back into a win.
  EXPECT_EQ(f.rules.result, kBattleLost);
  // The result set by an event overrules the state of the board, where both sides still stand.
  EXPECT_EQ(f.rules.CheckOutcome(f.ref, f.state), kOutcomeDefeat);
}

// Effects of events fired by a move are kept back, so that units do not appear in the middle of
// somebody's turn.
TEST(TacticsRulesEvents, SpawnsNameByTheFirstFreeNumberAndWaitForThePhaseStart) {
  // bad has an unknown type and an entry without a cell, and neither gives a unit. calm reaches
  // the boss through its type orc, while the unreadable word dance changes nothing.
  TacRulesEventFixture f("s,b1,reach,gate,,spawn,\"orc@0,0\",,0\nbad,b1,reach,gate,,spawn,\"nobody@1,1;orc\",,0\n"
                         "calm,b1,reach,gate,,ai,orc:hold;boss:dance,,1\n");
  f.map.objects = {TacRulesArea("trigger", "gate", 32, 0, 32, 32)};
  f.Place();
  // At (2, 1) the knight's centre is 40, 24, inside the gate.
  f.board.Units()[1].x = 2;
  f.board.Units()[1].y = 1;
  f.board.SetPhase(0);
  // Lists the spawned orcs without the boss and marks the fallen with a minus sign.
  const auto orcs = [&] {
    std::vector<std::string> names;
    for (const BoardUnit& unit : f.board.Units()) {
      if (unit.type == "orc" && unit.name != "boss") names.push_back(unit.name + (unit.state == kUnitOff ? "-" : ""));
    }
    return names;
  };
  f.rules.OnUnitMoved(f.ref, f.state, 1, &f.fired);
  // Fired by a move: nothing happens until the phase start.
  EXPECT_EQ(f.FiredNames(), (std::vector<std::string>{"s", "bad", "calm"}));
  EXPECT_TRUE(orcs().empty());
  // Runs what was kept back: one orc from s, and the new behaviour from calm.
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  EXPECT_EQ(orcs(), std::vector<std::string>{"orc_1"});
  EXPECT_EQ(f.Unit("boss").behaviour, "hold");
  f.rules.OnUnitMoved(f.ref, f.state, 1, &f.fired);
  // The pending effects can also be run outside a phase start; the result counts what took effect.
  EXPECT_EQ(f.rules.RunPendingEvents(f.ref, f.state), 1);  // orc_2 next to the taken cell; nothing of "bad"
  // A fallen unit stays in the list and keeps its name. The next orc is therefore orc_3, not a
  // second orc_1.
  f.board.DownUnit(f.board.FindUnit("orc_1"));
  f.rules.OnUnitMoved(f.ref, f.state, 1, &f.fired);
  f.rules.RunPendingEvents(f.ref, f.state);
  EXPECT_EQ(orcs(), (std::vector<std::string>{"orc_1-", "orc_2", "orc_3"}));
  // Every spawn also adds a record to the state, so the two lists keep the same length and order.
  EXPECT_EQ(f.state.units.size(), f.board.Units().size());
}

// The limit itself does not count: 50 of 100 HP is not below 50 percent, but 49 is. A unit at 0 is
// down and fires nothing. An unreadable percent such as half never fires.
TEST(TacticsRulesEvents, HpBelowFiresUnderThePercentOnly) {
  TacRulesEventFixture f("low,b1,hp_below,boss:50,,message,,,0\nbad,b1,hp_below,boss:half,,message,,,0\n");
  f.Place();
  for (const auto& [hp, fires] : std::vector<std::pair<std::int32_t, bool>>{{50, false}, {49, true}, {0, false}}) {
    f.fired.clear();
    f.board.Units()[0].hp = hp;
    f.rules.CheckHpBelow(f.ref, f.state, 0, &f.fired);
    EXPECT_EQ(f.fired.size(), fires ? 1u : 0u) << hp;
  }
}

TEST(TacticsRulesEvents, ReachRegionsSidesAndEdges) {
  // The first event names a region for the player's side, the second one open to any side, and the
  // third shares its name with a region's own event.
  TacRulesEventFixture f("gate_in,b1,reach,gate,,message,,,0\nopen_in,b1,reach,open,,message,,,0\n"
                         "named,b1,reach,r2,,message,,,0\n");
  f.map.objects = {TacRulesArea("trigger", "gate", 32, 0, 24, 24),
                   TacRulesArea("trigger", "open", 0, 48, 16, 16, {{"side", "any"}}),
                   TacRulesArea("event", "r1", 96, 48, 16, 16, {{"event", "camp"}, {"once", "0"}}),
                   TacRulesArea("event", "r2", 96, 48, 16, 16, {{"event", "named"}}),
                   TacRulesArea("event", "r3", 96, 48, 16, 16, {{"event", "bell"}, {"on", "talk"}})};
  f.Place();
  struct Case {
    std::int32_t unit, x, y;
    std::vector<std::string> fired;
  };
  // Cell centres: (2, 0) at 40, 8 is inside the gate; (3, 0) at 56, 8 and
  // (2, 1) at 40, 24 lie on its right and bottom edge lines, outside. The
  // region event named like a table event reports through that event only.
  for (const Case& c : std::vector<Case>{{1, 2, 0, {"gate_in"}},
                                         {1, 3, 0, {}},
                                         {1, 2, 1, {}},
                                         {0, 2, 0, {}},
                                         {0, 0, 3, {"open_in"}},
                                         {1, 6, 3, {"named", "camp"}},
                                         {1, 6, 3, {"named", "camp"}}}) {
    // Emptied for each case, so the last case shows that both events fire again on a second visit.
    f.fired.clear();
    f.board.Units()[static_cast<std::size_t>(c.unit)].x = c.x;
    f.board.Units()[static_cast<std::size_t>(c.unit)].y = c.y;
    f.rules.OnUnitMoved(f.ref, f.state, c.unit, &f.fired);
    EXPECT_EQ(f.FiredNames(), c.fired) << c.unit << " at " << c.x << "," << c.y;
  }
  // Still the list of the last case: the table event comes first, then the region's own event,
  // which has the plain event kind.
  ASSERT_EQ(f.fired.size(), 2u);
  EXPECT_EQ(f.fired[1].kind, TacEventDo::Event);
}

TEST(TacticsRulesEvents, TalkTakesTheFirstMatchingEvent) {
  // t1 names the two units and t2 their types; both fit the knight and the boss.
  TacRulesEventFixture f("t1,b1,talk,kn:boss,,message,,,1\nt2,b1,talk,knight:orc,,message,,,1\n");
  f.Place();
  EXPECT_FALSE(f.rules.CanTalk(f.ref, f.state, 0, 1));  // boss to knight: no event that way round
  // A unit cannot talk to itself.
  EXPECT_FALSE(f.rules.CanTalk(f.ref, f.state, 1, 1));
  ASSERT_TRUE(f.rules.CanTalk(f.ref, f.state, 1, 0));
  f.rules.Talk(f.ref, f.state, 1, 0, &f.fired);
  // Still offered for t2, but talking again takes t1, already fired.
  EXPECT_TRUE(f.rules.CanTalk(f.ref, f.state, 1, 0));
  // Talk looks for the first match whether or not it has fired, finds t1 again and does nothing,
  // so t2 is not reached.
  f.rules.Talk(f.ref, f.state, 1, 0, &f.fired);
  EXPECT_EQ(f.FiredNames(), std::vector<std::string>{"t1"});
  // Moves the knight from (6, 5) to (4, 5), no longer next to the boss at (6, 4).
  f.board.Units()[1].x = 4;
  EXPECT_FALSE(f.rules.CanTalk(f.ref, f.state, 1, 0));
}

TEST(TacticsRulesFlow, ReinforcementsArriveByTurnAndCondition) {
  TacRulesEventFixture f("");
  // One unit waits for a turn, one for a turn and a condition, and one for a condition only.
  f.map.objects = {TacRulesObject("unit", "late", 0, 0, {{"unit", "orc"}, {"spawn", "3"}}),
                   TacRulesObject("unit", "later", 1, 0, {{"unit", "orc"}, {"spawn", "3"}, {"when", "ready"}}),
                   TacRulesObject("unit", "called", 2, 0, {{"unit", "orc"}, {"when", "call"}}),
                   TacRulesObject("unit", "kn", 0, 5, {{"unit", "knight"}})};
  ASSERT_TRUE(f.Start());
  struct Step {
    std::int32_t turn, phase;
    const char* holds;
    std::vector<std::int32_t> states;  // late, later, called
  };
  // A spawn turn counts only in the player's phase 0: on turn 3 the unit late stays away in phase
  // 1 and comes in phase 0. A condition alone can bring a unit in any phase. later needs both, and
  // may come after its turn, here on turn 4.
  for (const Step& s : std::vector<Step>{{2, 1, "", {2, 2, 2}},
                                         {2, 1, "call", {2, 2, 1}},
                                         {3, 1, "ready", {2, 2, 1}},
                                         {3, 0, "", {1, 2, 1}},
                                         {4, 0, "ready", {1, 1, 1}}}) {
    f.board.SetTurn(s.turn);
    f.board.SetPhase(s.phase);
    // Replaces the list, so a condition that held in one step no longer holds in the next. A unit
    // that has arrived stays.
    f.holding = {s.holds};
    f.rules.StartPhase(f.ref, f.state, &f.fired);
    EXPECT_EQ((std::vector<std::int32_t>{f.Unit("late").state, f.Unit("later").state, f.Unit("called").state}),
              s.states)
        << "turn " << s.turn << " phase " << s.phase;
  }
}

// Cells heal a percentage of the maximum HP at the start of the unit's own phase.
TEST(TacticsRulesFlow, TerrainHealingTruncatesAndNeverDefeats) {
  TacRulesFixture f(TacRulesTables{
      {"tac_terrain", "id,name,char,heal\nplain,,.,0\nspring,,^,10\nmoss,,0,1\nswamp,,1,-10\n"},
      {"tac_unit", std::string(kTacRulesUnitHeader) + "knight,,player,,,1,5,,,,,,\n"},
      {"tac_battle", std::string(kTacRulesBattleHeader) + "b1,m,rout,,leader,,0,0,,1,\n"}});
  f.map = testing::TacticsAsciiMap({"^01^."});
  ASSERT_TRUE(f.Start());
  struct Case {
    std::int32_t x, hp, maxHp, side, want;
  };
  // 10 percent of 25 is 2.5 and heals 2. 1 percent of 30 is 0.3 and still heals 1. The swamp takes
  // 2 from a unit with 1 HP, which stays at 1. At 24 of 25 the heal of 2 stops at the maximum.
  const std::vector<Case> cases{{0, 10, 25, 0, 12}, {1, 10, 30, 0, 11}, {2, 1, 20, 0, 1},
                                {3, 24, 25, 0, 25}, {4, 5, 25, 0, 5},  {0, 10, 25, 1, 10}};
  // The last stands on a healing cell but is of the other side.
  f.board.Units().clear();
  for (const Case& c : cases) {
    BoardUnit unit;
    unit.name = "u" + std::to_string(f.board.Units().size());
    unit.x = c.x;
    unit.hp = c.hp;
    unit.maxHp = c.maxHp;
    unit.side = c.side;
    // Pushed straight into the list, which skips the checks of AddUnit; row 0 is the only row of
    // this map.
    f.board.Units().push_back(unit);
  }
  f.board.SetPhase(0);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(f.board.Units()[i].hp, cases[i].want) << i;
  // The healed HP are copied to the state as well.
  EXPECT_EQ(f.state.units[0].hp, 12);
}

TEST(TacticsRulesFlow, StatusEffectsRunOutAndTurnEventsFollowTheStartEvents) {
  // open stands after t1 in the table to show that start events still come first, and the turn in
  // t2 has spaces around it.
  TacRulesEventFixture f("t1,b1,turn,1,,message,,,1\nopen,b1,start,,,message,,,1\ne2,b1,enemy_turn,2,,message,,,1\n"
                         "t2,b1,turn, 2 ,,message,,,1\n");
  f.Place();
  // The second value is the number of own phases left; -1 never runs out. The records have the
  // same indices as the board's units, so 1 is the knight.
  f.state.units[1].states = {{"poison", 2}, {"curse", -1}, {"slow", 1}};
  f.state.units[0].states = {{"sleep", 1}};
  f.board.SetPhase(0);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  EXPECT_EQ(f.FiredNames(), (std::vector<std::string>{"open", "t1"}));
  // poison goes from 2 to 1, slow reaches 0 and is removed, and curse stays.
  EXPECT_EQ(f.state.units[1].states, (std::vector<std::pair<std::string, std::int32_t>>{{"poison", 1}, {"curse", -1}}));
  EXPECT_EQ(f.state.units[0].states.size(), 1u);  // an enemy's effects wait for the enemy phase
  f.board.SetPhase(1);
  // The enemy phase of turn 2 fires e2 but not t2, which waits for the player's phase.
  f.board.SetTurn(2);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  EXPECT_TRUE(f.state.units[0].states.empty());
  f.board.SetPhase(0);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  // t2 comes last, and neither open nor t1 fires a second time.
  EXPECT_EQ(f.FiredNames(), (std::vector<std::string>{"open", "t1", "e2", "t2"}));
  EXPECT_EQ(f.state.units[1].states, (std::vector<std::pair<std::string, std::int32_t>>{{"curse", -1}}));
}

// The cases share one board: an enemy standing, the player's leader away from the goal and another
// knight in it.
TEST(TacticsRulesFlow, OutcomeByWinAndLoseKinds) {
  struct Case {
    const char* battle;  // win,win_arg,lose,lose_arg,max_turns
    std::int32_t turn;
    std::int32_t want;
    const char* note;
  };
  // A turn limit counts as passed only after that turn: the limit 8 loses on turn 9. With two
  // limits the smaller one decides, so 12 and 10 lose on turn 11. A boss condition that names no
  // unit is not a victory.
  const std::vector<Case> cases{
      {"survive,5,all,,0", 5, kOutcomeGoesOn, "survive during turn 5"},
      {"survive,5,all,,0", 6, kOutcomeVictory, "survive at turn 6"},
      {"rout,,turn,8,10", 8, kOutcomeGoesOn, "lose turn 8 at turn 8"},
      {"rout,,turn,8,10", 9, kOutcomeDefeat, "lose turn 8 at turn 9"},
      {"rout,,turn,12,10", 11, kOutcomeDefeat, "max turns under the lose turn"},
      {"rout,,all,,3", 4, kOutcomeDefeat, "max turns"},
      {"boss,nobody,all,,0", 1, kOutcomeGoesOn, "boss naming no unit"},
      {"boss,boss,all,,0", 1, kOutcomeGoesOn, "boss standing"},
      {"rout,,all,,0", 1, kOutcomeGoesOn, "an enemy on the board"},
      {"reach,goal,all,,0", 1, kOutcomeGoesOn, "a non-leader in the goal"},
  };
  for (const Case& c : cases) {
    TacRulesEventFixture f("", std::string("b1,m,") + c.battle + ",0,,1,\n");
    f.map.objects = {TacRulesArea("goal", "goal", 0, 0, 16, 16)};
    f.Place();
    // A copy of the knight placed in the goal cell (0, 0). It is no leader, so a reach condition
    // must not count it.
    BoardUnit second = f.board.Units()[1];
    second.name = "kn2";
    second.x = 0;
    second.y = 0;
    second.leader = 0;
    ASSERT_GE(f.board.AddUnit(second), 0);
    // Set after the copy was made, so that only the first knight is the leader.
    f.board.Units()[1].leader = 1;
    f.board.SetTurn(c.turn);
    EXPECT_EQ(f.rules.CheckOutcome(f.ref, f.state), c.want) << c.note;
  }
  // The boss down, then every enemy gone while one still waits: victories;
  // the leader down as well: a defeat first.
  TacRulesEventFixture boss("", "b1,m,boss,,leader,,0,0,,1,\n");
  boss.Place();
  // An empty win argument asks for the units marked as boss, so the mark is needed here.
  boss.board.Units()[0].boss = 1;
  EXPECT_EQ(boss.rules.CheckOutcome(boss.ref, boss.state), kOutcomeGoesOn);
  boss.board.DownUnit(0);
  EXPECT_EQ(boss.rules.CheckOutcome(boss.ref, boss.state), kOutcomeVictory);
  // Copied from the fallen boss to get an enemy with valid fields; only the name and the state are
  // changed.
  BoardUnit waiting = boss.board.Units()[0];
  waiting.name = "reserve";
  waiting.state = kUnitWaiting;
  TacRulesEventFixture rout("", "b1,m,rout,,leader,,0,0,,1,\n");
  rout.Place();
  rout.board.Units()[1].leader = 1;
  // A rout counts the enemies on the board, so one that still waits does not hold up the victory.
  rout.board.Units().push_back(waiting);
  rout.board.DownUnit(0);
  EXPECT_EQ(rout.rules.CheckOutcome(rout.ref, rout.state), kOutcomeVictory);
  rout.board.DownUnit(1);
  // Both sides are down now, and the defeat is checked before the victory.
  EXPECT_EQ(rout.rules.CheckOutcome(rout.ref, rout.state), kOutcomeDefeat);
  // A leader in the goal wins.
  TacRulesEventFixture reach("", "b1,m,reach,,all,,0,0,,1,\n");
  // Covers 96 to 112 by 64 to 96, the cells (6, 4) and (6, 5); the leader stands in the lower one.
  // With an empty argument a goal of any name will do.
  reach.map.objects = {TacRulesArea("goal", "anygoal", 96, 64, 16, 32)};
  reach.Place();
  reach.board.Units()[1].leader = 1;
  EXPECT_EQ(reach.rules.CheckOutcome(reach.ref, reach.state), kOutcomeVictory);
}

TEST(TacticsRulesFlow, WriteBackAfterTheBattle) {
  // The same battle with and without healing afterwards.
  for (const bool healAfter : {false, true}) {
    TacRulesFixture f(TacRulesRpgTables("herotype,,player,hero,,1,5,,,,,,\nmagetype,,player,mage,,1,5,,,,,,\n",
                                        std::string("b1,m,rout,,leader,,0,0,,") + (healAfter ? "1" : "0") + ",\n"));
    f.map.objects = {TacRulesObject("deploy", "", 0, 5), TacRulesObject("deploy", "", 1, 5)};
    f.AddActor("hero", 20);
    f.AddActor("mage", 20);
    f.rules.party = &f.party;
    ASSERT_TRUE(f.Start({"hero", "mage"}));
    f.board.Units()[0].hp = 7;  // hero, with max HP 10 at level 1
    // More than the maximum of 3, to show that the value written back is limited.
    f.board.Units()[0].mp = 50;
    f.board.DownUnit(1);
    f.rules.OnUnitDown(f.ref, f.state, 1, &f.fired);
    // A fallen actor gets the state dead and 0 HP at once, not only when the party is written
    // back.
    EXPECT_TRUE(f.party.actors[1].HasState("dead"));
    EXPECT_EQ(f.party.actors[1].hp, 0);
    f.rules.WriteBackParty(f.ref, f.state);
    const rpg::RpgActorState& hero = f.party.actors[0];
    const rpg::RpgActorState& mage = f.party.actors[1];
    if (healAfter) {
      // With healing, both end at their maximum of 10 HP and 3 MP, and the fallen mage loses the
      // state dead.
      EXPECT_EQ(std::make_tuple(hero.hp, hero.mp, mage.hp, mage.states.size()), std::make_tuple(10, 3, 10, 0u));
    } else {
      // Without it the hero keeps 7 HP, and the fallen mage comes back with 1 HP and without the
      // state dead.
      EXPECT_EQ(std::make_tuple(hero.hp, hero.mp, mage.hp, mage.HasState("dead")), std::make_tuple(7, 3, 1, false));
    }
  }
}

// Runs the sample tables and the sample map together, so a change to either that no longer fits
// the other shows up here.
TEST(TacticsRulesFlow, SampleBattleStartsAndCallsItsReinforcement) {
  const std::string dir = TORVEX_SAMPLE_TABLE_DIR;
  TacRulesTables tables;
  for (const char* stem : {"tac_movetype", "tac_terrain", "tac_unit", "tac_battle", "tac_event"}) {
    tables[stem] = testing::GenreFileText(dir + "/" + stem + ".txt");
  }
  TacRulesFixture f(tables);
  std::vector<TileMapProblem> problems;
  f.map = TileMap2D{};
  ASSERT_TRUE(ReadTileMap(testing::GenreFileText(dir + "/../game2d/map/tac_b1.txt"), f.map, problems));
  // The battle's stream depends on its id only, so the sample plays the same in each run.
  f.rules.seed = TacticsBattleSeed("b1");
  ASSERT_TRUE(f.Start({"hero", "mage"}));
  EXPECT_EQ(f.board.Width(), 10);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  ASSERT_EQ(f.FiredNames(), std::vector<std::string>{"b1_start"});
  EXPECT_EQ(f.fired[0].text, "魔物が あらわれた！");
  // Jumps straight to turn 3; the phases between are not needed for the event to come due.
  f.board.SetTurn(3);
  f.rules.StartPhase(f.ref, f.state, &f.fired);
  // The reinforcement is numbered bat_1, stands in the last column of the 10 and belongs to the
  // enemy's side 1.
  EXPECT_EQ(std::make_tuple(f.Unit("bat_1").x, f.Unit("bat_1").y, f.Unit("bat_1").side, f.Unit("bat_1").behaviour),
            std::make_tuple(9, 1, 1, std::string("wait")));
  EXPECT_EQ(f.rules.CheckOutcome(f.ref, f.state), kOutcomeGoesOn);
}

}  // namespace
}  // namespace torvex::tac
