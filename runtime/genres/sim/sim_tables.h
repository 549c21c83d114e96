// A sim definition written as seven typed tables, table/<prefix>_simsetting
// to table/<prefix>_simending. The loader does not read the sim data itself:
// it turns every row into lines of the data file's text form, remembers
// where each line came from, parses the text with the data-file reader and
// traces every fault back to a table cell, so an author sees problems per
// cell. Everything it builds lives for one call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/genres/sim/sim_data.h"
#include "runtime/genres/tables/table_schema.h"

namespace torvex::sim {

/// Where one generated line came from.
struct SimTableOrigin {
  /// The table file's name: the prefix, "_" and the table name.
  std::string table;
  /// The row's 1-based line in the table file.
  std::int32_t line = 0;
  std::string column;
};

/// The generated text (lines ended by a line feed) and one origin per line.
struct SimTableText {
  std::string text;
  std::vector<SimTableOrigin> origins;

  void AppendLine(const std::string& line, SimTableOrigin origin);
  /// The origin of 1-based line n; null outside the text.
  const SimTableOrigin* OriginOfLine(int n) const;
};

/// Reads a data file by its path ("table/<file>"), false when it cannot.
using SimTableReader = std::function<bool(const std::string& path, std::string* text)>;

/// True for "table:" and a non-empty rest of ASCII letters, digits and '_';
/// the rest goes to `prefix`.
bool IsSimTableName(const std::string& name, std::string* prefix);

/// The seven table names, in the order they are read.
const std::vector<std::string>& SimTableNames();
/// The columns a table must have; empty for a name that is not a sim table.
std::vector<std::string> SimTableRequiredColumns(const std::string& table);

/// 1 true yes on / 0 false no off, trimmed, in any ASCII case; false for
/// anything else.
bool ParseSimBool(const std::string& text, bool* value);

/// The line number of a data-file line error ("設定ファイル N 行目: ...")
/// with the message after " 行目: "; otherwise 0 and the whole error.
int ParseSimLineError(const std::string& error, std::string* message);

/// Loads the tables of `prefix` through `reader` (none: every table is
/// missing). `data` is reset, and receives the definition, with the turn
/// extended calendar and formula dialect v2 set, only when no problem was added.
/// Problems are appended to `problems`; with `notes`, the columns of the
/// settings table beside `id` and `value`, which nothing reads, are noted
/// there (one note, no problem).
bool LoadSimTables(const std::string& prefix, const SimTableReader& reader, SimData* data,
                   std::vector<rpg::TableProblem>* problems, std::vector<rpg::TableProblem>* notes = nullptr);

}  // namespace torvex::sim
