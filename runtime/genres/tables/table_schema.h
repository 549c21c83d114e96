// Typed columns of the genre databases' tables. Every header cell of a
// DataTable is "name:type"; the type is a small language (int and float
// ranges, references to other tables, lists, name:value pairs, word sets,
// formulas, a trailing '!' for a required column). A schema only decides
// which cells are reported, and with which words; it never changes a cell.
// Every fault of a loading pass is one TableProblem, in the order found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"

namespace torvex::rpg {

enum class TableTypeKind : std::int32_t {
  String = 0,
  Integer = 1,
  Number = 2,
  Bool = 3,
  Ref = 4,
  List = 5,
  Pair = 6,
  Enum = 7,
  Formula = 8,
};

struct TableColumnType {
  TableTypeKind kind = TableTypeKind::String;
  /// Only Integer and Number carry a range; both bounds are inclusive.
  bool hasRange = false;
  double low = 0.0;
  double high = 0.0;
  /// Ref: the tables a value may name, as written, in written order.
  std::vector<std::string> tables;
  /// Enum: the allowed words, as written, in written order.
  std::vector<std::string> words;
  /// List: the element type; Pair: the types before and after the ':'.
  std::vector<TableColumnType> elements;
  /// Formula: compiled in the sim dialect ("formula(sim)").
  bool simDialect = false;
};

struct TableSchemaColumn {
  std::string name;
  /// As the DataTable keeps it; quoted in messages.
  std::string typeText;
  /// The default (String) when the type text is unreadable.
  TableColumnType type;
  /// The type text ends in '!': no empty cells, and a required first
  /// column is a key column.
  bool required = false;
};

/// One column per DataTable column, in header order.
struct TableSchema {
  std::vector<TableSchemaColumn> columns;

  int ColumnCount() const { return static_cast<int>(columns.size()); }
  /// Null when i is out of range.
  const TableSchemaColumn* ColumnAt(int i) const;
};

struct TableProblem {
  /// The table's name without ".txt".
  std::string table;
  /// Source line; 0 or less means none.
  std::int32_t line = 0;
  /// Empty means none.
  std::string column;
  std::string message;

  /// "<table>.txt <line> 行目 <column> 列: <message>", the line and the
  /// column parts left out when there are none.
  std::string Format() const;
};

/// Reads one whole type text. On failure the type is the default and the
/// error holds the first fault (a byte position " 字目" where one applies);
/// `required` follows the trailing '!' either way.
bool ParseColumnTypeText(const std::string& text, TableColumnType* type, bool* required, std::string* error);

/// Rebuilds the schema from the table's columns; one problem at the header
/// line for every unreadable type, whose column then checks as String but
/// keeps its required mark. True when every type was readable.
bool ReadTableSchema(TableSchema* schema, const DataTable& table, std::vector<TableProblem>* problems);

/// The first column with exactly that name (bytes compared); null when none.
const TableSchemaColumn* FindSchemaColumn(const TableSchema& schema, const std::string& name);

/// The first column holds the row names; it is a key column when it is
/// required or named "id" in any letter case.
bool SchemaHasKeyColumn(const TableSchema& schema);

}  // namespace torvex::rpg
