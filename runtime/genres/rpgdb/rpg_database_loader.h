// One loading pass of the RPG database, as far as the table readers need
// it: a loaded table with its schema and usable rows, and the readers'
// problem and word-cell helpers. Problems go to the list the pass was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {

/// One table that was read and parsed; lives for the loading pass.
struct LoadedTable {
  const DataTable* table = nullptr;
  TableSchema schema;
  /// Row positions in file order whose trimmed first cell is not empty and
  /// repeats no earlier row's.
  std::vector<std::int32_t> rows;
};

class RpgDatabaseLoader {
 public:
  explicit RpgDatabaseLoader(std::vector<TableProblem>* problems) : m_problems(problems) {}

  /// Line 0: no line; an empty column: no column.
  void AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                  const std::string& message);
  /// At the row's line, unless the schema declares the column as a word
  /// set (its cell check has reported the word already).
  void ReportUnknownWord(const LoadedTable& loaded, int row, const std::string& column, const std::string& text);

  /// A word cell (trimmed; a missing column reads as empty) turned into a
  /// code by `parser(word, &code)`. An empty or refused word leaves the
  /// code as it was, the reader's default; a refused word is reported.
  template <typename Code, typename Parser>
  void ReadCodedCell(const LoadedTable& loaded, int row, const std::string& column, const Parser& parser,
                     Code* code) {
    const std::string text = loaded.table->GetTrimmedText(row, loaded.table->ColumnIndex(column));
    if (text.empty()) return;
    Code parsed = *code;
    if (parser(text, &parsed)) {
      *code = parsed;
      return;
    }
    ReportUnknownWord(loaded, row, column, text);
  }

 private:
  std::vector<TableProblem>* m_problems;
};

}  // namespace torvex::rpg
