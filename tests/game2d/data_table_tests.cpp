// The typed CSV tables: header kinds and type texts, the CSV layer's
// quoting, comments and line counting, the cell readers, the locale-free
// number texts and the cache of tables loaded by name.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "tests/game2d/game2d_test_sources.h"
#include "tests/game2d/heap_in_use.h"

namespace torvex {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Checks how one header line becomes columns. A header with no rows under it is enough for Parse
// to succeed, so the text stops after its first line.
TEST(DataTableHeader, KindsTypeTextsAndRequiredMarks) {
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("t", "id, name!, hp:INT!, rate:float[0..1], kind:enum(a|b), f:formula, l:list(ref(x))\n",
                          &error))
      << error;
  struct Column {
    const char* name;
    DataTableColumnKind kind;
    const char* typeText;
  };
  // Listed in header order, so one index serves both sides. An untyped column is String with an
  // empty type text, but a lone mark is recorded, so "name!" gives "str!". The text keeps its
  // letter case: "INT!" stays as written while its kind is still Integer.
  const Column expected[] = {
      {"id", DataTableColumnKind::String, ""},           {"name", DataTableColumnKind::String, "str!"},
      {"hp", DataTableColumnKind::Integer, "INT!"},      {"rate", DataTableColumnKind::Number, "float[0..1]"},
      {"kind", DataTableColumnKind::String, "enum(a|b)"}, {"f", DataTableColumnKind::String, "formula"},
      {"l", DataTableColumnKind::String, "list(ref(x))"},
  };
  // Fatal on purpose: the loop below indexes expected with the table's own column count.
  ASSERT_EQ(table.ColumnCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < table.ColumnCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.Column(i)->name, expected[i].name);
    EXPECT_EQ(table.Column(i)->kind, expected[i].kind);
    EXPECT_EQ(table.Column(i)->typeText, expected[i].typeText);
    EXPECT_EQ(table.ColumnIndex(expected[i].name), i);
  }
  EXPECT_EQ(table.Column(-1), nullptr);
  EXPECT_EQ(table.Column(table.ColumnCount()), nullptr);
  EXPECT_EQ(table.HeaderLine(), 1);
  // Parsing again replaces the earlier columns, so "A" is found at 1 here and not among the seven
  // names above.
  ASSERT_TRUE(table.Parse("t", "a, A\n", &error)) << "names are case-sensitive";
  EXPECT_EQ(table.ColumnIndex("A"), 1);
}

TEST(DataTableHeader, BadHeadersFailAndLeaveNothing) {
  struct Case {
    const char* header;
    const char* error;
  };
  // Columns in the messages count from 1. A range is refused on int, integer and number, though
  // float[0..1] is taken above. "ref(a))(b" has as many opening as closing brackets, so counting
  // them is not enough; their order matters too. The unknown type is reported in lower case
  // without its mark, "Word!" as 'word'. The mark is no part of a name either: "a, a!" is a
  // duplicate and "!:int" has an empty name.
  const Case cases[] = {
      {"hp:int[5]", "unknown column type 'int[5]' (column 1)"},
      {"hp:number[0..1]", "unknown column type 'number[0..1]' (column 1)"},
      {"id,hp:integer[1..9]", "unknown column type 'integer[1..9]' (column 2)"},
      {"id,k:enum(a|b", "unknown column type 'enum(a|b' (column 2)"},
      {"id,k:ref(a))(b", "unknown column type 'ref(a))(b' (column 2)"},
      {"id,k:Word!", "unknown column type 'word' (column 2)"},
      {"a, a!", "duplicate column name 'a'"},
      {"id,,x", "empty column name (column 2)"},
      {"id, !:int", "empty column name (column 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    DataTable table;
    std::string error;
    // Fills the table first with column k and key x, so the checks below show that a failed Parse
    // also removes what an earlier one had read.
    ASSERT_TRUE(table.Parse("old", "k,v\nx,1\n", &error));
    EXPECT_FALSE(table.Parse("t", std::string(c.header) + "\nrow,1\n", &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(table.ColumnCount(), 0);
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.RowIndex("x"), -1);
    EXPECT_EQ(table.ColumnIndex("k"), -1);
  }
}

TEST(CsvRecords, QuotingCommentsAndTrimming) {
  struct Case {
    const char* text;
    Records records;
  };
  // Blanks after a closing quote are dropped while the other characters join the cell, so "a"
  // followed by b, a tab and c gives abc. A quote inside an unquoted cell is an ordinary
  // character. Within quotes CRLF becomes LF but a lone CR stays. A line holding a single empty
  // cell, even a quoted one, makes no record, yet a lone comma makes two empty cells. A # starts a
  // comment only as the first unquoted character of a line after blanks.
  const Case cases[] = {
      {"  \" a, b \" ,x", {{" a, b ", "x"}}},
      {"\"ab\"cd,e", {{"abcd", "e"}}},
      {"\"a\" b\tc", {{"abc"}}},
      {"ab\"cd\"", {{"ab\"cd\""}}},
      {"\"a\"\"b\",\"\"\"\"", {{"a\"b", "\""}}},
      {"\"a\r\nb\",\"c\rd\"", {{"a\nb", "c\rd"}}},
      {",", {{"", ""}}},
      {"\n   \n\"\"\n\t\n", {}},
      {"\xEF\xBB\xBF a , b ", {{"a", "b"}}},
      {" # note\n#x,y\na#b,#c\n  # end", {{"a#b", "#c"}}},
      {"\"x\",#y\n\"#z\"", {{"x", "#y"}, {"#z"}}},
      {"a,b\r\nc", {{"a", "b"}, {"c"}}},
      {"\"\"", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Records records;
    std::vector<std::int32_t> lines;
    std::string error;
    // A text without records is still a success at this level; DataTable::Parse reports it as an
    // empty table.
    ASSERT_TRUE(SplitCsvRecords(c.text, &records, &lines, &error)) << error;
    EXPECT_EQ(records, c.records);
    // The line numbers run parallel to the records, one for each.
    EXPECT_EQ(lines.size(), records.size());
  }
}

// A two-line quoted cell counts its line end, whichever way the text ends
// its lines (a lone CR inside quotes included).
TEST(CsvRecords, RowLinesAfterAQuotedLineEndAreTheRealLines) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CRLF");
    // By line: 1 comment, 2 header, 3 blank, 4 and 5 the row with the two-line cell, 6 the row b,
    // 7 comment, 8 the row c. Hence the rows start at 4, 6 and 8; missing the line end inside the
    // quotes would give 5 and 7 for the last two.
    const std::string text = "# kinds" + end + "id,note" + end + end + "a,\"first" + end + "second\"" + end +
                             "  b,z" + end + "# c" + end + "c," + end;
    DataTable table;
    std::string error;
    ASSERT_TRUE(table.Parse("t", text, &error)) << error;
    EXPECT_EQ(table.HeaderLine(), 2);
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.GetText(0, 1), end == "\r" ? "first\rsecond" : "first\nsecond");
    EXPECT_EQ(table.RowLine(0), 4);
    EXPECT_EQ(table.RowLine(1), 6);
    EXPECT_EQ(table.RowLine(2), 8);
    // Rows out of range on either side answer 0, which no real row can have because lines count
    // from 1.
    EXPECT_EQ(table.RowLine(3), 0);
    EXPECT_EQ(table.RowLine(-1), 0);
  }
}

TEST(CsvRecords, UnclosedQuoteAndEmptyTables) {
  DataTable table;
  std::string error;
  EXPECT_FALSE(table.Parse("t", "id\n1\n2\n\"3\"\n4\n5\nx,\"open\n8\n9", &error));
  EXPECT_EQ(error, "unclosed quote (line 7)");
  EXPECT_FALSE(table.Parse("t", "id\r\"", &error));
  EXPECT_EQ(error, "unclosed quote (line 2)");
  EXPECT_FALSE(table.Parse("t", "# only\n\n  # comments\r\n\r", &error));
  EXPECT_EQ(error, "empty table (no header line)");
  EXPECT_FALSE(table.Parse("t", "", &error));
  EXPECT_EQ(error, "empty table (no header line)");
  // A failed Parse empties the table but keeps the name it was given; only Clear, tested further
  // down, resets the name.
  EXPECT_EQ(table.Name(), "t");
}

TEST(DataTableCells, ReadersRowsAndIndexes) {
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("t",
                          "key,v\n"
                          "big,2147483648\nlow,-2147483648\nexp,1e9\nword,12abc\nfrac,-3.9\n"
                          "yes, Yes \ntwo,2\nzero,0.0\nmaybe,maybe\nshort\nbig,dup,extra\n",
                          &error))
      << error;
  ASSERT_EQ(table.RowCount(), 11);
  // truth: 1 or 0, or -1 where the cell is no truth value (the default).
  struct Case {
    const char* key;
    std::int32_t integer;
    int truth;
  };
  // The default is -7. 2147483648 is one past the int32 maximum and gives the default, while
  // -2147483648 just fits. 1e9 is read as a whole number, -3.9 is cut toward zero to -3, and
  // "12abc" is not read as 12. "Yes" is a truth value without being a number.
  const Case cases[] = {
      {"big", -7, 1},    {"low", INT32_MIN, 1}, {"exp", 1000000000, 1}, {"word", -7, -1}, {"frac", -3, 1},
      {"yes", -7, 1},    {"two", 2, 1},         {"zero", 0, 0},          {"maybe", -7, -1}, {"short", -7, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const int row = table.RowIndex(c.key);
    ASSERT_GE(row, 0);
    EXPECT_EQ(table.GetInt(row, 1, -7), c.integer);
    // Asking with both defaults tells a real value from a fallback: truth 1 gives true twice, 0
    // gives false twice, and -1 gives back whichever default was passed.
    EXPECT_EQ(table.GetBool(row, 1, false), c.truth == 1);
    EXPECT_EQ(table.GetBool(row, 1, true), c.truth != 0);
  }
  EXPECT_EQ(table.RowIndex("big"), 0) << "the first of two rows with the same key";
  // Row 10 is the second "big", which RowIndex does not reach, so it is read by its number.
  EXPECT_EQ(table.GetText(10, 1), "dup");
  EXPECT_EQ(table.GetText(10, 2), "") << "surplus cells are dropped";
  EXPECT_EQ(table.GetText(table.RowIndex("short"), 1), "");
  EXPECT_EQ(table.GetText(table.RowIndex("yes"), 1), "Yes") << "unquoted cells are stored trimmed";
  EXPECT_EQ(table.GetNumber(table.RowIndex("frac"), 1, 0), -3.9);
  EXPECT_EQ(table.GetNumber(table.RowIndex("word"), 1, 4.5), 4.5);
  EXPECT_EQ(table.GetNumber(-1, 1, 4.5), 4.5);
  EXPECT_EQ(table.GetInt(0, 2, 9), 9);
  EXPECT_EQ(table.GetText(11, 0), "");
  EXPECT_EQ(table.RowIndex("none"), -1);
  // Keys that come back in scattered order, prefixes of one another, empty
  // or with a blank kept by quotes, in more rows than the index's first
  // room: each key finds the first of its rows, as a look through the rows
  // in order does.
  std::mt19937 pick(7);
  const char* const keys[] = {"a", "ab", "b", "", "abc", "B", "a ", "ba"};
  std::string text = "k,v\n";
  std::map<std::string, int> first_rows;
  // The first 3000 rows draw from only eight keys, so they repeat heavily; the other 2000 draw
  // from k0 to k1499. That is why "k1500" can be looked up below as an absent key.
  for (int row = 0; row < 5000; ++row) {
    const std::string key = row < 3000 ? keys[pick() % std::size(keys)] : "k" + std::to_string(pick() % 1500);
    // emplace leaves an existing entry alone, so the map keeps the first row of a key; assigning
    // through the index operator would keep the last.
    first_rows.emplace(key, row);
    // The quotes preserve the blank in "a ". The second cell keeps a row with an empty key from
    // being skipped as a blank line.
    text += "\"" + key + "\"," + std::to_string(row) + "\n";
  }
  ASSERT_TRUE(table.Parse("scattered", text, &error)) << error;
  ASSERT_EQ(table.RowCount(), 5000);
  for (const auto& [key, row] : first_rows) EXPECT_EQ(table.RowIndex(key), row) << "'" << key << "'";
  for (const char* absent : {"abcd", "c", "k1500", " a", "k"}) EXPECT_EQ(table.RowIndex(absent), -1) << absent;
  ASSERT_TRUE(table.Parse("q", "k,v\n\" a \",\" b \"\n", &error));
  EXPECT_EQ(table.GetText(0, 1), " b ");
  EXPECT_EQ(table.GetTrimmedText(0, 1), "b");
  EXPECT_EQ(table.RowIndex(" a "), 0) << "rows are found by the key as stored";
  EXPECT_EQ(table.GetTrimmedText(1, 1), "");
  table.Clear();
  EXPECT_EQ(table.Name(), "");
  EXPECT_EQ(table.HeaderLine(), 0);
  EXPECT_EQ(table.RowIndex(" a "), -1);
}

// Shortest texts of random doubles read back bit for bit.
TEST(TableNumbers, ShortestTextsReadBackExactly) {
  std::mt19937_64 random(20261228);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    // Random bit patterns reach every range of exponents, very small and very large values
    // included, which evenly spread values would hardly touch. The fixed seed makes a failure
    // repeatable.
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    ASSERT_EQ(ec, std::errc());
    const std::string text(buffer, end);
    double back = 0;
    ASSERT_TRUE(ParseTableNumber(text, &back)) << text;
    // Compares bits, since == would let a lost minus sign on zero pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    double printed = 0;
    ASSERT_TRUE(ParseTableNumber(FormatNumber(value), &printed)) << FormatNumber(value);
    EXPECT_EQ(printed, value);
    ++checked;
  }
  // Guards against a loop that skips nearly everything. Only about one pattern in 2048 is infinite
  // or NaN, so roughly 10 of the 20000 are left out.
  EXPECT_GT(checked, 19000);
  // Starts at 1 so that a result never written fails the sign check. That check uses signbit
  // because -0 equals 0.
  double zero = 1;
  ASSERT_TRUE(ParseTableNumber(" -0 ", &zero));
  EXPECT_TRUE(std::signbit(zero));
}

TEST(TableNumbers, ReadAndPrintIgnoreTheLocale) {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  // Restores the C locale in a destructor, so later tests get it back however this one is left. It
  // is declared after the skip, when the locale has really changed.
  struct RestoreLocale {
    ~RestoreLocale() { std::setlocale(LC_ALL, "C"); }
  } restore;
  EXPECT_EQ(FormatNumber(0.1), "0.1");
  EXPECT_EQ(FormatNumber(-1234.5), "-1234.5");
  double value = 0;
  EXPECT_TRUE(ParseTableNumber("0.25", &value));
  EXPECT_EQ(value, 0.25);
  EXPECT_TRUE(ParseTableNumber("1.0000000000000002", &value));
  EXPECT_EQ(value, 1.0000000000000002);
  // The German locale writes its decimal point as a comma, so a reader that followed the locale
  // would accept this text.
  EXPECT_FALSE(ParseTableNumber("0,25", &value));
}

// A table takes a bounded multiple of its text's bytes, however densely its
// rows are cut: one-character rows, rows of many short cells, rows of empty
// cells and rows of more cells than the header names. Each stays within
// 10 bytes a byte of text once read (a one-character row used to take some
// 300 bytes) and reads back as written.
TEST(DataTableBound, DenseTablesTakeABoundedMultipleOfTheirBytes) {
#ifndef TORVEX_HEAP_COUNTED
  GTEST_SKIP() << "the heap's use is counted with glibc's allocator only";
#else
  constexpr std::size_t kText = 256u << 10;
  struct Case {
    const char* name;
    std::string header;
    std::string row;
    /// The row's first and last column as read.
    const char* first;
    const char* last;
  };
  // With surplus cells the header names one column, so the first and last columns are the same and
  // the seven further cells of each row must be gone.
  const Case cases[] = {
      {"one-character rows", "k\n", "1\n", "1", "1"},
      {"short cells", "a,b,c,d,e,f,g,h\n", "1,2,3,4,5,6,7,8\n", "1", "8"},
      {"empty cells", "a,b,c,d\n", ",,,\n", "", ""},
      {"surplus cells", "a\n", "1,2,3,4,5,6,7,8\n", "1", "1"},
      {"an empty cell between two", "k,v,w\n", "1,,2\n", "1", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.header;
    while (text.size() + c.row.size() <= kText) text += c.row;
    // For one-character rows this is (262144 - 2) / 2 = 131071 rows.
    const std::size_t rows = (text.size() - c.header.size()) / c.row.size();
    // Taken after the text is built and before the table is made: the text cancels out of the
    // difference, while the table object itself is counted.
    const std::size_t before = testing::HeapInUse();
    auto table = std::make_unique<DataTable>();
    std::string error;
    ASSERT_TRUE(table->Parse("dense", text, &error)) << error;
    const std::size_t held = testing::HeapInUse() - before;
    // For one-character rows, two bytes of text each, this allows about 20 bytes a row.
    EXPECT_LE(held, 10 * text.size()) << held << " bytes for " << text.size();
    ASSERT_EQ(table->RowCount(), static_cast<int>(rows));
    const int last = table->RowCount() - 1;
    EXPECT_EQ(table->RowLine(last), static_cast<int>(rows) + 1);
    EXPECT_EQ(table->GetText(last, 0), c.first);
    EXPECT_EQ(table->GetText(last, table->ColumnCount() - 1), c.last);
    EXPECT_EQ(table->RowIndex(c.first), 0) << "every row has the same key";
  }
#endif
}

// A header past the column cap and a text past the table files' size cap
// are refused, whoever hands the text to the table; at the caps they read.
TEST(DataTableBound, TooManyColumnsAndTooLongATextAreRefused) {
  DataTable table;
  std::string error;
  std::string header;
  for (int i = 0; i < kMaxTableColumns; ++i) header += (i == 0 ? "c" : ",c") + std::to_string(i);
  ASSERT_TRUE(table.Parse("wide", header + "\nx\n", &error)) << error;
  EXPECT_EQ(table.ColumnCount(), kMaxTableColumns);
  EXPECT_FALSE(table.Parse("wide", header + ",more\nx\n", &error));
  EXPECT_EQ(error, "too many columns (16385, at most 16384)");
  EXPECT_EQ(table.ColumnCount(), 0);
  EXPECT_EQ(table.RowCount(), 0);
  // Three bytes in front, the filler and one line end add up to exactly the cap. The filler sits
  // in a comment, so only the length of the text is put to the test, not rows or cells.
  const std::string at_cap = "k\n#" + std::string(kMaxTableFileBytes - 4, 'x') + "\n";
  ASSERT_EQ(at_cap.size(), kMaxTableFileBytes);
  EXPECT_TRUE(table.Parse("long", at_cap, &error)) << error;
  EXPECT_FALSE(table.Parse("long", at_cap + "\n", &error));
  EXPECT_EQ(error, "table text too long (16777217 bytes, at most 16777216)");
}

// A table that becomes records is refused past kMaxRecordTableRows rows,
// and taken at them.
TEST(DataTableBound, ARecordTablePastItsRowsIsRefused) {
  std::string text = "k\n";
  // Two bytes a row make about 2 MiB, far below the text cap, so only the number of rows can
  // decide here.
  for (int i = 0; i < kMaxRecordTableRows; ++i) text += "1\n";
  DataTable table;
  std::string error;
  ASSERT_TRUE(table.Parse("rows", text, &error)) << error;
  EXPECT_EQ(RecordTableRowsRefusal(table, "table/rows"), "");
  // Parse itself accepts the extra row; the refusal comes from the separate check, whose empty
  // answer above means the table is taken.
  ASSERT_TRUE(table.Parse("rows", text + "1\n", &error)) << error;
  EXPECT_EQ(RecordTableRowsRefusal(table, "table/rows"),
            "表の行が多すぎるので使いません（1048577 行、1048576 行まで）: table/rows");
}

TEST(DataTableCache, NamesAreCheckedBeforeAnythingIsRead) {
  testing::MapTextSource source;
  DataTableCache cache;
  cache.SetSource(&source);
  // The name of 201 characters is one too long; the one of 200 below passes the check and fails
  // only at the source. The last name is built with its length, since otherwise it would end at
  // the zero byte.
  for (const std::string& name : std::vector<std::string>{"../x", "/x", "x/", "a:b", "", "a\\b", "a|b", std::string(201, 'n'),
                                 std::string("a\0b", 3)}) {
    std::string error;
    EXPECT_EQ(cache.Load(name, &error), nullptr) << name;
    EXPECT_EQ(error, "bad table name: " + name);
  }
  // Shows that none of the bad names reached the source.
  EXPECT_TRUE(source.reads.empty());
  std::string error;
  EXPECT_EQ(cache.Load(std::string(200, 'n'), &error), nullptr);
  EXPECT_EQ(error, "cannot read table/" + std::string(200, 'n'));
  source.texts["table/sub/x"] = "id\n1\n";
  source.texts["table/アイテム"] = "id\n1\n";
  EXPECT_NE(cache.Load("sub/x", &error), nullptr);
  EXPECT_NE(cache.Load("アイテム", &error), nullptr);
  EXPECT_EQ(source.reads.back(), "table/アイテム");
  DataTableCache no_source;
  EXPECT_EQ(no_source.Load("x", &error), nullptr);
  EXPECT_EQ(error, "no table source");
}

TEST(DataTableCache, OnlyLoadedTablesAreKept) {
  testing::MapTextSource source;
  DataTableCache cache;
  cache.SetSource(&source);
  source.texts["table/enemy"] = "id,hp:int\nslime,\"3\n";
  std::string error;
  EXPECT_EQ(cache.Load("enemy", &error), nullptr);
  EXPECT_EQ(error, "enemy: unclosed quote (line 2)");
  EXPECT_EQ(cache.Find("enemy"), nullptr);
  source.texts["table/enemy"] = "id,hp:int\nslime,3\n";
  const DataTable* enemy = cache.Load("enemy", &error);
  ASSERT_NE(enemy, nullptr) << error;
  EXPECT_EQ(source.reads.size(), 2u) << "the failed parse was read again";
  EXPECT_EQ(cache.Find("enemy"), enemy);
  EXPECT_EQ(cache.Find("Enemy"), nullptr);
  // The source now holds other data, so the same pointer, the unchanged read count and the slime
  // row together prove that the stored table was used.
  source.texts["table/enemy"] = "id,hp:int\nbat,9\n";
  EXPECT_EQ(cache.Load("enemy", &error), enemy);
  EXPECT_EQ(source.reads.size(), 2u) << "a stored table is not read again";
  EXPECT_EQ(enemy->GetInt(enemy->RowIndex("slime"), 1, 0), 3);
  // Later tables leave the earlier ones where they are.
  for (int i = 0; i < 200; ++i) {
    // Adds 200 tables so that storage which moves its elements as it grows would break the pointer
    // held since the first load.
    source.texts["table/t" + std::to_string(i)] = "id\n" + std::to_string(i) + "\n";
    ASSERT_NE(cache.Load("t" + std::to_string(i), &error), nullptr) << error;
  }
  EXPECT_EQ(cache.Find("enemy"), enemy);
  EXPECT_EQ(enemy->Name(), "enemy");
  EXPECT_EQ(cache.Store("enemy", "other\n", &error), enemy) << "a stored table is never replaced";
  EXPECT_EQ(cache.Store("bad", "k:nope\n", &error), nullptr);
  EXPECT_EQ(error, "bad: unknown column type 'nope' (column 1)");
}

// The tables stored take a bounded memory together: a table that would
// pass the cap is refused with its line and not stored, the tables stored
// stay, and once the cache is cleared (a 2D game's end) it loads.
TEST(DataTableCache, TheTablesStoredTakeABoundedMemoryTogether) {
  testing::MapTextSource source;
  DataTableCache cache;
  cache.SetSource(&source);
  source.texts["table/first"] = "id,v\n" + std::string(4000, 'a') + ",1\n";
  source.texts["table/second"] = "id,v\n" + std::string(4000, 'b') + ",2\n";
  std::string error;
  // Parsed outside the cache, with the name and text that Load will use, to learn how much room
  // the first table needs.
  DataTable probe;
  ASSERT_TRUE(probe.Parse("first", source.texts["table/first"], &error));
  // Leaves 1000 bytes beyond the first table. The second has a key of 4000 characters, so it
  // cannot fit beside the first but does fit alone after Clear.
  cache.SetMaxHeldBytesForTesting(probe.HeldBytes() + 1000);
  const DataTable* first = cache.Load("first", &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(cache.Load("second", &error), nullptr);
  EXPECT_EQ(error, "読んである表が合わせて大きすぎるので読みません（合わせて " + std::to_string(probe.HeldBytes() + 1000) +
                       " バイトまで。2D のゲームが終わると忘れます）: table/second");
  EXPECT_EQ(cache.Find("second"), nullptr);
  EXPECT_EQ(cache.Find("first"), first);
  cache.Clear();
  EXPECT_NE(cache.Load("second", &error), nullptr) << error;
  // Confirms what the chosen cap relies on: the long key is counted in the held bytes, so a table
  // like these needs more than the 1000 spare.
  EXPECT_GE(probe.HeldBytes(), 4000u);
}

}  // namespace
}  // namespace torvex
