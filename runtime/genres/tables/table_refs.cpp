/*
 * Finds the references in table cells that lead to no row or to no table. ResolveTableRefs passes
 * over columns whose type holds no reference and gives the cells of the others to CollectCellRefs,
 * which walks type and text together. Failures come back in two lists, missing row names and
 * missing tables, because the two are reported at different lines. What exists is known only
 * through the lookup function.
 */
#include "runtime/genres/tables/table_refs.h"

#include <algorithm>
#include <unordered_set>

#include "platform/text.h"
#include "runtime/genres/tables/table_cells.h"

namespace torvex::rpg {
namespace {

// Every table of every reference in the type, depth first from the last
// element pushed, so a pair names its second part's tables first.
std::string RefTablesOfType(const TableColumnType& type) {
  std::string joined;
  std::vector<const TableColumnType*> stack{&type};
  while (!stack.empty()) {
    const TableColumnType* top = stack.back();
    stack.pop_back();
    if (top->kind == TableTypeKind::Ref) {
      for (const std::string& name : top->tables) {
        if (!joined.empty()) joined += "・";
        joined += name;
      }
    }
    for (const TableColumnType& element : top->elements) stack.push_back(&element);
  }
  return joined;
}

}  // namespace

bool TypeHasRef(const TableColumnType& type) {
  if (type.kind == TableTypeKind::Ref) return true;
  return std::any_of(type.elements.begin(), type.elements.end(),
                     [](const TableColumnType& element) { return TypeHasRef(element); });
}

void CollectCellRefs(const TableColumnType& type, const std::string& cell, const TableRefLookup& lookup,
                     std::vector<std::string>* missingRows, std::vector<std::string>* missingTables) {
  const std::string text = Trim(cell);
  if (text.empty()) return;
  switch (type.kind) {
    case TableTypeKind::Ref: {
      std::vector<std::string> absent;
      for (const std::string& table : type.tables) {
        // Calling an empty std::function throws, so a lookup that is not set answers -1 here, as
        // if the table did not exist.
        const std::int32_t answer = lookup ? lookup(table, text) : -1;
        // One table that has the row is enough; absent tables noted before it are then forgotten.
        if (answer > 0) return;
        if (answer < 0) absent.push_back(table);
      }
      // Tables are blamed only when all of them are absent. For ref(a|b) with a absent and b
      // answering 0, the row name is reported instead. The empty() test sends a reference without
      // tables to the row list too, where 0 == 0 would otherwise match.
      if (!absent.empty() && absent.size() == type.tables.size()) {
        missingTables->insert(missingTables->end(), absent.begin(), absent.end());
      } else {
        missingRows->push_back(text);
      }
      return;
    }
    case TableTypeKind::List:
      if (type.elements.empty()) return;
      for (const std::string& piece : SplitCellList(text)) {
        CollectCellRefs(type.elements[0], piece, lookup, missingRows, missingTables);
      }
      return;
    case TableTypeKind::Pair: {
      std::string name;
      std::string value;
      // A pair without ':' is left alone here because ParseTypedCell already reports its form.
      if (type.elements.size() < 2 || !SplitNameValue(text, &name, &value)) return;
      CollectCellRefs(type.elements[0], name, lookup, missingRows, missingTables);
      CollectCellRefs(type.elements[1], value, lookup, missingRows, missingTables);
      return;
    }
    default:
      return;
  }
}

void ResolveTableRefs(const TableSchema& schema, const DataTable& table, const TableRefLookup& lookup,
                      std::vector<TableProblem>* problems) {
  const int columns = std::min(schema.ColumnCount(), table.ColumnCount());
  for (int column = 0; column < columns; ++column) {
    const TableSchemaColumn& declared = *schema.ColumnAt(column);
    if (!TypeHasRef(declared.type)) continue;
    // Names every table in the column's type, not just those of the reference that failed:
    // pair(ref(a),ref(b)) gives "b・a" for a fault on either side.
    const std::string tables = RefTablesOfType(declared.type);
    // Lives for one column: a missing table met in a hundred rows gives one problem, and another
    // column naming the same table reports it again.
    std::unordered_set<std::string> reported;
    for (int row = 0; row < table.RowCount(); ++row) {
      std::vector<std::string> missing_rows;
      std::vector<std::string> missing_tables;
      CollectCellRefs(declared.type, table.GetText(row, column), lookup, &missing_rows, &missing_tables);
      for (const std::string& name : missing_tables) {
        if (!reported.insert(name).second) continue;
        problems->push_back(TableProblem{table.Name(), table.HeaderLine(), declared.name,
                                         "参照先の表 '" + name + "' がありません"});
      }
      for (const std::string& name : missing_rows) {
        problems->push_back(TableProblem{table.Name(), table.RowLine(row), declared.name,
                                         "参照先の行がありません（" + tables + " に '" + name + "' が無い）"});
      }
    }
  }
}

}  // namespace torvex::rpg
