#include "plugin/motion/model/model_data.h"

#include <utility>

namespace velmotion {

void MotionModel::Reset() {
  std::string base_dir = std::move(baseDir);
  auto images = std::move(textureImages);
  *this = MotionModel();
  baseDir = std::move(base_dir);
  textureImages = std::move(images);
}

}  // namespace velmotion
