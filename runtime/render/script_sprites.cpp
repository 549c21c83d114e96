#include "runtime/render/script_sprites.h"

#include "runtime/core/stand_in_log.h"

namespace torvex::Sprite {

void ClearAll() { LogStandInOnce("Sprite::ClearAll"); }

}  // namespace torvex::Sprite
