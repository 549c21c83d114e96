// One fixed step of the shoot-'em-up world: the player, the timetable,
// the actors and their programs, bullets and sparks, collisions, timers
// and the clear test; the kills, hits, bombs and pickups they cause; the
// automatic pilot.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/worlds/action_world.h"

namespace torvex {
namespace {

// Advances the action world by one fixed step and carries out the kills, hits, bombs and pickups
// that come of it. Step sets the order: player, timetable, actors, bullets and sparks, collisions,
// timers, clear test, compaction. Actors waiting in pending join the actor list at set points
// between those stages, and dead ones leave at the end, because the stages address actors by
// index. An actor has two flags: dropping active takes it out of play, while dropping alive also
// lets compaction erase it. Kill, PlayerHit and UseBomb change state first and then report through
// cues and events. AutoPilotInput makes an input frame from the same state.
constexpr std::uint32_t kStepShotBit = 1u << kGame2DButtonShot;
constexpr std::uint32_t kStepBombBit = 1u << kGame2DButtonBomb;
constexpr std::uint32_t kStepSlowBit = 1u << kGame2DButtonSlow;
constexpr std::uint32_t kStepInteractBit = 1u << kGame2DButtonInteract;
constexpr float kStepDegreesPerRadian = 57.2957763671875f;

float StepClampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }

// A layer outside 0 to 31 gives an empty mask, which also avoids an undefined shift; layer 5 gives
// 32. An actor with an empty mask adds nothing to the layers that Collide tests bullets against.
std::uint32_t StepLayerMask(std::int32_t layer) {
  return layer >= 0 && layer < 32 ? 1u << static_cast<std::uint32_t>(layer) : 0u;
}

bool StepTouch(float x0, float y0, float r0, float x1, float y1, float r1) {
  return CirclesOverlap(Circle2D{x0, y0, r0}, Circle2D{x1, y1, r1});
}

// Entry ids are indexes into actors, so sorting by them makes the result independent of the order
// in which the spatial hash returns its candidates.
bool StepByIndex(const SpatialEntry2D& a, const SpatialEntry2D& b) { return a.id < b.id; }

}  // namespace

// ---- the program bridge ----

ActorVec2 ActionWorld2D::ProgramBridge::Position() { return ActorVec2{Self().x, Self().y}; }

// The program runs before StepActors adds velocity, so a position set here is still moved by vx
// and vy in the same step.
void ActionWorld2D::ProgramBridge::SetPosition(ActorVec2 position) {
  Self().x = position.x;
  Self().y = position.y;
}

void ActionWorld2D::ProgramBridge::SetVelocity(ActorVec2 velocity) {
  Self().vx = velocity.x;
  Self().vy = velocity.y;
}

void ActionWorld2D::ProgramBridge::StartShooting(const std::string& pattern) {
  m_world.StartPattern(Self().emitter, pattern);
}

void ActionWorld2D::ProgramBridge::StopShooting() { Stop(Self().emitter); }

// Only marks the actor as leaving. StepActors keeps moving it and removes it soon after it crosses
// the playfield edge, bosses included.
void ActionWorld2D::ProgramBridge::Leave(ActorVec2 velocity) {
  SetVelocity(velocity);
  Self().leaving = true;
}

// Removal without score, drop or kill event, since Kill is not involved. StepActors tests alive
// again right after the program and skips the rest of that actor's step.
void ActionWorld2D::ProgramBridge::Vanish() {
  Actor& a = Self();
  a.alive = a.active = false;
  Stop(a.emitter);
}

// The stop test is made on the finished word: "clear" becomes "custom:clear" and does not stop the
// run, while "talk:guide" stays as it is and does.
void ActionWorld2D::ProgramBridge::FireEvent(const std::string& name) {
  const std::string word = ShooterEventWord(name);
  const Actor& a = Self();
  m_world.PushEvent(word, a.id, a.x, a.y, 0, IsStopEventName(word));
}

// ---- the step ----

void ActionWorld2D::Step(const Game2DInputFrame& input, float dt) {
  // Written as a negation so that a NaN dt is turned away together with zero and negative ones.
  if (!(dt > 0)) return;
  iterating = true;
  elapsed += dt;
  StepPlayer(input, dt);

  timetableOrders.clear();
  timetable.Advance(dt, timetableOrders);
  for (const WaveEntry2D& row : timetableOrders) {
    if (row.kind == WaveKind2D::Spawn) {
      Spawn(row.type, row.x, row.y, row.move, SpawnSource2D::Timetable, row.row);
    } else if (row.kind == WaveKind2D::Event) {
      // An event row without an event word falls back to its type field; a row with neither is
      // skipped.
      const std::string& given = row.event.empty() ? row.type : row.event;
      if (given.empty()) continue;
      const std::string word = ShooterEventWord(given);
      PushEvent(word, 0, row.x, row.y, 0, IsStopEventName(word));
    }
  }

  // Rows spawned just now must be in actors before StepActors runs, or they would stand still for
  // their first step. The flush after it lets actors spawned by programs take part in this step's
  // collisions.
  FlushSpawns();
  StepActors(dt);
  FlushSpawns();

  // Looked up after the flushes, because growing the actor vector can move its elements and leave
  // older pointers dangling.
  const Actor* p = Player();
  // Without an active player, bullets are given the middle of the playfield's bottom edge to aim
  // at; for the default field that is (640, 720).
  BulletPoint2D aim{playfield.x + playfield.w / 2, playfield.y + playfield.h};
  if (p != nullptr && p->active) aim = BulletPoint2D{p->x, p->y};
  // The bounds reach 64 units past each edge, so the default field gives -64 to 1344 across and
  // -64 to 784 down.
  bullets.Update(dt, BulletRect2D{playfield.x - 64, playfield.y - 64, playfield.w + 128, playfield.h + 128}, aim);
  sparks.Update(dt);

  if (phaseCallback) phaseCallback(WorldPhase2D::Collide, true);
  const double start = m_clock();
  Collide(input);
  lastCollideMs = m_clock() - start;
  collideMsSum += lastCollideMs;
  if (phaseCallback) phaseCallback(WorldPhase2D::Collide, false);

  FlushSpawns();
  StepTimers(dt);
  FlushSpawns();

  // The flush after the timers comes before this test, so an enemy spawned by a kill or a timer
  // still counts as left. A world with no player can be cleared, but one whose player is out of
  // play cannot.
  p = Player();
  const bool player_ready = p == nullptr || p->active;
  const bool enemy_left = std::any_of(actors.begin(), actors.end(), [](const Actor& a) {
    return a.alive && a.active && a.kind == kActionEnemy;
  });
  // An empty timetable does not count as cleared. Remembering the revision limits the event to one
  // for each revision, although the condition stays true on later steps.
  if (timetable.EntryCount() > 0 && timetable.IsFinished() && timetable.Revision() != lastClearedRevision &&
      player_ready && !enemy_left) {
    lastClearedRevision = timetable.Revision();
    PushEvent("clear", 0, 0, 0, score, true);
  }
  CompactActors();
  iterating = false;
}

// Appending may reallocate actors, so no Actor pointer or reference may be kept across this call.
void ActionWorld2D::FlushSpawns() {
  for (Actor& a : pending) actors.push_back(std::move(a));
  pending.clear();
}

// Keeps the order of the survivors but shifts their indexes, so it must not run while a loop or
// the broad phase still holds indexes. The player's entry stays even when not alive; a playerId of
// 0 means there is none to keep.
void ActionWorld2D::CompactActors() {
  const std::int32_t keep = playerId;
  actors.erase(std::remove_if(actors.begin(), actors.end(),
                              [keep](const Actor& a) { return !a.alive && !(keep != 0 && a.id == keep); }),
               actors.end());
}

void ActionWorld2D::StepPlayer(const Game2DInputFrame& input, float dt) {
  Actor* p = Player();
  if (p == nullptr || !p->alive || !p->active) return;
  p->age += dt;
  if (p->invincible > 0) p->invincible = std::max(p->invincible - dt, 0.0f);
  float mx = StepClampUnit(input.moveX), my = StepClampUnit(input.moveY);
  const float length2 = mx * mx + my * my;
  // Only vectors longer than 1 are scaled, so a half-pushed stick keeps its slower speed. Input
  // (1, 1) becomes about (0.707, 0.707), which at speed 300 is about 212 on each axis instead of
  // 300.
  if (length2 > 1) {
    const float length = std::sqrt(length2);
    mx /= length;
    my /= length;
  }
  const float speed = (input.held & kStepSlowBit) != 0 ? player.slowSpeed : player.speed;
  p->vx = speed * mx;
  p->vy = speed * my;
  p->x += p->vx * dt;
  p->y += p->vy * dt;
  // Holds the centre 12 units inside the edges: 12 to 1268 across the default field. The lower
  // bound is applied last, so it wins if the field is narrower than 24.
  p->x = std::max(std::min(p->x, playfield.x + playfield.w - 12), playfield.x + 12);
  p->y = std::max(std::min(p->y, playfield.y + playfield.h - 12), playfield.y + 12);

  // A reached power level replaces the configured shot only if it names a pattern; its option
  // pattern is taken as it is, and an empty one stops the option emitter.
  const std::int32_t level = PowerLevelIndex();
  std::string main = player.shot, option;
  if (level >= 0) {
    const PowerLevel& l = powerLevels[static_cast<std::size_t>(level)];
    if (!l.pattern.empty()) main = l.pattern;
    option = l.optionPattern;
  }
  // Starts a pattern only when its name differs from the running one. Starting it on each step
  // would throw away the emitter's progress.
  const auto follow = [this](ShotEmitter2D& emitter, const std::string& name) {
    if (name.empty()) {
      if (emitter.pattern != nullptr) Stop(emitter);
    } else if (emitter.pattern == nullptr || emitter.pattern->name != name) {
      StartPattern(emitter, name);
    }
  };
  follow(p->emitter, main);
  follow(optionEmitter, option);

  if ((input.held & kStepShotBit) != 0) {
    // The target lies straight above the ship, as y grows downwards. Both emitters share one sound
    // per step, however many bullets they fire.
    const BulletPoint2D at{p->x, p->y}, target{p->x, p->y - 1000};
    std::int32_t fired = Update(p->emitter, dt, at, target, 1, p->id, generator, bullets);
    fired += Update(optionEmitter, dt, at, target, 1, p->id, generator, bullets);
    if (fired >= 1) QueueCue(kCueSound, "shot", p->x, p->y, 0, 0);
  } else {
    // With the button up the emitters still get the time that passed, but nothing is fired.
    Cooldown(p->emitter, dt);
    Cooldown(optionEmitter, dt);
  }
  // Uses pressed, not held, so keeping the button down does not spend a bomb on each step. The
  // stock is tested here because UseBomb subtracts without looking.
  if ((input.pressed & kStepBombBit) != 0 && bombs > 0) UseBomb();
}

void ActionWorld2D::StepActors(float dt) {
  const Actor* p = Player();
  const bool has_target = p != nullptr && p->active;
  const float target_x = has_target ? p->x : 0, target_y = has_target ? p->y : 0;
  // The count is fixed before the loop, and actors[i] is looked up afresh after CheckPhase has run
  // its event.
  const std::size_t count = actors.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!actors[i].alive || actors[i].id == playerId) continue;
    CheckPhase(actors[i]);
    Actor& a = actors[i];
    a.age += dt;
    if (a.invincible > 0) a.invincible = std::max(a.invincible - dt, 0.0f);
    if (a.program.program != nullptr && !a.program.finished) {
      ProgramBridge bridge(*this, i);
      StepActorProgram(a.program, dt, bridge);
    }
    if (!a.alive) continue;
    // Items without a program fall with an acceleration of 240 up to a speed of 150; from rest
    // that takes 0.625 seconds.
    if (a.kind == kActionItem && a.program.program == nullptr) a.vy = std::min(a.vy + 240 * dt, 150.0f);
    a.x += a.vx * dt;
    a.y += a.vy * dt;
    // A standing actor keeps its last heading, since atan2(0, 0) would turn it to 0. With y
    // downwards, 90 degrees points down the screen.
    if (a.vx * a.vx + a.vy * a.vy > 0) a.heading = std::atan2(a.vy, a.vx) * kStepDegreesPerRadian;
    if (a.emitter.pattern != nullptr && !a.emitter.done) {
      const BulletPoint2D target = has_target ? BulletPoint2D{target_x, target_y} : BulletPoint2D{a.x, a.y + 1000};
      if (Update(a.emitter, dt, BulletPoint2D{a.x, a.y}, target, 3, a.id, generator, bullets) > 0) {
        QueueCue(kCueSound, "eshot", a.x, a.y, 0, 0);
      }
    }
    const Rect& f = playfield;
    bool culled = false;
    // Leaving actors go once just out of sight, others get 160 units so that they can enter from
    // outside. With radius 12 on the default field, a leaving actor is removed below x = -20 or
    // from x = 1300. Bosses that are not leaving are exempt. Culling brings no score and no kill
    // event.
    if (a.leaving) {
      const float m = a.radius + 8;
      culled = a.x < f.x - m || a.y < f.y - m || a.x >= f.x + f.w + m || a.y >= f.y + f.h + m;
    } else {
      const ActorType* type = ActorTypeAt(a.typeIndex);
      const bool boss = type != nullptr && type->boss;
      culled = !boss && (a.x < f.x - 160 || a.y < f.y - 160 || a.x >= f.x + f.w + 160 || a.y >= f.y + f.h + 160);
    }
    if (culled) {
      a.alive = a.active = false;
      Stop(a.emitter);
    }
  }
}

// Starts the program of the phase that the actor's health has fallen to. The cursor only moves
// forward, so healing does not bring back a passed phase. The list must run from high to low
// thresholds, because the scan stops at the first one below the current percentage.
void ActionWorld2D::CheckPhase(Actor& actor) {
  if (actor.programIndex < 0 || static_cast<std::size_t>(actor.programIndex) >= phaseLists.size() ||
      actor.maxHp <= 0) {
    return;
  }
  const std::vector<Phase>& list = phaseLists[static_cast<std::size_t>(actor.programIndex)];
  const float pct = static_cast<float>(actor.hp) * 100.0f / static_cast<float>(actor.maxHp);
  std::int32_t target = -1;
  // With thresholds 50 and 25 and maxHp 200, 90 hp is 45 percent and passes the first. A drop
  // straight to 40 hp is 20 percent and passes both in one call, and only the last program starts.
  while (actor.phaseCursor >= 0 && static_cast<std::size_t>(actor.phaseCursor) < list.size() &&
         list[static_cast<std::size_t>(actor.phaseCursor)].threshold >= pct) {
    target = list[static_cast<std::size_t>(actor.phaseCursor)].program;
    ++actor.phaseCursor;
  }
  if (target < 0) return;
  StartActorProgram(actor.program, &programs[static_cast<std::size_t>(target)]);
  // Clears what the former program left behind, so its shooting, drift or leaving state does not
  // carry over into the new phase.
  Stop(actor.emitter);
  actor.vx = actor.vy = 0;
  actor.leaving = false;
  PushEvent("custom:" + programs[static_cast<std::size_t>(target)].name, actor.id, actor.x, actor.y, actor.hp, false);
}

// Resolves bullets against actors first, then bullets against the player, then the player against
// actors. The broad phase stores indexes into actors, so the list must not be compacted before
// this returns.
void ActionWorld2D::Collide(const Game2DInputFrame& input) {
  broadPhase.Clear();
  std::uint32_t all = 0;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    const Actor& a = actors[i];
    // The player is left out of the broad phase, since its hits, grazes and contacts are worked
    // out separately below.
    if (!a.alive || !a.active || a.id == playerId) continue;
    const std::uint32_t mask = StepLayerMask(a.layer);
    broadPhase.Insert(static_cast<std::int32_t>(i), Box2D{a.x - a.radius, a.y - a.radius, a.x + a.radius, a.y + a.radius},
                      mask);
    all |= mask;
  }

  if (all != 0) {
    const auto slots = static_cast<std::int32_t>(bullets.Capacity());
    for (std::int32_t slot = 0; slot < slots; ++slot) {
      if (!bullets.IsAlive(slot)) continue;
      // Masking with the layers present skips a bullet early when no actor could be hit by its
      // team.
      const std::uint32_t mask = layers.RowMask(bullets.TeamOf(slot)) & all;
      if (mask == 0) continue;
      const BulletPoint2D at = bullets.PositionOf(slot);
      const float r = bullets.RadiusOf(slot);
      const std::int32_t owner = bullets.OwnerOf(slot);
      candidates.clear();
      broadPhase.Query(Box2D{at.x - r, at.y - r, at.x + r, at.y + r}, mask, candidates);
      std::sort(candidates.begin(), candidates.end(), StepByIndex);
      for (const SpatialEntry2D& entry : candidates) {
        Actor& target = actors[static_cast<std::size_t>(entry.id)];
        // Tested again here because a kill by an earlier bullet leaves its entry in the broad
        // phase. A bullet also passes through the actor that fired it.
        if (!target.alive || !target.active || target.id == owner) continue;
        if (!StepTouch(at.x, at.y, r, target.x, target.y, target.radius)) continue;
        const BulletType2D* type = bullets.TypeAt(bullets.TypeIndexOf(slot));
        const std::int32_t damage = type != nullptr ? type->damage : 1;
        // A bullet is used up by the first actor it touches, the one with the lowest index. An
        // invincible actor absorbs it without losing health.
        bullets.Free(slot);
        if (target.invincible > 0) break;
        if (target.alive && target.active && damage > 0) {
          target.hp -= damage;
          if (target.hp <= 0) {
            target.hp = 0;
            Kill(static_cast<std::size_t>(entry.id), true);
          }
        }
        // A target that was just killed is no longer active, so its explosion is not doubled by a
        // hit sound.
        if (target.active) QueueCue(kCueSound, "hit", target.x, target.y, 0, 0);
        break;
      }
    }
  }

  Actor* p = Player();
  if (p == nullptr || !p->active) return;
  const std::uint32_t mask = layers.RowMask(p->layer);
  // Grazes are counted before hits, because the bullets that hit are freed below and could no
  // longer be counted.
  const std::int32_t grazed = bullets.CountNewGrazes(p->x, p->y, player.grazeRadius, mask);
  if (grazed > 0) {
    graze += grazed;
    QueueCue(kCueSound, "graze", p->x, p->y, 0, 0);
  }
  if (p->invincible <= 0) {
    playerHits.clear();
    bullets.CollectHits(p->x, p->y, p->radius, mask, playerHits);
    if (!playerHits.empty()) {
      // All overlapping bullets are freed but PlayerHit runs once, so three bullets in one step
      // cost one life.
      for (const std::int32_t slot : playerHits) bullets.Free(slot);
      PlayerHit();
    }
  }
  p = Player();
  if (p == nullptr || !p->active) return;
  // Pickups, triggers and talk use this wider reach, while enemy contact uses the player's own
  // radius. With radius 3, graze radius 24 and an actor of radius 12, the reach is 36 against 15.
  const float r = std::max(p->radius, player.grazeRadius);
  candidates.clear();
  broadPhase.Query(Box2D{p->x - r, p->y - r, p->x + r, p->y + r}, mask, candidates);
  std::sort(candidates.begin(), candidates.end(), StepByIndex);
  const bool interact = (input.pressed & kStepInteractBit) != 0;
  for (const SpatialEntry2D& entry : candidates) {
    // Fetched again for each candidate, as a contact or an event's actions may have put the player
    // out of play.
    p = Player();
    if (p == nullptr || !p->active) break;
    Actor& other = actors[static_cast<std::size_t>(entry.id)];
    if (!other.alive || !other.active) continue;
    const ActorType* type = ActorTypeAt(other.typeIndex);
    const bool near = StepTouch(p->x, p->y, r, other.x, other.y, other.radius);
    switch (other.kind) {
      case kActionEnemy:
        if (p->invincible <= 0 && StepTouch(p->x, p->y, p->radius, other.x, other.y, other.radius)) PlayerHit();
        break;
      case kActionItem:
        if (!near) break;
        // Retired before the effect and the event run, so the item cannot be collected twice. The
        // effect comes before the event, whose bound actions then see the new stock.
        other.alive = other.active = false;
        if (type != nullptr) {
          score += type->score;
          ApplyItemEffect(other, *type);
          PushEvent("pickup:" + TagOrName(*type), other.id, other.x, other.y, type->score, false);
        } else {
          QueueCue(kCueSound, "pickup", other.x, other.y, 0, 0);
        }
        break;
      case kActionTrigger:
        if (!near) break;
        other.alive = other.active = false;
        if (type != nullptr) PushEvent("trigger:" + TagOrName(*type), other.id, other.x, other.y, 0, true);
        break;
      case kActionNpc:
        // Unlike items and triggers, the character stays in play and can be talked to again on a
        // new press.
        if (interact && near && type != nullptr) {
          PushEvent("talk:" + TagOrName(*type), other.id, other.x, other.y, 0, true);
        }
        break;
      default: break;
    }
  }
}

// Retires an actor, and with award also pays score, effects, drop and event. The flags fall before
// anything is reported, so a second kill of the same actor, even from its own event's actions,
// returns early. The player is only made inactive and earns no award.
void ActionWorld2D::Kill(std::size_t index, bool award) {
  if (index >= actors.size()) return;
  Actor& a = actors[index];
  if (!a.alive) return;
  a.active = false;
  Stop(a.emitter);
  if (a.id == playerId) return;
  a.alive = false;
  if (!award) return;
  const ActorType* type = ActorTypeAt(a.typeIndex);
  const bool big = type != nullptr && type->boss;
  if (type != nullptr) score += type->score;
  const float x = a.x, y = a.y;
  const std::int32_t id = a.id;
  QueueCue(kCueSound, big ? "explode_big" : "explode", x, y, 0, 0);
  EmitBurst(std::string(), x, y);
  QueueCue(kCueEffect, std::string(), x, y, 0, 0);
  if (big) {
    bullets.RemoveTeam(3);
    QueueCue(kCueSound, "cancel", x, y, 0, 0);
  }
  if (type == nullptr) return;
  // The type is copied because the drop and the event's actions run while its fields are still
  // needed. The chance is drawn only for a type with a drop, so other kills leave the generator
  // alone here.
  const ActorType copy = *type;
  if (!copy.drop.empty() && RandomChance(generator, copy.dropChance)) SpawnDrop(copy.drop, x, y);
  PushEvent("kill:" + TagOrName(copy), id, x, y, copy.score, copy.returns);
}

// Outside a step, iterating is raised for the kill, and spawns and dead actors are settled right
// after. Inside a step that is left to Step, because compacting would shift the indexes its loops
// are using.
void ActionWorld2D::KillById(std::int32_t id, bool award) {
  const std::int32_t index = ActorIndexById(id);
  if (index < 0) return;
  const bool was = iterating;
  iterating = true;
  Kill(static_cast<std::size_t>(index), award);
  iterating = was;
  if (!was) {
    FlushSpawns();
    CompactActors();
  }
}

// With 3 lives the player drops to 2 and gets respawn invincibility, which also guards against an
// enemy contact later in the same Collide. With 1 life it drops to 0, the player goes inactive and
// "dead" follows "hit:player".
void ActionWorld2D::PlayerHit() {
  Actor* p = Player();
  if (p == nullptr || !p->active || p->invincible > 0) return;
  lives = std::max(lives - 1, 0);
  if (lives > 0) {
    p->invincible = player.respawnInvincible;
  } else {
    p->active = false;
    p->vx = p->vy = 0;
    Stop(p->emitter);
  }
  bullets.RemoveTeam(3);
  QueueCue(kCueSound, "miss", p->x, p->y, 0, 0);
  const float x = p->x, y = p->y;
  const std::int32_t id = p->id;
  EmitBurst(std::string(), x, y);
  PushEvent("hit:player", id, x, y, lives, false);
  if (lives <= 0) PushEvent("dead", id, x, y, score, true);
}

void ActionWorld2D::UseBomb() {
  Actor* p = Player();
  if (p == nullptr || !p->active) return;
  const float x = p->x, y = p->y;
  const std::int32_t id = p->id;
  bombs -= 1;
  bullets.RemoveTeam(3);
  // Takes the longer of the two times, so a bomb does not shorten protection: 5 seconds left and a
  // bomb of 3 stays 5.
  p->invincible = std::max(p->invincible, bombInvincible);
  QueueCue(kCueSound, "bomb", x, y, 0, 0);
  QueueCue(kCueShake, std::string(), x, y, 500, 8);
  const Rect& f = playfield;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    Actor& a = actors[i];
    if (!a.alive || !a.active || a.kind != kActionEnemy) continue;
    // Only enemies whose centre is inside the playfield are hit. The far edges are excluded, so an
    // enemy at x = 1280 on the default field is spared.
    if (!(a.x >= f.x && a.x < f.x + f.w && a.y >= f.y && a.y < f.y + f.h)) continue;
    if (bombDamage <= 0) continue;
    a.hp -= bombDamage;
    if (a.hp <= 0) {
      a.hp = 0;
      Kill(i, true);
    }
  }
  PushEvent("custom:bomb", id, x, y, bombs, false);
}

void ActionWorld2D::ApplyItemEffect(const Actor& item, const ActorType& type) {
  std::string word = "pickup";
  const auto found = itemEffects.find(type.name);
  if (found != itemEffects.end()) {
    const ItemEffect& e = found->second;
    if (e.power != 0 && !powerLevels.empty()) {
      // Power is held between 0 and the last level's threshold: 95 plus 10 with a last threshold
      // of 100 gives 100. Without power levels the item's power is ignored.
      power = std::max(0, std::min(power + e.power, powerLevels.back().threshold));
      word = "power";
    }
    if (e.bombs != 0) bombs = std::max(0, bombs + e.bombs);
    if (e.lives != 0) {
      lives = std::max(0, lives + e.lives);
      // The word is chosen last of all by a gained life, so an item giving both power and a life
      // sounds "extend".
      if (e.lives > 0) word = "extend";
    }
  }
  QueueCue(kCueSound, word, item.x, item.y, 0, 0);
}

// Sums pushes away from danger and weak pulls towards good places, then clamps the sum to stick
// range. It holds the shot button and presses nothing, so it uses no bombs and talks to no one.
void ActionWorld2D::AutoPilotInput(Game2DInputFrame& out) {
  out.moveX = out.moveY = 0;
  out.held = kStepShotBit;
  out.pressed = 0;
  const Actor* p = Player();
  if (p == nullptr || !p->active) return;
  // Time moves by a sixtieth for each call with an active player, whatever dt the step has, so the
  // sway depends on the number of calls.
  autoPilot.time += 1.0f / 60.0f;
  float sx = 0, sy = 0;
  const auto slots = static_cast<std::int32_t>(bullets.Capacity());
  for (std::int32_t slot = 0; slot < slots; ++slot) {
    if (!bullets.IsAlive(slot) || bullets.TeamOf(slot) == 1 || bullets.OwnerOf(slot) == p->id) continue;
    const BulletPoint2D b = bullets.PositionOf(slot);
    const float dx = p->x - b.x, dy = p->y - b.y, s = dx * dx + dy * dy;
    // 12100 is 110 squared, the range of the push. Its strength falls in a straight line from 1.5
    // to 0: at distance 55 it is 0.75. The lower limit avoids dividing by zero.
    if (s > 0.0001f && s <= 12100.0f) {
      const float dist = std::sqrt(s), k = ((110 - dist) / 110) * 1.5f / dist;
      sx += dx * k;
      sy += dy * k;
    }
  }
  const Actor* nearest = nullptr;
  for (const Actor& a : actors) {
    if (!a.alive || !a.active || a.kind != kActionEnemy) continue;
    const float m = a.radius + 80, dx = p->x - a.x, dy = p->y - a.y, s = dx * dx + dy * dy;
    if (s < m * m && s > 0.0001f) {
      const float dist = std::sqrt(s), k = ((m - dist) / m) * 1.5f / dist;
      sx += dx * k;
      sy += dy * k;
    }
    // Nearest is judged by horizontal distance alone, which suits shots that go straight up; the
    // pull below lines the ship up with that enemy.
    if (nearest == nullptr || std::fabs(a.x - p->x) < std::fabs(nearest->x - p->x)) nearest = &a;
  }
  const Rect& f = playfield;
  // The resting point sways a quarter of the width around the middle, 320 to 960 on the default
  // field, at 90 above the bottom. At 250 units away this pull alone reaches full deflection.
  sx += (f.x + f.w * 0.5f + std::sin(autoPilot.time * 0.9f) * f.w * 0.25f - p->x) * 0.004f;
  sy += (f.y + f.h - 90 - p->y) * 0.004f;
  if (nearest != nullptr) sx += (nearest->x - p->x) * 0.003f;
  out.moveX = StepClampUnit(sx);
  out.moveY = StepClampUnit(sy);
}

}  // namespace torvex
