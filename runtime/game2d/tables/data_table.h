// Typed CSV tables of the 2D data, as the scenario's table command reads
// them: a header of "name" or "name:type" cells (str, int, float, bool and
// their spellings), then data rows. This first form reads plain rows only:
// lines, '#' comment lines and cells split at commas, trimmed; quoted cells
// are not read yet. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace torvex {

namespace game2d {
class IDataTextSource;
}

/// String 0 (also text), Integer 1, Number 2, Bool 3.
enum class DataTableColumnKind : std::int32_t { String = 0, Integer = 1, Number = 2, Bool = 3 };

struct DataTableColumn {
  std::string name;
  DataTableColumnKind kind = DataTableColumnKind::String;
};

class DataTable final {
 public:
  /// Replaces the content; false with the error text (the table then empty).
  bool Parse(const std::string& name, const std::string& text, std::string* error);
  const std::string& Name() const { return m_name; }
  int ColumnCount() const { return static_cast<int>(m_columns.size()); }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  /// Null out of range.
  const DataTableColumn* Column(int i) const;
  /// -1 when no column has that name.
  int ColumnIndex(const std::string& name) const;
  /// The first row whose first cell is `key`; -1 when none.
  int RowIndex(const std::string& key) const;
  /// Empty out of range.
  std::string GetText(int row, int column) const;
  /// The default out of range or when the cell does not read as the kind.
  std::int32_t GetInt(int row, int column, std::int32_t fallback) const;
  double GetNumber(int row, int column, double fallback) const;
  bool GetBool(int row, int column, bool fallback) const;

 private:
  const std::string* Cell(int row, int column) const;

  std::string m_name;
  std::vector<DataTableColumn> m_columns;
  std::vector<std::vector<std::string>> m_rows;
};

/// The tables loaded by name from "table/" through the data text source;
/// a loaded table stays (and keeps its address) for the life of the cache.
class DataTableCache final {
 public:
  void SetSource(game2d::IDataTextSource* source) { m_source = source; }
  /// The stored table, else read, parsed and stored; null with the error
  /// ("bad table name: ", "no table source", "cannot read table/...", or
  /// the name, ": " and the parse error).
  const DataTable* Load(const std::string& name, std::string* error);

 private:
  game2d::IDataTextSource* m_source = nullptr;
  std::map<std::string, std::unique_ptr<DataTable>> m_tables;
};

}  // namespace torvex
