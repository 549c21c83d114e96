// The column-type language of typed tables: kinds, ranges, names, nesting,
// the required mark, every message with its byte position, and the schema
// read from a parsed table's header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {
namespace {

// Checks which column types the parser accepts, what it says about those it refuses, and how a
// table's header becomes a schema. ReadType runs ParseColumnTypeText on one text and returns the
// result, type, required mark and message together as a TypeOutcome, which the column-type tests
// compare with lists of cases. The schema tests start from a parsed table instead, since
// ReadTableSchema takes its columns from the header. One short test covers how a TableProblem is
// written out.
struct TypeOutcome {
  bool ok = false;
  TableColumnType type;
  bool required = false;
  std::string error;
};

TypeOutcome ReadType(const std::string& text) {
  TypeOutcome out;
  // Starts as true for any text that is not empty, so a parser that left the mark untouched would
  // fail the cases without '!'.
  out.required = !text.empty();  // must be overwritten
  out.ok = ParseColumnTypeText(text, &out.type, &out.required, &out.error);
  return out;
}

TEST(TableColumnType, KindsRangesAndRequiredMarks) {
  struct Case {
    const char* text;
    TableTypeKind kind;
    bool required;
    bool hasRange;
    double low;
    double high;
  };
  // An empty type is a string, and a lone '!' is a required string. Type names ignore case, and
  // blanks around the brackets, numbers and mark are skipped. A range may hold a single value, as
  // in int[3..3]. Without a range, low and high stay 0, so hasRange is what tells "no range" from
  // a range that starts at 0.
  for (const Case& c : std::vector<Case>{
           {"", TableTypeKind::String, false, false, 0, 0},
           {"!", TableTypeKind::String, true, false, 0, 0},
           {"str!", TableTypeKind::String, true, false, 0, 0},
           {" Text ", TableTypeKind::String, false, false, 0, 0},
           {"INT[1..10]", TableTypeKind::Integer, false, true, 1, 10},
           {"int[3..3]", TableTypeKind::Integer, false, true, 3, 3},
           {"int[1..9999]!", TableTypeKind::Integer, true, true, 1, 9999},
           {"integer", TableTypeKind::Integer, false, false, 0, 0},
           {"int [ 1 .. 10 ]", TableTypeKind::Integer, false, true, 1, 10},
           {"float[-0.5..1e3]", TableTypeKind::Number, false, true, -0.5, 1000},
           {"number[0..1]", TableTypeKind::Number, false, true, 0, 1},
           {"Double", TableTypeKind::Number, false, false, 0, 0},
           {"boolean !", TableTypeKind::Bool, true, false, 0, 0},
           {"formula", TableTypeKind::Formula, false, false, 0, 0},
       }) {
    const TypeOutcome out = ReadType(c.text);
    ASSERT_TRUE(out.ok) << c.text << ": " << out.error;
    EXPECT_EQ(out.type.kind, c.kind) << c.text;
    EXPECT_EQ(out.required, c.required) << c.text;
    EXPECT_EQ(out.type.hasRange, c.hasRange) << c.text;
    EXPECT_EQ(out.type.low, c.low) << c.text;
    EXPECT_EQ(out.type.high, c.high) << c.text;
  }
}

TEST(TableColumnType, NamesDialectsAndNestingAsWritten) {
  // Blanks around a word are dropped but its case is kept, unlike the case of type names.
  TypeOutcome words = ReadType("enum(Fire | Ice)");
  ASSERT_TRUE(words.ok) << words.error;
  EXPECT_EQ(words.type.kind, TableTypeKind::Enum);
  EXPECT_EQ(words.type.words, (std::vector<std::string>{"Fire", "Ice"}));

  // Table names may hold digits, underscores and bytes outside ASCII.
  TypeOutcome refs = ReadType("ref(item|weapon_2|\xE6\xAD\xA6\xE5\x99\xA8)");
  ASSERT_TRUE(refs.ok) << refs.error;
  EXPECT_EQ(refs.type.tables, (std::vector<std::string>{"item", "weapon_2", "\xE6\xAD\xA6\xE5\x99\xA8"}));

  EXPECT_TRUE(ReadType("formula(sim)").type.simDialect);
  EXPECT_TRUE(ReadType("FORMULA( SIM )").type.simDialect);
  EXPECT_FALSE(ReadType("formula").type.simDialect);

  // Both spellings must give the same tree: a list with one element, the pair, which has the ref
  // and the int as its two elements.
  for (const char* text : {"list(pair(ref(item), int[1..99]))", "list( pair( ref(item) , int ) )"}) {
    const TypeOutcome out = ReadType(text);
    ASSERT_TRUE(out.ok) << text << ": " << out.error;
    // The kind and size checks are ASSERTs because the lines after them index into elements.
    ASSERT_EQ(out.type.kind, TableTypeKind::List) << text;
    ASSERT_EQ(out.type.elements.size(), 1u);
    const TableColumnType& pair = out.type.elements[0];
    ASSERT_EQ(pair.kind, TableTypeKind::Pair);
    ASSERT_EQ(pair.elements.size(), 2u);
    EXPECT_EQ(pair.elements[0].kind, TableTypeKind::Ref);
    EXPECT_EQ(pair.elements[0].tables, (std::vector<std::string>{"item"}));
    EXPECT_EQ(pair.elements[1].kind, TableTypeKind::Integer);
  }
  // The range belongs to the innermost int, so it is found two levels down and not on the list
  // itself.
  const TypeOutcome ranged = ReadType("list(pair(ref(item), int[1..99]))");
  EXPECT_TRUE(ranged.type.elements[0].elements[1].hasRange);
  EXPECT_EQ(ranged.type.elements[0].elements[1].high, 99);
}

// Every fault gives its own message; a failed parse leaves the default type
// but keeps the required mark.
TEST(TableColumnType, FaultsAndTheirMessages) {
  struct Case {
    const char* text;
    const char* error;
    bool required;
  };
  // Positions in the messages count bytes from 1 and point at where the missing thing was
  // expected. "int[1..5" has 8 bytes, so its ']' is missing at 9; in "pair(int int)" the blank is
  // skipped and the ',' is missing at 10. Quoted parts keep their blanks, as in ' foo'. The
  // closing '!' is taken off before the type is read, so "ref item!" is still required although
  // its type fails, and "int!!" is left with one '!' too many.
  for (const Case& c : std::vector<Case>{
           {"int[5..1]", "範囲の下が上より大きい", false},
           {"int[..]", "範囲の数を読めません（''）", false},
           {"int[1..2..3]", "']' がありません（9 字目）", false},
           {"int[1..5", "']' がありません（9 字目）", false},
           {"int[1]", "範囲は [下..上] の形で書きます", false},
           {"list(list(int))", "list の中に list は書けません", false},
           {"pair(list(int), int)", "pair の中に list は書けません", false},
           {"pair(pair(int,int),int)", "pair の中に pair は書けません", false},
           {"list(foo)", "知らない型です（'foo'）", false},
           {"list( foo)", "知らない型です（' foo'）", false},
           {"foo", "知らない型です（'foo'）", false},
           {"[1..2]", "型がありません（1 字目）", false},
           {"enum()", "言葉の名前が空です（6 字目）", false},
           {"ref(a|)", "表の名前が空です（7 字目）", false},
           {"ref(", "表の名前が空です（5 字目）", false},
           {"ref(a)(b)", "型の後ろに余計な字があります（'(b)'）", false},
           {"int32", "型の後ろに余計な字があります（'32'）", false},
           {"text(5)", "型の後ろに余計な字があります（'(5)'）", false},
           {"int!!", "型の後ろに余計な字があります（'!'）", true},
           {"formula(rpg)", "formula( ) の中に書けるのは sim だけです（'rpg'）", false},
           {"formula( Rpg )", "formula( ) の中に書けるのは sim だけです（' Rpg '）", false},
           {"formula()", "formula( ) の中に書けるのは sim だけです（''）", false},
           {"formula(sim", "')' がありません（12 字目）", false},
           {"pair(int int)", "',' がありません（10 字目）", false},
           {"ref item!", "'(' がありません（5 字目）", true},
       }) {
    const TypeOutcome out = ReadType(c.text);
    EXPECT_FALSE(out.ok) << c.text;
    EXPECT_EQ(out.error, c.error) << c.text;
    EXPECT_EQ(out.required, c.required) << c.text;
    EXPECT_EQ(out.type.kind, TableTypeKind::String) << c.text;
    // Nothing read before the fault may remain, such as the table a from "ref(a|)".
    EXPECT_TRUE(out.type.elements.empty() && out.type.tables.empty() && !out.type.hasRange) << c.text;
  }
}

TEST(TableProblem, FormatLeavesOutMissingParts) {
  // A line number of 0 or below is left out, and so is an empty column name. The colon is written
  // even when the message is empty.
  EXPECT_EQ((TableProblem{"rpg_item", 0, "", "空にできません"}).Format(), "rpg_item.txt: 空にできません");
  EXPECT_EQ((TableProblem{"rpg_item", 4, "price", "m"}).Format(), "rpg_item.txt 4 行目 price 列: m");
  EXPECT_EQ((TableProblem{"t", -1, "c", ""}).Format(), "t.txt c 列: ");
  EXPECT_EQ((TableProblem{"t", 2, "", "m"}).Format(), "t.txt 2 行目: m");
}

TEST(TableSchemaRead, ColumnsInOrderWithOneProblemPerUnreadableType) {
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("rpg_skill",
                          "# skills\nid!,power:int[5..1],Kind:enum(Fire|Ice),cost:formula(rpg)!,note\n"
                          "fire,1,Fire,2,x\n",
                          &error))
      << error;
  TableSchema schema;
  std::vector<TableProblem> problems;
  // One unreadable type is enough for false, but the schema is still filled.
  EXPECT_FALSE(ReadTableSchema(&schema, table, &problems));
  // Columns with an unreadable type keep their place, so schema positions still match the table's
  // cells.
  ASSERT_EQ(schema.ColumnCount(), 5);
  EXPECT_EQ(schema.ColumnAt(0)->name, "id");
  // The header says only "id!"; the type left out is filled in as str.
  EXPECT_EQ(schema.ColumnAt(0)->typeText, "str!");
  EXPECT_TRUE(schema.ColumnAt(0)->required);
  EXPECT_TRUE(SchemaHasKeyColumn(schema));
  EXPECT_EQ(schema.ColumnAt(1)->type.kind, TableTypeKind::String);
  EXPECT_EQ(schema.ColumnAt(2)->type.kind, TableTypeKind::Enum);
  // The type formula(rpg) is refused and falls back to a string, yet the column stays required.
  EXPECT_TRUE(schema.ColumnAt(3)->required);
  EXPECT_EQ(schema.ColumnAt(3)->type.kind, TableTypeKind::String);
  // A position outside the columns gives null instead of reading past them, both below 0 and at
  // the count itself.
  EXPECT_EQ(schema.ColumnAt(-1), nullptr);
  EXPECT_EQ(schema.ColumnAt(5), nullptr);
  // Returns the schema's own column and not a copy. The name has to match in case, so "kind" finds
  // nothing.
  EXPECT_EQ(FindSchemaColumn(schema, "Kind"), schema.ColumnAt(2));
  EXPECT_EQ(FindSchemaColumn(schema, "kind"), nullptr);
  ASSERT_EQ(problems.size(), 2u);
  // The type is quoted as written in the header, followed by the parser's own message.
  EXPECT_EQ(problems[0].Format(), "rpg_skill.txt 2 行目 power 列: 型を読めません（'int[5..1]'。範囲の下が上より大きい）");
  EXPECT_EQ(problems[1].Format(),
            "rpg_skill.txt 2 行目 cost 列: 型を読めません（'formula(rpg)!'。"
            "formula( ) の中に書けるのは sim だけです（'rpg'））");
}

TEST(TableSchemaRead, KeyColumnsAndEmptyTables) {
  // Builds a schema from a header alone and expects it to read without problems, so the checks
  // below are only about the key column.
  const auto schema_of = [](const std::string& header) {
    DataTable table;
    std::string error;
    EXPECT_TRUE(table.Parse("t", header + "\n", &error)) << error;
    TableSchema schema;
    std::vector<TableProblem> problems;
    EXPECT_TRUE(ReadTableSchema(&schema, table, &problems));
    EXPECT_TRUE(problems.empty());
    return schema;
  };
  // The first column is a key if it is called id in any case, or if it is marked required. An id
  // in second place does not count.
  EXPECT_TRUE(SchemaHasKeyColumn(schema_of("ID,name")));
  EXPECT_TRUE(SchemaHasKeyColumn(schema_of("key:str!,name")));
  EXPECT_FALSE(SchemaHasKeyColumn(schema_of("key,id")));
  DataTable empty;
  TableSchema schema;
  // Filled beforehand to show that reading a table that was never parsed clears old columns and
  // still succeeds.
  schema.columns.resize(3);
  std::vector<TableProblem> problems;
  EXPECT_TRUE(ReadTableSchema(&schema, empty, &problems));
  EXPECT_TRUE(schema.columns.empty());
  EXPECT_TRUE(problems.empty());
  EXPECT_FALSE(SchemaHasKeyColumn(schema));
}

}  // namespace
}  // namespace torvex::rpg
