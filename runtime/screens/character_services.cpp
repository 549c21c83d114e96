#include "runtime/screens/character_services.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void ClearEventCg() { LogStandInOnce("ClearEventCg"); }

bool HideCharacter(int layer, int /*frames*/) {
  LogStandInOnce("HideCharacter");
  return layer >= 0 && layer < 10;
}

bool ChangeCharacter(int /*layer*/, const std::string& /*spec*/, int /*frames*/) {
  LogStandInOnce("ChangeCharacter");
  return false;
}


void NvlPageState::ClearFlag() { LogStandInOnce("NvlPageState::ClearFlag"); }

}  // namespace torvex
