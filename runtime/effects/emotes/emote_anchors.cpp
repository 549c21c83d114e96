// The anchor rectangles authors declare for character pictures, and the
// table of stands the composition drew this frame.
#include <algorithm>

#include "platform/text.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {

namespace {

constexpr std::size_t kMaxAnchorKeyBytes = 128;

// `prefix` is a proper prefix of `text` that ends right before one of the
// separators.
bool IsPrefixBefore(std::string_view text, std::string_view prefix, std::string_view separators) {
  // The strict size test comes first, so the byte read at text[prefix.size()] lies inside the
  // text. Equal texts do not match here; callers test equality themselves.
  return prefix.size() < text.size() && text.substr(0, prefix.size()) == prefix &&
         separators.find(text[prefix.size()]) != std::string_view::npos;
}

}  // namespace

void EmoteDefStore::SetAnchorRect(std::string_view key_text, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t h) {
  const std::string key = AsciiToLower(TrimAscii(key_text));
  if (key.empty() || key.size() > kMaxAnchorKeyBytes) return;
  // A size of zero or less is a request to remove the key. It is handled before the capacity test,
  // so removal also works on a full table.
  if (w <= 0 || h <= 0) {
    anchorRects.erase(key);
    return;
  }
  // A full table still replaces the rectangle of a key it holds; only new keys are dropped.
  if (anchorRects.size() >= kMaxAnchorRects && anchorRects.count(key) == 0) return;
  anchorRects[key] = EmoteAnchorRect{x, y, w, h};
}

bool EmoteDefStore::LookupAnchorRect(std::string_view name_text, EmoteAnchorRect* rect) const {
  const std::string name = AsciiToLower(name_text);
  if (auto it = anchorRects.find(name); it != anchorRects.end()) {
    *rect = it->second;
    return true;
  }
  const EmoteAnchorRect* best = nullptr;
  std::size_t best_length = 0;
  // The longest matching key wins, whatever the map's order: with "mia" and "mia_school" declared,
  // "mia_school_smile" takes "mia_school", while "miami" matches neither because no separator
  // follows the prefix.
  for (const auto& [key, value] : anchorRects) {
    if (key.size() > best_length && IsPrefixBefore(name, key, "_/")) {
      best = &value;
      best_length = key.size();
    }
  }
  if (best == nullptr) return false;
  *rect = *best;
  return true;
}

void CharaRectTable::SetSlot(int slot, float x, float y, float w, float h, std::int32_t imageW, std::int32_t imageH,
                             const std::string& imageName) {
  // Written as !(w > 0) so that NaN is refused too. A refused call leaves the slot as it was.
  if (slot < 0 || slot >= kCharaRectSlots || !(w > 0) || !(h > 0)) return;
  CharaRect& r = slots[static_cast<std::size_t>(slot)];
  r.shown = true;
  r.x = x;
  r.y = y;
  r.drawnW = w;
  r.drawnH = h;
  // At least 1, so dividing by the image size cannot divide by zero.
  r.imageW = std::max(imageW, 1);
  r.imageH = std::max(imageH, 1);
  if (r.imageName != imageName) r.imageName = imageName;
}

int CharaRectTable::FindSlotByName(std::string_view name_text) const {
  const std::string name = AsciiToLower(TrimAscii(name_text));
  if (name.empty()) return -1;
  // The lowest matching shown slot wins. A picture "chara/Mia_smile" is reduced to "mia_smile",
  // which the name "mia" matches through the "_".
  for (int i = 0; i < kCharaRectSlots; ++i) {
    const CharaRect& r = slots[static_cast<std::size_t>(i)];
    if (!r.shown) continue;
    std::string part = AsciiToLower(r.imageName);
    if (const std::size_t sep = part.find_last_of("/\\"); sep != std::string::npos) part.erase(0, sep + 1);
    if (part == name || IsPrefixBefore(part, name, "_-")) return i;
  }
  return -1;
}

}  // namespace torvex::emote
