// Which canvas shows which models on which display layer. Canvas 0 holds
// every model without a canvas of its own; canvases 1..7 exist only while a
// model is on them, and models sent to one display layer share its canvas.
// A display layer that loses its canvas is kept on a stack until the
// display host has cleared it.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/plugins/live2d_bridge.h"
#include "runtime/plugins/live2d_private.h"

namespace torvex {
namespace live2d {
namespace {

// Keeps one table of which display layer each canvas shows and which models have left canvas 0,
// and passes it on to the library. The attach and detach calls change the table first and then run
// ApplyLive2DLayout, which sends the canvas count and each loaded model's canvas while the bridge
// is live. Table changes keep a display layer on at most one canvas. A layer that loses its canvas
// waits in the released list until Live2DPopReleasedLayer hands it out or a canvas takes it again.
constexpr int kModelCanvasLimit = kLive2DMaxCanvases - 1;

struct Live2DCanvasLayers {
  // Display layer per canvas, -1 for none. Each entry is spelled out because a shorter list would
  // fill the rest with 0, which is a valid display layer.
  int layers[kLive2DMaxCanvases] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // Holds only models on canvases from 1 up; a name missing here is on canvas 0.
  std::map<std::string, int> model_canvases;
  std::vector<int> released;
};

Live2DCanvasLayers& Table() {
  static Live2DCanvasLayers table;
  return table;
}

bool IsModelLoaded(const std::string& name) { return IsLive2DModelLoaded(name); }

bool IsDisplayLayer(int v) { return (v >= 0 && v <= 19) || (v >= 100 && v <= 110); }

// A layer already waiting is not added twice, so ClaimLayer can stop at the first match.
void ReleaseLayer(int v) {
  std::vector<int>& r = Table().released;
  if (std::find(r.begin(), r.end(), v) == r.end()) r.push_back(v);
}

// A layer taken again before the host popped it must leave the list, or the host would be told to
// clear a layer in use.
void ClaimLayer(int v) {
  std::vector<int>& r = Table().released;
  auto it = std::find(r.begin(), r.end(), v);
  if (it != r.end()) r.erase(it);
}

int CanvasOfModel(const std::string& name) {
  auto it = Table().model_canvases.find(name);
  return it == Table().model_canvases.end() ? 0 : it->second;
}

void ForgetModelsOn(int canvas) {
  std::erase_if(Table().model_canvases, [canvas](const auto& entry) { return entry.second == canvas; });
}

void ReleaseCanvas(int c) {
  Live2DCanvasLayers& t = Table();
  if (t.layers[c] >= 0) ReleaseLayer(t.layers[c]);
  t.layers[c] = -1;
  ForgetModelsOn(c);
}

void ReleaseCanvasIfUnused(int c) {
  for (const auto& entry : Table().model_canvases) {
    if (entry.second == c) return;
  }
  ReleaseCanvas(c);
}

void UnassignModel(const std::string& name) {
  // The old canvas is read before the erase, and the erase comes before the usage check; otherwise
  // the model would count as its own canvas's user.
  const int old = CanvasOfModel(name);
  Table().model_canvases.erase(name);
  if (old > 0) ReleaseCanvasIfUnused(old);
}

// With canvas 0 on layer 3 and canvas 2 on layer 5, attaching 5 frees canvas 2, sends its models
// to canvas 0 and releases 3.
void AttachCanvas0(int v) {
  Live2DCanvasLayers& t = Table();
  for (int i = 1; i < kLive2DMaxCanvases; ++i) {
    if (t.layers[i] != v) continue;
    // Its models go back to canvas 0, which takes the layer over.
    t.layers[i] = -1;
    ForgetModelsOn(i);
  }
  if (t.layers[0] >= 0 && t.layers[0] != v) ReleaseLayer(t.layers[0]);
  t.layers[0] = v;
  ClaimLayer(v);
}

// The model's canvas after the move: 0 when it rejoined canvas 0, -1 when
// every model canvas is taken by other layers.
int AssignModelCanvas(const std::string& name, int v) {
  Live2DCanvasLayers& t = Table();
  if (v == t.layers[0]) {
    UnassignModel(name);
    return 0;
  }
  int canvas = -1;
  for (int i = 1; i < kLive2DMaxCanvases && canvas < 0; ++i) {
    if (t.layers[i] == v) canvas = i;
  }
  if (canvas < 0) {
    for (int i = 1; i < kLive2DMaxCanvases && canvas < 0; ++i) {
      if (t.layers[i] == -1) canvas = i;
    }
    // Nothing has been changed yet, so a refused model stays where it was.
    if (canvas < 0) return -1;
    t.layers[canvas] = v;
    ClaimLayer(v);
  }
  const int old = CanvasOfModel(name);
  t.model_canvases[name] = canvas;
  // Checked after the new entry is written: a model alone on canvas 1 (layer 4) that moves to
  // layer 6 leaves canvas 1 empty, and 4 is released.
  if (old > 0 && old != canvas) ReleaseCanvasIfUnused(old);
  return canvas;
}

void DetachAllCanvases() {
  Live2DCanvasLayers& t = Table();
  for (int& layer : t.layers) {
    if (layer >= 0) ReleaseLayer(layer);
    layer = -1;
  }
  t.model_canvases.clear();
}

}  // namespace

void ResetCanvasLayersForTest() { Table() = Live2DCanvasLayers{}; }

int ModelCanvas(const std::string& name) { return CanvasOfModel(name); }

void UnassignModelCanvas(const std::string& name) { UnassignModel(name); }

}  // namespace live2d

using live2d::Table;

// Highest attached canvas plus one, gaps included: canvases 0 and 3 attached give 4, none attached
// gives 1.
int Live2DLayerCount() {
  int count = 1;
  for (int i = 0; i < kLive2DMaxCanvases; ++i) {
    if (Table().layers[i] >= 0) count = i + 1;
  }
  return count;
}

void ApplyLive2DLayout() {
  const int n = Live2DLayerCount();
  const bool live = IsLive2DLive();
  const live2d::Live2DExports& e = live2d::Exports();
  // The count goes first so that the canvas numbers sent below fall within it.
  if (live && e.GetCanvasCount() != n && e.SetCanvasCount(n) != 0) SyncLive2DCanvasTextures();
  if (!live) return;
  for (const std::string& name : Live2DModelNames()) e.SetModelCanvas(name.c_str(), live2d::CanvasOfModel(name));
}

bool Live2DAttach(int layer) {
  if (layer < 0) {
    live2d::DetachAllCanvases();
    ApplyLive2DLayout();
    return false;
  }
  if (!live2d::IsDisplayLayer(layer) || !EnsureLive2DReady()) return false;
  live2d::AttachCanvas0(layer);
  ApplyLive2DLayout();
  return true;
}

void Live2DDetachAll() {
  live2d::DetachAllCanvases();
  ApplyLive2DLayout();
}

bool Live2DAttachModel(const std::string& name, int layer) {
  // Going back to canvas 0 needs only a registered name, not a ready bridge.
  if (layer < 0) {
    if (!live2d::IsModelLoaded(name)) return false;
    live2d::UnassignModel(name);
    ApplyLive2DLayout();
    return true;
  }
  if (!live2d::IsDisplayLayer(layer) || !EnsureLive2DReady() || !live2d::IsModelLoaded(name)) return false;
  if (live2d::AssignModelCanvas(name, layer) < 0) {
    Live2DLog("[Live2D] 画布の空きが無い（同時に分けられる層は %d まで）\n", live2d::kModelCanvasLimit);
    return false;
  }
  ApplyLive2DLayout();
  return true;
}

bool Live2DDetachModel(const std::string& name) {
  if (!live2d::IsModelLoaded(name)) return false;
  live2d::UnassignModel(name);
  ApplyLive2DLayout();
  return true;
}

int Live2DAttachedLayer() { return Table().layers[0]; }

// A name without a canvas of its own, even an unknown one, gets canvas 0's layer.
int Live2DModelLayer(const std::string& name) { return Table().layers[live2d::CanvasOfModel(name)]; }

int Live2DCanvasTextureId() { return IsLive2DLive() ? Live2DCanvasTextureIdAt(0) : 0; }

int Live2DLayerAttachment(int canvas) {
  return canvas >= 0 && canvas < kLive2DMaxCanvases ? Table().layers[canvas] : -1;
}

int Live2DLayerTexture(int canvas) {
  return IsLive2DLive() ? Live2DCanvasTextureIdAt(canvas) : 0;
}

void Live2DCanvasSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (IsLive2DLive()) live2d::Exports().GetCanvasSize(width, height);
}

// Last released comes out first: releasing 3 and then 5 gives 5, 3 and then -1.
int Live2DPopReleasedLayer() {
  std::vector<int>& r = Table().released;
  if (r.empty()) return -1;
  const int v = r.back();
  r.pop_back();
  return v;
}

}  // namespace torvex
