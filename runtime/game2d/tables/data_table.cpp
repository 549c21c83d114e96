#include "runtime/game2d/tables/data_table.h"

#include <array>
#include <string_view>

#include "platform/text.h"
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

bool IsCsvSpace(char c) { return c == ' ' || c == '\t'; }

// Bytes that end a run of plain cell text.
struct CsvStops {
  std::array<bool, 256> stop{};
  constexpr explicit CsvStops(std::string_view bytes) {
    for (char c : bytes) stop[static_cast<unsigned char>(c)] = true;
  }
};
constexpr CsvStops kInQuoteStops("\"\r\n");
constexpr CsvStops kCellStops("\",\r\n");
constexpr CsvStops kAfterQuoteStops("\",\r\n \t");

// The first position from `from` on holding a stop byte, else the size.
std::size_t FindCsvStop(std::string_view text, std::size_t from, const CsvStops& stops) {
  while (from < text.size() && !stops.stop[static_cast<unsigned char>(text[from])]) ++from;
  return from;
}

void DropRequiredMark(std::string* text) {
  if (text->empty() || text->back() != '!') return;
  text->pop_back();
  *text = Trim(*text);
}

// The depth never drops below zero and ends at zero.
bool ParenthesesBalance(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

// One record being read by SplitCsvRecords.
struct CsvRecordReader {
  std::vector<std::vector<std::string>>* records;
  std::vector<std::int32_t>* lines;
  std::int32_t line = 1;
  std::int32_t recordLine = 0;
  bool quoted = false;
  std::string cell{};
  std::vector<std::string> cells{};

  bool CellIsBlank() const { return cell.find_first_not_of(" \t") == std::string::npos; }
  void CompleteCell() {
    if (!quoted) {
      const std::size_t last = cell.find_last_not_of(" \t\r\n");
      cell.erase(last == std::string::npos ? 0 : last + 1);
      cell.erase(0, cell.find_first_not_of(" \t\r\n"));
    }
    cells.push_back(std::move(cell));
    cell.clear();
    quoted = false;
  }
  void CompleteRecord() {
    const std::size_t width = cells.size();
    if (!(width == 1 && cells[0].empty())) {
      records->push_back(std::move(cells));
      lines->push_back(recordLine != 0 ? recordLine : line);
    }
    cells.clear();
    // The next record is most likely as wide.
    cells.reserve(width);
    recordLine = 0;
  }
};

}  // namespace

bool SplitCsvRecords(std::string_view text, std::vector<std::vector<std::string>>* records,
                     std::vector<std::int32_t>* lines, std::string* error) {
  records->clear();
  lines->clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CsvRecordReader r{records, lines};
  bool in_quotes = false;
  std::int32_t quote_line = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (!in_quotes && r.cells.empty() && !r.quoted && r.CellIsBlank()) {
      std::size_t j = i;
      while (j < n && IsCsvSpace(text[j])) ++j;
      if (j < n && text[j] == '#') {
        const std::size_t end = text.find_first_of("\r\n", j);
        r.cell.clear();
        if (end == std::string_view::npos) {
          i = n;
          break;
        }
        i = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
        ++r.line;
        continue;
      }
      if (j > i) {
        // The blanks are the start of an unquoted cell: taken at once, so
        // that a long run of them is looked through only once.
        if (r.recordLine == 0) r.recordLine = r.line;
        r.cell.append(text.substr(i, j - i));
        i = j;
        continue;
      }
    }
    const char c = text[i];
    if (r.recordLine == 0) r.recordLine = r.line;
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          r.cell += '"';
          i += 2;
          continue;
        }
        in_quotes = false;
      } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
        // The LF that follows ends the line and is kept.
      } else if (c == '\n' || c == '\r') {
        // A lone CR ends a line as LF does and is kept as it is.
        ++r.line;
        r.cell += c;
      } else {
        const std::size_t stop = FindCsvStop(text, i, kInQuoteStops);
        r.cell.append(text.substr(i, stop - i));
        i = stop;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      if (!r.quoted && r.CellIsBlank()) {
        r.cell.clear();
        r.quoted = true;
        in_quotes = true;
        quote_line = r.line;
      } else {
        r.cell += c;
      }
    } else if (c == ',') {
      r.CompleteCell();
    } else if (c == '\r' || c == '\n') {
      r.CompleteCell();
      r.CompleteRecord();
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++r.line;
    } else if (!(IsCsvSpace(c) && r.quoted)) {
      const std::size_t stop = FindCsvStop(text, i + 1, r.quoted ? kAfterQuoteStops : kCellStops);
      r.cell.append(text.substr(i, stop - i));
      i = stop;
      continue;
    }
    ++i;
  }
  if (in_quotes) {
    *error = "unclosed quote (line " + std::to_string(quote_line) + ")";
    return false;
  }
  if (!r.cell.empty() || !r.cells.empty() || r.quoted) {
    r.CompleteCell();
    r.CompleteRecord();
  }
  return true;
}

void NormalizeColumnType(std::string* column, std::string* loweredType) {
  DropRequiredMark(column);
  DropRequiredMark(loweredType);
  std::string& type = *loweredType;
  const bool ranged = type.ends_with(']') && type.find("..") != std::string::npos;
  if (ranged && type.starts_with("int[")) {
    type = "int";
    return;
  }
  if (ranged && type.starts_with("float[")) {
    type = "float";
    return;
  }
  if (type == "formula") {
    type = "str";
    return;
  }
  for (std::string_view prefix : {"ref(", "list(", "pair(", "enum(", "formula("}) {
    if (type.starts_with(prefix) && type.ends_with(')') && ParenthesesBalance(type)) {
      type = "str";
      return;
    }
  }
}

void DataTable::Clear() {
  m_name.clear();
  m_columns.clear();
  m_rows.clear();
  m_rowLines.clear();
  m_headerLine = 0;
  m_columnIndex.clear();
  m_rowIndex.clear();
}

bool DataTable::Parse(const std::string& name, const std::string& text, std::string* error) {
  Clear();
  m_name = name;
  std::vector<std::vector<std::string>> records;
  std::vector<std::int32_t> lines;
  if (!SplitCsvRecords(text, &records, &lines, error)) return false;
  if (records.empty()) {
    *error = "empty table (no header line)";
    return false;
  }
  for (std::size_t i = 0; i < records[0].size(); ++i) {
    const std::string& cell = records[0][i];
    const std::size_t colon = cell.find(':');
    DataTableColumn column;
    column.name = Trim(std::string_view(cell).substr(0, colon));
    if (colon != std::string::npos) column.typeText = Trim(std::string_view(cell).substr(colon + 1));
    std::string type = AsciiToLower(column.typeText);
    if (column.name.ends_with('!')) {
      if (column.typeText.empty()) {
        column.typeText = "str!";
      } else if (!column.typeText.ends_with('!')) {
        column.typeText += '!';
      }
    }
    NormalizeColumnType(&column.name, &type);
    const std::string number = std::to_string(i + 1);
    if (!ColumnKindOf(type, &column.kind)) {
      *error = "unknown column type '" + type + "' (column " + number + ")";
    } else if (column.name.empty()) {
      *error = "empty column name (column " + number + ")";
    } else if (m_columnIndex.contains(column.name)) {
      *error = "duplicate column name '" + column.name + "'";
    } else {
      m_columnIndex.emplace(column.name, static_cast<int>(i));
      m_columns.push_back(std::move(column));
      continue;
    }
    const std::string kept = m_name;
    Clear();
    m_name = kept;
    return false;
  }
  m_headerLine = lines[0];
  m_rows.reserve(records.size() - 1);
  m_rowLines.reserve(records.size() - 1);
  for (std::size_t r = 1; r < records.size(); ++r) {
    records[r].resize(m_columns.size());
    m_rowIndex.emplace(records[r][0], static_cast<int>(m_rows.size()));
    m_rows.push_back(std::move(records[r]));
    m_rowLines.push_back(lines[r]);
  }
  return true;
}

const DataTableColumn* DataTable::Column(int i) const {
  return i >= 0 && i < ColumnCount() ? &m_columns[static_cast<std::size_t>(i)] : nullptr;
}

int DataTable::ColumnIndex(const std::string& name) const {
  const auto it = m_columnIndex.find(name);
  return it != m_columnIndex.end() ? it->second : -1;
}

int DataTable::RowIndex(const std::string& key) const {
  const auto it = m_rowIndex.find(key);
  return it != m_rowIndex.end() ? it->second : -1;
}

int DataTable::RowLine(int i) const {
  return i >= 0 && i < RowCount() ? m_rowLines[static_cast<std::size_t>(i)] : 0;
}

const std::string* DataTable::Cell(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return nullptr;
  return &m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

std::string DataTable::GetText(int row, int column) const {
  const std::string* cell = Cell(row, column);
  return cell != nullptr ? *cell : std::string();
}

std::string DataTable::GetTrimmedText(int row, int column) const {
  const std::string* cell = Cell(row, column);
  return cell != nullptr ? Trim(*cell) : std::string();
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

const DataTable* DataTableCache::Find(const std::string& name) const {
  const auto it = m_tables.find(name);
  return it != m_tables.end() ? it->second.get() : nullptr;
}

const DataTable* DataTableCache::Load(const std::string& name, std::string* error) {
  if (const DataTable* stored = Find(name)) return stored;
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
  if (!ReadTableFileText(*m_source, path, &text, error)) {
    if (error->empty()) *error = "cannot read " + path;
    return nullptr;
  }
  return Store(name, text, error);
}

bool ReadTableFileText(game2d::IDataTextSource& source, const std::string& path, std::string* text,
                       std::string* error) {
  error->clear();
  bool too_large = false;
  if (source.ReadTextUpTo(path, kMaxTableFileBytes, *text, too_large)) return true;
  text->clear();
  if (too_large) *error = "表が大きすぎるので読みません（" + std::to_string(kMaxTableFileBytes) + " バイトまで）: " + path;
  return false;
}

const DataTable* DataTableCache::Store(const std::string& name, const std::string& text, std::string* error) {
  if (const DataTable* stored = Find(name)) return stored;
  auto table = std::make_unique<DataTable>();
  std::string parse_error;
  if (!table->Parse(name, text, &parse_error)) {
    *error = name + ": " + parse_error;
    return nullptr;
  }
  return m_tables.emplace(name, std::move(table)).first->second.get();
}

}  // namespace torvex
