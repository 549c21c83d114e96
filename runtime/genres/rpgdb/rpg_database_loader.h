// One loading pass of the RPG database: every table read, parsed and
// checked in the fixed list order, the usable rows and required columns
// settled, the readers run in the same order, then the id indexes and the
// tests across tables: typed references, the links of enemies, troops and
// system settings, formula names and formula cycles, in that order. The
// loader lives for the pass only; what it reads stays with the database.
// Problems go to the database's list.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tables/table_column_use.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {

/// One table that was read and parsed; lives for the loading pass.
struct LoadedTable {
  const DataTable* table = nullptr;
  TableSchema schema;
  /// Row positions in file order whose trimmed first cell is not empty and
  /// repeats no earlier row's.
  std::vector<std::int32_t> rows;
  /// The columns a reader asked for by name.
  mutable TableColumnUse columns;

  /// The column's position, marked as asked for; -1 without the column.
  int AskColumn(const std::string& column) const;
  /// The cell as stored; "" without the column.
  std::string RawText(int row, const std::string& column) const;
  /// The cell trimmed; the fallback without the column or for a blank cell.
  std::string TextOr(int row, const std::string& column, const std::string& fallback) const;
  std::int32_t IntOr(int row, const std::string& column, std::int32_t fallback) const;
  double NumberOr(int row, const std::string& column, double fallback) const;
  /// As IntOr, through the flag words (true/yes/on, false/no/off) or a number.
  bool FlagOr(int row, const std::string& column, bool fallback) const;
  /// The raw cell split at ';', pieces trimmed, empty pieces dropped.
  std::vector<std::string> ListOf(int row, const std::string& column) const;
  /// The line of the row whose first cell is the key; 0 when none.
  std::int32_t LineOfKey(const std::string& key) const;
};

/// Reads and parses the table "table/" + `stem` of a genre database into
/// `table`; false with the problem that says why not: the file is not
/// there, it is past the table files' size cap (the reader's refusal), it
/// does not parse, or it holds more than kMaxRecordTableRows rows.
bool ReadDatabaseTable(const TableTextReader& reader, const std::string& stem, DataTable* table,
                       std::string* problem);

/// The checks every read table of a genre database gets, in this order:
/// its schema, its cells, repeated names (unless a key column had them
/// checked), the required columns at the header line; then the usable rows,
/// each blank first cell reported unless that column is required.
void CheckLoadedTable(const std::string& stem, const std::vector<std::string>& required, LoadedTable* loaded,
                      std::vector<TableProblem>* problems);

/// Once the readers are done: one note at the header line for the columns
/// beside the first that no reader asked for and that are not in
/// `readElsewhere` (their count and first names). A table without usable
/// rows asked for nothing and is left out. A note is no fault: the loader
/// ignores those columns.
void NoteUnaskedColumns(const LoadedTable& loaded, std::initializer_list<std::string_view> readElsewhere,
                        std::vector<TableProblem>* notes);

/// An id written in another table's entry, tested once every table is read.
struct RpgPendingRef {
  std::int32_t line = 0;
  std::string id;
};

/// One compiled formula cell, for the test of the names it uses.
struct RpgFormulaUse {
  std::string table;
  std::string column;
  std::int32_t line = 0;
  /// Positions in the database's formula names.
  std::vector<int> names;
};

class RpgDatabaseLoader final {
 public:
  RpgDatabaseLoader(RpgDatabase* db, TableTextReader reader) : m_db(db), m_reader(std::move(reader)) {}

  void Run();

  /// Database name + "_" + bare name.
  std::string FullTableName(const std::string& bareName) const;
  /// Null when the table's file was missing or did not parse.
  const LoadedTable* FindTable(const std::string& bareName) const;

  /// Line 0: no line; an empty column: no column.
  void AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                  const std::string& message);
  /// At the row's line, unless the schema declares the column as a word
  /// set (its cell check has reported the word already).
  void ReportUnknownWord(const LoadedTable& loaded, int row, const std::string& column, const std::string& text);

  /// A word cell (trimmed; a missing column reads as empty) turned into a
  /// code by `parser(word, &code)`. An empty or refused word leaves the
  /// code as it was, the reader's default; a refused word is reported.
  template <typename Code, typename Parser>
  void ReadCodedCell(const LoadedTable& loaded, int row, const std::string& column, const Parser& parser,
                     Code* code) {
    const std::string text = loaded.TextOr(row, column, "");
    if (text.empty()) return;
    Code parsed = *code;
    if (parser(text, &parsed)) {
      *code = parsed;
      return;
    }
    ReportUnknownWord(loaded, row, column, text);
  }

  /// Compiles a formula cell in the RPG dialect; a blank text gives an
  /// empty formula. With `byName` a text that is the id of a known formula
  /// gives a copy of that formula instead. A compile error is reported
  /// unless the column is declared as a formula (checked already).
  void ReadFormulaCell(const LoadedTable& loaded, int row, const std::string& column, const std::string& text,
                       RpgFormula* formula, bool byName);

  const std::vector<RpgFormulaUse>& FormulaUses() const { return m_formulaUses; }

  /// For a ref type's (table, row): -1 no RPG table of that name; 1 the
  /// row is there or the table was not read (reported once already); 0
  /// the table was read and no row has that first cell.
  std::int32_t RowExists(const std::string& tableName, const std::string& rowName) const;

 private:
  using Reader = void (RpgDatabaseLoader::*)();

  /// The reader of each table of RpgTableList, in that order.
  static const std::vector<std::pair<std::string, Reader>>& TableReaders();

  void ReadTable(const std::string& bareName);

  void ReadSystem();
  void ReadParams();
  void ReadFormulas();
  void ReadTerms();
  void ReadExpTable();
  void ReadStates();
  void ReadSkills();
  void ReadItems();
  void ReadEquips();
  void ReadClasses();
  void ReadActors();
  void ReadEnemies();
  void ReadTroops();
  void ReadEncounters();
  void ReadShops();
  void ReadMaps();

  /// One value per parameter of `params`, from the column named by the
  /// parameter id and the suffix.
  template <typename Value, typename Read>
  std::vector<Value> ReadParamColumns(const std::string& suffix, const Read& read) const {
    std::vector<Value> values;
    values.reserve(m_db->params.size());
    for (const RpgParamDef& param : m_db->params) values.push_back(read(param.id + suffix));
    return values;
  }

  /// Every read table's columns that no reader asked for, to the notes.
  void NoteUnaskedTableColumns();
  void CheckRefs();
  void ValidateLinks();
  void ValidateSystemLinks();
  void CheckFormulaNames();
  void CheckFormulaCycles();

  RpgDatabase* m_db;
  TableTextReader m_reader;
  std::unordered_map<std::string, LoadedTable> m_tables;
  std::vector<RpgFormulaUse> m_formulaUses;
  /// Formula id of the formula table to its source line.
  std::unordered_map<std::string, std::int32_t> m_formulaLines;
  /// Formula id to its position in the database's formulas.
  std::unordered_map<std::string, std::int32_t> m_formulaPositions;
  /// One per enemy action, in table order.
  std::vector<RpgPendingRef> m_pendingSkills;
  /// One per troop member, in table order.
  std::vector<RpgPendingRef> m_pendingEnemies;
};

}  // namespace torvex::rpg
