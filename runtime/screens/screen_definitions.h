// Script-defined screens: the registry of definitions by name, their parts,
// and the scroll rules of a screen's scroll view. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct ScreenButton {
  std::string id;  ///< the action a pick reports
  std::int32_t x = 0, y = 0;
  std::string normalImage, rolloverImage, pressedImage, inactiveImage;
  bool enabled = true;
  bool inScroll = false;  ///< moves with the scroll offsets
  bool isImage = false;   ///< decoration: never hit, never usable
  std::int32_t normalTexture = 0, rolloverTexture = 0, pressedTexture = 0, inactiveTexture = 0;
  std::int32_t width = 0, height = 0;  ///< of the normal image; also the hit size
};

struct ScreenLabel {
  std::string id;
  std::int32_t x = 0, y = 0, width = 200, height = 32;
  std::string text;
  float fontSize = 20;            ///< pixels
  std::uint32_t color = 0xFFFFFFFF;  ///< ARGB; the alpha is not used
  bool bold = false;
  std::uint32_t outlineColor = 0;  ///< ARGB; 0 with width 0: no outline
  std::int32_t outlineWidth = 0;   ///< 0..4
  std::int32_t texture = 0;        ///< 0: to be made
};

struct ScreenGauge {
  std::string id;
  std::int32_t x = 0, y = 0, width = 200, height = 16;
  float value = 0;  ///< drawn clamped to 0..1
  std::uint32_t backColor = 0xFF303030, fillColor = 0xFF40C0FF;
};

/// A picture made from a texture id (a save slot's thumbnail); the screen
/// owns the texture.
struct ScreenSprite {
  std::string id;
  std::int32_t texture = 0;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  ///< design pixels
};

struct ScreenMapItem {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint32_t color = 0xFF586070;
};

/// Offsets are design pixels; content is drawn at its position minus them.
struct ScreenScroll {
  double viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  bool hasExplicitContent = false;
  double contentLeft = 0, contentTop = 0, contentRight = 0, contentBottom = 0;
  bool hasAutoContent = false;
  double autoLeft = 0, autoTop = 0, autoRight = 0, autoBottom = 0;
  double step = 240;
  double offsetX = 0, offsetY = 0;
  bool animating = false;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;
  double animStart = 0;
  // Drag state of the show loop.
  bool pointerDown = false, dragArmed = false, dragging = false, thumbDragging = false;
  int dragStartX = 0, dragStartY = 0;
  double dragOffsetX = 0, dragOffsetY = 0;
  // The minimap (a size of 0: none).
  double minimapX = 0, minimapY = 0, minimapWidth = 0, minimapHeight = 0;
  std::uint32_t minimapBackColor = 0xE0141418, minimapFrameColor = 0xFF5A6070, minimapViewColor = 0xFFFFD678;
  bool minimapAlways = false;

  bool HasView() const { return viewWidth > 0 && viewHeight > 0; }
  double MinOffsetX() const;
  double MinOffsetY() const;
  double MaxOffsetX() const;
  double MaxOffsetY() const;
  bool CanScroll() const;
  /// Clamps the offsets and the targets into their ranges.
  void ClampOffsets();
  /// Sets offsets and targets at once (clamped) and stops an animation.
  void SetOffset(double x, double y);
  /// Starts an animation to (x, y), clamped; a target within 0.01 px sets it.
  void AnimateTo(double x, double y, double now_ms);
  /// Animates by (dx, dy) from the target when animating, else the offsets;
  /// false, leaving everything, when there is nothing to scroll.
  bool ScrollBy(double dx, double dy, double now_ms);
  /// Advances an animation (180 ms, ease-out cubic); true while it moves.
  bool Advance(double now_ms);
  /// Content extent along each axis (explicit, automatic or the view).
  void ContentExtent(double* left, double* top, double* right, double* bottom) const;
  /// Maps content coordinates into the minimap: x' = x sx + ox; the extent
  /// fits inside a 6 px margin, centred, the scales within a factor 3.
  void MinimapTransform(double* sx, double* sy, double* ox, double* oy) const;
  /// The minimap is the view's scroll bar: shown with a view and a size of
  /// its own, while the content can scroll or when it is always shown.
  bool HasScrollBar() const;
  /// Whether the design point lies on the shown scroll bar.
  bool OnScrollBar(double x, double y) const;
  /// Scrolls at once so that the content under the bar's design point
  /// comes to the middle of the view.
  void CenterOnBarPoint(double x, double y);
};

struct ScreenPopup {
  bool on = false;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t animation = 3;  ///< 0 fade, 1 slide, 2 scale, 3 slide and scale
  std::size_t buttonStart = 0, labelStart = 0, gaugeStart = 0;
  std::int32_t phase = 0;  ///< 1 opening, 2 open, 3 closing, 4 closed
  double phaseStart = 0;
};

/// A part of the background outside the scroll view, design pixels.
struct ScreenBand {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenBand&) const = default;
};

struct ScreenDef {
  std::string backgroundPath;
  std::int32_t backgroundTexture = 0;  ///< drawn over the whole design space, whatever its size
  std::vector<ScreenButton> buttons;
  std::vector<ScreenLabel> labels;
  std::vector<ScreenGauge> gauges;
  std::vector<ScreenSprite> sprites;
  ScreenScroll scroll;
  std::vector<ScreenMapItem> mapItems;
  std::string keepOpenPrefix;
  std::string cancelAction;
  /// The menu action delivered while the screen is shown whenever the
  /// window switches between a window and full screen (Screen.setModeAction).
  std::string modeAction;
  ScreenPopup popup;
  // The background repainted around the scroll view over the scrolled
  // items, so that they look clipped (made for bandKey).
  std::int32_t bandTextures[4] = {0, 0, 0, 0};
  ScreenBand bands[4];
  int bandCount = 0;
  std::string bandKey;
  /// Device generation the texture ids of this definition belong to.
  std::uint32_t textureGeneration = 0;
};

/// The bands of a view {x, y, w, h}: top, bottom, left and right of the
/// view within the 1280x720 design space, each only when it has an area;
/// the count (0..4).
int MakeScreenBands(double view_x, double view_y, double view_w, double view_h, ScreenBand out[4]);
/// The pixel rectangle of a picture (w x h, taken as stretched over the
/// design space) that covers a design rectangle; false when it is empty.
bool ScreenCropPixels(int picture_w, int picture_h, const ScreenBand& rect, int* x0, int* y0, int* x1, int* y1);

inline constexpr std::size_t kMaxScreenMapItems = 4096;

/// The definition of that exact name, or null.
ScreenDef* FindScreen(const std::string& name);
/// Finds the definition, creating an empty one under a non-empty name.
ScreenDef* FindOrCreateScreen(const std::string& name);
void DestroyScreen(const std::string& name);
/// Drops every definition (tests).
void ClearScreenRegistry();
/// Forgets the picture textures of every definition (they came from the UI
/// image cache, which released them); the next build loads them again.
void ForgetScreenUiTextures();

/// The scroll action of a button id: 0 none, 1 up, 2 down, 3 left, 4 right.
int ScreenScrollAction(const std::string& id);
/// A scroll button that cannot move further (no view, or at the end).
bool ScrollActionAtLimit(const ScreenScroll& scroll, int action);

/// The button under a client point, or -1.
int HitTestScreen(const ScreenDef& screen, int client_x, int client_y, double scale, int origin_x, int origin_y);
/// The nearest usable button from `current` in the direction (dx, dy): at
/// least a pixel ahead, the sideways distance counting twice, the first on
/// ties; `current` when none lies there. The first usable one when
/// `current` is -1 or not usable itself.
int MoveScreenFocus(const ScreenDef& screen, int current, int dx, int dy);
/// Whether a button can be picked (enabled, not an image, has a size).
bool IsScreenButtonUsable(const ScreenDef& screen, const ScreenButton& button);

}  // namespace torvex
