#include "runtime/game2d/tables/data_table.h"

#include <string_view>

#include "platform/text.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxTableName = 200;

bool IsGoodTableName(const std::string& name) {
  if (name.empty() || name.size() > kMaxTableName || name.front() == '/' || name.back() == '/') return false;
  if (name.find("..") != std::string::npos) return false;
  return name.find_first_of(std::string_view("\0\"*:<>?\\|", 9)) == std::string::npos;
}

bool ColumnKindOf(const std::string& type, DataTableColumnKind* kind) {
  if (type.empty() || type == "str" || type == "string" || type == "text") {
    *kind = DataTableColumnKind::String;
  } else if (type == "int" || type == "integer") {
    *kind = DataTableColumnKind::Integer;
  } else if (type == "float" || type == "number" || type == "double") {
    *kind = DataTableColumnKind::Number;
  } else if (type == "bool" || type == "boolean") {
    *kind = DataTableColumnKind::Bool;
  } else {
    return false;
  }
  return true;
}

// The records of the text: lines without comments and blank lines, cells
// split at commas and trimmed.
std::vector<std::vector<std::string>> PlainRecords(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::vector<std::string>> records;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line[0] != '#') {
      std::vector<std::string> cells;
      std::size_t start = 0;
      for (;;) {
        const std::size_t comma = line.find(',', start);
        cells.push_back(Trim(std::string_view(line).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      records.push_back(std::move(cells));
    }
    if (end >= text.size()) break;
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return records;
}

}  // namespace

bool DataTable::Parse(const std::string& name, const std::string& text, std::string* error) {
  LogStandInOnce("DataTable::Parse");
  m_name = name;
  m_columns.clear();
  m_rows.clear();
  std::vector<std::vector<std::string>> records = PlainRecords(text);
  if (records.empty()) {
    *error = "empty table (no header line)";
    return false;
  }
  for (std::size_t i = 0; i < records[0].size(); ++i) {
    const std::string& cell = records[0][i];
    const std::size_t colon = cell.find(':');
    DataTableColumn column;
    column.name = Trim(std::string_view(cell).substr(0, colon));
    const std::string type = colon == std::string::npos ? std::string() : AsciiToLower(Trim(cell.substr(colon + 1)));
    const std::string number = std::to_string(i + 1);
    if (!ColumnKindOf(type, &column.kind)) {
      *error = "unknown column type '" + type + "' (column " + number + ")";
    } else if (column.name.empty()) {
      *error = "empty column name (column " + number + ")";
    } else if (ColumnIndex(column.name) >= 0) {
      *error = "duplicate column name '" + column.name + "'";
    } else {
      m_columns.push_back(std::move(column));
      continue;
    }
    m_columns.clear();
    return false;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    records[r].resize(m_columns.size());
    m_rows.push_back(std::move(records[r]));
  }
  return true;
}

const DataTableColumn* DataTable::Column(int i) const {
  return i >= 0 && i < ColumnCount() ? &m_columns[static_cast<std::size_t>(i)] : nullptr;
}

int DataTable::ColumnIndex(const std::string& name) const {
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int DataTable::RowIndex(const std::string& key) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    if (!m_rows[i].empty() && m_rows[i][0] == key) return static_cast<int>(i);
  }
  return -1;
}

const std::string* DataTable::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return nullptr;
  return &m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string DataTable::GetText(int row, int column) const {
  const std::string* cell = Cell(row, column);
  return cell != nullptr ? *cell : std::string();
}

std::int32_t DataTable::GetInt(int row, int column, std::int32_t fallback) const {
  const std::string* cell = Cell(row, column);
  std::int64_t value = 0;
  if (cell == nullptr || !ParseTableInteger(*cell, &value) || value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<std::int32_t>(value);
}

double DataTable::GetNumber(int row, int column, double fallback) const {
  const std::string* cell = Cell(row, column);
  double value = 0;
  return cell != nullptr && ParseTableNumber(*cell, &value) ? value : fallback;
}

bool DataTable::GetBool(int row, int column, bool fallback) const {
  const std::string* cell = Cell(row, column);
  if (cell == nullptr) return fallback;
  const std::string word = AsciiToLower(Trim(*cell));
  if (word == "true" || word == "yes" || word == "on") return true;
  if (word == "false" || word == "no" || word == "off") return false;
  double value = 0;
  return ParseTableNumber(word, &value) ? value != 0 : fallback;
}

const DataTable* DataTableCache::Load(const std::string& name, std::string* error) {
  const auto it = m_tables.find(name);
  if (it != m_tables.end()) return it->second.get();
  if (!IsGoodTableName(name)) {
    *error = "bad table name: " + name;
    return nullptr;
  }
  if (m_source == nullptr) {
    *error = "no table source";
    return nullptr;
  }
  const std::string path = "table/" + name;
  std::string text;
  if (!m_source->ReadText(path, text)) {
    *error = "cannot read " + path;
    return nullptr;
  }
  auto table = std::make_unique<DataTable>();
  std::string parse_error;
  if (!table->Parse(name, text, &parse_error)) {
    *error = name + ": " + parse_error;
    return nullptr;
  }
  return m_tables.emplace(name, std::move(table)).first->second.get();
}

}  // namespace torvex
