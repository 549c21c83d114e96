// Small host bodies: the screen camera tween applied to the composed scene,
// the settings that effects, the staff roll and the voices read (voice
// character scale, effect design size, staff-roll skipping), the save-slot
// thumbnail and slot limit, the capture file name rule, and showing the
// mouse-gesture ring. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

struct CameraTween {
  float x = 0, y = 0, zoom = 1, rotation = 0;
  float startX = 0, startY = 0, startZoom = 1, startRotation = 0;
  float targetX = 0, targetY = 0, targetZoom = 1, targetRotation = 0;
  double startMs = 0;
  float durationMs = 0;
  bool active = false;

  /// Tweens to the values (smoothstep) or, without a duration, jumps there.
  void Start(float to_x, float to_y, float to_zoom, float to_rotation, int duration_ms);
  /// Advances to the host clock's now; answers whether anything moved.
  bool Step(double now_ms);
};
CameraTween& GetCameraTween();
/// The duration the camera commands use when none is given: 1.2 ms per
/// design pixel to the new position, clamped to 250..2000 ms.
int CameraCommandDurationMs(float to_x, float to_y, int given_ms);
/// Ends the camera tween and the colour adjustment at their targets, stops
/// the screen quake, runs the animation ticker once and rebuilds the frame.
void FinishViewTweens();

/// 0..100, 100 when unreadable (the caller passes the default).
void SetVoiceCharaScale(int percent);
int GetVoiceCharaScale();
/// A value <= 0 is stored as 0 (scaling off).
void SetFxDesignSize(int width, int height);
void GetFxDesignSize(int* width, int* height);
void SetStaffRollSkippable(bool on);
bool IsStaffRollSkippable();
/// Below 0 becomes 0.
void SetStaffRollPetalCount(int count);
int GetStaffRollPetalCount();
/// Pixels per second; 0 or below becomes 1.
void SetStaffRollSpeed(int speed);
int GetStaffRollSpeed();

/// Save slots 0 .. max - 1; <= 0 ignored, above 2000 becomes 2000.
void SetMaxSaveSlots(int n);
int GetMaxSaveSlots();
/// What the save code hands over for a slot: its thumbnail pixels (BGRA
/// rows of width x 4) when the slot file reads, checks and belongs to this
/// game's save-data ID.
struct SaveSlotThumbnail {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
using SaveSlotThumbnailReader = std::function<bool(int slot, struct SaveSlotThumbnail* out)>;
/// Null restores the default reader (none: every slot fails).
void SetSaveSlotThumbnailReader(SaveSlotThumbnailReader reader);
struct ThumbnailTexture {
  std::int32_t id = 0, width = 0, height = 0;
};
/// All 0 on failure; the caller owns the texture.
ThumbnailTexture LoadSaveSlotThumbnail(int slot);

/// The gesture ring around the press point (x, y, client pixels): no
/// highlight, every picture loaded, shown when a direction has a picture;
/// the frame is rebuilt.
void ShowGestureRing(std::int32_t x, std::int32_t y);
/// The direction (or "wheelup" / "wheeldown") lit on the ring; the frame is
/// rebuilt only when it changes.
void SetGestureHint(const std::string& text);
/// Hides a shown ring and clears its highlight; nothing when it is hidden.
void HideGestureDecoration();
bool IsGestureDecorationShown();

}  // namespace torvex
