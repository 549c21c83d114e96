/*
 * Turns the pan tween's values into the view that is drawn: clamp to the background, add the
 * shake, publish if it changed and count the change. TickScreenCamera steps the tween before
 * PublishCameraView reads it. The shake and the last applied view live in HostState, while the
 * published view and its counter are file-level state. The menu bar slide is separate from the
 * camera and keeps its progress in MenuBarState.
 */
#include "runtime/api/host/screen_camera.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/render/menu_bar.h"

namespace torvex {
namespace {

CameraView g_published;
std::atomic<std::uint64_t> g_view_generation{0};

double Progress(double now_ms, double start_ms, double duration_ms) {
  // A duration of 0 or less counts as finished, which also avoids the division.
  if (duration_ms <= 0) return 1.0;
  return std::clamp((now_ms - start_ms) / duration_ms, 0.0, 1.0);
}

bool SameView(const CameraView& a, const CameraView& b) {
  return a.x == b.x && a.y == b.y && a.zoom == b.zoom && a.rotation == b.rotation;
}

// Keeps `centre + offset` of one axis inside 0..world for the half extent.
float ClampAxis(float value, float world, float half, float offset) {
  // A world smaller than the view is centred. For a world 1600 wide and offset 640, zoom 0.5 gives
  // half 1280 and the fixed value 160; zoom 1 gives half 640 and the range 0 to 320.
  if (world <= 2.0f * half) return world / 2.0f - offset;
  return std::clamp(value, half - offset, world - offset - half);
}

}  // namespace

ScreenCameraExtras& GetScreenCameraExtras() {
  return HostState().cameraExtras;
}

void CameraShakeOffset(const CameraShake& shake, double elapsed_ms, float* dx, float* dy) {
  *dx = *dy = 0;
  if (!shake.on || elapsed_ms >= shake.durationMs) return;
  // Halfway through a shake of amplitude 10 the linear decay leaves 5, the cubed one 1.25 and no
  // decay the full 10.
  double decay = shake.durationMs > 0 ? 1.0 - elapsed_ms / shake.durationMs : 0.0;
  if (shake.decay == 2) {
    decay = decay * decay * decay;
  } else if (shake.decay != 0) {
    decay = 1.0;
  }
  const double a = shake.amplitude * decay;
  if (shake.direction == 1) {
    *dx = static_cast<float>(std::sin(0.11 * elapsed_ms) * a);
  } else if (shake.direction == 2) {
    *dy = static_cast<float>(std::sin(0.11 * elapsed_ms) * a);
  } else {
    *dx = static_cast<float>(std::sin(0.09 * elapsed_ms) * a);
    *dy = static_cast<float>(std::cos(0.13 * elapsed_ms) * a);
  }
}

void StartCameraShake(int ms, float amplitude, int direction, int decay) {
  CameraShake& s = GetScreenCameraExtras().shake;
  // The old shake is wiped first, so a new one replaces it and never adds to it. The negated
  // comparison below also turns away a NaN amplitude.
  s = CameraShake{};
  if (ms <= 0 || !(amplitude > 0)) return;
  s.on = true;
  s.startMs = HostClockMs();
  s.durationMs = static_cast<float>(ms);
  s.amplitude = amplitude;
  s.direction = direction;
  s.decay = decay;
}

void StartScreenQuake(int ms, int strength, int axis, int decay) {
  StartCameraShake(ms, static_cast<float>(strength), axis, decay);
}

void CameraWorldSize(int bg_width, int bg_height, float* world_width, float* world_height) {
  *world_width = 1280.0f;
  *world_height = 720.0f;
  if (bg_width <= 0 || bg_height <= 0) return;
  const double w = bg_width, h = bg_height;
  // Cross-multiplying compares the proportions without dividing. 2560x1080 gives a world about
  // 1707 wide and 1000x2000 one 2560 high. A moderately tall picture such as 1280x1000 keeps
  // 1280x720, since its scaled height is under 1440.
  if (w * 720.0 > h * 1280.0) {
    *world_width = static_cast<float>(720.0 / h * w);
  } else if (h * 1280.0 >= 2.0 * w * 720.0) {
    *world_height = static_cast<float>(1280.0 / w * h);
  }
}

void ClampCameraToWorld(float world_width, float world_height, CameraView* view) {
  const float z = view->zoom;
  // Zero, negative or non-finite values leave the view as it is, since the extents below divide by
  // the zoom.
  if (!(z > 0) || !std::isfinite(z) || !std::isfinite(view->x) || !std::isfinite(view->y)) return;
  float a = 1.0f, b = 0.0f;
  if (view->rotation != 0 && std::isfinite(view->rotation)) {
    a = std::fabs(std::cos(view->rotation));
    b = std::fabs(std::sin(view->rotation));
  }
  // The half extents are those of the upright box around the turned view: at a quarter turn and
  // zoom 1 they are 360 across and 640 down. Position 0 has its centre at 640, 360, hence the
  // offsets.
  view->x = ClampAxis(view->x, world_width, (360.0f * b + 640.0f * a) / z, 640.0f);
  view->y = ClampAxis(view->y, world_height, (640.0f * b + 360.0f * a) / z, 360.0f);
}

CameraView GetPublishedCameraView() { return g_published; }

std::uint64_t GetCameraViewGeneration() { return g_view_generation.load(); }

bool PublishCameraView(double now_ms) {
  const CameraTween& pan = GetCameraTween();
  ScreenCameraExtras& extras = GetScreenCameraExtras();
  CameraView view{pan.x, pan.y, pan.zoom, pan.rotation};
  if (IsCameraClampedToBackground()) {
    const ImageLayer& bg = GetHostScreen().layers[0];
    float ww = 0, wh = 0;
    CameraWorldSize(bg.shown ? bg.width : 0, bg.shown ? bg.height : 0, &ww, &wh);
    ClampCameraToWorld(ww, wh, &view);
  }
  float dx = 0, dy = 0;
  // The shake is added after the clamp, so it still moves a view resting against the edge and may
  // carry it past.
  CameraShakeOffset(extras.shake, now_ms - extras.shake.startMs, &dx, &dy);
  view.x += dx;
  view.y += dy;
  // The comparison uses the values before the zoom is corrected. Against g_published, a camera
  // zoom of 0, published as 1, would look like a change on every call.
  if (SameView(view, extras.lastApplied)) return false;
  extras.lastApplied = view;
  g_published = view;
  if (!(g_published.zoom > 0)) g_published.zoom = 1.0f;
  g_published.zoom = std::clamp(g_published.zoom, 0.05f, 20.0f);
  g_view_generation.fetch_add(1);
  return true;
}

bool TickScreenCamera(double now_ms) {
  GetCameraTween().Step(now_ms);
  CameraShake& shake = GetScreenCameraExtras().shake;
  const bool shaken = PublishCameraView(now_ms);
  // The offset is already 0 at this point, so the view without shake has been published before the
  // flag goes off.
  if (shake.on && now_ms - shake.startMs >= shake.durationMs) shake.on = false;
  return shaken;
}

void ClearScreenCamera() {
  GetCameraTween() = CameraTween{};
  GetScreenCameraExtras() = ScreenCameraExtras{};
  g_published = CameraView{};
}

void ResetScreenCamera() {
  ClearScreenCamera();
  // After the clear, the camera and lastApplied both stand at rest, so PublishCameraView can find
  // no difference; the counter is raised here to make the reset visible to readers.
  g_view_generation.fetch_add(1);
  TickScreenAnimations();
}

bool TickMenuBarSlide() {
  MenuBarState& m = GetMenuBarState();
  const MenuBarLook& look = GetMenuBarLook();
  // The bar's pictures keep arriving a few a frame until all are there.
  if (look.active && look.applied) RebuildMenuBar();
  if (!look.active || m.slideDirection == 0) return false;
  // f is the share of time left, and squaring it makes the slide slow down towards its end. From 0
  // a slide in stands at 0.75 at half time; from 1 a slide out stands at 0.25. Starting from
  // slideStartValue lets a half-open bar turn round without a jump.
  const double f = 1.0 - Progress(HostClockMs(), m.slideStartTick, m.slideDurationMs);
  const float s = m.slideStartValue;
  // Each direction ends at its own end: a slide in that has not moved yet
  // (its first tick in the millisecond it began) is still under way.
  if (m.slideDirection > 0) {
    m.slide = static_cast<float>(s + (1.0 - s) * (1.0 - f * f));
    if (f <= 0 || m.slide >= 1.0f) {
      m.slide = 1.0f;
      m.slideDirection = 0;
    }
  } else {
    m.slide = static_cast<float>(f * f * s);
    if (m.slide <= 0.001f) {
      m.slide = 0.0f;
      m.slideDirection = 0;
    }
  }
  // The tick that reaches the end also answers true, so the final position is drawn; the next one
  // answers false.
  return true;
}

}  // namespace torvex
