// The Game2D methods of the platform mode: the tile map's queries, layers
// and cells, the player's set-up, parameters, attack, animations, hit
// points and checkpoint, the platform camera, moving platforms and the
// active margin. The map queries and a few others are shared: an active
// RPG game (and for the map queries an active tactics game) answers them
// itself; any mode but the platform mode meets the mode guard.
#include <cmath>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace torvex {
namespace {

using PlatValue = Game2DScriptBinding::Value;
using PlatArgs = std::vector<PlatValue>;
using Game2DScriptBinding::ArgBool;
using Game2DScriptBinding::ArgInt;
using Game2DScriptBinding::ArgNumber;
using Game2DScriptBinding::ArgString;

Game2DHost& PlatHost() { return Game2DHost::Instance(); }
PlatformModeHost& PlatModeHost() { return PlatHost().PlatformHost(); }
// Fetched anew through the host by each handler; no reference to it is kept from one script call
// to the next.
PlatformWorld2D& PlatWorld() { return PlatModeHost().world; }
// The fallback is taken as a double, as ArgNumber wants it, and the result is narrowed to float
// only at the end. No range is checked here, so a handler that needs limits sets them itself.
float PlatFloat(const PlatArgs& args, std::size_t i, double fallback) {
  return static_cast<float>(ArgNumber(args, i, fallback));
}

// Which other modes answer a method themselves.
enum class PlatShared { kNone, kRpg, kRpgTactics };

// The mode test of every method here: true when the call is answered
// already (`answer` then holds what the handler returns), false when the
// platform mode serves it.
bool PlatAnsweredElsewhere(const char* shortName, PlatShared shared, bool textResult, const std::string& fullName,
                           const PlatArgs& args, PlatValue& out, bool* answer) {
  // The order of the tests matters: forwarding to another mode first, then the platform mode, then
  // the refusal. For example, "hp" (kNone) called in an RPG game skips both forwards and is
  // refused with only "platform" named, while "mapWidth" (kRpgTactics) in the same active game is
  // forwarded.
  Game2DHost& host = PlatHost();
  const Game2DModeKind mode = host.Mode();
  // An RPG mode that is not active is not forwarded to. It fails the platform test as well and so
  // ends in the refusal below.
  if (shared != PlatShared::kNone && host.IsActive() && mode == kGame2DRpg) {
    *answer = Game2DScriptBinding::ForwardToRpg(shortName, fullName, args, out);
    // True only means that the call is dealt with. Whether the other mode's handler succeeded is
    // in `answer`, which the caller must return unchanged.
    return true;
  }
  // kRpg is not enough here: a method such as getTile, shared with the RPG mode alone, is refused
  // in a tactics game.
  if (shared == PlatShared::kRpgTactics && host.IsActive() && mode == kGame2DTactics) {
    *answer = Game2DScriptBinding::ForwardToTactics(shortName, fullName, args, out);
    return true;
  }
  // Unlike the two forwards, this asks only for the mode and not for IsActive, so platform methods
  // are served before the game is active too. `answer` is left untouched on this path.
  if (mode == kGame2DPlatform) return false;
  // The refusal names every mode that answers the method.
  std::vector<std::string_view> modes = {"platform"};
  // Both kRpg and kRpgTactics include the RPG mode, hence the test against kNone. A kRpgTactics
  // method lists platform, rpg and tactics, even when the refusal comes from an RPG game that is
  // not active.
  if (shared != PlatShared::kNone) modes.push_back("rpg");
  if (shared == PlatShared::kRpgTactics) modes.push_back("tactics");
  *answer = Game2DScriptBinding::SharedModeGuard(fullName, modes, out, textResult);
  return true;
}

// Used for keywords and parameter names, so that scripts may write "Melee" or "PLAYER". It works
// on its own copy, and handlers that log a name as the script wrote it keep the original beside
// it.
std::string PlatLower(std::string text) { return AsciiToLower(text); }

// ---- map loading and queries ----

bool Game2DLoadMapMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  // Does not use PlatAnsweredElsewhere, because nothing is forwarded: host.LoadMap is called the
  // same way for all three modes. The condition still matches the shared one, with RPG and tactics
  // needing an active game and the platform mode not.
  Game2DHost& host = PlatHost();
  const Game2DModeKind mode = host.Mode();
  const bool served =
      mode == kGame2DPlatform || (host.IsActive() && (mode == kGame2DRpg || mode == kGame2DTactics));
  if (!served) return Game2DScriptBinding::ModeGuard(fullName, true, out, false);
  std::string error;
  // `error` is logged only when the load fails; the script itself sees just true or false.
  const bool loaded = host.LoadMap(ArgString(args, 0, ""), ArgString(args, 1, ""), &error);
  if (!loaded) Game2DScriptBinding::Log(fullName, error);
  return out.SetBool(loaded);
}

// The handlers from here on open the same way: PlatAnsweredElsewhere runs before the platform
// world is touched, and its `answer` is returned at once if it gives true. The short name passed
// to it must match the method's row in Game2DPlatformRows, since it is what the forward is given.
bool Game2DMapWidthMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("mapWidth", PlatShared::kRpgTactics, false, fullName, args, out, &answer)) return answer;
  // Without a map the size is 0, so a script can loop over the width and height without asking
  // first whether a map is loaded.
  return out.SetNumber(PlatWorld().HasMap() ? PlatWorld().map.width : 0);
}

bool Game2DMapHeightMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("mapHeight", PlatShared::kRpgTactics, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().HasMap() ? PlatWorld().map.height : 0);
}

bool Game2DTileWidthMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("tileWidth", PlatShared::kRpgTactics, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().HasMap() ? PlatWorld().map.tileWidth : 0);
}

bool Game2DTileHeightMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("tileHeight", PlatShared::kRpgTactics, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().HasMap() ? PlatWorld().map.tileHeight : 0);
}

bool Game2DMapNameMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  // Passes true for textResult because this method answers with a string, where the size queries
  // answer with a number.
  if (PlatAnsweredElsewhere("mapName", PlatShared::kRpgTactics, true, fullName, args, out, &answer)) return answer;
  return out.SetString(PlatWorld().map.name);
}

// ---- layers, tiles and collision ----

bool PlatLayerRefused(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  // Expects the layer reference in argument 0, as in setLayerVisible, setLayerAlpha and setTile,
  // and logs it as the script wrote it. A new caller with another argument order would log the
  // wrong text.
  Game2DScriptBinding::Log(fullName, "層がありません: " + ArgString(args, 0, ""));
  return out.SetBool(false);
}

bool Game2DSetLayerVisibleMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setLayerVisible", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  PlatformModeHost& host = PlatModeHost();
  // The resolved reference is not tested here; SetLayerVisible reports failure by returning false,
  // and that counts as a refused layer. With the second argument missing the layer is shown.
  if (!host.SetLayerVisible(host.ResolveLayerRef(ArgString(args, 0, "")), ArgBool(args, 1, true))) {
    return PlatLayerRefused(fullName, args, out);
  }
  return out.SetBool(true);
}

bool Game2DSetLayerAlphaMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setLayerAlpha", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  PlatformModeHost& host = PlatModeHost();
  // A missing alpha means 1. The value is passed on as given, with no limit applied in this
  // handler.
  if (!host.SetLayerAlpha(host.ResolveLayerRef(ArgString(args, 0, "")), PlatFloat(args, 1, 1))) {
    return PlatLayerRefused(fullName, args, out);
  }
  return out.SetBool(true);
}

bool Game2DGetTileMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("getTile", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  const std::int32_t layer = PlatModeHost().ResolveLayerRef(ArgString(args, 0, ""));
  // -2 from ResolveLayerRef means that no layer matches. A query answers 0 without logging, while
  // setTile logs the same case and answers false.
  if (layer == -2) return out.SetNumber(0);
  const std::uint32_t cell = PlatWorld().TileAt(layer, ArgInt(args, 1, 0), ArgInt(args, 2, 0));
  // Cells of ordinary layers can hold bits besides the tile number, so they are masked down to it.
  // Layer -1 holds plain values and is returned whole. A script therefore cannot read those extra
  // bits through this method.
  return out.SetNumber(layer == -1 ? cell : cell & kTileIdMask);
}

bool Game2DSetTileMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setTile", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  PlatformModeHost& host = PlatModeHost();
  const std::int32_t layer = host.ResolveLayerRef(ArgString(args, 0, ""));
  if (layer == -2) return PlatLayerRefused(fullName, args, out);
  // Read as text rather than as a number, because ParseTileValue decides what is a valid tile. It
  // is told whether the target is layer -1, whose values follow different rules.
  const std::string text = ArgString(args, 3, "");
  std::uint32_t value = 0;
  // An unreadable value ends the call before SetTile, so the cell keeps what it had.
  if (!ParseTileValue(text, layer == -1, value)) {
    Game2DScriptBinding::Log(fullName, "タイルの番号を読めません: " + text);
    return out.SetBool(false);
  }
  // A false from SetTile goes to the script as it is, without a log line, unlike an unknown layer
  // or an unreadable value.
  return out.SetBool(host.SetTile(layer, ArgInt(args, 1, 0), ArgInt(args, 2, 0), value));
}

bool Game2DCollisionAtMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("collisionAt", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  const PlatformWorld2D& world = PlatWorld();
  // Takes a point in floats, not the whole-numbered cell position that getTile reads. The view is
  // asked only when there is a map; otherwise the code is 0.
  return out.SetNumber(world.HasMap() ? world.view.CodeAtPoint(PlatFloat(args, 0, 0), PlatFloat(args, 1, 0)) : 0);
}

// ---- the player ----

bool Game2DSetPlatformPlayerMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setPlatformPlayer", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  const std::string image = ArgString(args, 0, "");
  const std::int32_t frame = PlatHost().FindSheetFrame(image);
  // Frame 0 stands for no picture. An empty name is a valid way to ask for that and stays quiet; a
  // name that is not found is logged, but the player is set up all the same.
  if (frame == 0 && !image.empty()) Game2DScriptBinding::Log(fullName, "絵が見つかりません: " + image);
  PlatformWorld2D& world = PlatWorld();
  // Width and height default to 12 and 24. So a call with no arguments still makes a player: frame
  // 0, 12 by 24, drawn as a box, with its id as the answer.
  const std::int32_t id = world.SetPlayer(frame, PlatFloat(args, 1, 12), PlatFloat(args, 2, 24));
  // A player without a picture is shown, like its map, as plain boxes.
  PlatModeHost().placeholders = frame == 0;
  PlatModeHost().ApplyCamera();
  return out.SetNumber(id);
}

bool Game2DSetPlayerParamMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setPlayerParam", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  const std::string name = ArgString(args, 0, "");
  // Changes the controller's parameters in place. The name is matched in lower case but logged as
  // written. A missing value is taken as 0 and not as "leave unchanged".
  if (!SetPhysicsParam(PlatWorld().controller.params, PlatLower(name), PlatFloat(args, 1, 0))) {
    Game2DScriptBinding::Log(fullName, "知らない数値の名前です: " + name);
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool Game2DPlayerParamMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("playerParam", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  float value = 0;
  // Sets 0 explicitly for an unknown name, so the answer does not depend on what the failed lookup
  // left in `value`. Nothing is logged, and a script cannot tell this from a parameter that really
  // is 0.
  if (!GetPhysicsParam(PlatWorld().controller.params, PlatLower(ArgString(args, 0, "")), value)) value = 0;
  return out.SetNumber(value);
}

bool Game2DSetPlayerAttackMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setPlayerAttack", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  // A missing kind means melee, while an empty one means no attack. With no arguments at all the
  // player gets a melee attack of 20 by 14, time 0.15 and damage 1.
  const std::string kind = PlatLower(ArgString(args, 0, "melee"));
  // Built from scratch, so nothing carries over from the earlier attack. For "none" or an empty
  // kind no branch fills it, and the default-built value is what gets set.
  PlayerAttack attack;
  if (kind == "melee") {
    attack.mode = kPlatformAttackMelee;
    attack.width = PlatFloat(args, 1, 20);
    attack.height = PlatFloat(args, 2, 14);
    attack.time = PlatFloat(args, 3, 0.15);
    attack.damage = ArgInt(args, 4, 1);
  } else if (kind == "shot") {
    // The second argument changes its meaning with the kind: a width for melee, the pattern's name
    // here. The name is not checked at this point.
    attack.mode = kPlatformAttackShot;
    attack.pattern = ArgString(args, 1, "");
  } else if (!kind.empty() && kind != "none") {
    Game2DScriptBinding::Log(fullName, "知らない攻撃の形です（\"melee\" / \"shot\" / \"none\"）: " + kind);
    // Returns before SetPlayerAttack, so a mistyped kind leaves the present attack in force.
    return out.SetBool(false);
  }
  PlatWorld().SetPlayerAttack(attack);
  return out.SetBool(true);
}

bool Game2DSetActorAnimsMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setActorAnims", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  const std::string target = ArgString(args, 0, "");
  const std::string spec = ArgString(args, 1, "");
  // Lets the parser turn the picture references in the spec into sheet frames without knowing the
  // host.
  const SpriteLookup2D lookup = [](const std::string& reference) { return PlatHost().FindSheetFrame(reference); };
  std::string problems;
  PlatformWorld2D& world = PlatWorld();
  // "player" in any letter case always means the player, so an object type of that name cannot be
  // reached through this method.
  if (PlatLower(target) == "player") {
    // Starts from an empty table, not from the player's present animations, so the spec has to be
    // complete. The type branch below differs: it parses into the animations the type already has.
    ActorAnimTable table{};
    ParseActorAnimSet(lookup, spec, table, problems);
    // Problems do not stop the call: what could be read is still applied and the answer is true.
    // The log is the only sign of a partly read spec.
    if (!problems.empty()) Game2DScriptBinding::Log(fullName, "読めない所: " + problems);
    world.SetPlayerAnims(table);
    return out.SetBool(true);
  }
  // The search result goes straight into TypeAt, and null is how an unknown name shows up.
  const PlatformObjectDef* known = world.TypeAt(world.FindObjectType(target));
  if (known == nullptr) {
    Game2DScriptBinding::Log(fullName, "型がありません（先に defineEnemiesFromTable などで作る）: " + target);
    return out.SetBool(false);
  }
  // Works on a copy and hands it back through DefineObjectType. `known` points at a type the world
  // owns and is not used after this line, so redefining the type cannot disturb the edit.
  PlatformObjectDef type = *known;
  ParseActorAnimSet(lookup, spec, type.anims, problems);
  if (!problems.empty()) Game2DScriptBinding::Log(fullName, "読めない所: " + problems);
  // Gives a type without a sprite its idle animation's entry. A sprite that is already set is
  // never replaced.
  if (type.sprite == 0) type.sprite = type.anims[kAnimIdle];
  // A negative result from DefineObjectType means that the type was not accepted.
  return out.SetBool(world.DefineObjectType(type) >= 0);
}

// ---- checkpoint, respawn, hit points, position ----

bool Game2DSetCheckpointMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setCheckpoint", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  const std::string name = ArgString(args, 0, "");
  // The world looks the name up and refuses one it has no object for; this handler only logs that
  // and answers false.
  if (!PlatWorld().SetCheckpoint(name)) {
    Game2DScriptBinding::Log(fullName, "チェックポイントにする物がありません: " + name);
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool Game2DCheckpointMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("checkpoint", PlatShared::kNone, true, fullName, args, out, &answer)) return answer;
  return out.SetString(PlatWorld().checkpointName);
}

bool Game2DRespawnMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("respawn", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  PlatWorld().Respawn();
  return out.SetBool(true);
}

bool Game2DHpMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("hp", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().PlayerHp());
}

bool Game2DMaxHpMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("maxHp", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().PlayerMaxHp());
}

bool Game2DSetHpMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setHp", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  // A missing argument sets 1, not 0. No limit against the maximum is applied here.
  PlatWorld().SetHp(ArgInt(args, 0, 1));
  return out.SetBool(true);
}

bool Game2DPlayerXMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("playerX", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().PlayerPosition().x);
}

bool Game2DPlayerYMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("playerY", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  return out.SetNumber(PlatWorld().PlayerPosition().y);
}

bool Game2DOnGroundMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("onGround", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  return out.SetBool(PlatWorld().OnGround());
}

// ---- the camera ----

bool Game2DSetCameraDeadzoneMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setCameraDeadzone", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  FollowCamera2D& camera = PlatWorld().camera;
  // The present size is the fallback, so setCameraDeadzone(40) changes the width and keeps the
  // height.
  const float width = PlatFloat(args, 0, camera.deadZoneWidth);
  const float height = PlatFloat(args, 1, camera.deadZoneHeight);
  // Written as "above 0, else 0" so that a NaN, which fails every comparison, becomes 0 just as a
  // negative size does.
  camera.deadZoneWidth = width > 0 ? width : 0;
  camera.deadZoneHeight = height > 0 ? height : 0;
  return out.SetBool(true);
}

bool Game2DSetCameraLookaheadMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setCameraLookahead", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  FollowCamera2D& camera = PlatWorld().camera;
  // Not held above 0 as the dead zone and the smoothing time are: a negative look-ahead is stored
  // as given.
  camera.lookAhead = PlatFloat(args, 0, camera.lookAhead);
  return out.SetBool(true);
}

bool Game2DSetCameraSmoothMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setCameraSmooth", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  FollowCamera2D& camera = PlatWorld().camera;
  const float smooth = PlatFloat(args, 0, camera.smoothTime);
  camera.smoothTime = smooth > 0 ? smooth : 0;
  return out.SetBool(true);
}

bool Game2DSetCameraBoundsMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setCameraBounds", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  // Goes through the mode host rather than writing to the camera's fields as the three setters
  // above do. Missing arguments count as 0, so a call without any passes four zeros.
  PlatModeHost().SetCameraBounds(PlatFloat(args, 0, 0), PlatFloat(args, 1, 0), PlatFloat(args, 2, 0),
                                 PlatFloat(args, 3, 0));
  return out.SetBool(true);
}

// ---- moving platforms and the active margin ----

bool Game2DAddPlatformMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("addPlatform", PlatShared::kNone, false, fullName, args, out, &answer)) return answer;
  MovingPlatformDef def;
  def.name = ArgString(args, 0, "");
  const std::string image = ArgString(args, 1, "");
  def.image = PlatHost().FindSheetFrame(image);
  // As with the player's picture, a name that is not found is logged and the platform is still
  // added, with image 0.
  if (def.image == 0 && !image.empty()) Game2DScriptBinding::Log(fullName, "絵が見つかりません: " + image);
  // Only a fallback for the path. When argument 6 is a readable path, the x and y given here have
  // no effect.
  const PathPoint2D at{PlatFloat(args, 2, 0), PlatFloat(args, 3, 0)};
  def.width = PlatFloat(args, 4, 48);
  def.height = PlatFloat(args, 5, 16);
  const std::string path = ArgString(args, 6, "");
  // A missing path is normal and quiet; only text that cannot be read is logged. Either way the
  // whole path is replaced by the single point `at`, so nothing from a failed parse remains.
  if (path.empty() || !ParsePointList(path, def.path)) {
    if (!path.empty()) Game2DScriptBinding::Log(fullName, "道を読めません（\"x,y x,y …\"）: " + path);
    def.path = {at};
  }
  def.speed = PlatFloat(args, 7, 60);
  def.wait = PlatFloat(args, 8, 0);
  // Scripts have no argument for looping; platforms made through this method never have it set.
  def.loop = false;
  def.oneWay = ArgBool(args, 9, true);
  return out.SetNumber(PlatWorld().AddPlatform(def));
}

bool Game2DSetActiveMarginMethod(const std::string& fullName, const PlatArgs& args, PlatValue& out) {
  bool answer = false;
  if (PlatAnsweredElsewhere("setActiveMargin", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
  // With no argument, -2 is passed on, and the world decides what a negative margin means. For
  // that reason the value must not be held to 0 here.
  PlatWorld().SetActiveMargin(PlatFloat(args, 0, -2));
  return out.SetBool(true);
}

}  // namespace

std::span<const Game2DMethodRow> Game2DPlatformRows() {
  // Static, because the returned span only points at the rows; a plain local array would be gone
  // when the function returns. A handler that has no row here is not offered to the caller.
  static constexpr Game2DMethodRow kRows[] = {
      {"loadMap", &Game2DLoadMapMethod},
      {"mapWidth", &Game2DMapWidthMethod},
      {"mapHeight", &Game2DMapHeightMethod},
      {"tileWidth", &Game2DTileWidthMethod},
      {"tileHeight", &Game2DTileHeightMethod},
      {"mapName", &Game2DMapNameMethod},
      {"setLayerVisible", &Game2DSetLayerVisibleMethod},
      {"setLayerAlpha", &Game2DSetLayerAlphaMethod},
      {"getTile", &Game2DGetTileMethod},
      {"setTile", &Game2DSetTileMethod},
      {"collisionAt", &Game2DCollisionAtMethod},
      {"setPlatformPlayer", &Game2DSetPlatformPlayerMethod},
      {"setPlayerParam", &Game2DSetPlayerParamMethod},
      {"playerParam", &Game2DPlayerParamMethod},
      {"setPlayerAttack", &Game2DSetPlayerAttackMethod},
      {"setActorAnims", &Game2DSetActorAnimsMethod},
      {"setCheckpoint", &Game2DSetCheckpointMethod},
      {"checkpoint", &Game2DCheckpointMethod},
      {"respawn", &Game2DRespawnMethod},
      {"hp", &Game2DHpMethod},
      {"maxHp", &Game2DMaxHpMethod},
      {"setHp", &Game2DSetHpMethod},
      {"playerX", &Game2DPlayerXMethod},
      {"playerY", &Game2DPlayerYMethod},
      {"onGround", &Game2DOnGroundMethod},
      {"setCameraDeadzone", &Game2DSetCameraDeadzoneMethod},
      {"setCameraLookahead", &Game2DSetCameraLookaheadMethod},
      {"setCameraSmooth", &Game2DSetCameraSmoothMethod},
      {"setCameraBounds", &Game2DSetCameraBoundsMethod},
      {"addPlatform", &Game2DAddPlatformMethod},
      {"setActiveMargin", &Game2DSetActiveMarginMethod},
  };
  return kRows;
}

}  // namespace torvex
