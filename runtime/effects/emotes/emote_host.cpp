/*
 * Connects the emote code to the engine's sounds, two model libraries, message face and text
 * state. Most calls are forwarded directly, with `isAnime` choosing the library. The motion
 * library needs extra bookkeeping: creation records half the canvas size, each transform uses it
 * to turn a centre into a corner, and destruction drops it, so motion instances have to be created
 * and destroyed through the same host object.
 */
#include "runtime/effects/emotes/emote_host.h"

#include <algorithm>

#include "runtime/api/host/forwarding_setters.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"

namespace torvex::emote {

// The torvex:: qualifier reaches the engine function; without it the member would call itself.
// IsTextComplete needs it for the same reason.
void EmoteEngineHost::PlaySe(const std::string& name) { torvex::PlaySe(name); }

bool EmoteEngineHost::LoadModel(bool isAnime, const std::string& model, const std::string& path) {
  return isAnime ? AnimeLoadModel(model, path) : MotionLoadModel(model, path);
}

std::int32_t EmoteEngineHost::CreateModelInstance(bool isAnime, const std::string& model) {
  if (isAnime) return AnimeCreateInstance(model);
  const std::int32_t id = MotionCreateInstance(model);
  if (id > 0) {
    int width = 0, height = 0;
    MotionGetCanvasSize(model, &width, &height);
    // Recorded for real instances only. A negative canvas size counts as 0, which means no offset.
    m_motion_half_sizes[id] = {static_cast<float>(std::max(width, 0)) * 0.5f,
                               static_cast<float>(std::max(height, 0)) * 0.5f};
  }
  return id;
}

void EmoteEngineHost::DestroyModelInstance(bool isAnime, std::int32_t id) {
  if (id <= 0) return;
  if (isAnime) {
    AnimeDestroyInstance(id);
    return;
  }
  MotionDestroyInstance(id);
  // Dropped with the instance, so that a later one with the same id cannot inherit its offset.
  m_motion_half_sizes.erase(id);
}

void EmoteEngineHost::PlayModelMotion(bool isAnime, std::int32_t id, const std::string& motion) {
  if (id <= 0 || motion.empty()) return;
  if (isAnime) {
    AnimePlayMotion(id, motion, 1.0f);
  } else {
    MotionPlayMotion(id, motion, 1.0f);
  }
}

void EmoteEngineHost::SetModelTransform(bool isAnime, std::int32_t id, float x, float y, float scale, float alpha,
                                        bool visible) {
  if (id <= 0) return;
  if (isAnime) {
    // When hiding, only the visibility is sent; position, scale and alpha are passed on just for a
    // visible instance.
    if (visible) {
      AnimeSetPosition(id, x, y);
      AnimeSetScale(id, scale, scale);
      AnimeSetAlpha(id, alpha);
    }
    AnimeSetVisible(id, visible);
    return;
  }
  // The half size is scaled like the picture. An 800 x 1200 canvas at scale 0.5 centred on (640,
  // 360) gets its corner at (440, 60). An id without a record is placed unshifted.
  if (auto it = m_motion_half_sizes.find(id); it != m_motion_half_sizes.end()) {
    x -= scale * it->second.first;
    y -= scale * it->second.second;
  }
  if (visible) {
    MotionSetPosition(id, x, y);
    MotionSetScale(id, scale, scale);
    MotionSetAlpha(id, alpha);
  }
  MotionSetVisible(id, visible);
}

bool EmoteEngineHost::SetModelRenderLayer(bool isAnime, std::int32_t id, EmoteLayer layer) {
  if (id <= 0) return false;
  // Chara, front and top are the libraries' render layers 1, 2 and 3.
  const int render_layer = static_cast<int>(layer) + 1;
  return isAnime ? SetAnimeRenderLayer(id, render_layer) : SetMotionRenderLayer(id, render_layer);
}

bool EmoteEngineHost::GetFaceWindowRect(int* x, int* y, int* w, int* h) {
  const MessageFace& face = GetMessageFace();
  // Without a face picture or with an empty area the outputs stay untouched.
  if (face.faceFile.empty() || face.areaWidth < 1 || face.areaHeight < 1) return false;
  *x = face.areaX;
  *y = face.areaY;
  *w = face.areaWidth;
  *h = face.areaHeight;
  return true;
}

bool EmoteEngineHost::GetAnchorRect(const std::string& name, int* x, int* y, int* w, int* h) {
  // The crop is read into a local first, so a name without one leaves the caller's values alone.
  StandCrop crop;
  if (!GetMessageFace().GetStandCrop(name, &crop)) return false;
  *x = crop.x;
  *y = crop.y;
  *w = crop.width;
  *h = crop.height;
  return true;
}

bool EmoteEngineHost::IsTextComplete() { return torvex::IsTextComplete(); }

bool IsGameAnimEnabled() { return UserConfig::Instance().gameAnim; }

// The setter keeps the percentage within 0..100; 35 becomes 0.35.
float GetFlashStrength() { return static_cast<float>(FxFlashPercent()) / 100.0f; }

}  // namespace torvex::emote
