/*
 * Keeps the one face picture in step with the message face and divides the text area between
 * picture and text. OnMessageFaceChanged reloads the pixels when the file name differs, then runs
 * LayoutFaceWindow, which writes the text rectangle into the shared message window state. The
 * layout needs the pixels loaded first, because an empty picture pushes no text aside.
 */
#include "runtime/text/face_window.h"

#include <algorithm>
#include <optional>

#include "runtime/render/image/named_images.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/face_bitmap.h"

namespace torvex {
namespace {

bool LoadFace(const std::string& face_file, FaceWindowImage* image) {
  FaceBitmap bitmap;
  bool ok = false;
  if (FaceFileIsStandCrop(face_file)) {
    ok = bitmap.LoadCroppedFaceBitmap(StandCropPath(face_file));
  } else {
    // Candidates are tried in order and the first that loads wins.
    for (const std::string& candidate : SplitFaceCandidates(face_file)) {
      if (LoadFaceImageBgra32(candidate, &bitmap.pixels, &bitmap.width, &bitmap.height)) {
        ok = true;
        break;
      }
    }
  }
  if (!ok) return false;
  image->pixels = std::move(bitmap.pixels);
  image->width = bitmap.width;
  image->height = bitmap.height;
  return true;
}

}  // namespace

FaceDrawRect FittedFaceRect(const FaceWindowImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  // The smaller ratio keeps the whole picture inside the box. A 400x200 picture in a 100x100 box
  // at (10, 20) gets scale 0.25, so 100x50 at (10, 70).
  const double scale = std::min(static_cast<double>(image.faceHeight) / image.height,
                                static_cast<double>(image.faceWidth) / image.width);
  FaceDrawRect r;
  r.width = image.width * scale;
  r.height = image.height * scale;
  r.x = image.faceX + (image.faceWidth - r.width) / 2;
  r.y = image.faceY + image.faceHeight - r.height;
  return r;
}

FaceWindowImage& GetFaceWindowImage() {
  static FaceWindowImage image;
  return image;
}

void OnMessageFaceChanged() {
  FaceWindowImage& image = GetFaceWindowImage();
  const std::string& face_file = GetMessageFace().faceFile;
  if (face_file != image.faceFile) {
    // Stored before loading, so a file that fails is not tried again until the name changes.
    image.faceFile = face_file;
    image.pixels.clear();
    image.width = image.height = 0;
    if (!face_file.empty() && !LoadFace(face_file, &image)) {
      DebugLog("[顔ウィンドウ] 絵が見つからない: " + face_file + "\n");
    }
  }
  LayoutFaceWindow();
  InvalidateMessageWindow();
}

void LayoutFaceWindow() {
  FaceWindowImage& image = GetFaceWindowImage();
  const MessageFace& face = GetMessageFace();
  MessageWindowState& s = GetMessageWindowState();
  if (face.areaWidth > 0 && face.areaHeight > 0) {
    image.faceX = face.areaX;
    image.faceY = face.areaY;
    image.faceWidth = face.areaWidth;
    image.faceHeight = face.areaHeight;
  } else {
    // A square at the text area's corner, kept above the buttons inside it.
    int bottom = s.textAreaY + s.textAreaH;
    if (const std::optional<std::int32_t> button = TopOfButtonsInTextArea(s, s.textAreaY, bottom)) {
      bottom = std::min(bottom, *button - 4);
    }
    // With the text area at y 20, height 120 and a button at 110, bottom is 106 and the side 86.
    const int side = std::max(32, bottom - s.textAreaY);
    image.faceX = s.textAreaX;
    image.faceY = s.textAreaY;
    image.faceWidth = image.faceHeight = side;
  }
  int shift = 0;
  if (!image.pixels.empty()) {
    shift = face.textShift >= 0 ? face.textShift : image.faceX + image.faceWidth + 16 - s.textAreaX;
    // At least 64 pixels of width stay for the text. Narrower areas get no shift, which also keeps
    // the upper bound of the clamp from going below 0.
    shift = s.textAreaW <= 64 ? 0 : std::clamp(shift, 0, s.textAreaW - 64);
  }
  s.textLeft = s.textAreaX + shift;
  s.textRight = s.textAreaX + std::max(s.textAreaW, 0);
  s.textTop = s.textAreaY;
  s.textBottom = s.textAreaH < 0 ? s.textAreaY : s.textAreaY + s.textAreaH;
  s.fitDone = 0;
}

}  // namespace torvex
