#include "runtime/save/host/script_accessors.h"

#include <algorithm>
#include <string>

#include "runtime/api/host/forwarding_setters.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {
bool IsScene3DReady() { return GetScene3DView().IsReadyWithTarget(); }

void InitSceneTransCover(SceneTransCover* cover) {
  *cover = SceneTransCover{};
  cover->enabled = 1;
  cover->width = 1280;
  cover->height = 720;
  cover->image_id = -1;
  cover->scale = 1.0f;
}


void ExtendBoundingBox(BoundingBox3* box, float x, float y, float z) {
  box->min_x = std::min(box->min_x, x);
  box->min_y = std::min(box->min_y, y);
  box->min_z = std::min(box->min_z, z);
  box->max_x = std::max(box->max_x, x);
  box->max_y = std::max(box->max_y, y);
  box->max_z = std::max(box->max_z, z);
}

}  // namespace torvex
