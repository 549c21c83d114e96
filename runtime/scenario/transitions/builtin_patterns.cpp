#include "runtime/scenario/transitions/scene_trans_definition.h"

namespace torvex {

bool BuildBuiltinTransition(const SceneTransParams& params, bool half, SceneTransDefinition& definition,
                            std::string& error) {
  (void)params;
  (void)half;
  definition = SceneTransDefinition();
  error = "未実装";
  return false;
}

}  // namespace torvex
