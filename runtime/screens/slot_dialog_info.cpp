/*
 * Loads a save slot and fills the dialog's fields from its meta entries, timestamp and thumbnail.
 * The output is reset first, so a failed load leaves it empty.
 */
#include "runtime/screens/slot_dialog_info.h"

#include "runtime/dialogs/markup_tags.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"

namespace torvex {

bool GetSlotDialogInfo(int slot, SlotDialogInfo* out) {
  *out = SlotDialogInfo{};
  SaveBlob blob;
  if (!SaveSlotExists(slot) || !LoadSaveSlotBlob(slot, &blob)) return false;
  const auto meta = [&blob](const std::string& key) {
    for (const auto& [k, v] : blob.meta) {
      // The first entry with the key wins; a missing key gives an empty text, not a failure.
      if (k == key) return v;
    }
    return std::string();
  };
  out->sceneTitle = meta("sceneTitle");
  out->bodyText = StripMarkupTags(meta("bodyText"));
  out->memo = meta("memo");
  out->saveTime = GetSlotTimestamp(slot);
  const std::uint32_t w = blob.thumbWidth, h = blob.thumbHeight;
  // A 320x180 thumbnail needs exactly 230400 bytes. On a mismatch only the picture is left out.
  if (w >= 1 && w <= 4096 && h >= 1 && h <= 4096 && blob.thumbPixels.size() == std::size_t{w} * h * 4) {
    out->thumbnail = std::move(blob.thumbPixels);
    out->thumbnailWidth = static_cast<std::int32_t>(w);
    out->thumbnailHeight = static_cast<std::int32_t>(h);
  }
  return true;
}

}  // namespace torvex
