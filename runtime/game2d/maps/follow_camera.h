// The camera of a 2D world that follows a target: a dead zone around the
// followed point, a lead in the facing direction, smoothing, clamping to the
// map or to camera zones, and a smoothstep blend when the zone changes.
// Positions are the view's top-left corner in world pixels, y downward.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct CameraPoint2D {
  float x = 0.0f;
  float y = 0.0f;
};

/// Empty (holds and clamps nothing) when w or h is not above 0.
struct CameraRect2D {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

class FollowCamera2D final {
 public:
  void SetTuning(float deadZoneWidth, float deadZoneHeight, float lookAhead, float smoothTime, float zoneBlendTime);
  void SetViewSize(float width, float height);
  void SetBounds(const CameraRect2D& rect) { bounds = rect; }
  void AddZone(const CameraRect2D& rect) { zones.push_back(rect); }
  void ClearZones();
  /// The first zone holding the point one pixel above `point`; -1 for none.
  std::int32_t ZoneAt(CameraPoint2D point) const;
  /// Keeps a view at top-left `p` inside zone `index` (the bounds for any
  /// other index); a view larger than the rectangle is centred on it.
  CameraPoint2D ClampToZone(CameraPoint2D p, std::int32_t index) const;
  /// Places the camera on the target at once.
  void SnapTo(CameraPoint2D target);
  /// One fixed step; facing < 0 leads left. snapVertical follows the
  /// target's height without the dead zone.
  void Update(CameraPoint2D target, std::int32_t facing, bool snapVertical, float dt);
  /// Between the last two steps, t limited to 0..1.
  CameraPoint2D Interpolated(float t) const;

  float deadZoneWidth = 48.0f;
  float deadZoneHeight = 64.0f;
  float lookAhead = 32.0f;
  float smoothTime = 0.12f;
  float zoneBlendTime = 0.3f;
  float viewWidth = 640.0f;
  float viewHeight = 360.0f;
  CameraRect2D bounds;
  std::vector<CameraRect2D> zones;
  CameraPoint2D position;
  CameraPoint2D previousPosition;
  CameraPoint2D smoothFocus;
  CameraPoint2D trackFocus;
  float lookOffset = 0.0f;
  std::int32_t zone = -1;
  CameraPoint2D blendFrom;
  float blendLeft = 0.0f;
};

}  // namespace torvex
