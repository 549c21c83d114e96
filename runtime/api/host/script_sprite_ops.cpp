// The bodies of the script sprite, camera and colour-adjustment operations
// declared by the render core; they act on the host's screen state.
#include <algorithm>
#include <chrono>

#include "platform/pump.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/render_core.h"
#include "runtime/render/script_sprites.h"

namespace torvex {
namespace {

bool SpriteInRange(int slot) { return slot >= 0 && slot < kSpriteLayerCount; }

SpriteSlot& SpriteAt(int slot) { return GetHostScreen().sprites[static_cast<std::size_t>(slot)]; }

}  // namespace

namespace Sprite {

bool Change(int slot, const std::string& image, int x, int y) { return ShowSprite(slot, image, x, y); }

bool Hide(int slot) {
  if (!SpriteInRange(slot)) return false;
  SpriteSlot& s = SpriteAt(slot);
  ReleaseHostTexture(&s.texture);
  s.shown = false;
  s.name.clear();
  RebuildSystemUiSprites();
  return true;
}

bool SetAlpha(int slot, float alpha) {
  if (!SpriteInRange(slot) || !SpriteAt(slot).shown) return false;
  SpriteAt(slot).alpha = std::clamp(alpha, 0.0f, 1.0f);
  RebuildSystemUiSprites();
  return true;
}

void ClearAll() {
  if (EndBattleShatter()) RebuildSystemUiSprites();
  for (int i = 0; i < kSpriteLayerCount; ++i) {
    SpriteSlot& s = SpriteAt(i);
    ReleaseHostTexture(&s.texture);
    s = SpriteSlot{};
    s.x = 0;
  }
  RebuildSystemUiSprites();
}

bool MoveTo(int slot, int x1, int y1, int ms) {
  if (!SpriteInRange(slot) || !SpriteAt(slot).shown) return false;
  if (ms > 0) {
    const int x0 = SpriteAt(slot).x, y0 = SpriteAt(slot).y;
    const double start = HostClockMs();
    double last_rebuild = -1e9;
    for (double e = 0; e < ms; e = HostClockMs() - start) {
      const double t = e / ms, s = (3.0 - 2.0 * t) * t * t;
      SpriteAt(slot).x = x0 + static_cast<int>((x1 - x0) * s);
      SpriteAt(slot).y = y0 + static_cast<int>((y1 - y0) * s);
      if (e - last_rebuild >= 16.0) {
        RebuildSystemUiSprites();
        last_rebuild = e;
      }
      WaitEventOrMessage(nullptr, 1);
      EnterBlockingSection();
      PumpPendingMessages();
      LeaveBlockingSection();
      if (IsQuitPending() || !SpriteInRange(slot) || !SpriteAt(slot).shown) break;
      KeepAliveIfStalled(16);
    }
    if (!SpriteAt(slot).shown) return true;
  }
  SpriteAt(slot).x = x1;
  SpriteAt(slot).y = y1;
  RebuildSystemUiSprites();
  return true;
}

}  // namespace Sprite

bool SetSpriteAlpha(int slot, double alpha) { return Sprite::SetAlpha(slot, static_cast<float>(alpha)); }

void SetCamera(float x, float y, float zoom, float angle) {
  CameraTween& c = GetCameraTween();
  c.x = c.startX = c.targetX = x;
  c.y = c.startY = c.targetY = y;
  c.zoom = c.startZoom = c.targetZoom = zoom;
  c.rotation = c.startRotation = c.targetRotation = angle;
  c.active = false;
  PublishCameraView(HostClockMs());
}

void GetCamera(float* x, float* y, float* zoom, float* angle) {
  const CameraTween& c = GetCameraTween();
  *x = c.active ? c.targetX : c.x;
  *y = c.active ? c.targetY : c.y;
  *zoom = c.active ? c.targetZoom : c.zoom;
  *angle = c.active ? c.targetRotation : c.rotation;
}

}  // namespace torvex
