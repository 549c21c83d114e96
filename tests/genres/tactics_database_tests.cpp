// The tactics database: the value forms of tactics texts, the loading pass
// over the five tables beside the RPG database, the record builders with
// their defaults, clamps and problems, the lookups, and hostile table files.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "genre_test_util.h"

namespace torvex::tac {
namespace {

using TacFiles = testing::TableFileMap;

// Loads the RPG side and then the tactics side of the set "tac".
struct TacLoad {
  rpg::RpgDatabase rpg;
  TacticsDatabase db;
  std::int32_t count = 0;

  explicit TacLoad(const std::map<std::string, std::string>& tables) {
    TacFiles files;
    for (const auto& [stem, text] : tables) files.files["table/" + stem] = text;
    rpg.Load("tac", files.Reader());
    count = LoadTacticsDatabase(&db, "tac", files.Reader(), &rpg);
  }
  std::vector<std::string> Lines() const { return testing::FormattedProblems(db.problems); }
  // Problems other than the missing-file ones.
  std::vector<std::string> Beyond() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      if (line.find(" が無い）") == std::string::npos) out.push_back(line);
    }
    return out;
  }
};

TEST(TacValueForms, ReadersAcceptAndRefuseTheirForms) {
  std::int32_t side = -7;
  for (const char* text : {"enemy", " Enemy", "E n\temy ", "ENEMY"}) {
    side = -7;
    EXPECT_TRUE(ParseSide(text, &side)) << text;
    EXPECT_EQ(side, 1) << text;
  }
  for (const char* text : {"enemies", "", "  ", "foe"}) EXPECT_FALSE(ParseSide(text, &side)) << text;
  std::int32_t b = -7;
  for (const auto& [text, want] : std::vector<std::pair<const char*, int>>{
           {"", 0}, {"  \t", 0}, {"Guard", 3}, {"w ait", 1}, {"HOLD", 2}, {"charge", 0}}) {
    b = -7;
    EXPECT_TRUE(ParseBehaviour(text, &b)) << text;
    EXPECT_EQ(b, want) << text;
  }
  b = -7;
  EXPECT_FALSE(ParseBehaviour("defend", &b));
  EXPECT_EQ(b, -7);
  EXPECT_EQ(SideWord(3), "");
  EXPECT_EQ(BehaviourWord(7), "charge");

  struct RangeCase { const char* text; bool ok; int min, max; };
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
  MapPointToCell(15.9f, 16.f, 16, 16, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(0, 0));
  MapPointToCell(-1.f, 0.f, 16, 16, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(-1, -1));
  MapPointToCell(40.f, 33.f, 0, -4, &cx, &cy);
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(2, 2));
  EXPECT_TRUE(AreFriends(0, 2));
  EXPECT_FALSE(AreFriends(1, 2));
}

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
  TacLoad load({});
  EXPECT_TRUE(load.db.loaded);
  std::vector<std::string> want;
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
  TacLoad load({{"tac_unit", "id,name,move,movetype\n,nameless,1,foot\nknight,Knight,4,foot\n"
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
  ASSERT_EQ(load.db.unit_types.size(), 1u);
  EXPECT_EQ(load.db.unit_types[0].name, "Knight");
  EXPECT_EQ(load.db.unit_types[0].side, 1);
  EXPECT_NE(load.db.FindUnit("knight"), nullptr);
  EXPECT_EQ(load.db.FindUnit("Knight"), nullptr);
  EXPECT_EQ(load.db.FindMovetypeIndex(""), -1);
  EXPECT_EQ(load.db.FindMovetypeIndex("foot"), 0);
  EXPECT_EQ(load.db.SystemNumber("crit_rate", 3), 3);
  EXPECT_EQ(load.db.SystemNumber("min_damage", 3), 3);
  EXPECT_EQ(load.db.SystemNumber("absent", 3), 3);
  const TacSkillRange none = load.db.SkillRangeOf("nothing");
  EXPECT_EQ(std::make_tuple(none.range_min, none.range_max, none.area), std::make_tuple(1, 1, 0));

  // A second load replaces the first.
  TacFiles other;
  other.files["table/war_battle"] = "id,map\nb2,m2\n";
  EXPECT_GT(LoadTacticsDatabase(&load.db, "war", other.Reader(), nullptr), 0);
  EXPECT_EQ(load.db.FindBattle("b1"), nullptr);
  EXPECT_NE(load.db.FindBattle("b2"), nullptr);
  EXPECT_EQ(load.db.set_name, "war");
}

TEST(TacticsDatabase, CellHelpers) {
  std::string l;
  std::string r;
  EXPECT_FALSE(SplitColonPair("potion:", &l, &r));
  EXPECT_FALSE(SplitColonPair(":3", &l, &r));
  ASSERT_TRUE(SplitColonPair(" potion : 3 ", &l, &r));
  EXPECT_EQ(std::make_pair(l, r), std::make_pair(std::string("potion"), std::string("3")));
  std::string n;
  std::int32_t x = 0;
  std::int32_t y = 0;
  ASSERT_TRUE(SplitAtPlacement(" soldier @ 3, 4 ", &n, &x, &y));
  EXPECT_EQ(std::make_tuple(n, x, y), std::make_tuple(std::string("soldier"), 3, 4));
  for (const char* bad : {"@3,4", "soldier", "soldier@3", " @1,1", "s@-1,2"}) {
    EXPECT_FALSE(SplitAtPlacement(bad, &n, &x, &y)) << bad;
  }
  EXPECT_FALSE(HasLongerPrefix("alive.", "alive."));
  EXPECT_TRUE(HasLongerPrefix("alive.hero", "alive."));
  bool flag = false;
  EXPECT_TRUE(ParseTacticsBool("T rUE", &flag) && flag);
  EXPECT_FALSE(ParseTacticsBool("", &flag));
  std::int32_t v = 5;
  EXPECT_FALSE(ParseInt32Cell("-2147483648", &v));
  EXPECT_TRUE(ParseInt32Cell(" -2147483647 ", &v));
  EXPECT_EQ(v, -2147483647);
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("t", "id,n,list\na,  ,;x; ;y\nb,12abc,\nc,7,\n", &error)) << error;
  EXPECT_EQ(TableIntOr(table, 0, "n", 9), 9);
  EXPECT_EQ(TableIntOr(table, 1, "n", 9), 9);
  EXPECT_EQ(TableIntOr(table, 2, "n", 9), 7);
  EXPECT_EQ(TableIntOr(table, 2, "missing", 9), 9);
  EXPECT_EQ(TableListCell(table, 0, "list"), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(TableListCell(table, 0, "missing").empty());
}

}  // namespace
}  // namespace torvex::tac
