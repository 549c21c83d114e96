#include "runtime/game2d/tables/data_table.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "platform/text.h"
#include "runtime/game2d/data_file_caps.h"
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

// The CSV layer's reading, handing each completed cell and record to a
// sink as it is read: Cell(text) with the cell's text, then
// EndRecord(line, keep) at the record's end, keep false for a record of one
// empty cell, which is dropped. A sink keeps what it needs of them.
template <typename Sink>
class CsvReader {
 public:
  explicit CsvReader(Sink& sink) : m_sink(sink) {}

  bool Run(std::string_view text, std::string* error);

 private:
  bool CellIsBlank() const { return m_cell.find_first_not_of(" \t") == std::string::npos; }
  void CompleteCell() {
    if (!m_quoted) {
      const std::size_t last = m_cell.find_last_not_of(" \t\r\n");
      m_cell.erase(last == std::string::npos ? 0 : last + 1);
      m_cell.erase(0, m_cell.find_first_not_of(" \t\r\n"));
    }
    if (m_cells == 0) m_firstEmpty = m_cell.empty();
    ++m_cells;
    m_sink.Cell(m_cell);
    m_cell.clear();
    m_quoted = false;
  }
  void CompleteRecord() {
    m_sink.EndRecord(m_recordLine != 0 ? m_recordLine : m_line, !(m_cells == 1 && m_firstEmpty));
    m_cells = 0;
    m_recordLine = 0;
  }

  Sink& m_sink;
  std::int32_t m_line = 1;
  std::int32_t m_recordLine = 0;
  bool m_quoted = false;
  std::string m_cell;
  // The cells of the record being read so far, and whether its first was
  // empty.
  std::size_t m_cells = 0;
  bool m_firstEmpty = false;
};

template <typename Sink>
bool CsvReader<Sink>::Run(std::string_view text, std::string* error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool in_quotes = false;
  std::int32_t quote_line = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (!in_quotes && m_cells == 0 && !m_quoted && CellIsBlank()) {
      std::size_t j = i;
      while (j < n && IsCsvSpace(text[j])) ++j;
      if (j < n && text[j] == '#') {
        const std::size_t end = text.find_first_of("\r\n", j);
        m_cell.clear();
        if (end == std::string_view::npos) {
          i = n;
          break;
        }
        i = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
        ++m_line;
        continue;
      }
      if (j > i) {
        // The blanks are the start of an unquoted cell: taken at once, so
        // that a long run of them is looked through only once.
        if (m_recordLine == 0) m_recordLine = m_line;
        m_cell.append(text.substr(i, j - i));
        i = j;
        continue;
      }
    }
    const char c = text[i];
    if (m_recordLine == 0) m_recordLine = m_line;
    if (in_quotes) {
      if (c == '"') {
        if (i + 1 < n && text[i + 1] == '"') {
          m_cell += '"';
          i += 2;
          continue;
        }
        in_quotes = false;
      } else if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
        // The LF that follows ends the line and is kept.
      } else if (c == '\n' || c == '\r') {
        // A lone CR ends a line as LF does and is kept as it is.
        ++m_line;
        m_cell += c;
      } else {
        const std::size_t stop = FindCsvStop(text, i, kInQuoteStops);
        m_cell.append(text.substr(i, stop - i));
        i = stop;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '"') {
      if (!m_quoted && CellIsBlank()) {
        m_cell.clear();
        m_quoted = true;
        in_quotes = true;
        quote_line = m_line;
      } else {
        m_cell += c;
      }
    } else if (c == ',') {
      CompleteCell();
    } else if (c == '\r' || c == '\n') {
      CompleteCell();
      CompleteRecord();
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++m_line;
    } else if (!(IsCsvSpace(c) && m_quoted)) {
      const std::size_t stop = FindCsvStop(text, i + 1, m_quoted ? kAfterQuoteStops : kCellStops);
      m_cell.append(text.substr(i, stop - i));
      i = stop;
      continue;
    }
    ++i;
  }
  if (in_quotes) {
    *error = "unclosed quote (line " + std::to_string(quote_line) + ")";
    return false;
  }
  if (!m_cell.empty() || m_cells != 0 || m_quoted) {
    CompleteCell();
    CompleteRecord();
  }
  return true;
}

// SplitCsvRecords' sink: every kept record whole.
struct CsvRecordsSink {
  std::vector<std::vector<std::string>>* records;
  std::vector<std::int32_t>* lines;
  std::vector<std::string> cells{};

  void Cell(std::string_view text) { cells.emplace_back(text); }
  void EndRecord(std::int32_t line, bool keep) {
    if (!keep) {
      cells.clear();
      return;
    }
    const std::size_t width = cells.size();
    records->push_back(std::move(cells));
    lines->push_back(line);
    cells.clear();
    // The next record is most likely as wide.
    cells.reserve(width);
  }
};

}  // namespace

bool SplitCsvRecords(std::string_view text, std::vector<std::vector<std::string>>* records,
                     std::vector<std::int32_t>* lines, std::string* error) {
  records->clear();
  lines->clear();
  CsvRecordsSink sink{records, lines};
  return CsvReader<CsvRecordsSink>(sink).Run(text, error);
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
  m_cellText.clear();
  m_cellEnds.clear();
  m_rowFirstCells.clear();
  m_rowLines.clear();
  m_headerLine = 0;
  m_columnIndex.clear();
  m_rowsByKey.clear();
}

// Takes the CSV layer's cells into the table as they come: the first kept
// record is the header, read as soon as it ends; each later record is a row
// of at most as many cells as there are columns.
struct DataTable::Builder {
  DataTable& table;
  bool headerRead = false;
  std::vector<std::string> header{};
  std::size_t headerCells = 0;
  /// The header's fault; the rows after a bad header are not kept.
  std::string error{};
  std::size_t recordCells = 0;
  std::size_t rowFirstCell = 0;
  std::size_t rowFirstByte = 0;

  void Cell(std::string_view text) {
    if (!headerRead) {
      if (++headerCells <= static_cast<std::size_t>(kMaxTableColumns)) header.emplace_back(text);
      return;
    }
    if (!error.empty() || ++recordCells > table.m_columns.size()) return;
    table.m_cellText.append(text);
    table.m_cellEnds.push_back(static_cast<std::uint32_t>(table.m_cellText.size()));
  }
  void EndRecord(std::int32_t line, bool keep) {
    if (!headerRead) {
      if (keep) {
        headerRead = true;
        ReadHeader(line);
      }
      header.clear();
      headerCells = 0;
      return;
    }
    if (!keep) {
      table.m_cellText.resize(rowFirstByte);
      table.m_cellEnds.resize(rowFirstCell);
    } else if (error.empty()) {
      // A cell the record does not hold reads as empty: trailing empty
      // cells are not stored.
      while (table.m_cellEnds.size() > rowFirstCell && table.StoredCell(table.m_cellEnds.size() - 1).empty()) {
        table.m_cellEnds.pop_back();
      }
      table.m_rowFirstCells.push_back(static_cast<std::uint32_t>(rowFirstCell));
      table.m_rowLines.push_back(line);
    }
    recordCells = 0;
    rowFirstCell = table.m_cellEnds.size();
    rowFirstByte = table.m_cellText.size();
  }
  void ReadHeader(std::int32_t line);
};

void DataTable::Builder::ReadHeader(std::int32_t line) {
  table.m_headerLine = line;
  if (headerCells > static_cast<std::size_t>(kMaxTableColumns)) {
    error = "too many columns (" + std::to_string(headerCells) + ", at most " + std::to_string(kMaxTableColumns) + ")";
    return;
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string& cell = header[i];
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
      error = "unknown column type '" + type + "' (column " + number + ")";
    } else if (column.name.empty()) {
      error = "empty column name (column " + number + ")";
    } else if (table.m_columnIndex.contains(column.name)) {
      error = "duplicate column name '" + column.name + "'";
    } else {
      table.m_columnIndex.emplace(column.name, static_cast<int>(i));
      table.m_columns.push_back(std::move(column));
      continue;
    }
    return;
  }
}

bool DataTable::Parse(const std::string& name, const std::string& text, std::string* error) {
  Clear();
  m_name = name;
  if (text.size() > kMaxTableFileBytes) {
    *error = "table text too long (" + std::to_string(text.size()) + " bytes, at most " +
             std::to_string(kMaxTableFileBytes) + ")";
    return false;
  }
  Builder builder{*this};
  bool read = CsvReader<Builder>(builder).Run(text, error);
  if (read && !builder.headerRead) {
    *error = "empty table (no header line)";
    read = false;
  } else if (read && !builder.error.empty()) {
    *error = builder.error;
    read = false;
  }
  if (!read) {
    Clear();
    m_name = name;
    return false;
  }
  const auto trim = [](auto& items) {
    if (items.capacity() - items.size() > items.size() / 4) items.shrink_to_fit();
  };
  trim(m_cellText);
  trim(m_cellEnds);
  trim(m_rowFirstCells);
  trim(m_rowLines);
  BuildKeyIndex();
  return true;
}

// The index holds the first row of each distinct first cell, ordered by
// that cell; a table's later rows of a key are found by no lookup.
void DataTable::BuildKeyIndex() {
  if (!GroupRowsByKey()) SortRowsByKey();
}

// A table of few keys, each on many rows (a dense table of one-character
// rows): the rows are grouped in row order through a hash set of row
// numbers, so that a row whose key is already held costs one hash and a
// compare, and only the keys' first rows are sorted. The set is at most
// half full; once it would hold more keys than an eighth of the rows it is
// given up (false), before it takes more memory than the index of every
// row does.
bool DataTable::GroupRowsByKey() {
  constexpr std::uint32_t kFree = UINT32_MAX;
  const auto rows = static_cast<std::uint32_t>(m_rowLines.size());
  const std::size_t most_keys = rows / 8;
  const std::hash<std::string_view> hash;
  std::vector<std::uint32_t> slots(16, kFree);
  std::size_t held = 0;
  // The slot of `key`: the one holding a row of that key, else the free
  // one where it goes.
  const auto slot_of = [this, &slots](std::string_view key, std::size_t hashed) {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hashed & mask;
    while (slots[at] != kFree && FirstCell(slots[at]) != key) at = (at + 1) & mask;
    return at;
  };
  for (std::uint32_t row = 0; row < rows; ++row) {
    const std::string_view key = FirstCell(row);
    const std::size_t at = slot_of(key, hash(key));
    if (slots[at] != kFree) continue;
    if (++held > most_keys) return false;
    slots[at] = row;
    if (held * 2 <= slots.size()) continue;
    // Twice the slots; the rows held so far go into them anew.
    std::vector<std::uint32_t> before(slots.size() * 2, kFree);
    before.swap(slots);
    for (const std::uint32_t kept : before) {
      if (kept == kFree) continue;
      const std::string_view kept_key = FirstCell(kept);
      slots[slot_of(kept_key, hash(kept_key))] = kept;
    }
  }
  m_rowsByKey.clear();
  m_rowsByKey.reserve(held);
  for (const std::uint32_t kept : slots) {
    if (kept != kFree) m_rowsByKey.push_back(kept);
  }
  std::vector<std::uint32_t>().swap(slots);
  std::sort(m_rowsByKey.begin(), m_rowsByKey.end(),
            [this](std::uint32_t a, std::uint32_t b) { return FirstCell(a) < FirstCell(b); });
  return true;
}

// Keys on few rows each: every row is sorted by its key, rows of one key in
// row order, and only the first row of each key is kept. The sort's cost
// follows the rows, not how many of them share a key.
void DataTable::SortRowsByKey() {
  m_rowsByKey.resize(m_rowLines.size());
  for (std::size_t r = 0; r < m_rowsByKey.size(); ++r) m_rowsByKey[r] = static_cast<std::uint32_t>(r);
  std::sort(m_rowsByKey.begin(), m_rowsByKey.end(), [this](std::uint32_t a, std::uint32_t b) {
    const int order = FirstCell(a).compare(FirstCell(b));
    return order != 0 ? order < 0 : a < b;
  });
  m_rowsByKey.erase(std::unique(m_rowsByKey.begin(), m_rowsByKey.end(),
                                [this](std::uint32_t a, std::uint32_t b) { return FirstCell(a) == FirstCell(b); }),
                    m_rowsByKey.end());
  if (m_rowsByKey.capacity() - m_rowsByKey.size() > m_rowsByKey.size() / 4) m_rowsByKey.shrink_to_fit();
}

std::size_t DataTable::HeldBytes() const {
  std::size_t bytes = m_cellText.capacity() + m_name.capacity();
  bytes += sizeof(std::uint32_t) * (m_cellEnds.capacity() + m_rowFirstCells.capacity() + m_rowsByKey.capacity());
  bytes += sizeof(std::int32_t) * m_rowLines.capacity();
  // A column, its texts and its index entry.
  for (const DataTableColumn& column : m_columns) bytes += 160 + column.name.size() + column.typeText.size();
  return bytes;
}

std::string_view DataTable::StoredCell(std::size_t cell) const {
  const std::uint32_t begin = cell == 0 ? 0 : m_cellEnds[cell - 1];
  return std::string_view(m_cellText).substr(begin, m_cellEnds[cell] - begin);
}

std::string_view DataTable::FirstCell(std::uint32_t row) const {
  const std::size_t first = m_rowFirstCells[row];
  const std::size_t end = row + 1 < m_rowFirstCells.size() ? m_rowFirstCells[row + 1] : m_cellEnds.size();
  return first < end ? StoredCell(first) : std::string_view();
}

const DataTableColumn* DataTable::Column(int i) const {
  return i >= 0 && i < ColumnCount() ? &m_columns[static_cast<std::size_t>(i)] : nullptr;
}

int DataTable::ColumnIndex(const std::string& name) const {
  const auto it = m_columnIndex.find(name);
  return it != m_columnIndex.end() ? it->second : -1;
}

int DataTable::RowIndex(const std::string& key) const {
  const auto it = std::lower_bound(m_rowsByKey.begin(), m_rowsByKey.end(), std::string_view(key),
                                   [this](std::uint32_t row, std::string_view wanted) { return FirstCell(row) < wanted; });
  return it != m_rowsByKey.end() && FirstCell(*it) == key ? static_cast<int>(*it) : -1;
}

int DataTable::RowLine(int i) const {
  return i >= 0 && i < RowCount() ? m_rowLines[static_cast<std::size_t>(i)] : 0;
}

bool DataTable::Cell(int row, int column, std::string_view* text) const {
  *text = {};
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return false;
  const std::size_t r = static_cast<std::size_t>(row);
  const std::size_t first = m_rowFirstCells[r];
  const std::size_t end = r + 1 < m_rowFirstCells.size() ? m_rowFirstCells[r + 1] : m_cellEnds.size();
  if (first + static_cast<std::size_t>(column) < end) *text = StoredCell(first + static_cast<std::size_t>(column));
  return true;
}

std::string DataTable::GetText(int row, int column) const {
  std::string_view cell;
  Cell(row, column, &cell);
  return std::string(cell);
}

std::string DataTable::GetTrimmedText(int row, int column) const {
  std::string_view cell;
  Cell(row, column, &cell);
  return Trim(cell);
}

std::int32_t DataTable::GetInt(int row, int column, std::int32_t fallback) const {
  std::string_view cell;
  std::int64_t value = 0;
  if (!Cell(row, column, &cell) || !ParseTableInteger(cell, &value) || value < INT32_MIN || value > INT32_MAX) {
    return fallback;
  }
  return static_cast<std::int32_t>(value);
}

double DataTable::GetNumber(int row, int column, double fallback) const {
  std::string_view cell;
  double value = 0;
  return Cell(row, column, &cell) && ParseTableNumber(cell, &value) ? value : fallback;
}

bool DataTable::GetBool(int row, int column, bool fallback) const {
  std::string_view cell;
  if (!Cell(row, column, &cell)) return fallback;
  const std::string word = AsciiToLower(Trim(cell));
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

std::string RecordTableRowsRefusal(const DataTable& table, const std::string& path) {
  if (table.RowCount() <= kMaxRecordTableRows) return {};
  return "表の行が多すぎるので使いません（" + std::to_string(table.RowCount()) + " 行、" +
         std::to_string(kMaxRecordTableRows) + " 行まで）: " + path;
}

bool ReadTableFileText(game2d::IDataTextSource& source, const std::string& path, std::string* text,
                       std::string* error) {
  return ReadCappedDataText(source, path, kMaxTableFileBytes, "表", text, error);
}

const DataTable* DataTableCache::Store(const std::string& name, const std::string& text, std::string* error) {
  if (const DataTable* stored = Find(name)) return stored;
  auto table = std::make_unique<DataTable>();
  std::string parse_error;
  if (!table->Parse(name, text, &parse_error)) {
    *error = name + ": " + parse_error;
    return nullptr;
  }
  const std::size_t held = table->HeldBytes();
  if (held > m_maxHeldBytes - std::min(m_heldBytes, m_maxHeldBytes)) {
    *error = "読んである表が合わせて大きすぎるので読みません（合わせて " + std::to_string(m_maxHeldBytes) +
             " バイトまで。2D のゲームが終わると忘れます）: table/" + name;
    return nullptr;
  }
  m_heldBytes += held;
  return m_tables.emplace(name, std::move(table)).first->second.get();
}

}  // namespace torvex
