// Fuzz entry of the RPG database: the input cut at every line "%%" gives
// the tables in loading order (system, param, exp, formula, ...); an input
// without such a line is one table, the one its first byte picks, and the
// others are absent. The load must count every problem it lists and keep
// the defaults it promises.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "genres/fuzz/table_pieces.h"

namespace {

// The table paths the loader asks for, each with its place in the loading
// order; built at the first input so that no input pays for the names.
const std::unordered_map<std::string, std::size_t>& RpgFuzzTablePaths() {
  static const std::unordered_map<std::string, std::size_t> paths = [] {
    std::unordered_map<std::string, std::size_t> built;
    const std::vector<std::string>& tables = torvex::rpg::RpgTableList();
    for (std::size_t i = 0; i < tables.size(); ++i) built.emplace("table/fz_" + tables[i], i);
    return built;
  }();
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> pieces = torvex::testing::SplitAtTableMarks(text);
  const std::unordered_map<std::string, std::size_t>& paths = RpgFuzzTablePaths();
  const std::size_t alone = size == 0 ? 0 : data[0] % paths.size();
  const TableTextReader reader = [&](const std::string& path, std::string* out, std::string*) {
    const auto found = paths.find(path);
    if (found == paths.end()) return false;
    const std::size_t i = found->second;
    if (pieces.size() == 1) {
      if (i != alone) return false;
      *out = pieces[0];
      return true;
    }
    if (i >= pieces.size()) return false;
    *out = pieces[i];
    return true;
  };
  RpgDatabase db;
  const std::int32_t count = db.Load("fz", reader);
  if (!db.loaded || count != static_cast<std::int32_t>(db.problems.size())) __builtin_trap();
  if (db.params.empty() || db.params.size() > 16 || db.formulas.size() < 8) __builtin_trap();
  for (const TableProblem& problem : db.problems) {
    if (problem.message.empty() || problem.Format().empty()) __builtin_trap();
  }
  return 0;
}
