// Variable snapshots: scenario variables remembered under "script *label"
// keys, for the game (cleared by a new game) and across playthroughs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/bind/store_cap.h"
#include "runtime/save/system/system_save_budget.h"
#include "runtime/scenario/scenario_engine.h"

namespace torvex {

/// Snapshots one store keeps (a save may carry more slots; the oldest go).
constexpr std::size_t kMaxStoreSnapshots = 256;
/// A store's snapshots and the bytes they take in the TVG1 blob, which the
/// system save keeps for the store across playthroughs: past either the
/// oldest go, and a snapshot larger than the whole is refused.
inline constexpr StoreCap kVarSnapCap{"変数の控え", kMaxStoreSnapshots, kSaveVarSnapBytes};

struct VarSnapshotStore {
  std::map<std::string, ScenarioVarMap> table;
  /// Sequence of each snapshot (higher is newer).
  std::map<std::string, std::uint64_t> sequences;
  /// Sum of the variable counts of all snapshots.
  std::size_t total = 0;
  /// At most the bytes the snapshots take in the TVG1 blob.
  std::size_t bytes = 0;
  std::uint64_t counter = 0;
  /// Keys at which the scenario engine takes snapshots.
  std::set<std::string> snapPoints;
  /// The global store is consulted only while set.
  bool enabled = false;
  bool changed = false;
  bool loaded = false;
  /// The loader's bytes did not parse: the stored copy is never written
  /// over in this run.
  bool unreadable = false;
  /// Answers the bytes of the "VarSnapGlobal" section on the first
  /// LoadOnce (installed by the system save); may be empty.
  std::function<bool(std::vector<std::uint8_t>*)> loader;
  /// Writes a blob into the "VarSnapGlobal" section; true on success.
  std::function<bool(const std::vector<std::uint8_t>&)> saver;

  /// The snapshot under the key, or null.
  const ScenarioVarMap* Find(const std::string& key) const;
  /// Once: parses the loader's blob and takes its snapshots when both
  /// succeed; a failed load keeps the store and is not retried.
  static void LoadOnce(VarSnapshotStore& store);
  /// Removes a snapshot; false when absent.
  static bool Erase(VarSnapshotStore& store, const std::string& name);
  /// Empties the table (the changed flag makes the saver write it again).
  static void Clear(VarSnapshotStore& store);
  /// Copies the eligible variables under the name; false without change
  /// for a bad name, more than 4096 eligible variables or a snapshot larger
  /// than the system save keeps (kSaveVarSnapBytes).
  static bool Put(VarSnapshotStore& store, const std::string& name, const ScenarioVarMap& vars);
  /// Stores a snapshot with its sequence set and evicts the oldest others
  /// past kMaxStoreSnapshots snapshots, 32768 variables or kSaveVarSnapBytes
  /// of blob.
  static void Insert(VarSnapshotStore& store, const std::string& name, ScenarioVarMap vars, std::uint64_t sequence);
};

/// A name 1..200 bytes without control bytes or 0x7F.
bool IsValidSnapshotName(const std::string& name);
/// Not empty, at most 255 bytes, not beginning with two underscores.
bool IsSnapshotVariableName(const std::string& name);

/// Moves the `__vsnap#` entries of a loaded variable map into the store;
/// true when the store was rebuilt or cleared.
bool ExtractVarSnapshots(VarSnapshotStore& store, ScenarioVarMap& vars, bool clear_when_absent);

/// Parses a "TVG1" blob into the store (cleared first, and on failure).
bool ParseVarSnapBlob(const std::vector<std::uint8_t>& blob, VarSnapshotStore& store);
/// The "TVG1" blob of the store, snapshots oldest first; changes nothing.
std::vector<std::uint8_t> SerializeVarSnapStore(const VarSnapshotStore& store);
/// When the store changed and has a saver: hands it the blob and clears the
/// changed flag on success. False when nothing was written (always while
/// the stored copy could not be read).
bool FlushGlobalVarSnapStore(VarSnapshotStore& store);

/// The game's snapshot store and the store kept across playthroughs.
VarSnapshotStore& GetVarSnapStore();
VarSnapshotStore& GetVarSnapGlobalStore();

/// The text from the first "scenario/" (else "scenario/" + file name),
/// without extension; empty for an empty path.
std::string ScenarioKeyOfPath(const std::string& path);
/// "<scenario key> *label", or the key alone for an empty label.
std::string MakeSnapPointKey(const std::string& script, const std::string& label);
/// Takes the snapshot of a registered snap point (and the cross-playthrough
/// copy when that store is enabled).
void AutoSnapshotAtLabel(const std::string& script, const std::string& label, const ScenarioVarMap& vars);
/// Offers a snapshot to the cross-playthrough store: only while that store
/// is enabled and no scene replay runs; loads it first, marks it changed.
void PutGlobalVarSnapshot(const std::string& name, const ScenarioVarMap& vars);

}  // namespace torvex
