/*
 * Turns a map object's properties into an NPC definition, one text key at a time, and then runs
 * the NPC on the field grid. While the actor stands between steps, Update picks a direction from
 * the movement kind; the grid actor then does the walking, also for a step already under way. One
 * timer serves the pauses of turning, wandering and route walking, so a change of behaviour has to
 * reset it. Init comes before the first Update, since it sets the home cell, the tile size and the
 * actor's starting cell.
 */
#include "runtime/genres/rpg/field_npc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/text_words.h"
#include "runtime/game2d/worlds/tile_map.h"

namespace torvex::rpg {
namespace {

// ReadNpcDef reads just the keys listed here, and their order is the order in which problems are
// reported.
constexpr std::string_view kNpcKeyOrder[] = {"sprite", "talk",  "when", "shop", "move", "dir",
                                             "range",  "wait",  "speed", "path", "loop"};

std::int32_t NpcRandomDir(Pcg32* rng) { return static_cast<std::int32_t>(Pcg32NextBelow(*rng, 4)); }

}  // namespace

bool NpcDef::SetKey(std::string_view key, std::string_view value) {
  // The condition text is stored as given, before the trimming that the other values go through.
  if (key == "when") {
    when = std::string(value);
    return true;
  }
  const std::string text = Trim(value);
  if (key == "sprite" || key == "talk" || key == "shop") {
    (key == "sprite" ? sprite : key == "talk" ? talk : shop) = text;
    return true;
  }
  if (key == "move") {
    std::string word;
    for (const char c : text) {
      if (c != ' ' && c != '\t') word.push_back(c);
    }
    word = AsciiToLower(word);
    if (word.empty() || word == "still") {
      move = kNpcStill;
    } else if (word == "turn") {
      move = kNpcTurn;
    } else if (word == "random") {
      move = kNpcRandom;
    } else if (word == "route") {
      move = kNpcRoute;
    } else {
      return false;
    }
    return true;
  }
  if (key == "dir") return ParseDirection(text, &dir);
  if (key == "range") {
    std::int32_t number = 0;
    if (!ParseIntText(text, number) || number < 0) return false;
    range = number;
    return true;
  }
  if (key == "wait" || key == "speed") {
    float number = 0.0f;
    if (!ParseNumberText(text, number)) return false;
    // A wait of 0 is accepted, but a speed has to be above 0.
    if (key == "wait" ? number < 0.0f : number <= 0.0f) return false;
    (key == "wait" ? wait : speed) = number;
    return true;
  }
  if (key == "path") {
    std::vector<std::string> words;
    SplitWords(text, words);
    // The path is a flat list of x y pairs in map pixels: "8 16 40 16" gives two points, while an
    // odd count or an empty text is refused.
    if (words.empty() || words.size() % 2 != 0) return false;
    // Points collect in a local list, so a bad number halfway through leaves the old path in
    // place.
    std::vector<Point2> points;
    for (std::size_t i = 0; i < words.size(); i += 2) {
      Point2 p;
      if (!ParseNumberText(words[i], p.x) || !ParseNumberText(words[i + 1], p.y)) return false;
      points.push_back(p);
    }
    path = std::move(points);
    return true;
  }
  if (key == "loop") {
    const std::string word = AsciiToLower(text);
    if (word == "loop") {
      pingpong = false;
    } else if (word == "pingpong" || word.empty()) {
      pingpong = true;
    } else {
      return false;
    }
    return true;
  }
  return false;
}

// Starts from the defaults and carries on after a refused key, so the definition is filled as far
// as possible even when the result is false.
bool ReadNpcDef(const MapObject2D& object, NpcDef* def, std::string* problems) {
  *def = NpcDef{};
  def->name = object.name;
  problems->clear();
  const auto add = [&](const std::string& problem) {
    if (!problems->empty()) *problems += "; ";
    *problems += problem;
  };
  for (const std::string_view key : kNpcKeyOrder) {
    if (!object.HasProperty(key)) continue;
    const std::string value = object.Property(key);
    if (!def->SetKey(key, value)) add("npc " + def->name + ": bad " + std::string(key) + "='" + value + "'");
  }
  if (def->move == kNpcRoute && def->path.empty()) add("npc " + def->name + ": move=route needs path");
  // An NPC with neither talk nor shop answers under its own name.
  if (def->talk.empty() && def->shop.empty()) def->talk = def->name;
  return problems->empty();
}

void FieldNpc::Init(const NpcDef& definition, std::int32_t cellX, std::int32_t cellY, std::int32_t tw,
                    std::int32_t th) {
  def = definition;
  homeX = cellX;
  homeY = cellY;
  tileWidth = tw > 0 ? tw : 16;
  tileHeight = th > 0 ? th : 16;
  actor.Init(cellX, cellY, def.dir, tileWidth, tileHeight);
  actor.turnFrames = 0;
  actor.speed = def.speed > 0.0f ? def.speed : 64.0f;
  enabled = shown = true;
  talking = false;
  // The first turn, wander or route step comes after one full wait.
  timer = def.wait;
  routeIndex = 0;
  routeStep = 1;
}

void FieldNpc::Redefine(const NpcDef& definition, bool takeFacing) {
  // Compared before def is overwritten. A new path with the same number of points keeps the
  // current index, which is still in range.
  const bool reroute = definition.move != def.move || definition.path.size() != def.path.size();
  def = definition;
  actor.speed = def.speed > 0.0f ? def.speed : 64.0f;
  if (takeFacing) actor.facing = def.dir;
  if (reroute) {
    routeStep = 1;
    routeIndex = 0;
    timer = 0.0f;
  }
}

Point2 FieldNpc::DrawPosition(float alpha) const {
  // std::clamp would let a NaN through, so it becomes 0, the previous position. With prevX 16, x
  // 20 and alpha 0.25 the result is 17.
  const float a = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
  return {actor.prevX + (actor.x - actor.prevX) * a, actor.prevY + (actor.y - actor.prevY) * a};
}

// Returns the direction of the next step, or -1 to stand. It heads straight for the goal cell
// without searching a way round walls.
std::int32_t FieldNpc::NextRouteDir(float dt, const TileCollisionView& view, const FieldBlocker& blocker) {
  const auto count = static_cast<std::int32_t>(def.path.size());
  if (count == 0) return -1;
  if (timer > 0.0f) {
    timer -= dt;
    return -1;
  }
  if (routeIndex < 0 || routeIndex >= count) routeIndex = 0;
  const auto target = [&](std::int32_t index) {
    const Point2& p = def.path[static_cast<std::size_t>(index)];
    // The delta type holds an absolute column and row here, not an offset.
    return FieldDelta{FieldCellX(p.x, tileWidth), FieldCellY(p.y, tileHeight)};
  };
  FieldDelta goal = target(routeIndex);
  if (actor.cellX == goal.dx && actor.cellY == goal.dy) {
    // A single point has no neighbour; going on would flip routeStep and move the index to -1.
    if (count == 1) return -1;
    // Taken before the index moves on, so the pause belongs to the point just reached, and just to
    // the first and last one.
    const bool atEnd = routeIndex == 0 || routeIndex == count - 1;
    if (def.pingpong) {
      // With three points the index runs 0, 1, 2, 1, 0: at 2 the next would be 3, so the step
      // turns to -1.
      if (routeIndex + routeStep < 0 || routeIndex + routeStep >= count) routeStep = -routeStep;
      routeIndex += routeStep;
    } else {
      routeIndex = (routeIndex + 1) % count;
    }
    if (atEnd && def.wait > 0.0f) {
      timer = def.wait;
      return -1;
    }
    goal = target(routeIndex);
  }
  std::int32_t candidates[2] = {-1, -1};
  std::int32_t n = 0;
  if (goal.dx != actor.cellX) candidates[n++] = goal.dx > actor.cellX ? kFieldRight : kFieldLeft;
  if (goal.dy != actor.cellY) candidates[n++] = goal.dy > actor.cellY ? kFieldDown : kFieldUp;
  for (std::int32_t i = 0; i < n; ++i) {
    if (actor.CanStep(candidates[i], view, blocker)) return candidates[i];
  }
  // Blocked on both axes, the NPC still looks where it wants to go. n is 0 when the new goal lies
  // in the same cell; the next call then advances again.
  if (n > 0) actor.facing = candidates[0];
  return -1;
}

void FieldNpc::Update(float dt, Pcg32* rng, const TileCollisionView& view, const FieldBlocker& blocker) {
  if (!enabled || !shown || talking) {
    // Without this, DrawPosition would keep blending from an older position while the NPC is
    // halted.
    actor.prevX = actor.x;
    actor.prevY = actor.y;
    return;
  }
  std::int32_t dir = -1;
  if (!actor.moving) {
    switch (def.move) {
      case kNpcTurn:
        timer -= dt;
        if (timer <= 0.0f) {
          timer = def.wait > 0.0f ? def.wait : 1.0f;
          actor.facing = NpcRandomDir(rng);
        }
        break;
      case kNpcRandom:
        timer -= dt;
        if (timer <= 0.0f) {
          const std::uint32_t r = rng->Next();
          // The top 24 bits give a fraction from 0 up to 1, so the pause is about 0.8 to 1.2 times
          // wait. This draw comes before the direction draw; swapping them changes the sequence
          // for a given seed.
          timer = (0.8f + static_cast<float>(r >> 8) * (1.0f / 16777216.0f) * 0.40000004f) * def.wait;
          const std::int32_t d = NpcRandomDir(rng);
          const FieldDelta step = DirectionDelta(d);
          const std::int64_t nx = static_cast<std::int64_t>(actor.cellX) + step.dx;
          const std::int64_t ny = static_cast<std::int64_t>(actor.cellY) + step.dy;
          // The limit is a square around home: home column 10 with range 3 allows columns 7 to 13.
          // A refused step becomes a turn on the spot.
          const bool far = std::llabs(nx - homeX) > def.range || std::llabs(ny - homeY) > def.range;
          if (far || !actor.CanStep(d, view, blocker)) {
            actor.facing = d;
          } else {
            dir = d;
          }
        }
        break;
      case kNpcRoute:
        dir = NextRouteDir(dt, view, blocker);
        break;
      default:
        break;
    }
  }
  actor.Update(dir, false, 1.0f, dt, view, blocker);
}

}  // namespace torvex::rpg
