// Variable snapshots: scenario variables remembered under "script *label"
// keys, for the game (cleared by a new game) and across playthroughs.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "runtime/scenario/scenario_engine.h"

namespace torvex {

struct VarSnapshotStore {
  std::map<std::string, ScenarioVarMap> table;
  /// Keys at which the scenario engine takes snapshots.
  std::set<std::string> snapPoints;
  /// The global store is consulted only while set.
  bool enabled = false;
  bool changed = false;
  bool loaded = false;
  /// Fills the table on the first LoadOnce; may be empty.
  std::function<void(VarSnapshotStore&)> loader;

  /// The snapshot under the key, or null.
  const ScenarioVarMap* Find(const std::string& key) const;
  /// Runs the loader once; later calls do nothing.
  static void LoadOnce(VarSnapshotStore& store);
  /// Removes a snapshot; false when absent.
  static bool Erase(VarSnapshotStore& store, const std::string& name);
  /// Empties the table (the changed flag makes the saver write it again).
  static void Clear(VarSnapshotStore& store);
};

/// The game's snapshot store and the store kept across playthroughs.
VarSnapshotStore& GetVarSnapStore();
VarSnapshotStore& GetVarSnapGlobalStore();

/// "script *label": separators turned into `/`, the label's `*` removed.
std::string MakeSnapPointKey(const std::string& script, const std::string& label);

}  // namespace torvex
