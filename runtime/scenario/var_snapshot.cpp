/*
 * Keeps copies of scenario variables in two stores of one type, one for the running game and one
 * that a loader and a saver carry across playthroughs. A label reached in a script goes through
 * AutoSnapshotAtLabel to Put, which filters and checks the variables, and on to Insert, which
 * replaces, counts and evicts; the same variables are then offered to the second store. Saved data
 * comes back through ExtractVarSnapshots or ParseVarSnapBlob, both of which insert oldest first so
 * that eviction order survives a reload. The table, sequences, total and bytes describe the same
 * snapshots and must change together.
 */
#include "runtime/scenario/var_snapshot.h"

#include <algorithm>
#include <utility>

#include "runtime/core/debug_log.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/save/slots/var_snap_blob.h"

namespace torvex {
namespace {

// At most what a snapshot adds to the TVG1 blob: its name and count, and
// each variable's name in the name table with its index and value.
constexpr std::size_t kVarSnapBlobHeaderBytes = 16;
// Name "a" holding one variable "hp" counts (4 + 1 + 4) + (4 + 2 + 8) = 23 bytes. Insert adds this
// figure and Erase subtracts it, so it must depend on nothing but the name and the variables.
std::size_t SnapshotBytes(const std::string& name, const ScenarioVarMap& vars) {
  std::size_t bytes = 4 + name.size() + 4;
  for (const auto& [key, value] : vars) bytes += 4 + key.size() + 8;
  return bytes;
}

}  // namespace

// The pointer goes into the table and is good only until that snapshot is replaced, evicted or
// cleared.
const ScenarioVarMap* VarSnapshotStore::Find(const std::string& key) const {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

// Without a loader the loaded flag stays unset, so a loader installed later still gets its turn.
// Parsing goes into a temporary store, and just the snapshots and their counts move over; snap
// points, flags and callbacks stay as they are.
void VarSnapshotStore::LoadOnce(VarSnapshotStore& store) {
  if (store.loaded || !store.loader) return;
  store.loaded = true;
  std::vector<std::uint8_t> blob;
  VarSnapshotStore parsed;
  if (!store.loader(&blob)) return;
  if (!ParseVarSnapBlob(blob, parsed)) {
    // Keep the system save's copy: writing ours would lose what it holds.
    if (!blob.empty()) {
      store.unreadable = true;
      DebugLog("[シナリオ] 周回をまたぐ控えが読めない: systemdata.dat の控えはこの実行では書き換えない\n");
    }
    return;
  }
  store.table = std::move(parsed.table);
  store.sequences = std::move(parsed.sequences);
  store.total = parsed.total;
  store.bytes = parsed.bytes;
  // New snapshots must get higher sequences than the loaded ones: three parsed entries carry 1 to
  // 3, so the next Put takes at least 4.
  store.counter = std::max(store.counter, parsed.counter);
}

bool VarSnapshotStore::Erase(VarSnapshotStore& store, const std::string& name) {
  auto it = store.table.find(name);
  if (it == store.table.end()) return false;
  store.total -= std::min(store.total, it->second.size());
  store.bytes -= std::min(store.bytes, SnapshotBytes(name, it->second));
  store.sequences.erase(name);
  store.table.erase(it);
  return true;
}

void VarSnapshotStore::Clear(VarSnapshotStore& store) {
  if (!store.table.empty()) store.changed = true;
  store.table.clear();
  store.sequences.clear();
  store.total = 0;
  store.bytes = 0;
}

VarSnapshotStore& GetVarSnapStore() {
  static VarSnapshotStore store;
  return store;
}

VarSnapshotStore& GetVarSnapGlobalStore() {
  static VarSnapshotStore store;
  return store;
}

// Backslashes become slashes first, so "data\scenario\ch1.ks" gives "scenario/ch1", and so does a
// bare "ch1.ks". A dot cuts only after the last slash, which leaves dots in directory names alone.
std::string ScenarioKeyOfPath(const std::string& path) {
  if (path.empty()) return std::string();
  std::string name = path;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string key;
  if (const std::size_t at = name.find("scenario/"); at != std::string::npos) {
    key = name.substr(at);
  } else {
    const std::size_t slash = name.rfind('/');
    key = "scenario/" + (slash == std::string::npos ? name : name.substr(slash + 1));
  }
  const std::size_t dot = key.rfind('.');
  const std::size_t slash = key.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) key.erase(dot);
  return key;
}

std::string MakeSnapPointKey(const std::string& script, const std::string& label) {
  const std::string key = ScenarioKeyOfPath(TrimSpacesTabs(script));
  if (key.empty()) return std::string();
  std::string bare = TrimSpacesTabs(label);
  while (!bare.empty() && bare.front() == '*') bare.erase(0, 1);
  // Trimmed again because blanks may follow the stars: "* start" and "*start" must give one key.
  bare = TrimSpacesTabs(bare);
  return bare.empty() ? key : key + " *" + bare;
}

// The key built here has to equal the registered snap point exactly, so register points in the
// form MakeSnapPointKey returns. A snapshot the game store refuses is not offered to the other
// one.
void AutoSnapshotAtLabel(const std::string& script, const std::string& label, const ScenarioVarMap& vars) {
  VarSnapshotStore& store = GetVarSnapStore();
  if (store.snapPoints.empty() || IsSceneReplayActive()) return;
  const std::string key = MakeSnapPointKey(script, label);
  if (key.empty() || store.snapPoints.count(key) == 0) return;
  const bool ok = VarSnapshotStore::Put(store, key, vars);
  DebugLog("[シナリオ] 変数の控え（自動）: " + key + (ok ? "" : "（取れなかった: 変数が多すぎる）") + "\n");
  if (ok) PutGlobalVarSnapshot(key, vars);
}

void PutGlobalVarSnapshot(const std::string& name, const ScenarioVarMap& vars) {
  VarSnapshotStore& global = GetVarSnapGlobalStore();
  if (!global.enabled || IsSceneReplayActive()) return;
  // Loading replaces the whole table, so it has to come before Put or the new snapshot would be
  // lost.
  VarSnapshotStore::LoadOnce(global);
  if (VarSnapshotStore::Put(global, name, vars)) {
    global.changed = true;
  } else {
    DebugLog("[シナリオ] 周回をまたぐ控えに入れられなかった: " + name + "\n");
  }
}

bool IsValidSnapshotName(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  // Unsigned, so that bytes from 0x80 up, as in Japanese text, do not turn negative and count as
  // control bytes.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The barred prefix also covers the "__vsnap#" entries, so a snapshot cannot contain other stored
// snapshots.
bool IsSnapshotVariableName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name.compare(0, 2, "__") != 0;
}

bool VarSnapshotStore::Put(VarSnapshotStore& store, const std::string& name, const ScenarioVarMap& vars) {
  if (!IsValidSnapshotName(name)) return false;
  ScenarioVarMap copy;
  for (const auto& [key, value] : vars) {
    if (!IsSnapshotVariableName(key)) continue;
    if (copy.size() >= 4096) return false;
    copy.emplace(key, value);
  }
  // Insert does not evict the snapshot it has just added, so one that is too large by itself must
  // be stopped here. The counter advances only after this check.
  if (kVarSnapBlobHeaderBytes + SnapshotBytes(name, copy) > kVarSnapCap.bytes) {
    TellStoreFull(kVarSnapCap);
    return false;
  }
  Insert(store, name, std::move(copy), ++store.counter);
  return true;
}

void VarSnapshotStore::Insert(VarSnapshotStore& store, const std::string& name, ScenarioVarMap vars,
                              std::uint64_t sequence) {
  if (auto it = store.table.find(name); it != store.table.end()) {
    store.total -= it->second.size();
    store.bytes -= std::min(store.bytes, SnapshotBytes(name, it->second));
    store.table.erase(it);
  }
  // Both counts are taken before the move empties the map.
  store.total += vars.size();
  store.bytes += SnapshotBytes(name, vars);
  store.table[name] = std::move(vars);
  store.sequences[name] = sequence;
  store.changed = true;
  // Eight full snapshots of 4096 variables make exactly 32768 and fit; a ninth pushes out the one
  // with the lowest sequence. The loop ends at the latest when only the new snapshot is left.
  while (store.table.size() > kVarSnapCap.entries || store.total > 32768 ||
         kVarSnapBlobHeaderBytes + store.bytes > kVarSnapCap.bytes) {
    auto oldest = store.table.end();
    std::uint64_t oldest_seq = 0;
    for (auto it = store.table.begin(); it != store.table.end(); ++it) {
      if (it->first == name) continue;
      const std::uint64_t seq = store.sequences[it->first];
      if (oldest == store.table.end() || seq < oldest_seq) {
        oldest = it;
        oldest_seq = seq;
      }
    }
    if (oldest == store.table.end()) break;
    store.total -= oldest->second.size();
    store.bytes -= std::min(store.bytes, SnapshotBytes(oldest->first, oldest->second));
    store.sequences.erase(oldest->first);
    store.table.erase(oldest);
  }
}

// Slot 3 is spelled "__vsnap#3@name", whose value is its age order, and "__vsnap#3.hp", whose
// value is the variable's; "__vsnap#v" holds the version. Entries with the prefix leave the map
// even when they are malformed or the marker is absent.
bool ExtractVarSnapshots(VarSnapshotStore& store, ScenarioVarMap& vars, bool clear_when_absent) {
  if (vars.empty()) {
    if (!clear_when_absent) return false;
    VarSnapshotStore::Clear(store);
    return true;
  }
  struct Slot {
    std::string name;
    bool named = false;
    std::int32_t order = 0;
    ScenarioVarMap vars;
    bool overfull = false;
  };
  std::map<int, Slot> slots;
  bool marker = false;
  std::int32_t version = 0;
  static const std::string prefix = "__vsnap#";
  for (auto it = vars.begin(); it != vars.end();) {
    const std::string& key = it->first;
    if (key.size() < prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
      ++it;
      continue;
    }
    // Copied out before the erase, which destroys the string that key refers to.
    const std::string rest = key.substr(prefix.size());
    const std::int32_t value = it->second;
    it = vars.erase(it);
    if (rest == "v") {
      marker = true;
      version = value;
      continue;
    }
    std::size_t digits = 0;
    int n = 0;
    // Reading stops after five digits, enough to reject the number below while n stays far from
    // overflow. Leading zeros are rejected too, so "03" cannot address slot 3 a second time.
    while (digits < rest.size() && digits < 5 && rest[digits] >= '0' && rest[digits] <= '9') {
      n = n * 10 + (rest[digits] - '0');
      ++digits;
    }
    // The same limit as the store: every snapshot a save holds comes back.
    if (digits == 0 || digits > 4 || (digits > 1 && rest[0] == '0') || n >= static_cast<int>(kMaxVarSnapshots) ||
        digits >= rest.size()) {
      continue;
    }
    const char sep = rest[digits];
    const std::string tail = rest.substr(digits + 1);
    if (sep == '@') {
      slots[n].name = tail;
      slots[n].named = true;
      slots[n].order = value;
    } else if (sep == '.') {
      if (!IsSnapshotVariableName(tail)) continue;
      Slot& slot = slots[n];
      if (slot.vars.size() >= 4096) {
        // An overfull slot is dropped whole later, not restored in part.
        slot.overfull = true;
      } else {
        slot.vars[tail] = value;
      }
    }
  }
  if (!marker) {
    if (!clear_when_absent) return false;
    VarSnapshotStore::Clear(store);
    return true;
  }
  VarSnapshotStore::Clear(store);
  store.sequences.clear();
  store.total = 0;
  store.bytes = 0;
  // With another version the store stays empty, yet the result is still true because it was
  // cleared.
  if (version == 1) {
    std::vector<Slot*> ordered;
    for (auto& [n, slot] : slots) {
      if (slot.named && IsValidSnapshotName(slot.name) && !slot.overfull) ordered.push_back(&slot);
    }
    // Insertion order decides the new sequences, so the oldest goes in first; equal orders keep
    // slot order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Slot* a, const Slot* b) { return a->order < b->order; });
    for (Slot* slot : ordered) VarSnapshotStore::Insert(store, slot->name, std::move(slot->vars), ++store.counter);
  }
  return true;
}

bool ParseVarSnapBlob(const std::vector<std::uint8_t>& blob, VarSnapshotStore& store) {
  VarSnapshotStore::Clear(store);
  store.sequences.clear();
  store.total = 0;
  store.bytes = 0;
  if (blob.empty()) return true;
  std::vector<VarSnapEntry> entries;
  if (!DeserializeVarSnapEntries(blob, &entries)) return false;
  for (const VarSnapEntry& entry : entries) {
    ScenarioVarMap vars(entry.variables.begin(), entry.variables.end());
    // One refused entry fails the whole blob, so LoadOnce never takes over a partial set.
    if (!VarSnapshotStore::Put(store, entry.point, vars)) {
      VarSnapshotStore::Clear(store);
      store.sequences.clear();
      store.total = 0;
      store.bytes = 0;
      return false;
    }
  }
  return true;
}

std::vector<std::uint8_t> SerializeVarSnapStore(const VarSnapshotStore& store) {
  // Entries carry no sequence, so their position in the blob alone records age. A missing sequence
  // counts as 0, and ties go by name to keep the output the same for the same store.
  std::vector<std::pair<std::uint64_t, const std::string*>> order;
  for (const auto& [name, vars] : store.table) {
    auto it = store.sequences.find(name);
    order.emplace_back(it == store.sequences.end() ? 0 : it->second, &name);
  }
  std::sort(order.begin(), order.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
  std::vector<VarSnapEntry> entries;
  entries.reserve(order.size());
  for (const auto& [stamp, name] : order) {
    const ScenarioVarMap& vars = store.table.at(*name);
    entries.push_back(VarSnapEntry{*name, std::map<std::string, std::int32_t>(vars.begin(), vars.end())});
  }
  return SerializeVarSnapEntries(entries);
}

bool FlushGlobalVarSnapStore(VarSnapshotStore& store) {
  if (!store.changed || !store.saver || store.unreadable) return false;
  // A failed save leaves the changed flag set, so a later flush tries again.
  if (!store.saver(SerializeVarSnapStore(store))) return false;
  store.changed = false;
  return true;
}

}  // namespace torvex
