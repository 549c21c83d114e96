/*
 * Once per drawn frame, brings canvas-backed textures up to date by comparing revision numbers,
 * and rebuilds the picture only when a texture id or the screen canvas changed.
 */
#include "runtime/api/host/layer_animators.h"

#include "platform/clock.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/frame_composition.h"
#include "runtime/screens/extras.h"

namespace torvex {

bool UpdateRenderTargets() {
  const ComposedFrameTarget& target = GetComposedFrameTarget();
  DrawCanvas& screen = GetDrawCanvas();
  CanvasTextureCache& cache = GetCanvasTextureCache();
  bool changed = false;
  for (auto& [id, entry] : cache.targets) {
    const auto it = screen.targets.find(id);
    // An entry whose canvas is gone, or which has no texture yet, is passed over: this loop
    // refreshes textures but neither releases nor first creates them.
    if (it == screen.targets.end() || entry.texture == 0) continue;
    if (entry.deviceGeneration != target.GetDeviceGeneration() ||
        entry.textureGeneration != target.GetTextureGeneration()) {
      continue;  // made under a lost device: the next use makes it anew
    }
    DrawCanvas& canvas = *it->second;
    if (entry.revision == canvas.revision) continue;
    bool new_id = false;
    SyncCanvasTexture(&entry, canvas, canvas.width, canvas.height, &new_id);
    // New pixels under the same id do not force a rebuild by themselves; a new id does, since
    // sprites refer to textures by id.
    if (new_id) changed = true;
  }
  if (screen.revision != cache.composedRevision || cache.dirty) changed = true;
  if (!changed) return false;
  // The title composes the canvas itself, at its own pace.
  if (GetTitleState().showing) return RebuildTitleIfNeeded();
  RebuildSystemUiSprites();
  return true;
}

void TickLayerAnimators() {
  TickScreenAnimations();
  UpdateRenderTargets();
  SaveExtrasWhenDue(NowMs());
  GetNotifyState().Tick();
}

}  // namespace torvex
