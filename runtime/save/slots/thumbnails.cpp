#include "runtime/save/slots/thumbnails.h"

#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex {
namespace {

struct Pending {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

Pending& PendingThumb() {
  static Pending pending;
  return pending;
}

std::size_t CharBytes(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool SameByte(char p, char n) {
  auto fold = [](char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c == '\\') return '/';
    return c;
  };
  return fold(p) == fold(n);
}

bool StoreThumbnail(int slot, int width, int height, std::vector<std::uint8_t> pixels) {
  if (IsSlotFileUnreadable(GetSaveSlotPath(slot))) return false;
  SaveBlob blob;
  LoadSaveSlotBlob(slot, &blob);
  blob.thumbWidth = static_cast<std::uint32_t>(width);
  blob.thumbHeight = static_cast<std::uint32_t>(height);
  blob.thumbPixels = std::move(pixels);
  return WriteSaveSlotBlob(slot, blob);
}

}  // namespace

std::vector<std::uint8_t> ScaleNearestBgra(const std::vector<std::uint8_t>& src, int src_width, int src_height,
                                           int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    const std::int64_t sy = static_cast<std::int64_t>(y) * src_height / height;
    for (int x = 0; x < width; ++x) {
      const std::int64_t sx = static_cast<std::int64_t>(x) * src_width / width;
      const std::size_t from = static_cast<std::size_t>(sy * src_width + sx) * 4;
      const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
      for (int c = 0; c < 4; ++c) out[to + c] = src[from + c];
    }
  }
  return out;
}

bool CaptureThumbnail(int width, int height, std::vector<std::uint8_t>* pixels) {
  if (width < 1 || height < 1) return false;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.renderThumbnailOverride && hooks.renderThumbnailOverride(width, height, pixels)) return true;
  int src_width = 0, src_height = 0;
  std::vector<std::uint8_t> frame;
  if (!hooks.captureFrame || !hooks.captureFrame(&src_width, &src_height, &frame)) return false;
  if (src_width < 1 || src_height < 1 ||
      frame.size() < static_cast<std::size_t>(src_width) * static_cast<std::size_t>(src_height) * 4) {
    return false;
  }
  *pixels = ScaleNearestBgra(frame, src_width, src_height, width, height);
  return true;
}

bool CapturePendingThumbnail(int width, int height) {
  if (width <= 0) width = kDefaultThumbWidth;
  if (height <= 0) height = kDefaultThumbHeight;
  std::vector<std::uint8_t> pixels;
  if (!CaptureThumbnail(width, height, &pixels)) return false;
  Pending& pending = PendingThumb();
  pending.pixels = std::move(pixels);
  pending.width = width;
  pending.height = height;
  return true;
}

void ClearPendingThumbnail() { PendingThumb() = Pending(); }

bool SaveSlotThumbnailNow(int slot, int width, int height) {
  if (slot < 0 || slot >= GetSaveSlotCount()) return false;
  if (width < 1) width = kDefaultThumbWidth;
  if (height < 1) height = kDefaultThumbHeight;
  std::vector<std::uint8_t> pixels;
  if (!CaptureThumbnail(width, height, &pixels)) return false;
  return StoreThumbnail(slot, width, height, std::move(pixels));
}

bool SaveSlotThumbnail(int slot, int width, int height) {
  if (slot < 0 || slot >= GetSaveSlotCount()) return false;
  const Pending& pending = PendingThumb();
  if (pending.width <= 0 || pending.height <= 0) return SaveSlotThumbnailNow(slot, width, height);
  return StoreThumbnail(slot, pending.width, pending.height, pending.pixels);
}

bool ThumbnailPatternMatches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_n = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      const std::size_t step = CharBytes(static_cast<unsigned char>(name[n]));
      if (name.size() - n >= step) {
        ++p;
        n += step;
        continue;
      }
    } else if (p < pattern.size() && SameByte(pattern[p], name[n])) {
      ++p;
      ++n;
      continue;
    }
    if (star == std::string_view::npos) return false;
    p = star;
    n = ++star_n;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string PickThumbnailOverrideImage(const ThumbnailOverride& record, const std::vector<std::string>& shown) {
  if (!record.image.empty()) return record.image;
  for (const auto& [pattern, image] : record.rules) {
    for (const std::string& name : shown) {
      if (ThumbnailPatternMatches(pattern, name)) return image;
    }
  }
  return std::string();
}

}  // namespace torvex
