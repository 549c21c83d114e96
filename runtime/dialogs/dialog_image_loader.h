// Pictures of the dialogs: a file on disk, an entry of the mounted packs
// ("pack:///" and the name inside the packs) or a VKC picture from either
// place, decoded into 32-bit pixels. Nothing is cached. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec.h"

namespace torvex {

/// Largest side of a picture whose pixels a dialog takes.
inline constexpr int kMaxDialogImageSide = 8192;

/// B G R A bytes, rows packed, straight alpha.
struct DialogBitmap {
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  /// Pixels present, both sides above 0 and the buffer large enough.
  bool IsValid() const;
};

/// True when the part of `name` from its last '.' is ".vkc" (case ignored).
bool IsVkcPackName(std::string_view name);

/// Decodes the picture at `path` into `out` (emptied first); false when it
/// cannot be read or decoded. A pack entry that cannot be read writes one
/// "[ImageDialog] pack load failed: " line with its name to the debug output.
bool LoadDialogImage(std::string_view path, ImageBgra* out);
/// Decodes picture bytes held in memory: a VKC picture, else a common
/// format; false (and an empty picture) when neither decodes.
bool DecodeDialogImageBytes(std::string_view bytes, ImageBgra* out);
/// The picture as a DialogBitmap; false (and an empty one) when it does not
/// load or a side lies outside 1..kMaxDialogImageSide.
bool LoadDialogImagePixels(std::string_view path, DialogBitmap* out);
/// The picture's size (0 x 0 first); true when it loads with both sides at
/// least 1.
bool MeasureDialogImage(std::string_view path, int* width, int* height);

}  // namespace torvex
