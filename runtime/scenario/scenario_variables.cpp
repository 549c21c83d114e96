/*
 * Changes the variable map and reports the bytes of added, removed or replaced entries to the
 * budget, so that its count follows the map.
 */
#include "runtime/scenario/scenario_variables.h"

#include <utility>

namespace torvex {

bool ScenarioVariables::Set(const std::string& name, std::int32_t value) {
  const auto it = m_map.find(name);
  if (it != m_map.end()) {
    it->second = value;
    return true;
  }
  // Asked before the insert, so a refused name leaves the map as it was.
  if (!m_budget.AdmitName(m_map.size(), false, EntryBytes(name))) return false;
  m_map.emplace(name, value);
  return true;
}

void ScenarioVariables::Record(const std::string& name, std::int32_t value) {
  const auto [it, added] = m_map.insert_or_assign(name, value);
  // Overwriting a value changes no bytes.
  if (added) m_budget.Change(0, EntryBytes(it->first));
}

void ScenarioVariables::Erase(const std::string& name) {
  if (m_map.erase(name) > 0) m_budget.Change(EntryBytes(name), 0);
}

void ScenarioVariables::Replace(ScenarioVarMap vars) {
  // No admission is asked here: the new map is taken whole.
  m_map = std::move(vars);
  m_budget.Reset();
  std::size_t bytes = 0;
  for (const auto& entry : m_map) bytes += EntryBytes(entry.first);
  m_budget.Change(0, bytes);
}

}  // namespace torvex
