/*
 * Turns image files into tightly packed BGRA pixels for the message face. LoadFaceImageBgra32
 * loads a picture and checks its sizes; LoadCroppedFaceBitmap calls it for a stand image, asks the
 * installed lookup for a crop and copies out that rectangle. The lookup is shared by the whole
 * process, and until one is set the top square is used.
 */
#include "runtime/text/face_bitmap.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "runtime/screens/part_image_loader.h"
#include "runtime/text/message_face.h"

namespace torvex {

bool LoadFaceImageBgra32(const std::string& name, std::vector<std::uint8_t>* pixels, int* width, int* height) {
  pixels->clear();
  *width = *height = 0;
  std::vector<std::uint8_t> loaded;
  int w = 0, h = 0, stride = 0;
  std::string folder;
  if (!GetCharacterImageLoader().LoadPixels(name, "Face", &loaded, &w, &h, &stride, &folder)) return false;
  // The last row may lack its padding: width 100, stride 416 and height 3 need 416 * 2 + 400 =
  // 1232 bytes.
  if (w <= 0 || h <= 0 || stride < 4 * w ||
      loaded.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(h - 1) + 4u * static_cast<std::size_t>(w)) {
    return false;
  }
  const std::size_t row = 4u * static_cast<std::size_t>(w);
  pixels->resize(row * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    std::copy_n(loaded.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride), row,
                pixels->data() + static_cast<std::size_t>(y) * row);
  }
  *width = w;
  *height = h;
  return true;
}

namespace {
StandCropLookup& CropLookup() {
  static StandCropLookup lookup;
  return lookup;
}
}  // namespace

void SetStandCropLookup(StandCropLookup lookup) { CropLookup() = std::move(lookup); }

bool FaceBitmap::LoadCroppedFaceBitmap(const std::string& name) {
  std::vector<std::uint8_t> image;
  int iw = 0, ih = 0;
  // The stand image before any "+"; its crop is kept under its base file name.
  const std::string path = name.substr(0, name.find('+'));
  if (!LoadFaceImageBgra32(path, &image, &iw, &ih)) return false;
  std::string base = path;
  const std::size_t slash = base.find_last_of("/\\");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const std::size_t dot = base.find_last_of('.');
  // A leading dot is kept as part of the name, so ".png" stays whole while "hero.png" becomes
  // "hero".
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  StandCrop crop;
  if (CropLookup() && CropLookup()(base, &crop) && crop.width > 0 && crop.height > 0) {
    // What lies left of or above the image comes off the size: x -10 with width 100 becomes x 0
    // with width 90.
    if (crop.x < 0) {
      crop.width += crop.x;
      crop.x = 0;
    }
    if (crop.y < 0) {
      crop.height += crop.y;
      crop.y = 0;
    }
  } else {
    crop = StandCrop{0, 0, iw, std::min(ih, iw)};  // the top square
  }
  crop.width = std::min(crop.width, iw - crop.x);
  crop.height = std::min(crop.height, ih - crop.y);
  // A crop wholly outside the image fails here; it does not fall back to the square.
  if (crop.width <= 0 || crop.height <= 0) return false;
  const std::size_t row = 4u * static_cast<std::size_t>(crop.width);
  std::vector<std::uint8_t> out(row * static_cast<std::size_t>(crop.height));
  for (int i = 0; i < crop.height; ++i) {
    const std::uint8_t* src =
        image.data() + (static_cast<std::size_t>(crop.y + i) * static_cast<std::size_t>(iw) + crop.x) * 4u;
    std::copy_n(src, row, out.data() + static_cast<std::size_t>(i) * row);
  }
  pixels = std::move(out);
  width = crop.width;
  height = crop.height;
  return true;
}

}  // namespace torvex
