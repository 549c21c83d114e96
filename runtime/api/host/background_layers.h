// Backgrounds on the 20 image layers: shown at once, faded in over the
// previous picture, or revealed through a rule image. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Layer 0 at (0, 0), fully opaque; false when the picture cannot be shown.
bool SetScenarioBackground(const std::string& name);
bool ShowBgLayer(int layer, const std::string& name, int x, int y);
/// Frames below 1 show at once; a fade lasts frames x 16.666666 ms.
bool ShowBgLayerFadeIn(int layer, const std::string& name, int x, int y, int frames);
/// A missing rule image falls back to a fade-in; vagueness 0..255.
bool ShowBgLayerRule(int layer, const std::string& name, int x, int y, const std::string& rule, int frames,
                     int vague);
/// Empties a layer (textures released).
bool HideBgLayer(int layer);

// Scroll, zoom, fade-out, move and slide wipe of the layers.

/// Shows the picture on the layer (a shown layer with the same path only
/// moves) and scrolls it endlessly by (speed_x, speed_y) per 1/60 s.
bool StartBgScroll(int layer, const std::string& image, int x, int y, double speed_x, double speed_y);
/// Ends the scroll; the picture stays.
bool StopBgScroll(int layer);
/// Zooms from one scale to the other (each at least 0.01) over frames of
/// 1/60 s with the move easing; at once for 0 frames or equal scales.
bool ZoomBgLayer(int layer, float from_scale, float to_scale, int frames);
/// Fades a shown layer out over the frames (at once below 1); false for a
/// hidden layer or out of range.
bool FadeOutBgLayer(int layer, int frames);
/// Moves a shown layer to (x, y) over the frames with the move easing (at
/// once below 1); false for a hidden layer or out of range.
bool MoveBgLayer(int layer, int x, int y, int frames);
/// Hides every layer.
void HideAllBgLayers();

/// The easing modes of background animations (0..3; others fall back to the
/// defaults 1 fade-in, 2 fade-out, 3 move).
void SetBgFadeEasing(int fade_in, int fade_out);
void SetBgMoveEasing(int mode);
struct BgEasing {
  int fadeIn = 1, fadeOut = 2, move = 3;
};
BgEasing GetBgEasing();

/// The outgoing picture of a slide wipe, drawn over the background layers.
struct SlideWipeState {
  bool active = false;
  std::int32_t texture = 0, width = 0, height = 0;
  float alpha = 1.0f;
  std::int32_t offsetX = 0, offsetY = 0;
};
const SlideWipeState& GetSlideWipeState();
/// Sets the scenario background while the old one slides out (direction 0
/// left, 1 right, 2 up, 3 down, others left) over `duration_ms`, pumping
/// messages; at once with game animations off. Always true.
bool WipeBackground(const std::string& path, int duration_ms, int direction);

}  // namespace torvex
