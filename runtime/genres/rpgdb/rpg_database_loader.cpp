/*
 * Loads the tables of an RPG database in one pass that carries on after faults and collects them
 * as problems. Run reads and checks every file first, then calls one reader per table, builds the
 * indexes and ends with the tests across tables. Parsed tables move into the database, and a
 * LoadedTable points at its table there and adds the schema, the usable rows and the fallbacks for
 * blank cells. Its accessors also mark the columns they are asked for, from which the notes on
 * ignored columns are made.
 */
#include "runtime/genres/rpgdb/rpg_database_loader.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text.h"
#include "runtime/genres/tables/table_cells.h"

namespace torvex::rpg {

// Every accessor below that takes a column name goes through here. A reader that looked a column
// up on the table directly would leave it unmarked, and the author would be told that it is
// ignored.
int LoadedTable::AskColumn(const std::string& column) const { return columns.Ask(*table, column); }

std::string LoadedTable::RawText(int row, const std::string& column) const {
  return table->GetText(row, AskColumn(column));
}

std::string LoadedTable::TextOr(int row, const std::string& column, const std::string& fallback) const {
  const int index = AskColumn(column);
  if (index < 0) return fallback;
  std::string text = table->GetTrimmedText(row, index);
  return text.empty() ? fallback : text;
}

std::int32_t LoadedTable::IntOr(int row, const std::string& column, std::int32_t fallback) const {
  const int index = AskColumn(column);
  // Only a blank cell takes the fallback at this point. A written 0 is not blank: with a fallback
  // of 50, an empty cell gives 50 and "0" gives 0.
  if (index < 0 || table->GetTrimmedText(row, index).empty()) return fallback;
  return table->GetInt(row, index, fallback);
}

double LoadedTable::NumberOr(int row, const std::string& column, double fallback) const {
  const int index = AskColumn(column);
  if (index < 0 || table->GetTrimmedText(row, index).empty()) return fallback;
  return table->GetNumber(row, index, fallback);
}

bool LoadedTable::FlagOr(int row, const std::string& column, bool fallback) const {
  const int index = AskColumn(column);
  if (index < 0 || table->GetTrimmedText(row, index).empty()) return fallback;
  return table->GetBool(row, index, fallback);
}

std::vector<std::string> LoadedTable::ListOf(int row, const std::string& column) const {
  std::vector<std::string> pieces = SplitCellList(RawText(row, column));
  // A doubled or trailing ';' would otherwise yield an empty id: "potion;;ether;" gives "potion"
  // and "ether". Repeated pieces stay.
  std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
  return pieces;
}

// A key that is not found passes through RowIndex into RowLine, whose answer for it has to be 0,
// the value for no line.
std::int32_t LoadedTable::LineOfKey(const std::string& key) const { return table->RowLine(table->RowIndex(key)); }

const std::vector<std::pair<std::string, RpgDatabaseLoader::Reader>>& RpgDatabaseLoader::TableReaders() {
  // A table in RpgTableList without an entry here would be read and checked but never turned into
  // records. Keep both lists in the same order.
  static const std::vector<std::pair<std::string, Reader>> readers = {
      {"system", &RpgDatabaseLoader::ReadSystem},
      {"param", &RpgDatabaseLoader::ReadParams},
      {"exp", &RpgDatabaseLoader::ReadExpTable},
      {"formula", &RpgDatabaseLoader::ReadFormulas},
      {"term", &RpgDatabaseLoader::ReadTerms},
      {"state", &RpgDatabaseLoader::ReadStates},
      {"skill", &RpgDatabaseLoader::ReadSkills},
      {"item", &RpgDatabaseLoader::ReadItems},
      {"equip", &RpgDatabaseLoader::ReadEquips},
      {"class", &RpgDatabaseLoader::ReadClasses},
      {"actor", &RpgDatabaseLoader::ReadActors},
      {"enemy", &RpgDatabaseLoader::ReadEnemies},
      {"troop", &RpgDatabaseLoader::ReadTroops},
      {"encounter", &RpgDatabaseLoader::ReadEncounters},
      {"shop", &RpgDatabaseLoader::ReadShops},
      {"map", &RpgDatabaseLoader::ReadMaps},
  };
  return readers;
}

void RpgDatabaseLoader::Run() {
  // All files are read before the first reader runs, so a reader can use any table, whatever its
  // place in the order.
  for (const std::string& bareName : RpgTableList()) ReadTable(bareName);
  // param comes before the per-parameter columns, formula before every
  // formula cell (a cell may name a formula), exp before class.
  for (const auto& [bareName, reader] : TableReaders()) {
    (this->*reader)();
  }
  // The column marks are complete only after the readers; earlier, columns still to be read would
  // be noted as ignored.
  NoteUnaskedTableColumns();
  // Needs the finished lists, and has to come before the formula name test, as
  // RpgDatabase::IsFormulaName looks ids up in the indexes.
  m_db->BuildIndexes();
  CheckRefs();
  ValidateLinks();
  CheckFormulaNames();
  CheckFormulaCycles();
}

std::string RpgDatabaseLoader::FullTableName(const std::string& bareName) const {
  return m_db->name + "_" + bareName;
}

const LoadedTable* RpgDatabaseLoader::FindTable(const std::string& bareName) const {
  const auto it = m_tables.find(bareName);
  return it == m_tables.end() || it->second.table == nullptr ? nullptr : &it->second;
}

void RpgDatabaseLoader::ReadTable(const std::string& bareName) {
  const std::string stem = FullTableName(bareName);
  DataTable parsed;
  std::string problem;
  // A table that cannot be read gets one problem and no entry in either map, so FindTable gives
  // null for it and the pass goes on.
  if (!ReadDatabaseTable(m_reader, stem, &parsed, &problem)) {
    AddProblem(stem, 0, "", problem);
    return;
  }
  // The pointer kept in LoadedTable must be to the map's element, not to `parsed`, which ends with
  // this call. The table stays even if the checks below find problems in it.
  DataTable& table = m_db->m_rawTables[bareName] = std::move(parsed);
  LoadedTable& loaded = m_tables[bareName];
  loaded.table = &table;

  // Comes after the pointer is set, because the checks read the table through it.
  CheckLoadedTable(stem, RpgRequiredColumns(bareName), &loaded, &m_db->problems);
}

bool ReadDatabaseTable(const TableTextReader& reader, const std::string& stem, DataTable* table,
                       std::string* problem) {
  table->Clear();
  const std::string path = "table/" + stem;
  std::string text, error;
  // Calling an empty std::function would throw, so it is tested first and treated like a missing
  // file. The reader's own error, when there is one, takes the place of the general message.
  if (!reader || !reader(path, &text, &error)) {
    *problem = error.empty() ? "表を読めません（" + path + " が無い）" : error;
    return false;
  }
  if (!table->Parse(stem, text, &error)) {
    *problem = "表を読めません（" + error + "）";
    return false;
  }
  *problem = RecordTableRowsRefusal(*table, path);
  // An empty refusal means success, and its assignment has also wiped any text the caller had left
  // in `problem`.
  if (problem->empty()) return true;
  // The rows are parsed by now; clearing them keeps a refused table from being used in part.
  table->Clear();
  return false;
}

void CheckLoadedTable(const std::string& stem, const std::vector<std::string>& required, LoadedTable* loaded,
                      std::vector<TableProblem>* problems) {
  const DataTable& table = *loaded->table;
  // The schema has to be filled first: the cell check, the duplicate check and the blank-name test
  // all consult it.
  ReadTableSchema(&loaded->schema, table, problems);
  ValidateTableCells(loaded->schema, table, problems);
  if (!SchemaHasKeyColumn(loaded->schema)) CheckDuplicateRowNames(loaded->schema, table, problems);
  for (const std::string& column : required) {
    // A missing column is reported but does not stop the table; its rows are still collected, and
    // the accessors answer with their fallbacks.
    if (table.ColumnIndex(column) < 0) {
      problems->push_back(TableProblem{stem, table.HeaderLine(), column, "要る列がありません"});
    }
  }
  const TableSchemaColumn* first = loaded->schema.ColumnAt(0);
  const DataTableColumn* firstColumn = table.Column(0);
  std::unordered_set<std::string> seen;
  for (int row = 0; row < table.RowCount(); ++row) {
    // First cells "a", "b", "a" and a blank one leave the rows 0 and 1. Cells are trimmed, so " a"
    // counts as a repeat of "a".
    std::string id = table.GetTrimmedText(row, 0);
    if (id.empty()) {
      // A required first column has drawn the cell check's own problem.
      if (first == nullptr || !first->required) {
        problems->push_back(TableProblem{stem, table.RowLine(row), firstColumn != nullptr ? firstColumn->name : "",
                                         "1 列目（名前）が空です（この行は使いません）"});
      }
      continue;
    }
    // The first row of a name wins, as it does in the id indexes. A repeat is dropped without a
    // message here because the checks above deal with repeated names.
    if (seen.insert(std::move(id)).second) loaded->rows.push_back(row);
  }
}

void NoteUnaskedColumns(const LoadedTable& loaded, std::initializer_list<std::string_view> readElsewhere,
                        std::vector<TableProblem>* notes) {
  if (loaded.rows.empty()) return;
  const DataTable& table = *loaded.table;
  // The first column names the rows.
  loaded.columns.Mark(0);
  // An empty note means that every column was asked for or is listed in `readElsewhere`.
  std::string note = loaded.columns.UnaskedNote(table, readElsewhere);
  if (!note.empty()) notes->push_back(TableProblem{table.Name(), table.HeaderLine(), "", std::move(note)});
}

void RpgDatabaseLoader::NoteUnaskedTableColumns() {
  for (const std::string& bareName : RpgTableList()) {
    // Every column of the experience table beside the first is a curve.
    if (bareName == "exp") continue;
    const LoadedTable* loaded = FindTable(bareName);
    if (loaded == nullptr) continue;
    // The tactics mode reads a skill's reach from two columns of its own.
    if (bareName == "skill") {
      NoteUnaskedColumns(*loaded, {"range", "area"}, &m_db->notes);
    } else {
      NoteUnaskedColumns(*loaded, {}, &m_db->notes);
    }
  }
}

void RpgDatabaseLoader::AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                                   const std::string& message) {
  m_db->problems.push_back(TableProblem{table, line, column, message});
}

void RpgDatabaseLoader::ReportUnknownWord(const LoadedTable& loaded, int row, const std::string& column,
                                          const std::string& text) {
  const TableSchemaColumn* declared = FindSchemaColumn(loaded.schema, column);
  if (declared != nullptr && declared->type.kind == TableTypeKind::Enum) return;
  AddProblem(loaded.table->Name(), loaded.table->RowLine(row), column, "決まった言葉ではありません（'" + text + "'）");
}

void RpgDatabaseLoader::ReadFormulaCell(const LoadedTable& loaded, int row, const std::string& column,
                                        const std::string& text, RpgFormula* formula, bool byName) {
  *formula = RpgFormula();
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return;
  if (byName) {
    // The whole trimmed text must be an id: "phys" copies that formula, while "phys * 2" is
    // compiled as an expression. The loader's own positions serve here because the database's
    // formula index is built only after the readers. A copy adds no entry to m_formulaUses.
    const auto known = m_formulaPositions.find(trimmed);
    if (known != m_formulaPositions.end()) {
      *formula = m_db->formulas[static_cast<std::size_t>(known->second)].formula;
      return;
    }
  }
  std::string error;
  // All cells compile against the one name table of the database, so the positions in usedNames
  // mean the same names for every formula. A use is recorded only on success, which keeps broken
  // texts out of the name test.
  if (formula->Compile(trimmed, &m_db->formula_names, &error, static_cast<int>(FormulaDialect::Rpg))) {
    m_formulaUses.push_back(RpgFormulaUse{loaded.table->Name(), column, loaded.table->RowLine(row), formula->usedNames});
    return;
  }
  const TableSchemaColumn* declared = FindSchemaColumn(loaded.schema, column);
  if (declared != nullptr && declared->type.kind == TableTypeKind::Formula) return;
  AddProblem(loaded.table->Name(), loaded.table->RowLine(row), column, "式を読めません（" + error + "）");
}

}  // namespace torvex::rpg
