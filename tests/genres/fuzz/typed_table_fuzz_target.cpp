// Fuzz entry of typed tables: the first line as one column type, then the
// whole input as a table through the schema, cell, repeated-name and
// reference checks, the table answering references to "item" itself. The
// tactics loading pass over the same tables has a target of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_cells.h"
#include "runtime/genres/tables/table_refs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TableColumnType type;
  bool required = false;
  std::string error;
  if (!ParseColumnTypeText(text.substr(0, text.find('\n')), &type, &required, &error) && error.empty()) {
    __builtin_trap();
  }
  torvex::DataTable table;
  if (!table.Parse("fuzz", text, &error)) return 0;
  TableSchema schema;
  std::vector<TableProblem> problems;
  ReadTableSchema(&schema, table, &problems);
  if (schema.ColumnCount() != table.ColumnCount()) __builtin_trap();
  ValidateTableCells(schema, table, &problems);
  CheckDuplicateRowNames(schema, table, &problems);
  const TableRefLookup lookup = [&table](const std::string& name, const std::string& row) -> std::int32_t {
    if (name != "item") return -1;
    return table.RowIndex(row) >= 0 ? 1 : 0;
  };
  ResolveTableRefs(schema, table, lookup, &problems);
  for (const TableProblem& problem : problems) {
    if (problem.message.empty() || problem.Format().empty()) __builtin_trap();
  }
  return 0;
}
