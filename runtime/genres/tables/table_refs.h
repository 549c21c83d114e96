// References between the tables of one database: a reference column names a
// row of one of the tables in its type. Known only once every table of the
// database is read, so this check runs last; it only reports. Beside it the
// name to position indexes of finished record lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {

/// (table as written in the type, row name): above 0 the row is found (or
/// the table is known but cannot be looked into), 0 the table has no such
/// row, below 0 there is no such table. An empty function knows no table.
using TableRefLookup = std::function<std::int32_t(const std::string& table, const std::string& row)>;

/// Record name to its position in the list; the first record with a name
/// keeps it.
using TableNameIndex = std::unordered_map<std::string, std::int32_t>;

/// The kind is Ref, or an element type has one at any depth.
bool TypeHasRef(const TableColumnType& type);

/// Appends the names of the cell found in none of their tables, and the
/// tables of a reference that all are missing. Blank cells, blank list
/// pieces and pair cells without ':' look nothing up.
void CollectCellRefs(const TableColumnType& type, const std::string& text, const TableRefLookup& lookup,
                     std::vector<std::string>* missingRows, std::vector<std::string>* missingTables);

/// Column by column, row by row: a missing table once per column at the
/// header line, then every missing row at its own line.
void ResolveTableRefs(const TableSchema& schema, const DataTable& table, const TableRefLookup& lookup,
                      std::vector<TableProblem>* problems);

/// Any list of records whose `id` is their name.
template <typename Record>
void BuildNameIndex(const std::vector<Record>& records, TableNameIndex* index) {
  index->clear();
  index->reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) index->emplace(records[i].id, static_cast<std::int32_t>(i));
}

}  // namespace torvex::rpg
