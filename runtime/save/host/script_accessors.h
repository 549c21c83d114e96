// Small accessors and setters that the script API host and its neighbours
// call: the 3D scene's readiness, the default cover of a scene transition, the growth of a 3D bounding box and the
// clipboard copy of the message window.
#pragma once

#include <string_view>

#include "runtime/api/host/forwarding_setters.h"  // CopyTextToClipboard
#include "runtime/render/cutin_filter_state.h"
#include "runtime/media/audio_channels.h"  // SetLipSyncAutoEnabled lives with the voice channels

namespace torvex {

/// True once the 3D view's renderer is ready.
bool IsScene3DReady();
/// Enabled, 1280x720, no image (-1), scale 1.
void InitSceneTransCover(SceneTransCover* cover);


struct BoundingBox3 {
  float min_x = 0, min_y = 0, min_z = 0;
  float max_x = 0, max_y = 0, max_z = 0;
};
/// Lowers each minimum and raises each maximum to take in the point.
void ExtendBoundingBox(BoundingBox3* box, float x, float y, float z);

}  // namespace torvex
