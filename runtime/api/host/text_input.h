// The text-input popup: one line of text typed into a skinned panel drawn
// over a frozen picture of the frame, or into the small native dialog when
// no panel picture is given or it cannot be loaded. Modal, main thread only.
#pragma once

#include <functional>
#include <string>

namespace torvex {

/// The accepted text (UTF-8), empty when cancelled (Esc, right click, the
/// cancel button, closing, a quit request). Width and height below 1 become
/// 640 x 120, a maximum below 1 becomes 64 UTF-16 units.
std::string ShowTextInput(const std::string& panelImage, int x, int y, int width, int height,
                          const std::string& initialText, int maxLength);

/// Resolves and decodes a picture into a system-UI texture of the render
/// core; 0 for an empty name or any failure. The size is set on success only.
int LoadImageFileAsTexture(const std::string& name, int* width, int* height);

}  // namespace torvex
