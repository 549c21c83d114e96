/*
 * Turns the type texts of a table's header into TableColumnType trees by recursive descent.
 * ReadTableSchema goes through the columns and hands each text to ParseColumnTypeText, which takes
 * off the '!' and runs one TableTypeParser on the rest. The parser's methods share a position that
 * only moves forward and one error text, and a false result unwinds the whole chain. The functions
 * at the end answer questions about a finished schema.
 */
#include "runtime/genres/tables/table_schema.h"

#include <string_view>

#include "platform/text.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex::rpg {
namespace {

// Depth counts from 0 at the outermost type, so list(pair(int,int)) reaches 2.
constexpr int kTypeDepthLimit = 8;

bool IsTypeBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Digits are not word bytes. "int32" therefore reads as the type int, and the "32" left over is
// refused as trailing text.
bool IsTypeWordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsRangeNumberByte(char c) {
  return c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == '.';
}

// Anything but blanks and the type language's own punctuation may stand in a name, digits and
// non-ASCII bytes included.
bool IsTypeNameByte(char c) { return !IsTypeBlank(c) && c != '(' && c != ')' && c != ',' && c != '|'; }

// One parse of one type text; only the first fault is kept.
class TableTypeParser {
 public:
  explicit TableTypeParser(const std::string& text) : m_text(text) {}

  // The entry point of the parser: it reads one whole type and then demands that only blanks
  // remain. Use a parser for one call, since the position is never set back.
  bool RejectTrailing(TableColumnType* type, std::string* error) {
    if (!ParseColumnType(type, false, false, 0)) {
      *error = m_error;
      return false;
    }
    SkipBlanks();
    if (m_position < m_text.size()) {
      *error = "型の後ろに余計な字があります（'" + m_text.substr(m_position) + "'）";
      return false;
    }
    return true;
  }

 private:
  void SkipBlanks() {
    while (m_position < m_text.size() && IsTypeBlank(m_text[m_position])) ++m_position;
  }

  bool AtByte(char c) const { return m_position < m_text.size() && m_text[m_position] == c; }

  // Counted from 1 and in bytes, so a multi-byte character before the fault moves the number by
  // more than one.
  std::string PositionText() const { return std::to_string(m_position + 1); }

  // Returns false so that callers can write `return Fail(...)`. A message already set is kept.
  bool Fail(const std::string& message) {
    if (m_error.empty()) m_error = message;
    return false;
  }

  std::string ReadWord() {
    SkipBlanks();
    const std::size_t start = m_position;
    while (m_position < m_text.size() && IsTypeWordByte(m_text[m_position])) ++m_position;
    return AsciiToLower(std::string_view(m_text).substr(start, m_position - start));
  }

  bool Expect(char c) {
    SkipBlanks();
    if (AtByte(c)) {
      ++m_position;
      return true;
    }
    return Fail(std::string("'") + c + "' がありません（" + PositionText() + " 字目）");
  }

  // Reads one or more names split by '|'. Each '|' must be followed by another name, so "a|"
  // fails. Names read before a fault stay in the list until ParseColumnTypeText resets the type.
  bool ReadNameList(std::vector<std::string>* list, const char* label) {
    for (;;) {
      SkipBlanks();
      const std::size_t start = m_position;
      while (m_position < m_text.size() && IsTypeNameByte(m_text[m_position])) ++m_position;
      if (m_position == start) return Fail(std::string(label) + "の名前が空です（" + PositionText() + " 字目）");
      list->push_back(m_text.substr(start, m_position - start));
      SkipBlanks();
      if (!AtByte('|')) return true;
      ++m_position;
    }
  }

  bool ReadRangeNumber(double* out) {
    SkipBlanks();
    const std::size_t start = m_position;
    while (m_position < m_text.size() && IsRangeNumberByte(m_text[m_position])) {
      // '.' is also a number byte, so a run has to stop before "..". "1.5..2" passes the first
      // dot, as a 5 follows it, and ends at the double dot with "1.5".
      if (m_text[m_position] == '.' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '.') break;
      ++m_position;
    }
    const std::string run = m_text.substr(start, m_position - start);
    if (!ParseTableNumber(run, out)) return Fail("範囲の数を読めません（'" + run + "'）");
    return true;
  }

  // The range is optional: without '[' nothing is consumed and the result is true. The type's
  // range fields are set only after both bounds have been read and compared.
  bool ParseRange(TableColumnType* type) {
    SkipBlanks();
    if (!AtByte('[')) return true;
    ++m_position;
    double low = 0.0;
    double high = 0.0;
    if (!ReadRangeNumber(&low)) return false;
    SkipBlanks();
    // The position never passes the end of the text, so substr cannot throw; at the end it gives
    // an empty view and the fault is reported.
    if (std::string_view(m_text).substr(m_position, 2) != "..") return Fail("範囲は [下..上] の形で書きます");
    m_position += 2;
    if (!ReadRangeNumber(&high) || !Expect(']')) return false;
    // Equal bounds are allowed: [3..3] admits the single value 3.
    if (low > high) return Fail("範囲の下が上より大きい");
    type->hasRange = true;
    type->low = low;
    type->high = high;
    return true;
  }

  // The two flags carry the nesting rules down: a list may hold a pair, but a pair holds neither a
  // list nor another pair. `type` is reset first, so an element starts from the defaults whatever
  // its parent has set.
  bool ParseColumnType(TableColumnType* type, bool insideList, bool insidePair, int depth) {
    if (depth > kTypeDepthLimit) return Fail("型の入れ子が深すぎます");
    *type = TableColumnType{};
    const std::size_t start = m_position;
    const std::string word = ReadWord();
    if (word.empty()) {
      SkipBlanks();
      return Fail("型がありません（" + PositionText() + " 字目）");
    }
    // The reset above already left the kind at String.
    if (word == "str" || word == "string" || word == "text") return true;
    if (word == "bool" || word == "boolean") {
      type->kind = TableTypeKind::Bool;
      return true;
    }
    if (word == "formula") {
      type->kind = TableTypeKind::Formula;
      SkipBlanks();
      if (!AtByte('(')) return true;
      ++m_position;
      // Kept so that the message can quote what was read after the '(': "formula(rpg)" quotes
      // 'rpg'.
      const std::size_t inner = m_position;
      if (ReadWord() == "sim") {
        type->simDialect = true;
        return Expect(')');
      }
      SkipBlanks();
      return Fail("formula( ) の中に書けるのは sim だけです（'" + m_text.substr(inner, m_position - inner) + "'）");
    }
    if (word == "int" || word == "integer") {
      type->kind = TableTypeKind::Integer;
      return ParseRange(type);
    }
    if (word == "float" || word == "number" || word == "double") {
      type->kind = TableTypeKind::Number;
      return ParseRange(type);
    }
    if (word == "ref") {
      type->kind = TableTypeKind::Ref;
      return Expect('(') && ReadNameList(&type->tables, "表") && Expect(')');
    }
    if (word == "enum") {
      type->kind = TableTypeKind::Enum;
      return Expect('(') && ReadNameList(&type->words, "言葉") && Expect(')');
    }
    if (word == "list") {
      if (insideList) return Fail("list の中に list は書けません");
      if (insidePair) return Fail("pair の中に list は書けません");
      type->kind = TableTypeKind::List;
      // The element has to exist before the recursive call, which writes straight into it.
      type->elements.resize(1);
      return Expect('(') && ParseColumnType(&type->elements[0], true, false, depth + 1) && Expect(')');
    }
    if (word == "pair") {
      if (insidePair) return Fail("pair の中に pair は書けません");
      type->kind = TableTypeKind::Pair;
      type->elements.resize(2);
      // The && chain reads the parts in written order and stops at the first fault. `insideList`
      // is passed on unchanged, so a pair within a list still counts as inside that list.
      return Expect('(') && ParseColumnType(&type->elements[0], insideList, true, depth + 1) && Expect(',') &&
             ParseColumnType(&type->elements[1], insideList, true, depth + 1) && Expect(')');
    }
    return Fail("知らない型です（'" + m_text.substr(start, m_position - start) + "'）");
  }

  // Held by reference, so the text must outlive the parser; ParseColumnTypeText keeps it in a
  // local of its own.
  const std::string& m_text;
  std::size_t m_position = 0;
  std::string m_error;
};

}  // namespace

const TableSchemaColumn* TableSchema::ColumnAt(int i) const {
  return i >= 0 && i < ColumnCount() ? &columns[static_cast<std::size_t>(i)] : nullptr;
}

std::string TableProblem::Format() const {
  std::string out = table + ".txt";
  if (line > 0) out += " " + std::to_string(line) + " 行目";
  if (!column.empty()) out += " " + column + " 列";
  return out + ": " + message;
}

bool ParseColumnTypeText(const std::string& text, TableColumnType* type, bool* required, std::string* error) {
  *type = TableColumnType{};
  *required = false;
  std::string trimmed = Trim(text);
  // The mark comes off before parsing because the type language has no '!' of its own. "int[1..5]
  // !" becomes required with the type "int[1..5]", and a lone "!" is a required String.
  if (!trimmed.empty() && trimmed.back() == '!') {
    *required = true;
    trimmed = Trim(std::string_view(trimmed).substr(0, trimmed.size() - 1));
  }
  if (trimmed.empty()) return true;
  TableTypeParser parser(trimmed);
  // The parser fills `type` as it goes, so a failed parse can leave it half set; it is put back to
  // the default below.
  if (!parser.RejectTrailing(type, error)) {
    *type = TableColumnType{};
    return false;
  }
  return true;
}

bool ReadTableSchema(TableSchema* schema, const DataTable& table, std::vector<TableProblem>* problems) {
  schema->columns.clear();
  bool all_read = true;
  for (int i = 0; i < table.ColumnCount(); ++i) {
    const DataTableColumn* source = table.Column(i);
    TableSchemaColumn column;
    column.name = source->name;
    column.typeText = source->typeText;
    std::string error;
    if (!ParseColumnTypeText(column.typeText, &column.type, &column.required, &error)) {
      all_read = false;
      problems->push_back(TableProblem{table.Name(), table.HeaderLine(), column.name,
                                       "型を読めません（'" + column.typeText + "'。" + error + "）"});
      column.type = TableColumnType{};
    }
    // Pushed even when the type was unreadable, so that schema column i stays table column i.
    // ValidateTableCells and ResolveTableRefs use one index for both.
    schema->columns.push_back(std::move(column));
  }
  return all_read;
}

const TableSchemaColumn* FindSchemaColumn(const TableSchema& schema, const std::string& name) {
  for (const TableSchemaColumn& column : schema.columns) {
    if (column.name == name) return &column;
  }
  return nullptr;
}

// Decides whether ValidateTableCells looks for repeated row names. An empty schema has no key
// column.
bool SchemaHasKeyColumn(const TableSchema& schema) {
  if (schema.columns.empty()) return false;
  const TableSchemaColumn& first = schema.columns.front();
  return first.required || AsciiToLower(first.name) == "id";
}

}  // namespace torvex::rpg
