// The RPG database: the loading pass over its sixteen tables, the settings
// tables with their defaults, the formula checks, the lookups and word
// readers, hostile table files, and the sample's tables read through the
// engine's storage from loose files and from a pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/pcg32.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/pack_archive.h"
#include "genre_test_util.h"
#include "tools/pack_writer.h"

namespace torvex::rpg {
namespace {

using MapReader = testing::TableFileMap;

// Runs the loader over tables given as strings and checks the problems, notes, records and lookups
// that come out. LoadTables places the texts under table/ in an in-memory reader, and the helpers
// turn the problem list into plain lines that are compared in order. One test keeps the loader
// itself after its run, to feed it single formula cells and watch which uses it records. The last
// tests take the sample's tables from disk, damage them in memory, or write them to a game folder
// and a pack to be read back through the engine's storage.
std::vector<std::string> RpgProblemLines(const RpgDatabase& db) { return testing::FormattedProblems(db.problems); }

/// The problems other than the missing-file ones of the absent tables.
std::vector<std::string> RpgProblemsBeyondMissing(const RpgDatabase& db) {
  std::vector<std::string> lines;
  for (const std::string& line : RpgProblemLines(db)) {
    // The space and the が belong to the test: the message about an unknown formula ends in にも無い）
    // and must stay in the list.
    if (line.find(" が無い）") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A star marks a formula whose note is "default", which is how the built-in ones are told from
// table rows. A table row named phys shows as "phys", the built-in one as "phys*".
std::vector<std::string> FormulaIds(const RpgDatabase& db) {
  std::vector<std::string> ids;
  for (const RpgFormulaDef& f : db.formulas) ids.push_back(f.id + (f.note == "default" ? "*" : ""));
  return ids;
}

// The stems carry the prefix of the database name, as in t_param for the name t. A stem with
// another prefix would never be asked for and its table would count as missing.
RpgDatabase LoadTables(const std::string& name, const std::map<std::string, std::string>& tables) {
  MapReader files;
  for (const auto& [stem, text] : tables) files.files["table/" + stem] = text;
  RpgDatabase db;
  db.Load(name, files.Reader());
  return db;
}

TEST(RpgDatabase, NothingFoundGivesOneProblemPerTableAndTheDefaults) {
  MapReader files;
  RpgDatabase db;
  EXPECT_FALSE(db.loaded);
  EXPECT_EQ(db.Load("rpg", files.Reader()), 16);
  std::vector<std::string> expected_paths;
  std::vector<std::string> expected_problems;
  // The same loop builds the expected paths and the expected problems, so the test requires that
  // every table is asked for once, in the order of RpgTableList, and reported in that order.
  for (const std::string& bare : RpgTableList()) {
    expected_paths.push_back("table/rpg_" + bare);
    expected_problems.push_back("rpg_" + bare + ".txt: 表を読めません（table/rpg_" + bare + " が無い）");
  }
  EXPECT_EQ(files.asked, expected_paths);
  EXPECT_EQ(expected_paths.front(), "table/rpg_system");
  EXPECT_EQ(expected_paths.back(), "table/rpg_map");
  EXPECT_EQ(RpgProblemLines(db), expected_problems);
  EXPECT_TRUE(db.loaded);
  EXPECT_EQ(db.name, "rpg");

  std::string params;
  for (const RpgParamDef& p : db.params) {
    params += p.id + " ";
    // The built-in parameters have no names of their own, so both the long and the short name
    // repeat the id.
    EXPECT_EQ(p.name, p.id);
    EXPECT_EQ(p.short_name, p.id);
    EXPECT_EQ(p.max, 9999);
  }
  EXPECT_EQ(params, "hp mp atk def mat mdf agi luk ");
  EXPECT_EQ(FormulaIds(db),
            (std::vector<std::string>{"phys*", "mag*", "heal*", "hit*", "crit*", "order*", "escape*", "sell*"}));
  // An empty program would mean that a built-in formula failed to compile.
  for (const RpgFormulaDef& f : db.formulas) EXPECT_FALSE(f.formula.program.empty()) << f.id;
  EXPECT_EQ(db.FindFormula("crit")->formula.source, "a.luk / 200");
  EXPECT_TRUE(db.system.empty() && db.terms.empty() && db.actors.empty() && db.maps.empty());

  // An empty reader finds nothing as well.
  RpgDatabase none;
  EXPECT_EQ(none.Load("rpg", TableTextReader()), 16);
}

// Usable rows, required columns and the database name in the table names;
// a second load keeps nothing of the first.
TEST(RpgDatabase, ActorNumbersFromClassBonusesAndEquipment) {
  RpgDatabase db = LoadTables("t", {{"t_param", "id,name,short,max\nhp,H,H,50\nmp,M,M,999\n"},
                                    {"t_class", "id,name,hp_base,hp_grow,mp_base,mp_grow,skills\n"
                                                "war,W,10,2.5,4,0.5,1:cut;3:bash;4:roar\n"},
                                    {"t_actor", "id,name,class,lv\nhero,Hero,war,3\n"},
                                    {"t_equip", "id,name,slot,price,hp\nmail,M,armor,0,7\n"}});
  RpgActorState hero;
  ASSERT_TRUE(InitActorState(db, "hero", &hero));
  // floor(2 x 2.5 + 10) = 15 and floor(2 x 0.5 + 4) = 5 at level 3.
  EXPECT_EQ(std::make_tuple(ActorDisplayName(db, hero), hero.level, hero.hp, hero.mp),
            std::make_tuple(std::string("Hero"), 3, 15, 5));
  // The class lists its skills as level:skill. At level 3 the entries for 1 and 3 are learned and
  // roar, which needs 4, is not.
  EXPECT_EQ(hero.skills, (std::vector<std::string>{"cut", "bash"}));
  RpgActorState stranger;
  EXPECT_FALSE(InitActorState(db, "nobody", &stranger));
  RpgActorState fresh;
  fresh.id = "nobody";
  // After a failed lookup the state holds the id it was asked for and is otherwise as newly made.
  EXPECT_EQ(stranger, fresh);
  // Bonuses and worn equipment add up within 0..the parameter's maximum.
  hero.equips = {{"armor", "mail"}};
  // The base is 15 from the class plus 7 from the mail, so 22. A bonus of 20 gives 42, a bonus of
  // 40 gives 62 and is cut to the maximum of 50, and -100 gives -78, which becomes 1 because the
  // greatest HP does not drop below that.
  for (const auto& [bonus, want] : std::vector<std::pair<std::int32_t, std::int32_t>>{{20, 42}, {40, 50}, {-100, 1}}) {
    hero.params = {{"hp", bonus}};
    EXPECT_EQ(ActorMaxHp(db, hero), want) << bonus;
  }
  hero.params.clear();
  hero.states = {{"poison", 3}};
  RecoverActor(db, &hero);
  // Without the bonus the greatest HP is 15 + 7 = 22 again. Recovery fills HP and MP and removes
  // the states.
  EXPECT_EQ(std::make_tuple(hero.hp, hero.mp, hero.states.empty()), std::make_tuple(22, 5, true));
  hero.states = {{"poison", 3}};
  // Adding the state dead sets HP to 0 and replaces the states the actor had, so poison is gone
  // and dead is the single entry.
  EXPECT_TRUE(AddActorState(db, &hero, "dead", nullptr));
  EXPECT_EQ(hero.hp, 0);
  EXPECT_EQ(hero.states, (std::vector<RpgStateEntry>{{"dead", 0}}));
  // An unknown class still gives one 0 per parameter, two here, so callers can index the result by
  // parameter.
  EXPECT_EQ(ComputeClassParams(db, "none", 5), (std::vector<std::int32_t>{0, 0}));
  RpgDatabase empty;
  EXPECT_EQ(ActorMaxMp(empty, hero), 0);
}

TEST(RpgDatabase, UsableRowsRequiredColumnsAndReload) {
  // The parameter rows hold a good id, a blank one, the first one again with blanks around it, and
  // another good one. Ids are trimmed before they are compared, so " a " repeats "a".
  RpgDatabase db = LoadTables("demo", {{"demo_param", "id,name,short\na,A1,a1\n,B,b\n a ,A3,a3\nb,B4,b4\n"},
                                       {"demo_actor", "id,lv\nhero,1\n"},
                                       {"demo_system", "key,value\nfade,0.5\n"}});
  EXPECT_EQ(RpgProblemsBeyondMissing(db),
            (std::vector<std::string>{
                "demo_system.txt 1 行目 id 列: 要る列がありません",
                "demo_param.txt 4 行目 id 列: 1 列目の名前 'a' が重なっています（前は 2 行目。この行は使いません）",
                "demo_param.txt 3 行目 id 列: 1 列目（名前）が空です（この行は使いません）",
                "demo_actor.txt 1 行目 name 列: 要る列がありません",
                "demo_actor.txt 1 行目 class 列: 要る列がありません",
            }));
  // Of two rows with the same id the first one stays, which is why the name is A1 and not A3.
  ASSERT_EQ(db.params.size(), 2u);
  EXPECT_EQ(db.params[0].name, "A1");
  EXPECT_EQ(db.params[1].id, "b");
  EXPECT_EQ(db.params[1].short_name, "b4");
  // A first column named otherwise still holds the ids.
  EXPECT_EQ(db.SystemValue("fade", ""), "0.5");
  ASSERT_NE(db.RawTable("actor"), nullptr);
  EXPECT_EQ(db.RawTable("actor")->Name(), "demo_actor");
  // RawTable wants the bare name without the database prefix, and gives null for a table that was
  // not read.
  EXPECT_EQ(db.RawTable("demo_actor"), nullptr);
  EXPECT_EQ(db.RawTable("skill"), nullptr);
  EXPECT_EQ(db.ParamIndex("b"), 1);

  MapReader other;
  other.files["table/rpg_term"] = "id,text\nyes,はい\n";
  // Fifteen is the sixteen tables less the one supplied. Problems of the first load would raise
  // the number if they were not cleared.
  EXPECT_EQ(db.Load("rpg", other.Reader()), 15);
  EXPECT_EQ(db.name, "rpg");
  EXPECT_EQ(db.RawTable("actor"), nullptr);
  EXPECT_EQ(db.ParamIndex("b"), -1);
  // The two parameters of the first load give way to the eight built-in ones, since the second
  // load has no parameter table.
  EXPECT_EQ(db.params.size(), 8u);
  EXPECT_EQ(db.SystemValue("fade", "0.25"), "0.25");
  EXPECT_EQ(db.Term("yes"), "はい");
  EXPECT_TRUE(RpgProblemsBeyondMissing(db).empty());

  // A required first column: its own cell check speaks for the empty cell.
  const RpgDatabase required = LoadTables("rpg", {{"rpg_map", "id!\ntown\n\"  \"\n"}});
  EXPECT_EQ(RpgProblemsBeyondMissing(required), (std::vector<std::string>{"rpg_map.txt 3 行目 id 列: 空にできません"}));
}

TEST(RpgDatabase, ParamTableLimitsAndDefaults) {
  std::string twenty = "id,name\n";
  for (int i = 1; i <= 20; ++i) twenty += "p" + std::to_string(i) + ",P\n";
  const RpgDatabase many = LoadTables("rpg", {{"rpg_param", twenty}});
  ASSERT_EQ(many.params.size(), 16u);
  EXPECT_EQ(many.params.back().id, "p16");
  std::vector<std::string> expected;
  for (int line = 18; line <= 21; ++line) {
    expected.push_back("rpg_param.txt " + std::to_string(line) + " 行目 id 列: 能力値は 16 までです（この行は使いません）");
  }
  EXPECT_EQ(RpgProblemsBeyondMissing(many), expected);

  // An empty or unreadable maximum becomes 9999, while 0 and -3 are numbers and stay as written.
  // Without a name column the id serves as the name.
  const RpgDatabase plain = LoadTables("rpg", {{"rpg_param", "id,max\nspd,\nzero,0\nneg,-3\nbad,many\n"}});
  ASSERT_EQ(plain.params.size(), 4u);
  EXPECT_EQ(plain.params[0].name, "spd");
  EXPECT_EQ(plain.params[0].short_name, "spd");
  EXPECT_EQ(plain.params[0].max, 9999);
  EXPECT_EQ(plain.params[1].max, 0);
  EXPECT_EQ(plain.params[2].max, -3);
  EXPECT_EQ(plain.params[3].max, 9999);
  // Table rows replace all eight defaults, which are never mixed in.
  EXPECT_EQ(plain.ParamIndex("hp"), -1);

  // A table that was read but has no rows counts as giving no parameters, so the defaults come in
  // and nothing is reported.
  const RpgDatabase header_only = LoadTables("rpg", {{"rpg_param", "id,name\n"}});
  EXPECT_EQ(header_only.params.size(), 8u);
  EXPECT_TRUE(RpgProblemsBeyondMissing(header_only).empty());
}

TEST(RpgDatabase, FormulaTableAndTheDefaultsItLeavesOut) {
  const RpgDatabase db = LoadTables("rpg", {{"rpg_formula", "id,expr,note\nphys,a.atk - b.def,mine\ndouble,heal\n"
                                                            "broken,1 +,\n"}});
  // The table's formulas come first in file order, then the built-in ones whose ids the table does
  // not define. That is why phys has no star and is not there twice.
  EXPECT_EQ(FormulaIds(db), (std::vector<std::string>{"phys", "double", "broken", "mag*", "heal*", "hit*", "crit*",
                                                      "order*", "escape*", "sell*"}));
  EXPECT_EQ(db.FindFormula("phys")->note, "mine");
  // A formula's text is always compiled, never taken as another's name.
  const RpgFormula& twice = db.FindFormula("double")->formula;
  // usedNames holds indices into the database's shared list of names, not the names themselves, so
  // the text has to be looked up there.
  ASSERT_EQ(twice.usedNames.size(), 1u);
  EXPECT_EQ(db.formula_names.names[static_cast<std::size_t>(twice.usedNames[0])], "heal");
  // The formula exists, but an expression has to call it as f.heal; the bare word is not a name it
  // may use.
  EXPECT_FALSE(db.IsFormulaName("heal"));
  // A formula that does not compile is still defined; no default replaces
  // it. The bare name is then the name test's to report.
  const std::vector<std::string> problems = RpgProblemsBeyondMissing(db);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].rfind("rpg_formula.txt 4 行目 expr 列: 式を読めません（", 0), 0u) << problems[0];
  EXPECT_EQ(problems[1].rfind("rpg_formula.txt 3 行目 expr 列: 式の名前 'heal' を知りません（", 0), 0u) << problems[1];
  EXPECT_TRUE(db.FindFormula("broken")->formula.program.empty());

  // An empty expr replaces the built-in one without a problem; a column
  // declared as formulas reports through its cell check only.
  const RpgDatabase empty = LoadTables("rpg", {{"rpg_formula", "id,expr:formula\nphys,\nbad,1 +\n"}});
  // The row defines phys even though its expression is empty, so the built-in formula is not put
  // in its place and the note is empty instead of "default".
  EXPECT_TRUE(empty.FindFormula("phys")->formula.program.empty());
  EXPECT_EQ(empty.FindFormula("phys")->note, "");
  ASSERT_EQ(RpgProblemsBeyondMissing(empty).size(), 1u);
  EXPECT_EQ(RpgProblemsBeyondMissing(empty)[0].rfind("rpg_formula.txt 3 行目 expr 列: ", 0), 0u);
}

TEST(RpgDatabase, FormulaCyclesAreReportedOnceAtTheirFirstFormula) {
  // The formula lead calls into the ring of a and b without being part of it, so the report names
  // a, the ring's first formula in the table. The call from z to lead reaches that ring again and
  // adds no second report. The unknown f.missing comes first because names are tested before rings
  // are searched.
  const RpgDatabase db = LoadTables("rpg", {{"rpg_formula",
                                             "id,expr\n"
                                             "lead,f.a + 1\n"
                                             "a,f.b * 2\n"
                                             "b,f.a + f.phys\n"
                                             "self,f.self\n"
                                             "x,f.y\n"
                                             "y,f.z\n"
                                             "z,f.x + f.lead + f.missing\n"}});
  EXPECT_EQ(RpgProblemsBeyondMissing(db), (std::vector<std::string>{
                                              "rpg_formula.txt 8 行目 expr 列: 式 'missing' がありません（rpg_formula にも既定の式にも無い）",
                                              "rpg_formula.txt 3 行目 expr 列: 式が自分を呼んでいます（a → b → a）",
                                              "rpg_formula.txt 5 行目 expr 列: 式が自分を呼んでいます（self → self）",
                                              "rpg_formula.txt 6 行目 expr 列: 式が自分を呼んでいます（x → y → z → x）",
                                          }));

  // A long chain is walked without deep recursion.
  std::string chain = "id,expr\n";
  // c0 to c49999 each call the next one and c50000 calls c0, which makes a single ring of 50001
  // formulas. A walk that called itself once per formula could use up the stack here.
  for (int i = 0; i < 50000; ++i) chain += "c" + std::to_string(i) + ",f.c" + std::to_string(i + 1) + "\n";
  chain += "c50000,f.c0\n";
  const RpgDatabase longer = LoadTables("rpg", {{"rpg_formula", chain}});
  const std::vector<std::string> problems = RpgProblemsBeyondMissing(longer);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("rpg_formula.txt 2 行目 expr 列: 式が自分を呼んでいます（c0 → c1 → ", 0), 0u);
}

TEST(RpgDatabase, FormulaNamesOfTheDatabase) {
  RpgDatabase db;
  db.Load("rpg", TableTextReader());
  struct Case {
    const char* name;
    bool allowed;
  };
  // The prefix decides what may follow. After gs. any name will do but not an empty one; a. and b.
  // take parameters and values such as lv or mp_max; f. takes a formula that is defined, like the
  // built-in phys. Names are case-sensitive, so A.atk fails while a.hp_rate passes.
  for (const Case& c : std::vector<Case>{{"gs.x", true},     {"gs.", false},    {"a.hp_rate", true}, {"b.luk", true},
                                         {"a.lv", true},     {"b.mp_max", true}, {"a.", false},       {"A.atk", false},
                                         {"a.power", false}, {"f.phys", true},  {"f.nope", false},   {"f.", false},
                                         {"elem", true},     {"party", true},   {"Guard", false},    {"s.price", true},
                                         {"s.name", false},  {"", false}}) {
    EXPECT_EQ(db.IsFormulaName(c.name), c.allowed) << c.name;
  }
}

TEST(RpgDatabase, SystemValuesAndTerms) {
  const RpgDatabase db = LoadTables("rpg", {{"rpg_system", "id,value\nfade,\nstart_map, town \n"},
                                            {"rpg_term", "id,text\nattack,\" たたかう \"\nnone,\n"}});
  // The fallback is for a missing id. A row with an empty value is an answer of its own and gives
  // the empty string.
  EXPECT_EQ(db.SystemValue("fade", "0.25"), "");
  EXPECT_EQ(db.SystemValue("start_map", ""), "town");
  EXPECT_EQ(db.SystemValue("font_size", "24"), "24");
  // Unlike settings, terms keep the blanks around their text, and an id that is not in the table
  // is returned as its own text.
  EXPECT_EQ(db.Term("attack"), " たたかう ");
  EXPECT_EQ(db.Term("none"), "");
  EXPECT_EQ(db.Term("escape"), "escape");
  EXPECT_TRUE(RpgProblemsBeyondMissing(db).empty());
}

// Columns no reader asks for (misspelt optional ones) are noted in one line
// for their table at the header line, with their count and at most five
// names, each cut short, however many columns and rows there are; they are
// no problem. The reach columns of the tactics mode, the experience table's
// curves and a table without rows draw no note.
TEST(RpgDatabase, ColumnsNoReaderAsksForAreNotedInOneLinePerTable) {
  // Sixty letters are more than a note shows: it keeps 40 and adds an ellipsis.
  const std::string long_name(60, 'y');
  std::string terms = "id!,text," + long_name;
  // The long name and x1 to x9999 make 10000 unknown columns. The note names five of them and
  // gives the other 9995 as a number.
  for (int i = 1; i < 10000; ++i) terms += ",x" + std::to_string(i);
  const RpgDatabase db = LoadTables(
      "rpg", {{"rpg_map", "# maps\nid!,title,stepz:int,can_save:bool\ntown,町,3,true\nfield,野,5,true\n"},
              {"rpg_skill", "id!,name!,scope!,range,area,pwoer,mpp\nattack,こうげき,one_enemy,1,0,10,2\n"},
              {"rpg_term", terms + "\nattack,たたかう\n"},
              {"rpg_exp", "lv!,normal,quick\n1,0,0\n"},
              {"rpg_shop", "id!,goods,colour\n"}});
  const std::string check = "（列の名前の綴りを確かめてください）";
  EXPECT_EQ(testing::FormattedProblems(db.notes),
            (std::vector<std::string>{
                "rpg_term.txt 1 行目: 読むところのない列が 10000 列あります: \"" + std::string(40, 'y') +
                    "…\", \"x1\", \"x2\", \"x3\", \"x4\" ほか 9995 列" + check,
                "rpg_skill.txt 1 行目: 読むところのない列が 2 列あります: \"pwoer\", \"mpp\"" + check,
                "rpg_map.txt 2 行目: 読むところのない列が 1 列あります: \"stepz\"" + check}));
  EXPECT_EQ(RpgProblemsBeyondMissing(db), std::vector<std::string>{});
  // The value 3 under the misspelt stepz does not reach steps, which keeps its default of 0.
  EXPECT_EQ(db.maps.at(0).steps, 0);
}

// Slot numbers outside 0 to 3, negative ones included, give "weapon", so the function has a name
// for any number. The word readers return false for a word they do not know and leave the output
// as it was.
TEST(RpgDatabase, WordReadersAndSlotNames) {
  for (const auto& [slot, word] : std::vector<std::pair<int, const char*>>{
           {0, "weapon"}, {1, "armor"}, {2, "head"}, {3, "accessory"}, {4, "weapon"}, {7, "weapon"}, {-1, "weapon"}}) {
    EXPECT_EQ(EquipSlotName(slot), word) << slot;
  }
  RpgEquipSlot slot = RpgEquipSlot::Weapon;
  EXPECT_TRUE(ParseSlotWord(" HEAD ", &slot));
  EXPECT_EQ(slot, RpgEquipSlot::Head);
  RpgScope scope = RpgScope::User;
  EXPECT_TRUE(ParseScopeWord("ALL_ENEMIES", &scope));
  EXPECT_EQ(scope, RpgScope::AllEnemies);
  // Removing the blank does not make the underscore.
  EXPECT_FALSE(ParseScopeWord("all enemies", &scope));
  EXPECT_FALSE(ParseScopeWord("", &scope));
  // The two failed calls above did not touch the value set by the last successful one.
  EXPECT_EQ(scope, RpgScope::AllEnemies);
  // The tab is dropped before the comparison, so the word reads dead_ally.
  EXPECT_TRUE(ParseScopeWord("Dead_\tAlly", &scope));
  EXPECT_EQ(scope, RpgScope::DeadAlly);
  RpgUseIn use = RpgUseIn::Battle;
  EXPECT_TRUE(ParseUseInWord("Both", &use));
  EXPECT_EQ(use, RpgUseIn::Both);
  // Full-width letters are not turned into their ASCII forms, so this is an unknown word.
  EXPECT_FALSE(ParseUseInWord("ｂｏｔｈ", &use));
  // Blanks and tabs go, even between letters, and just the ASCII letters become lower case: B
  // turns into b while Ä stays.
  EXPECT_EQ(NormalizeWord(" Ä B\tc "), "Äbc");
}

TEST(RpgDatabase, ExpTotalsAndEncountersOfAMap) {
  RpgDatabase db;
  db.exp_curves = {"normal", "fast"};
  db.exp_levels = {{0, 0}, {20, 15}, {60}};
  struct Case {
    const char* curve;
    int level;
    int total;
  };
  // A total is found at the row level - 1 and the column of the curve: fast at level 2 is row 1,
  // column 1, so 15. Row 2 has a value for normal alone, so fast at level 3 gives 0, as do level
  // 0, level 4 and the unknown curve slow.
  for (const Case& c : std::vector<Case>{{"normal", 0, 0}, {"normal", 1, 0}, {"fast", 2, 15}, {"normal", 3, 60},
                                         {"fast", 3, 0}, {"normal", 4, 0}, {"slow", 2, 0}}) {
    EXPECT_EQ(db.ExpTotal(c.curve, c.level), c.total) << c.curve << " " << c.level;
  }
  db.encounters = {{"e1", "field", ""}, {"e2", "town", ""}, {"e3", "field", ""}, {"e4", "Field", ""}};
  // Map names have to match exactly, so "Field" is not found, and the result keeps the order of
  // the table.
  const std::vector<const RpgEncounterDef*> found = db.EncountersOfMap("field");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->id, "e1");
  EXPECT_EQ(found[1]->id, "e3");
}

// The formula cells of the content tables: a formula's id gives a copy of
// it, other texts are compiled and recorded for the name test.
TEST(RpgDatabase, FormulaCellsByNameAndCompiled) {
  MapReader files;
  files.files["table/rpg_formula"] = "id,expr\nboost,a.atk * 3\n";
  RpgDatabase db;
  // The name is set by hand because the loader is built directly here instead of through Load, and
  // it needs the prefix for its table paths.
  db.name = "rpg";
  RpgDatabaseLoader loader(&db, files.Reader());
  loader.Run();
  // The formula table's own cell is one use.
  ASSERT_EQ(loader.FormulaUses().size(), 1u);
  EXPECT_EQ(loader.FormulaUses()[0].table, "rpg_formula");
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("rpg_skill", "id,formula,cost:formula\nfire,boost,1 +\nice, boost + 1 ,\nheal,1 +,\n", &error));
  LoadedTable loaded;
  loaded.table = &table;
  ReadTableSchema(&loaded.schema, table, &db.problems);
  // Reading the schema may already have reported the broken cost cell, so the count is taken after
  // it to see what ReadFormulaCell itself adds.
  const std::size_t before = db.problems.size();

  RpgFormula formula;
  loader.ReadFormulaCell(loaded, 0, "formula", loaded.RawText(0, "formula"), &formula, true);
  EXPECT_EQ(formula.source, "a.atk * 3");
  loader.ReadFormulaCell(loaded, 0, "formula", "phys", &formula, true);
  EXPECT_EQ(formula.source, db.FindFormula("phys")->formula.source);
  // A formula taken over by its id is a copy, so it adds no use; its names were recorded with the
  // formula it came from.
  EXPECT_EQ(loader.FormulaUses().size(), 1u);
  // With false as the last argument a formula's id has no special meaning, so "boost" is compiled
  // as an expression and recorded as a use.
  loader.ReadFormulaCell(loaded, 0, "formula", "boost", &formula, false);
  EXPECT_EQ(formula.source, "boost");
  loader.ReadFormulaCell(loaded, 1, "formula", loaded.RawText(1, "formula"), &formula, true);
  EXPECT_EQ(formula.source, "boost + 1");
  ASSERT_EQ(loader.FormulaUses().size(), 3u);
  EXPECT_EQ(loader.FormulaUses()[2].line, 3);
  EXPECT_EQ(loader.FormulaUses()[2].table, "rpg_skill");
  EXPECT_EQ(loader.FormulaUses()[2].column, "formula");
  // A cell of blanks clears the formula, so nothing is left of the one read before.
  loader.ReadFormulaCell(loaded, 2, "formula", "  ", &formula, true);
  EXPECT_TRUE(formula.source.empty() && formula.program.empty());
  // A compile error is reported once: by the reader, or by the cell check
  // of a column declared as formulas.
  loader.ReadFormulaCell(loaded, 2, "formula", loaded.RawText(2, "formula"), &formula, true);
  loader.ReadFormulaCell(loaded, 0, "cost", loaded.RawText(0, "cost"), &formula, true);
  EXPECT_TRUE(formula.program.empty());
  // One new problem for two broken cells: the formula column has no type and is reported by the
  // reader, while the cost column is declared as formulas and is left to its cell check. Neither
  // cell is recorded as a use.
  ASSERT_EQ(db.problems.size(), before + 1);
  EXPECT_EQ(db.problems.back().Format().rfind("rpg_skill.txt 4 行目 formula 列: 式を読めません（", 0), 0u);
  EXPECT_EQ(loader.FormulaUses().size(), 3u);
}

TEST(RpgDatabase, MenuModelStreamFollowsStandardSeeding) {
  constexpr std::uint64_t kMul = 6364136223846793005ULL;
  constexpr std::uint64_t kInc = 0xB47C73972972B7B7ULL;
  for (const std::uint64_t word : {0ULL, 1ULL, 0x5DEECE66DULL, 0xFFFFFFFFFFFFFFFFULL, 0x0123456789ABCDEFULL}) {
    // The expected stream is worked out here step by step: one step from state 0, then the mixed
    // seed word is added, then one more step. The third word equals the constant it is mixed with,
    // so the XOR gives 0 and nothing is added.
    std::uint64_t state = 0;
    state = state * kMul + kInc;
    state += word ^ 0x5DEECE66DULL;
    state = state * kMul + kInc;
    Pcg32 stream = MenuModelStream(word);
    EXPECT_EQ(stream.increment, kInc);
    EXPECT_EQ(stream.state, state);
    for (int i = 0; i < 4; ++i) {
      // The output is made from the state before the step, and its top five bits give the
      // rotation. For a rotation of 0 the left shift would be 32, which is undefined for a 32-bit
      // value; & 31 turns it into 0.
      const std::uint64_t old = state;
      state = old * kMul + kInc;
      const std::uint32_t xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
      const std::uint32_t rot = static_cast<std::uint32_t>(old >> 59);
      const std::uint32_t expected = (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
      EXPECT_EQ(stream.Next(), expected) << word << " " << i;
    }
  }
}

// The keys are stems such as rpg_term, without table/ and without the ending, so callers add what
// they need. EXPECT is used because the ASSERT macros cannot return from a function that has a
// result.
std::map<std::string, std::string> SampleRpgTables() {
  std::map<std::string, std::string> tables;
  for (const std::string& bare : RpgTableList()) {
    std::ifstream file(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/rpg_" + bare + ".txt", std::ios::binary);
    EXPECT_TRUE(file.good()) << bare;
    std::stringstream bytes;
    bytes << file.rdbuf();
    tables["rpg_" + bare] = bytes.str();
  }
  return tables;
}

// Random bytes, tables cut anywhere and bytes flipped: problems, never a
// crash, and the count returned is the list's length.
TEST(RpgDatabase, HostileTableFilesGiveProblems) {
  const std::map<std::string, std::string> sample = SampleRpgTables();
  std::mt19937 random(194);
  for (int round = 0; round < 300; ++round) {
    std::map<std::string, std::string> tables;
    for (const auto& [stem, text] : sample) {
      std::string bytes = text;
      // The round picks the damage for all tables alike: cut at a random length, eight bytes
      // overwritten, or replaced by up to 299 random bytes. The + 1 lets a cut also leave the file
      // whole.
      switch (round % 3) {
        case 0:
          bytes.resize(random() % (bytes.size() + 1));
          break;
        case 1:
          for (int i = 0; i < 8 && !bytes.empty(); ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
          break;
        default:
          bytes.assign(random() % 300, '\0');
          for (char& c : bytes) c = static_cast<char>(random());
          break;
      }
      tables[stem] = bytes;
    }
    MapReader files;
    for (const auto& [stem, text] : tables) files.files["table/" + stem] = text;
    RpgDatabase db;
    const std::int32_t count = db.Load("rpg", files.Reader());
    ASSERT_EQ(count, static_cast<std::int32_t>(db.problems.size())) << round;
    // Random bytes miss the required columns of every table, if they parse.
    if (round % 3 == 2) {
      EXPECT_GE(count, 16) << round;
    }
    EXPECT_TRUE(db.loaded);
    EXPECT_FALSE(db.params.empty());
    // Each of the eight built-in formulas is there either as a table row with its id or as the
    // default, so there are never fewer.
    EXPECT_GE(db.formulas.size(), 8u);
  }
  // A quote left open mid-line: the table is not read.
  const RpgDatabase cut = LoadTables("rpg", {{"rpg_term", "id,text\nyes,\"は"}});
  EXPECT_EQ(RpgProblemsBeyondMissing(cut).size(), 1u);
  EXPECT_EQ(cut.RawTable("term"), nullptr);
  // Terms are the fifth table to be loaded and the four before it are missing with one line each,
  // so the line for the open quote is at index 4.
  EXPECT_EQ(RpgProblemLines(cut)[4].rfind("rpg_term.txt: 表を読めません（unclosed quote", 0), 0u) << RpgProblemLines(cut)[4];
}

// The sample's table set read as the engine reads game data: loose files
// and a pack, both with no problem.
TEST(RpgDatabase, SampleTablesThroughStorageLooseAndPacked) {
  const std::map<std::string, std::string> sample = SampleRpgTables();
  const testing::GenreGameFolder folder("rpg-sample");
  ASSERT_FALSE(folder.dir.empty());
  const TableTextReader storage = [](const std::string& path, std::string* text, std::string*) {
    return LoadScriptFileText(path, *text);
  };
  // The loose pass has to come first, since the packed pass deletes the files it wrote. After that
  // the tables exist in the pack alone, so a clean load proves that they were read from there.
  for (const bool packed : {false, true}) {
    std::vector<testing::TestPackEntry> entries;
    for (const auto& [stem, text] : sample) {
      const std::string loose = folder.dir + "/script/table/" + stem + ".txt";
      if (packed) {
        ASSERT_TRUE(RemoveFile(loose));
        entries.push_back(testing::MakeEntry(u"script/table/" + Utf8ToWide(stem) + u".txt", text, true));
      } else {
        ASSERT_TRUE(CreateDirectoryTree(folder.dir + "/script/table"));
        ASSERT_TRUE(WriteWholeFile(loose, text));
      }
    }
    if (packed) {
      ASSERT_TRUE(testing::WriteTestPack(folder.dir + "/data1.taf", testing::TestPackOptions{}, entries));
      ASSERT_EQ(PackArchive::Instance().Init(folder.dir, u"", false), 1);
    }
    // The first pass looked up the same paths as loose files that are now deleted, so remembered
    // lookups are dropped before the database reads again.
    InvalidatePathCache();
    RpgDatabase db;
    EXPECT_EQ(db.Load("rpg", storage), 0) << "packed " << packed;
    EXPECT_EQ(RpgProblemLines(db), std::vector<std::string>{});
    // The notes have to be empty too, so a misspelt column in the sample tables fails the test
    // although it is no problem.
    EXPECT_EQ(testing::FormattedProblems(db.notes), std::vector<std::string>{});
    EXPECT_EQ(db.params.size(), 8u);
    EXPECT_EQ(db.params[0].name, "体力");
    EXPECT_EQ(db.formulas.size(), 10u);
    EXPECT_EQ(db.SystemValue("start_map", ""), "town");
    EXPECT_EQ(db.Term("cmd_attack"), "たたかう");
    for (const std::string& bare : RpgTableList()) ASSERT_NE(db.RawTable(bare), nullptr) << bare;
    EXPECT_GE(db.RawTable("troop")->RowIndex("slime_pair"), 0);
    EXPECT_GE(db.RawTable("shop")->RowIndex("town_shop"), 0);
    EXPECT_GE(db.RawTable("actor")->RowIndex("mage"), 0);
  }
}

}  // namespace
}  // namespace torvex::rpg
