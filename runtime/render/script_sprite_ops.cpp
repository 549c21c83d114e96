#include "runtime/render/script_sprite_ops.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

bool Sprite::Change(int /*slot*/, const std::string& /*image*/, int /*x*/, int /*y*/) {
  LogStandInOnce("Sprite::Change");
  return false;
}

bool Sprite::MoveTo(int /*slot*/, int /*x*/, int /*y*/, int /*ms*/) {
  LogStandInOnce("Sprite::MoveTo");
  return false;
}

bool Sprite::Hide(int /*slot*/) {
  LogStandInOnce("Sprite::Hide");
  return false;
}

bool SetSpriteAlpha(int /*slot*/, double /*alpha*/) {
  LogStandInOnce("SetSpriteAlpha");
  return false;
}

}  // namespace torvex
