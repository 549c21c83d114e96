// Which columns of one table its reader asked for by name, and the note
// about the others. A misspelt column reads as an absent one (its field
// keeps the default), so every table of fixed column names says which of
// its columns nobody asked for: one note a table, with their count and the
// first few names.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class DataTable;

class TableColumnUse final {
 public:
  /// How many names a note quotes, and how many characters of each.
  static constexpr std::size_t kNamesQuoted = 5;
  static constexpr std::size_t kNameChars = 40;

  /// The column's position in the table, marked as asked for; -1 when the
  /// table has no column of that name.
  int Ask(const DataTable& table, const std::string& column);
  /// Marks a column read by its position (a table's name column).
  void Mark(int index);
  /// Whether any column was asked for or marked.
  bool AskedAny() const { return m_any; }
  /// The note for the table's columns that were neither asked for nor
  /// marked nor named in `readElsewhere`: their count and the first five
  /// names; empty when there are none.
  std::string UnaskedNote(const DataTable& table, std::initializer_list<std::string_view> readElsewhere = {}) const;

 private:
  std::vector<bool> m_asked;
  bool m_any = false;
};

}  // namespace torvex
