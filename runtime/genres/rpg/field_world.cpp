/*
 * Runs a tile-map field: a bound map's objects become NPCs and spots, and the player, NPCs,
 * followers and camera then move over it step by step. BindMap has to succeed before Step does
 * more than advance elapsed time and timers. Step handles the check buttons first, then moves the
 * player, the NPCs and the followers, ticks timers and finally updates the camera. Two per-cell
 * grids, one for solid spots and one counting NPCs, answer what blocks movement, so changes to
 * spots or NPCs must be followed by a rebuild. Results leave through queues of events, cues and
 * transfers that the caller polls.
 */
#include "runtime/genres/rpg/field_world.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace torvex::rpg {
namespace {

constexpr std::uint32_t kFieldDashBit = 1u << kGame2DButtonDash;
constexpr std::uint32_t kFieldCheckBits = (1u << kGame2DButtonInteract) | (1u << kGame2DButtonConfirm);

bool FieldIsSpotKind(std::int32_t kind) {
  return kind == kFieldKindDoor || kind == kFieldKindExit || kind == kFieldKindChest || kind == kFieldKindSign ||
         kind == kFieldKindStairs || kind == kFieldKindEvent || kind == kFieldKindSavePoint;
}

// Joins problems with "; " so that one string can carry several. An empty problem adds nothing,
// which lets callers pass a parser's result on without testing it.
void FieldAppend(std::string* report, std::string_view problem) {
  if (problem.empty()) return;
  if (!report->empty()) *report += "; ";
  *report += problem;
}

bool FieldStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The left and top edges belong to the spot, the right and bottom edges do not, so spots that
// adjoin never share a point. With x 16 and width 16, x = 31 is inside and x = 32 is not.
bool FieldSpotContains(const FieldSpot& spot, Point2 point) {
  return point.x >= spot.x && point.x < spot.x + spot.width && point.y >= spot.y && point.y < spot.y + spot.height;
}

// Map "cave" and object "box" give "cave.box". MarkDone relies on this form when it cuts the map
// name and the dot off again, so the two must change together.
std::string MakeDoneKey(std::string_view mapName, std::string_view objectName) {
  std::string key(mapName);
  key += '.';
  key += objectName;
  return key;
}

// The prefixes include their colon, so "talk" alone does not count while "talk:" does. "defeat"
// has to match as a whole word.
bool IsFieldEventWord(std::string_view word) {
  for (const std::string_view prefix : {"talk:", "event:", "save:", "menu:", "door:", "exit:"}) {
    if (FieldStartsWith(word, prefix)) return true;
  }
  return word == "defeat";
}

FieldWorld2D::FieldWorld2D() {
  camera.SetViewSize(viewWidth, viewHeight);
  camera.SetTuning(0.0f, 0.0f, 0.0f, 0.0f, 0.3f);
  // Both callbacks capture this, so they are tied to this object's address. They read the grids at
  // the time of the call and need no renewal after a rebuild. Cells outside the map count as
  // blocked, which keeps actors on it and guards the indexing below.
  playerBlocked = [this](std::int32_t column, std::int32_t row) {
    if (!mapLoaded || !CellInside(column, row)) return true;
    const std::size_t i = CellIndex(column, row);
    return solidGrid[i] != 0 || npcGrid[i] != 0;
  };
  // NPCs are also stopped by the player's cells. An NPC would be stopped by its own mark in
  // npcGrid too, which is why UpdateNpcs takes that mark out before moving it.
  npcBlocked = [this](std::int32_t column, std::int32_t row) {
    if (!mapLoaded || !CellInside(column, row)) return true;
    const std::size_t i = CellIndex(column, row);
    if (solidGrid[i] != 0 || npcGrid[i] != 0) return true;
    return OnBodyCells(column, row);
  };
  Reset();
}

// Falls back to 16 while no map is bound or its tile size is not positive, so cell arithmetic has
// a positive size to work with.
std::int32_t FieldWorld2D::TileW() const { return mapLoaded && map.tileWidth > 0 ? map.tileWidth : 16; }
std::int32_t FieldWorld2D::TileH() const { return mapLoaded && map.tileHeight > 0 ? map.tileHeight : 16; }

// The size test makes a true result enough to index solidGrid. It covers npcGrid as well because
// BindMap sizes both grids together.
bool FieldWorld2D::CellInside(std::int32_t column, std::int32_t row) const {
  return column >= 0 && row >= 0 && column < map.width && row < map.height &&
         solidGrid.size() == static_cast<std::size_t>(map.CellCount());
}

std::size_t FieldWorld2D::CellIndex(std::int32_t column, std::int32_t row) const {
  // The row is widened to 64 bits before multiplying, so a large map cannot overflow the product.
  // Column and row must already have passed a bounds check.
  return static_cast<std::size_t>(static_cast<std::int64_t>(row) * map.width + column);
}

// On the grid a moving player holds both the cell being left and the cell being entered, so no NPC
// can step into either. In free mode the player holds the whole range of cells that the body box
// covers.
bool FieldWorld2D::OnBodyCells(std::int32_t column, std::int32_t row) const {
  if (freeMode) {
    const CollisionRect2D box = free.Box();
    std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    FieldBoxCells(box.left, box.width, TileW(), &c0, &c1);
    FieldBoxCells(box.top, box.height, TileH(), &r0, &r1);
    return column >= c0 && column <= c1 && row >= r0 && row <= r1;
  }
  return (column == grid.cellX && row == grid.cellY) || (column == grid.fromX && row == grid.fromY);
}

// Returns the world to its state without a map, while options, rng and the condition callback stay
// as they are. Unlike BindMap it also drops doneKeys, events, cues and timers.
void FieldWorld2D::Reset() {
  mapLoaded = false;
  map.Clear();
  collision.Bind(nullptr);
  npcs.clear();
  spots.clear();
  spotProps.clear();
  followerPos.clear();
  followerFacing.clear();
  trail.clear();
  followerPrev.clear();
  doneKeys.clear();
  tileChanges.clear();
  solidGrid.clear();
  npcGrid.clear();
  events.clear();
  cues.clear();
  transfers.clear();
  timers.clear();
  encounters.countdown = 0;
  autoPilot.Reset();
  elapsed = 0.0;
  steps = 0;
  npcsUpdated = 0;
  lastAxis = 0;
  bumpedLast = xHeld = yHeld = false;
  camera.ClearZones();
  grid.Init(0, 0, kFieldDown, 16, 16);
  // The free body starts from the grid actor's position, so the grid has to be initialised first.
  free.Init({grid.x, grid.y}, options.bodyWidth, options.bodyHeight, kFieldDown);
  freeMode = options.free;
}

// An empty map is refused before anything but the report has changed, so the previous map stays
// usable. Otherwise doneKeys, queued events, cues and timers carry over to the new map, while
// transfers and recorded tile changes are dropped.
bool FieldWorld2D::BindMap(const TileMap2D& source, std::string_view entry, std::string* report) {
  report->clear();
  if (source.width <= 0 || source.height <= 0) {
    *report = "map is empty";
    return false;
  }
  map = source;
  // The view is bound to the member and not to source, so later SetTile edits show up in
  // collision.
  collision.Bind(&map);
  // Must be set before objects are bound, since TileW and TileH answer 16 until then and the
  // objects would land in wrong cells.
  mapLoaded = true;
  npcs.clear();
  spots.clear();
  spotProps.clear();
  transfers.clear();
  tileChanges.clear();
  const auto cells = static_cast<std::size_t>(map.CellCount());
  solidGrid.assign(cells, 0);
  npcGrid.assign(cells, 0);
  camera.SetViewSize(viewWidth, viewHeight);
  camera.SetBounds({0.0f, 0.0f, static_cast<float>(TileW()) * static_cast<float>(map.width),
                    static_cast<float>(TileH()) * static_cast<float>(map.height)});
  camera.ClearZones();
  std::vector<std::pair<std::int32_t, std::string>> skipped;
  for (std::size_t i = 0; i < map.objects.size(); ++i) BindObject(i, report, &skipped);

  std::int32_t column = 0, row = 0, facing = kFieldDown;
  bool chosen = false;
  // An object with an area places the player in the cell under its centre: x 32 and width 32 give
  // a centre of 48. Points and objects without a size use their own position. A dir that does not
  // parse leaves the facing as it was.
  const auto take = [&](const MapObject2D& object) {
    if (!MapObjectKindIsPoint(object.kindId) && object.w > 0.0f && object.h > 0.0f) {
      column = CollisionFirstCell(object.x + object.w / 2.0f, TileW());
      row = CollisionFirstCell(object.y + object.h / 2.0f, TileH());
    } else {
      column = FieldCellX(object.x, TileW());
      row = FieldCellY(object.y, TileH());
    }
    std::int32_t dir = kFieldDown;
    if (object.HasProperty("dir") && ParseDirection(object.Property("dir"), &dir)) facing = dir;
    chosen = true;
  };
  // The start cell is looked for in three stages: the named entry, the first player_start, then
  // the first walkable cell row by row from the top. If none of them succeeds, cell 0,0 remains.
  if (!entry.empty()) {
    const std::int32_t found = map.FindObject(entry);
    if (found < 0) {
      FieldAppend(report, "entry not found: " + std::string(entry) + " (player_start is used)");
    } else {
      take(map.objects[static_cast<std::size_t>(found)]);
    }
  }
  if (!chosen) {
    for (const MapObject2D& object : map.objects) {
      if (object.kindId == kFieldKindPlayerStart) {
        take(object);
        break;
      }
    }
  }
  if (!chosen) {
    for (std::int32_t r = 0; r < map.height && !chosen; ++r) {
      for (std::int32_t c = 0; c < map.width; ++c) {
        if (FieldCodeWalkable(collision.CellAt(c, r))) {
          column = c;
          row = r;
          chosen = true;
          break;
        }
      }
    }
    facing = kFieldDown;
    FieldAppend(report, "no player_start (the player is put on the first floor tile)");
  }
  // Objects may lie outside the map, so the chosen cell is pulled back to the nearest one on it.
  column = std::clamp(column, 0, map.width - 1);
  row = std::clamp(row, 0, map.height - 1);
  encounters.countdown = 0;
  // Conditions and grids are brought up to date before the player is placed, so the placement
  // already sees the new map's spots.
  Refresh();
  PlacePlayer(column, row, facing);
  autoPilot.Reset();
  return true;
}

// Turns one map object into an NPC, a spot or a camera zone. Start points and waypoints are passed
// over silently because they are read from the map itself.
void FieldWorld2D::BindObject(std::size_t index, std::string* report,
                              std::vector<std::pair<std::int32_t, std::string>>* skipped) {
  const MapObject2D& object = map.objects[index];
  const std::int32_t kind = object.kindId;
  if (kind == kFieldKindNpc) {
    NpcDef def;
    std::string problems;
    ReadNpcDef(object, &def, &problems);
    FieldAppend(report, problems);
    FieldNpc npc;
    npc.Init(def, FieldCellX(object.x, TileW()), FieldCellY(object.y, TileH()), TileW(), TileH());
    npcs.push_back(std::move(npc));
    return;
  }
  if (FieldIsSpotKind(kind)) {
    FieldSpot spot;
    spot.kind = kind;
    spot.name = object.name;
    spot.objectIndex = static_cast<std::int32_t>(index);
    const auto tw = static_cast<float>(TileW());
    const auto th = static_cast<float>(TileH());
    if (MapObjectKindIsPoint(kind)) {
      spot.cellX = FieldCellX(object.x, TileW());
      spot.cellY = FieldCellY(object.y, TileH());
      // A point spot is snapped to its cell and covers that whole tile, wherever in the cell the
      // object was placed.
      spot.x = static_cast<float>(spot.cellX) * tw;
      spot.y = static_cast<float>(spot.cellY) * th;
      spot.width = tw;
      spot.height = th;
    } else {
      spot.x = object.x;
      spot.y = object.y;
      spot.width = object.w > 0.0f ? object.w : tw;
      spot.height = object.h > 0.0f ? object.h : th;
      spot.cellX = CollisionFirstCell(spot.x + spot.width / 2.0f, TileW());
      spot.cellY = CollisionFirstCell(spot.y + spot.height / 2.0f, TileH());
    }
    spot.sprite = Trim(object.Property("sprite"));
    if (kind == kFieldKindChest && spot.sprite.empty()) spot.sprite = "chest";
    FieldSpotProps props;
    props.when = object.Property("when");
    props.need = object.Property("need");
    props.event = Trim(object.Property("event"));
    // An event object without an event property uses its own name as the event word.
    if (kind == kFieldKindEvent && props.event.empty()) props.event = object.name;
    props.to = Trim(object.Property("to"));
    props.entry = Trim(object.Property("entry"));
    props.dir = Trim(object.Property("dir"));
    props.se = Trim(object.Property("se"));
    if (kind == kFieldKindStairs && props.se.empty()) props.se = "stairs";
    props.talk = Trim(object.Property("talk"));
    props.text = object.Property("text");
    props.once = Trim(object.Property("once")) == "1";
    // Touch is the default: anything but "action", including a missing or misspelt value, leaves
    // the spot reacting to touch.
    props.touch = AsciiToLower(Trim(object.Property("on"))) != "action";
    // Doors and chests block in any case, while signs and save points block only when they have a
    // sprite to bump into. Exits, stairs and events stay open so that the player can walk onto
    // them.
    props.solid = kind == kFieldKindDoor || kind == kFieldKindChest ||
                  ((kind == kFieldKindSign || kind == kFieldKindSavePoint) && !spot.sprite.empty());
    const std::string dirText = object.Property("dir");
    std::int32_t dir = 0;
    // A bad dir is only reported; the spot is still added with the text it was given.
    if (!dirText.empty() && !ParseDirection(dirText, &dir)) {
      FieldAppend(report, std::string(MapObjectKindName(kind)) + " " + object.name + ": bad dir='" + dirText + "'");
    }
    // spots and spotProps are parallel: entry i of one belongs to entry i of the other. Both are
    // pushed here, and any insertion, removal or sorting has to treat them alike.
    spots.push_back(std::move(spot));
    spotProps.push_back(std::move(props));
    return;
  }
  if (kind == kFieldKindCameraZone) {
    if (object.w > 0.0f && object.h > 0.0f) camera.AddZone({object.x, object.y, object.w, object.h});
    return;
  }
  if (kind == kFieldKindPlayerStart || kind == kFieldKindWaypoint) return;
  std::pair<std::int32_t, std::string> seen{kind, object.kind};
  // A kind is reported once per bind, so twenty objects of an unused kind give one line in the
  // report.
  if (std::find(skipped->begin(), skipped->end(), seen) != skipped->end()) return;
  skipped->push_back(seen);
  FieldAppend(report, (object.kind.empty() ? std::string("unknown") : object.kind) +
                          " is not used in the rpg world (skipped)");
}

// Sets up both the grid actor and the free body, so either mode can take over from the same place.
// Followers, inside flags and camera come afterwards because they are derived from the new
// position.
void FieldWorld2D::PlacePlayer(std::int32_t column, std::int32_t row, std::int32_t facing) {
  grid.Init(column, row, facing, TileW(), TileH());
  grid.speed = options.walkSpeed;
  grid.turnFrames = options.turnFrames;
  free.Init({grid.x, grid.y}, options.bodyWidth, options.bodyHeight, facing);
  freeMode = options.free;
  bumpedLast = xHeld = yHeld = stopMove = false;
  ResetFollowers();
  UpdateInsideFlags();
  camera.SnapTo({CameraTarget().x, CameraTarget().y});
}

Point2 FieldWorld2D::CameraTarget() const {
  const Point2 p = PlayerPosition();
  // Aims below the player's position: with 16-pixel tiles and a view 360 high the shift is -8 + 45
  // = 37 down.
  return {p.x, p.y - static_cast<float>(TileH()) / 2.0f + viewHeight / 8.0f};
}

std::string FieldWorld2D::DoneKey(const FieldSpot& spot) const { return MakeDoneKey(map.name, spot.name); }

// Evaluates the conditions again and has to run when something they depend on changes. The flags
// come before the grids, because the grids leave out disabled spots and inactive NPCs.
void FieldWorld2D::Refresh() {
  for (FieldNpc& npc : npcs) npc.enabled = npc.def.when.empty() || TestCondition(npc.def.when);
  for (std::size_t i = 0; i < spots.size(); ++i) {
    FieldSpot& spot = spots[i];
    const FieldSpotProps& props = spotProps[i];
    spot.enabled = props.when.empty() || TestCondition(props.when);
    // Doors are left out: their done flag means open, is not read from doneKeys, and so survives a
    // refresh but not a new bind.
    if (spot.kind == kFieldKindChest || (spot.kind == kFieldKindEvent && props.once)) spot.done = IsDone(DoneKey(spot));
  }
  RebuildSolidGrid();
  RebuildNpcGrid();
}

void FieldWorld2D::RebuildSolidGrid() {
  std::fill(solidGrid.begin(), solidGrid.end(), std::uint8_t{0});
  if (!mapLoaded) return;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const FieldSpot& spot = spots[i];
    // An opened door lets the player through, whereas a chest keeps blocking after it is done.
    if (!spot.enabled || !spotProps[i].solid || (spot.kind == kFieldKindDoor && spot.done)) continue;
    if (MapObjectKindIsPoint(spot.kind)) {
      if (CellInside(spot.cellX, spot.cellY)) solidGrid[CellIndex(spot.cellX, spot.cellY)] = 1;
      continue;
    }
    std::int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    FieldBoxCells(spot.x, spot.width, TileW(), &c0, &c1);
    FieldBoxCells(spot.y, spot.height, TileH(), &r0, &r1);
    // The cell range is clipped to the map, so an area that hangs over the edge marks just the
    // part that lies on it.
    for (std::int32_t r = std::max(r0, 0); r <= std::min(r1, map.height - 1); ++r) {
      for (std::int32_t c = std::max(c0, 0); c <= std::min(c1, map.width - 1); ++c) solidGrid[CellIndex(c, r)] = 1;
    }
  }
}

// Adds to a count instead of setting a flag, because two NPCs may hold the same cell and the first
// to leave must not free it. A moving NPC counts in both of its cells, a standing one once. The
// clamp stops 0 - 1 from wrapping to 255 and blocking a free cell.
void FieldWorld2D::MarkNpcCells(const FieldNpc& npc, std::int32_t amount) {
  const auto mark = [&](std::int32_t column, std::int32_t row) {
    if (!CellInside(column, row)) return;
    std::uint8_t& count = npcGrid[CellIndex(column, row)];
    count = static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(count) + amount, 0, 255));
  };
  mark(npc.actor.cellX, npc.actor.cellY);
  if (npc.actor.fromX != npc.actor.cellX || npc.actor.fromY != npc.actor.cellY) mark(npc.actor.fromX, npc.actor.fromY);
}

void FieldWorld2D::RebuildNpcGrid() {
  std::fill(npcGrid.begin(), npcGrid.end(), std::uint8_t{0});
  if (!mapLoaded) return;
  for (const FieldNpc& npc : npcs) {
    if (npc.Active()) MarkNpcCells(npc, 1);
  }
}

bool FieldWorld2D::IsDone(std::string_view key) const {
  return std::find(doneKeys.begin(), doneKeys.end(), key) != doneKeys.end();
}

// The key is stored even when it belongs to another map or no map is bound; Refresh applies it to
// the spots later. For the bound map the spots change at once: on "cave", the key "cave.box" marks
// the spots named "box". The solid grid needs no rebuild, since being done does not change whether
// a chest or event blocks.
void FieldWorld2D::MarkDone(std::string_view key) {
  if (key.empty()) return;
  if (!IsDone(key)) doneKeys.emplace_back(key);
  const std::string prefix = map.name + ".";
  if (!mapLoaded || !FieldStartsWith(key, prefix)) return;
  const std::string_view rest = key.substr(prefix.size());
  for (std::size_t i = 0; i < spots.size(); ++i) {
    FieldSpot& spot = spots[i];
    if (spot.name != rest) continue;
    if (spot.kind == kFieldKindChest || (spot.kind == kFieldKindEvent && spotProps[i].once)) spot.done = true;
  }
}

// Blank text passes, and so does any text while no condition callback is set.
bool FieldWorld2D::TestCondition(std::string_view text) const {
  if (Trim(text).empty() || !condition) return true;
  return condition(text);
}

// ---- queues ----

bool FieldWorld2D::PollEvent(FieldEvent* out) {
  if (events.empty()) return false;
  *out = std::move(events.front());
  events.pop_front();
  return true;
}

bool FieldWorld2D::PollCue(FieldCue* out) {
  if (cues.empty()) return false;
  *out = std::move(cues.front());
  cues.pop_front();
  return true;
}

bool FieldWorld2D::PollTransfer(FieldTransfer* out) {
  if (transfers.empty()) return false;
  *out = std::move(transfers.front());
  transfers.pop_front();
  return true;
}

// Looks through the whole queue, so a blocking event counts from the moment it is queued until it
// is polled, even behind others.
bool FieldWorld2D::HasBlockingEvent() const {
  return std::any_of(events.begin(), events.end(), [](const FieldEvent& e) { return e.blocking; });
}

// When the queue is over its limit the oldest cues go first, so a caller that stops polling loses
// old cues and memory stays bounded.
void FieldWorld2D::PushCue(std::int32_t kind, std::string_view text, Point2 at, float a, float b) {
  cues.push_back({kind, std::string(text), at.x, at.y, a, b});
  while (cues.size() > kMaxQueued) cues.pop_front();
}


// ---- player ----

bool FieldWorld2D::IsPlayerMoving() const { return !freeMode && grid.moving; }

void FieldWorld2D::EndTalk() {
  for (FieldNpc& npc : npcs) npc.talking = false;
}

Point2 FieldWorld2D::PlayerPosition() const { return freeMode ? Point2{free.x, free.y} : Point2{grid.x, grid.y}; }

std::int32_t FieldWorld2D::PlayerCellX() const { return freeMode ? FieldCellX(free.x, TileW()) : grid.cellX; }
std::int32_t FieldWorld2D::PlayerCellY() const { return freeMode ? FieldCellY(free.y, TileH()) : grid.cellY; }
std::int32_t FieldWorld2D::PlayerFacing() const { return freeMode ? free.facing : grid.facing; }

static Point2 FieldBlend(Point2 from, Point2 to, float alpha) {
  // NaN is replaced first because std::clamp would pass it through into the drawn position.
  const float a = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
  return {from.x + (to.x - from.x) * a, from.y + (to.y - from.y) * a};
}

Point2 FieldWorld2D::PlayerDrawPosition(float alpha) const {
  return freeMode ? FieldBlend({free.prevX, free.prevY}, {free.x, free.y}, alpha)
                  : FieldBlend({grid.prevX, grid.prevY}, {grid.x, grid.y}, alpha);
}

Point2 FieldWorld2D::FollowerDrawPosition(std::size_t index, float alpha) const {
  // An index without a follower draws at the player's position instead of failing.
  if (index >= followerPos.size() || index >= followerPrev.size()) return PlayerDrawPosition(alpha);
  return FieldBlend(followerPrev[index], followerPos[index], alpha);
}

std::int32_t FieldWorld2D::FollowerFacing(std::size_t index) const {
  return index < followerFacing.size() ? followerFacing[index] : PlayerFacing();
}

// Checks only that the cell is on the map. Whether it is solid or occupied is not tested, so the
// caller has to choose a free one.
bool FieldWorld2D::TeleportPlayer(std::int32_t column, std::int32_t row, std::int32_t dir) {
  if (!mapLoaded || column < 0 || row < 0 || column >= map.width || row >= map.height) return false;
  PlacePlayer(column, row, dir);
  return true;
}

void FieldWorld2D::SetViewSize(float width, float height) {
  // Zero, negative and NaN sizes fail the comparison and give the default of 640 by 360.
  viewWidth = width > 0.0f ? width : 640.0f;
  viewHeight = height > 0.0f ? height : 360.0f;
  camera.SetViewSize(viewWidth, viewHeight);
}

bool FieldWorld2D::SetTile(std::int32_t layer, std::int32_t column, std::int32_t row, std::int32_t value) {
  if (!mapLoaded || column < 0 || row < 0 || column >= map.width || row >= map.height) return false;
  if (!map.SetCell(layer, column, row, static_cast<std::uint32_t>(value))) return false;
  // The collision layer may have been made just now: the view reads it again.
  if (layer == -1) collision.Bind(&map);
  RecordTileChange(layer, column, row, value);
  return true;
}

std::int32_t FieldWorld2D::TileAt(std::int32_t layer, std::int32_t column, std::int32_t row) const {
  if (!mapLoaded) return 0;
  return static_cast<std::int32_t>(map.CellAt(layer, column, row));
}

// Gathers the followers on the player. The trail holds four points, newest first, which make three
// segments and so serve at most three followers.
void FieldWorld2D::ResetFollowers() {
  const auto n = static_cast<std::size_t>(std::clamp(options.follow, 0, 3));
  const Point2 p = PlayerPosition();
  trail.assign(4, p);
  followerPos.assign(n, p);
  followerPrev.assign(n, p);
  followerFacing.assign(n, PlayerFacing());
}

// Checks everything before writing, so a refused save leaves the followers as they were; NaN
// positions fail the range test too. The number of followers still comes from the options, and
// surplus saved entries are ignored. It has to run after PlacePlayer, which would otherwise gather
// the followers again.
bool FieldWorld2D::RestoreFollowers(const std::vector<Point2>& savedTrail, const std::vector<Point2>& at,
                                    const std::vector<std::int32_t>& facing) {
  const float right = static_cast<float>(map.width) * static_cast<float>(TileW());
  const float bottom = static_cast<float>(map.height) * static_cast<float>(TileH());
  const auto onMap = [&](Point2 p) { return p.x >= 0.0f && p.y >= 0.0f && p.x <= right && p.y <= bottom; };
  if (!mapLoaded || savedTrail.size() != 4 || at.size() != facing.size()) return false;
  if (!std::all_of(savedTrail.begin(), savedTrail.end(), onMap) || !std::all_of(at.begin(), at.end(), onMap)) {
    return false;
  }
  trail = savedTrail;
  for (std::size_t i = 0; i < at.size() && i < followerPos.size(); ++i) {
    followerPos[i] = followerPrev[i] = at[i];
    // The mask keeps a stored facing within 0..3.
    followerFacing[i] = facing[i] & 3;
  }
  return true;
}

// Follower i slides from trail[i + 1] to trail[i] as the player's current step advances. In free
// mode a step is 16 units long, so a stride of 8 puts each follower halfway along its segment.
void FieldWorld2D::UpdateFollowers() {
  const auto n = static_cast<std::size_t>(std::clamp(options.follow, 0, 3));
  const Point2 p = PlayerPosition();
  if (trail.size() != 4) trail.assign(4, p);
  if (followerPos.size() != n) followerPos.resize(n, p);
  if (followerFacing.size() != n) followerFacing.resize(n, PlayerFacing());
  // Copied before the positions change, so that drawing can blend between the last step and this
  // one.
  followerPrev = followerPos;
  const float a = freeMode ? free.stride / 16.0f : grid.StepProgress();
  for (std::size_t i = 0; i < n; ++i) {
    const Point2 ahead = trail[i];
    const Point2 behind = trail[i + 1];
    const float dx = ahead.x - behind.x;
    const float dy = ahead.y - behind.y;
    followerPos[i] = {behind.x + dx * a, behind.y + dy * a};
    // A segment without length has no direction, so the follower keeps the way it was facing.
    if (dx == 0.0f && dy == 0.0f) continue;
    if (std::fabs(dx) >= std::fabs(dy)) {
      followerFacing[i] = dx < 0.0f ? kFieldLeft : kFieldRight;
    } else {
      followerFacing[i] = dy < 0.0f ? kFieldUp : kFieldDown;
    }
  }
}

// Marks the spots the player stands in right now without firing them. In free mode the test point
// is 1 above the foot: a foot at y = 32 on the lower edge of a spot from 16 to 32 would otherwise
// count as outside.
void FieldWorld2D::UpdateInsideFlags() {
  const Point2 touch = freeMode ? Point2{free.x, free.y - 1.0f}
                                : Point2{(static_cast<float>(grid.cellX) + 0.5f) * static_cast<float>(TileW()),
                                         (static_cast<float>(grid.cellY) + 0.5f) * static_cast<float>(TileH())};
  for (std::size_t i = 0; i < spots.size(); ++i) spotProps[i].inside = FieldSpotContains(spots[i], touch);
}

// When both axes are held, the one pressed last wins: hold right, then press down, and the player
// goes down until down is released. Pressed in the same step, vertical wins. The held state is
// updated on each call, so call it once per step. Returns -1 when neither axis reaches 0.3.
std::int32_t FieldWorld2D::GridDirection(const Game2DInputFrame& input) {
  const bool xNow = std::fabs(input.moveX) >= 0.3f;
  const bool yNow = std::fabs(input.moveY) >= 0.3f;
  if (xNow && !xHeld) lastAxis = 0;
  if (yNow && !yHeld) lastAxis = 1;
  xHeld = xNow;
  yHeld = yNow;
  const std::int32_t vertical = input.moveY < 0.0f ? kFieldUp : kFieldDown;
  const std::int32_t horizontal = input.moveX < 0.0f ? kFieldLeft : kFieldRight;
  if (!xNow && !yNow) return -1;
  if (xNow && yNow) return lastAxis == 1 ? vertical : horizontal;
  return yNow ? vertical : horizontal;
}

// NPCs answer before spots, and the first match in the list wins. An NPC in mid-step can be
// addressed in either of its two cells. It turns towards the player and keeps its talking flag
// until EndTalk.
bool FieldWorld2D::CheckCell(std::int32_t column, std::int32_t row) {
  if (!mapLoaded || column < 0 || row < 0 || column >= map.width || row >= map.height) return false;
  for (FieldNpc& npc : npcs) {
    if (!npc.Active()) continue;
    const GridActor& a = npc.actor;
    if (!((a.cellX == column && a.cellY == row) || (a.fromX == column && a.fromY == row))) continue;
    npc.actor.facing = OppositeDirection(PlayerFacing());
    npc.talking = true;
    const Point2 at{a.x, a.y};
    PushCue(0, "talk", at, 0.0f, 0.0f);
    const std::int32_t index = map.FindObject(npc.def.name);
    if (!npc.def.shop.empty()) {
      FireEvent("shop:" + npc.def.shop, at, index, false);
    } else {
      FireEvent("talk:" + npc.def.talk, at, index, true);
    }
    return true;
  }
  return CheckSpots(column, row);
}

void FieldWorld2D::CheckAction() {
  std::int32_t column = 0, row = 0;
  const FieldDelta d = DirectionDelta(PlayerFacing());
  if (freeMode) {
    const float cx = free.x;
    const float cy = free.y - free.height / 2.0f;
    // In free mode the probe reaches 8 units past the edge of the body: facing right at x 100 with
    // a width of 12, it lands at 100 + 6 + 8 = 114. It starts from the middle of the body, not
    // from the foot.
    const float px = cx + static_cast<float>(d.dx) * (free.width / 2.0f + 8.0f);
    const float py = cy + static_cast<float>(d.dy) * (free.height / 2.0f + 8.0f);
    column = TileW() >= 1 ? CollisionFirstCell(px, TileW()) : 0;
    row = TileH() >= 1 ? CollisionFirstCell(py, TileH()) : 0;
  } else {
    column = grid.cellX + d.dx;
    row = grid.cellY + d.dy;
  }
  if (CheckCell(column, row)) return;
  // When nothing answers on a counter cell, the check goes one cell further, so the player can
  // talk to someone behind it. CheckCell does its own bounds test for that second cell.
  if (column >= 0 && row >= 0 && column < map.width && row < map.height &&
      collision.CellAt(column, row) == kCollisionCounter) {
    CheckCell(column + d.dx, row + d.dy);
  }
}

void FieldWorld2D::MovePlayer(const Game2DInputFrame& input, float dt) {
  const bool dash = (input.held & kFieldDashBit) != 0;
  const std::int32_t dir = GridDirection(input);
  MoveResult result;
  if (!freeMode) {
    result = grid.Update(dir, dash, options.dashRate, dt, collision, playerBlocked);
    if (result.started) {
      // The cell being left becomes the newest trail point at the start of the step, and resize
      // drops the oldest. In free mode the point is added when a stride completes.
      trail.insert(trail.begin(), grid.CellFoot(grid.fromX, grid.fromY));
      trail.resize(4);
    }
    // The cue sounds on the first step of a bump and not again while the player keeps pushing.
    if (result.bumped && !bumpedLast) PushCue(0, "bump", PlayerPosition(), 0.0f, 0.0f);
    bumpedLast = result.bumped;
    if (result.stepped) OnStep(true);
    return;
  }
  const float ax = std::fabs(input.moveX) < 0.2f ? 0.0f : input.moveX;
  const float ay = std::fabs(input.moveY) < 0.2f ? 0.0f : input.moveY;
  result = free.Update(ax, ay, dash, options.walkSpeed, options.dashRate, dt, collision, playerBlocked);
  if (result.bumped && !bumpedLast) PushCue(0, "bump", PlayerPosition(), 0.0f, 0.0f);
  bumpedLast = result.bumped;
  // Spots are tested on each step that moves the body, not just at the end of a stride. If one
  // fired in the step that completes a stride, the step is still counted but OnStep is passed
  // over.
  const bool fired = result.moved && TouchSpots({free.x, free.y - 1.0f});
  if (result.stepped) {
    trail.insert(trail.begin(), Point2{free.x, free.y});
    trail.resize(4);
    if (fired) {
      ++steps;
    } else {
      OnStep(false);
    }
  }
}

void FieldWorld2D::UpdateNpcs(float dt) {
  npcsUpdated = 0;
  const float viewX = camera.position.x;
  const float viewY = camera.position.y;
  for (FieldNpc& npc : npcs) {
    const float x = npc.actor.x;
    const float y = npc.actor.y;
    // With activeMargin on, NPCs update only within one view size around the camera: at viewX 100
    // and width 640 that is x from -540 up to 1380. This follows the NPC's position, so one that
    // walks out of range stops there.
    const bool near = !activeMargin || (x >= viewX - viewWidth && x < viewX + 2.0f * viewWidth &&
                                        y >= viewY - viewHeight && y < viewY + 2.0f * viewHeight);
    if (npc.Active() && near) {
      // The mark is taken out before the update and put back afterwards, because the update
      // changes the very cells that are marked and the NPC must not block itself.
      MarkNpcCells(npc, -1);
      npc.Update(dt, &rng, collision, npcBlocked);
      MarkNpcCells(npc, 1);
      ++npcsUpdated;
    } else {
      // NPCs that are not updated get equal previous and current positions, so blended drawing
      // does not repeat their last movement.
      npc.actor.prevX = npc.actor.x;
      npc.actor.prevY = npc.actor.y;
    }
  }
}

void FieldWorld2D::Step(const Game2DInputFrame& input, float dt) {
  // Written as a negation so that NaN is turned away together with zero and negative times.
  if (!(dt > 0.0f)) return;
  elapsed += dt;
  if (!mapLoaded) {
    TickTimers(dt);
    return;
  }
  grid.speed = options.walkSpeed;
  grid.turnFrames = options.turnFrames;
  // A change of mode in the options takes effect here, carrying position and facing over. Going
  // back to the grid snaps to the cell under the body, clamped to the map. The old trail does not
  // fit the new mode, so the followers gather on the player.
  if (options.free != freeMode) {
    if (options.free) {
      free.Init({grid.x, grid.y}, options.bodyWidth, options.bodyHeight, grid.facing);
    } else {
      const std::int32_t column = std::clamp(FieldCellX(free.x, TileW()), 0, map.width - 1);
      const std::int32_t row = std::clamp(FieldCellY(free.y, TileH()), 0, map.height - 1);
      grid.Init(column, row, free.facing, TileW(), TileH());
      grid.speed = options.walkSpeed;
      grid.turnFrames = options.turnFrames;
    }
    freeMode = options.free;
    ResetFollowers();
    UpdateInsideFlags();
  } else if (freeMode && (options.bodyWidth != free.width || options.bodyHeight != free.height)) {
    free.Init({free.x, free.y}, options.bodyWidth, options.bodyHeight, free.facing);
  }
  // Cleared right before the check, so only a stop requested during this step's check holds the
  // player back. On the grid the check waits until the player has finished a step.
  stopMove = false;
  if ((input.pressed & kFieldCheckBits) != 0 && (freeMode || !grid.moving)) CheckAction();
  if (stopMove) {
    if (freeMode) {
      // Without movement the previous position must catch up, or drawing would blend from a stale
      // one.
      free.prevX = free.x;
      free.prevY = free.y;
    } else {
      grid.prevX = grid.x;
      grid.prevY = grid.y;
    }
  } else {
    MovePlayer(input, dt);
  }
  // NPCs move after the player so that npcBlocked sees the player's new cells, and followers come
  // after the trail has been extended.
  UpdateNpcs(dt);
  UpdateFollowers();
  TickTimers(dt);
  const Point2 target = CameraTarget();
  camera.Update({target.x, target.y}, 0, false, dt);
}

// Changes the first NPC with this name. The key is tried on a copy, so a refused value leaves the
// NPC untouched; false means either a refusal or an unknown name. A new "when" is evaluated at
// once instead of waiting for Refresh.
bool FieldWorld2D::SetNpcProperty(std::string_view name, std::string_view key, std::string_view value) {
  for (FieldNpc& npc : npcs) {
    if (npc.def.name != name) continue;
    NpcDef copy = npc.def;
    if (!copy.SetKey(key, value)) return false;
    if (mapLoaded) MarkNpcCells(npc, -1);
    npc.Redefine(copy, key == "dir");
    if (key == "when") npc.enabled = npc.def.when.empty() || TestCondition(npc.def.when);
    if (mapLoaded) RebuildNpcGrid();
    return true;
  }
  return false;
}

bool FieldWorld2D::SetNpcActive(std::string_view name, bool on) {
  for (FieldNpc& npc : npcs) {
    if (npc.def.name != name) continue;
    // Kept apart from enabled, which Refresh recomputes from the condition, so a refresh does not
    // undo this choice. The grid is rebuilt because it counts active NPCs only.
    npc.shown = on;
    RebuildNpcGrid();
    return true;
  }
  return false;
}

}  // namespace torvex::rpg
