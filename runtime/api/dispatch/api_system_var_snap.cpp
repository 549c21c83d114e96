// System rows of the snap points, the game's and the global variable
// snapshots, and the read-key mode.
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/save_variables.h"
#include "runtime/scenario/read_marks.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/api_args.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex {
namespace {

/// The key of (path, label), or of one "path *label" text.
std::string SnapKey(const ApiCall& c) {
  if (c.Count() >= 2) return MakeSnapPointKey(c.Text(0), c.Text(1));
  const std::string text = c.Text(0);
  const std::size_t mark = text.find(" *");
  if (mark == std::string::npos) return MakeSnapPointKey(text, "");
  return MakeSnapPointKey(text.substr(0, mark), text.substr(mark + 2));
}

bool AddVarSnapPointMethod(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 2) {
    return c.Fail("System.addVarSnapPoint requires (path, label) or (\"path *label\")");
  }
  const std::string key = SnapKey(c);
  if (!AddVarSnapPoint(key)) {
    return c.Fail("System.addVarSnapPoint failed (名前が空・長すぎる・1024 個を越えた) " + key);
  }
  return c.Ok("System.addVarSnapPoint ok " + key);
}

bool ClearVarSnapPoints(ApiCall& c) {
  GetVarSnapStore().snapPoints.clear();
  return c.Ok("System.clearVarSnapPoints ok");
}

bool ClearVarSnap(ApiCall& c) {
  VarSnapshotStore& store = GetVarSnapStore();
  if (c.Count() == 0) {
    VarSnapshotStore::Clear(store);
    return c.Ok("System.clearVarSnap (all)");
  }
  const std::string key = c.Count() == 1 ? c.Text(0) : MakeSnapPointKey(c.Text(0), c.Text(1));
  const bool erased = VarSnapshotStore::Erase(store, key);
  return c.Ok(std::string("System.clearVarSnap ") + (erased ? "ok " : "(無かった) ") + key);
}

bool SetVarSnapGlobal(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setVarSnapGlobal requires 1 argument (1 or 0)");
  const bool on = c.Text(0) == "true" || c.Int(0, 0) != 0;
  GetVarSnapGlobalStore().enabled = on;
  return c.Ok(std::string("System.setVarSnapGlobal ") + OneZero(on));
}

bool ClearVarSnapGlobal(ApiCall& c) {
  VarSnapshotStore& store = GetVarSnapGlobalStore();
  VarSnapshotStore::LoadOnce(store);
  std::string text;
  if (c.Count() == 0) {
    VarSnapshotStore::Clear(store);
    text = "System.clearVarSnapGlobal (all)";
  } else {
    std::string key = SnapKey(c);
    bool erased = VarSnapshotStore::Erase(store, key);
    if (!erased && c.Count() == 1 && VarSnapshotStore::Erase(store, c.Text(0))) {
      erased = true;
      key = c.Text(0);
    }
    text = std::string("System.clearVarSnapGlobal ") + (erased ? "ok " : "(無かった) ") + key;
  }
  // The clear reaches the system save at once: at the title no scenario
  // writes the store at exit.
  store.changed = true;
  FlushGlobalVarSnapStore(store);
  return c.Ok(text);
}

bool SetReadKeyMode(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 2) {
    return c.Fail("System.setReadKeyMode requires (\"text\"|\"line\"[, carryOver])");
  }
  int mode = 0;
  if (!ParseReadKeyMode(c.Text(0), &mode)) {
    return c.Fail("System.setReadKeyMode: \"text\" か \"line\" を渡してください（今の見分け方のまま）: " + c.Text(0));
  }
  const bool carry_over = c.Int(1, 1) != 0;
  ReadKeySettings& settings = GetReadKeySettings();
  settings.mode = mode;
  settings.carryOver = carry_over;
  return c.Ok("System.setReadKeyMode " + ReadKeyModeName(mode) + (carry_over ? "" : "（text の記録は引き継がない）"));
}

constexpr ApiMethod kSystemVarSnap[] = {
    // args: path: text, label: text; or one text "path *label"; answer: "System.addVarSnapPoint ok <key>"; does: marks
    //   the scenario's label as a point where the variables are kept (for jumpScenario's restore)
    {"addVarSnapPoint", &AddVarSnapPointMethod},
    // args: none; answer: "System.clearVarSnapPoints ok"; does: removes every such point (the kept variables stay)
    {"clearVarSnapPoints", &ClearVarSnapPoints},
    // args: key: text = none, or path: text, label: text; answer: "System.clearVarSnap ok <key>", or
    //   "System.clearVarSnap (all)"; does: removes the variables kept at that point, or at every point
    {"clearVarSnap", &ClearVarSnap},
    // args: on: int; answer: "System.setVarSnapGlobal 1" or "System.setVarSnapGlobal 0"; does: whether the kept
    //   variables are shared by every play (kept in the system save)
    {"setVarSnapGlobal", &SetVarSnapGlobal},
    // args: key: text = none, or path: text, label: text; answer: "System.clearVarSnapGlobal ok <key>", or
    //   "System.clearVarSnapGlobal (all)"; does: removes the shared kept variables of that point, or of every point
    {"clearVarSnapGlobal", &ClearVarSnapGlobal},
    // args: mode: text, carryOver: int = 1; answer: "System.setReadKeyMode <mode>"; does: how read text is told from
    //   unread: "text" by its words, "line" by its place; carryOver 0 drops what was recorded the other way
    {"setReadKeyMode", &SetReadKeyMode},
};

}  // namespace

std::span<const ApiMethod> SystemVarSnapMethods() { return kSystemVarSnap; }

}  // namespace torvex
