/*
 * Turns point text into a path and moves a platform pose along it by elapsed time. A successful
 * parse gives the list that a definition holds; Reset puts the pose on its first point, and Step
 * then spends the time it is given on waits and segments. The path object holds only progress, so
 * definition and pose are passed in again on each call.
 */
#include "runtime/game2d/sprites/platform_path.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "runtime/game2d/worlds/text_words.h"

namespace torvex {

bool ParsePointList(std::string_view text, std::vector<PathPoint2D>& points) {
  // Points gather in a local list and are moved out only at the end, which is what leaves the
  // caller's list alone when a later token fails.
  std::vector<PathPoint2D> read;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    const std::size_t comma = token.find(',');
    if (comma == std::string_view::npos) return false;
    PathPoint2D point;
    if (!ParseNumberText(token.substr(0, comma), point.x) || !ParseNumberText(token.substr(comma + 1), point.y)) {
      return false;
    }
    read.push_back(point);
  }
  if (read.empty()) return false;
  points = std::move(read);
  return true;
}

void PlatformPath::Reset(const PlatformPathDef& def, PlatformPathPose& pose) {
  direction = 1;
  progress = 0.0f;
  index = 0;
  waitLeft = 0.0f;
  pose.velocity = {};
  if (!def.points.empty()) pose.position = def.points.front();
  pose.previousPosition = pose.position;
}

void PlatformPath::Step(const PlatformPathDef& def, PlatformPathPose& pose, float dt) {
  pose.previousPosition = pose.position;
  const std::int32_t n = static_cast<std::int32_t>(def.points.size());
  if (!pose.enabled || !(dt > 0.0f) || n < 2 || !(def.speed > 0.0f)) return;
  // A stored index from elsewhere (a save, a changed path) is held on the path.
  if (index < 0 || index >= n) index = 0;
  if (direction != 1 && direction != -1) direction = 1;
  float time = dt;
  for (int pass = 0; pass < 64 && time > 0.0f; ++pass) {
    if (waitLeft > 0.0f) {
      const float spend = std::min(waitLeft, time);
      waitLeft -= spend;
      time -= spend;
      // Drops a float remainder too small to matter, so it does not cost another pass.
      if (waitLeft < 1e-6f) waitLeft = 0.0f;
      continue;
    }
    std::int32_t next = 0;
    if (def.loop) {
      next = (index + 1) % n;
    } else {
      // Turns before leaving the list: with 3 points, index 2 and direction 1, the next would be
      // 3, so direction becomes -1 and next is 1.
      if (index + direction < 0 || index + direction > n - 1) direction = -direction;
      next = index + direction;
    }
    const PathPoint2D& from = def.points[static_cast<std::size_t>(index)];
    const PathPoint2D& to = def.points[static_cast<std::size_t>(next)];
    const float length = std::hypot(to.x - from.x, to.y - from.y);
    // Coinciding points are hopped over without spending time or dividing by their length; the
    // 64-pass cap ends the loop when no segment has length.
    if (length <= 1e-4f) {
      index = next;
      progress = 0.0f;
      continue;
    }
    // At length 100, progress 90 and speed 60 the point is 1/6 s away; a step of 0.25 s reaches it
    // and carries 1/12 s on.
    const float need = (length - progress) / def.speed;
    if (time < need) {
      progress += def.speed * time;
      pose.position = {from.x + (to.x - from.x) * progress / length, from.y + (to.y - from.y) * progress / length};
      time = 0.0f;
      break;
    }
    pose.position = to;
    progress = 0.0f;
    index = next;
    if (!def.loop) {
      if (index == n - 1) direction = -1;
      if (index == 0) direction = 1;
    }
    time -= need;
    if ((index == 0 || index == n - 1) && def.wait > 0.0f) waitLeft = def.wait;
  }
  // Net movement over the whole dt, so a step that turns or waits midway gives less than the path
  // speed.
  pose.velocity = {(pose.position.x - pose.previousPosition.x) / dt, (pose.position.y - pose.previousPosition.y) / dt};
}

}  // namespace torvex
