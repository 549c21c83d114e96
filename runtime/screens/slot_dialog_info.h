// What the save/load slot dialog shows of a slot: its scene title, save
// time, text, memo and thumbnail.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct SlotDialogInfo {
  std::string sceneTitle, saveTime, bodyText, memo;
  std::vector<std::uint8_t> thumbnail;  ///< BGRA rows, empty when none
  std::int32_t thumbnailWidth = 0, thumbnailHeight = 0;
};

/// False when the slot is out of range, unreadable or of another save-data
/// ID. The body text comes without markup; the thumbnail only when its
/// sides lie in 1..4096 and all its pixels are stored.
bool GetSlotDialogInfo(int slot, SlotDialogInfo* out);

}  // namespace torvex
