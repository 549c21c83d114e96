/*
 * Captures the current frame through an installed grabber and writes it as PNG or BMP, either to a
 * numbered file in a capture folder or to a path chosen in a dialog. A frame can be grabbed ahead
 * with GrabHeldFrame; both ways of saving go through TakeCaptureImage, which uses up that held
 * frame first and grabs a new one only when none is held. SetFrameGrabber has to come before any
 * grab.
 */
#include "runtime/screens/screen_capture.h"

#include <cstdio>

#include "platform/capture_dialog.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/shell/main_window.h"

namespace torvex {
namespace {

FrameGrabber& Grabber() {
  static FrameGrabber grabber;
  return grabber;
}

bool Grab(const FrameGrabber& source, ImageBgra* out) {
  if (source && source(&out->width, &out->height, &out->pixels) && IsValidCapture(*out)) {
    // The grabber reports no stride, so its rows are taken as tightly packed, 4 bytes a pixel.
    out->stride = out->width * 4;
    return true;
  }
  *out = ImageBgra{};
  return false;
}

ImageBgra& Held() {
  static ImageBgra held;
  return held;
}

bool HasExtension(std::string_view path, std::string_view ext) {
  return path.size() >= ext.size() && EqualsNoCase(path.substr(path.size() - ext.size()), ext);
}

}  // namespace

void SetFrameGrabber(FrameGrabber grabber) { Grabber() = std::move(grabber); }

bool IsValidCapture(const ImageBgra& image) {
  // The sizes are tested for being positive before the conversion to size_t, and the product is
  // formed in size_t so that it does not overflow an int. 1920 x 1080 needs 8294400 bytes.
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

bool GrabFrame(ImageBgra* out) {
  *out = ImageBgra{};
  return Grab(Grabber(), out);
}

// GrabFrame empties its target first, so a failed grab also discards the frame held before.
bool GrabHeldFrame() { return GrabFrame(&Held()); }

bool TakeCaptureImage(ImageBgra* out) {
  if (IsValidCapture(Held())) {
    *out = std::move(Held());
    // Reset explicitly after the move, so that a held frame serves one capture only.
    Held() = ImageBgra{};
    return true;
  }
  return GrabFrame(out);
}

std::string CaptureFolderOf(std::string_view base) {
  std::string folder(base);
  // An empty base gets no slash and gives the relative "capture/"; "save" gives "save/capture/".
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "capture/";
}

bool CaptureScreenToFolder(const std::vector<std::string>& bases, std::string* written) {
  ImageBgra image;
  if (!TakeCaptureImage(&image)) {
    DebugOut("[画面保存] 画面を取り込めませんでした\n");
    return false;
  }
  for (const std::string& base : bases) {
    if (base.empty()) continue;
    const std::string folder = CaptureFolderOf(base);
    if (!CreateDirectoryTree(folder)) continue;
    // Takes the first free number, so an existing file is not chosen: with 0001 and 0003 present,
    // 0002 is written.
    for (int n = 1; n <= 9999; ++n) {
      char name[32];
      std::snprintf(name, sizeof(name), "capture_%04d.png", n);
      const std::string path = folder + name;
      if (FileExists(path)) continue;
      // A failed write moves on to the next base instead of trying further numbers in the same
      // folder.
      if (!SaveImageFile(path, image)) break;
      DebugOut("[画面保存] " + path + "\n");
      if (written != nullptr) *written = path;
      return true;
    }
  }
  DebugOut("[画面保存] 保存できませんでした（capture フォルダに書けない）\n");
  return false;
}

bool SaveImageFile(std::string_view path, const ImageBgra& image) {
  if (path.empty() || !IsValidCapture(image)) return false;
  if (HasExtension(path, ".bmp") || HasExtension(path, ".dib")) {
    return WriteBmpFile(path, image.width, image.height, image.pixels.data(), image.width * 4);
  }
  // The copy is needed to set the stride, as the caller's picture is const.
  ImageBgra packed = image;
  packed.stride = image.width * 4;
  std::vector<std::uint8_t> png;
  if (!EncodePngOpaque(packed, &png)) {
    DebugOut("[画面保存] PNG にできませんでした\n");
    return false;
  }
  return WriteWholeFile(path, png.data(), png.size());
}

// Keeps the extensions that SaveImageFile tells apart; another one is kept as part of the name, so
// "shot.jpg" becomes "shot.jpg.png".
std::string CaptureSavePathWithExtension(std::string_view path) {
  for (const char* ext : {".png", ".bmp", ".dib"}) {
    if (HasExtension(path, ext)) return std::string(path);
  }
  return std::string(path) + ".png";
}

bool CaptureScreenWithDialog() {
  MainWindow* window = GetMainWindow();
  if (window == nullptr || window->platform() == nullptr) {
    DebugOut("[Menu] CaptureScreen: hwnd is invalid\n");
    return false;
  }
  ImageBgra image;
  // Taken before the dialog opens, so the picture shows the moment of the request. Cancelling the
  // dialog drops it, a held frame included.
  if (!TakeCaptureImage(&image)) {
    DebugOut("[Menu] CaptureScreen: grab failed\n");
    return false;
  }
  std::string path;
  const bool chosen = ShowCaptureSaveDialog(&path);
  if (!chosen || path.empty()) return false;
  path = CaptureSavePathWithExtension(path);
  const bool ok = SaveImageFile(path, image);
  DebugOut(std::string("[Menu] CaptureScreen: ") + (ok ? "saved" : "capture failed") + " path=\"" + path + "\"\n");
  return ok;
}

}  // namespace torvex
