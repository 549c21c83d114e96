// Helpers of the system-UI builders: 1x1 solid-colour textures, the fit of
// a popup panel's content box into the panel, and the open/close animation
// values of a popup panel. Main thread only.
#pragma once

#include <cstdint>

namespace torvex {

/// A 1x1 texture of the colour 0xAARRGGBB, made once (0 on failure, also cached).
int GetSolidColourTexture(std::uint32_t argb);
/// Forgets every cached colour (the owner does this when all ids died).
void ClearSolidColourCache();

struct PopupPanelLayout {
  float x = 0, y = 0, width = 0, height = 0;
  float contentX = 0, contentY = 0, contentWidth = 0, contentHeight = 0;
  bool measuredValid = false;
  float measuredLeft = 0, measuredTop = 0, measuredRight = 0, measuredBottom = 0;
  bool wideMargin = false;
  float wideLeft = 0, wideTop = 0, wideRight = 0, wideBottom = 0;
};
struct PanelFit {
  float scaleX = 0, scaleY = 0, offsetX = 0, offsetY = 0;
};
/// The content box scaled into the panel less a 6 px margin, each scale at
/// most three times the other, centred.
PanelFit FitPanelContent(const PopupPanelLayout& panel);

struct PopupPanelAnimation {
  bool enabled = false;
  float x = 0, y = 0, width = 0, height = 0;
  int state = 0;  ///< 0 closed, 1 opening, 2 open, 3 closing
  double startMs = 0;
  int effect = 0;  ///< 1 slide, 2 zoom, 3 both
};
struct PopupLook {
  bool active = false;
  float alpha = 1, offset = 0, scale = 1, centreX = 0, centreY = 0;
};
PopupLook ComputePopupAnimation(const PopupPanelAnimation& panel, double now_ms);

}  // namespace torvex
