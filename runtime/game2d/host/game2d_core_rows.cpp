// The core Game2D names in registration order, each answered by the row of
// its method table.
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {
namespace {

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
    if (const Game2DScriptBinding::Handler built = BuiltCoreHandler(kCoreNames[i])) {
      registry.Insert("Game2D." + std::string(kCoreNames[i]), built);
    }
  }
}

}  // namespace torvex
