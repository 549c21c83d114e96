// Fuzz entry of the typed tables: the CSV layer and the table over the same
// bytes, then every cell through every reader, and the number texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_numbers.h"

// Splits the input into CSV records and, separately, parses the same text as a table, then holds
// the two results against each other and traps on the first disagreement. The record list serves
// as the reference for the table's shape and line numbers. After that the cells, the row and
// column lookups and the number formatting are checked for agreement with themselves.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::vector<std::string>> records;
  std::vector<std::int32_t> lines;
  std::string error;
  const bool split = torvex::SplitCsvRecords(text, &records, &lines, &error);
  if (split && records.size() != lines.size()) __builtin_trap();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] <= lines[i - 1]) __builtin_trap();
  }
  torvex::DataTable table;
  const bool parsed = table.Parse("fuzz", text, &error);
  // One direction only: the table may refuse text that the splitter accepts, but never the
  // reverse. The reads of records below rely on this.
  if (parsed && !split) __builtin_trap();
  if (!parsed && (table.ColumnCount() != 0 || table.RowCount() != 0)) __builtin_trap();
  // The first record is the header and is not counted as a row, so 3 records must give RowCount()
  // 2. The same offset explains the + 1 in the RowLine check.
  if (parsed && (table.ColumnCount() != static_cast<int>(records[0].size()) ||
                 table.RowCount() + 1 != static_cast<int>(records.size()))) {
    __builtin_trap();
  }
  for (int row = 0; row < table.RowCount(); ++row) {
    if (table.RowLine(row) != lines[static_cast<std::size_t>(row) + 1]) __builtin_trap();
    // First cells may repeat. With a, b, a the lookup from row 2 may answer row 0, but never a
    // later row or none.
    const int found = table.RowIndex(table.GetText(row, 0));
    if (found < 0 || found > row) __builtin_trap();
    for (int column = 0; column < table.ColumnCount(); ++column) {
      (void)table.GetInt(row, column, 0);
      (void)table.GetBool(row, column, false);
      const double number = table.GetNumber(row, column, 0);
      double back = 0;
      // The round trip must be exact, not merely close. A NaN would also trap, since it is unequal
      // to itself.
      if (!torvex::ParseTableNumber(torvex::FormatNumber(number), &back) || back != number) __builtin_trap();
      (void)table.GetTrimmedText(row, column);
    }
  }
  for (int column = 0; column < table.ColumnCount(); ++column) {
    // Holds only if column names are unique: a repeated name would lead one of its columns to the
    // other's index.
    if (table.ColumnIndex(table.Column(column)->name) != column) __builtin_trap();
  }
  // substr shortens the range when the text has fewer than 64 bytes, so short and empty inputs are
  // fine.
  std::int64_t whole = 0;
  (void)torvex::ParseTableInteger(std::string_view(text).substr(0, 64), &whole);
  return 0;
}
