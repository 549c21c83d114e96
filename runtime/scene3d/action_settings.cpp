/*
 * Hands callers one shared settings record, built on first use.
 */
#include "runtime/scene3d/action_settings.h"

namespace torvex {

Scene3DActionSettings& GetScene3DActionSettings() {
  static Scene3DActionSettings settings;
  return settings;
}

}  // namespace torvex
