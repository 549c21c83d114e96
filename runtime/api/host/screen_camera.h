// The screen camera's per-frame parts beyond the pan tween: the shake, the
// view kept inside the background and the view the compositor reads (with
// its generation counter); and the menu bar slide.
// Main thread only (the generation is read atomically).
#pragma once

#include <cstdint>

namespace torvex {

struct CameraShake {
  bool on = false;
  double startMs = 0;
  float durationMs = 0;
  float amplitude = 0;
  std::int32_t decay = 0;      ///< 0 linear, 2 cubed, any other none
  std::int32_t direction = 0;  ///< 1 horizontal, 2 vertical, any other both
};

struct CameraView {
  float x = 0, y = 0, zoom = 1, rotation = 0;
};

struct ScreenCameraExtras {
  CameraShake shake;
  CameraView lastApplied;
};
ScreenCameraExtras& GetScreenCameraExtras();

/// The shake's offset `ms` after its start (0, 0 once it is over).
void CameraShakeOffset(const CameraShake& shake, double elapsed_ms, float* dx, float* dy);
/// Starts a shake now; ms or amplitude of 0 or less stops it.
void StartCameraShake(int ms, float amplitude, int direction, int decay);

/// The sink of the screen quake (the strength already scaled by the
/// player's shake setting): StartCameraShake.
void StartScreenQuake(int ms, int strength, int axis, int decay);

/// The world the bound camera moves in: 1280x720, or the background's
/// picture (layer 0, W x H) scaled to 720 high when wider than 16:9, to
/// 1280 wide when at least twice as tall.
void CameraWorldSize(int bg_width, int bg_height, float* world_width, float* world_height);
/// Keeps the view's centre inside the world for the zoom and rotation.
void ClampCameraToWorld(float world_width, float world_height, CameraView* view);

/// The view the compositor draws with (zoom 0.05..20) and how often it changed.
CameraView GetPublishedCameraView();
std::uint64_t GetCameraViewGeneration();

/// Publishes the camera's current values kept inside the background and
/// shaken for `now_ms` when they differ from the last ones; answers whether
/// they did. The compositor calls it so direct camera writes show at once.
bool PublishCameraView(double now_ms);
/// Steps pan, shake and bound for `now_ms` and publishes a changed view.
/// Answers whether the frame must be composed again.
bool TickScreenCamera(double now_ms);

/// Forgets pan, shake and the published view (nothing is composed).
void ClearScreenCamera();
/// Camera back to rest (position 0, zoom 1, no rotation, no pan or shake),
/// published at once.
void ResetScreenCamera();

/// Advances the menu bar's slide in or out; answers whether it moved.
bool TickMenuBarSlide();

}  // namespace torvex
