// The scenario variables of the running scenario: one owner of the map,
// through which every write goes, so that its size stays within what a save
// slot holds (its reader refuses a slot of more than 100000 variables) and
// its byte count stays right when a load or a jump replaces the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/bind/store_cap.h"

namespace torvex {

/// FNV-1a 64-bit hash of a variable name.
struct ScenarioVarNameHash {
  std::size_t operator()(std::string_view name) const noexcept {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<std::size_t>(hash);
  }
};
/// Scenario variables: a missing name reads as 0.
using ScenarioVarMap = std::unordered_map<std::string, std::int32_t, ScenarioVarNameHash>;

class ScenarioVariables final {
 public:
  /// A slot holds the variables beside the snapshot marker and the
  /// engine's own resume records (up to 4097 of a choice list), within the
  /// 100000 its reader takes; the bytes are a name and 8 bytes per
  /// variable, as the slot writes them.
  static constexpr StoreCap kCap{"シナリオ変数", 95000, 4u << 20};

  ScenarioVariables() {
    m_map.max_load_factor(1.0f);
    m_map.rehash(8);
  }
  ScenarioVariables(const ScenarioVarMap& vars) { Replace(vars); }  // NOLINT: a map converts
  ScenarioVariables& operator=(const ScenarioVarMap& vars) {
    Replace(vars);
    return *this;
  }

  const ScenarioVarMap& Map() const { return m_map; }
  operator const ScenarioVarMap&() const { return m_map; }  // NOLINT: reads take the map
  ScenarioVarMap::const_iterator find(const std::string& name) const { return m_map.find(name); }
  ScenarioVarMap::const_iterator begin() const { return m_map.begin(); }
  ScenarioVarMap::const_iterator end() const { return m_map.end(); }
  std::size_t count(const std::string& name) const { return m_map.count(name); }
  std::int32_t at(const std::string& name) const { return m_map.at(name); }
  std::size_t size() const { return m_map.size(); }
  bool empty() const { return m_map.empty(); }
  std::size_t Bytes() const { return m_budget.Bytes(); }

  /// Stores a value; false (told, nothing stored) for a new name past the
  /// cap. A name already held always takes its new value.
  bool Set(const std::string& name, std::int32_t value);
  /// The engine's own resume records ("__resume." names, a few per
  /// command): stored even past the cap, which leaves room for them.
  void Record(const std::string& name, std::int32_t value);
  void Erase(const std::string& name);
  /// Erases the entries for which `doomed(name)` holds.
  template <typename Doomed>
  void EraseIf(Doomed doomed) {
    for (auto it = m_map.begin(); it != m_map.end();) {
      if (doomed(it->first)) {
        m_budget.Change(EntryBytes(it->first), 0);
        it = m_map.erase(it);
      } else {
        ++it;
      }
    }
  }
  /// Replaces the whole map (a load, a jump), counting its bytes again.
  void Replace(ScenarioVarMap vars);
  void clear() { Replace(ScenarioVarMap{}); }

 private:
  static std::size_t EntryBytes(const std::string& name) { return name.size() + 8; }

  ScenarioVarMap m_map;
  StoreBudget m_budget{kCap};
};

}  // namespace torvex
