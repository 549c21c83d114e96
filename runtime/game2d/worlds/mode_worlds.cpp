#include "runtime/game2d/worlds/mode_worlds.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/worlds/tile_map_reader.h"

namespace torvex {
namespace {

// Replaces the entry of exactly the same name, else appends: its index.
template <typename Type>
std::int32_t DefineNamedType(std::vector<Type>& types, const Type& type) {
  const auto it = std::find_if(types.begin(), types.end(), [&](const Type& t) { return t.name == type.name; });
  if (it != types.end()) {
    *it = type;
    return static_cast<std::int32_t>(it - types.begin());
  }
  types.push_back(type);
  return static_cast<std::int32_t>(types.size() - 1);
}

template <typename Type>
const Type* FindNamedType(const std::vector<Type>& types, std::string_view name) {
  const auto it = std::find_if(types.begin(), types.end(), [&](const Type& t) { return t.name == name; });
  return it != types.end() ? &*it : nullptr;
}

// A living actor of the type at the point (its id given when added).
template <typename Type>
WorldActor2D NewActorOf(const Type& known, const std::string& type, float x, float y) {
  WorldActor2D actor;
  actor.kind = known.kind;
  actor.type = type;
  actor.x = x;
  actor.y = y;
  actor.hp = std::max(1, known.hp);
  return actor;
}

}  // namespace

bool InstallMovePrograms(std::string_view text, std::vector<MoveProgram>& programs, std::string* error) {
  std::vector<ActorProgramProblem> problems;
  ParseMovePrograms(text, programs, problems);
  if (problems.empty()) return true;
  if (error != nullptr) *error = FormatActorProgramProblems(problems);
  return false;
}

std::int32_t ActionWorldCommon2D::DefineBullet(const BulletType2D& type) { return DefineNamedType(bulletTypes, type); }

std::int32_t ActionWorldCommon2D::DefinePattern(const ShotPattern2D& pattern) {
  return DefineNamedType(patterns, pattern);
}

WorldActor2D* ActionWorldCommon2D::FindActor(std::int32_t id) {
  if (id <= 0) return nullptr;
  const auto it = std::find_if(actors.begin(), actors.end(), [id](const WorldActor2D& a) { return a.id == id; });
  return it != actors.end() ? &*it : nullptr;
}

std::int32_t ActionWorldCommon2D::AddActor(WorldActor2D actor) {
  actor.id = ++nextActorId;
  actor.alive = true;
  actors.push_back(std::move(actor));
  return nextActorId;
}

std::int32_t ActionWorldCommon2D::CountActors(std::int32_t kind) const {
  return static_cast<std::int32_t>(
      std::count_if(actors.begin(), actors.end(), [kind](const WorldActor2D& a) { return a.alive && a.kind == kind; }));
}

void ActionWorldCommon2D::RemoveActor(std::int32_t id, const std::function<std::int32_t(const std::string&)>& award) {
  WorldActor2D* actor = FindActor(id);
  if (actor == nullptr) return;
  if (award) score += award(actor->type);
  actors.erase(actors.begin() + (actor - actors.data()));
}

void ActionWorldCommon2D::SetInvincible(float seconds) {
  if (FindActor(playerId) != nullptr) invincible = std::max(0.0f, seconds);
}

void ActionWorldCommon2D::ClearPlay() {
  *this = ActionWorldCommon2D{};
}

std::int32_t PlatformWorld2D::SpawnActor(const std::string& type, float x, float y, std::int32_t facing) {
  const PlatformObjectDef* known = FindObjectType(type);
  if (known == nullptr) return 0;
  WorldActor2D actor = NewActorOf(*known, type, x, y);
  actor.facing = facing < 0 ? -1 : 1;
  return AddActor(std::move(actor));
}

void PlatformWorld2D::Kill(std::int32_t id, bool award) {
  RemoveActor(id, award ? [this](const std::string& type) {
    const PlatformObjectDef* known = FindObjectType(type);
    return known != nullptr ? known->score : 0;
  } : std::function<std::int32_t(const std::string&)>());
}

std::int32_t PlatformWorld2D::DefineObjectType(const PlatformObjectDef& type) {
  return DefineNamedType(objectTypes, type);
}

const PlatformObjectDef* PlatformWorld2D::FindObjectType(std::string_view name) const {
  return FindNamedType(objectTypes, name);
}

void PlatformModeHost::Reset() {
  ++resets;
  begun = false;
  eventActions.clear();
  width = height = 0;
  world.ClearPlay();
  world.objectTypes.clear();
  world.movePrograms.clear();
  world.ClearMapPlay();
  backgrounds.fill(PlatformBackground2D{});
  map.Clear();
  mapLoaded = false;
  bounds = CameraRect2D{};
  customBounds = false;
}

bool PlatformModeHost::LoadMap(const std::string& name, const std::string& option, const TextReader& read,
                               std::string* error) {
  error->clear();
  const std::string key = Trim(name);
  if (key.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  std::string path = key;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.find('/') == std::string::npos) path = "game2d/map/" + path;
  std::string text;
  if (!read || !read(path, text)) {
    *error = "マップを読めません: " + path;
    return false;
  }
  TileMap2D loaded;
  std::vector<TileMapProblem> problems;
  const bool parsed = ReadTileMap(text, loaded, problems);
  if (!problems.empty()) Game2DLog("マップ " + key + " の知らせ:\n" + FormatTileMapProblems(problems));
  if (!parsed) {
    *error = "マップを読めません（" + key + "。形が違う・頭の行が足りない）";
    return false;
  }
  const std::int32_t revision = map.revision;
  map = std::move(loaded);
  map.revision = revision + 1;
  mapLoaded = true;
  world.EnterMap(map, Trim(option));
  ApplyCamera();
  return true;
}

}  // namespace torvex
