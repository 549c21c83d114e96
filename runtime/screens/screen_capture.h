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
/// The main window's client area copied from the screen, tried when the
/// renderer has no frame; null leaves only the failing default.
void SetScreenCopier(FrameGrabber copier);

/// Width and height above 0 and enough pixel bytes.
bool IsValidCapture(const ImageBgra& image);
/// The last composed frame, else a copy of the screen; `out` is emptied
/// first.
bool GrabFrame(ImageBgra* out);
/// Replaces the held frame with a grab (left empty when the grab fails).
bool GrabHeldFrame();
/// The held frame (emptied), else a fresh grab.
bool TakeCaptureImage(ImageBgra* out);
/// Forgets the held frame (tests).
void ClearHeldFrame();

/// base + a separator when it does not end in one + "capture/".
std::string CaptureFolderOf(std::string_view base);
/// Writes the image into the first capture folder (of those bases, in order,
/// empty bases left out) that takes it, as the first free
/// "capture_0001.png" .. "capture_9999.png"; `written` gets the path.
bool CaptureScreenToFolder(const std::vector<std::string>& bases, std::string* written);

/// ".bmp" or ".dib" (any case) as BMP, anything else as PNG.
bool SaveImageFile(std::string_view path, const ImageBgra& image);

}  // namespace torvex
