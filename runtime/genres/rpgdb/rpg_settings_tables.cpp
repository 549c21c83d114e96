// The four settings tables of the RPG database (system, param, formula,
// term) with their built-in defaults, and the test that no formula calls
// itself through "f." names.
#include <unordered_map>

#include "runtime/genres/rpgdb/rpg_database_loader.h"

namespace torvex::rpg {
namespace {

constexpr std::size_t kRpgMaxParams = 16;
constexpr std::int32_t kRpgDefaultParamMax = 9999;

}  // namespace

void RpgDatabaseLoader::ReadSystem() {
  const LoadedTable* loaded = FindTable("system");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    m_db->system[loaded->table->GetTrimmedText(row, 0)] = loaded->TextOr(row, "value", "");
  }
}

void RpgDatabaseLoader::ReadParams() {
  const LoadedTable* loaded = FindTable("param");
  if (loaded != nullptr) {
    for (const std::int32_t row : loaded->rows) {
      if (m_db->params.size() >= kRpgMaxParams) {
        AddProblem(loaded->table->Name(), loaded->table->RowLine(row), "id",
                   "能力値は " + std::to_string(kRpgMaxParams) + " までです（この行は使いません）");
        continue;
      }
      RpgParamDef param;
      param.id = loaded->table->GetTrimmedText(row, 0);
      param.name = loaded->TextOr(row, "name", param.id);
      param.short_name = loaded->TextOr(row, "short", param.name);
      param.max = loaded->IntOr(row, "max", kRpgDefaultParamMax);
      m_db->params.push_back(std::move(param));
    }
  }
  // The defaults stand in for a whole table only, never beside its rows.
  if (!m_db->params.empty()) return;
  for (const std::string& id : DefaultParamIds()) m_db->params.push_back(RpgParamDef{id, id, id, kRpgDefaultParamMax});
}

void RpgDatabaseLoader::ReadFormulas() {
  if (const LoadedTable* loaded = FindTable("formula")) {
    for (const std::int32_t row : loaded->rows) {
      RpgFormulaDef def;
      def.id = loaded->table->GetTrimmedText(row, 0);
      def.note = loaded->TextOr(row, "note", "");
      ReadFormulaCell(*loaded, row, "expr", loaded->RawText(row, "expr"), &def.formula, false);
      m_formulaLines[def.id] = loaded->table->RowLine(row);
      m_formulaPositions[def.id] = static_cast<std::int32_t>(m_db->formulas.size());
      m_db->formulas.push_back(std::move(def));
    }
  }
  // A table row of a built-in id replaces it, even one with an empty expr.
  for (const auto& [id, text] : DefaultRpgFormulas()) {
    if (m_formulaPositions.contains(id)) continue;
    RpgFormulaDef def;
    def.id = id;
    def.note = "default";
    if (!DefaultRpgFormulaSet().CopyTo(text, &m_db->formula_names, &def.formula)) {
      std::string error;
      def.formula.Compile(text, &m_db->formula_names, &error, static_cast<int>(FormulaDialect::Rpg));
    }
    m_formulaPositions[id] = static_cast<std::int32_t>(m_db->formulas.size());
    m_db->formulas.push_back(std::move(def));
  }
}

void RpgDatabaseLoader::ReadTerms() {
  const LoadedTable* loaded = FindTable("term");
  if (loaded == nullptr) return;
  for (const std::int32_t row : loaded->rows) {
    m_db->terms[loaded->table->GetTrimmedText(row, 0)] = loaded->RawText(row, "text");
  }
}

void RpgDatabaseLoader::CheckFormulaCycles() {
  enum class Mark { Unvisited, OnPath, Done };
  std::unordered_map<std::string, Mark> marks;
  const std::string formulaTable = FullTableName("formula");

  // Depth first over the "f." names, with the path on the heap: a table
  // may chain any number of formulas. A cycle is reported once, at the
  // first of its formulas that the walk entered.
  struct Step {
    std::string id;
    const RpgFormula* formula;
    std::size_t next = 0;
  };
  std::vector<Step> path;
  const auto enter = [&](const std::string& id) {
    Mark& mark = marks[id];
    if (mark == Mark::Done) return;
    if (mark == Mark::OnPath) {
      std::size_t from = 0;
      while (path[from].id != id) ++from;
      std::string chain;
      for (std::size_t i = from; i < path.size(); ++i) chain += path[i].id + " → ";
      chain += id;
      const auto line = m_formulaLines.find(id);
      AddProblem(formulaTable, line == m_formulaLines.end() ? 0 : line->second, "expr",
                 "式が自分を呼んでいます（" + chain + "）");
      return;
    }
    // A name of no formula is the name test's to report.
    const RpgFormulaDef* def = m_db->FindFormula(id);
    if (def == nullptr) return;
    mark = Mark::OnPath;
    path.push_back(Step{id, &def->formula});
  };
  for (const RpgFormulaDef& start : m_db->formulas) {
    enter(start.id);
    while (!path.empty()) {
      Step& top = path.back();
      if (top.next >= top.formula->usedNames.size()) {
        marks[top.id] = Mark::Done;
        path.pop_back();
        continue;
      }
      const std::string& used = StringAtOrEmpty(m_db->formula_names.names, top.formula->usedNames[top.next++]);
      if (used.size() > 2 && used.compare(0, 2, "f.") == 0) enter(used.substr(2));
    }
  }
}

}  // namespace torvex::rpg
