// Author bytes that are not what the table language expects: texts that
// stress a UTF-8 decoder used as cells, words and names, and headers and
// tables cut at every byte.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_cells.h"
#include "runtime/genres/tables/table_refs.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// Feeds malformed and truncated text through the table checks, from a column's type to its
// references. StressLines supplies the lines of the first test, which uses each one as an enum
// word, a cell, a row name and the table name of a ref. The second test cuts type texts and a
// whole table at each byte. Its table cuts go through RunWholeRoad, which checks schema, cells,
// repeated names and references in that order and gathers the problems in one list.
std::vector<std::string> StressLines() {
  std::ifstream file(std::string(TORVEX_GENRES_DATA_DIR) + "/utf8_stress.txt", std::ios::binary);
  EXPECT_TRUE(file.good());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  // With an empty or short file the caller's loop would pass with little or nothing checked.
  EXPECT_GT(lines.size(), 100u);
  return lines;
}


// No byte of such a line is an ASCII letter or blank, so keys made from it
// match themselves and every message quotes it byte for byte.
TEST(TableInput, StressLinesStayWholeAsCellsWordsAndNames) {
  for (const std::string& line : StressLines()) {
    ASSERT_EQ(AsciiToLower(line), line);
    ASSERT_EQ(Trim(line), line);
    TableColumnType type;
    bool required = false;
    std::string error;
    ASSERT_TRUE(ParseColumnTypeText("enum(" + line + ")", &type, &required, &error)) << error;
    // This holds only for a line that is not empty and has no '|' in it, which would split it into
    // two words.
    EXPECT_EQ(type.words, std::vector<std::string>{line});
    std::string message;
    EXPECT_TRUE(ParseTypedCell(type, line, &message)) << message;
    ASSERT_TRUE(ParseColumnTypeText("enum(z)", &type, &required, &error));
    // The blanks around the cell are trimmed before the message quotes it.
    EXPECT_FALSE(ParseTypedCell(type, " " + line + " ", &message));
    EXPECT_EQ(message, "決まった言葉ではありません（'" + line + "'。z のどれか）");

    DataTable table;
    ASSERT_TRUE(table.Parse("t", "id,r:ref(" + line + ")\n" + line + "," + line + "\n" + line + ",z\n", &error))
        << error;
    TableSchema schema;
    std::vector<TableProblem> problems;
    ASSERT_TRUE(ReadTableSchema(&schema, table, &problems));
    ValidateTableCells(schema, table, &problems);
    const TableRefLookup knows_line = [&line](const std::string& t, const std::string& row) -> std::int32_t {
      return t == line ? (row == line ? 1 : 0) : -1;
    };
    ResolveTableRefs(schema, table, knows_line, &problems);
    // With no lookup at all the ref's table counts as missing, which is reported once at the
    // header line, not per row.
    ResolveTableRefs(schema, table, TableRefLookup(), &problems);
    EXPECT_EQ(testing::FormattedProblems(problems),
              (std::vector<std::string>{
                  "t.txt 3 行目 id 列: 1 列目の名前 '" + line + "' が重なっています（前は 2 行目。この行は使いません）",
                  "t.txt 3 行目 r 列: 参照先の行がありません（" + line + " に 'z' が無い）",
                  "t.txt 1 行目 r 列: 参照先の表 '" + line + "' がありません",
              }));
  }
}

// Whatever a cut leaves, the checks finish and every problem has words.
void RunWholeRoad(const std::string& text) {
  DataTable table;
  std::string error;
  // A refused cut is a valid outcome here.
  if (!table.Parse("cut", text, &error)) return;
  TableSchema schema;
  std::vector<TableProblem> problems;
  ReadTableSchema(&schema, table, &problems);
  ValidateTableCells(schema, table, &problems);
  CheckDuplicateRowNames(schema, table, &problems);
  const TableRefLookup self = [&table](const std::string& name, const std::string& row) -> std::int32_t {
    if (name != "item") return -1;
    return table.RowIndex(row) >= 0 ? 1 : 0;
  };
  ResolveTableRefs(schema, table, self, &problems);
  // A failed ASSERT leaves only this helper, so the remaining cuts still run.
  for (const TableProblem& p : problems) ASSERT_FALSE(p.message.empty()) << p.Format();
}

TEST(TableInput, HeadersAndTablesCutAtEveryByte) {
  const std::string type_text = " list( pair( ref(item|武器) , int[-1.5e1..+99] ) ) ! ";
  for (const std::string& text :
       {type_text, std::string("enum(火|Ice)"), std::string("formula( sim )"), std::string("float[1..2]!")}) {
    // Runs from the empty text to the whole one, and some cuts fall inside a multi-byte character.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      TableColumnType type;
      bool required = false;
      std::string error;
      if (!ParseColumnTypeText(text.substr(0, cut), &type, &required, &error)) {
        EXPECT_FALSE(error.empty()) << cut;
        EXPECT_EQ(type.kind, TableTypeKind::String);
      }
    }
  }
  const std::string table_text =
      "id!,\"bag:" + type_text + "\",kind:enum(火|Ice),f:formula,s:\"formula(sim)\",n:number[0..1],b:bool\n"
      "item,potion:3;ether:0,火,a.atk * (2 + b.def),rand(1; 2),0.5,yes\n"
      "ether,\"elixir:1; potion : 2\",ice,f.x ? 1 : 2,max(1,2),2,maru\n"
      "item,,,,,,\n";
  for (std::size_t cut = 0; cut <= table_text.size(); ++cut) RunWholeRoad(table_text.substr(0, cut));
}

}  // namespace
}  // namespace torvex::rpg
