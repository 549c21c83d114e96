// The tactics database's checks beyond single rows: the formula list and
// its names, the settings of the RPG system table, the checks across unit
// types, battles and events, the typed references, and the check of a
// battle against its tile map.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/tacdb/tac_battle_map_check.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "genre_test_util.h"
#include "tac_test_load.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;
using TacCheckTables = std::map<std::string, std::string>;

// Keeps the stored order, because the tests check where a formula stands and not just that it
// exists.
std::vector<std::string> TacCheckFormulaNames(const TacticsDatabase& db) {
  std::vector<std::string> names;
  for (const TacFormulaEntry& entry : db.formulas) names.push_back(entry.name);
  return names;
}

std::vector<std::string> TacCheckDefaultNames() {
  std::vector<std::string> names;
  for (const auto& [name, text] : DefaultTacticsFormulas()) names.push_back(name);
  return names;
}

TEST(TacticsFormulas, DefaultsAuthorFormulasAndItems) {
  // The third argument false loads without the RPG side. With no tables at all the formula list
  // equals the defaults, in the same order.
  TacLoad bare(TacCheckTables{}, "tac", false);
  EXPECT_EQ(TacCheckFormulaNames(bare.db), TacCheckDefaultNames());
  EXPECT_TRUE(bare.db.item_formulas.empty());
  EXPECT_EQ(bare.db.FindFormula("tac_damage")->source, "max(0, a.atk - b.def - t.def)");

  // The items cover four ways to fill the formula column: a formula's name with spaces around it,
  // an expression, text that does not parse, and nothing.
  TacLoad load(TacCheckTables{
      {"tac_formula", "id,expr\nmine,a.atk + 1\ntac_damage,a.atk * 2\ntac_heal,\n"},
      {"tac_item", "id,name,price,formula\npotion,P,1, tac_heal \nown,O,1,a.mat + 5\nbad,B,1,(\nnone,N,1,\n"}});
  const std::vector<std::string> names = TacCheckFormulaNames(load.db);
  // The author's tac_damage stands where the author put it, once; the
  // empty tac_heal gives way to the default, appended after the rest.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "mine");
  EXPECT_EQ(names[1], "tac_damage");
  EXPECT_EQ(std::count(names.begin(), names.end(), "tac_damage"), 1);
  EXPECT_EQ(load.db.FindFormula("tac_damage")->source, "a.atk * 2");
  // The defaults that the author did not supply keep their own order at the end. The author's
  // tac_damage is missing from this tail because its name is already taken.
  const std::vector<std::string> tail(names.end() - 5, names.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"tac_hit", "tac_crit", "tac_heal", "tac_exp", "tac_ai_score"}));
  EXPECT_EQ(load.db.FindFormula("tac_heal")->source, "s.power + a.mat / 2");

  std::vector<std::pair<std::string, std::string>> items;
  for (const TacItemFormula& item : load.db.item_formulas) items.emplace_back(item.item_id, item.formula.source);
  // The potion names tac_heal, whose row is empty, so it ends up with the default's text. The
  // items "bad" and "none" get no entry at all.
  EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"potion", "s.power + a.mat / 2"},
                                                                      {"own", "a.mat + 5"}}));
  ASSERT_NE(load.rpg.FindItem("own"), nullptr);
  EXPECT_EQ(load.db.FindItemFormula(*load.rpg.FindItem("own"))->source, "a.mat + 5");
  // The item itself exists in the RPG database, but its formula did not parse, so the lookup gives
  // null and callers have to test for it.
  EXPECT_EQ(load.db.FindItemFormula(*load.rpg.FindItem("bad")), nullptr);
  // The unreadable item formula adds no line of its own to this list.
  EXPECT_EQ(load.Beyond(), std::vector<std::string>{});
}

TEST(TacticsFormulas, NamesAFormulaMayUse) {
  // Both formulas use the unknown zzz, but "plain" lacks the "tac_" prefix and so stays
  // unreported. The other names in tac_extra are known ones.
  TacLoad load(TacCheckTables{{"tac_formula", "id,expr\nplain,zzz + 1\ntac_extra,dist + zzz + f.tac_exp + hp.boss\n"}});
  // A prefix with nothing after it is not a name, and case counts, so "Dist" fails where "dist"
  // passes. After "f." the rest must be a formula that exists: tac_exp comes from the defaults,
  // plain from the table, and nothing is in neither.
  for (const auto& [name, known] : std::vector<std::pair<std::string, bool>>{
           {"alive.", false}, {"hp.", false}, {"down.", false}, {"f.", false}, {"alive.boss", true},
           {"down.s1", true}, {"f.tac_exp", true}, {"f.plain", true}, {"f.nothing", false}, {"dist", true},
           {"tac.players", true}, {"a.atk", true}, {"gs.flag", true}, {"zzz", false}, {"Dist", false}}) {
    EXPECT_EQ(load.db.IsFormulaName(name), known) << name;
  }
  // Without the RPG side only the tactics names are known.
  TacLoad alone(TacCheckTables{}, "tac", false);
  EXPECT_TRUE(alone.db.IsFormulaName("f.tac_exp"));
  // The name a.atk is known through the RPG side, so without it the same name becomes unknown.
  EXPECT_FALSE(alone.db.IsFormulaName("a.atk"));

  // Only the "tac_" formula is checked here, once per unknown name.
  EXPECT_EQ(load.Beyond(),
            std::vector<std::string>{"tac_formula.txt 3 行目 expr 列: 式 tac_extra の名前 'zzz' を知りません（a.<能力値> "
                                     "b.<能力値> t.def t.avo ta.def ta.avo dist counter adj turn s.power f.<式> など）"});

  // The end of the message as the RPG side words it. The filter takes the name out of the quotes
  // before it, so a change to this wording has to be made on both sides.
  const std::string rpgWords = "' を知りません（a.<能力値> など）";
  const auto problem = [&](const std::string& table, const std::string& name) {
    return TableProblem{table, 2, "expr", "式の名前 '" + name + rpgWords};
  };
  // The filter picks out complaints about names that the tactics side knows and the RPG side does
  // not. It wants the table tac_formula as well, so the same message about tac_skill is left
  // alone.
  EXPECT_TRUE(load.db.IsTacticsOnlyNameProblem(problem("tac_formula", "dist")));
  EXPECT_TRUE(load.db.IsTacticsOnlyNameProblem(problem("tac_formula", "f.tac_exp")));
  EXPECT_FALSE(load.db.IsTacticsOnlyNameProblem(problem("tac_skill", "dist")));
  EXPECT_FALSE(load.db.IsTacticsOnlyNameProblem(problem("tac_formula", "zzz")));
  // This name is known, but to the RPG side itself, so such a complaint would not be a tactics
  // matter.
  EXPECT_FALSE(load.db.IsTacticsOnlyNameProblem(problem("tac_formula", "a.atk")));
  // With the closing quote and the rest of the wording cut off, the text is not recognised
  // although the name dist is a tactics one.
  EXPECT_FALSE(load.db.IsTacticsOnlyNameProblem(TableProblem{"tac_formula", 2, "expr", "式の名前 'dist"}));
}

TEST(TacticsSettings, SystemKeysAndTheirForms) {
  struct SettingCase {
    const char* key;
    const char* value;
    bool reported;
  };
  // Accepted are "YES" for a switch and spaces around a value. For cursor_repeat a wait of 0 is
  // allowed, while an interval of 0, a wait of 6 seconds or a single number is reported.
  const std::vector<SettingCase> cases = {
      {"counter", "YES", false},        {"zoc", " 0 ", false},          {"counter", "2", true},
      {"crit_rate", "0", true},         {"ai_budget_ms", "-5", true},   {"enemy_speed", "fast", true},
      {"move_speed", "0.5", false},     {"cursor_repeat", "0,0.06", false}, {"cursor_repeat", "0.25", true},
      {"cursor_repeat", "0.25,0", true}, {"cursor_repeat", "6,0.06", true}, {"exp_formula", "tac_exp", false},
      {"exp_formula", "growth", true},  {"attack_skill", "anything", false}};
  for (const SettingCase& c : cases) {
    // The value is written inside quotes so that the comma in "0.25,0" does not split it into two
    // cells and the spaces in " 0 " reach the reader.
    TacLoad load(TacCheckTables{{"tac_system", std::string("id,value\n") + c.key + ",\"" + c.value + "\"\n"}});
    EXPECT_EQ(load.Beyond().size(), c.reported ? 1u : 0u) << c.key << "=" << c.value << "\n"
                                                          << ::testing::PrintToString(load.Beyond());
  }
  TacLoad worded(TacCheckTables{{"tac_system", "id,value\nzoc,1\ncounter,2\ncursor_repeat,0.25\nexp_formula,growth\n"}});
  EXPECT_EQ(worded.Beyond(), (std::vector<std::string>{
                                 "tac_system.txt 3 行目 value 列: counter は 1 か 0 です（'2'）",
                                 "tac_system.txt 4 行目 value 列: cursor_repeat は \"待ち,間\"（秒。0.25,0.06）の形です（'0.25'）",
                                 "tac_system.txt 5 行目 value 列: exp_formula の式 'growth' が tac_formula "
                                 "にも既定の式にもありません"}));

  TacLoad none(TacCheckTables{}, "tac", false);
  EXPECT_EQ(none.db.AttackSkillName(), "attack");
  // A value made of spaces counts as empty and gives the same default as a missing table; other
  // text is trimmed, as the next case shows.
  TacLoad blank(TacCheckTables{{"tac_system", "id,value\nattack_skill,\" \"\n"}});
  EXPECT_EQ(blank.db.AttackSkillName(), "attack");
  TacLoad named(TacCheckTables{{"tac_system", "id,value\nattack_skill,\" thrust \"\n"}});
  EXPECT_EQ(named.db.AttackSkillName(), "thrust");
}

// Most rows come in pairs on either side of a limit, and the valid ones are there to stay silent.
// Survive takes 1 but not 0, and hp_below takes 100 but neither 0 nor 101.
TEST(TacticsValidation, UnitTypesBattlesAndEvents) {
  // Some rows depend on others. The battle "boss" has no target and passes because the type
  // "chief" carries boss=1. The battle t20 passes through max_turns, and t5 passes through
  // lose_arg although its max_turns is 0.
  TacLoad load(TacCheckTables{
      {"tac_unit", "id,name,side,move,movetype,actor,class,boss\n"
                   "nobody,,,1,,,,\n"
                   "walker,,,1,wheel,,c,\n"
                   "chief,,,1,,,c,1\n"},
      {"tac_actor", "id,name,class\nhero,H,c\n"},
      {"tac_battle", "id,map,win,win_arg,lose,lose_arg,max_turns,deploy_fixed,next\n"
                     "s0,m,survive,0,,,,,\n"
                     "s1,m,survive,1,,,,,\n"
                     "sw,m,survive,many,,,,,\n"
                     "boss,m,boss,,,,,,\n"
                     "t20,m,,,turn,,20,,\n"
                     "t0,m,,,turn,,0,,\n"
                     "t5,m,,,turn,5,0,,\n"
                     "fix,m,,,,,,hero; ghost; shade,nowhere\n"},
      {"tac_event", "id,battle,when,arg,cond,do,units,text\n"
                    "h0,s1,hp_below,chief:0,,event,,\n"
                    "h101,s1,hp_below,chief:101,,event,,\n"
                    "hcolon,s1,hp_below,chief 50,,event,,\n"
                    "hname,s1,hp_below,:50,,event,,\n"
                    "h100,s1,hp_below,chief:100,,event,,\n"
                    "spawn,s1,start,,,spawn,\"walker; ghost@1,1; walker@2,2\",\n"
                    "odd,lost,start,,(,event,,\n"
                    "known,s1,start,,tac.turn > 2 && alive.boss && gs.flag,event,,\n"
                    "unknown,s1,start,,zzz > 1,event,,\n"}});
  const std::vector<std::string> want = {
      "tac_unit.txt 2 行目 class 列: 仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）",
      "tac_unit.txt 3 行目 movetype 列: 移動の型 'wheel' が tac_movetype にありません",
      "tac_battle.txt 2 行目 win_arg 列: win=survive はターンの数（1 以上）を書きます",
      "tac_battle.txt 4 行目 win_arg 列: win=survive はターンの数（1 以上）を書きます",
      "tac_battle.txt 7 行目 lose_arg 列: lose=turn はターンの数（lose_arg か max_turns）が要ります",
      "tac_battle.txt 9 行目 next 列: 戦い 'nowhere' が tac_battle にありません",
      "tac_battle.txt 9 行目 deploy_fixed 列: 仲間 'ghost' が tac_actor にありません",
      "tac_battle.txt 9 行目 deploy_fixed 列: 仲間 'shade' が tac_actor にありません",
      "tac_event.txt 2 行目 arg 列: hp_below の arg は 物の名前:%（1〜100）の形です",
      "tac_event.txt 3 行目 arg 列: hp_below の arg は 物の名前:%（1〜100）の形です",
      "tac_event.txt 4 行目 arg 列: hp_below の arg は 物の名前:%（1〜100）の形です",
      "tac_event.txt 5 行目 arg 列: hp_below の arg は 物の名前:%（1〜100）の形です",
      "tac_event.txt 7 行目 units 列: ユニットの型@x,y の形ではありません（'walker'）",
      "tac_event.txt 7 行目 units 列: ユニットの型 'ghost' が tac_unit にありません",
      "tac_event.txt 8 行目 battle 列: 戦い 'lost' が tac_battle にありません",
      "tac_event.txt 10 行目 cond 列: 条件の名前 'zzz' を知りません（gs.<名前> tac.turn alive.<物の名前> "
      "hp.<物の名前> など）",
  };
  // The event "odd" is reported for its unknown battle alone: its unfinished condition "(" adds no
  // line here. The spawn entry "walker@2,2" and the actor "hero" are correct, so their cells give
  // two lines each and not three.
  EXPECT_EQ(load.Beyond(), want);

  // Skills are looked up only when the RPG side read its skill table.
  const std::string skilled = "id,name,side,move,movetype,class,attack,skills\nmage,,,1,,c,kick,fire; ice\n";
  // The skill table holds fire alone, so of the three skills used kick and ice are reported, each
  // under the column it stands in.
  TacLoad withSkills(TacCheckTables{{"tac_unit", skilled}, {"tac_skill", "id,name,scope\nfire,F,one_enemy\n"}});
  EXPECT_EQ(withSkills.Beyond(), (std::vector<std::string>{
                                     "tac_unit.txt 2 行目 attack 列: 技 'kick' が tac_skill にありません",
                                     "tac_unit.txt 2 行目 skills 列: 技 'ice' が tac_skill にありません"}));
  EXPECT_EQ(TacLoad(TacCheckTables{{"tac_unit", skilled}}).Beyond(), std::vector<std::string>{});

  // Without the unit table only the form of a spawn entry is checked; with
  // no boss type anywhere an empty boss target is reported.
  TacLoad bare(TacCheckTables{{"tac_battle", "id,map,win\nb,m,boss\n"},
                              {"tac_event", "id,battle,when,do,units\ne,b,start,spawn,\"x; ghost@1,1\"\n"}});
  // The entry "ghost@1,1" has the right form and passes, since there is no unit table to look the
  // type up in; "x" has no position and is reported.
  EXPECT_EQ(bare.Beyond(), (std::vector<std::string>{
                               "tac_battle.txt 2 行目 win_arg 列: win=boss はユニット（物の名前か型）を書くか、"
                               "boss=1 のユニットの型が要ります",
                               "tac_event.txt 2 行目 units 列: ユニットの型@x,y の形ではありません（'x'）"}));
}

TEST(TacticsReferences, SetTacticsAndRpgTableNames) {
  // Declared columns are the reference check's: the unit reader and the
  // validation stay quiet about a movetype declared as one.
  TacLoad load(TacCheckTables{
      {"camp_movetype", "id,name\nfoot,F\n"},
      {"camp_unit", "id,name,side,move,movetype:ref(tac_movetype),class\nhero,H,,1,foot,c\nrider,R,,1,horse,c\n"},
      {"camp_skill", "id,name,scope\nfire,F,one_enemy\n"},
      {"camp_battle",
       "id,map,a:ref(camp_unit),b:ref(tac_unit),c:ref(rpg_skill),d:ref(camp_skill),e:ref(TAC_unit),"
       "f:ref(tac_terrain),g:ref(unit)\n"
       "b1,m,hero,rider,fire,fire,hero,any,hero\n"
       "b2,m,ghost,ghost,ice,ice,ghost,any,ghost\n"}},
      "camp");
  // The names tac_unit and rpg_skill lead to the tables of the set "camp", as camp_unit and
  // camp_skill do. The column f stays quiet: tac_terrain is a known table that this set lacks.
  // "TAC_unit" and "unit" are not table names, so they are reported once, on the header line, and
  // not for both rows.
  const std::vector<std::string> want = {
      "camp_unit.txt 3 行目 movetype 列: 参照先の行がありません（tac_movetype に 'horse' が無い）",
      "camp_battle.txt 3 行目 a 列: 参照先の行がありません（camp_unit に 'ghost' が無い）",
      "camp_battle.txt 3 行目 b 列: 参照先の行がありません（tac_unit に 'ghost' が無い）",
      "camp_battle.txt 3 行目 c 列: 参照先の行がありません（rpg_skill に 'ice' が無い）",
      "camp_battle.txt 3 行目 d 列: 参照先の行がありません（camp_skill に 'ice' が無い）",
      "camp_battle.txt 1 行目 e 列: 参照先の表 'TAC_unit' がありません",
      "camp_battle.txt 1 行目 g 列: 参照先の表 'unit' がありません",
  };
  std::vector<std::string> lines;
  // Both wordings are kept, that of the reference check and that of the unit validation, so a
  // movetype reported by the two of them would show up as an extra line.
  for (const std::string& line : load.Lines()) {
    if (line.find("参照先") != std::string::npos || line.find("移動の型") != std::string::npos) lines.push_back(line);
  }
  EXPECT_EQ(lines, want);
}

// A 10 x 10 board with one battle of the set "tac" and the map objects
// each case adds.
struct TacMapCase {
  TacLoad load;
  TileMap2D map;

  explicit TacMapCase(const std::string& battleRow, const std::string& eventRows = "")
      : load(TacCheckTables{
            {"tac_unit", "id,name,side,move,movetype,class,boss\nsoldier,S,,1,,c,\nchief,C,,1,,c,1\n"},
            {"tac_terrain", "id,name,char,cost\nplain,P,.,1\nhill,H,^,2\n"},
            {"tac_battle", "id,map,win,win_arg,deploy\n" + battleRow + "\n"},
            {"tac_event", "id,battle,when,arg,do,units,text\n" + eventRows}}) {
    // The messages quote this name, and the size makes 0 to 9 the valid cells on both axes.
    map.name = "board";
    map.width = 10;
    map.height = 10;
  }
  void Place(const std::string& kind, const std::string& name,
             std::vector<std::pair<std::string, std::string>> properties = {}) {
    MapObject2D object;
    object.kind = kind;
    // The numeric kind is derived from the name, so the two fields agree as they would have to for
    // a check that looks at either one.
    object.kindId = MapObjectKindFromName(kind);
    object.name = name;
    object.properties = std::move(properties);
    map.objects.push_back(std::move(object));
  }
  std::vector<std::string> Check(const std::string& battle = "b") {
    std::vector<TableProblem> problems;
    // The returned count has to match the lines added to the list, which starts empty here.
    const std::int32_t count = CheckBattleMap(load.db, battle, map, &problems);
    EXPECT_EQ(count, static_cast<std::int32_t>(problems.size()));
    return torvex::testing::FormattedProblems(problems);
  }
};

TEST(TacticsBattleMap, UnitObjects) {
  // The deploy value is 0, so the missing deploy points cause no line and what remains is about
  // the unit objects.
  TacMapCase board("b,m,rout,,0");
  // An object without a unit property is taken by its own name, so "soldier" is both name and
  // type. The object "stray" below fails for the same reason.
  board.Place("unit", "soldier");
  // An accepted object in loose spelling: spaces within the ai word and capitals in the side are
  // tolerated, and the guard cell 3,4 lies on the board.
  board.Place("unit", "u1", {{"unit", "soldier"}, {"ai", " Ho ld"}, {"side", "ENEMY"}, {"guard", "3,4"}});
  // Column 10 is the first one past the right edge of a board 10 wide.
  board.Place("unit", "u2", {{"unit", "soldier"}, {"guard", "10,0"}});
  // Three mistakes on one object give three lines, in the order ai, side, guard, although guard is
  // listed first among the properties.
  board.Place("unit", "u3", {{"unit", "soldier"}, {"guard", "-1,2"}, {"ai", "run"}, {"side", "foe"}});
  board.Place("unit", "stray");
  EXPECT_EQ(board.Check(), (std::vector<std::string>{
                               "tac_battle.txt 2 行目 map 列: マップ board のユニット u2 の guard '10,0' が盤のマスではありません",
                               "tac_battle.txt 2 行目 map 列: マップ board のユニット u3 の ai 'run' を知りません",
                               "tac_battle.txt 2 行目 map 列: マップ board のユニット u3 の side 'foe' を知りません",
                               "tac_battle.txt 2 行目 map 列: マップ board のユニット u3 の guard '-1,2' が盤のマスではありません",
                               "tac_battle.txt 2 行目 map 列: マップ board のユニット stray の型 'stray' が tac_unit にありません",
                           }));
  // An unknown battle ends in a single line without a row number, since there is no row to point
  // at, and the faults of the map's objects are not listed.
  EXPECT_EQ(board.Check("nothing"),
            std::vector<std::string>{"tac_battle.txt id 列: 戦い 'nothing' が tac_battle にありません"});
}

TEST(TacticsBattleMap, WinDeployEventsAndTerrain) {
  struct WinCase {
    const char* battle;
    bool withChief;
    bool reported;
  };
  // For win=boss an empty target needs a placed unit of a boss type, and a named one may match the
  // object's name (boss1) or its type (chief). For reach an empty target passes, while a named one
  // must exist on the map.
  for (const WinCase& c : std::vector<WinCase>{{"b,m,boss,,0", true, false},
                                               {"b,m,boss,,0", false, true},
                                               {"b,m,boss,boss1,0", false, false},
                                               {"b,m,boss,chief,0", true, false},
                                               {"b,m,boss,nobody,0", true, true},
                                               {"b,m,reach,,0", true, false},
                                               {"b,m,reach,gate,0", true, false},
                                               {"b,m,reach,door,0", true, true}}) {
    TacMapCase board(c.battle);
    // The object keeps the name boss1 in all cases and changes its type alone, so the row that
    // names boss1 shows that a plain soldier may be the target.
    board.Place("unit", "boss1", {{"unit", c.withChief ? "chief" : "soldier"}});
    board.Place("goal", "gate");
    EXPECT_EQ(board.Check().size(), c.reported ? 1u : 0u) << c.battle << " " << c.withChief;
  }
  TacMapCase noBoss("b,m,boss,,0");
  // With no objects on the map the message quotes the target as an empty pair of quotes, just as
  // the battle row gives it.
  EXPECT_EQ(noBoss.Check(), std::vector<std::string>{
                                "tac_battle.txt 2 行目 win_arg 列: マップ board の物に win=boss のユニット（''）が居ません"});

  // The event e4 belongs to another battle and stays out of the result although its door is
  // missing too. Of the spawn entries 9,9 is the last cell on the board, 10,0 and 0,10 are one
  // step outside, and the malformed "bad" is not reported by this check.
  TacMapCase board("b,m,rout,,4",
                   "e1,b,reach,gate,message,,hi\n"
                   "e2,b,reach,door,message,,hi\n"
                   "e3,b,start,,spawn,\"soldier@10,0; soldier@9,9; soldier@0,10; bad\",\n"
                   "e4,other,reach,door,message,,hi\n");
  for (int i = 0; i < 3; ++i) board.Place("deploy", "d" + std::to_string(i));
  board.Place("goal", "gate");
  for (const auto& [x, y, ch] : std::vector<std::tuple<int, int, char>>{
           {1, 1, '7'}, {5, 5, '7'}, {9, 9, '7'}, {2, 2, '^'}, {3, 3, '0'}}) {
    // The hill's sign is stored as 5 and a digit as 20 plus its value, so '7' becomes 27 and '0'
    // becomes 20.
    board.map.SetCollision(x, y, static_cast<std::uint8_t>(ch == '^' ? 5 : ch - '0' + 20));
  }
  // The sign '7' stands on three cells and is reported once, ahead of '0', which is also missing
  // from the table; '^' is in it and passes. The deploy line compares 3 points with the wanted 4.
  EXPECT_EQ(board.Check(), (std::vector<std::string>{
                               "tac_battle.txt 2 行目 deploy 列: マップ board の出撃の点（deploy）が 3 個で、deploy=4 より少ない",
                               "tac_event.txt 3 行目 arg 列: マップ board の物に reach の四角 'door' がありません",
                               "tac_event.txt 4 行目 units 列: マップ board の盤の外のマスです（'soldier@10,0'）",
                               "tac_event.txt 4 行目 units 列: マップ board の盤の外のマスです（'soldier@0,10'）",
                               "tac_terrain.txt char 列: マップ board の地形の字 '7' が表にありません（平地と同じに扱います）",
                               "tac_terrain.txt char 列: マップ board の地形の字 '0' が表にありません（平地と同じに扱います）",
                           }));
  // The fourth point meets deploy=4 exactly, which is enough. Clearing the collision layer below
  // removes both terrain lines as well.
  board.Place("deploy", "d3");
  board.map.name.clear();
  board.map.collision.assign(board.map.collision.size(), 0);
  const std::vector<std::string> again = board.Check();
  EXPECT_EQ(std::count_if(again.begin(), again.end(),
                          [](const std::string& line) { return line.find("出撃の点") != std::string::npos; }),
            0);
  // Without its own name the map is called by the battle's map value.
  ASSERT_EQ(again.size(), 3u);
  EXPECT_NE(again[0].find("マップ m の"), std::string::npos) << again[0];
}

// Replaces the first match alone. If the text is not found the test is marked as failed and the
// text comes back unchanged, so a fixture that was edited later cannot turn a case into one that
// checks nothing.
std::string TacCheckReplaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(TacticsBattleMap, FixtureMapOfTheFixtureSet) {
  const std::string dir = std::string(TORVEX_GENRES_DATA_DIR) + "/tacdb/";
  TacCheckTables tables;
  // These tables are read under the names the set uses, so the map is checked against the same
  // rows that the fixture files hold.
  for (const char* stem : {"tac_movetype", "tac_terrain", "tac_unit", "tac_battle", "tac_event", "tac_skill"}) {
    tables[stem] = testing::GenreFileText(dir + stem + ".txt");
  }
  TacLoad load(tables);
  // The tables have to pass by themselves first; otherwise a fault in them could be mistaken for
  // one in the map.
  ASSERT_EQ(load.Beyond(), std::vector<std::string>{});
  const std::string text = testing::GenreFileText(dir + "map_tac_b1.txt");
  // Reads a map and checks it against one battle of the loaded set. Trouble while reading fails
  // the test directly, so the returned lines concern the battle check alone.
  const auto check = [&](const std::string& mapText, const std::string& battle) {
    TileMap2D map;
    std::vector<TileMapProblem> readProblems;
    EXPECT_TRUE(ReadTileMap(mapText, map, readProblems));
    for (const TileMapProblem& p : readProblems) ADD_FAILURE() << p.line << ": " << p.text;
    std::vector<TableProblem> problems;
    CheckBattleMap(load.db, battle, map, &problems);
    return torvex::testing::FormattedProblems(problems);
  };
  EXPECT_EQ(check(text, "b1"), std::vector<std::string>{});
  // The untouched map passes for both battles, so the four lines expected of b2 below are due to
  // the edits.
  EXPECT_EQ(check(text, "b2"), std::vector<std::string>{});

  // Taking out one deploy point leaves 2 where b2 asks for 3.
  std::string broken = TacCheckReplaced(text, "deploy 48 112\n", "");
  // Column 8 fits in rows of ten cells, so it is row 8 that puts this guard cell off the board.
  broken = TacCheckReplaced(broken, "guard=\"8,2\"", "guard=\"8,8\"");
  broken = TacCheckReplaced(broken, "unit=\"soldier\"", "unit=\"ghost\"");
  // The plain row is matched together with the hill row after it, which fixes the place of the
  // edit; a row of dots alone could match elsewhere. The sign '7' goes to column 4.
  broken = TacCheckReplaced(broken, "..........\n..^^......", "....7.....\n..^^......");
  EXPECT_EQ(check(broken, "b2"), (std::vector<std::string>{
                                     "tac_battle.txt 4 行目 map 列: マップ fixture field のユニット s1 の型 'ghost' が tac_unit にありません",
                                     "tac_battle.txt 4 行目 map 列: マップ fixture field のユニット captain の guard '8,8' が盤のマスではありません",
                                     "tac_battle.txt 4 行目 deploy 列: マップ fixture field の出撃の点（deploy）が 2 個で、deploy=3 より少ない",
                                     "tac_terrain.txt char 列: マップ fixture field の地形の字 '7' が表にありません（平地と同じに扱います）",
                                 }));
}

}  // namespace
}  // namespace torvex::tac
