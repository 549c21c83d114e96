// A sim definition read from its seven typed tables: the rows turned into the
// data file's text, every fault put on the table cell that caused it, and the
// sample's tables read through storage as the engine reads them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "runtime/genres/sim/sim_data_file.h"
#include "runtime/genres/sim/sim_tables.h"
#include "runtime/script/system_script_files.h"
#include "genre_test_util.h"

namespace torvex {
namespace {

using rpg::TableProblem;

// The smallest definition that loads: one stat, and one command whose effect names that stat.
constexpr const char* kSimTableStats = "id,name\nkind,やさしさ\n";
constexpr const char* kSimTableCommands = "id,name,effect\nstudy,勉強,kind+1\n";

// Tables by file name without the prefix ("simstat"), read under "table/p_".
struct SimTableSet {
  std::map<std::string, std::string> tables = {{"simstat", kSimTableStats}, {"simcommand", kSimTableCommands}};
  SimData data;
  std::vector<TableProblem> problems, notes;

  // Clears the two lists but leaves data as it was, so a second Load on the same set shows whether
  // the loader itself resets what the first one installed.
  bool Load(const std::string& prefix = "p") {
    problems.clear();
    notes.clear();
    // "table/p_simstat" loses "table/p_" and looks up "simstat". A path under another prefix, or a
    // table not in the map, answers false and leaves *text alone; that is how a test makes a table
    // missing.
    const sim::SimTableReader reader = [&](const std::string& path, std::string* text) {
      const std::string start = "table/" + prefix + "_";
      if (!path.starts_with(start)) return false;
      const auto found = tables.find(path.substr(start.size()));
      if (found == tables.end()) return false;
      *text = found->second;
      return true;
    };
    return sim::LoadSimTables(prefix, reader, &data, &problems, &notes);
  }
  std::vector<std::string> Problems() const { return testing::FormattedProblems(problems); }
};

TEST(SimTables, OnlyStatsAndCommandsAreRequired) {
  SimTableSet set;
  ASSERT_TRUE(set.Load()) << ::testing::PrintToString(set.Problems());
  // No settings table was given, so both switches come from loading tables at all, not from a row.
  EXPECT_TRUE(set.data.calendar_extended);
  EXPECT_TRUE(set.data.formula_v2);
  ASSERT_EQ(set.data.stats.size(), 1u);
  EXPECT_EQ(set.data.stats[0].name, "やさしさ");

  set.tables.erase("simcommand");
  EXPECT_FALSE(set.Load());
  // One problem only: the five optional tables are missing as well and draw none. It has no line
  // or column because there is no cell to point at.
  EXPECT_EQ(set.Problems(), std::vector<std::string>{"p_simcommand.txt: 表を開けません（data0/table/p_simcommand.txt か .tsf）"});
  EXPECT_TRUE(set.data.stats.empty());  // reset, and nothing installed

  std::vector<TableProblem> problems;
  SimData data;
  EXPECT_FALSE(sim::LoadSimTables("p", nullptr, &data, &problems));
  EXPECT_EQ(problems.size(), 2u);
}

TEST(SimTables, RowsBecomeRecordsWithTheirColumnTypes) {
  SimTableSet set;
  // Setting ids ignore letter case (Calendar, Phone), and blanks around a value are dropped before
  // it is read: " on " switches the phone on.
  set.tables["simsetting"] =
      "id,value\nCalendar.weeks,30\nui.title, 予定 \nphone.enabled, on \nPhone.aff,2~4\nbomb.label,*boom\n";
  // Five rows give two stats. The three between kind and tired have an id made of an ideographic
  // space (the bytes E3 80 80), of plain spaces, and of nothing. Such rows are skipped without a
  // problem, whatever their other cells hold.
  set.tables["simstat"] =
      "id,name,max:int,stress:bool\nkind,やさしさ,50,\n\xE3\x80\x80,skipped,1,\n  ,skipped,1,\n,skipped,,\n"
      "tired,疲れ,,TRUE\n";
  set.tables["simcommand"] = "id,name,effect:list(str),sick_ok:bool\nstudy,勉強,kind+1; tired+2 ;kind-1,no\n";
  set.tables["simcharacter"] = "id,name,appear:formula(sim),spots\nmio,澪,kind >= 3 && met.mio == 0,park+3\n";
  set.tables["simspot"] = "id,name\npark,公園\n";
  set.tables["simevent"] = "id,week,label\nfest,2,*fest\n";
  set.tables["simending"] = "id,when:formula(sim),label\ngood,kind > 40,*good\nplain,,*plain\n";
  ASSERT_TRUE(set.Load()) << ::testing::PrintToString(set.Problems());
  const SimData& d = set.data;
  EXPECT_EQ(d.weeks, 30);
  EXPECT_EQ(d.title, "予定");
  EXPECT_TRUE(d.phone_enabled);
  EXPECT_EQ(d.phone_aff, (SimRange{2, 4}));
  EXPECT_EQ(d.bomb_label, "*boom");
  ASSERT_EQ(d.stats.size(), 2u);
  // The whole record is compared, so the blank stress cell must leave its field at the SimStat
  // default, as must each column the table lacks.
  SimStat kind;
  kind.id = "kind";
  kind.name = "やさしさ";
  kind.max = 50;
  EXPECT_EQ(d.stats[0], kind);
  EXPECT_TRUE(d.stats[1].stress);
  ASSERT_EQ(d.commands.size(), 1u);
  // The pieces are split at ";" and trimmed. A fixed amount is kept as a range with equal ends, so
  // "tired+2" is 2 to 2.
  EXPECT_EQ(d.commands[0].effects, (std::vector<SimEffect>{{"kind", '+', 1, 1}, {"tired", '+', 2, 2}, {"kind", '-', 1, 1}}));
  EXPECT_FALSE(d.commands[0].sick_ok);
  ASSERT_EQ(d.characters.size(), 1u);
  EXPECT_EQ(d.characters[0].appear, "kind >= 3 && met.mio == 0");
  EXPECT_EQ(d.events.at(0).weeks, std::vector<std::int32_t>{2});
  EXPECT_EQ(d.endings.size(), 2u);
  EXPECT_EQ(d.endings[1].when, "");

  // phone.enabled alone switches the phone on or leaves it off.
  for (const auto& [value, enabled] : std::vector<std::pair<std::string, bool>>{{"Yes", true}, {"0", false}}) {
    // The whole map is replaced, so no other setting from above can decide the outcome. "0" is
    // loaded after "Yes" on the same set and must turn off what that load turned on.
    set.tables = {{"simstat", kSimTableStats}, {"simcommand", kSimTableCommands},
                  {"simsetting", "id,value\nphone.enabled," + value + "\n"}};
    ASSERT_TRUE(set.Load()) << value;
    EXPECT_EQ(set.data.phone_enabled, enabled) << value;
  }
}

TEST(SimTables, TableFaultsArePutOnTheirCells) {
  struct Case {
    const char* table;
    std::string text;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"simsetting", "id,value\nstat.kind,1\ncalendar.,2\nnodot,3\ncalendar.weeks,4\n",
       {"p_simsetting.txt 2 行目 id 列: id は「見出し.項目」の形で書きます（見出しは calendar ui date bomb phone。'stat.kind'）",
        "p_simsetting.txt 3 行目 id 列: id は「見出し.項目」の形で書きます（見出しは calendar ui date bomb phone。'calendar.'）",
        "p_simsetting.txt 4 行目 id 列: id は「見出し.項目」の形で書きます（見出しは calendar ui date bomb phone。'nodot'）"}},
      {"simsetting", "id,value\nphone.enabled,maybe\n",
       {"p_simsetting.txt 2 行目 value 列: phone.enabled は 1 か 0 で書きます（'maybe'）"}},
      // Every bad cell of the row is reported, the id cell too, and the row goes.
      {"simstat", "id,name,max\nkind,やさしさ,50\na//b,x // y,1\n\"two\nlines\",ok,1\n",
       {"p_simstat.txt 3 行目 id 列: セルの中に \"//\" と改行は書けません（テキストの形と同じ決まり）",
        "p_simstat.txt 3 行目 name 列: セルの中に \"//\" と改行は書けません（テキストの形と同じ決まり）",
        "p_simstat.txt 4 行目 id 列: セルの中に \"//\" と改行は書けません（テキストの形と同じ決まり）"}},
      {"simcharacter", "# who\nid,nm\nmio,澪\n", {"p_simcharacter.txt 2 行目 name 列: 要る列がありません"}},
      {"simspot", "id,name\n\"open,x\n", {"p_simspot.txt: 表を読めません（unclosed quote (line 2)）"}},
      {"simstat", "id,name,max:int\nkind,やさしさ,many\n", {"p_simstat.txt 2 行目 max 列: 数ではありません（'many'）"}},
  };
  for (const Case& c : cases) {
    // A fresh set for each case: only the faulty table differs from the defaults, so the problems
    // listed come from it.
    SimTableSet set;
    set.tables[c.table] = c.text;
    EXPECT_FALSE(set.Load()) << c.text;
    EXPECT_EQ(set.Problems(), c.problems) << c.text;
  }
}

TEST(SimTables, ReaderErrorsAreTracedBackToTheCell) {
  struct Case {
    std::map<std::string, std::string> tables;
    std::string problem;
  };
  // These tables split into cells without fault and fail only when the generated text is read or
  // checked. In the last two cases the message names no record, so the problem carries the table
  // alone, without line or column.
  const std::vector<Case> cases = {
      // Generated line 7 is the "bogus" cell of the third row.
      {{{"simstat", "id,name,bogus,max\na,A,,\nb,B,,\nkind,やさしさ,1,50\n"}},
       "p_simstat.txt 4 行目 bogus 列: [stat] に無い項目です: bogus"},
      {{{"simsetting", "id,value\ncalendar.weeks,many\n"}},
       "p_simsetting.txt 2 行目 value 列: 数を書いてください: weeks = many"},
      // A check after reading names its record: the row of that heading and
      // the first of the table's columns the message names.
      {{{"simstat", "id,name,max,min\nkind,やさしさ,5,10\n"}},
       "p_simstat.txt 2 行目 max 列: [stat kind] max は min より大きくしてください"},
      {{{"simcommand", "id,name\n"}}, "p_simcommand.txt: [command] が 1 つもありません"},
      {{{"simsetting", "id,value\ncalendar.weeks,0\n"}}, "p_simsetting.txt: [calendar] weeks は 1〜5000 にしてください"},
  };
  for (const Case& c : cases) {
    SimTableSet set;
    for (const auto& [name, text] : c.tables) set.tables[name] = text;
    EXPECT_FALSE(set.Load());
    EXPECT_EQ(set.Problems(), std::vector<std::string>{c.problem});
  }
}

// The settings table reads its id and value columns only: any other column
// is noted once, and the definition loads. A record table's unknown column
// is the parser's problem (above), so it draws no note.
TEST(SimTables, SettingsColumnsBesideIdAndValueAreNoted) {
  SimTableSet set;
  set.tables["simsetting"] = "id,value,memo,valeu\ncalendar.weeks,30,four weeks,\nui.title,予定,,x\n";
  // The colr cell is blank, and a blank cell of an unknown column does not reach the parser as an
  // item. That is why this load succeeds, while the filled bogus cell above fails.
  set.tables["simstat"] = "id,name,colr\nkind,やさしさ,\n";
  ASSERT_TRUE(set.Load()) << ::testing::PrintToString(set.Problems());
  EXPECT_EQ(set.data.weeks, 30);
  EXPECT_EQ(testing::FormattedProblems(set.notes),
            std::vector<std::string>{"p_simsetting.txt 1 行目: 読むところのない列が 2 列あります: \"memo\", \"valeu\""
                                     "（列の名前の綴りを確かめてください）"});
}

TEST(SimTables, ExpressionCellsAreCheckedAgainstTheDefinition) {
  SimTableSet set;
  // Both unknown names of the appear cell are reported, not just the first. aff.mio in the next
  // cell is known because this very row defines mio.
  set.tables["simcharacter"] = "id,name,appear:formula(sim),walk_when:formula(sim)\nmio,澪,aff.nobody > 1 && st.luck,aff.mio\n";
  set.tables["simsetting"] = "id,value\nphone.when,met.ghost + 1\nphone.label,*call\n";
  EXPECT_FALSE(set.Load());
  EXPECT_EQ(set.Problems(), (std::vector<std::string>{
                                "p_simsetting.txt 2 行目 value 列: 知らない名前です: met.ghost",
                                "p_simcharacter.txt 2 行目 appear 列: 知らない名前です: aff.nobody",
                                "p_simcharacter.txt 2 行目 appear 列: 知らない名前です: st.luck"}));

  // The names of the extended calendar are known to every table definition.
  set.tables["simcharacter"] = "id,name,appear:formula(sim)\nmio,澪,day + period + weekday + turns > kind\n";
  // Exactly one problem is expected below, so the calendar names in the character row must all
  // pass; the fault is this 1.5, which the formula compiler does not read.
  set.tables["simsetting"] = "id,value\nphone.when,1.5\n";
  EXPECT_FALSE(set.Load());
  ASSERT_EQ(set.problems.size(), 1u);
  EXPECT_EQ(set.problems[0].table, "p_simsetting");
  EXPECT_EQ(set.problems[0].column, "value");
  EXPECT_TRUE(set.problems[0].message.starts_with("式を読めません（")) << set.problems[0].message;
}

TEST(SimTables, NamesPrefixesAndWords) {
  // No accepted name in the loop could leave this value, so the check after it shows that a
  // refused name does not touch the output.
  std::string prefix = "unchanged";
  for (const char* bad : {"table:", "table", "Table:demo", "table:de-mo", "table:デモ", "tables:demo"}) {
    EXPECT_FALSE(sim::IsSimTableName(bad, &prefix)) << bad;
  }
  EXPECT_EQ(prefix, "unchanged");
  EXPECT_TRUE(sim::IsSimTableName("table:Demo_2", &prefix));
  EXPECT_EQ(prefix, "Demo_2");
  for (const char* bad : {"", "a-b"}) {
    SimTableSet set;
    // The set's reader would answer under either of these prefixes, so the failure comes from the
    // prefix check. It reports once, on the settings table, instead of once per table.
    EXPECT_FALSE(set.Load(bad));
    EXPECT_EQ(set.Problems(),
              std::vector<std::string>{std::string(bad) + "_simsetting.txt: 前置きは英数字と _ で書きます（'" + bad + "'）"});
  }

  for (const char* yes : {"1", "true", "Yes", " on ", "\xE3\x80\x80ON"}) {
    // Starts as the opposite of the expected answer, here and in the next loop, so a call that
    // returns true without writing is caught.
    bool value = false;
    EXPECT_TRUE(sim::ParseSimBool(yes, &value) && value) << yes;
  }
  for (const char* no : {"0", "FALSE", "no", "off"}) {
    bool value = true;
    EXPECT_TRUE(sim::ParseSimBool(no, &value) && !value) << no;
  }
  bool value = false;
  EXPECT_FALSE(sim::ParseSimBool("maybe", &value));
  EXPECT_FALSE(sim::ParseSimBool("2", &value));

  std::string message;
  // Returns the line number and strips the lead-in. Where no number can be read it returns 0 and
  // hands the message back whole, lead-in included.
  EXPECT_EQ(sim::ParseSimLineError("設定ファイル 12 行目: 数を書いてください", &message), 12);
  EXPECT_EQ(message, "数を書いてください");
  EXPECT_EQ(sim::ParseSimLineError("[stat] が 1 つもありません", &message), 0);
  EXPECT_EQ(message, "[stat] が 1 つもありません");
  EXPECT_EQ(sim::ParseSimLineError("設定ファイル x 行目: y", &message), 0);
  EXPECT_EQ(message, "設定ファイル x 行目: y");

  EXPECT_EQ(sim::SimTableNames().size(), 7u);
  EXPECT_EQ(sim::SimTableRequiredColumns("simevent"), std::vector<std::string>{"id"});
  EXPECT_TRUE(sim::SimTableRequiredColumns("simother").empty());
}

// The sample's tables hold the same definition as its text file; they are
// found through storage under any letter case.
TEST(SimTables, SampleTablesMatchTheSampleTextFile) {
  SimData from_text;
  std::string error;
  ASSERT_TRUE(ParseSimDataText(from_text, testing::GenreFileText(std::string(TORVEX_SAMPLE_SIM_DIR) + "/demo.txt"), error))
      << error;
  // Definitions loaded from tables have both switches on, so the text definition needs them set by
  // hand to compare equal.
  from_text.calendar_extended = true;
  from_text.formula_v2 = true;

  const testing::GenreGameFolder folder("sim-tables");
  ASSERT_FALSE(folder.dir.empty());
  ASSERT_TRUE(CreateDirectoryTree(folder.dir + "/script/Table"));
  // The stored names vary in case, and the folder is "Table" where the reader asks for "table/".
  // No simevent table is stored: it is optional, and the load must succeed without it.
  const std::map<std::string, std::string> stored = {
      {"simsetting", "demo_simsetting.txt"}, {"simstat", "Demo_SimStat.TXT"},    {"simcommand", "demo_simcommand.txt"},
      {"simcharacter", "DEMO_SIMCHARACTER.txt"}, {"simspot", "demo_simspot.txt"}, {"simending", "demo_simending.txt"}};
  for (const auto& [table, name] : stored) {
    const std::string bytes = testing::GenreFileText(std::string(TORVEX_SAMPLE_TABLE_DIR) + "/demo_" + table + ".txt");
    ASSERT_TRUE(WriteWholeFile(folder.dir + "/script/Table/" + name, bytes));
  }
  // Runs after the files are written and before the first read, so no path lookup cached earlier
  // can answer for them.
  InvalidatePathCache();
  const sim::SimTableReader reader = [](const std::string& path, std::string* text) {
    return LoadScriptFileText(path, *text);
  };
  SimData from_tables;
  std::vector<TableProblem> problems;
  ASSERT_TRUE(sim::LoadSimTables("demo", reader, &from_tables, &problems))
      << ::testing::PrintToString(testing::FormattedProblems(problems));
  EXPECT_TRUE(from_tables == from_text);
  // Backs up the comparison above, since two empty definitions would be equal too.
  EXPECT_EQ(from_tables.stats.size(), 2u);
  EXPECT_EQ(from_tables.endings.size(), 2u);
}

}  // namespace
}  // namespace torvex
