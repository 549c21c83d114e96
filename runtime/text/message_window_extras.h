// The message face as the scenario commands drive it.
#pragma once

#include <string>

namespace torvex {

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
