/*
 * Moves a view after a target in stages. The look-ahead shifts the target's point, trackFocus
 * follows that point through the dead zone, and smoothFocus eases after trackFocus. position is
 * the top-left corner made from smoothFocus, clamped to the current zone and blended when the zone
 * changes. Update carries this state from step to step, SnapTo resets it as a whole, and
 * Interpolated reads the last two positions.
 */
#include "runtime/game2d/maps/follow_camera.h"

#include <algorithm>

namespace torvex {
namespace {

// The negated tests make a rectangle with a NaN side count as empty too.
bool CameraRectEmpty(const CameraRect2D& r) { return !(r.w > 0.0f) || !(r.h > 0.0f); }

float ClampCameraAxis(float p, float start, float length, float view) {
  // A view of 640 on a length of 400 starting at 0 gives -120, so both sides overhang equally.
  if (view >= length) return start + (length - view) / 2.0f;
  return std::max(std::min(p, start + length - view), start);
}

}  // namespace

void FollowCamera2D::SetTuning(float deadWidth, float deadHeight, float ahead, float smooth, float blend) {
  deadZoneWidth = deadWidth;
  deadZoneHeight = deadHeight;
  lookAhead = ahead;
  smoothTime = smooth;
  zoneBlendTime = blend;
}

void FollowCamera2D::SetViewSize(float width, float height) {
  viewWidth = width;
  viewHeight = height;
}

void FollowCamera2D::ClearZones() {
  zones.clear();
  zone = -1;
}

std::int32_t FollowCamera2D::ZoneAt(CameraPoint2D point) const {
  // A target standing exactly on a zone's bottom edge, such as y = 360 in a zone from 0 to 360,
  // still counts as inside.
  const float y = point.y - 1.0f;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    const CameraRect2D& z = zones[i];
    if (CameraRectEmpty(z)) continue;
    if (point.x >= z.x && point.x < z.x + z.w && y >= z.y && y < z.y + z.h) return static_cast<std::int32_t>(i);
  }
  return -1;
}

CameraPoint2D FollowCamera2D::ClampToZone(CameraPoint2D p, std::int32_t index) const {
  const CameraRect2D& r =
      index >= 0 && static_cast<std::size_t>(index) < zones.size() ? zones[static_cast<std::size_t>(index)] : bounds;
  if (CameraRectEmpty(r)) return p;
  return {ClampCameraAxis(p.x, r.x, r.w, viewWidth), ClampCameraAxis(p.y, r.y, r.h, viewHeight)};
}

void FollowCamera2D::SnapTo(CameraPoint2D target) {
  lookOffset = 0.0f;
  smoothFocus.x = trackFocus.x = target.x;
  // The focus lies an eighth of the view above the target, 45 pixels at height 360, so the target
  // appears below the middle.
  smoothFocus.y = trackFocus.y = target.y - viewHeight * 0.125f;
  zone = ZoneAt(target);
  blendLeft = 0.0f;
  position = ClampToZone({target.x - viewWidth / 2.0f, smoothFocus.y - viewHeight / 2.0f}, zone);
  // Equal positions keep Interpolated from sweeping across the jump.
  previousPosition = position;
}

void FollowCamera2D::Update(CameraPoint2D target, std::int32_t facing, bool snapVertical, float dt) {
  previousPosition = position;
  // With smoothTime 0.12 and dt 1/60, k is 0.0167 / (0.04 + 0.0167) = 0.29. For a positive dt it
  // stays below 1, so nothing overshoots; without a smoothTime it is 1 and the camera follows at
  // once.
  const float k = smoothTime > 0.0f ? dt / (smoothTime / 3.0f + dt) : 1.0f;
  const float direction = facing < 0 ? -1.0f : 1.0f;
  lookOffset += (direction * lookAhead - lookOffset) * k;

  const float fx = target.x + lookOffset;
  const float hw = std::max(deadZoneWidth / 2.0f, 0.0f);
  if (fx > trackFocus.x + hw) {
    trackFocus.x = fx - hw;
  } else if (fx < trackFocus.x - hw) {
    trackFocus.x = fx + hw;
  }
  // The followed point may drop half the dead zone below the kept point but
  // rise 0.35 of the view above it before the camera moves.
  const float fy = target.y - viewHeight * 0.125f;
  if (snapVertical) {
    trackFocus.y = fy;
  } else {
    const float hh = std::max(deadZoneHeight / 2.0f, 0.0f);
    const float up = viewHeight * 0.5f - viewHeight * 0.15f;
    if (fy > trackFocus.y + hh) {
      trackFocus.y = fy - hh;
    } else if (fy < trackFocus.y - up) {
      trackFocus.y = fy + up;
    }
  }
  smoothFocus.x += (trackFocus.x - smoothFocus.x) * k;
  smoothFocus.y += (trackFocus.y - smoothFocus.y) * k;

  const std::int32_t z = ZoneAt(target);
  if (z != zone) {
    // Starting from the position reached so far lets a zone change in mid-blend continue without a
    // jump.
    blendFrom = position;
    zone = z;
    blendLeft = std::max(zoneBlendTime, 0.0f);
  }
  // Worked out anew each step, so the blend heads for where the camera should be now and ends
  // exactly on it.
  const CameraPoint2D c =
      ClampToZone({smoothFocus.x - viewWidth / 2.0f, smoothFocus.y - viewHeight / 2.0f}, zone);
  if (blendLeft > 0.0f && zoneBlendTime > 0.0f) {
    blendLeft = std::max(blendLeft - dt, 0.0f);
    float s = std::clamp(1.0f - blendLeft / zoneBlendTime, 0.0f, 1.0f);
    // Eases both ends: a quarter of the time gives 0.16 of the way, half gives 0.5.
    s = s * s * (3.0f - 2.0f * s);
    position = {blendFrom.x + (c.x - blendFrom.x) * s, blendFrom.y + (c.y - blendFrom.y) * s};
  } else {
    position = c;
    blendLeft = 0.0f;
  }
}

CameraPoint2D FollowCamera2D::Interpolated(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  return {previousPosition.x + (position.x - previousPosition.x) * t,
          previousPosition.y + (position.y - previousPosition.y) * t};
}

}  // namespace torvex
