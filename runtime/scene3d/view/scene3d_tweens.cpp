#include "runtime/scene3d/view/scene3d_tweens.h"

#include <algorithm>

namespace torvex {
namespace {

float FramesToSeconds(int frames) { return frames > 0 ? static_cast<float>(frames) / 60.0f : 0.0f; }

float Blend(float from, float to, float e) { return from + (to - from) * e; }

void BlendThree(float out[3], const float from[3], const float to[3], float e) {
  for (int i = 0; i < 3; ++i) out[i] = Blend(from[i], to[i], e);
}

// Steps a tween's clock and answers its eased progress.
template <typename Tween>
float StepTween(Tween& tween, float dt) {
  tween.elapsed += dt;
  return ApplyEasing(tween.duration > 0 ? tween.elapsed / tween.duration : 1.0f, tween.easing);
}

template <typename Tween>
bool TweenDone(const Tween& tween) {
  return tween.elapsed >= tween.duration;
}

}  // namespace

float ApplyEasing(float t, int easing) {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  switch (easing) {
    case 1: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case 2:
      return t * t * t;
    case 3:
      return t * t * (3 - 2 * t);
    default:
      return t;
  }
}

void Scene3DView::AdvanceTweens(float dt) {
  for (std::size_t i = 0; i < transformTweens.size();) {
    Scene3DTransformTween& tween = transformTweens[i];
    const float e = StepTween(tween, dt);
    if (Scene3DItemTransform* t = FindTransform(tween.item)) {
      BlendThree(t->position, tween.from.position, tween.to.position, e);
      BlendThree(t->rotation, tween.from.rotation, tween.to.rotation, e);
      BlendThree(t->scale, tween.from.scale, tween.to.scale, e);
      UpdateItemTransform(tween.item);
    }
    if (TweenDone(tween)) {
      transformTweens.erase(transformTweens.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (const Scene3DSpin& spin : spins) {
    Scene3DItemTransform* t = FindTransform(spin.item);
    if (t == nullptr) continue;
    for (int axis = 0; axis < 3; ++axis) t->rotation[axis] += dt * spin.speed[axis];
    UpdateItemTransform(spin.item);
  }
  std::erase_if(opacityTweens, [&](Scene3DOpacityTween& tween) {
    const float e = StepTween(tween, dt);
    Scene3DItem* item = FindItem(tween.item);
    if (item != nullptr && item->mesh != 0) item->opacity = Blend(tween.from, tween.to, e);
    return TweenDone(tween);
  });
  std::erase_if(lightTweens, [&](Scene3DLightTween& tween) {
    const float e = StepTween(tween, dt);
    if (tween.light >= 0 && static_cast<std::size_t>(tween.light) < lights.size()) {
      BlendThree(lights[static_cast<std::size_t>(tween.light)].direction, tween.from, tween.to, e);
    }
    return TweenDone(tween);
  });
  if (cameraTween.active) {
    const float e = StepTween(cameraTween, dt);
    BlendThree(camera.eye, cameraTween.fromEye, cameraTween.toEye, e);
    BlendThree(camera.target, cameraTween.fromTarget, cameraTween.toTarget, e);
    if (TweenDone(cameraTween)) cameraTween.active = false;
  }
}

namespace Scene3DTween {

bool Item(Scene3DView& view, int item, const Scene3DItemTransform& target, int frames, int easing) {
  Scene3DItemTransform* current = view.FindTransform(item);
  if (current == nullptr) return false;
  std::erase_if(view.transformTweens, [item](const Scene3DTransformTween& t) { return t.item == item; });
  const float duration = FramesToSeconds(frames);
  if (duration <= 0) {
    *current = target;
    view.UpdateItemTransform(item);
    return true;
  }
  view.transformTweens.push_back({item, *current, target, 0, duration, easing});
  return true;
}

bool ItemOpacity(Scene3DView& view, int item, float opacity, int frames, int easing) {
  Scene3DItem* drawn = view.FindItem(item);
  if (drawn == nullptr) return false;
  const float target = std::clamp(opacity, 0.0f, 1.0f);
  std::erase_if(view.opacityTweens, [item](const Scene3DOpacityTween& t) { return t.item == item; });
  const float duration = FramesToSeconds(frames);
  if (duration <= 0) {
    drawn->opacity = target;
    return true;
  }
  view.opacityTweens.push_back({item, drawn->opacity, target, 0, duration, easing});
  return true;
}

bool Spin(Scene3DView& view, int item, float x, float y, float z) {
  if (view.FindTransform(item) == nullptr) return false;
  std::erase_if(view.spins, [item](const Scene3DSpin& s) { return s.item == item; });
  if (x == 0 && y == 0 && z == 0) return true;
  view.spins.push_back({item, {x, y, z}});
  return true;
}

void Camera(Scene3DView& view, const float eye[3], const float target[3], int frames, int easing) {
  Scene3DCameraTween& tween = view.cameraTween;
  std::copy(view.camera.eye, view.camera.eye + 3, tween.fromEye);
  std::copy(view.camera.target, view.camera.target + 3, tween.fromTarget);
  std::copy(eye, eye + 3, tween.toEye);
  std::copy(target, target + 3, tween.toTarget);
  tween.elapsed = 0;
  tween.duration = FramesToSeconds(frames);
  tween.easing = easing;
  tween.active = tween.duration > 0;
  if (!tween.active) {
    std::copy(eye, eye + 3, view.camera.eye);
    std::copy(target, target + 3, view.camera.target);
  }
}

bool LightDirection(Scene3DView& view, int light, const float direction[3], int frames, int easing) {
  if (light < 0 || static_cast<std::size_t>(light) >= view.lights.size()) return false;
  std::erase_if(view.lightTweens, [light](const Scene3DLightTween& t) { return t.light == light; });
  float* current = view.lights[static_cast<std::size_t>(light)].direction;
  const float duration = FramesToSeconds(frames);
  if (duration <= 0) {
    std::copy(direction, direction + 3, current);
    return true;
  }
  Scene3DLightTween tween;
  tween.light = light;
  std::copy(current, current + 3, tween.from);
  std::copy(direction, direction + 3, tween.to);
  tween.duration = duration;
  tween.easing = easing;
  view.lightTweens.push_back(tween);
  return true;
}

void StopAll(Scene3DView& view) {
  view.transformTweens.clear();
  view.opacityTweens.clear();
  view.spins.clear();
  view.lightTweens.clear();
  view.cameraTween.active = false;
}

}  // namespace Scene3DTween
}  // namespace torvex
