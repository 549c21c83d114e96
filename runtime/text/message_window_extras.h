// NVL pages, vertical writing and the message face as the scenario commands
// drive them. Not built yet in the message window: pages and writing
// direction log their first call and change nothing.
#pragma once

#include <string>

namespace torvex {

void SetNvlMode(bool on);
/// In NVL mode starts a new page; nothing otherwise.
void NvlNewPage();

struct VerticalWriting final {
  static void Set(bool on);
  static bool Get();
  /// The configured default.
  static bool GetDefault();
};

/// Shows the face named by `spec` in the face area.
void ShowMessageFace(const std::string& spec);
void HideMessageFace();
/// The face now shown; empty when none.
std::string GetMessageFaceName();
/// Binds the face to the speaking character (or unbinds it).
void SetMessageFaceLink(bool on);
bool GetMessageFaceLink();
bool GetMessageFaceLinkDefault();

}  // namespace torvex
