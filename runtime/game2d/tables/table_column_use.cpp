/*
 * Keeps one flag per column position for the columns a reader looked up, then builds a single note
 * from the positions left unflagged; the flags are bare indexes, so one object must serve one
 * table.
 */
#include "runtime/game2d/tables/table_column_use.h"

#include <algorithm>

#include "runtime/core/log_excerpt.h"
#include "runtime/game2d/tables/data_table.h"

namespace torvex {

int TableColumnUse::Ask(const DataTable& table, const std::string& column) {
  const int index = table.ColumnIndex(column);
  Mark(index);
  return index;
}

void TableColumnUse::Mark(int index) {
  // An absent name arrives here as -1 and marks nothing, so a misspelt column stays unasked and
  // gets reported.
  if (index < 0) return;
  const std::size_t at = static_cast<std::size_t>(index);
  if (m_asked.size() <= at) m_asked.resize(at + 1);
  m_asked[at] = true;
  m_any = true;
}

std::string TableColumnUse::UnaskedNote(const DataTable& table,
                                        std::initializer_list<std::string_view> readElsewhere) const {
  std::size_t count = 0;
  std::string names;
  for (int i = 0; i < table.ColumnCount(); ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    // The flags reach only as far as the highest marked index; positions past their end count as
    // unasked.
    if (at < m_asked.size() && m_asked[at]) continue;
    const std::string& name = table.Column(i)->name;
    if (std::find(readElsewhere.begin(), readElsewhere.end(), name) != readElsewhere.end()) continue;
    // Counting goes on past the quoted names: seven unasked columns give five names and "ほか 2 列".
    if (++count > kNamesQuoted) continue;
    if (!names.empty()) names += ", ";
    names += "\"" + LogExcerpt(name, kNameChars) + "\"";
  }
  if (count == 0) return {};
  if (count > kNamesQuoted) names += " ほか " + std::to_string(count - kNamesQuoted) + " 列";
  return "読むところのない列が " + std::to_string(count) + " 列あります: " + names + "（列の名前の綴りを確かめてください）";
}

}  // namespace torvex
