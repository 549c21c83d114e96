// The core Game2D names in registration order. A name whose method is not
// built yet answers 0 through a row of its own, which logs its first call
// and, for the methods of one world only, keeps the mode guard.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {
namespace {

using CoreValue = Game2DScriptBinding::Value;

constexpr std::string_view kCoreNames[] = {
    "begin", "end", "attach", "detach", "isActive", "setClearColor", "loadAtlas", "on", "pushEvent", "addTimer",
    "preloadSe", "setSeGate", "shake", "run", "lastEventCount", "lastEvent", "lastResult", "resultCode", "score",
    "elapsed", "setSeed", "setResult", "getKey", "setKey", "keyName", "resetKeys", "setTouchPad", "isAvailable",
    "worldKind", "canSave", "setLagMode", "setPixelScale", "setPlayfield", "setFilter", "defineBullet",
    "definePattern", "loadMoves", "defineMove", "defineEnemy", "defineItem", "defineEnemiesFromTable",
    "defineBurst", "setPlayer", "setLives", "setBombs", "setInvincible", "setBombPower", "spawn", "kill",
    "loadTimeline", "setTimelineTime", "setHud", "setHudText", "removeHudText", "setHudLayout", "setCamera",
    "setZoom", "follow", "setScroll", "setBackground", "addPowerLevel", "clearPowerLevels", "setItemEffect",
    "setPower", "power", "powerLevel", "setPauseScreen", "lives", "bombs", "graze", "playerId", "actorCount",
    "bulletCount", "setAutoPilot", "loadKeys", "saveKeys", "captureKey", "setTouchStick", "addTouchButton",
    "clearTouchButtons", "loadMap", "mapWidth", "mapHeight", "tileWidth", "tileHeight", "mapName",
    "setLayerVisible", "setLayerAlpha", "getTile", "setTile", "collisionAt", "setPlatformPlayer", "setPlayerParam",
    "playerParam", "setPlayerAttack", "setActorAnims", "setCheckpoint", "checkpoint", "respawn", "hp", "maxHp",
    "setHp", "playerX", "playerY", "onGround", "setCameraDeadzone", "setCameraLookahead", "setCameraSmooth",
    "setCameraBounds", "addPlatform", "setActiveMargin", "setSavePolicy", "setWeather"};
static_assert(std::size(kCoreNames) == 113);

// Which world a method serves alone: the other world's mode meets the guard.
enum class CoreWorld { kAny, kShooting };

constexpr std::pair<std::string_view, CoreWorld> kCoreWorlds[] = {
    {"addPowerLevel", CoreWorld::kShooting}, {"clearPowerLevels", CoreWorld::kShooting},
    {"bombs", CoreWorld::kShooting}, {"graze", CoreWorld::kShooting}, {"power", CoreWorld::kShooting},
    {"powerLevel", CoreWorld::kShooting}, {"setBombPower", CoreWorld::kShooting},
    {"setBombs", CoreWorld::kShooting}, {"setPlayer", CoreWorld::kShooting}, {"setPower", CoreWorld::kShooting},
    {"loadTimeline", CoreWorld::kShooting}, {"setTimelineTime", CoreWorld::kShooting},
};

CoreWorld CoreWorldOf(std::string_view method) {
  for (const auto& [name, world] : kCoreWorlds) {
    if (name == method) return world;
  }
  return CoreWorld::kAny;
}

// The row of core name I while its method is not built.
template <std::size_t I>
bool Game2DCoreUnbuiltRow(const std::string& fullName, const std::vector<CoreValue>& /*args*/, CoreValue& out) {
  const bool platform = Game2DHost::Instance().Mode() == kGame2DPlatform;
  switch (CoreWorldOf(kCoreNames[I])) {
    case CoreWorld::kShooting:
      if (platform) return Game2DScriptBinding::ModeGuard(fullName, false, out, false);
      break;
    case CoreWorld::kAny:
      break;
  }
  LogStandInOnce(fullName);
  return out.SetNumber(0);
}

template <std::size_t... I>
constexpr std::array<Game2DScriptBinding::Handler, sizeof...(I)> CoreUnbuiltRows(std::index_sequence<I...>) {
  return {&Game2DCoreUnbuiltRow<I>...};
}

constexpr auto kCoreUnbuiltRows = CoreUnbuiltRows(std::make_index_sequence<std::size(kCoreNames)>());

Game2DScriptBinding::Handler BuiltCoreHandler(std::string_view method) {
  for (const std::span<const Game2DMethodRow> rows : {Game2DStartRunRows(), Game2DKeyRows(), Game2DContentRows(), Game2DShmupRows(),
                                                      Game2DPlatformRows()}) {
    for (const Game2DMethodRow& row : rows) {
      if (row.method == method) return row.handler;
    }
  }
  return nullptr;
}

// The free mode's two tables in registration order.
constexpr std::string_view kFreeModeNames[] = {
    "addSprite", "addText", "addRect", "removeSprite", "clearSprites", "setSprite", "sprite", "spriteCount",
    "spriteAt", "tween", "stopTween", "isTweening", "flash", "pointerX", "pointerY", "pointerDown",
    "pointerPressed", "pointerReleased", "pointerHeld", "pointerCount", "setPointerParam", "addGauge", "setGauge",
    "removeGauge", "message", "choose", "setChooseTouch", "notice", "fade", "wipe", "watch", "keyHeld",
    "swipeFrom", "setTimeScale", "timeScale", "hitStop", "playBgm", "stopBgm", "currentBgm", "bgmPosition",
    "playSe", "setSeDistance"};
static_assert(std::size(kFreeModeNames) == 42);

}  // namespace

void AddGame2DFreeModeRows(Game2DScriptBinding::Registry& registry) {
  for (std::string_view name : kFreeModeNames) {
    for (const std::span<const Game2DMethodRow> rows : {Game2DFreeObjectRows(), Game2DPointerTimeRows(),
                                                       Game2DUiPartRows(), Game2DMusicRows(), Game2DDebugRows()}) {
      for (const Game2DMethodRow& row : rows) {
        if (row.method == name) registry.Insert("Game2D." + std::string(name), row.handler);
      }
    }
  }
}

std::span<const std::string_view> Game2DCoreMethodNames() { return kCoreNames; }

void AddGame2DCoreRows(Game2DScriptBinding::Registry& registry) {
  for (std::size_t i = 0; i < std::size(kCoreNames); ++i) {
    const Game2DScriptBinding::Handler built = BuiltCoreHandler(kCoreNames[i]);
    registry.Insert("Game2D." + std::string(kCoreNames[i]), built != nullptr ? built : kCoreUnbuiltRows[i]);
  }
}

}  // namespace torvex
