// The pieces of frame composition that do not depend on where a layer's
// state lives: the render-core side of the hand-over, the letterbox and
// design viewport, the camera transform, the content clip, the emit step
// that every layer sprite goes through, screen-filter wrapping and mask
// binding. The rebuild itself (which reads the shown layers) calls these in
// its layer order. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/render/render_core.h"

namespace torvex {

struct MaskItem;

/// What composition needs of the render core; RenderCore by default, a
/// recording object in tests.
class ComposedFrameTarget {
 public:
  virtual ~ComposedFrameTarget() = default;
  virtual std::uint32_t GetDeviceGeneration() const = 0;
  virtual std::uint32_t GetTextureGeneration() const = 0;
  virtual int GetScaleMode() const = 0;
  virtual void SetSystemUiSprites(const SystemUiSprite* records, std::size_t count) = 0;
  virtual void ClearSystemUiSprites() = 0;
  virtual void SetSystemUiVisible(bool visible) = 0;
  virtual void ClearTransitionLayer() = 0;
  /// The held scene snapshot drawn over everything: through the inverted
  /// rule when one is given, else with opacity 1 - progress.
  virtual void SetTransitionLayer(int texture, int rule, float progress, float vague) {
    (void)texture, (void)rule, (void)progress, (void)vague;
  }
  /// The transition movie's frame masking that snapshot; 0 ends the mask.
  virtual void SetTransitionMask(int texture, bool invert) { (void)texture, (void)invert; }
  /// A texture holding a copy of the frame last presented; 0 when none.
  virtual int SnapshotFrameToTexture() { return 0; }
  virtual int CreateSystemUiTextureFromBgra32(const std::uint8_t* pixels, int width, int height, int stride) = 0;
  virtual void ReleaseTexture(int id) = 0;
  /// Replaces the pixels of a texture of the same size; false when it cannot.
  virtual bool UpdateTexturePixels(int id, const std::uint8_t* pixels, int width, int height, int stride) = 0;
  /// The same through upload slot 0..23: 0 done, 1 the slot's previous
  /// upload has not finished (nothing done), 2 failure.
  virtual int UpdateTexturePixelsInSlot(int slot, int id, const std::uint8_t* pixels, int width, int height,
                                        int stride) {
    (void)slot;
    return UpdateTexturePixels(id, pixels, width, height, stride) ? 0 : 2;
  }
  /// The overlay as a whole-screen effect uses it: a still picture stretched
  /// over the screen, drawn with the system UI or in place of the frame,
  /// and its timeline (opacity eased in, held, eased out, then released).
  virtual bool SetOverlayPixelsBgra32(const std::uint8_t* pixels, int width, int height, int stride) {
    (void)pixels, (void)width, (void)height, (void)stride;
    return false;
  }
  virtual void SetOverlayWithSystemUi(bool on) { (void)on; }
  virtual void SetOverlayTiming(int delay_ms, int fade_in_ms, int hold_ms, int fade_out_ms) {
    (void)delay_ms, (void)fade_in_ms, (void)hold_ms, (void)fade_out_ms;
  }
  /// Cover transitions: freeze what is shown (all of it, or the sprites with
  /// that client rectangle), then fade the next sprites in over it.
  virtual void BeginCover() {}
  virtual void BeginCoverMatching(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
  virtual void StartCoverFade() {}
  /// Whether the next frame shows the composition as it is: the system UI
  /// shown with no fade or cover of its own running, and no screen fade or
  /// overlay curtain (FadeToBlack) over it.
  virtual bool IsFrameSettled() { return true; }
};
/// A 1x1 texture of one colour (bytes blue, green, red, alpha); 0 on failure.
int CreateColourTexture(ComposedFrameTarget& target, std::uint32_t argb);
/// The installed target (the process-wide render core unless a test set one).
ComposedFrameTarget& GetComposedFrameTarget();
/// Null restores the render core.
void SetComposedFrameTargetForTest(ComposedFrameTarget* target);

/// int(v + 0.5).
inline int RoundHalfUp(double v) { return static_cast<int>(v + 0.5); }

/// (client height - content height) / 2 when positive and the scale mode is 0, else 0.
int GetLetterboxOffsetY(int client_height, int content_height, int scale_mode);

/// How an image layer's picture of w x h fits a frame: pictures wider than
/// 16:9 fill the height, those at least twice as tall as 16:9 the width,
/// the others fit inside; `layer_scale` (ignored at 0.01 or less) scales the
/// fitted size. `unscaledH` is the fitted height before that scale and
/// `excess` half of what the scale added to it.
struct PictureFit {
  bool wide = false, tall = false;
  int drawnW = 0, drawnH = 0, unscaledH = 0, excess = 0;
};
PictureFit FitPicture(int w, int h, int frame_width, int frame_height, float layer_scale);
/// Where a fitted picture at layer position 0, 0 has its top left corner:
/// centred across and placed down by the letterbox rule, except a wide or
/// tall picture, which starts at the corner.
void PlaceFittedPicture(const PictureFit& fit, int frame_width, int frame_height, int scale_mode, int* x, int* y);

/// The design area in the client: s = min(W/1280, H/720), its size rounded
/// (or truncated), centred horizontally, vertically by the letterbox rule.
struct DesignArea {
  float scale = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
DesignArea ComputeDesignArea(int width, int height, int scale_mode, bool truncated);

struct CameraTransform {
  float x = 0, y = 0, zoom = 1, angle = 0;
  bool active = false;
  float scale = 1;
  float centreX = 0, centreY = 0;
  float sine = 0, cosine = 1;
};
/// Active only for a positive client size and a camera away from the
/// identity (x, y and angle 0, 0.9995 < zoom < 1.0005).
CameraTransform BuildCameraTransform(float x, float y, float zoom, float angle, int width, int height,
                                     int scale_mode);
void ApplyCameraTransform(const CameraTransform& transform, SystemUiSprite* sprite);

struct ContentClip {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool active = false;
};
ContentClip ComputeContentClip(int width, int height, int scale_mode);

/// One rebuild's context, handed to every pass.
struct CompositionFrame {
  std::vector<SystemUiSprite>* list = nullptr;
  int width = 0, height = 0;
  int scaleMode = 0;
  int samplerHint = -1;
  CameraTransform camera;
  ContentClip clip;
  int maskNumber = 0;  ///< 0 none, else 1..8 for the layer being emitted
};
CompositionFrame BeginCompositionFrame(std::vector<SystemUiSprite>* list, int width, int height, int scale_mode,
                                       float camera_x, float camera_y, float camera_zoom, float camera_angle);

/// Camera, content clip, mask binding with the frame's mask number, colour
/// adjustment on; then appended.
void EmitComposedSprite(const CompositionFrame& frame, SystemUiSprite sprite);

/// Slot 1..4 (above 4: the global record) enabled and either fading or away from neutral.
bool IsFilterSlotEffective(int slot);
/// The slot 1..4 of that kind for the item: an exact index first, else the
/// first slot of the kind with a negative index; 0 unless effective.
int FindFilterSlot(int kind, int index);
/// The first enabled slot of the scene kind when effective, else 0.
int FindSceneFilterSlot();
void PushFilterCommand(std::vector<SystemUiSprite>* list, int command, int slot, bool above_overlay);

/// Wraps consecutive items in begin/end pairs of their filter slot: a change
/// of slot closes the previous pair and opens the next.
class FilterRun final {
 public:
  FilterRun(std::vector<SystemUiSprite>* list, bool above_overlay) : m_list(list), m_above(above_overlay) {}
  /// A run still open ends with its scope, so every begin has its end.
  ~FilterRun() { Close(); }
  FilterRun(const FilterRun&) = delete;
  FilterRun& operator=(const FilterRun&) = delete;
  void Use(int slot);
  void Close() { Use(0); }

 private:
  std::vector<SystemUiSprite>* m_list;
  bool m_above;
  int m_open = 0;
};

/// Binds the sprite to mask layer 1..8 (texture, mode, client-to-mask
/// matrix); false when the mask has no texture or placement.
bool BindSpriteToMask(int mask, SystemUiSprite* sprite, int width, int height, int scale_mode);

/// One picture of mask group 1..8 at its PlaceMaskItem rectangle, scaled
/// into the window like the design area and clipped by the mask. Its
/// opacity is the item's alpha; the emit step multiplies in the mask's.
void DrawMaskedPicture(CompositionFrame& frame, int texture, const MaskItem& item, int width, int height, int mask);
/// One of the four movie-and-mask passes of the rebuild: 0 before the
/// background layers, 1 after them, 2 after the sprites and stands, 3
/// after the event CG. Passes 1, 2 and 3 draw the mask groups of level
/// Background, Character and Cg: masks 1..8 in order, each its pictures in
/// list order. Movie layers come from `GetMovieLayerDrawCache`: Behind in
/// pass 0, Bg at the start of pass 1, a Mask layer inside its group before
/// the picture at its item order (after the last one when the order is
/// not smaller than the count). Each pass ends with the FX movies of the
/// same layer number (`GetFxMovieDrawCache`).
void DrawMovieAndMaskPass(CompositionFrame& frame, int pass);

}  // namespace torvex
