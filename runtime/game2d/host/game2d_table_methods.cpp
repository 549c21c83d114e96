// The Table methods: read access for scripts to the typed tables of the
// host's table cache (load, rowCount, columnCount, findRow, getInt,
// getFloat, getStr). They need no running game, only the cache's data text
// source. Every call succeeds; a table that cannot be loaded answers 0, -1
// or the empty text and logs one line, on every call, since a failed load
// is not kept.
#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_commands.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/tables/data_table.h"

namespace torvex {
namespace {

using TableMethodValue = Game2DScriptBinding::Value;

void TableMethodLog(const char* method, const std::string& text) { Game2DLog(std::string(method) + ": " + text); }

// The stored table, else loaded; null (logged) when it cannot be loaded.
const DataTable* FindOrLoadScriptTable(const char* method, const std::string& name) {
  DataTableCache& cache = Game2DHost::Instance().Tables();
  if (const DataTable* table = cache.Find(name)) return table;
  std::string error;
  if (const DataTable* table = cache.Load(name, &error)) return table;
  TableMethodLog(method, "表を読めません: " + name + (error.empty() ? std::string() : " " + error));
  return nullptr;
}

// A row or column argument: a number (also a text that reads whole as one)
// is an index, any other text the key `find` looks up; -1 when missing.
template <typename Find>
int TableMethodPlace(const std::vector<TableMethodValue>& args, std::size_t i, Find find) {
  if (i >= args.size()) return -1;
  TableMethodValue value = args[i];
  if (value.isString) {
    value = Game2DScriptBinding::ValueFromText(value.text, false);
    if (value.isString) return find(value.text);
  }
  return std::isfinite(value.number) ? ClampToInt32(value.number) : -1;
}

struct TableCellPlace {
  const DataTable* table = nullptr;
  int row = -1;
  int column = -1;
};

// The table and the cell the arguments name; false when there is no table
// or no such cell.
bool ResolveTableCellArgs(const char* method, const std::vector<TableMethodValue>& args, TableCellPlace* place) {
  place->table = FindOrLoadScriptTable(method, HostArgText(args, 0));
  const DataTable* table = place->table;
  if (table == nullptr) return false;
  place->row = TableMethodPlace(args, 1, [table](const std::string& key) { return table->RowIndex(key); });
  place->column = TableMethodPlace(args, 2, [table](const std::string& name) { return table->ColumnIndex(name); });
  return place->row >= 0 && place->row < table->RowCount() && place->column >= 0 &&
         place->column < table->ColumnCount();
}

bool TableLoadMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  std::string error;
  const bool loaded = Game2DHost::Instance().Tables().Load(HostArgText(args, 0), &error) != nullptr;
  if (!loaded) TableMethodLog("Table.load", error);
  out = TableMethodValue::Number(loaded ? 1 : 0);
  return true;
}

bool TableRowCountMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  const DataTable* table = FindOrLoadScriptTable("Table.rowCount", HostArgText(args, 0));
  out = TableMethodValue::Number(table != nullptr ? table->RowCount() : 0);
  return true;
}

bool TableColumnCountMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  const DataTable* table = FindOrLoadScriptTable("Table.columnCount", HostArgText(args, 0));
  out = TableMethodValue::Number(table != nullptr ? table->ColumnCount() : 0);
  return true;
}

// The key is always a text: a number argument as it prints.
bool TableFindRowMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  const DataTable* table = FindOrLoadScriptTable("Table.findRow", HostArgText(args, 0));
  out = TableMethodValue::Number(table != nullptr ? table->RowIndex(HostArgText(args, 1)) : -1);
  return true;
}

bool TableGetIntMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  TableCellPlace place;
  const bool found = ResolveTableCellArgs("Table.getInt", args, &place);
  out = TableMethodValue::Number(found ? place.table->GetInt(place.row, place.column, 0) : 0);
  return true;
}

bool TableGetFloatMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  TableCellPlace place;
  const bool found = ResolveTableCellArgs("Table.getFloat", args, &place);
  out = TableMethodValue::Number(found ? place.table->GetNumber(place.row, place.column, 0) : 0);
  return true;
}

bool TableGetStrMethod(const std::string& /*fullName*/, const std::vector<TableMethodValue>& args, TableMethodValue& out) {
  TableCellPlace place;
  const bool found = ResolveTableCellArgs("Table.getStr", args, &place);
  out = TableMethodValue::Text(found ? place.table->GetText(place.row, place.column) : std::string());
  return true;
}

}  // namespace

void AddGame2DTableRows(Game2DScriptBinding::Registry& registry) {
  // args: name: text; answer: 1 or 0; does: loads the data table of the name (at once when loaded already); a
  //   failure is logged
  registry.Insert("Table.load", &TableLoadMethod);
  // args: name: text; answer: number; does: how many rows the table has (loading it first), 0 without it
  registry.Insert("Table.rowCount", &TableRowCountMethod);
  // args: name: text; answer: number; does: how many columns the table has, 0 without it
  registry.Insert("Table.columnCount", &TableColumnCountMethod);
  // args: name: text, key: text = ""; answer: number; does: the index of the row with the key, -1 when none
  registry.Insert("Table.findRow", &TableFindRowMethod);
  // args: name: text, row: int or key, column: int or name; answer: number; does: the cell as a whole number, 0
  //   when there is none
  registry.Insert("Table.getInt", &TableGetIntMethod);
  // args: name: text, row: int or key, column: int or name; answer: number; does: the cell as a number, 0 when
  //   there is none
  registry.Insert("Table.getFloat", &TableGetFloatMethod);
  // args: name: text, row: int or key, column: int or name; answer: text; does: the cell as written, empty when
  //   there is none
  registry.Insert("Table.getStr", &TableGetStrMethod);
}

}  // namespace torvex
