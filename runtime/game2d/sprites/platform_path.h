// Moving platforms' paths: a list of top-left positions walked at a fixed
// speed, back and forth or in a loop, with a wait at either end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

struct PathPoint2D {
  float x = 0.0f;
  float y = 0.0f;
};

/// Points written as «x,y x,y ...» separated by spaces or tabs. At least one
/// point; on failure `points` is left as it was.
bool ParsePointList(std::string_view text, std::vector<PathPoint2D>& points);

/// What a platform's definition says of its path.
struct PlatformPathDef {
  std::vector<PathPoint2D> points;
  float speed = 60.0f;  ///< pixels per second
  float wait = 0.0f;    ///< seconds at the first and the last point
  bool loop = false;    ///< false: back and forth
};

/// The platform's place that the path step moves.
struct PlatformPathPose {
  bool enabled = true;
  PathPoint2D position;
  PathPoint2D previousPosition;
  PathPoint2D velocity;  ///< pixels per second over the latest step
};

struct PlatformPath {
  std::int32_t index = 0;      ///< point last reached
  std::int32_t direction = 1;  ///< +1 or -1 on a back-and-forth path
  float progress = 0.0f;       ///< pixels from points[index] toward the next
  float waitLeft = 0.0f;

  /// Back to the first point (previous position equal, velocity 0).
  void Reset(const PlatformPathDef& def, PlatformPathPose& pose);
  /// Moves the pose along the path for dt seconds while it is enabled.
  void Step(const PlatformPathDef& def, PlatformPathPose& pose, float dt);
};

}  // namespace torvex
