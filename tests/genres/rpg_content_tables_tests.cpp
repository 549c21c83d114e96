// The RPG content tables: two whole table sets (one that reads cleanly and
// one whose every fault is listed by hand in its expected.txt), the records
// the readers build from them, the link test's corners, and the fault set
// cut and damaged.
#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// Loads RPG table sets from memory and compares the resulting records and problem lines with
// values written out by hand. Fixture folders are read into a map keyed by the path the loader
// asks for, so a test can load the set as it is or first shorten or damage one table in a copy.
// Other tests write a few small tables inline to reach a single rule of links, levels, weights or
// positions. The database name has to match the prefix of the table names in the map, because the
// loader builds its paths from it. Tests that load build their own database, so they can run in
// any order.
std::string ContentFileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

/// "table/<stem>" to the text of every table file of a fixture set.
std::map<std::string, std::string> ContentFixtureTables(const std::string& set) {
  std::map<std::string, std::string> files;
  // The iteration order of a directory is unspecified; the sorted map makes the order of the files
  // the same on every run.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TORVEX_GENRES_DATA_DIR) + "/rpgdb/" + set)) {
    const std::filesystem::path& path = entry.path();
    // The list of expected problems also ends in .txt, so it has to be left out by name or it
    // would enter the map as table/expected.
    if (path.filename() == "expected.txt" || path.extension() != ".txt") continue;
    files["table/" + path.stem().string()] = ContentFileText(path);
  }
  return files;
}

// A path that is not in the map makes the reader return false, which the loader reports as a
// missing table. The count returned by Load is dropped here; callers look at db.problems instead.
RpgDatabase LoadContentTables(const std::string& name, const std::map<std::string, std::string>& files) {
  RpgDatabase db;
  db.Load(name, [&files](const std::string& path, std::string* text, std::string*) {
    const auto it = files.find(path);
    if (it == files.end()) return false;
    *text = it->second;
    return true;
  });
  return db;
}

// Ends every line, the last one included, with a line break, so the result can be compared byte
// for byte with a text file. A database without problems gives the empty string.
std::string ContentProblemText(const RpgDatabase& db) {
  std::string text;
  for (const std::string& line : testing::FormattedProblems(db.problems)) text += line + "\n";
  return text;
}

TEST(RpgContentTables, DemoSetReadsCleanlyWithItsDefaults) {
  const std::map<std::string, std::string> files = ContentFixtureTables("demo");
  // The database has sixteen tables, so a fixture file that got lost stops the test here instead
  // of showing up later as a missing-table problem.
  ASSERT_EQ(files.size(), 16u);
  const RpgDatabase db = LoadContentTables("demo", files);
  EXPECT_EQ(ContentProblemText(db), "");

  EXPECT_EQ(db.exp_curves, (std::vector<std::string>{"normal", "fast"}));
  EXPECT_EQ(db.ExpTotal("fast", 3), 45);
  const RpgClassDef* wizard = db.FindClass("wizard");
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->exp_curve, "fast");
  // Four parameters; def has no columns.
  EXPECT_EQ(wizard->param_base, (std::vector<double>{28, 0, 5, 0}));
  // There is one value per parameter of the set, and a parameter without a column still takes its
  // place as 0, so the length stays four.
  EXPECT_EQ(wizard->param_grow, (std::vector<double>{5, 0, 1, 0}));
  // ASSERT rather than EXPECT, because a shorter list would make the reads at index 2 below run
  // past its end.
  ASSERT_EQ(wizard->skills.size(), 3u);
  EXPECT_EQ(wizard->skills[2].level, 5);
  EXPECT_EQ(wizard->skills[2].skill, "cure");
  ASSERT_NE(db.FindActor("mage"), nullptr);
  EXPECT_EQ(db.FindActor("mage")->lv, 1);
  EXPECT_EQ(db.FindActor("hero")->class_id, "fighter");
  EXPECT_EQ(db.FindActor("hero")->equip, std::vector<std::string>{"sword"});

  const RpgStateDef* sleep = db.FindState("sleep");
  ASSERT_NE(sleep, nullptr);
  EXPECT_EQ(sleep->restrict, RpgRestrict::CannotAct);
  EXPECT_EQ(sleep->turns_max, 1);
  EXPECT_EQ(sleep->param_rate, (std::vector<std::int32_t>{100, 100, 100, 100}));
  EXPECT_TRUE(sleep->end_battle);
  // A non-empty program is the sign that the cell's formula was compiled.
  EXPECT_FALSE(db.FindState("poison")->slip.program.empty());

  const RpgSkillDef* fire = db.FindSkill("fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->scope, RpgScope::AllEnemies);
  EXPECT_EQ(fire->kind, RpgSkillKind::Magical);
  EXPECT_EQ(fire->formula_text, "f.boost * elem");
  // The halves and quarters used in the fixtures have exact binary values, so comparing them with
  // EXPECT_EQ does not depend on rounding.
  EXPECT_EQ(fire->hit, 0.5);
  EXPECT_EQ(fire->state_rate, 0.25);
  EXPECT_EQ(db.FindSkill("slash")->hit, 1.0);
  // A formula's id gives that formula.
  EXPECT_EQ(db.FindSkill("slash")->formula.source, "a.atk * 2 - b.def");

  const RpgItemDef* key = db.FindItem("gate_key");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->key);
  EXPECT_FALSE(key->consume);
  EXPECT_EQ(key->use_in, RpgUseIn::Field);
  EXPECT_TRUE(db.FindItem("potion")->consume);
  EXPECT_EQ(db.FindItem("potion")->state_remove, std::vector<std::string>{"poison"});
  EXPECT_EQ(db.FindEquip("robe")->slot, RpgEquipSlot::Armor);
  EXPECT_EQ(db.FindEquip("robe")->params, (std::vector<std::int32_t>{0, 0, 0, 3}));

  const RpgEnemyDef* slime = db.FindEnemy("slime");
  ASSERT_NE(slime, nullptr);
  EXPECT_EQ(slime->params, (std::vector<std::int32_t>{18, 0, 7, 0}));
  ASSERT_EQ(slime->drops.size(), 1u);
  EXPECT_EQ(slime->drops[0].rate, 0.25);
  ASSERT_EQ(slime->actions.size(), 2u);
  EXPECT_EQ(slime->actions[0].weight, 3);
  // An action without a condition has an empty program, while the next one keeps the text of its
  // condition as the source.
  EXPECT_TRUE(slime->actions[0].condition.program.empty());
  EXPECT_EQ(slime->actions[1].condition.source, "turn > 2");
  EXPECT_TRUE(db.FindEnemy("dragon")->boss);
  EXPECT_EQ(db.FindEnemy("dragon")->actions[0].weight, 1);
  // A weight of 0 is a value of its own and is not replaced by the default of 1.
  EXPECT_EQ(db.FindEnemy("dragon")->actions[1].weight, 0);

  const RpgTroopDef* slimes = db.FindTroop("slimes");
  ASSERT_NE(slimes, nullptr);
  ASSERT_EQ(slimes->members.size(), 2u);
  EXPECT_TRUE(slimes->members[0].has_pos);
  EXPECT_EQ(slimes->members[0].x, -80.0F);
  EXPECT_FALSE(db.FindTroop("boss")->can_escape);
  EXPECT_FALSE(db.FindTroop("boss")->members[0].has_pos);

  // The defaults of the tables without a problem of their own.
  const std::vector<const RpgEncounterDef*> field = db.EncountersOfMap("field");
  ASSERT_EQ(field.size(), 2u);
  EXPECT_EQ(field[0]->weight, 1);
  EXPECT_EQ(field[1]->weight, 3);
  EXPECT_EQ(field[1]->troop, "boss");
  const RpgShopDef* shop = db.FindShop("town_shop");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->buy_rate, 100);
  EXPECT_EQ(shop->sell_rate, 50);
  EXPECT_EQ(shop->goods.size(), 3u);
  const RpgMapDef* town = db.FindMap("town");
  ASSERT_NE(town, nullptr);
  EXPECT_TRUE(town->can_save && town->can_escape);
  EXPECT_FALSE(db.FindMap("field")->can_save);
  EXPECT_EQ(db.FindMap("field")->steps, 20);
}

TEST(RpgContentTables, FaultSetGivesExactlyItsExpectedProblems) {
  // With the name rpg the loader asks for table/rpg_... paths and the problem lines start with the
  // same names, as the expected text needs.
  const RpgDatabase db = LoadContentTables("rpg", ContentFixtureTables("faults"));
  // The whole text is compared, so the order of the problems, their wording and the final line
  // break all count.
  EXPECT_EQ(ContentProblemText(db),
            ContentFileText(std::string(TORVEX_GENRES_DATA_DIR) + "/rpgdb/faults/expected.txt"));
}

// What the faulty rows still become: every fault keeps the rest of its row.
TEST(RpgContentTables, FaultSetRecordsKeepTheirDefaults) {
  const RpgDatabase db = LoadContentTables("rpg", ContentFixtureTables("faults"));
  // The outer list goes by level and the inner one by curve. The second curve falls from 10 at
  // level 1 to 5 at level 2, and both numbers are kept as read.
  EXPECT_EQ(db.exp_levels, (std::vector<std::vector<std::int32_t>>{{0, 10}, {20, 5}}));
  const RpgClassDef* knight = db.FindClass("knight");
  ASSERT_NE(knight, nullptr);
  EXPECT_EQ(knight->exp_curve, "normal");
  ASSERT_EQ(knight->skills.size(), 1u);
  EXPECT_EQ(knight->skills[0].level, 5);
  EXPECT_EQ(knight->skills[0].skill, "fire");
  EXPECT_EQ(db.FindClass("sage")->exp_curve, "slow");
  EXPECT_EQ(db.FindActor("hero")->lv, 1);

  EXPECT_EQ(db.FindState("stun")->turns_max, 3);
  EXPECT_EQ(db.FindState("nap")->turns_min, 3);
  // A least number of turns above the greatest, here 3 against 2, is neither swapped nor clamped.
  EXPECT_EQ(db.FindState("nap")->turns_max, 2);
  EXPECT_EQ(db.FindState("nap")->restrict, RpgRestrict::None);
  EXPECT_EQ(db.FindSkill("fire")->scope, RpgScope::AllEnemies);
  EXPECT_EQ(db.FindSkill("heal")->scope, RpgScope::OneEnemy);
  const RpgItemDef* charm = db.FindItem("charm");
  ASSERT_NE(charm, nullptr);
  EXPECT_FALSE(charm->key);
  EXPECT_TRUE(charm->consume);
  EXPECT_EQ(db.FindEquip("ring")->params, (std::vector<std::int32_t>{0, 0, 7}));
  EXPECT_EQ(db.FindEquip("ring")->slot, RpgEquipSlot::Accessory);

  const RpgEnemyDef* slime = db.FindEnemy("slime");
  ASSERT_NE(slime, nullptr);
  // Collecting the weights first lets one comparison check their number, order and values, and a
  // failure prints the whole list.
  std::vector<std::int32_t> weights;
  for (const RpgEnemyAction& action : slime->actions) weights.push_back(action.weight);
  EXPECT_EQ(weights, (std::vector<std::int32_t>{0, 1, 1, 1}));
  ASSERT_EQ(slime->drops.size(), 1u);
  EXPECT_EQ(slime->drops[0].item, "potion");
  const RpgEnemyDef* imp = db.FindEnemy("imp");
  ASSERT_EQ(imp->actions.size(), 3u);
  EXPECT_EQ(imp->actions[0].condition.source, "a.lv > 1");
  EXPECT_EQ(imp->actions[1].skill, "smash");
  EXPECT_TRUE(imp->actions[1].condition.program.empty());
  // An action with an empty skill stays in the list with its weight of 3 instead of being dropped,
  // so the count of actions still matches.
  EXPECT_EQ(imp->actions[2].skill, "");
  EXPECT_EQ(imp->actions[2].weight, 3);

  const RpgTroopDef* pair = db.FindTroop("pair");
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->members.size(), 3u);
  EXPECT_TRUE(pair->members[0].has_pos);
  EXPECT_EQ(pair->members[0].x, 10.0F);
  EXPECT_EQ(pair->members[0].y, 20.0F);
  EXPECT_EQ(pair->members[1].enemy, "bat");
  EXPECT_FALSE(pair->members[1].has_pos);
  EXPECT_FALSE(pair->members[2].has_pos);
  ASSERT_EQ(pair->say.size(), 2u);
  EXPECT_EQ(pair->say[0].turn, 0);
  EXPECT_EQ(pair->say[0].text, "Hello");
  EXPECT_EQ(pair->say[1].turn, 3);
  EXPECT_EQ(pair->say[1].text, "");
  ASSERT_NE(db.FindTroop("empty"), nullptr);
  // A troop without members still has a record, so looking it up does not give null.
  EXPECT_TRUE(db.FindTroop("empty")->members.empty());
}

// Tests that supply two or three tables would otherwise have to list a missing-file line for all
// the rest. The filter goes by the closing words of that message, so a change to its wording has
// to be made here too.
std::vector<std::string> ContentProblemsBeyondMissing(const RpgDatabase& db) {
  std::vector<std::string> lines;
  for (const std::string& line : testing::FormattedProblems(db.problems)) {
    if (line.find(" が無い）") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Where the level order stops the curves, and which curve a class takes.
TEST(RpgContentTables, ExpLevelOrderAndTheClassCurve) {
  // The field levels is the number of rows still in use after the first one out of order; problems
  // is the full list apart from missing tables.
  struct Case {
    const char* exp;
    std::size_t levels;
    std::vector<std::string> problems;
  };
  // The exp_curve cell is left empty on purpose, so the class falls back to "normal" and that name
  // is then looked up among the curves.
  const char* kClass = "id,name,exp_curve\nknight,K,\n";
  // Levels must run 1, 2, 3 without a gap, and the first row that breaks this ends the reading. In
  // the second case level 1 is taken, then "two" stands where 2 is due, so one level remains.
  for (const Case& c : std::vector<Case>{
           {"lv,normal\n2,0\n1,0\n", 0,
            {"rpg_exp.txt 2 行目 lv 列: レベルは 1 から順に 1 つずつ書きます（1 のはずが 2。ここから後ろは使いません）"}},
           // The first column holds the levels whatever its name.
           {"level,normal\n1,0\ntwo,5\n", 1,
            {"rpg_exp.txt 1 行目 lv 列: 要る列がありません",
             "rpg_exp.txt 3 行目 level 列: レベルは 1 から順に 1 つずつ書きます（2 のはずが two。ここから後ろは使いません）"}},
           // With the level column alone, "normal" is no curve.
           {"lv\n1\n2\n", 2, {"rpg_class.txt 2 行目 exp_curve 列: 経験値の曲線 'normal' が rpg_exp の列にありません"}},
       }) {
    const RpgDatabase db = LoadContentTables("rpg", {{"table/rpg_exp", c.exp}, {"table/rpg_class", kClass}});
    EXPECT_EQ(db.exp_levels.size(), c.levels) << c.exp;
    EXPECT_EQ(ContentProblemsBeyondMissing(db), c.problems) << c.exp;
    // The text without a comma has one column and so no curve. The other two keep the curve from
    // their header, even the first, where not one level was accepted.
    EXPECT_EQ(db.exp_curves.empty(), std::string(c.exp).find(',') == std::string::npos) << c.exp;
  }
  // No exp table: the class keeps "normal" unreported.
  const RpgDatabase none = LoadContentTables("rpg", {{"table/rpg_class", kClass}});
  EXPECT_EQ(none.FindClass("knight")->exp_curve, "normal");
  EXPECT_TRUE(ContentProblemsBeyondMissing(none).empty());
}

// Colons past the second belong to the condition; an empty weight is
// reported and the condition still read.
TEST(RpgContentTables, EnemyActionConditionsAndEmptyWeights) {
  // The cell is quoted because max(1, 2) contains a comma, and the list is split at semicolons. In
  // "fire:2:max(1, 2) > 1 ? 1 : 0" the first two colons divide skill, weight and condition, and
  // the third is part of the expression. The skill table is there so that the links to fire hold
  // and the weight is the one thing left to report.
  const RpgDatabase db = LoadContentTables(
      "rpg", {{"table/rpg_enemy", "id,name,sprite,actions\nimp,I,,\"fire::turn > 1;fire:2:max(1, 2) > 1 ? 1 : 0\"\n"},
              {"table/rpg_skill", "id,name,scope\nfire,F,one_enemy\n"}});
  EXPECT_EQ(ContentProblemsBeyondMissing(db),
            std::vector<std::string>{"rpg_enemy.txt 2 行目 actions 列: 並びの 1 番目: 重みは 0 以上の整数です（''）"});
  const RpgEnemyDef* imp = db.FindEnemy("imp");
  ASSERT_NE(imp, nullptr);
  ASSERT_EQ(imp->actions.size(), 2u);
  // The empty weight is reported and then counts as 1.
  EXPECT_EQ(imp->actions[0].weight, 1);
  EXPECT_EQ(imp->actions[0].condition.source, "turn > 1");
  EXPECT_EQ(imp->actions[1].weight, 2);
  EXPECT_EQ(imp->actions[1].condition.source, "max(1, 2) > 1 ? 1 : 0");
}

// Without the table a link points into, the link is not tested.
TEST(RpgContentTables, LinksIntoTablesThatWereNotRead) {
  // Three links lead to the absent skill table and stay silent: the action ghost, the taught fire
  // and the attack_skill setting. The enemy table is present, so the member nobody is looked up
  // there and reported.
  const RpgDatabase db = LoadContentTables(
      "rpg", {{"table/rpg_enemy", "id,name,sprite,actions\nslime,S,,ghost:2;:1\n"},
              {"table/rpg_troop", "id,members\npair,nobody\n"},
              {"table/rpg_item", "id,name,price,teach:ref(rpg_skill),learn:list(ref(demo_skill))\nscroll,S,5,fire,ice\n"},
              {"table/rpg_system", "id,value\nstart_items,potion\nattack_skill,ghost\n"}});
  const std::vector<std::string> beyond = ContentProblemsBeyondMissing(db);
  // The item table was read, so the start item is tested; demo_ names no
  // table of the database rpg.
  EXPECT_EQ(beyond, (std::vector<std::string>{
                        "rpg_item.txt 1 行目 learn 列: 参照先の表 'demo_skill' がありません",
                        "rpg_troop.txt 2 行目 members 列: 敵 'nobody' が rpg_enemy にありません",
                        "rpg_system.txt 2 行目 value 列: start_items の 'potion' が道具・装備の表にありません",
                    }));
  // Both entries become actions, the unknown skill ghost as well as the one with no skill name.
  EXPECT_EQ(db.FindEnemy("slime")->actions.size(), 2u);
}

// A position far outside the float range stops at its end.
TEST(RpgContentTables, TroopPositionsBeyondTheFloatRange) {
  // FLT_MAX is about 3.4e38, so 1e300 and -1e39 both lie outside the range, and converting such a
  // double to float is undefined in C++. The value therefore has to be limited before the
  // conversion.
  const RpgDatabase db =
      LoadContentTables("rpg", {{"table/rpg_troop", "id,members\nfar,\"slime@1e300,-1e39\"\n"}});
  const RpgTroopDef* far = db.FindTroop("far");
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(far->members.size(), 1u);
  EXPECT_TRUE(far->members[0].has_pos);
  EXPECT_EQ(far->members[0].x, FLT_MAX);
  EXPECT_EQ(far->members[0].y, -FLT_MAX);
}

// A reference has to start with the database's own name or with rpg_, and the rest must be exactly
// the name of a known table, upper and lower case included. Anything else gives an empty string.
TEST(RpgContentTables, RefTableNames) {
  struct Case {
    const char* database;
    const char* table;
    const char* bare;
  };
  for (const Case& c : std::vector<Case>{{"demo", "demo_skill", "skill"},
                                         {"demo", "rpg_skill", "skill"},
                                         {"rpg", "rpg_map", "map"},
                                         {"demo", "skill", ""},
                                         {"demo", "other_skill", ""},
                                         {"demo", "demo_Skill", ""},
                                         {"demo", "demo_skills", ""}}) {
    EXPECT_EQ(ResolveRefTableName(c.database, c.table), c.bare) << c.database << " " << c.table;
  }
}

// Every fault file cut at each line end, then with bytes changed: problems
// only, and the count returned is the list's length.
TEST(RpgContentTables, FaultFilesCutAndDamaged) {
  const std::map<std::string, std::string> files = ContentFixtureTables("faults");
  // The fixed seed makes the damage the same on every run, so a failure can be repeated from the
  // path and round it prints.
  std::mt19937 random(195);
  for (const auto& [path, text] : files) {
    // Each cut keeps the line break it ends on, so the last round loads the file whole if it ends
    // with one.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
      std::map<std::string, std::string> cut = files;
      // The other tables stay complete, so links from them into the shortened table are tested as
      // well.
      cut[path] = text.substr(0, end + 1);
      RpgDatabase db;
      const std::int32_t count = db.Load("rpg", [&cut](const std::string& p, std::string* out, std::string*) {
        const auto it = cut.find(p);
        if (it == cut.end()) return false;
        *out = it->second;
        return true;
      });
      ASSERT_EQ(count, static_cast<std::int32_t>(db.problems.size())) << path << " " << end;
    }
    for (int round = 0; round < 40; ++round) {
      std::map<std::string, std::string> damaged = files;
      std::string& bytes = damaged[path];
      // Three bytes are overwritten and none added, so the length stays the same. The nine
      // characters are ones with a meaning in cells and lists, such as separators, a quote and a
      // line break; % 9 keeps the terminating zero out. The file must not be empty, since its size
      // is the divisor.
      for (int i = 0; i < 3; ++i) bytes[random() % bytes.size()] = "@:;,\n\"x9-"[random() % 9];
      const RpgDatabase db = LoadContentTables("rpg", damaged);
      ASSERT_TRUE(db.loaded) << path << " " << round;
      // Even a parameter table that cannot be read leaves parameters behind, because the built-in
      // ones take its place.
      ASSERT_FALSE(db.params.empty());
    }
  }
}

}  // namespace
}  // namespace torvex::rpg
