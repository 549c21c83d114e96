#include "runtime/scene3d/scene3d_view.h"

namespace torvex {

Scene3DView& GetScene3DView() {
  static Scene3DView s_view;
  return s_view;
}

}  // namespace torvex
