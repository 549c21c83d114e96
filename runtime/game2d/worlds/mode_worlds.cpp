#include "runtime/game2d/worlds/mode_worlds.h"

#include <algorithm>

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

}  // namespace

bool InstallMovePrograms(std::string_view text, std::vector<MoveProgram>& programs, std::string* error) {
  std::vector<ActorProgramProblem> problems;
  ParseMovePrograms(text, programs, problems);
  if (problems.empty()) return true;
  if (error != nullptr) *error = FormatActorProgramProblems(problems);
  return false;
}

void ActionWorld2D::Reset() {
  ++resets;
  eventActions.clear();
  timeline.Reset();
}

std::int32_t ActionWorld2D::DefineEnemy(const ActionEnemyType& type) { return DefineNamedType(enemyTypes, type); }

const ActionEnemyType* ActionWorld2D::FindEnemy(std::string_view name) const {
  return FindNamedType(enemyTypes, name);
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
  map.Clear();
  mapLoaded = false;
}

bool PlatformModeHost::LoadMap(const std::string& name, const std::string& /*option*/, const TextReader& read,
                               std::string* error) {
  if (name.empty()) {
    *error = "マップの名前が要ります";
    return false;
  }
  std::string text;
  if (!read || !read("game2d/map/" + name, text)) {
    *error = "マップを読めません: " + name;
    return false;
  }
  TileMap2D loaded;
  std::vector<TileMapProblem> problems;
  if (!ReadTileMap(text, loaded, problems)) {
    std::string listed = FormatTileMapProblems(problems);
    if (!listed.empty() && listed.back() == '\n') listed.pop_back();
    *error = "マップを読めません: " + name + (listed.empty() ? "" : "\n" + listed);
    return false;
  }
  const std::int32_t revision = map.revision;
  map = std::move(loaded);
  map.revision = revision + 1;
  mapLoaded = true;
  return true;
}

}  // namespace torvex
