// Typed cells checked against their column types, list and pair cells split
// as the readers split them, and repeated row names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_cells.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

TableColumnType CellType(const std::string& text) { return testing::ReadableColumnType(text); }

TEST(TypedCells, EachKindAcceptsItsFormAndNamesTheFault) {
  struct Case {
    const char* type;
    const char* cell;
    const char* message;  // empty: the cell passes
  };
  // Messages are built from the outside in: a bad count in a list of pairs names the place in the
  // list, counted from 1, then the side of the ":". Names are not looked up, so a ref to
  // no_such_row and a formula with unknown_name both pass. An int cell tells a number that is no
  // integer (12.5) from text that is no number (abc).
  for (const Case& c : std::vector<Case>{
           {"int", "12.5", "整数ではありません（'12.5'）"},
           {"int", "1e3", "整数ではありません（'1e3'）"},
           {"int", "99999999999999999999", "整数ではありません（'99999999999999999999'）"},
           {"int", " abc ", "数ではありません（'abc'）"},
           {"int", "+7", ""},
           {"int", "-0", ""},
           {"int[1..99]", "0", "範囲の外です（1..99）"},
           {"int[1..99]", "99", ""},
           {"float[0.5..2]", "2.5", "範囲の外です（0.5..2）"},
           {"float[0.5..2]", "5e-1", ""},
           {"number", "x1", "数ではありません（'x1'）"},
           {"bool", "YES", ""},
           {"bool", "Off", ""},
           {"bool", "2", "はい／いいえ（1・0）ではありません（'2'）"},
           {"bool", "maru", "はい／いいえ（1・0）ではありません（'maru'）"},
           {"enum(Fire|Ice)", "fire", ""},
           {"enum(Fire|Ice)", "ICE", ""},
           {"enum(Fire|Ice)", "Water", "決まった言葉ではありません（'Water'。Fire|Ice のどれか）"},
           {"ref(item)", "a;b", "参照は 1 つだけ書きます（並べるときは list(ref(…))）"},
           {"ref(item)", "no_such_row", ""},
           {"str", "a;b:c", ""},
           {"list(int)", "1; 2 ;3", ""},
           {"list(int)", "7", ""},
           {"list(int)", "1;;2", "並びの 2 番目が空です（\";\" が続いている）"},
           {"list(int)", "1;", "並びの 2 番目が空です（\";\" が続いている）"},
           {"list(int)", "1;x", "並びの 2 番目: 数ではありません（'x'）"},
           {"pair(ref(item),int[1..99])", "potion:3", ""},
           {"pair(ref(item),int[1..99])", "potion", "「名前:数」の形ではありません（'potion'）"},
           {"pair(ref(item),int[1..99])", ":3", "「名前:数」の形ではありません（':3'）"},
           {"pair(ref(item),int[1..99])", "potion:0", "\":\" の後ろ: 範囲の外です（1..99）"},
           {"pair(ref(item),int[1..99])", "a:b:c", "\":\" の後ろ: 数ではありません（'b:c'）"},
           {"pair(int,int)", "x:1", "\":\" の前: 数ではありません（'x'）"},
           {"list(pair(ref(item),int[1..99]))", "potion:3;ether:1", ""},
           {"list(pair(ref(item),int[1..99]))", "potion:3;ether:0",
            "並びの 2 番目: \":\" の後ろ: 範囲の外です（1..99）"},
           {"formula", "a.atk * 2 - b.def + unknown_name", ""},
       }) {
    std::string message = "untouched";
    const bool ok = ParseTypedCell(CellType(c.type), c.cell, &message);
    EXPECT_EQ(ok, c.message[0] == '\0') << c.type << " / " << c.cell << ": " << message;
    // The message is compared only for failing cells; what a passing call leaves in it is not
    // fixed here.
    if (!ok) {
      EXPECT_EQ(message, c.message) << c.type << " / " << c.cell;
    }
  }
}

// Formula cells compile in their column's dialect with the same compiler and
// its own error text.
TEST(TypedCells, FormulaCellsCompileInTheirDialect) {
  // Compiles the same text directly, with a fresh name table, so the expected reason is the
  // compiler's own and need not be copied into the test.
  const auto compile_error = [](const std::string& text, FormulaDialect dialect) {
    RpgFormula formula;
    FormulaNameTable names;
    std::string error;
    EXPECT_FALSE(formula.Compile(text, &names, &error, static_cast<int>(dialect))) << text;
    return error;
  };
  std::string message;
  EXPECT_FALSE(ParseTypedCell(CellType("formula"), "(1 + 2", &message));
  EXPECT_EQ(message, "式を読めません（" + compile_error("(1 + 2", FormulaDialect::Rpg) + "）");
  EXPECT_TRUE(ParseTypedCell(CellType("formula"), "floor(a.atk / 2)", &message)) << message;
  // The same text passed as a plain formula just above; only the dialect of the column differs.
  EXPECT_FALSE(ParseTypedCell(CellType("formula(sim)"), "floor(a.atk / 2)", &message));
  EXPECT_EQ(message, "式を読めません（" + compile_error("floor(a.atk / 2)", FormulaDialect::Sim) + "）");
  EXPECT_TRUE(ParseTypedCell(CellType("formula(sim)"), "rand(1, 6) + power", &message)) << message;
}

TEST(TypedCells, SplittersKeepEmptyPiecesAndLaterColons) {
  // A blank cell is a list without pieces, not a list with one empty piece.
  EXPECT_TRUE(SplitCellList(" \t ").empty());
  // A ";" at the end opens one more, empty piece, in line with "1;" being reported above for its
  // empty second entry.
  EXPECT_EQ(SplitCellList(" a ;; b ;"), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(SplitCellList("x"), (std::vector<std::string>{"x"}));
  std::string name = "?";
  std::string value = "?";
  // Without a ":" the call answers false but still writes both outputs: the trimmed text as the
  // name, and an empty value in place of the "?".
  EXPECT_FALSE(SplitNameValue(" potion ", &name, &value));
  EXPECT_EQ(name, "potion");
  EXPECT_EQ(value, "");
  EXPECT_TRUE(SplitNameValue(" a : b:c ", &name, &value));
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b:c");
}

struct CheckedTable {
  DataTable table;
  TableSchema schema;
  std::vector<TableProblem> problems;
};

// The schema has to be read before the cells, which are checked against its types. Both steps
// append to one list, so faults of the header come ahead of faults in the rows.
void CheckTable(CheckedTable* out, const std::string& text) {
  std::string error;
  ASSERT_TRUE(out->table.Parse("rpg_item", text, &error)) << error;
  ReadTableSchema(&out->schema, out->table, &out->problems);
  ValidateTableCells(out->schema, out->table, &out->problems);
}

// Problems come row by row, left to right, the repeated names after all
// cells; a blank cell fails only where the column is required; cells beyond
// the header and a column whose type was unreadable are not checked.
TEST(TableCellCheck, ProblemsInFileOrderThenRepeatedNames) {
  CheckedTable t;
  CheckTable(&t,
             "id!,price:int[1..99],rare:bool,tag:int!,bad:int[3..1]\n"
             "potion,0,maru,,x\n"
             "\n"
             "ether,5,1,\"  \",y,extra\n"
             ",5,,1\n"
             "potion,  ,yes,2\n"
             "Ether,1,0,3\n"
             "potion,100,0,4\n");
  EXPECT_EQ(testing::FormattedProblems(t.problems),
            (std::vector<std::string>{
                "rpg_item.txt 1 行目 bad 列: 型を読めません（'int[3..1]'。範囲の下が上より大きい）",
                "rpg_item.txt 2 行目 price 列: 範囲の外です（1..99）",
                "rpg_item.txt 2 行目 rare 列: はい／いいえ（1・0）ではありません（'maru'）",
                "rpg_item.txt 2 行目 tag 列: 空にできません",
                "rpg_item.txt 4 行目 tag 列: 空にできません",
                "rpg_item.txt 5 行目 id 列: 空にできません",
                "rpg_item.txt 8 行目 price 列: 範囲の外です（1..99）",
                "rpg_item.txt 6 行目 id 列: 1 列目の名前 'potion' が重なっています（前は 2 行目。この行は使いません）",
                "rpg_item.txt 8 行目 id 列: 1 列目の名前 'potion' が重なっています（前は 2 行目。この行は使いません）",
            }));
}

TEST(TableCellCheck, RepeatedNamesAreCheckedOnlyForAKeyColumn) {
  const std::string rows = "a,1\nb,2\n a ,3\nA,4\nq,5\n\"\",6\nb,7\n";
  CheckedTable plain;
  // A first column called name is not taken as a key, so the cell check leaves the repeats alone;
  // the direct call below finds them.
  CheckTable(&plain, "name,n:int\n# the names\n" + rows);
  EXPECT_TRUE(plain.problems.empty());
  CheckDuplicateRowNames(plain.schema, plain.table, &plain.problems);
  EXPECT_EQ(testing::FormattedProblems(plain.problems),
            (std::vector<std::string>{
                "rpg_item.txt 5 行目 name 列: 1 列目の名前 'a' が重なっています（前は 3 行目。この行は使いません）",
                "rpg_item.txt 9 行目 name 列: 1 列目の名前 'b' が重なっています（前は 4 行目。この行は使いません）",
            }));
  CheckedTable keyed;
  // ID in capitals and without "!" is enough to make a key column, so here the cell check reports
  // the repeats by itself.
  CheckTable(&keyed, "ID,n:int\n# the names\n" + rows);
  EXPECT_EQ(testing::FormattedProblems(keyed.problems),
            (std::vector<std::string>{
                "rpg_item.txt 5 行目 ID 列: 1 列目の名前 'a' が重なっています（前は 3 行目。この行は使いません）",
                "rpg_item.txt 9 行目 ID 列: 1 列目の名前 'b' が重なっています（前は 4 行目。この行は使いません）",
            }));

  CheckedTable header_only;
  CheckTable(&header_only, "id!,n:int[1..2]\n");
  EXPECT_TRUE(header_only.problems.empty());
  // A schema that was not filled in is accepted and adds no problem.
  TableSchema no_schema;
  CheckDuplicateRowNames(no_schema, header_only.table, &header_only.problems);
  EXPECT_TRUE(header_only.problems.empty());
}

}  // namespace
}  // namespace torvex::rpg
