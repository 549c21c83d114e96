// The models the runtime loaded through the Live2D bridge, by name, with
// the folder and file each was loaded from (a save names them again), and
// the model operations of the scripts. The library answers for the models
// themselves; a name it does not know gets its failure answer.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"

namespace torvex {
namespace live2d {
namespace {

// Keeps a registry of loaded names beside the library's own models and forwards script operations
// to the library while the bridge is live. A load enters the registry only after the library
// accepts it, and the removals clear the registry before they ask the library. Live2DModelNames
// and IsLive2DModelLoaded answer from the registry, which the canvas layout relies on, while
// Live2DHasModel asks the library. The position, scale, opacity and visibility setters share one
// read, change and write path; the other operations are single calls that fall back to a fixed
// answer when the bridge is not live.
std::map<std::string, Live2DModelFiles>& ModelRegistryMap() {
  static std::map<std::string, Live2DModelFiles> registry;
  return registry;
}

// Starts from the same values as a saved model record; `visible` is an int because the library
// fills it through a pointer.
struct Live2DPlacement {
  float x = 640.0f;
  float y = 360.0f;
  float scale = 1.0f;
  float opacity = 1.0f;
  int visible = 1;
};

// Reads the whole placement, lets `change` replace one part and writes it
// back; false, changing nothing, when the library does not know the name.
template <typename Change>
bool ChangeLive2DPlacement(const std::string& name, Change change) {
  if (!IsLive2DLive()) return false;
  const Live2DExports& e = Exports();
  // SetPlacement takes all the values at once, so the others must be read first: setting opacity
  // 0.5 on a model at (100, 200) with scale 2 writes back 100, 200 and 2 along with 0.5.
  Live2DPlacement p;
  if (e.GetPlacement(name.c_str(), &p.x, &p.y, &p.scale, &p.opacity, &p.visible) == 0) return false;
  change(p);
  e.SetPlacement(name.c_str(), p.x, p.y, p.scale, p.opacity, p.visible);
  return true;
}

}  // namespace

const std::map<std::string, Live2DModelFiles>& ModelRegistry() { return ModelRegistryMap(); }

// Clears the names only; the library's models and the canvas table stay, so a restore follows this
// with RemoveAll and Live2DDetachAll.
void ClearModelRegistry() { ModelRegistryMap().clear(); }

// The canvas table has its own reset, ResetCanvasLayersForTest.
void ResetModelsForTest() {
  ModelRegistryMap().clear();
  ClearSyncTable();
}

}  // namespace live2d

using live2d::Exports;

bool Live2DLoadModel(const std::string& name, const std::string& dir, const std::string& file) {
  if (!EnsureLive2DReady()) return false;
  // The counters cover this one load, so its line tells what it read.
  ResetLive2DReadStats();
  // Taken after EnsureLive2DReady, so the logged total leaves out the time spent getting the
  // bridge ready.
  const std::uint64_t start = NowMs();
  const bool ok = Exports().LoadModel(name.c_str(), dir.c_str(), file.c_str()) != 0;
  Live2DLog("[Live2D] loadModel %s: %s 合計=%llums 読み=%llums/%d件\n", name.c_str(), ok ? "ok" : "failed",
            static_cast<unsigned long long>(NowMs() - start), static_cast<unsigned long long>(Live2DReadTimeMs()),
            Live2DReadCount());
  // A failed load leaves the registry alone, including an entry from an earlier load under the
  // same name.
  if (!ok) return false;
  // Loading a name again replaces its folder and file, so a save names the latest ones.
  live2d::ModelRegistryMap()[name] = live2d::Live2DModelFiles{dir, file};
  // A name that kept a canvas of its own is shown on it again.
  if (IsLive2DLive()) Exports().SetModelCanvas(name.c_str(), live2d::ModelCanvas(name));
  return true;
}

// The records go even when the library is not live or refuses; the result reports only the
// library's answer.
bool Live2DRemoveModel(const std::string& name) {
  live2d::ModelRegistryMap().erase(name);
  // Must come before ApplyLive2DLayout, so that a canvas this model leaves empty is no longer
  // counted.
  live2d::UnassignModelCanvas(name);
  live2d::EraseSyncRecord(name);
  const bool ok = IsLive2DLive() && Exports().RemoveModel(name.c_str()) != 0;
  ApplyLive2DLayout();
  return ok;
}

// Unlike Live2DRemoveModel, this leaves the canvas table as it is: display layers stay attached,
// and a name loaded again returns to its own canvas.
void Live2DRemoveAll() {
  live2d::ModelRegistryMap().clear();
  live2d::ClearSyncTable();
  if (IsLive2DLive()) Exports().RemoveAll();
  ApplyLive2DLayout();
}

bool IsLive2DModelLoaded(const std::string& name) { return live2d::ModelRegistryMap().contains(name); }

// Returns copies in name order, so the caller may change the registry while walking the list.
std::vector<std::string> Live2DModelNames() {
  std::vector<std::string> names;
  names.reserve(live2d::ModelRegistryMap().size());
  for (const auto& entry : live2d::ModelRegistryMap()) names.push_back(entry.first);
  return names;
}

bool Live2DSetPosition(const std::string& name, float x, float y) {
  return live2d::ChangeLive2DPlacement(name, [&](live2d::Live2DPlacement& p) {
    p.x = x;
    p.y = y;
  });
}

bool Live2DSetScale(const std::string& name, float scale) {
  return live2d::ChangeLive2DPlacement(name, [&](live2d::Live2DPlacement& p) { p.scale = scale; });
}

bool Live2DSetOpacity(const std::string& name, float opacity) {
  return live2d::ChangeLive2DPlacement(name, [&](live2d::Live2DPlacement& p) { p.opacity = opacity; });
}

bool Live2DSetVisible(const std::string& name, bool visible) {
  return live2d::ChangeLive2DPlacement(name, [&](live2d::Live2DPlacement& p) { p.visible = visible ? 1 : 0; });
}

bool Live2DHasModel(const std::string& name) { return IsLive2DLive() && Exports().HasModel(name.c_str()) != 0; }

// The library's calls that answer nothing: true once made.
bool Live2DPlayMotion(const std::string& name, const std::string& group, int index, int priority) {
  if (!IsLive2DLive()) return false;
  Exports().PlayMotion(name.c_str(), group.c_str(), index, priority);
  return true;
}

bool Live2DPlayRandomMotion(const std::string& name, const std::string& group, int priority) {
  if (!IsLive2DLive()) return false;
  Exports().PlayRandomMotion(name.c_str(), group.c_str(), priority);
  return true;
}

bool Live2DStopMotion(const std::string& name) {
  if (!IsLive2DLive()) return false;
  Exports().StopMotion(name.c_str());
  return true;
}

bool Live2DIsMotionFinished(const std::string& name) {
  // Without a live bridge the motion counts as finished, so a script waiting for its end is not
  // held up.
  return !IsLive2DLive() || Exports().IsMotionFinished(name.c_str()) != 0;
}

bool Live2DSetExpression(const std::string& name, const std::string& id) {
  if (!IsLive2DLive()) return false;
  Exports().SetExpression(name.c_str(), id.c_str());
  return true;
}

bool Live2DSetRandomExpression(const std::string& name) {
  if (!IsLive2DLive()) return false;
  Exports().SetRandomExpression(name.c_str());
  return true;
}

bool Live2DSetParam(const std::string& name, const std::string& id, float value) {
  if (!IsLive2DLive()) return false;
  Exports().SetParam(name.c_str(), id.c_str(), value);
  return true;
}

bool Live2DAddParam(const std::string& name, const std::string& id, float value) {
  if (!IsLive2DLive()) return false;
  Exports().AddParam(name.c_str(), id.c_str(), value);
  return true;
}

float Live2DGetParam(const std::string& name, const std::string& id) {
  // 0 is also a possible parameter value, so the result alone does not tell that the bridge is not
  // live.
  return IsLive2DLive() ? Exports().GetParam(name.c_str(), id.c_str()) : 0.0f;
}

bool Live2DSetDrag(const std::string& name, float x, float y) {
  if (!IsLive2DLive()) return false;
  Exports().SetDrag(name.c_str(), x, y);
  return true;
}

bool Live2DSetLipSync(const std::string& name, float value) {
  if (!IsLive2DLive()) return false;
  Exports().SetLipSync(name.c_str(), value);
  return true;
}

bool Live2DSetAutoBlink(const std::string& name, bool on) {
  if (!IsLive2DLive()) return false;
  // A save reads this setting back from the library; a restore sends it only when it was off.
  Exports().SetAutoBlink(name.c_str(), on ? 1 : 0);
  return true;
}

bool Live2DSetAutoBreath(const std::string& name, bool on) {
  if (!IsLive2DLive()) return false;
  Exports().SetAutoBreath(name.c_str(), on ? 1 : 0);
  return true;
}

bool Live2DHitTest(const std::string& name, const std::string& area, float x, float y) {
  // False means either a miss or no live bridge.
  return IsLive2DLive() && Exports().HitTest(name.c_str(), area.c_str(), x, y) != 0;
}

}  // namespace torvex
