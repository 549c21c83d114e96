/*
 * Keeps the checkpoint history in HostState as a bounded list that Record appends to and List
 * hands out for direct use.
 */
#include "runtime/api/host/scene_checkpoints.h"

#include "runtime/api/host/api_host_state.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxCheckpoints = 512;

}  // namespace

std::vector<SceneCheckpoint>& SceneCheckpoints::List() {
  return HostState().checkpoints;
}

void SceneCheckpoints::Clear() { List().clear(); }

void SceneCheckpoints::Record(const SceneCheckpoint& checkpoint) {
  std::vector<SceneCheckpoint>& list = List();
  if (!list.empty()) {
    const SceneCheckpoint& newest = list.back();
    if (newest.scriptPath == checkpoint.scriptPath && newest.index == checkpoint.index &&
        newest.label == checkpoint.label) {
      return;
    }
  }
  // A full list loses index 1, so index 0, the start of the run, survives. References into the
  // list do not stay valid across Record.
  if (list.size() >= kMaxCheckpoints) list.erase(list.begin() + 1);
  list.push_back(checkpoint);
  DebugLog("[SceneControl] チェックポイント記録: label=\"" + checkpoint.label +
           "\" index=" + std::to_string(checkpoint.index) + " visual=" + std::to_string(checkpoint.visual.size()) +
           "B (計" + std::to_string(list.size()) + ")\n");
}

}  // namespace torvex
