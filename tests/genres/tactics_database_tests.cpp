// The tactics database: the value forms of tactics texts, the loading pass
// over the five tables beside the RPG database, the record builders with
// their defaults, clamps and problems, the lookups, and hostile table files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/script/system_script_files.h"
#include "genre_test_util.h"
#include "tac_test_load.h"

namespace torvex::tac {
namespace {

using TacFiles = testing::TableFileMap;

using TacTables = std::map<std::string, std::string>;

using testing::TacLoad;

// Outputs are preset to values no valid text gives (-7, -9, '?'), so a check can tell a written
// result from an untouched one. Where a refused text is followed by a check for the preset, the
// reader must leave its outputs alone on failure; callers can then preset a default and ignore the
// return value.
TEST(TacValueForms, ReadersAcceptAndRefuseTheirForms) {
  std::int32_t side = -7;
  // Case and blanks, even inside the word, do not count: "E n\temy " reads as side 1.
  for (const char* text : {"enemy", " Enemy", "E n\temy ", "ENEMY"}) {
    side = -7;
    EXPECT_TRUE(ParseSide(text, &side)) << text;
    EXPECT_EQ(side, 1) << text;
  }
  // A blank side is refused, while a blank behaviour below is accepted as 0. Whoever reads a side
  // cell has to supply the default itself.
  for (const char* text : {"enemies", "", "  ", "foe"}) EXPECT_FALSE(ParseSide(text, &side)) << text;
  std::int32_t b = -7;
  // Blank and "charge" both give 0 with success, so the result alone does not tell whether the
  // cell was filled in. "w ait" shows that inner blanks are dropped here too.
  for (const auto& [text, want] : std::vector<std::pair<const char*, int>>{
           {"", 0}, {"  \t", 0}, {"Guard", 3}, {"w ait", 1}, {"HOLD", 2}, {"charge", 0}}) {
    b = -7;
    EXPECT_TRUE(ParseBehaviour(text, &b)) << text;
    EXPECT_EQ(b, want) << text;
  }
  b = -7;
  EXPECT_FALSE(ParseBehaviour("defend", &b));
  EXPECT_EQ(b, -7);
  // Numbers outside the known set differ by kind: an unknown side has no word at all, an unknown
  // behaviour is written as "charge".
  EXPECT_EQ(SideWord(3), "");
  EXPECT_EQ(BehaviourWord(7), "charge");

  struct RangeCase { const char* text; bool ok; int min, max; };
  // A single number n means n to n, and blank means 1 to 1. Both ends must lie in 0 to 20 with the
  // smaller first, so "4-20" passes while "1-21" and "5-3" fail. Blanks around the whole text are
  // fine, but "2 - 3" is refused because blanks inside are not removed.
  for (const RangeCase& c : std::vector<RangeCase>{{"", true, 1, 1}, {" 20 ", true, 20, 20}, {"0", true, 0, 0},
                                                   {"4-20", true, 4, 20}, {"0-3", true, 0, 3}, {"2-3", true, 2, 3},
                                                   {"1-21", false, 0, 0}, {"1001", false, 0, 0}, {"21", false, 0, 0},
                                                   {"3-", false, 0, 0}, {"-1", false, 0, 0}, {"2 - 3", false, 0, 0},
                                                   {"5-3", false, 0, 0}, {"1-2x", false, 0, 0}}) {
    std::int32_t lo = -9;
    std::int32_t hi = -9;
    EXPECT_EQ(ParseRange(c.text, &lo, &hi), c.ok) << c.text;
    EXPECT_EQ(lo, c.ok ? c.min : -9) << c.text;
    EXPECT_EQ(hi, c.ok ? c.max : -9) << c.text;
  }
  struct CellCase { const char* text; bool ok; int x, y; };
  // Unlike a range, a cell may have blanks around each number. Exactly two numbers are needed,
  // neither of them negative, and 100000 still passes where 100001 does not.
  for (const CellCase& c : std::vector<CellCase>{{"3,4", true, 3, 4}, {" 3 , 4 ", true, 3, 4},
                                                 {"100000,0", true, 100000, 0}, {"100001,0", false, 0, 0},
                                                 {"3", false, 0, 0}, {",4", false, 0, 0}, {"3,", false, 0, 0},
                                                 {"-3,4", false, 0, 0}, {"1,2,3", false, 0, 0}}) {
    std::int32_t x = -9;
    std::int32_t y = -9;
    EXPECT_EQ(ParseCell(c.text, &x, &y), c.ok) << c.text;
    EXPECT_EQ(x, c.ok ? c.x : -9) << c.text;
    EXPECT_EQ(y, c.ok ? c.y : -9) << c.text;
  }
  struct PairCase { const char* text; bool ok; float delay, interval; };
  // The delay may be 0 but the interval may not: "0,1" passes and "0.5,0" fails. A delay of 5 is
  // accepted and 6 is refused. Trailing letters refuse the pair instead of being cut off, as
  // "0.5x,0.1" shows.
  for (const PairCase& c : std::vector<PairCase>{{"0.25,0.06", true, 0.25f, 0.06f}, {"0,1", true, 0.f, 1.f},
                                                 {"0.5 ,0.1", true, 0.5f, 0.1f}, {" 5, 5\t", true, 5.f, 5.f},
                                                 {"0.5,0", false, 0, 0}, {"6,0.1", false, 0, 0},
                                                 {"0.5x,0.1", false, 0, 0}, {"0.5", false, 0, 0},
                                                 {",0.1", false, 0, 0}}) {
    float d = -9.f;
    float i = -9.f;
    EXPECT_EQ(ParseRepeatPair(c.text, &d, &i), c.ok) << c.text;
    EXPECT_FLOAT_EQ(d, c.ok ? c.delay : -9.f) << c.text;
    EXPECT_FLOAT_EQ(i, c.ok ? c.interval : -9.f) << c.text;
  }
  // Walks every value a byte can hold, so a newly mapped code fails here until the list is
  // extended. Codes 20 to 29 become the digits, for example 23 gives '0' + 23 - 20 = '3'. For 0
  // and 5 the test asks just for some character the map form accepts.
  for (int code = 0; code < 256; ++code) {
    char t = '?';
    const bool ok = TileCodeToTerrainChar(static_cast<std::uint8_t>(code), &t);
    EXPECT_EQ(ok, code == 0 || code == 5 || (code >= 20 && code <= 29)) << code;
    if (ok) EXPECT_TRUE(IsMapTerrainChar(t)) << code;
    if (code >= 20 && code <= 29) EXPECT_EQ(t, static_cast<char>('0' + code - 20));
  }
  for (const char c : std::string("~#a -")) EXPECT_FALSE(IsMapTerrainChar(c)) << c;
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  // The two axes treat a border differently. x rounds down, so 15.9 in a cell 16 wide is column 0.
  // A y exactly on a border belongs to the row above: 16 gives row 0, and 0 gives row -1 in the
  // next check.
  MapPointToCell(15.9f, 16.f, 16, 16, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(0, 0));
  // A negative x must round down to -1. Plain truncation towards zero would put -1 / 16 in column
  // 0, inside the map.
  MapPointToCell(-1.f, 0.f, 16, 16, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(-1, -1));
  // Cell sizes of 0 and -4 must not reach the division as they are. The expected cell is the one a
  // size of 16 gives: 40 / 16 is column 2, and 33 lies just past the border at 32, in row 2.
  MapPointToCell(40.f, 33.f, 0, -4, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(2, 2));
  // Sides 0 and 2 fight together against side 1, so comparing two side numbers for equality is not
  // enough to tell friend from foe.
  EXPECT_TRUE(AreFriends(0, 2));
  EXPECT_FALSE(AreFriends(1, 2));
}

// The writers and readers must agree on every number in use. A new side or behaviour needs its
// word on both sides and a higher loop bound here. Starting from -1 catches a reader that reports
// success without writing.
TEST(TacValueForms, WrittenWordsReadBackEqual) {
  for (std::int32_t s = 0; s < 3; ++s) {
    std::int32_t back = -1;
    ASSERT_TRUE(ParseSide(SideWord(s), &back));
    EXPECT_EQ(back, s);
  }
  for (std::int32_t b = 0; b < 4; ++b) {
    std::int32_t back = -1;
    ASSERT_TRUE(ParseBehaviour(BehaviourWord(b), &back));
    EXPECT_EQ(back, b);
  }
}

TEST(TacticsDatabase, NoFilesGivesFiveUnreadableTablesInOrder) {
  TacLoad load(TacTables{});
  EXPECT_TRUE(load.db.loaded);
  std::vector<std::string> want;
  // The order of the names matters: problems are compared as a list, and the tables are reported
  // in this order. Each absent table costs exactly one problem, and the database still counts as
  // loaded, only empty.
  for (const char* bare : {"movetype", "terrain", "unit", "battle", "event"}) {
    want.push_back(std::string("tac_") + bare + ".txt: 表を読めません（table/tac_" + bare + " が無い）");
  }
  EXPECT_EQ(load.Lines(), want);
  EXPECT_EQ(load.count, 5);
  EXPECT_TRUE(load.db.movetypes.empty() && load.db.terrains.empty() && load.db.unit_types.empty() &&
              load.db.battles.empty() && load.db.events.empty());
  EXPECT_EQ(load.db.SystemNumber("crit_rate", 3), 3);
}

TEST(TacticsDatabase, HeadersRowsAndLookups) {
  // Several faults share one load: the unit table has no side column, one row without an id and a
  // second "knight"; the movetype table has a row with a blank required id; and the system values
  // are one non-number and one blank.
  TacLoad load(TacTables{{"tac_unit", "id,name,move,movetype\n,nameless,1,foot\nknight,Knight,4,foot\n"
                             "knight,Again,4,foot\n"},
                {"tac_movetype", "id:str!,name\n,x\nfoot,Foot\n"},
                {"tac_system", "key,value\ncrit_rate,abc\nmin_damage,\n"},
                {"tac_battle", "id,map\nb1,m1\n"},
                {"tac_event", "id,battle,when,do\n"}});
  const std::vector<std::string> lines = load.Beyond();
  auto count = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("要る列がありません"), 1) << ::testing::PrintToString(lines);
  EXPECT_EQ(count("side 列: 要る列"), 1) << ::testing::PrintToString(lines);
  // Only the unit table's blank id is reported by the loader; the movetype
  // table's required first column reports its own.
  EXPECT_EQ(count("1 列目（名前）が空です（この行は使いません）"), 1) << ::testing::PrintToString(lines);
  // Of three unit rows one is left. The row without an id is dropped, and of the two knights the
  // first wins, since the name is "Knight" and not "Again".
  ASSERT_EQ(load.db.unit_types.size(), 1u);
  EXPECT_EQ(load.db.unit_types[0].name, "Knight");
  // The missing side column is reported, yet the row is still built, with the enemy side (1) as
  // its default.
  EXPECT_EQ(load.db.unit_types[0].side, 1);
  EXPECT_NE(load.db.FindUnit("knight"), nullptr);
  // Lookup goes by the exact id. "Knight" is the unit's name and also the id in another case, and
  // neither matches.
  EXPECT_EQ(load.db.FindUnit("Knight"), nullptr);
  // The movetype row with a blank id takes no index, so "foot" is 0 although it stands second in
  // the file. Terrain costs are addressed by this index.
  EXPECT_EQ(load.db.FindMovetypeIndex(""), -1);
  EXPECT_EQ(load.db.FindMovetypeIndex("foot"), 0);
  // Text that is no number, a blank value and an absent key all give the caller's fallback, here
  // 3.
  EXPECT_EQ(load.db.SystemNumber("crit_rate", 3), 3);
  EXPECT_EQ(load.db.SystemNumber("min_damage", 3), 3);
  EXPECT_EQ(load.db.SystemNumber("absent", 3), 3);
  // An unknown skill is not an error; it reads as reach 1 to 1 with area 0.
  const TacSkillRange none = load.db.SkillRangeOf("nothing");
  EXPECT_EQ(std::make_tuple(none.range_min, none.range_max, none.area), std::make_tuple(1, 1, 0));

  // A second load replaces the first.
  TacFiles other;
  other.files["table/war_battle"] = "id,map\nb2,m2\n";
  // The set name is the prefix of the table files, so "war" reads table/war_battle. The other four
  // tables are absent, which makes the returned problem count greater than 0. The load also has to
  // work without an RPG database, passed here as null.
  EXPECT_GT(LoadTacticsDatabase(&load.db, "war", other.Reader(), nullptr), 0);
  EXPECT_EQ(load.db.FindBattle("b1"), nullptr);
  EXPECT_NE(load.db.FindBattle("b2"), nullptr);
  EXPECT_EQ(load.db.set_name, "war");
}

TEST(TacticsDatabase, CellHelpers) {
  std::string l;
  std::string r;
  // Both halves must hold something, so a missing count or a missing name refuses the pair. Blanks
  // around each half are trimmed off.
  EXPECT_FALSE(SplitColonPair("potion:", &l, &r));
  EXPECT_FALSE(SplitColonPair(":3", &l, &r));
  ASSERT_TRUE(SplitColonPair(" potion : 3 ", &l, &r));
  EXPECT_EQ(std::make_pair(l, r), std::make_pair(std::string("potion"), std::string("3")));
  std::string n;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ASSERT_TRUE(SplitAtPlacement(" soldier @ 3, 4 ", &n, &x, &y));
  EXPECT_EQ(std::make_tuple(n, x, y), std::make_tuple(std::string("soldier"), 3, 4));
  // A placement needs a name before the '@' and a full cell after it. " @1,1" fails because a name
  // of blanks counts as none, and "s@-1,2" because cells are not negative.
  for (const char* bad : {"@3,4", "soldier", "soldier@3", " @1,1", "s@-1,2"}) {
    EXPECT_FALSE(SplitAtPlacement(bad, &n, &x, &y)) << bad;
  }
  // The prefix on its own is refused: something must follow it, so "alive." without a name does
  // not pass as a usable word.
  EXPECT_FALSE(HasLongerPrefix("alive.", "alive."));
  EXPECT_TRUE(HasLongerPrefix("alive.hero", "alive."));
  bool flag = false;
  EXPECT_TRUE(ParseTacticsBool("T rUE", &flag) && flag);
  EXPECT_FALSE(ParseTacticsBool("", &flag));
  std::int32_t v = 5;
  // The lowest 32-bit value is refused and the range starts at -2147483647. Every accepted number
  // can therefore be negated without overflow.
  EXPECT_FALSE(ParseInt32Cell("-2147483648", &v));
  EXPECT_TRUE(ParseInt32Cell(" -2147483647 ", &v));
  EXPECT_EQ(v, -2147483647);
  DataTable table;
  std::string error;
  // Column n holds, row by row, blanks, a number with letters after it, and a plain 7. Only the
  // last counts as a number: "12abc" gives the fallback 9 and is not cut down to 12.
  ASSERT_TRUE(table.Parse("t", "id,n,list\na,  ,;x; ;y\nb,12abc,\nc,7,\n", &error)) << error;
  EXPECT_EQ(TableIntOr(table, 0, "n", 9), 9);
  EXPECT_EQ(TableIntOr(table, 1, "n", 9), 9);
  EXPECT_EQ(TableIntOr(table, 2, "n", 9), 7);
  EXPECT_EQ(TableIntOr(table, 2, "missing", 9), 9);
  // Blank pieces of a list vanish, so ";x; ;y" has two entries, and a list column that is not in
  // the table reads as empty.
  EXPECT_EQ(TableListCell(table, 0, "list"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(TableListCell(table, 0, "missing").empty());
}

// The row order is part of the expected values: foot is index 0 and fly is index 1 in the cost
// lists of the board's view.
const std::string kTacMovetypes = "id,name\nfoot,Foot\nfly,Fly\n";

TEST(TacticsTables, TerrainCharsAndCosts) {
  TacLoad load(TacTables{{"tac_movetype", kTacMovetypes},
                {"tac_terrain", "id,name,char,cost_default,cost\n"
                                "plain,,.,,\"foot:2; fly :1; ; horse:x; boat:150\"\n"
                                "hill,,^,-3,\n"
                                "peak,,^,,\"fly:4; fly:6\"\n"
                                "sea,,~,,\n"
                                "ab,,ab,,\n"
                                "none,,,,\n"}});
  ASSERT_EQ(load.db.terrains.size(), 6u);
  const TacTerrain& plain = load.db.terrains[0];
  std::vector<std::pair<std::string, int>> costs;
  for (const TacTerrainCost& c : plain.costs) costs.emplace_back(c.movetype, c.cost);
  // A malformed pair and a cost out of range are handled differently. "horse:x" is dropped, while
  // "boat:150" is cut to 99 and kept, even though no movetype is called boat.
  EXPECT_EQ(costs, (std::vector<std::pair<std::string, int>>{{"foot", 2}, {"fly", 1}, {"boat", 99}}));
  EXPECT_EQ(plain.cost_default, 1);
  // The default cost is cut to 0 when negative, as here with -3, and is 1 when the cell is blank,
  // as in the row before.
  EXPECT_EQ(load.db.terrains[1].cost_default, 0);
  // The second '^' is reported but keeps its character in the record, so two terrains can share
  // one and a search by character has to take the first.
  EXPECT_EQ(load.db.terrains[2].ch, '^');
  // Characters that cannot be used become '.', which the first row already has. This fallback is
  // not reported as a duplicate: the list below holds one line for each of these rows.
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(load.db.terrains[i].ch, '.') << i;
  const std::vector<std::string> want = {
      "tac_terrain.txt 2 行目 cost 列: 移動の型:費用 の形ではありません（'horse:x'）",
      "tac_terrain.txt 2 行目 cost 列: 費用は 0〜99 です（'boat:150'）",
      "tac_terrain.txt 2 行目 cost 列: 移動の型 'boat' が tac_movetype にありません",
      "tac_terrain.txt 3 行目 cost_default 列: 費用は 0〜99 です",
      "tac_terrain.txt 4 行目 char 列: 地形の字 '^' がほかの行と重なっています（先の行を使います）",
      "tac_terrain.txt 5 行目 char 列: 地形の字は . 0〜9 ^ の 1 字です（'~'）",
      "tac_terrain.txt 6 行目 char 列: 地形の字は . 0〜9 ^ の 1 字です（'ab'）",
      "tac_terrain.txt 7 行目 char 列: 地形の字は . 0〜9 ^ の 1 字です（''）",
  };
  // The unit, battle and event tables are absent in this load, yet no line about them is expected:
  // Beyond() leaves the missing-table lines out.
  EXPECT_EQ(load.Beyond(), want);
  // The board's view: one cost per movetype, the later pair winning.
  const std::vector<BoardTerrain> views = load.db.TerrainCostTable();
  // The list has one slot per movetype, in movetype order. The boat pair of this terrain has no
  // slot and drops out. In the view of "peak" below, foot is not listed in its costs and so takes
  // the default cost 1.
  EXPECT_EQ(views[0].costs, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(views[2].costs, (std::vector<std::int32_t>{1, 6}));
  // A declared cost_default keeps quiet here; a declared ref cost column
  // leaves the movetype test to the reference check.
  TacLoad typed(TacTables{{"tac_movetype", kTacMovetypes},
                 {"tac_terrain", "id,name,char,cost_default:int,cost:list(pair(ref(tac_movetype),int))\n"
                                 "hill,,^,-3,boat:1\n"}});
  for (const std::string& line : typed.Beyond()) {
    EXPECT_EQ(line.find("tac_terrain.txt 2 行目 cost_default 列: 費用は 0〜99 です"), std::string::npos) << line;
    EXPECT_EQ(line.find("にありません"), std::string::npos) << line;
  }
  // No movetypes: every view has no costs.
  TacLoad bare(TacTables{{"tac_terrain", "id,name,char,cost\nplain,,.,foot:2\n"}});
  ASSERT_EQ(bare.db.TerrainCostTable().size(), 1u);
  EXPECT_TRUE(bare.db.TerrainCostTable()[0].costs.empty());
}

TEST(TacticsTables, MovetypeZocWords) {
  TacLoad load(TacTables{{"tac_movetype", "id,name,zoc\nfoot,, Yes \nfly,,2\nboat,,\n"}});
  ASSERT_EQ(load.db.movetypes.size(), 3u);
  // " Yes " counts as 1. Blank gives -1 without a problem, and an unreadable word gives the same
  // -1 with one, so the value -1 alone does not show that the cell was wrong.
  EXPECT_EQ(load.db.movetypes[0].zoc, 1);
  // A blank name falls back to the id, so a record has something to show.
  EXPECT_EQ(load.db.movetypes[0].name, "foot");
  EXPECT_EQ(load.db.movetypes[1].zoc, -1);
  EXPECT_EQ(load.db.movetypes[2].zoc, -1);
  EXPECT_EQ(load.Beyond(), (std::vector<std::string>{"tac_movetype.txt 3 行目 zoc 列: 真偽（1 か 0）ではありません（'2'）"}));
  TacLoad typed(TacTables{{"tac_movetype", "id,name,zoc:bool\nfly,,2\n"}});
  for (const std::string& line : typed.Beyond()) EXPECT_EQ(line.find("真偽（1 か 0）"), std::string::npos) << line;
}

// Columns no reader asks for are noted in one line for their table, not
// reported.
TEST(TacticsTables, ColumnsNoReaderAsksForAreNoted) {
  TacLoad load(TacTables{{"tac_movetype", "id,name,flyy,zok\nfoot,,1,\nwing,,1,\n"}});
  EXPECT_EQ(testing::FormattedProblems(load.db.notes),
            std::vector<std::string>{"tac_movetype.txt 1 行目: 読むところのない列が 2 列あります: \"flyy\", \"zok\""
                                     "（列の名前の綴りを確かめてください）"});
  EXPECT_EQ(load.Beyond(), std::vector<std::string>{});
}

TEST(TacticsTables, UnitDefaultsClampsAndLists) {
  // The rows are, in order, all blanks, values too low or too high, mixed case with optional list
  // parts, and words that are not known.
  TacLoad load(TacTables{{"tac_unit", "id,name,side,move,movetype,lv,ai,items,drops,ai_range,exp\n"
                             "grunt,,,,,,,,,,\n"
                             "hero,,player,25,foot,0,,\"potion:3; ether; elixir:x\",,-4,-1\n"
                             "guard,,Enemy,-1,,150,Guard,,\"gem:0.25; coin\",,\n"
                             "odd,,foe,5,,,defend,,gem:lots,,\n"}});
  ASSERT_EQ(load.db.unit_types.size(), 4u);
  const TacUnitType& grunt = load.db.unit_types[0];
  EXPECT_EQ(std::make_tuple(grunt.side, grunt.ai, grunt.lv, grunt.move, grunt.attack),
            std::make_tuple(1, std::string("charge"), 1, 5, std::string("")));
  // The default behaviour depends on the side: a blank ai is "charge" for the enemy grunt but
  // stays empty for this player unit. Move 25 is cut to 20 with a problem, while level 0 to 1,
  // ai_range -4 to 0 and exp -1 to 0 are corrected without one, as the list of problems below
  // shows.
  const TacUnitType& hero = load.db.unit_types[1];
  EXPECT_EQ(std::make_tuple(hero.side, hero.ai, hero.lv, hero.move, hero.ai_range, hero.exp),
            std::make_tuple(0, std::string(""), 1, 20, 0, 0));
  std::vector<std::pair<std::string, int>> items;
  for (const TacItemCount& i : hero.items) items.emplace_back(i.item, i.count);
  // A bare item name means one piece. "elixir:x" is reported but not dropped; it too counts as
  // one.
  EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{{"potion", 3}, {"ether", 1}, {"elixir", 1}}));
  const TacUnitType& guard = load.db.unit_types[2];
  EXPECT_EQ(std::make_tuple(guard.side, guard.ai, guard.lv, guard.move),
            std::make_tuple(1, std::string("guard"), 99, 0));
  ASSERT_EQ(guard.drops.size(), 2u);
  EXPECT_EQ(guard.drops[0].item, "gem");
  EXPECT_DOUBLE_EQ(guard.drops[0].rate, 0.25);
  EXPECT_EQ(guard.drops[1].item, "coin");
  // A drop without a rate is certain (1.0). An unreadable rate, as in "gem:lots" below, also falls
  // back to 1.0 after its problem is reported.
  EXPECT_DOUBLE_EQ(guard.drops[1].rate, 1.0);
  const TacUnitType& odd = load.db.unit_types[3];
  EXPECT_EQ(odd.side, 1);
  EXPECT_EQ(odd.ai, "charge");
  ASSERT_EQ(odd.drops.size(), 1u);
  EXPECT_DOUBLE_EQ(odd.drops[0].rate, 1.0);
  // Builder problems come row by row and, within a row, in the order the builder reads the
  // columns. Row 2 is the first record, since the header is row 1. A blank movetype is not
  // reported as unknown; only "foot" is, because this load has no movetype table.
  const std::vector<std::string> want = {
      "tac_unit.txt 3 行目 move 列: 移動は 0〜20 です",
      "tac_unit.txt 3 行目 items 列: 道具:数 の形ではありません（'elixir:x'）",
      "tac_unit.txt 4 行目 move 列: 移動は 0〜20 です",
      "tac_unit.txt 5 行目 side 列: 陣営は player enemy ally のどれかです（'foe'）",
      "tac_unit.txt 5 行目 ai 列: AI は charge wait hold guard のどれかです（'defend'）",
      "tac_unit.txt 5 行目 drops 列: 物:確率 の形ではありません（'gem:lots'）",
      // The checks across records come after every builder.
      "tac_unit.txt 2 行目 class 列: 仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）",
      "tac_unit.txt 3 行目 movetype 列: 移動の型 'foot' が tac_movetype にありません",
      "tac_unit.txt 3 行目 class 列: 仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）",
      "tac_unit.txt 4 行目 class 列: 仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）",
      "tac_unit.txt 5 行目 class 列: 仲間（actor）か職業（class）のどちらかが要ります（能力値を作れません）",
  };
  EXPECT_EQ(load.Beyond(), want);
}

TEST(TacticsTables, SkillRangesFromTheRpgSkillTable) {
  const std::string header = "id,name,scope,range,area\n";
  // The last row repeats "reach" with 5 and 5. The first row must win, which leaves 2 to 3 with
  // area 1.
  TacLoad load(TacTables{{"tac_skill", header + "reach,,one_enemy,2-3,1\nbad1,,one_enemy,3-2,\nbad2,,one_enemy,21,\n"
                                       "bad3,,one_enemy,1 - 2,\nwide,,one_enemy,,21\nneg,,one_enemy,,-1\n"
                                       "reach,,one_enemy,5,5\n"}});
  auto of = [&](const char* id) {
    const TacSkillRange r = load.db.SkillRangeOf(id);
    return std::make_tuple(r.range_min, r.range_max, r.area);
  };
  EXPECT_EQ(of("reach"), std::make_tuple(2, 3, 1));
  // Values out of range are not cut to the nearest bound as a unit's move is: area 21 becomes 0,
  // not 20, and a faulty range becomes 1 to 1.
  for (const char* id : {"bad1", "bad2", "bad3", "wide", "neg"}) EXPECT_EQ(of(id), std::make_tuple(1, 1, 0)) << id;
  std::vector<std::string> tac;
  for (const std::string& line : load.Lines()) {
    // Other columns of the skill table may have problems of their own from the RPG loader, so just
    // the lines on range and area are compared.
    if (line.rfind("tac_skill.txt", 0) == 0 && line.find("range 列") != std::string::npos) tac.push_back(line);
    if (line.rfind("tac_skill.txt", 0) == 0 && line.find("area 列") != std::string::npos) tac.push_back(line);
  }
  const std::vector<std::string> want = {
      "tac_skill.txt 3 行目 range 列: 範囲の書き方ではありません（'3-2'。1・1-2・2-3 の形。0〜20）",
      "tac_skill.txt 4 行目 range 列: 範囲の書き方ではありません（'21'。1・1-2・2-3 の形。0〜20）",
      "tac_skill.txt 5 行目 range 列: 範囲の書き方ではありません（'1 - 2'。1・1-2・2-3 の形。0〜20）",
      "tac_skill.txt 6 行目 area 列: 範囲の広さは 0〜20 の整数です",
      "tac_skill.txt 7 行目 area 列: 範囲の広さは 0〜20 の整数です",
  };
  EXPECT_EQ(tac, want);
  TacLoad plain(TacTables{{"tac_skill", "id,name,scope\nslash,,one_enemy\nfire,,one_enemy\n"}});
  // Skills without range and area columns still get a record each, holding the defaults.
  ASSERT_EQ(plain.db.skill_ranges.size(), 2u);
  for (const TacSkillRange& r : plain.db.skill_ranges) {
    EXPECT_EQ(std::make_tuple(r.range_min, r.range_max, r.area), std::make_tuple(1, 1, 0)) << r.skill_id;
  }
}

TEST(TacticsTables, BattlesAndEvents) {
  TacLoad load(TacTables{{"tac_battle", "id,map,title,win,lose,max_turns,deploy,zoc\n"
                               "solo,,,,,,,\n"
                               "b2,m,T, Survive ,ALL,-5,20,ON\n"
                               "b3,m,,kill,lose,,-2,maybe\n"
                               "b4,m,,,,3,,0\n"},
                {"tac_event", "id,battle,when,arg,cond,do,units,text,once\n"
                              "plain,,,,,,,,\n"
                              "e2,b2,Enemy_Turn,,  tac.turn >= 3  ,SPAWN,\"soldier@3,4; ; archer@5,6\",\"  hi there  \",0\n"
                              "e3,b2,enemy turn,,,ai,,,\n"
                              "e4,b2,turns,,,shout,,,\n"}});
  ASSERT_EQ(load.db.battles.size(), 4u);
  const TacBattle& solo = load.db.battles[0];
  // The row of blanks fixes the defaults: the title is the id, the win is rout, the loss is
  // leader, and healing afterwards is on. zoc is -1 here, which keeps "not given" apart from the 0
  // that the last battle writes.
  EXPECT_EQ(std::make_tuple(solo.map, solo.title, solo.win, solo.lose, solo.max_turns, solo.deploy, solo.heal_after,
                            solo.zoc),
            std::make_tuple(std::string(""), std::string("solo"), TacWinKind::Rout, TacLoseKind::Leader, 0, 0, true, -1));
  const TacBattle& b2 = load.db.battles[1];
  // Words are read without regard to case or outer blanks. max_turns -5 becomes 0 and deploy 20
  // becomes 16, and neither correction appears among the problems.
  EXPECT_EQ(std::make_tuple(b2.win, b2.lose, b2.max_turns, b2.deploy, b2.zoc),
            std::make_tuple(TacWinKind::Survive, TacLoseKind::All, 0, 16, 1));
  const TacBattle& b3 = load.db.battles[2];
  EXPECT_EQ(std::make_tuple(b3.win, b3.lose, b3.deploy, b3.zoc),
            std::make_tuple(TacWinKind::Rout, TacLoseKind::Leader, 0, -1));
  EXPECT_EQ(load.db.battles[3].zoc, 0);
  EXPECT_EQ(load.db.battles[3].max_turns, 3);
  ASSERT_EQ(load.db.events.size(), 4u);
  const TacEvent& plain = load.db.events[0];
  EXPECT_EQ(std::make_tuple(plain.battle, plain.when, plain.action, plain.once, plain.units.size()),
            std::make_tuple(std::string(""), TacEventWhen::Start, TacEventDo::Message, true, std::size_t{0}));
  const TacEvent& e2 = load.db.events[1];
  // "Enemy_Turn" here and "enemy turn" in the next event are the same word: case, underscores and
  // blanks do not count.
  EXPECT_EQ(e2.when, TacEventWhen::EnemyTurn);
  EXPECT_EQ(e2.action, TacEventDo::Spawn);
  EXPECT_EQ(e2.cond, "tac.turn >= 3");
  // The message text keeps its outer blanks, whereas the condition above is trimmed. Trimming
  // every cell alike would change the text.
  EXPECT_EQ(e2.text, "  hi there  ");
  EXPECT_FALSE(e2.once);
  EXPECT_EQ(e2.units, (std::vector<std::string>{"soldier@3,4", "archer@5,6"}));
  EXPECT_EQ(load.db.events[2].when, TacEventWhen::EnemyTurn);
  // Unknown words fall back to the same values as blank ones, here start and message. The later
  // checks then judge the event by those values, which gives it one more problem for lacking a
  // text.
  EXPECT_EQ(load.db.events[3].when, TacEventWhen::Start);
  EXPECT_EQ(load.db.events[3].action, TacEventDo::Message);
  // First come the builders' lines for battles and events, then the checks across whole records.
  // That is why row 3 of the battle table follows row 4: "survive" without a turn count is found
  // only in the second pass.
  const std::vector<std::string> want = {
      "tac_battle.txt 4 行目 win 列: 勝ちは rout boss reach survive のどれかです（'kill'）",
      "tac_battle.txt 4 行目 lose 列: 負けは leader all turn のどれかです（'lose'）",
      "tac_battle.txt 4 行目 zoc 列: 真偽（1 か 0）ではありません（'maybe'）",
      "tac_event.txt 5 行目 when 列: when の言葉ではありません（'turns'）",
      "tac_event.txt 5 行目 do 列: do の言葉ではありません（'shout'）",
      "tac_battle.txt 3 行目 win_arg 列: win=survive はターンの数（1 以上）を書きます",
      "tac_event.txt 2 行目 text 列: do=message は知らせの文（text）が要ります",
      "tac_event.txt 3 行目 arg 列: turn・enemy_turn の arg はターンの数（1 以上）です",
      "tac_event.txt 4 行目 arg 列: turn・enemy_turn の arg はターンの数（1 以上）です",
      "tac_event.txt 4 行目 units 列: do=ai は units（物の名前:AI の型）が要ります",
      "tac_event.txt 5 行目 text 列: do=message は知らせの文（text）が要ります",
  };
  EXPECT_EQ(load.Beyond(), want);
  // Declared word columns were checked by the cell check; no second report.
  TacLoad typed(TacTables{{"tac_battle", "id,map,win:enum(rout|boss|reach|survive),zoc:bool\nb,m,kill,maybe\n"}});
  for (const std::string& line : typed.Beyond()) {
    EXPECT_EQ(line.find("勝ちは"), std::string::npos) << line;
    EXPECT_EQ(line.find("真偽（1 か 0）ではありません"), std::string::npos) << line;
  }
}

// Random bytes and files cut mid-line: problems, never a crash, and the
// count is the length of the list.
TEST(TacticsTables, HostileFilesGiveProblems) {
  // The fixed seed makes each run use the same bytes, so a failure can be repeated.
  std::mt19937 random(209);
  const std::string whole = "id,name,side,move,movetype,items\nhero,勇者,player,5,foot,\"potion:2; ether\"\n";
  for (int round = 0; round < 60; ++round) {
    std::map<std::string, std::string> tables;
    for (const std::string& bare : TacticsTableList()) {
      std::string bytes(random() % 200, '\0');
      for (char& c : bytes) c = static_cast<char>(random() % 256);
      // Even rounds give every table random bytes. Odd rounds give every table, whatever its kind,
      // the beginning of a valid unit file, from no bytes at all up to one short of the end. The
      // cut can fall inside a quoted cell or in the middle of a multi-byte character.
      tables["tac_" + bare] = round % 2 == 0 ? bytes : whole.substr(0, random() % whole.size());
    }
    // The skill row has one random byte as its range and ends in a quote that is never closed.
    tables["tac_skill"] = "id,range,area\nx," + std::string(1, static_cast<char>(random() % 256)) + ",\"";
    TacLoad load(tables);
    EXPECT_TRUE(load.db.loaded);
    EXPECT_EQ(load.count, static_cast<std::int32_t>(load.db.problems.size()));
    for (const TableProblem& p : load.db.problems) EXPECT_FALSE(p.message.empty());
  }
}

// A set of table files put in a fresh game folder and read back as the
// engine reads game data.
void TacLoadThroughStorage(const std::string& fromDir, const std::vector<std::string>& stems, TacLoad* load) {
  const testing::GenreGameFolder folder("tac-set");
  EXPECT_FALSE(folder.dir.empty());
  EXPECT_TRUE(CreateDirectoryTree(folder.dir + "/script/table"));
  for (const std::string& stem : stems) {
    EXPECT_TRUE(WriteWholeFile(folder.dir + "/script/table/" + stem + ".txt", testing::GenreFileText(fromDir + "/" + stem + ".txt")));
  }
  // The files were written after the folder was made, so remembered path lookups could be out of
  // date. Dropping them before the first read lets the new tables be found.
  InvalidatePathCache();
  const TableTextReader storage = [](const std::string& path, std::string* text, std::string*) {
    return LoadScriptFileText(path, *text);
  };
  load->rpg.Load("tac", storage);
  load->count = LoadTacticsDatabase(&load->db, "tac", storage, &load->rpg);
}

TEST(TacticsTables, FixtureSetThroughStorageHasNoProblems) {
  TacLoad load;
  TacLoadThroughStorage(std::string(TORVEX_GENRES_DATA_DIR) + "/tacdb",
                        {"tac_movetype", "tac_terrain", "tac_unit", "tac_battle", "tac_event", "tac_skill"}, &load);
  EXPECT_EQ(load.count, 0);
  EXPECT_EQ(load.Lines(), std::vector<std::string>{});
  EXPECT_EQ(testing::FormattedProblems(load.db.notes), std::vector<std::string>{});
  EXPECT_EQ(load.db.movetypes.size(), 3u);
  EXPECT_EQ(load.db.terrains.size(), 3u);
  EXPECT_EQ(load.db.unit_types.size(), 5u);
  EXPECT_EQ(load.db.battles.size(), 2u);
  EXPECT_EQ(load.db.events.size(), 3u);
  EXPECT_EQ(load.db.FindMovetypeIndex("fly"), 2);
  // The list follows the movetype table, so with fly at index 2 its cost for the second terrain is
  // the last number, 1.
  EXPECT_EQ(load.db.TerrainCostTable()[1].costs, (std::vector<std::int32_t>{3, 4, 1}));
  const TacSkillRange shoot = load.db.SkillRangeOf("shoot");
  EXPECT_EQ(std::make_tuple(shoot.range_min, shoot.range_max, shoot.area), std::make_tuple(2, 3, 0));
  ASSERT_NE(load.db.FindBattle("b2"), nullptr);
  EXPECT_EQ(load.db.FindBattle("b2")->zoc, 1);
  EXPECT_EQ(load.db.FindEvent("b1_more")->units, (std::vector<std::string>{"soldier@8,1", "archer@9,2"}));
  EXPECT_EQ(load.db.FindUnit("captain")->drops.size(), 2u);
}

TEST(TacticsTables, SampleSetLoadsWithItsField) {
  const std::string dir = TORVEX_SAMPLE_TABLE_DIR;
  TacLoad load;
  TacLoadThroughStorage(dir, {"tac_movetype", "tac_terrain", "tac_unit", "tac_battle", "tac_event"}, &load);
  EXPECT_EQ(load.count, 0);
  EXPECT_EQ(load.Lines(), std::vector<std::string>{});
  EXPECT_EQ(testing::FormattedProblems(load.db.notes), std::vector<std::string>{});
  ASSERT_EQ(load.db.battles.size(), 1u);
  const TacBattle& b1 = load.db.battles[0];
  EXPECT_EQ(b1.id, "b1");
  // The battle's field: 10 x 8 cells, each with a terrain of the set.
  TileMap2D map;
  std::vector<TileMapProblem> problems;
  // The field's path is built from the battle's own map cell, relative to the table folder. A
  // battle that names a map which does not exist fails here, although the tables alone load
  // without a problem.
  ASSERT_TRUE(ReadTileMap(testing::GenreFileText(dir + "/../game2d/map/" + b1.map + ".txt"), map, problems));
  for (const TileMapProblem& p : problems) ADD_FAILURE() << p.line << ": " << p.text;
  EXPECT_EQ(std::make_pair(map.width, map.height), std::make_pair(10, 8));
  // One code per cell, 10 * 8 = 80. The check must come before the loop, which would pass without
  // testing anything if the layer were empty.
  ASSERT_EQ(map.collision.size(), 80u);
  for (const std::uint8_t code : map.collision) {
    char terrain = 0;
    // Each code must first turn into a terrain character, and that character must belong to a row
    // of the terrain table. A code with no character stops the test here, before the lookup uses a
    // character that was not set.
    ASSERT_TRUE(TileCodeToTerrainChar(code, &terrain)) << int(code);
    EXPECT_TRUE(std::any_of(load.db.terrains.begin(), load.db.terrains.end(),
                            [&](const TacTerrain& t) { return t.ch == terrain; }))
        << terrain;
  }
}

}  // namespace
}  // namespace torvex::tac
