// References between tables and the record name indexes; then fixture
// tables read as the engine reads game data, from loose files and from a
// pack, through the whole checking road.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/exe_folder.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/genres/tables/table_cells.h"
#include "runtime/genres/tables/table_refs.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/pack_archive.h"
#include "genre_test_util.h"
#include "tools/pack_writer.h"

namespace torvex::rpg {
namespace {

// Checks how cells that name rows of other tables are resolved, from a single cell up to four
// fixture tables read from storage. The small tests answer lookups from FakeRefTables, which also
// records each question, so they can check what was asked as well as what was reported. The
// fixture test looks rows up in the tables it has just parsed. In both, a lookup returns 1 for a
// row that exists, 0 for a missing row and -1 for a missing table. Two further tests cover the
// name index and the reading of word cells into codes.
TableColumnType RefType(const std::string& text) { return testing::ReadableColumnType(text); }

// Tables by name, each a set of row names; every question is recorded.
struct FakeRefTables {
  std::map<std::string, std::vector<std::string>> rows;
  std::vector<std::string> asked;

  TableRefLookup Lookup() {
    return [this](const std::string& table, const std::string& row) -> std::int32_t {
      // Recorded before the answer is known, so questions about missing tables and rows are kept
      // too.
      asked.push_back(table + "/" + row);
      const auto it = rows.find(table);
      if (it == rows.end()) return -1;
      for (const std::string& name : it->second) {
        if (name == row) return 1;
      }
      return 0;
    };
  }
};

struct RefCase {
  const char* type;
  const char* cell;
  std::vector<std::string> missingRows;
  std::vector<std::string> missingTables;
};

TEST(TableRefs, CellsCollectMissingRowsAndTables) {
  FakeRefTables tables;
  // The tables "a" and "b" exist but have no rows, so a name looked up there is a missing row and
  // not a missing table.
  tables.rows = {{"item", {"potion"}}, {"weapon", {"sword"}}, {"skill", {"fire"}}, {"a", {}}, {"b", {}}};
  // A name found in one of the listed tables is enough: " sword " is trimmed and found in weapon.
  // Missing tables are listed only when none of the ref's tables exists, so ref(item|foo) with "x"
  // gives the missing row x and says nothing of foo. In a plain ref "a;b" is one name, since ';'
  // separates only in a list, where empty parts are skipped. A pair cell without ':' gives nothing
  // here. Repeats are kept: two pairs that refer to foo list it twice.
  for (const RefCase& c : std::vector<RefCase>{
           {"ref(item|weapon)", " sword ", {}, {}},
           {"ref(item|weapon)", "x", {"x"}, {}},
           {"ref(foo)", "x", {}, {"foo"}},
           {"ref(foo|bar)", "x", {}, {"foo", "bar"}},
           {"ref(item|foo)", "x", {"x"}, {}},
           {"ref(item)", "a;b", {"a;b"}, {}},
           {"ref(item)", "  ", {}, {}},
           {"list(ref(skill))", "fire; ice;; heal", {"ice", "heal"}, {}},
           {"pair(ref(item),int)", "potion:3", {}, {}},
           {"pair(ref(item),int)", "potion", {}, {}},
           {"pair(ref(a),ref(b))", "x:y", {"x", "y"}, {}},
           {"list(pair(ref(item),ref(foo)))", "elixir:1;potion:2", {"elixir"}, {"foo", "foo"}},
           {"int", "x", {}, {}},
       }) {
    std::vector<std::string> rows;
    std::vector<std::string> missing;
    CollectCellRefs(RefType(c.type), c.cell, tables.Lookup(), &rows, &missing);
    EXPECT_EQ(rows, c.missingRows) << c.type << " / " << c.cell;
    EXPECT_EQ(missing, c.missingTables) << c.type << " / " << c.cell;
  }
  tables.asked.clear();
  std::vector<std::string> rows;
  std::vector<std::string> missing;
  CollectCellRefs(RefType("pair(ref(item),int)"), "potion:3", tables.Lookup(), &rows, &missing);
  // Only the ref half of the pair is looked up; the 3 belongs to an int and is not asked about.
  EXPECT_EQ(tables.asked, (std::vector<std::string>{"item/potion"}));
  // An empty lookup makes each table of the ref count as missing. The earlier call left both lists
  // empty, so the result is from this call alone.
  CollectCellRefs(RefType("ref(item|weapon)"), "z", TableRefLookup(), &rows, &missing);
  EXPECT_EQ(missing, (std::vector<std::string>{"item", "weapon"}));
}

TEST(TableRefs, ColumnsReportMissingTablesOnceAndRowsAtTheirLines) {
  DataTable table;
  std::string error;
  // The pair header is quoted because its type contains a comma. The note column is a plain str
  // whose cells look like lists and pairs, to show that the type decides what is a reference and
  // not the cell's text.
  ASSERT_TRUE(table.Parse("rpg_actor",
                          "id,job:ref(foo),\"pair:pair(ref(a),ref(b))\",note:str,skills:list(ref(skill))\n"
                          "hero,x,p:q,\"a;b:c\",fire; ice; heal\n"
                          "mage,y,,:;,\n"
                          "sage,z,r:s,,\n",
                          &error))
      << error;
  TableSchema schema;
  std::vector<TableProblem> problems;
  ASSERT_TRUE(ReadTableSchema(&schema, table, &problems));
  FakeRefTables tables;
  tables.rows = {{"a", {"r"}}, {"b", {}}, {"skill", {"fire"}}};
  // Problems come column by column and by line within a column. The table foo is reported once at
  // the header although three rows refer to it. In the pair column, hero's p:q misses both rows,
  // mage's empty cell gives nothing, and sage's r:s misses only s, since r is in table a.
  ResolveTableRefs(schema, table, tables.Lookup(), &problems);
  EXPECT_EQ(testing::FormattedProblems(problems), (std::vector<std::string>{
                       "rpg_actor.txt 1 行目 job 列: 参照先の表 'foo' がありません",
                       "rpg_actor.txt 2 行目 pair 列: 参照先の行がありません（b・a に 'p' が無い）",
                       "rpg_actor.txt 2 行目 pair 列: 参照先の行がありません（b・a に 'q' が無い）",
                       "rpg_actor.txt 4 行目 pair 列: 参照先の行がありません（b・a に 's' が無い）",
                       "rpg_actor.txt 2 行目 skills 列: 参照先の行がありません（skill に 'ice' が無い）",
                       "rpg_actor.txt 2 行目 skills 列: 参照先の行がありません（skill に 'heal' が無い）",
                   }));
  // "a;b" occurs only in the note column, so finding it in a question would mean a str cell was
  // looked up.
  for (const std::string& asked : tables.asked) EXPECT_EQ(asked.find("a;b"), std::string::npos) << asked;
}

TEST(TableRefs, NameIndexKeepsTheFirstRecordOfAName) {
  struct Record {
    std::string id;
    int value = 0;
  };
  // Starts with an old entry to show that building the index replaces its contents and does not
  // add to them.
  TableNameIndex index{{"stale", 9}};
  BuildNameIndex(std::vector<Record>{{"a", 1}, {"b", 2}, {"a", 3}}, &index);
  // The index holds positions in the vector, not the records' values: a is 0 and b is 1. The
  // second a, at position 2, is dropped.
  EXPECT_EQ(index, (TableNameIndex{{"a", 0}, {"b", 1}}));
}

// Word cells read into codes: an empty cell or a missing column keeps the
// reader's default, a refused word keeps it too and is reported once, by
// the word reader only where the column is not declared as a word set.
TEST(TableRefs, CodedCellsKeepTheDefaultForEmptyAndRefusedWords) {
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("rpg_skill", "id,scope,use_in:enum(battle|field)\nfire, One_Enemy ,field\nice,all,both\nheal,,\n",
                          &error))
      << error;
  LoadedTable loaded;
  // LoadedTable points at the table and does not own it, so the table has to outlive it.
  loaded.table = &table;
  std::vector<TableProblem> problems;
  ReadTableSchema(&loaded.schema, table, &problems);
  // Stands in for a reader's word parser and returns the word's position in the list, ignoring
  // ASCII case. It does not trim, so " One_Enemy " can only give 0 if the blanks are gone before
  // it is called.
  const auto parse_word = [](const std::string& word, int* code) {
    const std::vector<std::string> words = {"one_enemy", "all_enemies", "battle", "field"};
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (AsciiToLower(word) == words[i]) {
        *code = static_cast<int>(i);
        return true;
      }
    }
    *code = 99;  // a refused word's code is never kept
    return false;
  };
  ASSERT_TRUE(problems.empty());
  RpgDatabase db;
  // The loader reports into the database's own problem list, which is why the last check reads
  // db.problems and not the local list that took the schema's problems.
  RpgDatabaseLoader loader(&db, {});
  struct Read {
    int row;
    const char* column;
    int code;
  };
  for (const Read& r : std::vector<Read>{{0, "scope", 0}, {1, "scope", 7}, {2, "scope", 7}, {0, "use_in", 3},
                                         {1, "use_in", 7}, {2, "use_in", 7}, {0, "missing", 7}}) {
    // Set anew for each read, so a kept default shows as 7 and cannot be a code left by the read
    // before.
    int code = 7;
    loader.ReadCodedCell(loaded, r.row, r.column, parse_word, &code);
    EXPECT_EQ(code, r.code) << r.row << " " << r.column;
  }
  EXPECT_EQ(testing::FormattedProblems(db.problems), (std::vector<std::string>{"rpg_skill.txt 3 行目 scope 列: 決まった言葉ではありません（'all'）"}));
}

std::string FixtureBytes(const std::string& name) {
  std::ifstream file(std::string(TORVEX_GENRES_DATA_DIR) + "/" + name + ".txt", std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The fixture tables through storage: parse, schema, cells and repeated
// names table by table, then the references once every table is read.
TEST(TableRefs, FixtureTablesThroughStorageLooseAndPacked) {
  // The order matters: the expected problems follow it, first for the cells of all four tables and
  // then for the references. No table named job is among them, so the job column's reference is
  // reported as a missing table.
  const std::vector<std::string> names = {"rpg_item", "rpg_weapon", "rpg_skill", "rpg_actor"};
  const testing::GenreGameFolder folder("typed-tables");
  ASSERT_FALSE(folder.dir.empty());
  const std::vector<std::string> expected = {
      "rpg_item.txt 3 行目 price 列: 数ではありません（'abc'）",
      "rpg_item.txt 4 行目 id 列: 1 列目の名前 'potion' が重なっています（前は 2 行目。この行は使いません）",
      "rpg_actor.txt 3 行目 bag 列: 並びの 2 番目: \":\" の後ろ: 範囲の外です（1..99）",
      "rpg_actor.txt 4 行目 equip 列: 参照先の行がありません（item・weapon に 'staff' が無い）",
      "rpg_actor.txt 3 行目 skills 列: 参照先の行がありません（skill に 'ice' が無い）",
      "rpg_actor.txt 3 行目 skills 列: 参照先の行がありません（skill に 'heal' が無い）",
      "rpg_actor.txt 4 行目 bag 列: 参照先の行がありません（item に 'elixir' が無い）",
      "rpg_actor.txt 2 行目 job 列: 参照先の表 'job' がありません",
  };
  // The loose round has to come first. It writes the files that the packed round deletes, after
  // which the texts can only come from the pack. Both rounds must give the same problems.
  for (const bool packed : {false, true}) {
    std::vector<testing::TestPackEntry> entries;
    for (const std::string& name : names) {
      const std::string loose = folder.dir + "/script/table/" + name + ".txt";
      if (packed) {
        ASSERT_TRUE(RemoveFile(loose));
        entries.push_back(testing::MakeEntry(u"script/table/" + Utf8ToWide(name) + u".txt", FixtureBytes(name), true));
      } else {
        ASSERT_TRUE(CreateDirectoryTree(folder.dir + "/script/table"));
        ASSERT_TRUE(WriteWholeFile(loose, FixtureBytes(name)));
      }
    }
    if (packed) {
      ASSERT_TRUE(testing::WriteTestPack(folder.dir + "/data1.taf", testing::TestPackOptions{}, entries));
      ASSERT_EQ(PackArchive::Instance().Init(folder.dir, u"", false), 1);
    }
    // Files have just been written or removed in the folder, so path lookups remembered from
    // before may no longer match the disk.
    InvalidatePathCache();
    std::map<std::string, DataTable> tables;
    std::map<std::string, TableSchema> schemas;
    std::vector<TableProblem> problems;
    for (const std::string& name : names) {
      std::string text;
      ASSERT_TRUE(LoadScriptFileText("table/" + name, text)) << name << " packed " << packed;
      std::string error;
      ASSERT_TRUE(tables[name].Parse(name, text, &error)) << error;
      ReadTableSchema(&schemas[name], tables[name], &problems);
      ValidateTableCells(schemas[name], tables[name], &problems);
      // When the schema has a key column, ValidateTableCells already reports repeated names, and a
      // second check would list them twice.
      if (!SchemaHasKeyColumn(schemas[name])) CheckDuplicateRowNames(schemas[name], tables[name], &problems);
    }
    const TableRefLookup lookup = [&tables](const std::string& table, const std::string& row) -> std::int32_t {
      // References leave out the file prefix, so ref(item) is looked up as rpg_item. Using find
      // instead of [] keeps a question about an unknown table from creating an empty one.
      const auto it = tables.find("rpg_" + table);
      if (it == tables.end()) return -1;
      return it->second.RowIndex(row) >= 0 ? 1 : 0;
    };
    for (const std::string& name : names) ResolveTableRefs(schemas[name], tables[name], lookup, &problems);
    EXPECT_EQ(testing::FormattedProblems(problems), expected) << "packed " << packed;
    EXPECT_EQ(tables["rpg_item"].GetText(0, 1), "ポーション");
  }
}

}  // namespace
}  // namespace torvex::rpg
