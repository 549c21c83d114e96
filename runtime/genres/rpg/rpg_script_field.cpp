// The field functions of the RPG mode: the nine Game2D functions of the
// field player, the field options and the NPCs (guarded: only while the RPG
// mode runs), and the RPG side of the Game2D functions every 2D mode shares:
// the map's size and name, layers, tiles, collision, the player's place and
// animation, the camera bounds, events, timers, the auto-pilot and the seed.
#include <cmath>
#include <string_view>

#include "platform/text.h"
#include "runtime/game2d/state/host_access.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/platform_world_parts.h"
#include "runtime/genres/rpg/field_movement.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_script_handlers.h"

namespace torvex::game2d {
namespace {

// The host while the RPG mode runs; null otherwise (the guard answers).
Game2DRpgHost* FieldModeHost() {
  // Stricter than ScriptRpgHost alone, which looks at neither the run nor the mode. Callers must
  // test for null before touching the world and answer through RpgModeGuard.
  if (!Game2DIsActive() || Game2DMode() != 2) return nullptr;
  return ScriptRpgHost();
}

// The seed of setSeed: |x| truncated; 0 where that is not a 64-bit value.
std::uint64_t FieldSeedOf(double number) {
  const double magnitude = std::fabs(number);
  // Converting NaN, an infinity or a double of 2^64 and above to a 64-bit integer is undefined, so
  // those become 0 before the cast. For example -42.9 gives 42, and 1e20 gives 0.
  if (!std::isfinite(magnitude) || magnitude >= 18446744073709551616.0) return 0;
  return static_cast<std::uint64_t>(magnitude);
}

// Shared refusal of the layer functions: it logs the first argument as the script wrote it and
// sets the answer to 0.
bool FieldNoLayer(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  ReportScriptError(fullName, "層がありません: " + ArgStringOr(args, 0, ""));
  return out.SetBool(false);
}

}  // namespace

// ---- the nine Game2D field functions ----

bool RpgScriptHandlers::SetFieldPlayer(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  const std::string id = ArgStringOr(args, 0, "");
  // The id is passed on as written, neither trimmed nor lowercased, unlike the option names below.
  if (!host->SetPlayerActor(id)) {
    ReportScriptError(fullName, "仲間が表にありません: " + id);
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetFieldParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  // The cleaned name serves both the option lookup and the comparison with "encounter" below, so "
  // Encounter " works in both. The log line quotes the raw arguments instead.
  const std::string name = AsciiToLower(Trim(ArgStringOr(args, 0, "")));
  rpg::FieldWorld2D& world = host->world;
  if (!world.options.Set(name, ArgStringOr(args, 1, ""))) {
    ReportScriptError(fullName,
                      "知らない名前か読めない値です: " + ArgStringOr(args, 0, "") + " = " + ArgStringOr(args, 1, ""));
    return out.SetBool(false);
  }
  // The encounters keep their own enabled flag, so setting the option is not enough; without this
  // copy the two would disagree. It runs only once the value has been accepted.
  if (name == "encounter") world.encounters.enabled = world.options.encounter;
  return out.SetBool(true);
}

bool RpgScriptHandlers::FieldParam(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, true);
  std::string value;
  // An unknown name answers empty text and, unlike in setFieldParam, logs nothing here. Clearing
  // makes sure nothing from a failed lookup reaches the script.
  if (!host->world.options.Get(AsciiToLower(Trim(ArgStringOr(args, 0, ""))), &value)) value.clear();
  return out.SetString(value);
}

bool RpgScriptHandlers::PlayerTileX(const std::string& fullName, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  // The guard answers 0 outside the RPG mode, so a script cannot tell that from a player standing
  // in column 0.
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  return out.SetNumber(host->world.PlayerCellX());
}

bool RpgScriptHandlers::PlayerTileY(const std::string& fullName, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  return out.SetNumber(host->world.PlayerCellY());
}

bool RpgScriptHandlers::Facing(const std::string& fullName, const RpgScriptArgs& /*args*/, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  // The true asks the guard for empty text rather than 0, matching the type of the normal answer.
  if (host == nullptr) return RpgModeGuard(fullName, out, true);
  return out.SetString(std::string(rpg::DirectionName(host->world.PlayerFacing())));
}

bool RpgScriptHandlers::SetPlayerTile(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  // The current facing stands unless a third argument parses. It is read into a separate variable,
  // so a bad word is logged but the move still goes ahead with the old facing.
  std::int32_t direction = host->world.PlayerFacing();
  if (args.size() >= 3) {
    std::int32_t read = 0;
    if (rpg::ParseDirection(Trim(ArgStringOr(args, 2, "")), &read)) {
      direction = read;
    } else {
      ReportScriptError(fullName, "知らない向きです: " + ArgStringOr(args, 2, ""));
    }
  }
  // Missing coordinates count as 0, so a call without arguments aims at cell (0, 0).
  if (!host->world.TeleportPlayer(ArgIntOr(args, 0, 0), ArgIntOr(args, 1, 0), direction)) {
    ReportScriptError(fullName, "そのマスには立てません");
    return out.SetBool(false);
  }
  // Reached only after a successful move; a refused cell returns above without syncing.
  host->SyncPlayerToState();
  return out.SetBool(true);
}

bool RpgScriptHandlers::SetNpc(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  // Only the key is trimmed and lowercased; the character's name and the value go through as
  // written.
  const std::string key = AsciiToLower(Trim(ArgStringOr(args, 1, "")));
  if (!host->world.SetNpcProperty(ArgStringOr(args, 0, ""), key, ArgStringOr(args, 2, ""))) {
    ReportScriptError(fullName, "NPC が無いか、知らない key・読めない値です: " + ArgStringOr(args, 0, "") + " " +
                                    ArgStringOr(args, 1, ""));
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

bool RpgScriptHandlers::NpcVisible(const std::string& fullName, const RpgScriptArgs& args, RpgScriptValue& out) {
  Game2DRpgHost* host = FieldModeHost();
  if (host == nullptr) return RpgModeGuard(fullName, out, false);
  const std::string name = ArgStringOr(args, 0, "");
  // ArgFlagOr takes words as well as numbers: "show" or "yes" shows, "no" or empty text hides, and
  // "hide" also hides because no number reads from it, which counts as 0. A missing flag shows.
  if (!host->world.SetNpcActive(name, ArgFlagOr(args, 1, true))) {
    ReportScriptError(fullName, "NPC がありません: " + name);
    return out.SetBool(false);
  }
  return out.SetBool(true);
}

// ---- the RPG side of the shared Game2D functions ----

bool DispatchRpgSharedFunction(const char* method, const std::string& fullName, const RpgScriptArgs& args,
                               RpgScriptValue& out) {
  // Fetches the host without checking the active mode, unlike the functions above. Returns false
  // with the answer 0 when there is no RPG host or no branch knows the name; a null method becomes
  // an empty name, since a string_view must not be built from null.
  Game2DRpgHost* host = ScriptRpgHost();
  const std::string_view name = method != nullptr ? method : "";
  if (host == nullptr) {
    out.SetNumber(0);
    return false;
  }
  rpg::FieldWorld2D& world = host->world;
  if (name == "mapWidth") return out.SetNumber(host->map.width);
  if (name == "mapHeight") return out.SetNumber(host->map.height);
  // The tile size is reported as 0 until a map is loaded, whereas the map's width and height above
  // are read without that check.
  if (name == "tileWidth") return out.SetNumber(host->mapLoaded ? host->map.tileWidth : 0);
  if (name == "tileHeight") return out.SetNumber(host->mapLoaded ? host->map.tileHeight : 0);
  if (name == "mapName") return out.SetString(host->currentMap);
  if (name == "setLayerVisible") {
    // The index goes straight to the host unchecked; a refusal there is what gets reported as a
    // missing layer.
    if (!host->SetLayerVisible(host->LayerIndex(ArgStringOr(args, 0, "")), ArgBoolOr(args, 1, true))) {
      return FieldNoLayer(fullName, args, out);
    }
    return out.SetBool(true);
  }
  if (name == "setLayerAlpha") {
    if (!host->SetLayerAlpha(host->LayerIndex(ArgStringOr(args, 0, "")), ArgFloatOr(args, 1, 1.0f))) {
      return FieldNoLayer(fullName, args, out);
    }
    return out.SetBool(true);
  }
  if (name == "getTile") {
    const std::int32_t layer = host->LayerIndex(ArgStringOr(args, 0, ""));
    // LayerIndex gives -2 for a name it does not know. Reading such a layer quietly answers 0,
    // while setTile logs it.
    if (layer == -2) return out.SetNumber(0);
    const auto value = static_cast<std::uint32_t>(world.TileAt(layer, ArgIntOr(args, 1, 0), ArgIntOr(args, 2, 0)));
    // Layer -1 answers the whole stored value. Other layers lose the bits outside kTileIdMask, so
    // a script gets the bare tile id and not always the exact number stored.
    return out.SetNumber(layer == -1 ? value : (value & kTileIdMask));
  }
  if (name == "setTile") {
    const std::int32_t layer = host->LayerIndex(ArgStringOr(args, 0, ""));
    if (layer == -2) return FieldNoLayer(fullName, args, out);
    const std::string text = args.size() >= 4 ? ArgStringOr(args, 3, "") : std::string();
    std::uint32_t value = 0;
    // Parsed before the map is touched, so unreadable text changes no tile. The flag tells the
    // parser that layer -1 has its own kind of value.
    if (!ParseTileValue(text, layer == -1, value)) {
      ReportScriptError(fullName, "タイルの番号を読めません: " + text);
      return out.SetBool(false);
    }
    return out.SetBool(
        host->SetTile(layer, ArgIntOr(args, 1, 0), ArgIntOr(args, 2, 0), static_cast<std::int32_t>(value)));
  }
  if (name == "collisionAt") {
    // Takes a point in world coordinates, not a cell as getTile does, and answers 0 without asking
    // the collision data while the world has no map.
    if (!world.mapLoaded) return out.SetNumber(0);
    return out.SetNumber(world.collision.CodeAtPoint(ArgFloatOr(args, 0, 0.0f), ArgFloatOr(args, 1, 0.0f)));
  }
  if (name == "setActorAnims") {
    // Case does not matter but blanks do: "Player" is accepted, " player" is refused.
    if (AsciiToLower(ArgStringOr(args, 0, "")) != "player") {
      ReportScriptError(fullName, "RPG のモードでは \"player\" だけ（NPC はマップの sprite=）");
      return out.SetBool(false);
    }
    std::string unreadable;
    const std::int32_t applied = host->SetPlayerSprite(ArgStringOr(args, 1, ""), &unreadable);
    if (!unreadable.empty()) ReportScriptError(fullName, "読めない所: " + unreadable);
    // Partial success counts: if two pieces apply and one does not read, the bad one is logged and
    // the answer is still 1.
    return out.SetBool(applied > 0);
  }
  if (name == "playerX") return out.SetNumber(world.PlayerPosition().x);
  if (name == "playerY") return out.SetNumber(world.PlayerPosition().y);
  if (name == "setCameraBounds") {
    host->SetCameraBounds(ArgFloatOr(args, 0, 0.0f), ArgFloatOr(args, 1, 0.0f), ArgFloatOr(args, 2, 0.0f),
                          ArgFloatOr(args, 3, 0.0f));
    return out.SetBool(true);
  }
  if (name == "setActiveMargin") {
    // The number is reduced to a switch: 0 and 64 both turn it on, any negative turns it off, and
    // so does a missing argument through the default of -2.
    world.activeMargin = ArgFloatOr(args, 0, -2.0f) >= 0.0f;
    return out.SetBool(true);
  }
  if (name == "setSavePolicy") {
    host->SetSavePolicy(ArgIntOr(args, 0, 0));
    return out.SetBool(true);
  }
  if (name == "on") {
    std::string errors;
    const bool parsed = ParseEventActionList(world.eventActions, ArgStringOr(args, 0, ""), ArgStringOr(args, 1, ""),
                                             errors);
    // Errors are logged apart from the result, so their text is reported whatever the parser
    // returned.
    if (!errors.empty()) ReportScriptError(fullName, errors);
    return out.SetBool(parsed);
  }
  if (name == "pushEvent") {
    world.PushEvent(ArgStringOr(args, 0, ""), ArgBoolOr(args, 1, true));
    return out.SetBool(true);
  }
  if (name == "addTimer") {
    // With only a name given, the timer gets the value 1 and its last flag off.
    world.AddTimer(ArgStringOr(args, 0, ""), ArgFloatOr(args, 1, 1.0f), ArgBoolOr(args, 2, false));
    return out.SetBool(true);
  }
  if (name == "elapsed") return out.SetNumber(world.elapsed);
  if (name == "setAutoPilot") {
    world.autoPilot.on = ArgBoolOr(args, 0, true);
    return out.SetBool(true);
  }
  if (name == "setSeed") {
    // Sign and fraction are dropped, so 5, -5 and 5.9 all seed alike; a call without arguments
    // seeds with 0.
    world.rng.Seed(FieldSeedOf(Game2DScriptBinding::ArgNumber(args, 0, 0.0)));
    return out.SetBool(true);
  }
  // No branch matched: the answer is still set to 0, so the caller never reads a stale one, and
  // false marks the name as not handled.
  out.SetNumber(0);
  return false;
}

}  // namespace torvex::game2d
