#include "runtime/scenario/var_snapshot.h"

namespace torvex {

const ScenarioVarMap* VarSnapshotStore::Find(const std::string& key) const {
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

void VarSnapshotStore::LoadOnce(VarSnapshotStore& store) {
  if (store.loaded) return;
  store.loaded = true;
  if (store.loader) store.loader(store);
}

bool VarSnapshotStore::Erase(VarSnapshotStore& store, const std::string& name) {
  return store.table.erase(name) > 0;
}

void VarSnapshotStore::Clear(VarSnapshotStore& store) {
  if (!store.table.empty()) store.changed = true;
  store.table.clear();
}

VarSnapshotStore& GetVarSnapStore() {
  static VarSnapshotStore store;
  return store;
}

VarSnapshotStore& GetVarSnapGlobalStore() {
  static VarSnapshotStore store;
  return store;
}

std::string MakeSnapPointKey(const std::string& script, const std::string& label) {
  std::string name = script;
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::string bare = label;
  if (!bare.empty() && bare.front() == '*') bare.erase(0, 1);
  return name + " *" + bare;
}

}  // namespace torvex
