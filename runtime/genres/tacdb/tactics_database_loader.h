// One loading pass of the tactics database: the five tables read, parsed
// and checked in list order, their required columns and usable rows
// settled, then the record builders in the order movetypes, terrains, unit
// types, battles, events and the skills' reach; then the formula list, the
// typed references, the checks across records and the settings of the RPG
// system table. The loader and the tables
// it owns live for the pass only; the database keeps records and problems.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/rpgdb/rpg_database_loader.h"
#include "runtime/genres/tables/table_schema.h"
#include "runtime/genres/tacdb/tactics_database.h"

namespace torvex::tac {

/// One tactics table; owns its parsed table, `view` points into it.
struct TacticsTableEntry {
  DataTable table;
  rpg::LoadedTable view;
  bool read = false;
};

/// Whether the schema declares the column with this kind.
bool ColumnDeclaredAs(const rpg::TableSchema& schema, const std::string& column, rpg::TableTypeKind kind);
/// A ref column, a list of refs, or a list of pairs whose first part is one.
bool IsRefColumn(const rpg::TableSchema& schema, const std::string& column);

class TacticsDatabaseLoader final {
 public:
  TacticsDatabaseLoader(TacticsDatabase* db, TableTextReader reader, const rpg::RpgDatabase* rpgDb)
      : m_db(db), m_reader(std::move(reader)), m_rpg(rpgDb) {}
  TacticsDatabaseLoader(const TacticsDatabaseLoader&) = delete;
  TacticsDatabaseLoader& operator=(const TacticsDatabaseLoader&) = delete;

  void Run();

  std::string FullTableName(const std::string& bareName) const;
  /// The name of an RPG table of the attached database ("rpg_skill" when the
  /// set reads the game's "rpg" tables); the set's own form without one.
  std::string RpgTableName(const std::string& bareName) const;
  /// Null unless the table was read and parsed.
  const rpg::LoadedTable* FindTable(const std::string& bareName) const;
  void AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                  const std::string& message);

 private:
  void ReadTable(const std::string& bareName);

  void ReadMovetypes();
  void ReadTerrains();
  void ReadUnitTypes();
  void ReadBattles();
  void ReadEvents();
  void ReadSkillRanges();

  void BuildFormulas();
  void CheckRefs();
  void Validate();
  void CheckUnitTypes();
  void CheckBattles();
  void CheckEvents();
  void CheckEventArgument(const std::string& tableName, const TacEvent& event);
  void CheckEventUnits(const std::string& tableName, const TacEvent& event);
  void CheckConditionNames(const std::string& tableName, std::int32_t line, const std::string& condition);
  void CheckTacticsFormulaNames();
  void CheckSystemSettings();
  /// Every read table's columns that no reader or check asked for, to the notes.
  void NoteUnaskedTableColumns();
  /// True without an RPG skill table, else whether the RPG knows the id.
  bool SkillExists(const std::string& skillId) const;
  /// Whether the read table declares the column a reference.
  bool DeclaredRef(const std::string& bareName, const std::string& column) const;
  /// For a ref type's (table, row), as ResolveTableRefs asks: 1 found or
  /// not read, 0 read without the row, -1 no table of the set.
  std::int32_t RowExists(const std::string& tableName, const std::string& rowName) const;

  /// At the row's line and column, unless the column is declared `kind`.
  void ReportUnlessDeclared(const rpg::LoadedTable& loaded, int row, const std::string& column,
                            rpg::TableTypeKind kind, const std::string& message);

  TacticsDatabase* m_db;
  TableTextReader m_reader;
  const rpg::RpgDatabase* m_rpg;
  std::unordered_map<std::string, TacticsTableEntry> m_tables;
};

}  // namespace torvex::tac
