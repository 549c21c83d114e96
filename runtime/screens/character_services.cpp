/*
 * Gives scenario code its character calls. Hiding, changing and clearing the event CG pass
 * straight to the layer functions, while the voice sync list is edited directly in the host
 * screen's character slots. The mouth parts live in a table of their own, keyed by character id.
 */
#include "runtime/screens/character_services.h"

#include <unordered_map>

#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/debug_log.h"

namespace torvex {

void ClearEventCg() { ClearEventCgLayer(); }

bool HideCharacter(int layer, int frames) { return HideCharacterLayer(layer, frames); }

bool ChangeCharacter(int layer, const std::string& spec, int frames) {
  return ChangeCharacterLayer(layer, spec, frames);
}

bool AddVoiceSync(int layer, int position, const std::string& spec, bool frame_mode) {
  if (layer < 0 || layer >= kCharacterLayerCount) return false;
  CharacterSlot& c = GetHostScreen().characters[static_cast<std::size_t>(layer)];
  // A hidden layer is refused as well, so the character must be shown before its entries are
  // added.
  if (!c.shown) return false;
  // The clock of a list starts with its first entry.
  if (c.timedFaces.empty()) c.timedFaceElapsedMs = 0;
  DebugLog("[Character] AddVoiceSync layer=" + std::to_string(layer) + (frame_mode ? " frame=" : " ms=") +
           std::to_string(position) + " spec=" + spec + "\n");
  TimedFace face;
  face.time = position;
  // Tells how the position is to be read: 1 for frames, 0 for milliseconds.
  face.kind = frame_mode ? 1 : 0;
  face.face = spec;
  c.timedFaces.push_back(std::move(face));
  return true;
}

void ClearCharacterSyncList(int layer) {
  if (layer < 0 || layer >= kCharacterLayerCount) return;
  CharacterSlot& c = GetHostScreen().characters[static_cast<std::size_t>(layer)];
  c.timedFaces.clear();
  // The clock goes back with the list, so a later list does not start partway through.
  c.timedFaceElapsedMs = 0;
}

namespace {

std::unordered_map<std::string, std::vector<std::string>>& LipSyncParts() {
  static std::unordered_map<std::string, std::vector<std::string>> parts;
  return parts;
}

}  // namespace

void RegisterLipSyncParts(const std::string& id, const std::vector<std::string>& parts) {
  LipSyncParts()[id] = parts;
}

// The pointer leads into the table: registering other ids leaves it valid, registering the same id
// changes the list behind it, and ClearLipSyncParts makes it dangle.
const std::vector<std::string>* FindLipSyncParts(const std::string& id) {
  const auto it = LipSyncParts().find(id);
  return it == LipSyncParts().end() ? nullptr : &it->second;
}

void ClearLipSyncParts() { LipSyncParts().clear(); }


}  // namespace torvex
