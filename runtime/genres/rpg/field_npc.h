// The non-player characters of the RPG field: their definition read from an
// npc map object's properties (and changed key by key from scripts), and the
// run-time record that stands, turns, wanders near home or walks a route on
// the grid. Frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/genres/rpg/field_movement.h"

namespace torvex {
struct MapObject2D;
struct Pcg32;
}  // namespace torvex

namespace torvex::rpg {

inline constexpr std::int32_t kNpcStill = 0, kNpcTurn = 1, kNpcRandom = 2, kNpcRoute = 3;

struct NpcDef {
  std::string name;
  std::string sprite;
  std::string talk;
  std::string when;
  std::string shop;
  std::int32_t move = kNpcStill;
  std::int32_t dir = kFieldDown;
  std::int32_t range = 3;
  float wait = 1.0f;
  std::vector<Point2> path;
  bool pingpong = true;
  float speed = 64.0f;

  /// One key ("sprite", "talk", "when", "shop", "move", "dir", "range",
  /// "wait", "speed", "path", "loop"); false leaves the definition as it was.
  bool SetKey(std::string_view key, std::string_view value);
};

/// The definition of an npc object; each refused key adds "npc <name>: bad
/// <key>='<value>'" to `problems` ("; " between). True without problems.
bool ReadNpcDef(const MapObject2D& object, NpcDef* def, std::string* problems);

class FieldNpc final {
 public:
  void Init(const NpcDef& definition, std::int32_t cellX, std::int32_t cellY, std::int32_t tileWidth,
            std::int32_t tileHeight);
  /// One decision and one grid update; `blocker` says which cells others hold.
  void Update(float dt, Pcg32* rng, const TileCollisionView& view, const FieldBlocker& blocker);
  /// Takes a new definition, keeping position and run-time state.
  void Redefine(const NpcDef& definition, bool takeFacing);
  Point2 DrawPosition(float alpha) const;
  /// Enabled and shown: drawn, moving, blocking and answering.
  bool Active() const { return enabled && shown; }

  NpcDef def;
  GridActor actor;
  std::int32_t homeX = 0, homeY = 0;
  std::int32_t tileWidth = 16, tileHeight = 16;
  bool enabled = true;
  bool shown = true;
  bool talking = false;
  float timer = 1.0f;
  std::int32_t routeIndex = 0;
  std::int32_t routeStep = 1;

 private:
  std::int32_t NextRouteDir(float dt, const TileCollisionView& view, const FieldBlocker& blocker);
};

}  // namespace torvex::rpg
