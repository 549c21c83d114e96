// Typed CSV tables of the 2D data (enemy definitions, spawn schedules,
// items, settings): a header record of "name" or "name:type" cells, then
// data rows of cell texts, each row remembered with the line on which it
// begins. Cells are CSV: quotes, doubled quotes, commas and line ends inside
// quotes, '#' comment lines. The rows' cells are held in one text with an
// end offset a cell, so that a table takes a bounded multiple of its file's
// bytes however its rows are cut. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

namespace game2d {
class IDataTextSource;
}

/// String 0 (also text), Integer 1, Number 2, Bool 3.
enum class DataTableColumnKind : std::int32_t { String = 0, Integer = 1, Number = 2, Bool = 3 };

struct DataTableColumn {
  /// Trimmed, without its required mark '!'.
  std::string name;
  DataTableColumnKind kind = DataTableColumnKind::String;
  /// The type as written (trimmed, case kept), with a trailing '!' when the
  /// column is required ("str!" for a marked name without a type); empty
  /// when neither a type nor the mark was written.
  std::string typeText;
};

/// The CSV layer: the records of the text (a byte-order mark skipped,
/// comment lines and records of one empty cell dropped) and the line on
/// which each begins. LF, CR LF and a lone CR each end one line, inside
/// quotes too. False with "unclosed quote (line N)" when a quote is left
/// open.
bool SplitCsvRecords(std::string_view text, std::vector<std::vector<std::string>>* records,
                     std::vector<std::int32_t>* lines, std::string* error);

/// Drops a trailing required mark (and the blanks before it) from the
/// column name and from the lowered type, then folds the compound types:
/// "int[a..b]" to "int", "float[a..b]" to "float", "formula" and the
/// balanced "ref(", "list(", "pair(", "enum(", "formula(" forms to "str".
/// Any other type is left as it is.
void NormalizeColumnType(std::string* column, std::string* loweredType);

/// The most columns a table's header may name: a wider header is refused.
inline constexpr int kMaxTableColumns = 16384;

class DataTable final {
 public:
  /// Empties everything; the header line becomes 0.
  void Clear();
  /// Replaces the content; false with the error text (the table then has
  /// no columns and no rows). A text longer than kMaxTableFileBytes and a
  /// header of more than kMaxTableColumns cells are refused.
  bool Parse(const std::string& name, const std::string& text, std::string* error);
  const std::string& Name() const { return m_name; }
  int ColumnCount() const { return static_cast<int>(m_columns.size()); }
  int RowCount() const { return static_cast<int>(m_rowLines.size()); }
  int HeaderLine() const { return m_headerLine; }
  /// The memory the table's rows, cells and columns take, near enough.
  std::size_t HeldBytes() const;
  /// Null out of range.
  const DataTableColumn* Column(int i) const;
  /// -1 when no column has exactly that name.
  int ColumnIndex(const std::string& name) const;
  /// The first row whose first cell is `key` as stored; -1 when none.
  int RowIndex(const std::string& key) const;
  /// The line on which row i begins; 0 out of range.
  int RowLine(int i) const;
  /// The cell as stored; empty out of range.
  std::string GetText(int row, int column) const;
  /// The cell trimmed of blanks; empty out of range.
  std::string GetTrimmedText(int row, int column) const;
  /// The default out of range or when the cell does not read as the kind;
  /// the column's kind is not looked at. GetInt takes whole numbers and
  /// numbers truncated toward zero within the 32-bit range.
  std::int32_t GetInt(int row, int column, std::int32_t fallback) const;
  double GetNumber(int row, int column, double fallback) const;
  /// true/yes/on, false/no/off in any case, else a number's being non-zero.
  bool GetBool(int row, int column, bool fallback) const;

 private:
  struct Builder;

  /// False out of range; a cell the row's record did not hold reads empty.
  bool Cell(int row, int column, std::string_view* text) const;
  std::string_view StoredCell(std::size_t cell) const;
  /// Row `row`'s first cell (empty when the row stores none); the row must
  /// be in range.
  std::string_view FirstCell(std::uint32_t row) const;
  void BuildKeyIndex();
  bool GroupRowsByKey();
  void SortRowsByKey();

  std::string m_name;
  std::vector<DataTableColumn> m_columns;
  /// Every row's stored cells one after another, a row's trailing empty
  /// cells and its cells past the column count left out.
  std::string m_cellText;
  /// The end of each stored cell in m_cellText; a cell begins where the
  /// one before it ends.
  std::vector<std::uint32_t> m_cellEnds;
  /// Per row, the index of its first stored cell in m_cellEnds.
  std::vector<std::uint32_t> m_rowFirstCells;
  std::vector<std::int32_t> m_rowLines;
  std::int32_t m_headerLine = 0;
  std::unordered_map<std::string, int> m_columnIndex;
  /// The first row of each distinct first cell, ordered by that cell.
  std::vector<std::uint32_t> m_rowsByKey;
};

/// The longest table file read, in bytes: a longer one is refused unread.
/// A table is held parsed, several times its file's bytes: the bound of a
/// scenario file, which a table of a million rows stays within.
inline constexpr std::uint64_t kMaxTableFileBytes = 16u << 20;

/// The most rows of a table that is turned into records (a spawn schedule,
/// enemy and object types, the genre databases' entries), each of a
/// hundred bytes and more: a longer table is refused whole. A stage may
/// still read a million types from one table.
inline constexpr int kMaxRecordTableRows = 1 << 20;

/// The refusal of a table of more than kMaxRecordTableRows rows, naming
/// its file `path`; empty for a table within the cap.
std::string RecordTableRowsRefusal(const DataTable& table, const std::string& path);

/// Reads the table file `path` ("table/..."), at most kMaxTableFileBytes
/// of it: false with `text` empty, and `error` the refusal of a longer file
/// (left empty when the file cannot be read). Every reader of table files
/// reads here.
bool ReadTableFileText(game2d::IDataTextSource& source, const std::string& path, std::string* text,
                       std::string* error);

/// The tables loaded by name from "table/" through the data text source.
/// Only a successful load stores a table; a stored table stays, unchanged
/// and at its address, until the cache is cleared (the 2D host clears it
/// at the end of each 2D run, Game2DHost::End). Names are compared byte
/// for byte; which file a name finds (extension, letter case) is the
/// source's lookup.
class DataTableCache final {
 public:
  /// The most memory the stored tables take together (DataTable::HeldBytes):
  /// a table that would pass it is refused, and the tables stored stay.
  static constexpr std::size_t kMaxHeldBytes = std::size_t{256} << 20;

  void SetSource(game2d::IDataTextSource* source) { m_source = source; }
  /// Drops every stored table: a later load reads its file anew.
  void Clear() {
    m_tables.clear();
    m_heldBytes = 0;
  }
  /// The stored table of that name, else null; reads nothing.
  const DataTable* Find(const std::string& name) const;
  /// The stored table, else read, parsed and stored; null with the error
  /// ("bad table name: ", "no table source", "cannot read table/...", the
  /// refusal of a file past kMaxTableFileBytes, or the name, ": " and the
  /// parse error).
  const DataTable* Load(const std::string& name, std::string* error);
  /// Parses the text and stores it under the name; null with the name,
  /// ": " and the parse error, or the refusal of a table past what the
  /// cache holds, storing nothing. A name already stored keeps its table,
  /// which is returned.
  const DataTable* Store(const std::string& name, const std::string& text, std::string* error);
  /// Tests: the cap of kMaxHeldBytes in its place.
  void SetMaxHeldBytesForTesting(std::size_t bytes) { m_maxHeldBytes = bytes; }

 private:
  game2d::IDataTextSource* m_source = nullptr;
  std::unordered_map<std::string, std::unique_ptr<DataTable>> m_tables;
  std::size_t m_heldBytes = 0;
  std::size_t m_maxHeldBytes = kMaxHeldBytes;
};

}  // namespace torvex
