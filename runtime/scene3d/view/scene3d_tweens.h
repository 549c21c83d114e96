// The timed motions of the 3D scene: tweens of an item's transform or
// opacity, of a light's direction and of the camera, and spins. These only
// record the motion in the view; its per-frame step applies it. Durations
// are given in frames of 1/60 s.
#pragma once

#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex::Scene3DTween {

/// Replaces the item's transform tween; frames 0 or less moves it at once.
/// False for an item without a transform.
bool Item(Scene3DView& view, int item, const Scene3DItemTransform& target, int frames, int easing);
/// Replaces the item's opacity tween toward opacity (clamped to 0..1).
bool ItemOpacity(Scene3DView& view, int item, float opacity, int frames, int easing);
/// Replaces the item's spin (degrees per second); all zeros stops it where it is.
bool Spin(Scene3DView& view, int item, float x, float y, float z);
/// Moves the camera's eye and target; the field of view stays.
void Camera(Scene3DView& view, const float eye[3], const float target[3], int frames, int easing);
/// Replaces the tween of light `light` (from 0); false outside the light list.
bool LightDirection(Scene3DView& view, int light, const float direction[3], int frames, int easing);
/// Stops every tween and spin; everything stays where it is.
void StopAll(Scene3DView& view);

}  // namespace torvex::Scene3DTween
