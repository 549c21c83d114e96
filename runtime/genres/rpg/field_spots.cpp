// The field's spots: what the check action and touching do to doors, chests,
// signs, events, save points, exits and stairs; the event and transfer
// queues with the event-action lists; named timers.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/worlds/text_words.h"
#include "runtime/genres/rpg/field_world.h"

namespace torvex::rpg {
namespace {

// An action's number as a cell coordinate; false when it is none.
bool FieldSpotsActionCell(float value, std::int32_t* cell) {
  // As a float the limit rounds to 2147483648, so whatever passes fits the cast. NaN and infinity
  // are refused too, because converting them to an integer is undefined. Fractions are cut: 3.9
  // gives 3.
  if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0f) return false;
  *cell = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

// Spots are tried in list order and the first one that answers ends the search with true. A
// `continue` passes the check on to later spots on the same cell.
bool FieldWorld2D::CheckSpots(std::int32_t column, std::int32_t row) {
  const auto tw = static_cast<float>(TileW());
  const auto th = static_cast<float>(TileH());
  const Point2 centre{(static_cast<float>(column) + 0.5f) * tw, (static_cast<float>(row) + 0.5f) * th};
  for (std::size_t i = 0; i < spots.size(); ++i) {
    FieldSpot& spot = spots[i];
    const FieldSpotProps& props = spotProps[i];
    if (!spot.enabled) continue;
    const bool point = MapObjectKindIsPoint(spot.kind);
    // Point kinds compare their cell; area kinds are tested with the centre of the checked cell.
    if (point ? (spot.cellX != column || spot.cellY != row) : !FieldSpotContains(spot, centre)) continue;
    // For a point spot this is the bottom middle of its cell: column 2, row 3 with 16-pixel tiles
    // gives (40, 64).
    const Point2 at = point ? Point2{static_cast<float>(column) * tw + tw / 2.0f, static_cast<float>(row + 1) * th}
                            : centre;
    switch (spot.kind) {
      case kFieldKindDoor:
        if (spot.done) continue;
        if (props.need.empty() || TestCondition(props.need)) {
          PushCue(0, "door", at, 0.0f, 0.0f);
          if (props.to.empty()) {
            // Set first, so the grid rebuild and the event's actions both run with the door
            // already open.
            spot.done = true;
            RebuildSolidGrid();
            FireEvent("door:" + spot.name, at, spot.objectIndex, true);
            stopMove = true;
          } else {
            // QueueTransfer sets stopMove itself, and "door" is just the fallback sound for a spot
            // without its own.
            QueueTransfer(i, "door");
          }
        } else {
          PushCue(0, "locked", at, 0.0f, 0.0f);
          // A locked door uses up the check but neither blocks nor stops the player.
          FireEvent("locked:" + spot.name, at, spot.objectIndex, false);
        }
        return true;
      case kFieldKindChest:
        // An opened chest still uses up the check, so nothing behind it in the list answers.
        if (spot.done) return true;
        spot.done = true;
        MarkDone(DoneKey(spot));
        PushCue(0, "chest", at, 0.0f, 0.0f);
        FireEvent("chest:" + spot.name, at, spot.objectIndex, false);
        if (!props.event.empty()) FireEvent("event:" + props.event, at, spot.objectIndex, true);
        stopMove = true;
        return true;
      case kFieldKindSign:
        // Talk wins over text. A sign with neither uses up the check without an event.
        if (!props.talk.empty()) {
          FireEvent("talk:" + props.talk, at, spot.objectIndex, true);
        } else if (!props.text.empty()) {
          FireEvent("sign:" + spot.name, at, spot.objectIndex, false);
        } else {
          return true;
        }
        stopMove = true;
        return true;
      case kFieldKindEvent:
        if (props.touch || spot.done) continue;
        FireEvent("event:" + props.event, at, spot.objectIndex, true);
        if (props.once) MarkDone(DoneKey(spot));
        stopMove = true;
        return true;
      case kFieldKindSavePoint:
        PushCue(0, "save", at, 0.0f, 0.0f);
        FireEvent("save:" + spot.name, at, spot.objectIndex, true);
        stopMove = true;
        return true;
      default:  // exits and stairs answer to touch only
        continue;
    }
  }
  return false;
}

// Fires on entering, not on staying: `inside` holds a spot back until the point has left it. At
// most one spot fires per call; a second one entered at the same moment keeps `inside` false and
// can fire on the next call.
bool FieldWorld2D::TouchSpots(Point2 point) {
  std::size_t fired = spots.size();
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const FieldSpot& spot = spots[i];
    FieldSpotProps& props = spotProps[i];
    const bool byTouch = spot.kind == kFieldKindExit || spot.kind == kFieldKindStairs ||
                         (spot.kind == kFieldKindEvent && props.touch);
    if (!spot.enabled || spot.done || !byTouch || !FieldSpotContains(spot, point)) {
      // Also cleared for a disabled spot, so enabling it under the player counts as a new entry.
      props.inside = false;
      continue;
    }
    // The loop runs on after a hit, because later spots that were left still need their flag
    // cleared.
    if (props.inside || fired < spots.size()) continue;
    fired = i;
    props.inside = true;
  }
  if (fired == spots.size()) return false;
  const FieldSpot& spot = spots[fired];
  const FieldSpotProps& props = spotProps[fired];
  const Point2 at = PlayerPosition();
  if (spot.kind == kFieldKindEvent) {
    FireEvent("event:" + props.event, at, spot.objectIndex, true);
    if (props.once) MarkDone(DoneKey(spot));
    return true;
  }
  if (spot.kind == kFieldKindStairs) PushCue(0, props.se, at, 0.0f, 0.0f);
  // Without a target map the exit is reported as a blocking event and no transfer is queued.
  if (props.to.empty()) {
    FireEvent("exit:" + spot.name, at, spot.objectIndex, true);
  } else {
    QueueTransfer(fired, spot.kind == kFieldKindStairs ? std::string_view(props.se) : std::string_view());
  }
  return true;
}

void FieldWorld2D::QueueTransfer(std::size_t spotIndex, std::string_view sound) {
  if (spotIndex >= spots.size()) return;
  const FieldSpotProps& props = spotProps[spotIndex];
  FieldTransfer transfer;
  transfer.map = props.to;
  transfer.entry = props.entry;
  transfer.hasDir = ParseDirection(props.dir, &transfer.dir);
  // Direction 0 is also a real one (down), so readers have to look at hasDir first.
  if (!transfer.hasDir) transfer.dir = 0;
  transfer.se = props.se.empty() ? std::string(sound) : props.se;
  // Queued before the event below fires, so the transfer is already waiting when that event's
  // actions run.
  transfers.push_back(std::move(transfer));
  FireEvent("transfer:" + props.to, PlayerPosition(), spots[spotIndex].objectIndex, false);
  stopMove = true;
}

// Bound actions run before the event is queued, because a return action may still make it
// blocking.
void FieldWorld2D::FireEvent(std::string_view name, Point2 at, std::int32_t objectIndex, bool blocking) {
  FieldEvent event{std::string(name), 0, at.x, at.y, objectIndex, blocking};
  if (const auto found = eventActions.find(event.name); found != eventActions.end()) {
    // A copy: an action may bind new lists while this one runs.
    const std::vector<EventAction> actions = found->second;
    RunEventActions(actions, at, &event.blocking);
  }
  events.push_back(std::move(event));
  if (events.size() <= kMaxQueued) return;
  // Over the limit, the oldest non-blocking event goes first, which can be the one just added if
  // the others all block. The oldest blocking event goes when there is nothing else to drop.
  auto drop = std::find_if(events.begin(), events.end(), [](const FieldEvent& e) { return !e.blocking; });
  if (drop == events.end()) drop = events.begin();
  events.erase(drop);
}

// Most actions become cues, whose first number gives the kind: 0 sound, 1 particle, 2 shake, 3
// flag, 4 timeline, 5 add. The tile action changes the map at once.
void FieldWorld2D::RunEventActions(const std::vector<EventAction>& actions, Point2 at, bool* blocking) {
  for (const EventAction& action : actions) {
    switch (action.kind) {
      case kEventSound:
        PushCue(0, action.text, at, 0.0f, 0.0f);
        break;
      case kEventParticle:
        PushCue(1, action.text, at, 0.0f, 0.0f);
        break;
      case kEventShake:
        PushCue(2, {}, at, action.valueA, action.valueB);
        break;
      case kEventFlag:
        PushCue(3, action.text, at, action.valueA, 0.0f);
        break;
      case kEventTimeline:
        PushCue(4, action.text, at, 0.0f, 0.0f);
        break;
      // The flag is just raised, so a blocking event stays blocking. The rest of the list still
      // runs, since the break leaves the switch and not the loop.
      case kEventReturn:
        *blocking = true;
        break;
      case kEventAdd:
        PushCue(5, action.text, at, action.valueA, 0.0f);
        break;
      case kEventTile: {
        if (!mapLoaded) break;
        const std::int32_t layer = ResolveLayer(action.text);
        std::int32_t column = 0, row = 0;
        // -2 is an unknown layer; -1, the collision layer, goes through to SetTile.
        if (layer == -2 || !FieldSpotsActionCell(action.valueA, &column) ||
            !FieldSpotsActionCell(action.valueB, &row)) {
          break;
        }
        SetTile(layer, column, row, static_cast<std::int32_t>(action.tileValue));
        break;
      }
      default:  // score, drop, heal, checkpoint, hit-stop and slow-down are no field matters
        break;
    }
  }
}

void FieldWorld2D::RecordTileChange(std::int32_t layer, std::int32_t column, std::int32_t row,
                                    std::int32_t value) {
  // Keeps one entry per layer and cell with its latest value, so repeated changes to a cell don't
  // grow the list.
  for (TileChange& change : tileChanges) {
    if (change.layer == layer && change.column == column && change.row == row) {
      change.value = value;
      return;
    }
  }
  tileChanges.push_back({layer, column, row, value});
}

void FieldWorld2D::PushEvent(std::string_view name, bool blocking) { FireEvent(name, PlayerPosition(), 0, blocking); }

void FieldWorld2D::AddTimer(std::string_view name, float seconds, bool repeat) {
  // A timer of the same name is replaced. With zero or negative seconds nothing is added, which
  // makes the call a cancel.
  std::erase_if(timers, [&](const FieldTimer& timer) { return timer.name == name; });
  if (seconds > 0.0f) timers.push_back({std::string(name), seconds, seconds, repeat});
}

void FieldWorld2D::TickTimers(float dt) {
  for (std::size_t i = 0; i < timers.size();) {
    FieldTimer& timer = timers[i];
    timer.remaining -= dt;
    // The small tolerance keeps a rounding remainder from costing one more tick.
    if (timer.remaining > 0.00001f) {
      ++i;
      continue;
    }
    // Built before the erase below, which invalidates `timer`.
    const std::string word = "timer:" + timer.name;
    if (timer.repeat && timer.period > 0.0f) {
      // The overshoot is carried over: period 1 with -0.25 remaining gives 0.75. If a tick
      // outlasts that as well, a full period starts, so a timer fires at most once per tick.
      timer.remaining += timer.period;
      if (timer.remaining <= 0.0f) timer.remaining = timer.period;
      ++i;
    } else {
      timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    FireEvent(word, PlayerPosition(), 0, true);
  }
}

// Returns a layer index, -1 for collision, or -2 for no match. Names go before numbers, so a layer
// named "2" wins over index 2. Layer names match by exact case, while "collision" matches in any
// case and hides a layer of that name.
std::int32_t FieldWorld2D::ResolveLayer(std::string_view layerName) const {
  const std::string name = Trim(layerName);
  if (AsciiToLower(name) == "collision") return -1;
  for (std::size_t i = 0; i < map.layers.size(); ++i) {
    if (map.layers[i].name == name) return static_cast<std::int32_t>(i);
  }
  std::int32_t index = -1;
  if (ParseIntText(name, index) && index >= 0 && static_cast<std::size_t>(index) < map.layers.size()) return index;
  return -2;
}

}  // namespace torvex::rpg
