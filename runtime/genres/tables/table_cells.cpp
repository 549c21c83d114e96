/*
 * Checks the cells of a typed table against its schema and appends one problem for each cell that
 * fails. ValidateTableCells drives the walk: CheckTableCell trims a cell and settles the empty
 * case, then ParseTypedCell judges the text and calls itself for the parts of lists and pairs.
 * Messages travel up through the out parameter, with each nesting level putting its own position
 * in front. Parsed numbers and compiled formulas are dropped here. Repeated row names are looked
 * for after the cell walk, so their problems come last.
 */
#include "runtime/genres/tables/table_cells.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex::rpg {
namespace {

std::string QuotedCellText(const std::string& text) { return "（'" + text + "'）"; }

bool IsTableBoolWord(const std::string& lowered) {
  for (const char* word : {"1", "0", "true", "false", "yes", "no", "on", "off"}) {
    if (lowered == word) return true;
  }
  return false;
}

}  // namespace

std::string FormatTableRange(const TableColumnType& type) {
  return FormatNumber(type.low) + ".." + FormatNumber(type.high);
}

// Writes `message` only on failure, and a type without a range accepts every value. With [1..5], 5
// passes and 6 fails with "1..5" quoted.
bool CheckCellRange(const TableColumnType& type, double value, std::string* message) {
  if (type.hasRange && (value < type.low || value > type.high)) {
    *message = "範囲の外です（" + FormatTableRange(type) + "）";
    return false;
  }
  return true;
}

std::vector<std::string> SplitCellList(const std::string& text) {
  std::vector<std::string> pieces;
  const std::string trimmed = Trim(text);
  // A blank text has to give no pieces at all; the loop below would push one empty piece for it.
  if (trimmed.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = trimmed.find(';', start);
    // After the last ';' `cut` is npos, which as a count takes the rest of the text. "a; ;b" gives
    // "a", "" and "b", and "a;" gives "a" and "".
    pieces.push_back(Trim(std::string_view(trimmed).substr(start, cut == std::string::npos ? cut : cut - start)));
    if (cut == std::string::npos) return pieces;
    start = cut + 1;
  }
}

bool SplitNameValue(const std::string& text, std::string* name, std::string* value) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    *name = Trim(text);
    value->clear();
    return false;
  }
  *name = Trim(std::string_view(text).substr(0, colon));
  *value = Trim(std::string_view(text).substr(colon + 1));
  return true;
}

// `message` is written only when the result is false, so callers may pass a scratch string and
// read it just after a failure.
bool ParseTypedCell(const TableColumnType& type, const std::string& cell, std::string* message) {
  const std::string text = Trim(cell);
  switch (type.kind) {
    case TableTypeKind::String:
      return true;
    case TableTypeKind::Integer: {
      std::int64_t whole = 0;
      if (ParseTableInt64(text, &whole)) return CheckCellRange(type, static_cast<double>(whole), message);
      // This second parse only picks the wording: a text that is a number but not an integer is
      // told apart from one that is no number at all.
      double number = 0.0;
      *message = (ParseTableNumber(text, &number) ? "整数ではありません" : "数ではありません") + QuotedCellText(text);
      return false;
    }
    case TableTypeKind::Number: {
      double number = 0.0;
      if (ParseTableNumber(text, &number)) return CheckCellRange(type, number, message);
      *message = "数ではありません" + QuotedCellText(text);
      return false;
    }
    case TableTypeKind::Bool:
      if (IsTableBoolWord(AsciiToLower(text))) return true;
      *message = "はい／いいえ（1・0）ではありません" + QuotedCellText(text);
      return false;
    case TableTypeKind::Ref:
      // Only the form is checked here; whether the row exists is settled by CollectCellRefs.
      // Inside a list the pieces are already cut at ';', so this fires for a plain reference
      // column.
      if (text.find(';') == std::string::npos) return true;
      *message = "参照は 1 つだけ書きます（並べるときは list(ref(…))）";
      return false;
    case TableTypeKind::List: {
      if (type.elements.empty()) return true;
      const std::vector<std::string> pieces = SplitCellList(text);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // An empty piece is refused before the element type sees it, because a String element
        // would accept it. For "3;;5" the message names item 2, counted from 1.
        if (pieces[i].empty()) {
          *message = "並びの " + number + " 番目が空です（\";\" が続いている）";
          return false;
        }
        std::string inner;
        // Messages nest from the outside in. For list(pair(ref(a),int)) and the cell "x:1;y:z",
        // the result reads 並びの 2 番目: ":" の後ろ: 数ではありません（'z'）.
        if (!ParseTypedCell(type.elements[0], pieces[i], &inner)) {
          *message = "並びの " + number + " 番目: " + inner;
          return false;
        }
      }
      return true;
    }
    case TableTypeKind::Pair: {
      if (type.elements.size() < 2) return true;
      std::string name;
      std::string value;
      // Both sides must hold text: "a:" and ":3" stop here, since a String part would let the
      // empty side through. "a:b:c" goes on with "a" and "b:c".
      if (!SplitNameValue(text, &name, &value) || name.empty() || value.empty()) {
        *message = "「名前:数」の形ではありません" + QuotedCellText(text);
        return false;
      }
      std::string inner;
      if (!ParseTypedCell(type.elements[0], name, &inner)) {
        *message = "\":\" の前: " + inner;
        return false;
      }
      if (!ParseTypedCell(type.elements[1], value, &inner)) {
        *message = "\":\" の後ろ: " + inner;
        return false;
      }
      return true;
    }
    case TableTypeKind::Enum: {
      const std::string lowered = AsciiToLower(text);
      std::string joined;
      // Words match without regard to ASCII letter case, but the message lists them as the type
      // spells them. The list is built during the search and used only when no word matches.
      for (const std::string& word : type.words) {
        if (AsciiToLower(word) == lowered) return true;
        if (!joined.empty()) joined += '|';
        joined += word;
      }
      *message = "決まった言葉ではありません（'" + text + "'。" + joined + " のどれか）";
      return false;
    }
    case TableTypeKind::Formula: {
      // A scratch compile: the names it enters and the program go with it.
      RpgFormula formula;
      FormulaNameTable names;
      std::string error;
      const int dialect = static_cast<int>(type.simDialect ? FormulaDialect::Sim : FormulaDialect::Rpg);
      if (formula.Compile(text, &names, &error, dialect)) return true;
      *message = "式を読めません（" + error + "）";
      return false;
    }
  }
  // Every case above returns, so only a kind outside the enumerators arrives here, and it passes.
  return true;
}

bool CheckTableCell(const TableSchema& schema, const DataTable& table, int row, int column, std::string* message) {
  // ValidateTableCells reuses one string for all its cells, so the text of an earlier failure has
  // to go first.
  message->clear();
  const TableSchemaColumn* declared = schema.ColumnAt(column);
  if (declared == nullptr) return true;
  const std::string text = Trim(table.GetText(row, column));
  if (text.empty()) {
    if (!declared->required) return true;
    *message = "空にできません";
    return false;
  }
  return ParseTypedCell(declared->type, text, message);
}

void ValidateTableCells(const TableSchema& schema, const DataTable& table, std::vector<TableProblem>* problems) {
  // The smaller count keeps `column` valid on both sides, so ColumnAt is not null where a problem
  // takes its name.
  const int columns = std::min(schema.ColumnCount(), table.ColumnCount());
  std::string message;
  for (int row = 0; row < table.RowCount(); ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!CheckTableCell(schema, table, row, column, &message)) {
        problems->push_back(TableProblem{table.Name(), table.RowLine(row), schema.ColumnAt(column)->name, message});
      }
    }
  }
  if (SchemaHasKeyColumn(schema)) CheckDuplicateRowNames(schema, table, problems);
}

void CheckDuplicateRowNames(const TableSchema& schema, const DataTable& table, std::vector<TableProblem>* problems) {
  std::string label;
  // The label comes from the schema, or from the table's own header when the schema has no
  // columns.
  if (const TableSchemaColumn* first = schema.ColumnAt(0)) {
    label = first->name;
  } else if (const DataTableColumn* first_column = table.Column(0)) {
    label = first_column->name;
  }
  if (table.ColumnCount() == 0 || table.RowCount() == 0) return;
  std::unordered_map<std::string, int> first_lines;
  first_lines.reserve(static_cast<std::size_t>(table.RowCount()));
  for (int row = 0; row < table.RowCount(); ++row) {
    std::string name = table.GetTrimmedText(row, 0);
    if (name.empty()) continue;
    const auto [it, added] = first_lines.emplace(name, table.RowLine(row));
    if (added) continue;
    problems->push_back(TableProblem{table.Name(), table.RowLine(row), label,
                                     "1 列目の名前 '" + name + "' が重なっています（前は " +
                                         std::to_string(it->second) + " 行目。この行は使いません）"});
  }
}

}  // namespace torvex::rpg
