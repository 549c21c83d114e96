// Backgrounds on the 20 image layers: shown at once, faded in over the
// previous picture, or revealed through a rule image. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

/// Layer 0 at (0, 0), fully opaque; false when the picture cannot be shown.
bool SetScenarioBackground(const std::string& name);
bool ShowBgLayer(int layer, const std::string& name, int x, int y);
/// Frames below 1 show at once; a fade lasts frames x 16.666666 ms.
bool ShowBgLayerFadeIn(int layer, const std::string& name, int x, int y, int frames);
/// ShowBgLayerFadeIn on the ease curve `curve` (0..3) in place of the
/// layers' fade-in curve.
bool ShowBgLayerFadeInOnCurve(int layer, const std::string& name, int x, int y, int frames, int curve);
/// A missing rule image falls back to a fade-in; vagueness 0..255.
bool ShowBgLayerRule(int layer, const std::string& name, int x, int y, const std::string& rule, int frames,
                     int vague);
/// Layer 0: releases its picture unless borrowed, hides it and empties its
/// name; the previous picture and the transition stay. Always true.
bool HideBackground();
/// Releases the layer's pictures and hides it at once (position, opacity,
/// transition, scroll and move reset; zoom and scroll speeds kept); false
/// out of range.
bool HideBackgroundLayer(int layer);
/// Resets all 20 layers to their initial state (zoom 1 included).
void HideAllBackgroundLayers();

// Scroll, zoom, fade-out, move and slide wipe of the layers.

/// Shows the picture on the layer (a shown layer with the same path only
/// moves) and scrolls it endlessly by (speed_x, speed_y) per 1/60 s.
bool StartBgScroll(int layer, const std::string& image, int x, int y, double speed_x, double speed_y);
/// Ends the scroll; the picture stays.
bool StopBgScroll(int layer);
/// Zooms from one scale to the other (each at least 0.01) over frames of
/// 1/60 s with the move easing; at once for 0 frames or equal scales.
bool ZoomBgLayer(int layer, float from_scale, float to_scale, int frames);
/// Fades a shown layer out over the frames (hidden at once below 1); false
/// for a hidden layer or out of range.
bool FadeOutBackgroundLayer(int layer, int frames);
/// Moves a shown layer to (x, y) over the frames with the move easing (at
/// once below 1); false for a hidden layer or out of range.
bool MoveBackgroundLayer(int layer, int x, int y, int frames);

/// The target of a background layer's running move.
struct BackgroundMoveTarget {
  bool moving = false;
  int x = 0, y = 0;
  std::string image;
  /// "x,y" or "x,y,image"; anything else is no move (test answers).
  static BackgroundMoveTarget FromServiceAnswer(const std::string& text);
};
/// The running move of a shown layer 0..19; `moving` false when none.
BackgroundMoveTarget GetBackgroundMoveTarget(int layer);
/// Ends the layer's running move at its target, the picture dissolving from
/// the old place into the new one over the frames (through `rule` when it
/// loads, vague 0..255); at once for 0 frames, with game animations off or
/// while the layer is in a transition. False without a running move or for
/// a borrowed picture.
bool FinishBackgroundMove(int layer, int frames, const std::string& rule, int vague);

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
  std::int32_t offsetX = 0, offsetY = 0;
  /// The outgoing picture slides out whole, never faded.
  static constexpr float kAlpha = 1.0f;
};
const SlideWipeState& GetSlideWipeState();
/// Sets the scenario background while the old one slides out (direction 0
/// left, 1 right, 2 up, 3 down, others left) over `duration_ms`, pumping
/// messages; at once with game animations off. Always true.
bool WipeBackground(const std::string& path, int duration_ms, int direction);

/// The name an image layer carries while it shows the 2D game's picture.
inline constexpr const char* kGame2DLayerName = "<g2d>";
/// Puts the 2D game's picture (a texture the game keeps: the layer never
/// frees it) on image layer 0..19 at (0, 0), still and opaque, after
/// releasing the layer's own pictures; recomposes. False for a layer out
/// of range or texture 0.
bool ShowGame2DPictureOnLayer(int layer, std::int32_t texture, std::int32_t width, std::int32_t height);
/// Takes the 2D picture off the layer; nothing when the layer shows
/// something else by now.
void HideGame2DPictureOnLayer(int layer);
/// Recomposes while the layer still shows the 2D picture, the system UI
/// is hidden and the title is not showing.
void RefreshGame2DPictureOnLayer(int layer);
/// The 2D game's pictures on the image layers now (layer, texture), lowest
/// layer first.
std::vector<std::pair<int, std::int32_t>> Game2DPictureLayers();
/// With a list: from now on the composed frame shows a 2D game's picture
/// only where the list has its layer and texture (one put on a layer since,
/// or put there again with another texture, stays out); null ends that.
/// Recomposes.
void HoldNewGame2DPictures(const std::vector<std::pair<int, std::int32_t>>* kept);

}  // namespace torvex
