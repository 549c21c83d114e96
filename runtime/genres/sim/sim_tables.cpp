/*
 * Builds a SimData from typed tables by writing them out as one settings text and parsing that
 * text. LoadSimTables drives it: SimReadTable checks a table and hands its rows to a converter,
 * which appends lines, origins and queued expressions to the shared SimTableLoad. The text is
 * parsed only when no table added a problem, and the queued expressions are checked after that,
 * since their names can refer to parsed records. The caller's data is filled as the last step, so
 * a failed load leaves it reset.
 */
#include "runtime/genres/sim/sim_tables.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_column_use.h"
#include "runtime/genres/sim/sim_data_file.h"
#include "runtime/genres/sim_formula_host.h"
#include "runtime/genres/tables/table_cells.h"

namespace torvex::sim {

namespace {

using rpg::TableProblem;

constexpr const char* kSimSettingsTable = "simsetting";

// A record's heading, where its row is and the columns of its table.
struct SimSectionEntry {
  SimTableOrigin origin;
  // Searched by SimReportParseError for the column a parse message speaks of.
  std::vector<std::string> columns;
};

// One expression cell, compiled and name-checked once the text has parsed.
struct SimExpressionCheck {
  std::string table;
  std::string column;
  std::string text;
  std::int32_t line = 0;
};

// The state of one load.
struct SimTableLoad {
  std::string prefix;
  std::vector<TableProblem>* problems = nullptr;
  std::vector<TableProblem>* notes = nullptr;
  SimTableText text;
  // Keyed by the whole heading, such as "[stat hp]". A heading written twice keeps the later row.
  std::unordered_map<std::string, SimSectionEntry> sections;
  std::vector<SimExpressionCheck> checks;

  void Add(std::string table, std::int32_t line, std::string column, std::string message) const {
    problems->push_back(TableProblem{std::move(table), line, std::move(column), std::move(message)});
  }
};

// The prefix becomes part of a file path, so dots, slashes and non-ASCII bytes are refused.
bool SimIsPrefixByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::vector<std::string> SimColumnNames(const DataTable& table) {
  std::vector<std::string> names;
  for (int i = 0; i < table.ColumnCount(); ++i) names.push_back(table.Column(i)->name);
  return names;
}

// A settings row: "section.key" and its value under that section's heading.
void SimConvertSettingRow(SimTableLoad& load, const std::string& file, const DataTable& table, int row,
                          const std::string& id) {
  const std::int32_t line = table.RowLine(row);
  // Only the first dot splits: "UI.a.b" gives section "ui" and key "a.b". The section is lowered,
  // the key keeps its case. Without a dot both stay empty, and the check below refuses the row.
  const std::size_t dot = id.find('.');
  const std::string section = dot == std::string::npos ? std::string() : AsciiToLower(id.substr(0, dot));
  const std::string key = dot == std::string::npos ? std::string() : id.substr(dot + 1);
  static constexpr std::array<std::string_view, 5> kSections = {"calendar", "ui", "date", "bomb", "phone"};
  if (key.empty() || std::find(kSections.begin(), kSections.end(), section) == kSections.end()) {
    load.Add(file, line, "id",
             "id は「見出し.項目」の形で書きます（見出しは calendar ui date bomb phone。'" + id + "'）");
    return;
  }
  const std::string value = TrimBlanksWide(table.GetText(row, table.ColumnIndex("value")));
  const std::string lowered_key = AsciiToLower(key);
  // phone.enabled never reaches the text as a key: a true value becomes a bare [phone] heading, a
  // false one adds no line.
  if (section == "phone" && lowered_key == "enabled") {
    bool enabled = false;
    if (!ParseSimBool(value, &enabled)) {
      load.Add(file, line, "value", "phone.enabled は 1 か 0 で書きます（'" + value + "'）");
    } else if (enabled) {
      load.text.AppendLine("[phone]", {file, line, "id"});
    }
    return;
  }
  // The heading is repeated for each row, so rows of different sections may be mixed. The two
  // lines get different origins: a fault in the heading points at the id cell, one in the setting
  // at the value cell.
  load.text.AppendLine("[" + section + "]", {file, line, "id"});
  load.text.AppendLine(key + " = " + value, {file, line, "value"});
  // The only setting queued for the expression check; a blank one is left out.
  if (section == "phone" && lowered_key == "when" && !value.empty()) {
    load.checks.push_back({file, "value", value, line});
  }
}

// A record row: its heading, then one "column = value" line per non-empty cell.
void SimConvertRecordRow(SimTableLoad& load, const std::string& file, const std::string& word,
                         const DataTable& table, const rpg::TableSchema& schema, int row, const std::string& id) {
  const std::int32_t line = table.RowLine(row);
  const std::string heading = "[" + word + " " + id + "]";
  load.text.AppendLine(heading, {file, line, "id"});
  load.sections[heading] = SimSectionEntry{{file, line, "id"}, SimColumnNames(table)};
  for (int column = 0; column < table.ColumnCount(); ++column) {
    const std::string& name = table.Column(column)->name;
    if (name == "id") continue;
    std::string value = TrimBlanksWide(table.GetText(row, column));
    // A blank cell writes no key at all, which differs from writing an empty value.
    if (value.empty()) continue;
    const rpg::TableSchemaColumn* declared = schema.ColumnAt(column);
    const rpg::TableTypeKind kind = declared == nullptr ? rpg::TableTypeKind::String : declared->type.kind;
    if (kind == rpg::TableTypeKind::Bool) {
      bool truth = false;
      if (!ParseSimBool(value, &truth)) continue;
      // Brings the accepted spellings to one form, so "Yes" is written as 1.
      value = truth ? "1" : "0";
    } else if (kind == rpg::TableTypeKind::List) {
      std::string joined;
      for (const std::string& item : rpg::SplitCellList(value)) {
        if (!joined.empty()) joined += ", ";
        joined += item;
      }
      value = std::move(joined);
    } else if (kind == rpg::TableTypeKind::Formula && declared->type.simDialect) {
      // Only queued here: the names it uses may belong to records of tables read later. The text
      // still goes into the line below.
      load.checks.push_back({file, name, value, line});
    }
    std::string generated = name;
    generated += " = ";
    generated += value;
    load.text.AppendLine(generated, {file, line, name});
  }
}

// Reads, checks and converts one table; every fault becomes a problem.
void SimReadTable(SimTableLoad& load, const SimTableReader& reader, const std::string& name) {
  const std::string file = load.prefix + "_" + name;
  std::string source;
  if (!reader || !reader("table/" + file, &source)) {
    // Only these two tables must exist; the other five may be absent and then add nothing.
    if (name == "simstat" || name == "simcommand") {
      load.Add(file, 0, "", "表を開けません（data0/table/" + file + ".txt か .tsf）");
    }
    return;
  }
  DataTable table;
  std::string error;
  if (!table.Parse(file, source, &error)) {
    load.Add(file, 0, "", "表を読めません（" + error + "）");
    return;
  }
  rpg::TableSchema schema;
  rpg::ReadTableSchema(&schema, table, load.problems);
  rpg::ValidateTableCells(schema, table, load.problems);
  bool complete = true;
  for (const std::string& required : SimTableRequiredColumns(name)) {
    if (table.ColumnIndex(required) >= 0) continue;
    load.Add(file, std::max(1, table.HeaderLine()), required, "要る列がありません");
    complete = false;
  }
  if (!complete) return;
  // Cannot be -1 here, because id is among the required columns of all seven tables.
  const int id_column = table.ColumnIndex("id");
  const bool settings = name == kSimSettingsTable;
  // A record table passes every column on as a key of its section (the
  // data-file parser refuses one that is no key); the settings table reads
  // two.
  if (settings && load.notes != nullptr && table.RowCount() > 0) {
    TableColumnUse columns;
    columns.Ask(table, "id");
    columns.Ask(table, "value");
    std::string note = columns.UnaskedNote(table);
    if (!note.empty()) load.notes->push_back(TableProblem{file, table.HeaderLine(), "", std::move(note)});
  }
  for (int row = 0; row < table.RowCount(); ++row) {
    const std::string id = TrimBlanksWide(table.GetText(row, id_column));
    // A row without an id is skipped at this point without adding a problem.
    if (id.empty()) continue;
    bool clean = true;
    for (int column = 0; column < table.ColumnCount(); ++column) {
      // The raw text is tested, before trimming. A line break inside a cell would make two text
      // lines for one origin and shift the origin of every later line.
      const std::string cell = table.GetText(row, column);
      if (cell.find("//") == std::string::npos && cell.find_first_of("\r\n") == std::string::npos) continue;
      load.Add(file, table.RowLine(row), table.Column(column)->name,
               "セルの中に \"//\" と改行は書けません（テキストの形と同じ決まり）");
      clean = false;
    }
    if (!clean) continue;
    if (settings) {
      SimConvertSettingRow(load, file, table, row, id);
    } else {
      // Cuts off "sim": simstat gives the section word stat.
      SimConvertRecordRow(load, file, name.substr(3), table, schema, row, id);
    }
  }
}

// The data-file reader's one error, put on the cell that made it.
void SimReportParseError(const SimTableLoad& load, const std::string& error) {
  std::string message;
  const int line = ParseSimLineError(error, &message);
  if (const SimTableOrigin* origin = load.text.OriginOfLine(line); origin != nullptr) {
    load.Add(origin->table, origin->line, origin->column, message);
    return;
  }
  if (const std::size_t close = message.find(']'); message.starts_with("[") && close != std::string::npos) {
    const auto found = load.sections.find(message.substr(0, close + 1));
    if (found != load.sections.end()) {
      std::string column;
      // Takes the first column, in table order, whose name stands between two blanks in the
      // message. With no hit the problem names the row only.
      for (const std::string& name : found->second.columns) {
        if (message.find(" " + name + " ") == std::string::npos) continue;
        column = name;
        break;
      }
      load.Add(found->second.origin.table, found->second.origin.line, column, message);
      return;
    }
  }
  // Last resort: the table is told from the start of the message, so "[event" leads to the
  // simevent table and an unknown start to the settings table.
  std::string table = load.prefix + "_" + kSimSettingsTable;
  for (const char* word : {"stat", "command", "character", "spot", "event", "ending"}) {
    if (message.starts_with(std::string("[") + word)) table = load.prefix + "_sim" + word;
  }
  load.Add(table, 0, "", message);
}

}  // namespace

// The line must hold no line feed itself: entry i of origins belongs to text line i + 1.
void SimTableText::AppendLine(const std::string& line, SimTableOrigin origin) {
  text += line;
  text += '\n';
  origins.push_back(std::move(origin));
}

// The pointer goes into origins and is valid until the next AppendLine.
const SimTableOrigin* SimTableText::OriginOfLine(int n) const {
  if (n < 1 || static_cast<std::size_t>(n) > origins.size()) return nullptr;
  return &origins[static_cast<std::size_t>(n) - 1];
}

bool IsSimTableName(const std::string& name, std::string* prefix) {
  // 6 is the length of "table:", so the bare word is refused. The output stays untouched on false.
  if (name.size() <= 6 || !name.starts_with("table:")) return false;
  if (!std::all_of(name.begin() + 6, name.end(), SimIsPrefixByte)) return false;
  *prefix = name.substr(6);
  return true;
}

const std::vector<std::string>& SimTableNames() {
  static const std::vector<std::string> names = {"simsetting", "simstat",  "simcommand", "simcharacter",
                                                 "simspot",    "simevent", "simending"};
  return names;
}

std::vector<std::string> SimTableRequiredColumns(const std::string& table) {
  if (table == "simsetting") return {"id", "value"};
  if (table == "simstat" || table == "simcommand" || table == "simcharacter" || table == "simspot") {
    return {"id", "name"};
  }
  if (table == "simevent" || table == "simending") return {"id"};
  return {};
}

bool ParseSimBool(const std::string& text, bool* value) {
  const std::string word = AsciiToLower(TrimBlanksWide(text));
  if (word == "1" || word == "true" || word == "yes" || word == "on") {
    *value = true;
    return true;
  }
  if (word == "0" || word == "false" || word == "no" || word == "off") {
    *value = false;
    return true;
  }
  return false;
}

int ParseSimLineError(const std::string& error, std::string* message) {
  static constexpr std::string_view kHead = "設定ファイル ";
  static constexpr std::string_view kTail = " 行目: ";
  const std::size_t tail = error.find(kTail);
  // At least one and at most nine digits: all_of would accept an empty range, and nine digits fit
  // an int, so stoi cannot throw. "設定ファイル 12 行目: x" gives 12 and "x".
  if (error.starts_with(kHead) && tail != std::string::npos && tail > kHead.size() && tail - kHead.size() <= 9) {
    const std::string digits = error.substr(kHead.size(), tail - kHead.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      *message = error.substr(tail + kTail.size());
      return std::stoi(digits);
    }
  }
  *message = error;
  return 0;
}

bool LoadSimTables(const std::string& prefix, const SimTableReader& reader, SimData* data,
                   std::vector<rpg::TableProblem>* problems, std::vector<rpg::TableProblem>* notes) {
  *data = SimData();
  // The list may already hold problems when the call starts, so only its growth counts as failure.
  const std::size_t problems_before = problems->size();
  SimTableLoad load;
  load.prefix = prefix;
  load.problems = problems;
  load.notes = notes;
  std::string checked;
  if (!IsSimTableName("table:" + prefix, &checked)) {
    load.Add(prefix + "_" + kSimSettingsTable, 0, "", "前置きは英数字と _ で書きます（'" + prefix + "'）");
    return false;
  }
  for (const std::string& name : SimTableNames()) SimReadTable(load, reader, name);
  // All seven tables have been read by now, so their faults are reported together. Text from a
  // faulty table could cause follow-up errors in the parser.
  if (problems->size() != problems_before) return false;

  SimData parsed;
  std::string error;
  if (!ParseSimDataText(parsed, load.text.text, error)) {
    SimReportParseError(load, error);
    return false;
  }
  parsed.calendar_extended = true;
  parsed.formula_v2 = true;
  // A bad expression does not end the loop, so the others are still checked and reported.
  for (const SimExpressionCheck& check : load.checks) {
    rpg::FormulaNameTable names;
    rpg::RpgFormula formula;
    std::string compile_error;
    if (!formula.Compile(check.text, &names, &compile_error, static_cast<int>(rpg::FormulaDialect::Sim))) {
      load.Add(check.table, check.line, check.column, "式を読めません（" + compile_error + "）");
      continue;
    }
    for (const int index : formula.usedNames) {
      const std::string& name = names.names[static_cast<std::size_t>(index)];
      if (!IsKnownSimName(parsed, name)) load.Add(check.table, check.line, check.column, "知らない名前です: " + name);
    }
  }
  if (problems->size() != problems_before) return false;
  *data = std::move(parsed);
  return true;
}

}  // namespace torvex::sim
