// The platform world's map, player, moving platforms and camera as the
// scripts set them up, and the platform host's layer, tile and camera
// requests.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/text.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/worlds/tile_collision_view.h"

namespace torvex {
namespace {

constexpr std::string_view kPlatWorldCollisionChars = ".#-HT^X=/\\abcd";
constexpr std::int32_t kPlatWorldPlayerStartKind = 1;

bool PlatWorldIsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseTileValue(std::string_view text, bool collision, std::uint32_t& value) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  if (collision) {
    if (t.size() == 1) {
      const std::size_t code = kPlatWorldCollisionChars.find(t[0]);
      if (code != std::string_view::npos) {
        value = static_cast<std::uint32_t>(code);
        return true;
      }
    }
    if (t.size() > 3) return false;
    std::uint32_t code = 0;
    for (char c : t) {
      if (!PlatWorldIsDigit(c)) return false;
      code = code * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (code > 255) return false;
    value = code;
    return true;
  }
  std::size_t i = 0;
  std::uint32_t tile = 0;
  while (i < t.size() && PlatWorldIsDigit(t[i])) {
    tile = tile * 10 + static_cast<std::uint32_t>(t[i] - '0');
    if (tile > 65535) return false;
    ++i;
  }
  if (i == 0) return false;
  std::uint32_t marks = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const std::uint32_t mark = c == 'H' || c == 'h' ? kTileFlipH : c == 'V' || c == 'v' ? kTileFlipV : 0;
    if (mark == 0 || (marks & mark) != 0) return false;
    marks |= mark;
  }
  value = tile | marks;
  return true;
}

// ---- the platform world ----

void PlatformWorld2D::ClearMapPlay() {
  map.Clear();
  startX = startY = 0;
  params = PlatformPhysicsParams{};
  attack = PlatformAttack{};
  playerAnims = ActorAnimTable{};
  playerFrame = 0;
  playerWidth = 12;
  playerHeight = 24;
  playerMaxHp = 1;
  playerWithoutImage = false;
  checkpoint.clear();
  activeMargin = -2;
  const float viewWidth = camera.viewWidth, viewHeight = camera.viewHeight;
  camera = FollowCamera2D{};
  camera.SetViewSize(viewWidth, viewHeight);
  platforms.clear();
}

void PlatformWorld2D::EnterMap(const TileMap2D& entered, const std::string& entry) {
  const std::int32_t revision = map.revision;
  map = entered;
  map.revision = revision + 1;
  checkpoint.clear();
  startX = startY = 0;
  const MapObject2D* start = nullptr;
  if (!entry.empty()) {
    const std::int32_t index = map.FindObject(entry);
    if (index >= 0) start = &map.objects[static_cast<std::size_t>(index)];
  }
  for (std::size_t i = 0; start == nullptr && i < map.objects.size(); ++i) {
    if (map.objects[i].kindId == kPlatWorldPlayerStartKind) start = &map.objects[i];
  }
  if (start != nullptr) {
    startX = start->x;
    startY = start->y;
  }
  if (WorldActor2D* player = FindActor(playerId)) {
    player->x = startX;
    player->y = startY;
  }
}

bool PlatformWorld2D::SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  if (!HasMap()) return false;
  return map.SetCell(layer, x, y, value);
}

std::uint8_t PlatformWorld2D::CollisionAt(float px, float py) const {
  if (!HasMap()) return 0;
  TileCollisionView view;
  view.Bind(&map);
  return view.CodeAtPoint(px, py);
}

CameraPoint2D PlatformWorld2D::RevivePoint() const {
  if (!checkpoint.empty()) {
    const std::int32_t index = map.FindObject(checkpoint);
    if (index >= 0) {
      const MapObject2D& object = map.objects[static_cast<std::size_t>(index)];
      return {object.x, object.y};
    }
  }
  return {startX, startY};
}

std::int32_t PlatformWorld2D::SetPlayer(std::int32_t frame, float width, float height) {
  playerFrame = frame;
  playerWidth = width > 0 ? width : 12;
  playerHeight = height > 0 ? height : 24;
  playerMaxHp = std::max<std::int32_t>(1, params.maxHp);
  const CameraPoint2D at = RevivePoint();
  WorldActor2D* player = FindActor(playerId);
  if (player == nullptr) {
    WorldActor2D actor;
    actor.kind = 0;
    playerId = AddActor(std::move(actor));
    player = FindActor(playerId);
  }
  player->alive = true;
  player->x = at.x;
  player->y = at.y;
  player->facing = 1;
  player->hp = std::max<std::int32_t>(1, std::min(params.maxHp, params.hp));
  return playerId;
}

std::int32_t PlatformWorld2D::PlayerHp() const {
  const auto it = std::find_if(actors.begin(), actors.end(), [this](const WorldActor2D& a) { return a.id == playerId; });
  return playerId > 0 && it != actors.end() ? it->hp : 0;
}

CameraPoint2D PlatformWorld2D::PlayerPosition() const {
  const auto it = std::find_if(actors.begin(), actors.end(), [this](const WorldActor2D& a) { return a.id == playerId; });
  if (playerId <= 0 || it == actors.end()) return {};
  return {it->x, it->y};
}

bool PlatformWorld2D::OnGround() const {
  const auto it = std::find_if(actors.begin(), actors.end(), [this](const WorldActor2D& a) { return a.id == playerId; });
  if (playerId <= 0 || it == actors.end() || !it->alive || !HasMap()) return false;
  const std::uint8_t below = CollisionAt(it->x + playerWidth * 0.5f, it->y + playerHeight + 0.5f);
  return below == kCollisionSolid || below == kCollisionOneWay || below == kCollisionLadderTop;
}

void PlatformWorld2D::SetPlayerHp(std::int32_t hp) {
  WorldActor2D* player = FindActor(playerId);
  if (player == nullptr || !player->alive) return;
  player->hp = std::clamp(hp, 0, PlayerMaxHp());
  if (player->hp == 0) player->alive = false;
}

bool PlatformWorld2D::SetCheckpoint(const std::string& name) {
  if (name.empty() || map.FindObject(name) < 0) return false;
  checkpoint = name;
  return true;
}

void PlatformWorld2D::Respawn() {
  WorldActor2D* player = FindActor(playerId);
  if (player == nullptr) return;
  const CameraPoint2D at = RevivePoint();
  playerMaxHp = std::max<std::int32_t>(1, params.maxHp);
  player->alive = true;
  player->x = at.x;
  player->y = at.y;
  player->hp = playerMaxHp;
  invincible = std::max(0.0f, params.invincible);
  liveBullets = 0;
}

void PlatformWorld2D::SetLives(std::int32_t n) {
  lives = std::max(0, n);
  const WorldActor2D* player = FindActor(playerId);
  if (n > 0 && player != nullptr && !player->alive) Respawn();
}

CameraRect2D PlatformWorld2D::ActiveRect() const {
  const float vw = camera.viewWidth, vh = camera.viewHeight;
  if (activeMargin >= -1.5f && activeMargin <= -0.5f) {
    if (!HasMap()) return {-1e7f, -1e7f, 2e7f, 2e7f};
    const float border = std::max(vw, vh);
    return {-border, -border, static_cast<float>(map.width) * static_cast<float>(map.tileWidth) + 2 * border,
            static_cast<float>(map.height) * static_cast<float>(map.tileHeight) + 2 * border};
  }
  const CameraPoint2D at = camera.position;
  if (activeMargin < 0) return {at.x - vw, at.y - vh * 0.5f, vw * 3, vh * 2};
  return {at.x - activeMargin, at.y - activeMargin, vw + 2 * activeMargin, vh + 2 * activeMargin};
}

std::int32_t PlatformWorld2D::AddPlatform(const MovingPlatformDef& def) {
  MovingPlatform2D platform;
  platform.id = ++nextActorId;
  platform.def = def;
  platform.pathDef.points = def.path;
  platform.pathDef.speed = def.speed;
  platform.pathDef.wait = def.wait;
  platform.pathDef.loop = def.mode == 1;
  platform.path.Reset(platform.pathDef, platform.pose);
  platforms.push_back(std::move(platform));
  return nextActorId;
}

const MovingPlatform2D* PlatformWorld2D::FindPlatform(std::int32_t id) const {
  const auto it = std::find_if(platforms.begin(), platforms.end(), [id](const MovingPlatform2D& p) { return p.id == id; });
  return it != platforms.end() ? &*it : nullptr;
}

void PlatformWorld2D::StepPlatforms(float dt) {
  for (MovingPlatform2D& platform : platforms) platform.path.Step(platform.pathDef, platform.pose, dt);
}

// ---- the platform host's requests ----

std::int32_t PlatformModeHost::ResolveLayerRef(std::string_view text) const {
  const std::string t = Trim(text);
  if (t.empty()) return -2;
  if (AsciiToLower(t) == "collision") return -1;
  if (t.size() <= 3 && std::all_of(t.begin(), t.end(), PlatWorldIsDigit)) {
    const std::int32_t index = std::stoi(t);
    return index < static_cast<std::int32_t>(map.layers.size()) ? index : -2;
  }
  return map.FindLayer(t);
}

bool PlatformModeHost::SetLayerAlpha(std::int32_t index, float alpha) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  map.layers[static_cast<std::size_t>(index)].alpha = std::isnan(alpha) ? 1.0f : std::clamp(alpha, 0.0f, 1.0f);
  return true;
}

bool PlatformModeHost::SetLayerVisible(std::int32_t index, bool visible) {
  if (index < 0 || index >= static_cast<std::int32_t>(map.layers.size())) return false;
  map.layers[static_cast<std::size_t>(index)].visible = visible;
  return true;
}

bool PlatformModeHost::SetTile(std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t value) {
  if (!mapLoaded || !world.SetTile(layer, x, y, value)) return false;
  // The drawn copy follows the world's cell.
  map.SetCell(layer, x, y, world.TileAt(layer, x, y));
  return true;
}

void PlatformModeHost::SetCameraBounds(float x, float y, float w, float h) {
  bounds = {x, y, w, h};
  customBounds = w > 0 && h > 0;
  ApplyCamera();
}

void PlatformModeHost::ApplyCamera() {
  if (customBounds) {
    world.camera.SetBounds(bounds);
  } else if (mapLoaded) {
    world.camera.SetBounds({0, 0, static_cast<float>(map.width) * static_cast<float>(map.tileWidth),
                            static_cast<float>(map.height) * static_cast<float>(map.tileHeight)});
  }
  if (world.FindActor(world.playerId) != nullptr) world.camera.SnapTo(world.PlayerPosition());
}

}  // namespace torvex
