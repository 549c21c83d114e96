/*
 * Holds the state of a 2D action world and the operations that change it: named definitions, the
 * player's ship and stock, spawning, timers, and the queues read from outside. Definitions are
 * found by name and spawned actors keep the type's index, with -1 standing for none. While
 * `iterating` is set, new actors wait in `pending` instead of joining `actors`. An event first
 * runs the actions registered under its name, which may score, spawn or queue cues, and is then
 * queued with its final stop flag. Callers drain events and cues by polling.
 */
#include "runtime/game2d/worlds/action_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/game2d/worlds/text_words.h"
#include "runtime/game2d/worlds/world_tables.h"

namespace torvex {
namespace {

// Steady time never jumps with the wall clock, so differences between two readings are usable as
// durations; a single reading means nothing by itself.
double ActionWorldSteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool ActionWorldStartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Spawn asks for this layer when a type's own layer is 2; kinds not listed stay on 2.
std::int32_t ActionWorldLayerByKind(std::int32_t kind) {
  switch (kind) {
    case kActionPlayer: return 0;
    case kActionItem: return 4;
    case kActionTrigger: return 5;
    case kActionNpc: return 6;
    case kActionProp: return 7;
    default: return 2;
  }
}

}  // namespace

// "boss" becomes "custom:boss" while "talk:guard" stays as it is, so a plain script name cannot
// collide with the bare "clear" or "dead".
std::string ShooterEventWord(const std::string& name) {
  return name.find(':') != std::string::npos ? name : "custom:" + name;
}

// "clear" and "dead" must match in full; the others match by prefix, whatever follows the colon.
bool IsStopEventName(std::string_view name) {
  return name == "clear" || name == "dead" || ActionWorldStartsWith(name, "talk:") ||
         ActionWorldStartsWith(name, "timer:") || ActionWorldStartsWith(name, "trigger:");
}

// A null clock selects the steady clock. Reset leaves the clock alone, so the choice lasts for the
// world's life.
ActionWorld2D::ActionWorld2D(Clock clock) : m_clock(clock != nullptr ? clock : &ActionWorldSteadyMs) { Reset(); }

void ActionWorld2D::Reset() {
  actors.clear();
  pending.clear();
  refusedSpawns.Clear();
  actorTypes.clear();
  actorTypeIndex.clear();
  patterns.clear();
  programs.clear();
  phaseLists.clear();
  bursts.clear();
  powerLevels.clear();
  itemEffects.clear();
  ClearEventActions(eventActions);
  events.clear();
  cues.clear();
  timers.clear();
  timetableOrders.clear();
  iterating = false;
  // Ids start at 1, which leaves 0 free to mean no actor: Player() is null until SetPlayer runs.
  // Numbers are reused after a reset, so an id kept from before may name a different actor.
  nextId = 1;
  playerId = 0;
  player = PlayerConfig{};
  bombDamage = 10;
  bombInvincible = 3;
  power = 0;
  Stop(optionEmitter);
  bullets.ResetAll();
  sparks.Reset(2048);
  timetable.Reset();
  lastClearedRevision = -1;
  layers.Clear();
  layers.SetShooterDefaults();
  broadPhase.Clear();
  score = 0;
  lives = 3;
  bombs = 0;
  graze = 0;
  elapsed = 0;
  // A new game steers its own ship until its script asks otherwise.
  autoPilot = AutoPilot{};
  lastCollideMs = 0;
  collideMsSum = 0;
}

// ---- definitions ----

std::int32_t ActionWorld2D::DefineEnemy(const ActorType& type) {
  return WorldDefineNamed(actorTypes, actorTypeIndex, type);
}

std::int32_t ActionWorld2D::DefinePattern(const ShotPattern2D& pattern) {
  return WorldDefineNamed(patterns, pattern);
}

bool ActionWorld2D::LoadMoves(std::string_view text, std::string* problems) {
  std::string found;
  const bool clean = WorldMergePrograms(programs, text, found);
  // The phases hold indexes into `programs`, so they are rebuilt after each merge, even one that
  // reported problems. `problems` is overwritten, not appended to.
  RebuildPhases();
  if (problems != nullptr) *problems = found;
  return clean;
}

// Links programs named like "boss@50%" to the program "boss" as a phase with threshold 50. The
// list at each index belongs to the program at the same index.
void ActionWorld2D::RebuildPhases() {
  phaseLists.assign(programs.size(), {});
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string& name = programs[i].name;
    const std::size_t at = name.find('@');
    // Names without "@", or with nothing before or after it, are ordinary programs. The percent
    // sign may be left out; a number that does not parse or an unknown base is skipped without a
    // report.
    if (at == std::string::npos || at == 0 || at + 1 >= name.size()) continue;
    std::string number = name.substr(at + 1);
    if (!number.empty() && number.back() == '%') number.pop_back();
    float threshold = 0;
    if (!ParseNumberText(number, threshold)) continue;
    const std::int32_t base = FindMove(std::string_view(name).substr(0, at));
    if (base < 0) continue;
    phaseLists[static_cast<std::size_t>(base)].push_back(Phase{threshold, static_cast<std::int32_t>(i)});
  }
  for (std::vector<Phase>& list : phaseLists) {
    // Highest threshold first, so 30 and 70 are stored as 70, 30; equal thresholds keep the
    // programs' order.
    std::stable_sort(list.begin(), list.end(), [](const Phase& a, const Phase& b) { return a.threshold > b.threshold; });
  }
}

// A threshold that already exists has its patterns replaced, so thresholds stay unique, and
// negative ones count as 0. The ascending sort is what lets SetPower take the last level as the
// maximum.
void ActionWorld2D::AddPowerLevel(std::int32_t threshold, const std::string& pattern, const std::string& option) {
  const std::int32_t at = std::max(0, threshold);
  for (PowerLevel& level : powerLevels) {
    if (level.threshold != at) continue;
    level.pattern = pattern;
    level.optionPattern = option;
    return;
  }
  powerLevels.push_back(PowerLevel{at, pattern, option});
  std::stable_sort(powerLevels.begin(), powerLevels.end(),
                   [](const PowerLevel& a, const PowerLevel& b) { return a.threshold < b.threshold; });
}

// ---- player and stock ----

ActionWorld2D::Actor* ActionWorld2D::Player() { return ActorById(playerId); }

// Calling it again puts the existing ship back to its start under the same id, so ids held
// elsewhere remain valid. Lives, bombs and power are not touched.
std::int32_t ActionWorld2D::SetPlayer(const PlayerConfig& config) {
  player = config;
  Actor* ship = Player();
  if (ship == nullptr) {
    Actor fresh;
    fresh.id = nextId++;
    playerId = fresh.id;
    actors.push_back(fresh);
    // Taken after the push, because growing the vector may move its elements.
    ship = &actors.back();
  }
  Actor& p = *ship;
  p.typeIndex = -1;
  p.kind = kActionPlayer;
  p.x = config.startX;
  p.y = config.startY;
  p.vx = p.vy = 0;
  p.heading = -90;
  p.hp = p.maxHp = 1;
  p.layer = 0;
  p.sprite = config.sprite;
  p.radius = config.hitRadius;
  p.age = 0;
  p.invincible = 0;
  p.alive = p.active = true;
  p.leaving = false;
  // The ship has no type and no move program; ActorTypeAt answers null for its type index of -1.
  p.programIndex = -1;
  p.phaseCursor = 0;
  ResetActorProgram(p.program);
  Stop(p.emitter);
  Stop(optionEmitter);
  return playerId;
}

void ActionWorld2D::SetLives(std::int32_t n) {
  // Giving lives also brings back an inactive ship at its start with its respawn protection. An
  // active ship is not moved, and setting 0 only changes the count.
  lives = std::max(n, 0);
  Actor* p = Player();
  if (n <= 0 || p == nullptr || p->active) return;
  p->active = true;
  p->x = player.startX;
  p->y = player.startY;
  p->vx = p->vy = 0;
  p->invincible = player.respawnInvincible;
  Stop(p->emitter);
}

void ActionWorld2D::SetPlayerInvincible(float seconds) {
  // Replaces the time left instead of adding to it; zero, negative and NaN all end the protection.
  if (Actor* p = Player()) p->invincible = seconds > 0 ? seconds : 0;
}

void ActionWorld2D::SetPower(std::int32_t n) {
  // With thresholds 0, 10 and 30, a request for 50 gives 30. Without levels the power stays 0, and
  // `back()` is not reached on an empty list.
  power = powerLevels.empty() ? 0 : std::clamp(n, 0, powerLevels.back().threshold);
}

std::int32_t ActionWorld2D::PowerLevelIndex() const {
  // Since the list ascends, the last match is the highest level reached: power 12 with thresholds
  // 0, 10 and 30 gives index 1. The result is -1 when even the lowest threshold is above the
  // power.
  std::int32_t found = -1;
  for (std::size_t i = 0; i < powerLevels.size(); ++i) {
    if (powerLevels[i].threshold <= power) found = static_cast<std::int32_t>(i);
  }
  return found;
}

// ---- actors ----

std::int32_t ActionWorld2D::Spawn(const std::string& type, float x, float y, const std::string& program,
                                  SpawnSource2D source, std::int32_t row) {
  // An id of 0 tells the caller nothing was spawned. An unknown type is not noted as a refusal;
  // only a full world is.
  const std::int32_t index = FindActorType(type);
  if (index < 0) return 0;
  // Waiting actors count too, or spawns made during one pass could exceed the limit once they
  // join.
  if (actors.size() + pending.size() >= kMaxActors) {
    refusedSpawns.Note(source, row);
    return 0;
  }
  const ActorType& t = actorTypes[static_cast<std::size_t>(index)];
  Actor a;
  a.id = nextId++;
  a.typeIndex = index;
  a.kind = t.kind;
  a.x = x;
  a.y = y;
  if (t.kind == kActionItem) a.vy = -120;
  a.heading = 90;
  a.hp = a.maxHp = std::max(1, t.hp);
  a.sprite = t.sprite;
  a.radius = t.radius;
  // A type layer of 2 reads as "choose by kind", so an item left at 2 lands on 4; any other value
  // is used as given.
  a.layer = t.layer == 2 ? ActionWorldLayerByKind(t.kind) : t.layer;
  // A given program replaces the type's move. If that name is unknown the actor gets no program,
  // with no return to the type's own.
  const std::int32_t move = FindMove(program.empty() ? t.move : program);
  if (move >= 0) {
    StartActorProgram(a.program, &programs[static_cast<std::size_t>(move)]);
    a.programIndex = move;
  }
  if (!t.shot.empty()) StartPattern(a.emitter, t.shot);
  if (t.boss && t.kind == kActionEnemy) QueueCue(kCueSound, "warning", x, y, 0, 0);
  // During iteration the actor goes to `pending`, because growing `actors` would invalidate
  // references held by the running loop. Until it joins, ActorById does not find the returned id.
  const std::int32_t id = a.id;
  (iterating ? pending : actors).push_back(std::move(a));
  return id;
}

void ActionWorld2D::SpawnDrop(const std::string& type, float x, float y, SpawnSource2D source) {
  if (FindActorType(type) >= 0) Spawn(type, x, y, std::string(), source);
}

void ActionWorld2D::StartPattern(ShotEmitter2D& emitter, const std::string& pattern) {
  WorldStartPattern(emitter, patterns, bullets, pattern);
}

void ActionWorld2D::EmitBurst(const std::string& name, float x, float y) {
  WorldEmitBurst(bursts, name, x, y, sparks, generator);
}

// The pointer is valid only until `actors` grows, shrinks or is reordered; keep the id across such
// changes.
ActionWorld2D::Actor* ActionWorld2D::ActorById(std::int32_t id) {
  const std::int32_t index = ActorIndexById(id);
  return index >= 0 ? &actors[static_cast<std::size_t>(index)] : nullptr;
}

std::int32_t ActionWorld2D::ActorIndexById(std::int32_t id) const {
  if (id <= 0) return -1;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i].id == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

const ActionWorld2D::ActorType* ActionWorld2D::ActorTypeAt(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < actorTypes.size() ? &actorTypes[static_cast<std::size_t>(index)]
                                                                           : nullptr;
}

std::int32_t ActionWorld2D::FindActorType(std::string_view name) const {
  return WorldFindNamed(actorTypeIndex, name);
}

std::int32_t ActionWorld2D::FindPattern(std::string_view name) const { return WorldFindNamed(patterns, name); }

std::int32_t ActionWorld2D::FindMove(std::string_view name) const { return WorldFindNamed(programs, name); }

// Dead, inactive and still waiting actors are left out.
std::int32_t ActionWorld2D::CountActors(std::int32_t kind) const {
  return static_cast<std::int32_t>(std::count_if(
      actors.begin(), actors.end(), [kind](const Actor& a) { return a.alive && a.active && a.kind == kind; }));
}

// ---- queues ----

void ActionWorld2D::QueueCue(std::int32_t kind, const std::string& name, float x, float y, float a, float b) {
  WorldQueueBounded(cues, Cue{kind, name, x, y, a, b}, kQueueLimit);
}

bool ActionWorld2D::PollCue(Cue& out) { return WorldPollFront(cues, out); }

bool ActionWorld2D::PollEvent(Event& out) { return WorldPollFront(events, out); }

// Looks without removing, so the answer stays true until the stopping event is polled or otherwise
// leaves the queue.
bool ActionWorld2D::HasStopEvent() const {
  return std::any_of(events.begin(), events.end(), [](const Event& e) { return e.stop; });
}

// Actions run in their stored order. `stop` can be raised here but is never lowered, so a caller's
// true survives. No case pushes an event, so one event's actions cannot set off another's.
void ActionWorld2D::RunEventActions(const std::string& name, float x, float y, bool& stop) {
  const auto found = eventActions.find(name);
  if (found == eventActions.end()) return;
  for (const EventAction& action : found->second) {
    switch (action.kind) {
      case kEventScore: score += RoundEventAmount(action.valueA); break;
      case kEventDrop:
        if (RandomChance(generator, action.valueA)) SpawnDrop(action.text, x, y, SpawnSource2D::EventAction);
        break;
      case kEventSound: QueueCue(kCueSound, action.text, x, y, 0, 0); break;
      case kEventParticle:
        EmitBurst(action.text, x, y);
        QueueCue(kCueEffect, action.text, x, y, 0, 0);
        break;
      case kEventShake: QueueCue(kCueShake, std::string(), x, y, action.valueA, action.valueB); break;
      case kEventFlag: QueueCue(kCueSetValue, action.text, x, y, action.valueA, 0); break;
      case kEventTimeline:
        // The current timetable is reset at once, but the new one is only named in a cue, for
        // whoever polls it to act on.
        timetable.Reset();
        QueueCue(kCueTimeline, action.text, x, y, 0, 0);
        break;
      case kEventReturn: stop = true; break;
      default: break;
    }
  }
}

void ActionWorld2D::PushEvent(const std::string& name, std::int32_t actor_id, float x, float y, std::int32_t value,
                              bool stop) {
  // Must come before queueing: an action may raise `stop`, and the event is stored with the flag
  // as it stands then.
  RunEventActions(name, x, y, stop);
  WorldQueueKeepingFlagged(events, Event{name, actor_id, x, y, value, stop}, kQueueLimit, &Event::stop);
}

void ActionWorld2D::PushScriptEvent(const std::string& name, bool stop) {
  const bool was = iterating;
  // Marks the world as iterating so that drops caused by the event wait in `pending`. The
  // outermost call flushes them afterwards; inside a running iteration the old flag is restored
  // and the flush is left to that iteration.
  iterating = true;
  PushEvent(name, 0, 0, 0, 0, stop);
  iterating = was;
  if (!was) FlushSpawns();
}

void ActionWorld2D::AddTimer(const std::string& name, float seconds, bool repeat) {
  WorldSetTimer(timers, name, seconds, repeat);
}

void ActionWorld2D::StepTimers(float dt) {
  // Timer events stop by default and carry no actor or place, so a drop or effect tied to
  // "timer:wave" appears at (0, 0).
  WorldStepTimers(timers, dt, &Timer::remaining,
                  [this](const std::string& name) { PushEvent("timer:" + name, 0, 0, 0, 0, true); });
}

}  // namespace torvex
