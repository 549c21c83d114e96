// The platformer world's data: construction and reset, definitions,
// spawning, platforms, settings, tiles and queries.
#include "runtime/game2d/worlds/platform_world.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/worlds/text_words.h"
#include "runtime/game2d/worlds/world_tables.h"

namespace torvex {

PlatformWorld2D::PlatformWorld2D() { Reset(); }

// Also wires the parts together: the solids read the platforms vector, and the mover gets the view
// and the solids. The condition evaluator is not touched, so it goes on answering after a reset.
void PlatformWorld2D::Reset() {
  map = TileMap2D{};
  refusedSpawns.Clear();
  solids.platforms = &platforms;
  view.Bind(nullptr);
  view.width = view.height = 0;
  view.tileWidth = view.tileHeight = 16;
  view.edges[0] = view.edges[1] = view.edges[2] = kTileEdgeWall;
  view.edges[3] = kTileEdgeOpen;
  mover.view = &view;
  mover.solids = &solids;
  controller.params = PlatformPhysicsParams{};
  controller.ResetState();
  camera = FollowCamera2D{};
  camera.SetViewSize(viewWidth, viewHeight);
  autoPilot.Clear();
  actors.clear();
  objectTypes.clear();
  objectTypeIndex.clear();
  patterns.clear();
  programs.clear();
  bursts.clear();
  itemEffects.clear();
  platforms.clear();
  tileEdits.clear();
  consumedKeys.clear();
  checkpointName.clear();
  attack = PlayerAttack{};
  playerImages.fill(0);
  bullets.ResetAll();
  sparks.Reset(2048);
  ClearEventActions(eventActions);
  layers.Clear();
  layers.SetPair(1, 2, true);
  layers.SetPair(3, 0, true);
  layers.SetPair(0, 2, true);
  layers.SetPair(0, 4, true);
  layers.SetPair(0, 6, true);
  broadPhase.Clear();
  events.clear();
  cues.clear();
  timers.clear();
  zones.clear();
  pending.clear();
  solids.indices.clear();
  candidates.clear();
  playerHits.clear();
  meleeHits.clear();
  inUpdate = false;
  startX = startY = 0;
  startFacing = 1;
  playerImage = 0;
  attackTimer = hurtTimer = respawnTimer = 0;
  collideMs = 0;
  // Not a margin in pixels: ActiveArea takes -2 as its area three views wide and two high.
  activeMargin = -2;
  // Ids start at 1 because 0 means none: SpawnActor returns it on refusal and ActorIndexById
  // rejects it, so Player() is null while playerId is 0.
  nextActorId = 1;
  nextPlatformId = 1;
  playerId = 0;
  lives = 3;
  score = 0;
  time = 0;
}

// ---- definitions ----

std::int32_t PlatformWorld2D::DefineObjectType(const PlatformObjectDef& type) {
  return WorldDefineNamed(objectTypes, objectTypeIndex, type);
}

std::int32_t PlatformWorld2D::FindObjectType(std::string_view name) const {
  return WorldFindNamed(objectTypeIndex, name);
}

// Null for the player's type of -1. The pointer goes into a vector, so do not keep it across a
// call that appends a type.
const PlatformObjectDef* PlatformWorld2D::TypeAt(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < objectTypes.size()
             ? &objectTypes[static_cast<std::size_t>(index)]
             : nullptr;
}

std::int32_t PlatformWorld2D::DefinePattern(const ShotPattern2D& pattern) {
  return WorldDefineNamed(patterns, pattern);
}

std::int32_t PlatformWorld2D::FindPattern(std::string_view name) const { return WorldFindNamed(patterns, name); }

std::int32_t PlatformWorld2D::FindProgram(std::string_view name) const { return WorldFindNamed(programs, name); }

bool PlatformWorld2D::LoadMoves(std::string_view text, std::string& problems) {
  return WorldMergePrograms(programs, text, problems);
}

void PlatformWorld2D::EmitBurst(const std::string& name, float x, float y) {
  WorldEmitBurst(bursts, name, x, y, sparks, generator);
}

void PlatformWorld2D::StartEmitterPattern(ShotEmitter2D& emitter, const std::string& pattern) {
  WorldStartPattern(emitter, patterns, bullets, pattern);
}

// ---- actors and platforms ----

std::int32_t PlatformWorld2D::SpawnActor(std::int32_t typeIndex, float x, float y, std::int32_t facing,
                                         const MapObject2D* object, bool dropped, SpawnSource2D source) {
  const PlatformObjectDef* type = TypeAt(typeIndex);
  if (type == nullptr) return 0;
  // Pending spawns count too, because FlushSpawns appends them without testing the limit.
  if (actors.size() + pending.size() >= kMaxActors) {
    refusedSpawns.Note(source, 0);
    return 0;
  }
  PlatformActor actor;
  actor.id = nextActorId++;
  actor.type = typeIndex;
  // Zero kinds and non-positive sizes fall back to an enemy and to 16 pixels, and hp is at least
  // 1.
  actor.kind = type->kind == 0 ? kPlatformActorEnemy : type->kind;
  actor.body.width = type->width > 0 ? type->width : 16;
  actor.body.height = type->height > 0 ? type->height : 16;
  actor.hp = actor.maxHp = std::max(1, type->hp);
  actor.image = type->sprite;
  actor.respawn = type->respawn;
  actor.eventName = type->event.empty() ? type->name : type->event;
  std::string program = type->move;
  // The previous position equals the current one, so a new actor starts with no apparent movement.
  actor.body.x = actor.body.previousX = actor.homeX = x;
  actor.body.y = actor.body.previousY = actor.homeY = y;
  actor.body.facing = actor.spawnFacing = facing < 0 ? -1 : 1;
  // Items fall only when dropped; placed ones hang where they are put. Other kinds need the type's
  // gravity and must not have the fly flag.
  actor.body.gravity = actor.kind == kPlatformActorItem ? dropped
                                                        : type->gravity && (type->behavior & kEnemyFly) == 0;
  // The map object's own properties override the type. Respawn and move do so only when present,
  // so leaving them out keeps the type's values, while a present but blank move removes the type's
  // program.
  if (object != nullptr) {
    actor.key = object->name;
    actor.when = object->Property("when");
    actor.once = Trim(object->Property("once", "0")) == "1";
    if (object->HasProperty("respawn")) actor.respawn = Trim(object->Property("respawn")) == "1";
    // For an npc the event name is the talk text, or the object's name when that is blank; the
    // type's event is not used.
    if (object->kindId == kPlatformMapNpc) {
      const std::string talk = Trim(object->Property("talk"));
      actor.eventName = talk.empty() ? object->name : talk;
    }
    if (object->HasProperty("move")) program = Trim(object->Property("move"));
    actor.enabled = EvalCondition(actor.when);
  }
  // Negative y is up, so a dropped item pops upward before it falls.
  if (dropped) actor.body.vy = -120;
  if (!program.empty()) {
    // An unknown program name is not an error: the actor spawns without a program. The run points
    // into the programs deque, whose elements stay in place when more are appended.
    const std::int32_t found = FindProgram(program);
    if (found >= 0) StartActorProgram(actor.program, &programs[static_cast<std::size_t>(found)]);
  }
  if ((type->behavior & kEnemyShoot) != 0 && !type->shot.empty()) StartEmitterPattern(actor.emitter, type->shot);
  // During an update the actor goes to pending, so the actors vector cannot reallocate under
  // references in use. Until FlushSpawns runs, ActorIndexById does not find the returned id.
  const std::int32_t id = actor.id;
  (inUpdate ? pending : actors).push_back(std::move(actor));
  return id;
}

std::int32_t PlatformWorld2D::Spawn(std::string_view typeName, float x, float y, std::int32_t facing) {
  const std::int32_t index = FindObjectType(typeName);
  return index < 0 ? 0 : SpawnActor(index, x, y, facing, nullptr, false);
}

std::int32_t PlatformWorld2D::AddPlatform(const MovingPlatformDef& def) {
  MovingPlatform platform;
  platform.id = nextPlatformId++;
  platform.def = def;
  // An empty path becomes the single point 0, 0, so the path always has a point to start from.
  if (platform.def.path.empty()) platform.def.path.push_back(PathPoint2D{0, 0});
  platform.pathDef.points = platform.def.path;
  platform.pathDef.speed = platform.def.speed;
  platform.pathDef.wait = platform.def.wait;
  platform.pathDef.loop = platform.def.loop;
  PlatformPathPose pose;
  platform.path.Reset(platform.pathDef, pose);
  // The platform starts at the pose the path reports. With previous and current equal, DeltaAt
  // gives 0, 0 until it moves, so no body is carried by its placement.
  platform.x = platform.previousX = pose.position.x;
  platform.y = platform.previousY = pose.position.y;
  platform.active = true;
  platform.frozen = false;
  platform.enabled = EvalCondition(platform.def.when);
  if (!platform.def.move.empty()) {
    const std::int32_t found = FindProgram(platform.def.move);
    if (found >= 0) StartActorProgram(platform.program, &programs[static_cast<std::size_t>(found)]);
  }
  platforms.push_back(std::move(platform));
  return platforms.back().id;
}

const MovingPlatform* PlatformWorld2D::FindPlatform(std::int32_t id) const {
  for (const MovingPlatform& platform : platforms) {
    if (platform.id == id) return &platform;
  }
  return nullptr;
}

// Appending may reallocate actors, so pointers from Player() must be fetched again afterwards.
void PlatformWorld2D::FlushSpawns() {
  for (PlatformActor& actor : pending) actors.push_back(std::move(actor));
  pending.clear();
}

// A dead player stays in the list so that Player() still finds it. Removal shifts the actors
// behind it, so indices taken earlier are stale while ids still hold.
void PlatformWorld2D::CompactActors() {
  actors.erase(std::remove_if(actors.begin(), actors.end(),
                              [](const PlatformActor& a) { return !a.alive && a.kind != kPlatformActorPlayer; }),
               actors.end());
}

// ---- settings ----

void PlatformWorld2D::SetView(float width, float height) {
  // A size that is zero, negative or NaN falls back to 640 x 360, each side on its own.
  viewWidth = width > 0 ? width : 640;
  viewHeight = height > 0 ? height : 360;
  camera.SetViewSize(viewWidth, viewHeight);
}

// ---- tiles ----

std::int32_t PlatformWorld2D::LayerIndex(std::string_view name) const {
  const std::string trimmed = Trim(name);
  // Tested first, so a tile layer named "collision" can be reached only by its number.
  if (AsciiToLower(trimmed) == "collision") return -1;
  for (std::size_t i = 0; i < map.layers.size(); ++i) {
    if (map.layers[i].name == trimmed) return static_cast<std::int32_t>(i);
  }
  std::int32_t n = 0;
  // Names win over numbers: if layer 0 is named "1", the text "1" gives 0.
  if (ParseIntText(trimmed, n) && n >= 0 && n < static_cast<std::int32_t>(map.layers.size())) return n;
  return -2;
}

void PlatformWorld2D::WriteTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t value) {
  // Keeps one edit per cell with its latest value: writing 5 and then 7 to a cell leaves a single
  // entry holding 7.
  for (TileEdit& edit : tileEdits) {
    if (edit.layer == layer && edit.x == x && edit.y == y) {
      edit.value = value;
      return;
    }
  }
  tileEdits.push_back(TileEdit{layer, x, y, value});
}

bool PlatformWorld2D::SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::int32_t value) {
  if (x < 0 || y < 0 || x >= map.width || y >= map.height) return false;
  bool written = false;
  if (layer == -1) {
    written = map.SetCollision(x, y, static_cast<std::uint8_t>(value));
    // Only collision writes bind the view again, since bodies meet the map through it; picture
    // layers do not affect movement.
    view.Bind(&map);
    mover.view = &view;
  } else {
    written = map.SetCell(layer, x, y, static_cast<std::uint32_t>(value));
  }
  // Only writes the map accepted are recorded as edits.
  if (!written) return false;
  WriteTile(layer, x, y, value);
  return true;
}

// ---- queries ----

PlatformActor* PlatformWorld2D::Player() {
  // Looked up by id on each call because the player's index can change when actors are compacted.
  const std::int32_t index = ActorIndexById(playerId);
  return index >= 0 ? &actors[static_cast<std::size_t>(index)] : nullptr;
}

const PlatformActor* PlatformWorld2D::Player() const {
  const std::int32_t index = ActorIndexById(playerId);
  return index >= 0 ? &actors[static_cast<std::size_t>(index)] : nullptr;
}

std::int32_t PlatformWorld2D::ActorIndexById(std::int32_t id) const {
  if (id <= 0) return -1;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i].id == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t PlatformWorld2D::PlayerHp() const {
  const PlatformActor* player = Player();
  return player != nullptr ? player->hp : 0;
}

// Comes from the controller's parameters, not the actor's maxHp, and is at least 1 whatever a
// script set.
std::int32_t PlatformWorld2D::PlayerMaxHp() const { return std::max<std::int32_t>(1, controller.params.maxHp); }

CameraPoint2D PlatformWorld2D::PlayerPosition() const {
  const PlatformActor* player = Player();
  return player != nullptr ? CameraPoint2D{player->body.x, player->body.y} : CameraPoint2D{};
}

CameraPoint2D PlatformWorld2D::PlayerDrawPosition(float alpha) const {
  const PlatformActor* player = Player();
  if (player == nullptr) return {};
  // NaN is caught first because clamp would pass it on. With previousX 10, x 14 and alpha 0.25 the
  // result is 11; values outside 0 to 1 stop at the ends.
  const float t = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  const PlatformBody& b = player->body;
  return {b.previousX + (b.x - b.previousX) * t, b.previousY + (b.y - b.previousY) * t};
}

bool PlatformWorld2D::OnGround() const {
  const PlatformActor* player = Player();
  return player != nullptr && player->body.onGround;
}

std::int32_t PlatformWorld2D::ActorCount(std::int32_t kind) const {
  return static_cast<std::int32_t>(std::count_if(actors.begin(), actors.end(), [kind](const PlatformActor& a) {
    // Living actors that are out of play, disabled or dormant are left out, as are spawns still
    // pending.
    return a.alive && a.inPlay && a.enabled && !a.dormant && a.kind == kind;
  }));
}

CameraRect2D PlatformWorld2D::ActiveArea() const {
  const float m = activeMargin, vw = viewWidth, vh = viewHeight;
  // A margin near -1 selects the whole map plus the longer view side all round: a map 1600 pixels
  // wide under a 640 x 360 view spans x from -640 to 2240. Without a map the area is a huge fixed
  // square.
  if (m > -1.5f && m < -0.5f) {
    if (!HasMap()) return {-10000000.0f, -10000000.0f, 20000000.0f, 20000000.0f};
    const float d = std::max(vw, vh);
    return {-d, -d, static_cast<float>(map.width) * static_cast<float>(map.tileWidth) + 2 * d,
            static_cast<float>(map.height) * static_cast<float>(map.tileHeight) + 2 * d};
  }
  const CameraPoint2D at = camera.position;
  // Other negative margins add one view width on each side and half a view height above and below:
  // 1920 x 720 for a 640 x 360 view. From 0 up the margin is in pixels, so 32 gives 704 x 424.
  if (m < 0) return {at.x - vw, at.y - vh / 2, 3 * vw, 2 * vh};
  return {at.x - m, at.y - m, vw + 2 * m, vh + 2 * m};
}

bool PlatformWorld2D::EvalCondition(const std::string& text) const {
  // Blank text, or no evaluator set, counts as true, so things without a condition stay enabled.
  if (Trim(text).empty() || !conditionEvaluator) return true;
  return conditionEvaluator(text);
}

}  // namespace torvex
