/*
 * Clears a model but keeps its folder and decoded images, and checks triangle indices against
 * vertex counts.
 */
#include "plugin/motion/model/model_data.h"

#include <utility>

namespace velmotion {

void MotionModel::Reset() {
  // Moved out first, since the assignment below overwrites every field.
  std::string base_dir = std::move(baseDir);
  auto images = std::move(textureImages);
  *this = MotionModel();
  baseDir = std::move(base_dir);
  textureImages = std::move(images);
}

bool TrianglesWithinVertices(const MotionModel& model) {
  for (const Drawable& d : model.drawables) {
    for (const Triangle& t : d.triangles) {
      for (std::uint16_t i : t.index) {
        if (i >= d.vertices.size()) return false;
      }
    }
  }
  return true;
}

}  // namespace velmotion
