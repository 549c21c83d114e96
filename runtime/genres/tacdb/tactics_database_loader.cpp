/*
 * Runs one load in fixed stages, from raw tables to checked records. ReadTable parses each table
 * into m_tables, and the later stages reach those entries through FindTable, which hides tables
 * that could not be read. Problems gather in the database rather than stopping the pass, so one
 * bad table does not keep the others from loading. The schema helpers tell which columns have a
 * declared type, so that the hand-written checks can stay silent where a typed check applies.
 */
#include "runtime/genres/tacdb/tactics_database_loader.h"

#include "runtime/genres/tables/table_cells.h"

namespace torvex::tac {

// A column the schema does not declare gives false, the same as one declared with another kind.
bool ColumnDeclaredAs(const rpg::TableSchema& schema, const std::string& column, rpg::TableTypeKind kind) {
  const rpg::TableSchemaColumn* declared = rpg::FindSchemaColumn(schema, column);
  return declared != nullptr && declared->type.kind == kind;
}

bool IsRefColumn(const rpg::TableSchema& schema, const std::string& column) {
  using rpg::TableTypeKind;
  const rpg::TableSchemaColumn* declared = rpg::FindSchemaColumn(schema, column);
  if (declared == nullptr) return false;
  const rpg::TableColumnType& type = declared->type;
  if (type.kind == TableTypeKind::Ref) return true;
  // A pair counts only inside a list; a column that is itself a pair is not treated as a
  // reference.
  if (type.kind != TableTypeKind::List || type.elements.empty()) return false;
  const rpg::TableColumnType& element = type.elements[0];
  if (element.kind == TableTypeKind::Ref) return true;
  // Only the first part of the pair is looked at, so a list of (number, ref) pairs gives false.
  return element.kind == TableTypeKind::Pair && !element.elements.empty() &&
         element.elements[0].kind == TableTypeKind::Ref;
}

void TacticsDatabaseLoader::Run() {
  for (const std::string& bareName : TacticsTableList()) ReadTable(bareName);
  // Terrains look movetypes up; the skills' reach comes from the RPG side.
  ReadMovetypes();
  // Needs the movetypes read above, so these two calls cannot change places.
  ReadTerrains();
  ReadUnitTypes();
  ReadBattles();
  ReadEvents();
  ReadSkillRanges();
  // Validation asks the formula list for names; references are reported
  // before it so that a declared column is reported once.
  BuildFormulas();
  CheckRefs();
  Validate();
  CheckSystemSettings();
  // Must stay last: a column counts as unasked only once the readers and checks above have had
  // their chance to ask for it.
  NoteUnaskedTableColumns();
}

void TacticsDatabaseLoader::NoteUnaskedTableColumns() {
  for (const std::string& bareName : TacticsTableList()) {
    // The findings go to the notes, so they do not raise the problem count that the load returns.
    if (const rpg::LoadedTable* loaded = FindTable(bareName)) rpg::NoteUnaskedColumns(*loaded, {}, &m_db->notes);
  }
}

std::string TacticsDatabaseLoader::FullTableName(const std::string& bareName) const {
  return m_db->set_name + "_" + bareName;
}

std::string TacticsDatabaseLoader::RpgTableName(const std::string& bareName) const {
  // With an attached database named "rpg" the skill table is "rpg_skill", even when the tactics
  // set has another name. The set's own name is used when there is no database or its name is
  // empty.
  const std::string& owner = m_rpg != nullptr && !m_rpg->name.empty() ? m_rpg->name : m_db->set_name;
  return owner + "_" + bareName;
}

const rpg::LoadedTable* TacticsDatabaseLoader::FindTable(const std::string& bareName) const {
  const auto it = m_tables.find(bareName);
  // An entry also exists for a table that failed to read, so finding the key is not enough and the
  // read flag decides.
  return it == m_tables.end() || !it->second.read ? nullptr : &it->second.view;
}

void TacticsDatabaseLoader::AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                                       const std::string& message) {
  m_db->problems.push_back(TableProblem{table, line, column, message});
}

void TacticsDatabaseLoader::ReportUnlessDeclared(const rpg::LoadedTable& loaded, int row, const std::string& column,
                                                 rpg::TableTypeKind kind, const std::string& message) {
  if (ColumnDeclaredAs(loaded.schema, column, kind)) return;
  AddProblem(loaded.table->Name(), loaded.table->RowLine(row), column, message);
}

void TacticsDatabaseLoader::ReadTable(const std::string& bareName) {
  const std::string stem = FullTableName(bareName);
  // The map keeps its elements in place when it grows, so this reference, and the view's pointer
  // to the table inside the entry, stay valid while further tables are added.
  TacticsTableEntry& entry = m_tables[bareName];
  entry.read = false;
  std::string problem;
  if (!rpg::ReadDatabaseTable(m_reader, stem, &entry.table, &problem)) {
    AddProblem(stem, 0, "", problem);
    return;
  }
  // Set before the column check, so a table that lacks a required column still counts as read and
  // FindTable returns it.
  entry.read = true;
  const DataTable& table = entry.table;
  rpg::LoadedTable& loaded = entry.view;
  // Starts from an empty view so that nothing from an earlier read of the same entry remains
  // before the table is attached and checked.
  loaded = rpg::LoadedTable();
  loaded.table = &table;

  rpg::CheckLoadedTable(stem, TacticsRequiredColumns(bareName), &loaded, &m_db->problems);
}

}  // namespace torvex::tac
