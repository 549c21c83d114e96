#include "runtime/save/slots/thumbnails.h"

#include <algorithm>

#include "platform/debug_output.h"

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

// Rewrites the slot with the picture in `use.thumbnail` (which is left with
// the slot's old pixels, its buffer kept).
bool StoreThumbnail(int slot, int width, int height, SlotSaveBuffers& use) {
  ClearSaveBlob(&use.record);
  if (!ReadSlotForRewrite(slot, &use.record, &use)) return false;
  use.record.thumbWidth = static_cast<std::uint32_t>(width);
  use.record.thumbHeight = static_cast<std::uint32_t>(height);
  use.record.thumbPixels.swap(use.thumbnail);
  return WriteSaveSlotBlob(slot, use.record, &use);
}

}  // namespace

void ScaleNearestToBgra(const ShownFramePixels& frame, int width, int height, std::uint8_t* out) {
  const int red = frame.rgba ? 2 : 0, blue = frame.rgba ? 0 : 2;
  for (int y = 0; y < height; ++y) {
    const std::int64_t sy = static_cast<std::int64_t>(y) * frame.height / height;
    const std::uint8_t* row = frame.pixels + static_cast<std::size_t>(sy) * frame.rowPitch;
    std::uint8_t* to = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
    for (int x = 0; x < width; ++x, to += 4) {
      const std::uint8_t* from = row + static_cast<std::size_t>(static_cast<std::int64_t>(x) * frame.width / width) * 4;
      to[0] = from[red];
      to[1] = from[1];
      to[2] = from[blue];
      to[3] = 255;
    }
  }
}

bool CaptureThumbnail(int width, int height, std::vector<std::uint8_t>* pixels) {
  if (width < 1 || height < 1 || width > kMaxThumbSide || height > kMaxThumbSide) return false;
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (hooks.renderThumbnailOverride ? hooks.renderThumbnailOverride(width, height, pixels)
                                    : SaveThumbnailFromOverride(width, height, pixels)) {
    return true;
  }
  // Scaled straight from the pixels the reader holds, which are only the rows
  // the scale takes (row y of the read is the frame's row y * frame height /
  // height, as the scale's own pick): the frame is never copied whole.
  bool scaled = false;
  const auto scale = [&](const ShownFramePixels& frame) {
    if (frame.pixels == nullptr || frame.width < 1 || frame.height < 1 || frame.rowPitch / 4 < frame.width) {
      return;
    }
    pixels->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    ScaleNearestToBgra(frame, width, height, pixels->data());
    scaled = true;
  };
  return hooks.readFrame && hooks.readFrame(static_cast<std::uint32_t>(height), scale) && scaled;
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
  SlotSaveBuffers own;
  return CaptureThumbnail(width, height, &own.thumbnail) && StoreThumbnail(slot, width, height, own);
}

bool TakeSlotThumbnail(int width, int height, int* out_width, int* out_height, std::vector<std::uint8_t>* pixels) {
  const Pending& pending = PendingThumb();
  if (pending.width > 0 && pending.height > 0) {
    *out_width = pending.width;
    *out_height = pending.height;
    *pixels = pending.pixels;
    return true;
  }
  *out_width = width < 1 ? kDefaultThumbWidth : width;
  *out_height = height < 1 ? kDefaultThumbHeight : height;
  return CaptureThumbnail(*out_width, *out_height, pixels);
}

bool SaveSlotThumbnail(int slot, int width, int height, SlotSaveBuffers* buffers) {
  if (slot < 0 || slot >= GetSaveSlotCount()) return false;
  SlotSaveBuffers own;
  SlotSaveBuffers& use = buffers != nullptr ? *buffers : own;
  const SlotSaveEnd end{use};
  return TakeSlotThumbnail(width, height, &width, &height, &use.thumbnail) &&
         StoreThumbnail(slot, width, height, use);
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

void AddImageNameVariants(std::vector<std::string>* names, std::string_view name) {
  if (name.empty() || name.front() == '<') return;  // "<" names a generated picture
  names->emplace_back(name);
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t plus = std::min(name.find('+', start), name.size());
    std::string_view piece = name.substr(start, plus - start);
    start = plus + 1;
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    if (piece.empty()) continue;
    names->emplace_back(piece);
    const std::size_t slash = piece.find_last_of("/\\");
    const std::size_t dot = piece.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
      piece = piece.substr(0, dot);
      names->emplace_back(piece);
    }
    if (slash != std::string_view::npos) names->emplace_back(piece.substr(slash + 1));
  }
}

std::vector<std::string> CollectShownImageNames(const ScreenSnapshot& screen) {
  std::vector<std::string> names;
  // What is fading out is on its way off the screen and counts no more.
  const EventCgSnapshot& cg = screen.event_cg;
  if (cg.shown && cg.fade_state != 2) {
    if (cg.base_fade_state != 2) AddImageNameVariants(&names, cg.base);
    for (const EventCgLayerState& layer : cg.layers) {
      if (layer.in_use && layer.fade_state != 2) AddImageNameVariants(&names, layer.image);
    }
  }
  for (const ImageLayerState& layer : screen.layers) {
    if (layer.in_use && layer.fade_state != 2) AddImageNameVariants(&names, layer.image);
  }
  // The base background once more, also while it fades out.
  if (screen.layers[0].in_use) AddImageNameVariants(&names, screen.layers[0].image);
  return names;
}

bool FitThumbnailImage(const std::uint8_t* src, int src_width, int src_height, int src_stride, int width,
                       int height, std::vector<std::uint8_t>* out) {
  if (src == nullptr || src_width <= 0 || src_height <= 0 || src_stride < src_width * 4 || width <= 0 ||
      height <= 0) {
    return false;
  }
  std::int64_t fit_w = width;
  std::int64_t fit_h = static_cast<std::int64_t>(width) * src_height / src_width;
  if (fit_h > height) {
    fit_w = static_cast<std::int64_t>(height) * src_width / src_height;
    fit_h = height;
  }
  fit_w = std::max<std::int64_t>(fit_w, 1);
  fit_h = std::max<std::int64_t>(fit_h, 1);
  const std::int64_t left = (width - fit_w) / 2;
  const std::int64_t top = (height - fit_h) / 2;
  out->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  for (std::size_t i = 3; i < out->size(); i += 4) (*out)[i] = 255;
  for (std::int64_t r = 0; r < fit_h; ++r) {
    const std::int64_t y0 = r * src_height / fit_h;
    const std::int64_t y1 = std::max(y0 + 1, (r + 1) * src_height / fit_h);
    for (std::int64_t c = 0; c < fit_w; ++c) {
      const std::int64_t x0 = c * src_width / fit_w;
      const std::int64_t x1 = std::max(x0 + 1, (c + 1) * src_width / fit_w);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = src + y * src_stride;
        for (std::int64_t x = x0; x < x1; ++x) {
          const std::uint8_t* p = row + x * 4;
          for (int k = 0; k < 3; ++k) sum[k] += static_cast<std::uint64_t>(p[k]) * p[3];
        }
      }
      const std::uint64_t divisor = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0)) * 255;
      std::uint8_t* dst = out->data() + ((top + r) * width + left + c) * 4;
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<std::uint8_t>((sum[k] + divisor / 2) / divisor);
    }
  }
  return true;
}

bool SaveThumbnailFromOverride(int width, int height, std::vector<std::uint8_t>* out) {
  const ThumbnailOverride& record = GetThumbnailOverride();
  if (record.image.empty() && record.rules.empty()) return false;
  std::vector<std::string> shown;
  if (record.image.empty()) {
    ScreenSnapshot screen;
    GetVisualStateHost().CaptureScreen(&screen);
    shown = CollectShownImageNames(screen);
  }
  const std::string name = PickThumbnailOverrideImage(record, shown);
  const SaveServiceHooks& hooks = GetSaveServiceHooks();
  if (name.empty() || !hooks.loadImage) return false;
  std::vector<std::uint8_t> pixels;
  int image_width = 0, image_height = 0, stride = 0;
  if (!hooks.loadImage(name, "SaveThumbnail", &pixels, &image_width, &image_height, &stride) ||
      pixels.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(std::max(image_height, 0)) ||
      !FitThumbnailImage(pixels.data(), image_width, image_height, stride, width, height, out)) {
    return false;
  }
  DebugOut("[SaveThumbnail] image=" + name + "\n");
  return true;
}

}  // namespace torvex
