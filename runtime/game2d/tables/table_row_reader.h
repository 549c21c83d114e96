// One row of a typed table read by column name: a column the table does
// not have gives the default, as does a number cell that does not read.
// With a column use, every column asked for is marked there.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_column_use.h"

namespace torvex {

class TableRowReader final {
 public:
  TableRowReader(const DataTable& table, int row, TableColumnUse* use = nullptr)
      : m_table(table), m_row(row), m_use(use) {}

  bool Has(const std::string& column) const { return Index(column) >= 0; }
  float Number(const std::string& column, float fallback) const {
    const int index = Index(column);
    return index < 0 ? fallback : static_cast<float>(m_table.GetNumber(m_row, index, fallback));
  }
  /// The default also for a cell outside the 32-bit range.
  std::int32_t Int(const std::string& column, std::int32_t fallback) const {
    const int index = Index(column);
    return index < 0 ? fallback : m_table.GetInt(m_row, index, fallback);
  }
  /// The cell as written: an empty cell is an empty text, not the default.
  std::string Text(const std::string& column, const std::string& fallback = {}) const {
    const int index = Index(column);
    return index < 0 ? fallback : m_table.GetText(m_row, index);
  }

 private:
  int Index(const std::string& column) const {
    return m_use != nullptr ? m_use->Ask(m_table, column) : m_table.ColumnIndex(column);
  }

  const DataTable& m_table;
  int m_row;
  TableColumnUse* m_use;
};

}  // namespace torvex
