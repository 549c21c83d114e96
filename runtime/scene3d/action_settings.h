// The player, weapon, gravity and group values of the 3D scene
// and its action mode and the action events it recorded, kept for the 3D
// renderer and the action controller. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace torvex {

struct Scene3DActionSettings {
  int playerModel = 0;
  double playerModelValue = 0;
  double playerParams[6] = {0, 0, -1, 0, 0, 0};
  double startX = 0, startY = 0, startZ = 0, startAngle = 0;
  double health = 0, maxHealth = 0;
  double statFactors[2] = {0, 0};
  bool playerAlive = false;
  int weaponKind = 0;
  double weaponValues[3] = {0, 0, 0};
  bool weaponFlag = true;
  int weaponNumber = -1;
  double weaponImpulse = 6;
  double gravity[3] = {0, -9.81, 0};  ///< of the physics world
  /// Group id (never 0) to its centre and radius.
  struct Group {
    double x = 0, y = 0, z = 0, radius = 50;
  };
  std::map<int, Group> groups;
  /// The recorded action events, oldest first.
  std::vector<std::string> actionEvents;
  /// Raised whenever the player values change, for the player controller.
  int playerRevision = 0;
};

/// The process-wide record.
Scene3DActionSettings& GetScene3DActionSettings();

}  // namespace torvex
