/*
 * Keeps the screen camera tween, a handful of clamped view settings, the save-slot thumbnail
 * loader and the calls that show or hide the gesture ring. The tween and the thumbnail reader live
 * in the shared host state, the plain numbers in variables here. A camera move goes from Start
 * through repeated Step calls with the host clock's time, and FinishViewTweens cuts it short at
 * its target. The ring calls change the ring record first and then rebuild the system UI sprites.
 */
#include "runtime/api/host/view_and_settings.h"

#include <algorithm>
#include <cmath>

#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/render/script_sprites.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/input/gesture_ring.h"

namespace torvex {
namespace {

int g_voice_chara_scale = 100;
int g_fx_width = 1280, g_fx_height = 720;
bool g_staff_roll_skippable = true;
int g_staff_roll_petals = 24;
int g_staff_roll_speed = 70;
int g_max_save_slots = 20;

SaveSlotThumbnailReader& Reader() { return HostState().saveSlotThumbnailReader; }

}  // namespace

void CameraTween::Start(float to_x, float to_y, float to_zoom, float to_rotation, int duration_ms) {
  targetX = to_x;
  targetY = to_y;
  targetZoom = to_zoom;
  targetRotation = to_rotation;
  if (duration_ms > 0) {
    // The current values become the start, so a move begun in the middle of another one carries on
    // from where the picture stands.
    startX = x;
    startY = y;
    startZoom = zoom;
    startRotation = rotation;
    startMs = HostClockMs();
    durationMs = static_cast<float>(duration_ms);
    active = true;
  } else {
    x = startX = to_x;
    y = startY = to_y;
    zoom = startZoom = to_zoom;
    rotation = startRotation = to_rotation;
    active = false;
  }
}

bool CameraTween::Step(double now_ms) {
  if (!active) return false;
  double p = durationMs > 0 ? (now_ms - startMs) / durationMs : 1.0;
  // A time before startMs counts as the start. Without this, p = -0.5 would give s = 0.25 * 4 = 1
  // and show the target at once.
  p = std::max(p, 0.0);
  if (p >= 1.0) {
    // The last step still computes with s = 1 and answers true, so the caller sees the end
    // position; the next call answers false.
    p = 1.0;
    active = false;
  }
  // Smoothstep: a quarter of the time (p = 0.25) covers 0.0625 * 2.5, about 16 percent of the way.
  const float s = static_cast<float>(p * p * (3.0 - 2.0 * p));
  x = startX + (targetX - startX) * s;
  y = startY + (targetY - startY) * s;
  zoom = startZoom + (targetZoom - startZoom) * s;
  rotation = startRotation + (targetRotation - startRotation) * s;
  return true;
}

CameraTween& GetCameraTween() {
  return HostState().cameraTween;
}

int CameraCommandDurationMs(float to_x, float to_y, int given_ms) {
  if (given_ms >= 0) return given_ms;
  float from_x = 0, from_y = 0, zoom = 1, angle = 0;
  GetCamera(&from_x, &from_y, &zoom, &angle);
  const double distance = std::hypot(static_cast<double>(to_x - from_x), static_cast<double>(to_y - from_y));
  // A move of 300 by 400 pixels is 500 long and takes 600 ms; one of 100 pixels would take 120 and
  // is raised to 250.
  return std::clamp(static_cast<int>(distance * 1.2), 250, 2000);
}

void FinishViewTweens() {
  CameraTween& c = GetCameraTween();
  if (c.active) {
    c.x = c.targetX;
    c.y = c.targetY;
    c.zoom = c.targetZoom;
    c.rotation = c.targetRotation;
    c.active = false;
  }
  FinishColorAdjust();
  StartCameraShake(0, 0.0f, 0, 0);  // the quake stops
  TickAnimations(0.0);
  RebuildSystemUiSprites();
}

void SetVoiceCharaScale(int percent) { g_voice_chara_scale = std::clamp(percent, 0, 100); }
int GetVoiceCharaScale() { return g_voice_chara_scale; }

void SetFxDesignSize(int width, int height) {
  g_fx_width = std::max(width, 0);
  g_fx_height = std::max(height, 0);
}

void GetFxDesignSize(int* width, int* height) {
  *width = g_fx_width;
  *height = g_fx_height;
}

void SetStaffRollSkippable(bool on) { g_staff_roll_skippable = on; }
bool IsStaffRollSkippable() { return g_staff_roll_skippable; }
void SetStaffRollPetalCount(int count) { g_staff_roll_petals = std::max(count, 0); }
int GetStaffRollPetalCount() { return g_staff_roll_petals; }
void SetStaffRollSpeed(int speed) { g_staff_roll_speed = speed <= 0 ? 1 : speed; }
int GetStaffRollSpeed() { return g_staff_roll_speed; }

void SetMaxSaveSlots(int n) {
  if (n <= 0) return;
  g_max_save_slots = std::min(n, 2000);
}

int GetMaxSaveSlots() { return g_max_save_slots; }

void SetSaveSlotThumbnailReader(SaveSlotThumbnailReader reader) { Reader() = std::move(reader); }

ThumbnailTexture LoadSaveSlotThumbnail(int slot) {
  if (slot < 0 || slot >= g_max_save_slots) return {};
  SaveSlotThumbnail thumb;
  if (!Reader()) {
    LogStandInOnce("LoadSaveSlotBlob");
    return {};
  }
  if (!Reader()(slot, &thumb)) return {};
  if (thumb.width < 1 || thumb.width > 4096 || thumb.height < 1 || thumb.height > 4096) return {};
  // The texture call gets a pointer and a row length but no buffer size, so a short buffer must be
  // refused here. The factors are widened before the product, which reaches 67,108,864 bytes for
  // 4096 x 4096.
  if (thumb.pixels.size() < static_cast<std::size_t>(thumb.width) * static_cast<std::size_t>(thumb.height) * 4) {
    return {};
  }
  ThumbnailTexture t;
  t.id = CreateHostTexture(thumb.pixels.data(), thumb.width, thumb.height, thumb.width * 4);
  if (t.id <= 0) return {};
  t.width = thumb.width;
  t.height = thumb.height;
  return t;
}


}  // namespace torvex

namespace torvex {

void ShowGestureRing(std::int32_t x, std::int32_t y) {
  ShowGestureRingImages(x, y);
  RebuildSystemUiSprites();
}

void SetGestureHint(const std::string& text) {
  GestureRingRecord& ring = GetGestureRing();
  if (ring.highlight == text) return;
  ring.highlight = text;
  RebuildSystemUiSprites();
}

void HideGestureDecoration() {
  GestureRingRecord& ring = GetGestureRing();
  if (!ring.visible) return;
  ring.visible = false;
  ring.highlight.clear();
  RebuildSystemUiSprites();
}

bool IsGestureDecorationShown() { return GetGestureRing().visible; }

}  // namespace torvex
