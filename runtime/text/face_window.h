// The face window image: the picture that the message face names, loaded on
// each face change, and where it sits in the message window together with the
// text rectangle it pushes aside. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct FaceWindowImage {
  std::string faceFile;
  std::vector<std::uint8_t> pixels;  ///< BGRA, width x 4 bytes a row; empty: no face
  int width = 0, height = 0;
  int faceX = 0, faceY = 0, faceWidth = 0, faceHeight = 0;  ///< message-window pixels
};

/// Where the picture is drawn: fitted into its box with its shape kept,
/// centred across and standing on the box's bottom.
struct FaceDrawRect {
  double x = 0, y = 0, width = 0, height = 0;
};
FaceDrawRect FittedFaceRect(const FaceWindowImage& image);

FaceWindowImage& GetFaceWindowImage();
/// The message face changed: reloads a new face file, lays out and repaints.
void OnMessageFaceChanged();
/// Places the face and the message text rectangle (also after the text area
/// or the system buttons changed).
void LayoutFaceWindow();

}  // namespace torvex
