// The core Game2D names in registration order, each answered by the row of
// its method table.
#include <string>
#include <vector>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"

namespace torvex {
namespace {

// What each core method takes, answers and does, for the script reference.
// Game2D.begin: args: width: int = 1280, height: int = 720, rate: int = 60, mode: text = "shmup"; answer: 1 or 0;
//   does: opens a 2D game of that size and steps per second in the mode "shmup", "platform", "rpg", "tactics" or
//   "free" (another word is logged and answers 0)
// Game2D.end: args: none; answer: 1; does: ends the 2D game and its mode
// Game2D.attach: args: layer: int = 5; answer: 1 or 0; does: shows the game's picture on that image layer (0 to 19);
//   0 before begin, for a layer out of range, or while nothing is drawn yet (it goes on the layer once drawn). The
//   story's characters, sprites, event picture and the image layers above it stay drawn over the game's picture
//   (the message window alone is put away during a run): hide them before the run (chara_clear or chara_hide,
//   clearsprites, cleareventcg, or from a script Chara.clearAll, Sprite.clear, EventCG.clear, Bg.hideLayer)
// Game2D.detach: args: none; answer: 1; does: takes the game's picture off its image layer
// Game2D.isActive: args: none; answer: 1 or 0; does: whether a 2D game is open
// Game2D.setClearColor: args: rgb: colour = 0, alpha: number = 1; answer: 1; does: the colour the game's picture is
//   cleared to before each frame
// Game2D.loadAtlas: args: name: text, picture: text, definition: text = ""; answer: 1 or 0; does: loads a sprite sheet
//   under the name, cut into frames and animations by the definition; a failure is logged
// Game2D.on: args: event: text, actions: text; answer: 1 or 0; does: the actions the world runs when the event
//   happens (in the RPG mode its field answers); 0 and a log when a piece of the actions cannot be read
// Game2D.pushEvent: args: event: text, endRun: bool = true; answer: 1; does: raises the script's own event in the
//   world of the mode; with endRun the running Game2D.run ends with it
// Game2D.addTimer: args: event: text, seconds: number = 1, repeat: bool = false; answer: 1; does: raises the event
//   after the seconds of game time, again and again with repeat
// Game2D.preloadSe: args: name: text, file: text = name; answer: 1 or 0; does: loads a sound effect ahead under the
//   name; a failure is logged
// Game2D.setSeGate: args: name: text = "*", intervalMs: int = 50, sameNameLimit: int = 4, seconds: number = 0.3;
//   answer: 1; does: limits how often the effect (all effects for "*" or no name) may start: the gap between two
//   starts, how many of it may sound at once and how long one counts as sounding when its length is unknown
// Game2D.shake: args: ms: number = 300, strength: number = 8; answer: 1; does: shakes the game's view
// Game2D.run: args: timeoutMs: int = 0; answer: the word that ended the run ("cancel" before begin);
//   does: plays frames until an event of the world ends the run, the player cancels or the time-out passes (0: none)
// Game2D.lastEventCount: args: none; answer: number; does: how many events the last run raised that did not end it
//   (the last 64; [game2d-runs.md](game2d-runs.md))
// Game2D.lastEvent: args: index: int = 0; answer: text; does: one of those events, oldest first, empty out of range
// Game2D.lastResult: args: none; answer: text; does: the result word of the last run or of setResult
// Game2D.resultCode: args: none; answer: number; does: the number of the result word
// Game2D.score: args: none; answer: number; does: the score of the world
// Game2D.elapsed: args: none; answer: number; does: the seconds of game time the world has played
// Game2D.setSeed: args: seed: number = 0; answer: 1; does: seeds the game's random numbers
// Game2D.setResult: args: word: text = ""; answer: 1; does: sets the result word (and its code) by hand
// Game2D.getKey: args: action: text, slot: int = 0; answer: number; does: the code bound to the action in the slot
//   (0 and 1 the two keys, 2 the pad button); 0 for an unknown action
// Game2D.setKey: args: action: text, slot: int = 0, code: int = 0; answer: 1 or 0; does: binds the key (or pad button)
//   code to the action in that slot; 0 for an unknown action
// Game2D.keyName: args: action: text, slot: int = 0; answer: text; does: the name of the key or pad button bound to the
//   action, empty when none
// Game2D.resetKeys: args: none; answer: 1; does: puts every key binding back to the defaults, which are (keys,
//   then pad button): up Up or W, PadUp; down Down or S, PadDown; left Left or A, PadLeft; right Right or D,
//   PadRight; shot Z, A; bomb X, B; slow Shift, RB; jump Z or Space, A; attack X, X; dash C, RT; guard V, LB;
//   interact Enter, Y; confirm Enter or Z, A; cancel X or Backspace, B; pause Esc or P, Start; menu Tab or M, Back
// Game2D.setTouchPad: args: on: bool = true; answer: 1; does: turns the on-screen touch pad on or off
// Game2D.isAvailable: args: none; answer: 1; does: whether the 2D games are built in
// Game2D.worldKind: args: none; answer: "shmup", "platform", "rpg", "tactics", "free" or ""; does: the open game's
//   mode, empty when none is open
// Game2D.canSave: args: none; answer: 1 or 0; does: whether the game may be saved now under its save policy
// Game2D.setLagMode: args: mode: int = 0; answer: 1; does: 1 keeps the steps missed in a slow frame and plays them
//   after, any other number drops them
// Game2D.setPixelScale: args: scale: int = 1; answer: 1 or 0; does: draws the game's picture at that many of its
//   pixels a game pixel (1 to 8; below 1 counts as 1): a picture of the game's width and height times the scale,
//   which the image layer fits to the window as it fits any picture. The game fills the window at every scale (a 320
//   x 180 game in the 1280 x 720 window is four window pixels a game pixel); the scale only draws its sprites finer
//   before that stretch
// Game2D.setPlayfield: args: x: number = 0, y: number = 0, width: number = game width, height: number = game height;
//   answer: 1; does: the shoot-'em-up area the player and the bullets stay in (not in the platform mode)
// Game2D.setFilter: args: sheet: text, mode: int = 0; answer: 1 or 0; does: 1 draws the sheet with sharp pixels, any
//   other number smoothed; 0 for a sheet not loaded
// Game2D.defineBullet: args: name: text, picture: text = "", radius: number = 4, blend: text = "" ("add" or 1 adds),
//   motion: text = "straight", accel: number = 0, maxSpeed: number = 0, turnRate: number = 0, homingRate: number = 0,
//   waveAmplitude: number = 0, waveFrequency: number = 0, life: number = 10, damage: int = 1, rotate: bool = true;
//   answer: 1 or 0; does: defines a bullet type ("straight", "accel", "curve", "homing" or "wave" motion; rotate
//   turns its picture along its way); 0 for an empty name
// Game2D.definePattern: args: name: text, kind: text = "aimed", bullet: text = "", count: int = 1, spread: number = 0,
//   speed: number = 200, interval: number = 1, volleys: int = 0, angle: number = 90, rotation: number = 0,
//   speedStep: number = 0, delay: number = 0, layers: int = 3; answer: 1 or 0; does: defines a shot pattern
//   ("aimed", "nway", "ring", "spiral", "random" or "fan"); 0 for an empty name
// Game2D.loadMoves: args: path: text; answer: number; does: loads the movement programs of the file, named below the
//   script folder without its ending ("game2d/moves" reads script/game2d/moves.txt); the count read, 0 on a failure
//   (logged with the files it looked for)
// Game2D.defineMove: args: name: text, body: text; answer: 1 or 0; does: defines one movement program, its lines
//   parted by ";"; a failure is logged
// Game2D.defineEnemy: args: name: text, picture: text = "", radius: number = 12 (8 in the platform mode), hp: int = 1,
//   move: text = "", score: int = 0, shot: text = "", drop: text = "", dropRate: number = 0, returns: bool = false,
//   event: text = "", boss: bool = false; answer: 1 or 0; does: defines an enemy type of the shoot-'em-up or
//   platform world; 0 for an empty name. The platform form takes the same up to event (no boss) and no behaviour
//   words: its type flies ("fly") when it has a move and has no behaviour otherwise, so its shot never fires; a
//   platform enemy shoots only with "shoot" in the behavior column of a table that defineEnemiesFromTable reads
//   ([data-formats.md](data-formats.md) lists the words)
// Game2D.defineItem: args: name: text, picture: text = "", radius: number = 12 (8 in the platform mode),
//   score: int = 0, event: text = ""; answer: 1 or 0; does: defines an item type; 0 for an empty name
// Game2D.defineEnemiesFromTable: args: table: text; answer: number; does: defines the enemy types of the table
//   script/table/<table>.txt, named without its folder and extension ("enemy" reads script/table/enemy.txt); the count
//   read, 0 on a failure (logged)
// Game2D.defineBurst: args: name: text = "", count: int = 16, speedMin: number = 60, speedMax: number = 240,
//   life: number = 0.6, picture: text = "", blend: text = "add" ("normal" or "alpha" mixes), colour: colour = 0xFFFFFF,
//   size: number = 8; answer: 1; does: defines a burst of particles (the default burst for an empty name)
// Game2D.setPlayer: args: picture: text = "", x: number = 640, y: number = 620, speed: number = 300,
//   hitRadius: number = 3, shot: text = "", slowSpeed: number = speed / 2, grazeRadius: number = 24,
//   invincibleAfterHit: number = 2; answer: the player's id; does: places the shoot-'em-up player
// Game2D.setLives: args: lives: int = 3; answer: 1; does: the player's lives
// Game2D.setBombs: args: bombs: int = 0; answer: 1; does: the shoot-'em-up player's bombs
// Game2D.setInvincible: args: seconds: number = 0; answer: 1; does: makes the player invincible for the seconds
// Game2D.setBombPower: args: damage: int = 10, seconds: number = 3; answer: 1; does: the damage and length of a bomb
// Game2D.spawn: args: type: text, x: number = 0, y: number = 0, move: text = "" (platform: facing: text = "right");
//   answer: the actor's id, 0 for an unknown type; does: puts an enemy or item of the type into the world
// Game2D.kill: args: id: int = 0, award: bool = false; answer: 1; does: removes the actor, giving its score with
//   award
// Game2D.loadTimeline: args: table: text; answer: number; does: loads the shoot-'em-up timetable of the table
//   script/table/<table>.txt, named without its folder and extension ("waves" reads script/table/waves.txt); the
//   count of its rows, 0 on a failure (logged)
// Game2D.setTimelineTime: args: seconds: number = 0; answer: 1; does: moves the timetable to that time
// Game2D.setHud: args: items: text, and more; answer: 1; does: the values the status line shows, the texts parted
//   by commas
// Game2D.setHudText: args: id: text, text: text, x: number = 0, y: number = 0, size: int = 24, colour: colour =
//   0xFFFFFF, seconds: number = 0; answer: 1; does: shows a text on the status layer (for the seconds, 0 for
//   good); an empty text removes it
// Game2D.removeHudText: args: id: text; answer: 1; does: removes the status layer's text
// Game2D.setHudLayout: args: x: number = 16, y: number = 12, gap: number = 6; answer: 1; does: where the status
//   line starts and the gap between its items
// Game2D.setCamera: args: x: number = 0, y: number = 0; answer: 1; does: moves the camera there and stops following
// Game2D.setZoom: args: zoom: number = 1; answer: 1; does: the camera's zoom (1 when not between 0.05 and 20),
//   about the view's centre: the camera's point plus half the game size stays in the middle of the picture;
//   taps, spriteAt and the debug view turn a screen point into the world through the same zoom
// Game2D.follow: args: id: int = 0; answer: 1; does: the camera follows the actor (0: none)
// Game2D.setScroll: args: xSpeed: number = 0, ySpeed: number = 0; answer: 1; does: scrolls the background on its own
// Game2D.setBackground: args: layer: int = 0, picture: text, factor: number = 1 (platform: parallaxX: number = 0,
//   parallaxY: number = 0, repeat: text = "x", "none" or "xy"); answer: 1 or 0; does: a background picture
//   layer; with one argument the picture of layer 0. The shoot-'em-up, the platform game and the free mode (which
//   takes the shoot-'em-up's form) draw it; the RPG and tactics modes store it and draw nothing
// Game2D.addPowerLevel: args: threshold: int = 0, shot: text = "", extraShot: text = ""; answer: 1; does: the shot
//   the shoot-'em-up player fires from that power on
// Game2D.clearPowerLevels: args: none; answer: 1; does: forgets the power levels
// Game2D.setItemEffect: args: item: text, first: int = 0, second: int = 0, third: int = 0; answer: 1; does: what
//   taking the item gives: power, lives and bombs in the shoot-'em-up, healing, lives and score on a platform
// Game2D.setPower: args: power: int = 0; answer: 1; does: the shoot-'em-up player's power
// Game2D.power: args: none; answer: number; does: the shoot-'em-up player's power
// Game2D.powerLevel: args: none; answer: number; does: the index of the power level reached, -1 without levels
// Game2D.setPauseScreen: args: name: text = "", quitChoice: int = 0; answer: 1; does: the pause screen Escape opens
//   during a run (shown over the stopped game: no black backdrop under it) and the choice of it that quits
// Game2D.lives: args: none; answer: number; does: the player's lives
// Game2D.bombs: args: none; answer: number; does: the shoot-'em-up player's bombs
// Game2D.graze: args: none; answer: number; does: how many bullets grazed the shoot-'em-up player
// Game2D.playerId: args: none; answer: number; does: the player's actor id
// Game2D.actorCount: args: kind: text = "enemy"; answer: number; does: how many actors of the kind live
// Game2D.bulletCount: args: none; answer: number; does: how many bullets fly
// Game2D.setAutoPilot: args: on: bool = true; answer: 1; does: lets the world steer the player by itself (in the
//   RPG mode its field answers)
// Game2D.loadKeys: args: none; answer: 1; does: reads the key bindings the player saved
// Game2D.saveKeys: args: none; answer: 1; does: saves the key bindings
// Game2D.captureKey: args: timeoutMs: int = 10000; answer: number; does: waits for the player to press a key or pad
//   button and gives its code (-2 while a run plays)
// Game2D.setTouchStick: args: x: number = 160, y: number = 560, radius: number = 96; answer: 1; does: places the touch
//   pad's stick
// Game2D.addTouchButton: args: name: text = "", action: text = "shot", x: number = 1100, y: number = 600,
//   radius: number = 56; answer: 1 or 0; does: adds a touch pad button for the action; 0 for an unknown action or past 64
//   buttons
// Game2D.clearTouchButtons: args: none; answer: 1; does: removes the touch pad's buttons
// Game2D.loadMap: args: path: text = "", start: text = ""; answer: 1 or 0; does: loads the tile map and puts the
//   player at the start (platform, RPG and tactics modes); a failure is logged
// Game2D.mapWidth: args: none; answer: number; does: the map's width in cells, 0 without a map
// Game2D.mapHeight: args: none; answer: number; does: the map's height in cells, 0 without a map
// Game2D.tileWidth: args: none; answer: number; does: a tile's width in pixels, 0 without a map
// Game2D.tileHeight: args: none; answer: number; does: a tile's height in pixels, 0 without a map
// Game2D.mapName: args: none; answer: text; does: the loaded map's name
// Game2D.setLayerVisible: args: layer: text, visible: bool = true; answer: 1 or 0; does: shows or hides a map
//   layer (by name or number)
// Game2D.setLayerAlpha: args: layer: text, alpha: number = 1; answer: 1 or 0; does: a map layer's opacity
// Game2D.getTile: args: layer: text, x: int = 0, y: int = 0; answer: number; does: the tile of the map layer at the
//   cell
// Game2D.setTile: args: layer: text, x: int = 0, y: int = 0, value: text; answer: 1 or 0; does: changes the tile
//   at the cell; an unreadable value is logged
// Game2D.collisionAt: args: x: number = 0, y: number = 0; answer: number; does: the collision code of the map at the
//   pixel point, 0 without a map
// Game2D.setPlatformPlayer: args: picture: text = "", width: number = 12, height: number = 24; answer: the player's id;
//   does: places the platform player (shown as a box without a picture)
// Game2D.setPlayerParam: args: name: text, value: number = 0; answer: 1 or 0; does: sets one of the platform
//   player's movement values; an unknown name is logged
// Game2D.playerParam: args: name: text; answer: number; does: one of the platform player's movement values, 0 for an
//   unknown name
// Game2D.setPlayerAttack: args: kind: text = "melee", width: number = 20, height: number = 14, seconds: number = 0.15,
//   damage: int = 1 (kind "shot": pattern: text); answer: 1 or 0; does: the platform player's attack ("none"
//   takes it away)
// Game2D.setActorAnims: args: target: text, animations: text; answer: 1 or 0; does: the animations of the player
//   ("player") or of an object type, by state
// Game2D.setCheckpoint: args: name: text; answer: 1 or 0; does: makes the named object the checkpoint the player
//   comes back to
// Game2D.checkpoint: args: none; answer: text; does: the name of the checkpoint reached
// Game2D.respawn: args: none; answer: 1; does: brings the platform player back at the checkpoint
// Game2D.hp: args: none; answer: number; does: the platform player's hit points
// Game2D.maxHp: args: none; answer: number; does: the platform player's most hit points
// Game2D.setHp: args: hp: int = 1; answer: 1; does: sets the platform player's hit points
// Game2D.playerX: args: none; answer: number; does: the player's x in pixels
// Game2D.playerY: args: none; answer: number; does: the player's y in pixels
// Game2D.onGround: args: none; answer: 1 or 0; does: whether the platform player stands on the ground
// Game2D.setCameraDeadzone: args: width: number = current, height: number = current; answer: 1; does: how far the
//   platform player may move before the camera follows
// Game2D.setCameraLookahead: args: distance: number = current; answer: 1; does: how far the platform camera looks
//   ahead of the player
// Game2D.setCameraSmooth: args: seconds: number = current; answer: 1; does: how smoothly the platform camera follows
// Game2D.setCameraBounds: args: x: number = 0, y: number = 0, width: number = 0, height: number = 0; answer: 1;
//   does: the area the camera stays in
// Game2D.addPlatform: args: name: text, picture: text, x: number = 0, y: number = 0, width: number = 48,
//   height: number = 16, path: text = "", speed: number = 60, wait: number = 0, solid: bool = true; answer: the
//   platform's id; does: adds a platform moving along the path
// Game2D.setActiveMargin: args: margin: number = -2; answer: 1; does: how far outside the view the platform world's
//   actors still move
// Game2D.setSavePolicy: args: policy: text = "default"; answer: 1 or 0; does: when the game may be saved: "none",
//   "checkpoint", "field" or "default"; 0 and a log for another word
// Game2D.setWeather: args: name: text = ""; answer: 1 or 0; does: starts the falling weather of the name (an
//   empty name stops it) over the view the player sees; a failure is logged. The name is the settings file's name
//   in script/game2d/, else in script/particle/: with its ending as it is ("snow.json" reads
//   script/game2d/snow.json), without one the scripts' ending is put to it ("snow" reads script/game2d/snow.txt).
//   The file holds one JSON object: preset or type ("snow", "rain", "sakura"), count or maxParticles, wind as
//   [x, y] or windX and windY, speed, size as [min, max] or minSize and maxSize, color or rgba as four 0..255
//   numbers, texture or sprite (a sheet picture)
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

// What each free-mode method takes, answers and does, for the script reference.
// Game2D.addSprite: args: name: text, sprite: text, x: number = 0, y: number = 0, layer: int = 0; answer: 1 or
//   0; does: adds a sprite object showing the picture or animation ("sheet:picture", or a picture of any loaded
//   sheet) at its own size (free mode); a failure is logged; at most 4,096 objects live at once: past them the
//   add answers 0 and logs "物が多すぎます"
// Game2D.addText: args: name: text, text: text, x: number = 0, y: number = 0, size: int = 24, rgb: colour = 0xFFFFFF,
//   layer: int = 0; answer: 1 or 0; does: adds a text object (free mode); a failure is logged; counts to the
//   4,096 live objects, as addSprite
// Game2D.addRect: args: name: text, x: number = 0, y: number = 0, w: number = 0, h: number = 0,
//   rgb: colour = 0xFFFFFF, alpha: number = 1, layer: int = 0; answer: 1 or 0; does: adds a filled rectangle
//   object from its top-left corner (free mode); counts to the 4,096 live objects, as addSprite
// Game2D.removeSprite: args: name: text; answer: 1 or 0; does: removes the object; 0 when there is none
// Game2D.clearSprites: args: none; answer: 1; does: removes every object
// Game2D.setSprite: args: name: text, property: text, value: number or text = 0; answer: 1 or 0; does: sets a
//   property of the object: x, y, scale, scalex, scaley, rot, alpha, rgb, w, h, visible, anim, flipx,
//   flipy, layer, hit, text, size, pivotx or pivoty; a failure is logged
// Game2D.sprite: args: name: text, property: text; answer: number, text for "text"; does: reads a property of the
//   object; 0 (empty text) for a missing object or property
// Game2D.spriteCount: args: none; answer: number; does: how many objects there are
// Game2D.spriteAt: args: x: number = 0, y: number = 0; answer: text; does: the name of the object hit at the screen
//   point (through the camera and zoom the picture is drawn with, as a tap there), empty when none
// Game2D.tween: args: name: text, changes: text, seconds: number = 0, easing: text = "linear", tag: text = "";
//   answer: 1 or 0; does: moves the object's properties (x, y, scale, scalex, scaley, rot, alpha, rgb, w, h) to
//   their values over the seconds ("x=100;alpha-=0.5"); a "tween:" event follows at the end
// Game2D.stopTween: args: name: text; answer: number; does: stops the object's tweens where they are; how many
// Game2D.isTweening: args: name: text; answer: 1 or 0; does: whether the object has a tween running
// Game2D.flash: args: name: text, seconds: number = 0, period: number = 0.1; answer: 1 or 0; does: blinks the
//   object for the seconds (0 or less stops it); 0 without the object
// Game2D.pointerX: args: none; answer: number; does: the pointer's x
// Game2D.pointerY: args: none; answer: number; does: the pointer's y
// Game2D.pointerDown: args: none; answer: 1 or 0; does: whether the mouse button or a finger is down
// Game2D.pointerPressed: args: none; answer: 1 or 0; does: whether it went down in this step
// Game2D.pointerReleased: args: none; answer: 1 or 0; does: whether it went up in this step
// Game2D.pointerHeld: args: none; answer: number; does: the seconds it has been held down (0 while up)
// Game2D.pointerCount: args: none; answer: number; does: how many fingers touch the screen
// Game2D.setPointerParam: args: name: text, value: number = 0; answer: 1 or 0; does: sets a gesture threshold
//   ("tap_move", "long_press", "swipe_min", "swipe_time" or "drag_start"); 0 for another name or a value not above 0
// Game2D.addGauge: args: name: text, x: number = 0, y: number = 0, w: number = 200, h: number = 16, source: text = "",
//   max: number = 100, rgb: colour = 0x40C040, back: colour = 0x202020; answer: 1 or 0; does: adds (or replaces) a
//   gauge showing the value named by source; refused without a name or past 32 gauges
// Game2D.setGauge: args: name: text, key: text, value; answer: 1 or 0; does: changes one setting of the gauge (x, y, w,
//   h, max, rgb, back or source)
// Game2D.removeGauge: args: name: text; answer: 1 or 0; does: removes the gauge; 0 when there is none
// Game2D.message: args: text: text; answer: 1 or 0; does: queues a message window; refused for an empty text or past 16
//   waiting windows
// Game2D.choose: args: items: text, tag: text = ""; answer: 1 or 0; does: queues a choice window of the items parted
//   by commas, in the middle of the screen: it shows the items alone (no prompt; eight rows at a time, scrolling
//   with the cursor). The tag names the answer: the game state value named by the tag gets the item's number from
//   1 (0 when cancelled), and the event "choose:<tag>" comes back ("choose" for an empty tag, which sets no
//   value); refused past 64 items or 16 waiting windows
// Game2D.setChooseTouch: args: on: number = 1; answer: 1; does: whether choice windows take a touch (0: no)
// Game2D.notice: args: text: text, seconds: number = 2; answer: 1 or 0; does: shows a short notice; 0 for an empty text
// Game2D.fade: args: cover: bool = true, ms: number = 0, rgb: colour = 0; answer: 1 or 0; does: fades the screen to the
//   colour (cover) or back from it (at once for 0 ms)
// Game2D.wipe: args: shape: text, cover: bool = true, ms: number = 0, rgb: colour = 0; answer: 1 or 0; does: the same
//   as a wipe: "wipe_left", "wipe_right", "wipe_up" or "wipe_down"; another shape is logged
// Game2D.watch: args: names: text; answer: 1; does: the values the debug overlay shows, parted by commas (at most 16)
// Game2D.keyHeld: args: action: text; answer: 1 or 0; does: whether the key of the action is held (up, down,
//   left, right, shot, bomb, slow, jump, attack, dash, guard, interact, confirm, cancel, pause, menu)
// Game2D.swipeFrom: args: none; answer: text; does: the name of the object the last swipe started on, empty when none
// Game2D.setTimeScale: args: scale: number = 1; answer: 1; does: how fast game time runs (0.1 to 4)
// Game2D.timeScale: args: none; answer: number; does: the time scale set by setTimeScale
// Game2D.hitStop: args: seconds: number = 0; answer: 1; does: holds game time still for the seconds (at most 10000)
// Game2D.playBgm: args: path: text, fadeMs: int = 0; answer: 1 or 0; does: plays the music, cross-fading from another
//   track; a failure is logged
// Game2D.stopBgm: args: fadeMs: int = 0; answer: 1; does: stops the music, fading it out
// Game2D.currentBgm: args: none; answer: text; does: the path of the music that plays, empty when none
// Game2D.bgmPosition: args: none; answer: number; does: where the music is in milliseconds, -1 without music
// Game2D.playSe: args: name: text, volume: number = 1, pan: number = 0, x: number, y: number; answer: 1 or 0; does:
//   plays a sound effect; given x and y it sounds from that world point, heard from the centre of the view the
//   player sees (in the platform, RPG and tactics modes the view of their own camera): panned across that view and
//   fading with the distance of setSeDistance
// Game2D.setSeDistance: args: near: number = 0, far: number = 0; answer: 1; does: effects sound at full volume up to
//   near pixels from the view's centre and fade out by far (no fading when far is not above near)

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
