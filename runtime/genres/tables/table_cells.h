// The cells of a typed table checked against its schema, and the repeated
// names of its first column. Both only report; no cell changes and no row
// goes. The two splitters are also how the table readers take list and
// pair cells apart, so what is checked and what is read agree.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/tables/data_table.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::rpg {

/// Every cell of the columns both the schema and the table have, row by
/// row, left to right; then the repeated names when the first column is a
/// key column.
void ValidateTableCells(const TableSchema& schema, const DataTable& table, std::vector<TableProblem>* problems);

/// One cell, trimmed: empty fails only in a required column. A column
/// outside the schema passes.
bool CheckTableCell(const TableSchema& schema, const DataTable& table, int row, int column, std::string* message);

/// A text against a type; false with the message of the first fault.
bool ParseTypedCell(const TableColumnType& type, const std::string& text, std::string* message);

bool CheckCellRange(const TableColumnType& type, double value, std::string* message);

/// "low..high", each bound in its shortest exact form.
std::string FormatTableRange(const TableColumnType& type);

/// The trimmed text cut at every ';', each piece trimmed, empty pieces
/// kept; an empty list for a blank text.
std::vector<std::string> SplitCellList(const std::string& text);

/// Split at the first ':' (later ones stay in the value), both parts
/// trimmed. Without a ':' the name is the trimmed text and the result false.
bool SplitNameValue(const std::string& text, std::string* name, std::string* value);

/// One problem for every row whose trimmed first cell repeats an earlier
/// row's, naming the first row's line; names are compared byte for byte.
void CheckDuplicateRowNames(const TableSchema& schema, const DataTable& table, std::vector<TableProblem>* problems);

}  // namespace torvex::rpg
