#include "runtime/dialogs/dialog_image_loader.h"

#include <cstring>
#include <utility>

#include "platform/debug_output.h"
#include "runtime/render/image/vkc_loader.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {
namespace {

// Must stay equal to kPackPrefix in dialog_image_skin.cpp, because ResolveSkinImagePath builds the
// names that are taken apart here.
constexpr std::string_view kDialogPackPrefix = "pack:///";

// Moves decoded VKC pixels (any row stride) into a packed picture.
bool DialogImageFromVkc(std::vector<std::uint8_t>&& pixels, int width, int height, int stride, ImageBgra* out) {
  // Rejects a buffer shorter than stride * height before a row is read. `out` is not touched in
  // that case, so the callers empty it beforehand.
  if (width <= 0 || height <= 0 || stride < width * 4 ||
      pixels.size() < static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)) {
    return false;
  }
  out->width = width;
  out->height = height;
  out->stride = width * 4;
  // Tight rows need no copy: the buffer is taken over and cut to size. Padded rows are copied one
  // by one; with width 3 and stride 16, 12 bytes of each row are kept and 4 dropped.
  if (stride == width * 4) {
    out->pixels = std::move(pixels);
    out->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return true;
  }
  out->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) {
    std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * width * 4,
                pixels.data() + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
  }
  return true;
}

}  // namespace

bool DialogBitmap::IsValid() const {
  return !pixels.empty() && width > 0 && height > 0 &&
         pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

bool IsVkcPackName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // `ext` keeps its dot, so "a.VKC" matches while "a.vkc.png" and "a.vkcx" do not.
  const std::string_view ext = name.substr(dot);
  if (ext.size() != 4) return false;
  constexpr std::string_view kVkc = ".vkc";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kVkc[i]) return false;
  }
  return true;
}

bool LoadDialogImage(std::string_view path, ImageBgra* out) {
  *out = ImageBgra{};
  if (path.empty()) return false;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
  // The bare prefix with no entry name after it fails the size test and is handled as a disk path.
  if (path.size() > kDialogPackPrefix.size() && path.substr(0, kDialogPackPrefix.size()) == kDialogPackPrefix) {
    const std::string_view name = path.substr(kDialogPackPrefix.size());
    std::vector<std::uint8_t> bytes;
    if (!PackArchive::Instance().GetFileData(name, &bytes) || bytes.empty()) {
      DebugOut("[ImageDialog] pack load failed: " + std::string(name) + "\n");
      return false;
    }
    if (IsVkcPackName(name)) {
      if (!VKCLoader::LoadFromMemory(bytes.data(), bytes.size(), &pixels, &width, &height, &stride)) return false;
      return DialogImageFromVkc(std::move(pixels), width, height, stride, out);
    }
    EnsureImageCodecs();
    if (DecodeImageMemory(bytes.data(), bytes.size(), out) == ImageCodecStatus::kOk) return true;
    *out = ImageBgra{};
    return false;
  }
  if (IsVkcPath(path)) {
    if (!VKCLoader::LoadFromFile(path, &pixels, &width, &height, &stride)) return false;
    return DialogImageFromVkc(std::move(pixels), width, height, stride, out);
  }
  EnsureImageCodecs();
  if (DecodeImageFile(path, out) == ImageCodecStatus::kOk) return true;
  *out = ImageBgra{};
  return false;
}

bool DecodeDialogImageBytes(std::string_view bytes, ImageBgra* out) {
  *out = ImageBgra{};
  if (bytes.empty()) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0, stride = 0;
  // Bytes carry no name to choose by, so VKC is tried first and a refusal leads on to the codecs.
  // Once the loader accepts, its result is final, even if DialogImageFromVkc then rejects the
  // pixels.
  if (VKCLoader::LoadFromMemory(data, bytes.size(), &pixels, &width, &height, &stride))
    return DialogImageFromVkc(std::move(pixels), width, height, stride, out);
  EnsureImageCodecs();
  if (DecodeImageMemory(data, bytes.size(), out) == ImageCodecStatus::kOk) return true;
  *out = ImageBgra{};
  return false;
}

bool LoadDialogImagePixels(std::string_view path, DialogBitmap* out) {
  *out = DialogBitmap{};
  ImageBgra image;
  if (!LoadDialogImage(path, &image)) return false;
  // Runs before the row arithmetic: at 8192 pixels a row has 32768 bytes, so the cast to int below
  // cannot overflow.
  if (image.width < 1 || image.width > kMaxDialogImageSide || image.height < 1 ||
      image.height > kMaxDialogImageSide) {
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(image.width) * 4;
  // The last row may lack its padding: width 3, height 2 and stride 16 need 16 + 12 = 28 bytes,
  // not 32.
  if (image.stride < static_cast<int>(row) ||
      image.pixels.size() < static_cast<std::size_t>(image.stride) * (image.height - 1) + row) {
    return false;
  }
  out->pixels.resize(row * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(out->pixels.data() + row * y, image.pixels.data() + static_cast<std::size_t>(image.stride) * y, row);
  }
  out->width = image.width;
  out->height = image.height;
  return true;
}

bool MeasureDialogImage(std::string_view path, int* width, int* height) {
  *width = 0;
  *height = 0;
  ImageBgra image;
  if (!LoadDialogImage(path, &image)) return false;
  *width = image.width;
  *height = image.height;
  // There is no upper limit here, so a picture that LoadDialogImagePixels refuses as too large can
  // still be measured.
  return image.width >= 1 && image.height >= 1;
}

}  // namespace torvex
