#include "runtime/screens/character_services.h"

#include "runtime/api/host/character_layers.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {

void ClearEventCg() { ClearEventCgLayer(); }

bool HideCharacter(int layer, int /*frames*/) {
  LogStandInOnce("HideCharacter");
  return layer >= 0 && layer < 10;
}

bool ChangeCharacter(int /*layer*/, const std::string& /*spec*/, int /*frames*/) {
  LogStandInOnce("ChangeCharacter");
  return false;
}

bool AddVoiceSync(int layer, int /*position*/, const std::string& /*spec*/, bool /*frame_mode*/) {
  LogStandInOnce("AddVoiceSync");
  return layer >= 0 && layer < 10;
}

void ClearCharacterSyncList(int /*layer*/) { LogStandInOnce("ClearCharacterSyncList"); }

void RegisterLipSyncParts(const std::string& /*id*/, const std::vector<std::string>& /*parts*/) {
  LogStandInOnce("RegisterLipSyncParts");
}


}  // namespace torvex
