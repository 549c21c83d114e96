// Screen captures: the frame grab, the held frame of System.captureGrab,
// numbered capture files in capture folders and the PNG and BMP writers.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec.h"

namespace torvex {

/// The last composed frame as BGRA rows; false when there is none.
using FrameGrabber = std::function<bool(int* width, int* height, std::vector<std::uint8_t>* bgra)>;
/// Null leaves only the failing default.
void SetFrameGrabber(FrameGrabber grabber);

/// Width and height above 0 and enough pixel bytes.
bool IsValidCapture(const ImageBgra& image);
/// The last composed frame; `out` is emptied first. The screen itself is
/// never copied: that would take other windows lying over the game.
bool GrabFrame(ImageBgra* out);
/// Replaces the held frame with a grab (left empty when the grab fails).
bool GrabHeldFrame();
/// The held frame (emptied), else a fresh grab.
bool TakeCaptureImage(ImageBgra* out);

/// base + a separator when it does not end in one + "capture/".
std::string CaptureFolderOf(std::string_view base);
/// Writes the image into the first capture folder (of those bases, in order,
/// empty bases left out) that takes it, as the first free
/// "capture_0001.png" .. "capture_9999.png"; `written` gets the path.
bool CaptureScreenToFolder(const std::vector<std::string>& bases, std::string* written);

/// ".bmp" or ".dib" (any case) as BMP, anything else as PNG.
bool SaveImageFile(std::string_view path, const ImageBgra& image);

/// The capture file name rule: ".png", ".bmp" and ".dib" (any case) stay,
/// anything else gets ".png" appended.
std::string CaptureSavePathWithExtension(std::string_view path);
/// The capture with a save dialog (System.captureScreen("ask") and the menu
/// action): needs the main window; the held frame or a fresh grab goes to
/// the chosen path (".png" added when it names no image type).
bool CaptureScreenWithDialog();

}  // namespace torvex
