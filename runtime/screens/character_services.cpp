#include "runtime/screens/character_services.h"

#include <unordered_map>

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

namespace {

std::unordered_map<std::string, std::vector<std::string>>& LipSyncParts() {
  static std::unordered_map<std::string, std::vector<std::string>> parts;
  return parts;
}

}  // namespace

void RegisterLipSyncParts(const std::string& id, const std::vector<std::string>& parts) {
  LipSyncParts()[id] = parts;
}

const std::vector<std::string>* FindLipSyncParts(const std::string& id) {
  const auto it = LipSyncParts().find(id);
  return it == LipSyncParts().end() ? nullptr : &it->second;
}

void ClearLipSyncParts() { LipSyncParts().clear(); }


}  // namespace torvex
