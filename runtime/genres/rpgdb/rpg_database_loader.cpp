#include "runtime/genres/rpgdb/rpg_database_loader.h"

namespace torvex::rpg {

void RpgDatabaseLoader::AddProblem(const std::string& table, std::int32_t line, const std::string& column,
                                   const std::string& message) {
  m_problems->push_back(TableProblem{table, line, column, message});
}

void RpgDatabaseLoader::ReportUnknownWord(const LoadedTable& loaded, int row, const std::string& column,
                                          const std::string& text) {
  const TableSchemaColumn* declared = FindSchemaColumn(loaded.schema, column);
  if (declared != nullptr && declared->type.kind == TableTypeKind::Enum) return;
  AddProblem(loaded.table->Name(), loaded.table->RowLine(row), column, "決まった言葉ではありません（'" + text + "'）");
}

}  // namespace torvex::rpg
