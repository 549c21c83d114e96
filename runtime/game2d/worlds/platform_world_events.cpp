// The platformer world's events and cues, once-keys, timers, zones and
// conditions, and how it enters a map and places the map's objects.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/worlds/platform_world.h"
#include "runtime/game2d/worlds/text_words.h"
#include "runtime/game2d/worlds/world_tables.h"

namespace torvex {
namespace {

// Turns things that happen in the platformer world into event words, runs the actions bound to
// each word, then queues the event for the host to poll, with sounds and effects going out as
// cues. PushEvent is the path for zones, timers and scripts alike, and actions run inside it, so
// they can change actors, tiles and the checkpoint in mid-step. The inUpdate flag tells these
// methods whether cleanup must wait for the running update. EnterMap rebuilds the per-map state
// from the map's objects, while consumedKeys outlives it and keeps spent objects from coming back.
bool PlatEventStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A body's x is its horizontal centre and y its feet, while a zone's x and y are its top-left
// corner. The comparisons are strict, so touching edges do not overlap: a body 16 wide at x 8
// spans 0 to 16 and misses a zone that starts at 16.
bool PlatEventOverlaps(const PlatformBody& b, const PlatformZone& z) {
  const float left = b.x - b.width / 2, top = b.y - b.height;
  return left < z.x + z.w && z.x < left + b.width && top < z.y + z.h && z.y < top + b.height;
}

// A map cell coordinate from an action's number, checked before it becomes
// an integer: false unless it truncates into 0 .. size-1.
bool PlatEventCell(float value, std::int32_t size, std::int32_t& cell) {
  // Truncation goes toward zero, so -0.5 is accepted as cell 0 while -1 is refused. Testing the
  // range before the cast matters because converting a NaN or an out-of-range float to an integer
  // is undefined.
  if (!std::isfinite(value) || !(value > -1.0f) || !(value < static_cast<float>(size))) return false;
  cell = static_cast<std::int32_t>(std::trunc(value));
  // Still needed after the float test: with size 0, a value of -0.5 passes above and becomes cell
  // 0, which is refused here.
  return cell >= 0 && cell < size;
}

void PlatEventWarn(std::string& warnings, const std::string& text) {
  if (!warnings.empty()) warnings += "; ";
  warnings += text;
}

}  // namespace

// ---- events and cues ----

bool PlatformWorld2D::IsStopEventName(std::string_view word) {
  if (word == "clear" || word == "dead") return true;
  for (std::string_view prefix : {"talk:", "timer:", "trigger:", "door:", "exit:"}) {
    if (PlatEventStartsWith(word, prefix)) return true;
  }
  return false;
}

// A word that already has a colon is kept, so a program can raise built-in words: "door:a" stays
// as it is, while "coin" becomes "custom:coin".
std::string PlatformWorld2D::ProgramEventWord(const std::string& name) {
  return name.find(':') != std::string::npos ? name : "custom:" + name;
}

// Runs the actions bound to a word in list order, at the point x, y. The stops flag is only ever
// raised here, so an event that came in as stopping stays so.
void PlatformWorld2D::RunEventActions(const std::string& word, float x, float y, bool& stops) {
  const auto found = eventActions.find(word);
  if (found == eventActions.end()) return;
  // Works on a copy, so the loop does not depend on the stored list staying unchanged while its
  // actions run.
  const std::vector<EventAction> list = found->second;
  for (const EventAction& action : list) {
    switch (action.kind) {
      case kEventScore: score += RoundEventAmount(action.valueA); break;
      case kEventDrop:
        if (RandomChance(generator, action.valueA)) {
          const std::int32_t type = FindObjectType(action.text);
          if (type >= 0) SpawnActor(type, x, y, 1, nullptr, true, SpawnSource2D::EventAction);
        }
        break;
      case kEventSound: QueueCue(kPlatformCueSound, action.text, x, y, 0, 0); break;
      case kEventParticle:
        EmitBurst(action.text, x, y);
        QueueCue(kPlatformCueParticle, action.text, x, y, 0, 0);
        break;
      case kEventShake: QueueCue(kPlatformCueShake, std::string(), x, y, action.valueA, action.valueB); break;
      case kEventFlag: QueueCue(kPlatformCueFlag, action.text, x, y, action.valueA, 0); break;
      case kEventTimeline: QueueCue(kPlatformCueTimeline, action.text, x, y, 0, 0); break;
      case kEventReturn: stops = true; break;
      case kEventHeal:
        if (PlatformActor* player = Player(); player != nullptr && player->inPlay) {
          // The sum is made in 64 bits so it cannot overflow, then limited to 1 .. PlayerMaxHp().
          // With a maximum of 5, hp 4 plus 3 gives 5, and hp 4 minus 10 gives 1, so a negative
          // heal cannot bring the player to zero.
          const std::int64_t hp = static_cast<std::int64_t>(player->hp) + RoundEventAmount(action.valueA);
          player->hp = static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(PlayerMaxHp(), hp)));
        }
        break;
      case kEventTile: {
        const std::int32_t layer = LayerIndex(action.text);
        std::int32_t cx = 0, cy = 0;
        // Both coordinates must fall inside the map or the action does nothing. Of the layer
        // results only -2 is turned away, so -1 still reaches SetTile.
        if (layer != -2 && PlatEventCell(action.valueA, map.width, cx) && PlatEventCell(action.valueB, map.height, cy)) {
          SetTile(layer, cx, cy, static_cast<std::int32_t>(action.tileValue));
        }
        break;
      }
      case kEventCheckpoint: SetCheckpoint(action.text); break;
      // Listed so that these two kinds do not fall into the default case and get queued as value
      // cues.
      case kEventHitStop:
      case kEventSlow: break;
      default: QueueCue(kPlatformCueValue, action.text, x, y, action.valueA, 0); break;
    }
  }
}

void PlatformWorld2D::PushEvent(const std::string& word, std::int32_t actorId, float x, float y, std::int32_t value,
                                bool stops) {
  PlatformEvent event{word, actorId, x, y, value, stops};
  // Must come before the event is queued: a return action raises event.stops through this
  // reference, and the queueing call below uses that flag.
  RunEventActions(word, x, y, event.stops);
  WorldQueueKeepingFlagged(events, std::move(event), kQueueLimit, &PlatformEvent::stops);
}

// Holds inUpdate set while the actions run, so ConsumeKey and the like leave cleanup alone. The
// outermost call then flushes spawns and compacts actors once; a call made during an update leaves
// both to that update.
void PlatformWorld2D::PushScriptEvent(const std::string& word, bool stops) {
  const bool was = inUpdate;
  inUpdate = true;
  PushEvent(word, 0, 0, 0, 0, stops);
  inUpdate = was;
  if (!was) {
    FlushSpawns();
    CompactActors();
  }
}

void PlatformWorld2D::QueueCue(std::int32_t kind, const std::string& name, float x, float y, float a, float b) {
  WorldQueueBounded(cues, PlatformCue{kind, name, x, y, a, b}, kQueueLimit);
}

bool PlatformWorld2D::PollEvent(PlatformEvent& out) { return WorldPollFront(events, out); }

bool PlatformWorld2D::PollCue(PlatformCue& out) { return WorldPollFront(cues, out); }

// Looks through the whole queue without removing anything, so a stopping event behind ordinary
// ones is found too.
bool PlatformWorld2D::HasStopEvent() const {
  return std::any_of(events.begin(), events.end(), [](const PlatformEvent& e) { return e.stops; });
}

// ---- once-keys ----

std::string PlatformWorld2D::QualifiedKey(const std::string& name) const {
  return name.find('/') != std::string::npos ? name : map.name + "/" + name;
}

bool PlatformWorld2D::IsConsumed(const std::string& name) const {
  if (name.empty()) return false;
  const std::string key = QualifiedKey(name);
  return std::find(consumedKeys.begin(), consumedKeys.end(), key) != consumedKeys.end();
}

// Records the key at most once, then takes matching things out of the current map. A key of
// another map is only recorded and takes effect through IsConsumed when that map is entered.
// Unnamed objects have no key, so an empty name is ignored.
void PlatformWorld2D::ConsumeKey(const std::string& name) {
  if (name.empty()) return;
  const std::string key = QualifiedKey(name);
  if (std::find(consumedKeys.begin(), consumedKeys.end(), key) == consumedKeys.end()) consumedKeys.push_back(key);
  const std::string prefix = map.name + "/";
  if (PlatEventStartsWith(key, prefix)) {
    const std::string local = key.substr(prefix.size());
    for (PlatformActor& actor : actors) {
      // The player is passed over even when its key matches, so consuming a key cannot remove it.
      if (actor.id != playerId && actor.alive && actor.key == local) RemoveSilently(actor);
    }
    for (PlatformActor& actor : pending) {
      if (actor.key == local) actor.alive = actor.inPlay = false;
    }
    for (PlatformZone& zone : zones) {
      if (zone.name == local) zone.consumed = true;
    }
  }
  // During an update the dead entries stay in the list, because erasing them could shift actors
  // under a loop that is still walking it.
  if (!inUpdate) CompactActors();
}

// ---- timers ----

void PlatformWorld2D::SetTimer(const std::string& name, float seconds, bool repeat) {
  WorldSetTimer(timers, name, seconds, repeat);
}

void PlatformWorld2D::StepTimers(float dt) {
  WorldStepTimers(timers, dt, &PlatformTimer::left,
                  [this](const std::string& name) { PushEvent("timer:" + name, 0, 0, 0, 0, true); });
}

// ---- zones and conditions ----

bool PlatformWorld2D::SetCheckpoint(const std::string& name) {
  if (name.empty() || map.FindObject(name) < 0) return false;
  checkpointName = name;
  for (PlatformZone& zone : zones) {
    if (zone.kind == kPlatformMapCheckpoint && zone.name == name) zone.reached = true;
  }
  if (!inUpdate) UpdateZoneImages(0);
  return true;
}

void PlatformWorld2D::RefreshConditions() {
  for (PlatformActor& actor : actors) {
    // An actor without a condition keeps its enabled state as it is. Pending actors get the same
    // treatment below, so they do not join with a stale state.
    if (!actor.when.empty()) actor.enabled = EvalCondition(actor.when);
  }
  for (PlatformActor& actor : pending) {
    if (!actor.when.empty()) actor.enabled = EvalCondition(actor.when);
  }
  for (MovingPlatform& platform : platforms) {
    if (!platform.def.when.empty()) platform.enabled = EvalCondition(platform.def.when);
  }
  for (PlatformZone& zone : zones) {
    zone.enabled = EvalCondition(zone.when);
    // An empty need means unlocked and is not evaluated; the when text above is evaluated even if
    // empty.
    zone.unlocked = zone.need.empty() || EvalCondition(zone.need);
  }
  if (!inUpdate) UpdateZoneImages(0);
}

// Compares the player with each zone and raises events, using playerInside to tell entering from
// standing inside. While the player is missing, out of play or waiting to respawn, nothing runs
// and the flags keep their last values.
void PlatformWorld2D::UpdateZones(bool interactPressed, bool& interacted) {
  const PlatformActor* player = Player();
  if (player == nullptr || !player->inPlay || respawnTimer > 0) return;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    PlatformZone& zone = zones[i];
    if (!zone.enabled || zone.consumed || !PlatEventOverlaps(player->body, zone)) {
      // Cleared for disabled zones as well, so a zone that becomes enabled around a standing
      // player counts as newly entered.
      zone.playerInside = false;
      continue;
    }
    const bool entering = !zone.playerInside;
    zone.playerInside = true;
    const float cx = zone.x + zone.w / 2, cy = zone.y + zone.h / 2;
    // Copied, as are the event words below, so that nothing reads the zone once PushEvent has run
    // its actions.
    const std::string name = zone.name;
    switch (zone.kind) {
      case kPlatformMapCheckpoint:
        // Tests the name and not entering: standing in the current checkpoint stays quiet, while
        // coming back to it after touching another one fires again.
        if (name != checkpointName) {
          checkpointName = name;
          zone.reached = true;
          QueueCue(kPlatformCueSound, "checkpoint", cx, cy, 0, 0);
          PushEvent("checkpoint:" + name, 0, cx, cy, 0, false);
        }
        break;
      case kPlatformMapDoor:
        // One press serves one door. With two overlapping doors the earlier zone takes it, even if
        // it is locked and only answers with a "locked:" event.
        if (!interactPressed || interacted) break;
        interacted = true;
        if (zone.unlocked) {
          const std::string word = zone.event.empty() ? "door:" + name : zone.event;
          const bool stops = zone.event.empty() || IsStopEventName(word);
          QueueCue(kPlatformCueSound, "door", cx, cy, 0, 0);
          PushEvent(word, 0, cx, cy, 0, stops);
        } else {
          QueueCue(kPlatformCueSound, "locked", cx, cy, 0, 0);
          PushEvent("locked:" + name, 0, cx, cy, 0, false);
        }
        break;
      case kPlatformMapExit:
        if (entering) {
          const std::string word = zone.event.empty() ? "exit:" + name : zone.event;
          PushEvent(word, 0, cx, cy, 0, zone.event.empty() || IsStopEventName(word));
        }
        break;
      case kPlatformMapGoal:
        // The score is passed before the event's own actions run: at 100 points, with an action
        // that adds 50, the event carries 100 while score becomes 150.
        if (entering) PushEvent(zone.event.empty() ? "clear" : zone.event, 0, cx, cy, score, true);
        break;
      case kPlatformMapTrigger:
        if (entering) {
          const std::string word = zone.event.empty() ? "trigger:" + name : zone.event;
          const bool once = zone.once;
          // Marked before the push so the zone is already spent when its actions run. ConsumeKey
          // then makes this last across map entries; an unnamed trigger has no key and is fresh
          // again when the map is next entered.
          if (once) zone.consumed = true;
          PushEvent(word, 0, cx, cy, 0, zone.event.empty() || IsStopEventName(word));
          if (once && !name.empty()) ConsumeKey(name);
        }
        break;
      default: break;
    }
    // The actions may have changed the actor list, so the pointer is fetched again before the next
    // zone uses it.
    player = Player();
    if (player == nullptr) return;
  }
}

// Sets playerInside without raising events, so a player placed on an exit or trigger does not set
// it off until leaving and coming back.
void PlatformWorld2D::UpdateZoneOccupancy() {
  const PlatformActor* player = Player();
  for (PlatformZone& zone : zones) {
    zone.playerInside = player != nullptr && player->inPlay && PlatEventOverlaps(player->body, zone);
  }
}

// ---- map entry ----

std::int32_t PlatformWorld2D::ReadFacing(const MapObject2D& object, std::int32_t fallback) {
  const std::string word = AsciiToLower(Trim(object.Property("facing")));
  if (word == "left") return -1;
  if (word == "right") return 1;
  return fallback;
}

// An empty entry takes the first player start; otherwise the first object of that name is used,
// whatever its kind. The outputs are written only on success, so the caller's defaults survive a
// miss.
bool PlatformWorld2D::FindStart(const std::string& entry, float& x, float& y, std::int32_t& facing) const {
  for (const MapObject2D& object : map.objects) {
    const bool match = entry.empty() ? object.kindId == kPlatformMapPlayerStart : object.name == entry;
    if (!match) continue;
    if (!MapObjectKindIsPoint(object.kindId) || object.hasSize) {
      // An area yields its bottom centre, which matches the feet position of a body: x 32, y 64,
      // size 16 by 32 gives 40, 96.
      x = object.x + object.w / 2;
      y = object.y + object.h;
    } else {
      x = object.x;
      y = object.y;
    }
    facing = ReadFacing(object, 1);
    return true;
  }
  return false;
}

bool PlatformWorld2D::EnterMap(const TileMap2D& entered, const std::string& entry, std::string& message) {
  message.clear();
  if (entered.width <= 0 || entered.height <= 0) {
    message = "map is empty";
    return false;
  }
  // The start is looked up in the new map before anything changes, so a
  // failed entry leaves the world as it was.
  TileMap2D previous = entered;
  // FindStart reads the member map, so the new one is swapped in first and swapped back if a named
  // entry is not found.
  std::swap(map, previous);
  // Fallback start: with 16 by 16 tiles this is 24, 32, the middle of the second column with the
  // feet at the bottom of the second row.
  float sx = static_cast<float>(entered.tileWidth) * 1.5f, sy = static_cast<float>(entered.tileHeight) * 2.0f;
  std::int32_t facing = 1;
  std::string warnings;
  if (!FindStart(entry, sx, sy, facing)) {
    if (!entry.empty()) {
      std::swap(map, previous);
      message = "entry not found: " + entry;
      return false;
    }
    warnings = "no player_start (the player is put at the top-left)";
  }
  std::vector<PlatformActor> kept;
  for (PlatformActor& actor : actors) {
    // Only the player is carried over, with its hp and other state; all other actors belong to the
    // old map.
    if (actor.id == playerId && actor.kind == kPlatformActorPlayer) kept.push_back(std::move(actor));
  }
  actors = std::move(kept);
  pending.clear();
  platforms.clear();
  solids.indices.clear();
  zones.clear();
  tileEdits.clear();
  meleeHits.clear();
  checkpointName.clear();
  bullets.Clear();
  sparks.Reset(2048);
  attackTimer = 0;
  view.Bind(&map);
  mover.view = &view;
  startX = sx;
  startY = sy;
  startFacing = facing;
  camera.SetViewSize(viewWidth, viewHeight);
  camera.SetBounds({0, 0, static_cast<float>(map.width) * static_cast<float>(map.tileWidth),
                    static_cast<float>(map.height) * static_cast<float>(map.tileHeight)});
  camera.ClearZones();
  for (const MapObject2D& object : map.objects) PlaceMapObject(object, warnings);
  // Done before Player() is called, since a pointer into the actor list would not survive the list
  // growing.
  FlushSpawns();
  if (PlatformActor* player = Player()) {
    respawnTimer = 0;
    // A player out of play comes back only if lives remain. Hp carries over between maps unless it
    // is below 1.
    if (player->inPlay || lives > 0) {
      player->inPlay = true;
      if (player->hp < 1) player->hp = PlayerMaxHp();
      PlacePlayer(startX, startY, startFacing);
    }
  }
  camera.SnapTo({startX, startY});
  RefreshConditions();
  // Has to follow PlacePlayer and the zone setup, as it records which zones the player starts in.
  UpdateZoneOccupancy();
  autoPilot.Clear();
  message = warnings;
  return true;
}

// Turns one map object into a zone, actor, moving platform or camera zone. Problems are added to
// warnings and do not fail the entry. The new map must already be in place, because IsConsumed
// builds keys from map.name.
void PlatformWorld2D::PlaceMapObject(const MapObject2D& object, std::string& warnings) {
  const std::string kindName(MapObjectKindName(object.kindId));
  const std::string& n = object.name;
  switch (object.kindId) {
    case kPlatformMapCheckpoint:
    case kPlatformMapDoor:
    case kPlatformMapExit:
    case kPlatformMapGoal:
    case kPlatformMapTrigger: {
      PlatformZone zone;
      zone.kind = object.kindId;
      zone.name = n;
      const bool sized = object.hasSize && object.w > 0 && object.h > 0;
      // A checkpoint without a full size is a point at its feet: at 100, 200 it covers x 92 to 108
      // and y 168 to 200. Other zones grow from their top-left corner, with 16 for a missing side.
      if (object.kindId == kPlatformMapCheckpoint && !sized) {
        zone.x = object.x - 8;
        zone.y = object.y - 32;
        zone.w = 16;
        zone.h = 32;
      } else {
        zone.x = object.x;
        zone.y = object.y;
        zone.w = object.w > 0 ? object.w : 16;
        zone.h = object.h > 0 ? object.h : 16;
      }
      zone.type = Trim(object.Property("type"));
      if (!zone.type.empty() && FindObjectType(zone.type) < 0) {
        PlatEventWarn(warnings, kindName + " " + n + ": type '" + zone.type + "' is not defined");
      }
      zone.event = Trim(object.Property("event"));
      zone.when = object.Property("when");
      zone.need = object.Property("need");
      zone.once = Trim(object.Property("once", "0")) == "1";
      // Only once zones look at the stored key, so another zone consumed by name is active again
      // on the next entry.
      zone.consumed = zone.once && IsConsumed(n);
      zones.push_back(std::move(zone));
      break;
    }
    case kPlatformMapEnemy:
    case kPlatformMapItem:
    case kPlatformMapNpc: {
      if (IsConsumed(n)) break;
      const std::string type = Trim(object.Property("type"));
      std::int32_t index = FindObjectType(type);
      if (index < 0) {
        // An enemy of unknown type is skipped, while items and npcs get a plain default type so
        // they still appear.
        if (object.kindId == kPlatformMapEnemy) {
          PlatEventWarn(warnings, "enemy " + n + ": type '" + type + "' is not defined");
          break;
        }
        const bool item = object.kindId == kPlatformMapItem;
        PlatformObjectDef fresh;
        fresh.name = type.empty() ? (item ? "item" : "npc") : type;
        fresh.kind = item ? kPlatformActorItem : kPlatformActorNpc;
        fresh.width = item ? 12 : 16;
        fresh.height = item ? 12 : 24;
        fresh.gravity = !item;
        // Looked up again because an object with no type falls back to "item" or "npc", which may
        // already be defined.
        index = FindObjectType(fresh.name);
        if (index < 0) index = DefineObjectType(fresh);
        PlatEventWarn(warnings, kindName + " " + n + ": type '" + type + "' is not defined (default size)");
      }
      SpawnActor(index, object.x, object.y, ReadFacing(object, 1), &object, false, SpawnSource2D::Map);
      break;
    }
    case kPlatformMapPlatform: {
      MovingPlatformDef def;
      def.name = n;
      def.width = object.w > 0 ? object.w : 48;
      def.height = object.h > 0 ? object.h : 16;
      const std::string path = object.Property("path");
      // Without a usable path the platform has one point, its own position. A valid path replaces
      // that point instead of extending it, so it must include the starting place.
      def.path = {PathPoint2D{object.x, object.y}};
      if (!path.empty()) {
        std::vector<PathPoint2D> points;
        if (ParsePointList(path, points)) {
          def.path = std::move(points);
        } else {
          PlatEventWarn(warnings, "platform " + n + ": bad path");
        }
      }
      float number = 0;
      // Text that does not parse, a negative number or a non-finite one leaves the default speed
      // of the definition; wait follows the same rule.
      if (ParseNumberText(object.Property("speed"), number) && std::isfinite(number) && number >= 0) {
        def.speed = number;
      }
      if (ParseNumberText(object.Property("wait"), number) && std::isfinite(number) && number >= 0) {
        def.wait = number;
      }
      def.loop = AsciiToLower(Trim(object.Property("loop"))) == "loop";
      // One-way unless the property is exactly "0" after trimming; a missing property counts as
      // "1".
      def.oneWay = Trim(object.Property("oneway", "1")) != "0";
      def.move = Trim(object.Property("move"));
      def.when = object.Property("when");
      def.type = Trim(object.Property("type"));
      if (!def.type.empty() && FindObjectType(def.type) < 0) {
        PlatEventWarn(warnings, "platform " + n + ": type '" + def.type + "' is not defined");
      }
      AddPlatform(def);
      break;
    }
    case kPlatformMapCameraZone:
      if (object.w > 0 && object.h > 0) camera.AddZone({object.x, object.y, object.w, object.h});
      break;
    default: break;
  }
}

}  // namespace torvex
