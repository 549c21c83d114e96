// The platformer world's player (its timers, attacks, hurting cells, being
// hurt, lives and respawning, the script's set-up calls) and the contact
// phase of the step: shots, the melee swing, stomps, touches, items, talks.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/worlds/platform_world.h"

namespace torvex {
namespace {

// Carries the player through its half of a step, then settles every meeting between player, shots
// and actors. StepPlayer counts the timers down, moves the body and starts attacks; its flags are
// handed to Collide, which runs later in the same step. Harm to the player passes through
// HurtPlayer to PlayerMiss, whose respawnTimer StepPlayer counts down until Respawn. Harm to other
// actors passes through DamageActor to KillActor, which marks them instead of erasing them.
// Positions are the middle of the feet: a 12 by 24 body at (100, 200) covers x 94 to 106 and y 176
// to 200.
Box2D PlatPlayerBox(const PlatformBody& b) { return {b.x - b.width / 2, b.y - b.height, b.x + b.width / 2, b.y}; }

// Strict comparisons, so boxes that merely share an edge do not meet: x ranges 0 to 10 and 10 to
// 20 give false.
bool PlatPlayerBoxesOverlap(const Box2D& a, const Box2D& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Collide shifts 1 by this number to get an actor's mask bit. The melee query there writes the
// enemy's 2 out as 1u << 2, so the two must change together.
std::int32_t PlatPlayerLayerOf(std::int32_t kind) {
  switch (kind) {
    case kPlatformActorEnemy: return 2;
    case kPlatformActorItem: return 4;
    case kPlatformActorNpc: return 6;
    default: return 7;
  }
}

// The ids are indices into actors, as Collide inserts them. Sorting makes contacts resolve in list
// order, whatever order the query returns them in.
void PlatPlayerSortByIndex(std::vector<SpatialEntry2D>& found) {
  std::sort(found.begin(), found.end(), [](const SpatialEntry2D& a, const SpatialEntry2D& b) { return a.id < b.id; });
}

}  // namespace

// Returns the controller's flags for Collide, or 0 on a step in which the player did not move: no
// player, waiting to respawn, or out of play.
std::uint32_t PlatformWorld2D::StepPlayer(const Game2DInputFrame& input, float dt) {
  PlatformActor* player = Player();
  if (player == nullptr) return 0;
  const std::int32_t maxHp = PlayerMaxHp();
  // The maximum is read afresh each step. A lowered maximum cuts hp down to it, while a raised one
  // leaves hp as it was.
  player->hp = std::min(player->hp, maxHp);
  player->maxHp = maxHp;
  if (player->invincible > 0) player->invincible = std::max(0.0f, player->invincible - dt);
  if (attackTimer > 0) attackTimer = std::max(0.0f, attackTimer - dt);
  if (hurtTimer > 0) hurtTimer = std::max(0.0f, hurtTimer - dt);
  // Nothing else happens while the countdown runs, and the step that respawns does not move the
  // player either. The small tolerance absorbs rounding: sixty subtractions of 1/60 from 1.0 may
  // leave a tiny remainder, which would otherwise cost one more step.
  if (respawnTimer > 0) {
    respawnTimer -= dt;
    if (respawnTimer <= 0.00001f) Respawn();
    return 0;
  }
  // Out of play with no countdown is the state PlayerMiss leaves after the last life. It lasts
  // until something such as SetLives or SetPlayer puts the player back.
  if (!player->inPlay) return 0;
  PlatformMoveResult moved;
  const std::uint32_t flags = controller.Step(player->body, input, mover, dt, &moved);
  PlatformBody& b = player->body;
  if ((flags & (kPlatformStepJumped | kPlatformStepAirJumped)) != 0) QueueCue(kPlatformCueSound, "jump", b.x, b.y, 0, 0);
  if ((flags & kPlatformStepLanded) != 0) QueueCue(kPlatformCueSound, "land", b.x, b.y, 0, 0);
  if ((flags & kPlatformStepAttack) != 0 || (input.pressed & (1u << kGame2DButtonAttack)) != 0) {
    if (attack.mode == kPlatformAttackMelee) {
      // A press during a running swing is ignored. The hit list is emptied only when a new swing
      // starts, which is what limits a swing to one hit per enemy.
      if (!(attackTimer > 0)) {
        // The lower bound keeps the timer above zero when attack.time is 0 or negative, so Collide
        // still sees the swing in this same step.
        attackTimer = std::max(1.0f / 120.0f, attack.time);
        meleeHits.clear();
        QueueCue(kPlatformCueSound, "attack", b.x, b.y - b.height / 2, 0, 0);
      }
    } else if (attack.mode == kPlatformAttackShot) {
      const std::int32_t index = FindPattern(attack.pattern);
      if (index >= 0) {
        const ShotPattern2D& pattern = patterns[static_cast<std::size_t>(index)];
        const float side = static_cast<float>(b.facing);
        // The shot leaves from the facing edge at half height and aims level, 1000 pixels ahead.
        // At x 100, width 12 and facing -1, the origin is 94 and the target -906.
        const BulletPoint2D origin{b.x + side * b.width / 2, b.y - b.height / 2};
        const BulletPoint2D target{origin.x + side * 1000, b.y - b.height / 2};
        const std::int32_t n = FireShotVolley(pattern, bullets.FindType(pattern.bulletType), origin, target, 0, 1,
                                              player->id, generator, bullets);
        if (n > 0) QueueCue(kPlatformCueSound, "shot", origin.x, origin.y, 0, 0);
      }
    }
  }
  // The second test wants the whole body below the map, as it compares the top of the box. With 20
  // rows of 16 pixels the limit is 320, so a body 24 high must have its feet past 344.
  const bool fell = moved.fellOut || (HasMap() && view.Edge(3) != 0 &&
                                      b.y - b.height > static_cast<float>(map.height) * static_cast<float>(map.tileHeight));
  // These causes go straight to PlayerMiss, so neither remaining hp nor invincibility helps. They
  // are tested first, so a damaging cell touched in the same step adds nothing.
  if (fell || moved.touchesKill || moved.crushed || b.crushed) {
    PlayerMiss();
  } else if (moved.touchesDamage) {
    HurtPlayer(1, b.facing);
  }
  return flags;
}

// Ignores the hit while the player is invincible, out of play or waiting to respawn. A hit that
// uses up hp becomes a miss, with no knockback, hurt cue or hit event.
void PlatformWorld2D::HurtPlayer(std::int32_t damage, std::int32_t direction) {
  PlatformActor* player = Player();
  if (player == nullptr || !player->inPlay || respawnTimer > 0 || damage <= 0 || player->invincible > 0) return;
  player->hp -= damage;
  if (player->hp <= 0) {
    player->hp = 0;
    // inPlay must still be true here, since PlayerMiss returns at once for a player already out of
    // play.
    PlayerMiss();
    return;
  }
  player->invincible = controller.params.invincible;
  hurtTimer = 0.3f;
  // Direction 0 stands for the way the player faces. Collide passes 1 when the source is level
  // with the player or to its right, otherwise -1.
  controller.Knockback(player->body, direction == 0 ? player->body.facing : direction);
  QueueCue(kPlatformCueSound, "hurt", player->body.x, player->body.y, 0, 0);
  PushEvent("hit:player", player->id, player->body.x, player->body.y, player->hp, false);
}

// Takes one life and puts the player out of play. The guard makes a second cause in the same step,
// such as being crushed by a platform and then falling out, cost no further life.
void PlatformWorld2D::PlayerMiss() {
  PlatformActor* player = Player();
  if (player == nullptr || !player->inPlay || respawnTimer > 0) return;
  lives = std::max(0, lives - 1);
  player->inPlay = false;
  player->hp = 0;
  player->body.vx = player->body.vy = 0;
  attackTimer = hurtTimer = 0;
  const float x = player->body.x, y = player->body.y;
  const std::int32_t id = player->id;
  QueueCue(kPlatformCueSound, "miss", x, y, 0, 0);
  // With no life left respawnTimer stays at 0, so StepPlayer does not bring the player back.
  // Otherwise a one-second wait starts: from 3 lives, the event carries 2.
  if (lives < 1) {
    PushEvent("dead", id, x, y, score, true);
  } else {
    respawnTimer = 1.0f;
    PushEvent("miss", id, x, y, lives, false);
  }
}

void PlatformWorld2D::Respawn() {
  PlatformActor* player = Player();
  if (player == nullptr) return;
  float x = startX, y = startY;
  std::int32_t facing = startFacing;
  attackTimer = hurtTimer = respawnTimer = 0;
  // A checkpoint replaces the start values loaded above, so those serve when none has been
  // reached.
  if (!checkpointName.empty()) FindStart(checkpointName, x, y, facing);
  player->inPlay = true;
  player->maxHp = player->hp = PlayerMaxHp();
  player->invincible = controller.params.invincible;
  PlacePlayer(x, y, facing);
  // 3 is the value StepActors hands to the actors' emitters, so their shots still in flight are
  // gone before the player stands at the start again.
  bullets.RemoveTeam(3);
  camera.SnapTo({x, y});
  // Has to follow PlacePlayer, because zone occupancy depends on where the player now stands.
  UpdateZoneOccupancy();
}

void PlatformWorld2D::PlacePlayer(float x, float y, std::int32_t facing) {
  PlatformActor* player = Player();
  if (player == nullptr) return;
  PlatformBody& b = player->body;
  // Previous and current position are set together. Otherwise the jump to the new place would look
  // like motion, and a downward one would pass for a descent in Collide's stomp test.
  b.x = b.previousX = x;
  b.y = b.previousY = y;
  b.vx = b.vy = 0;
  b.facing = facing < 0 ? -1 : 1;
  b.gravity = true;
  b.onGround = b.onSlope = b.onOneWay = b.climbing = false;
  b.hitWallLeft = b.hitWallRight = b.hitCeiling = b.crushed = false;
  // Forgets the platform last stood on; with its id left here, StepPlatforms would go on carrying
  // the player along with it.
  b.groundSolidId = 0;
  b.groundCode = 0;
  b.dropTimer = 0;
  b.carriedY = 0;
  player->homeX = x;
  player->homeY = y;
  player->spawnFacing = b.facing;
  controller.ResetState();
}

// Creates the player on the first call and reuses the same actor and id later. Each call resets
// body, hp, timers and program, then places the player at the start or checkpoint.
std::int32_t PlatformWorld2D::SetPlayer(std::int32_t image, float width, float height) {
  playerImage = image;
  if (Player() == nullptr) {
    PlatformActor fresh;
    fresh.id = nextActorId++;
    playerId = fresh.id;
    actors.push_back(std::move(fresh));
  }
  // Looked up after push_back, which may move the list's storage and invalidate earlier pointers
  // into it.
  PlatformActor& p = *Player();
  p.type = -1;
  p.kind = kPlatformActorPlayer;
  p.body = PlatformBody{};
  p.body.width = width > 0 ? width : 12;
  p.body.height = height > 0 ? height : 24;
  p.maxHp = PlayerMaxHp();
  // Starting hp is held between 1 and the maximum: with a maximum of 3, a setting of 5 gives 3 and
  // a setting of 0 gives 1.
  p.hp = std::max(1, std::min(p.maxHp, controller.params.hp));
  p.image = image;
  p.animState = 0;
  p.invincible = 0;
  p.alive = p.inPlay = p.enabled = true;
  p.dormant = false;
  ResetActorProgram(p.program);
  p.emitter = ShotEmitter2D{};
  attackTimer = hurtTimer = respawnTimer = 0;
  float x = startX, y = startY;
  std::int32_t facing = startFacing;
  if (HasMap() && !checkpointName.empty()) FindStart(checkpointName, x, y, facing);
  PlacePlayer(x, y, facing);
  camera.SnapTo({x, y});
  UpdateZoneOccupancy();
  return playerId;
}

// Giving lives to a player who had run out respawns it at once. If a countdown is already running,
// StepPlayer is left to finish it. Setting 0 does not itself take the player out of play.
void PlatformWorld2D::SetLives(std::int32_t n) {
  lives = std::max(0, n);
  const PlatformActor* player = Player();
  if (n > 0 && player != nullptr && !player->inPlay && !(respawnTimer > 0)) Respawn();
}

// The value is clamped to 0 and the maximum, and reaching 0 counts as a miss: with a maximum of 3,
// 99 gives 3, while -5 costs a life.
void PlatformWorld2D::SetHp(std::int32_t n) {
  PlatformActor* player = Player();
  if (player == nullptr || !player->inPlay) return;
  player->hp = std::max(0, std::min(n, PlayerMaxHp()));
  if (player->hp == 0) PlayerMiss();
}

void PlatformWorld2D::SetInvincible(float seconds) {
  if (PlatformActor* player = Player()) player->invincible = seconds > 0 ? seconds : 0;
}

// ---- killing and collecting ----

void PlatformWorld2D::DamageActor(std::size_t index, std::int32_t damage) {
  // Does not look at the actor's invincible time; the stomp branch in Collide checks that itself
  // before calling.
  PlatformActor& a = actors[index];
  if (!a.alive || !a.inPlay || damage <= 0) return;
  a.hp -= damage;
  if (a.hp <= 0) {
    a.hp = 0;
    KillActor(index, true);
  }
}

void PlatformWorld2D::KillActor(std::size_t index, bool reward) {
  // Makes a second kill of the same actor do nothing, so score, drop and event are given once.
  if (!actors[index].alive) return;
  if (actors[index].id == playerId) {
    PlayerMiss();
    return;
  }
  PlatformActor& actor = actors[index];
  // inPlay is left set, so Collide's test of it after a hit lets the hit cue sound for a killing
  // blow as well.
  actor.alive = false;
  Stop(actor.emitter);
  // Consuming the key may compact the list outside a step: nothing below
  // reads the actor again.
  const std::int32_t id = actor.id;
  const float x = actor.body.x, y = actor.body.y, cy = actor.body.y - actor.body.height / 2;
  const PlatformObjectDef* known = TypeAt(actor.type);
  const bool typed = known != nullptr;
  // Taken by value, so the drop and the event below work from a copy, whatever the calls in
  // between do.
  const PlatformObjectDef def = typed ? *known : PlatformObjectDef{};
  if (actor.once && !actor.key.empty()) ConsumeKey(std::string(actor.key));
  // An unrewarded kill still uses up the key above, but gives no score, effects, drop or event.
  if (!reward) return;
  score += typed ? def.score : 0;
  QueueCue(kPlatformCueSound, "explode", x, cy, 0, 0);
  EmitBurst(std::string(), x, cy);
  QueueCue(kPlatformCueParticle, std::string(), x, cy, 0, 0);
  if (!typed) return;
  // The chance is drawn only for types that name a drop, so other kills leave the random
  // generator's sequence untouched.
  if (!def.drop.empty() && RandomChance(generator, def.dropRate)) {
    const std::int32_t drop = FindObjectType(def.drop);
    if (drop >= 0) SpawnActor(drop, x, y, 1, nullptr, true, SpawnSource2D::Drop);
  }
  // The type's name stands in for an empty event: a type named "bat" without one sends "kill:bat".
  PushEvent("kill:" + (def.event.empty() ? def.name : def.event), id, x, y, def.score, def.returns);
}

void PlatformWorld2D::KillById(std::int32_t id, bool reward) {
  const std::int32_t index = ActorIndexById(id);
  if (index < 0) return;
  const bool was = inUpdate;
  // Marks an update as running, so the list is not compacted while KillActor works on the index.
  // Called from inside a step, the old flag stays true and the clean-up is left to that step.
  inUpdate = true;
  KillActor(static_cast<std::size_t>(index), reward);
  inUpdate = was;
  if (!was) {
    FlushSpawns();
    CompactActors();
  }
}

void PlatformWorld2D::PickUp(std::size_t index) {
  PlatformActor& item = actors[index];
  if (!item.alive || !item.inPlay) return;
  // Cleared before anything else, so the item cannot be collected twice. What is needed later is
  // copied now, since ConsumeKey may shift the list under the reference.
  item.alive = false;
  const std::int32_t id = item.id;
  const float x = item.body.x, y = item.body.y;
  const bool consume = item.once && !item.key.empty();
  const std::string key = item.key;
  const PlatformObjectDef* type = TypeAt(item.type);
  std::string cue = "pickup";
  if (type != nullptr) {
    score += type->score;
    const auto effect = itemEffects.find(type->name);
    if (effect != itemEffects.end()) {
      const ItemEffect& e = effect->second;
      PlatformActor* player = Player();
      if (e.heal != 0 && player != nullptr && player->inPlay) {
        // Summed in 64 bits so a huge heal cannot overflow. A negative heal hurts but does not
        // kill: hp 2 with -5 ends at 1, and hp 2 with +5 under a maximum of 3 ends at 3.
        const std::int64_t hp = static_cast<std::int64_t>(player->hp) + e.heal;
        player->hp = static_cast<std::int32_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(PlayerMaxHp(), hp)));
      }
      if (e.lives != 0) {
        lives = static_cast<std::int32_t>(std::max<std::int64_t>(0, static_cast<std::int64_t>(lives) + e.lives));
        cue = e.lives > 0 ? "extend" : "pickup";
      }
      // Added on top of the type's own score, while the event reports the latter alone: 100 and 50
      // raise the score by 150, but the event says 100.
      score += e.score;
    }
  }
  QueueCue(kPlatformCueSound, cue, x, y, 0, 0);
  if (consume) ConsumeKey(key);
  if (type == nullptr) return;
  PushEvent("pickup:" + (type->event.empty() ? type->name : type->event), id, x, y, type->score, false);
}

// ---- the contact phase ----

void PlatformWorld2D::Collide(const Game2DInputFrame& input, std::uint32_t controllerFlags) {
  // Rebuilt each step from the positions after movement. The order below matters: shots and the
  // swing come before touching, so an enemy they kill can no longer hurt the player in this step.
  broadPhase.Clear();
  std::uint32_t present = 0;
  for (std::size_t i = 0; i < actors.size(); ++i) {
    const PlatformActor& a = actors[i];
    if (!a.alive || !a.inPlay || !a.enabled || a.dormant || a.id == playerId) continue;
    const std::int32_t layer = PlatPlayerLayerOf(a.kind);
    // Gathers the layers that occur, so a shot whose row matches none of them is skipped without a
    // query.
    present |= 1u << layer;
    broadPhase.Insert(static_cast<std::int32_t>(i), PlatPlayerBox(a.body), 1u << layer);
  }
  // Player shots against actors.
  if (present != 0 && bullets.Capacity() > 0) {
    for (std::int32_t slot = 0; slot < bullets.HighWaterMark(); ++slot) {
      if (!bullets.IsAlive(slot)) continue;
      const std::int32_t team = bullets.TeamOf(slot);
      if (team < 0 || team > 31) continue;
      const std::uint32_t mask = layers.RowMask(team) & present;
      if (mask == 0) continue;
      const BulletPoint2D at = bullets.PositionOf(slot);
      const float r = bullets.RadiusOf(slot);
      // The round shot is tested as a square, so its corners count: radius 3 at (50, 50) covers 47
      // to 53 both ways.
      const Box2D square{at.x - r, at.y - r, at.x + r, at.y + r};
      candidates.clear();
      broadPhase.Query(square, mask, candidates);
      PlatPlayerSortByIndex(candidates);
      for (const SpatialEntry2D& entry : candidates) {
        const std::size_t index = static_cast<std::size_t>(entry.id);
        const PlatformActor& a = actors[index];
        // An earlier shot in this loop may have killed the actor, which is still in the broad
        // phase. A shot also passes through its own owner.
        if (!a.alive || !a.inPlay || a.id == bullets.OwnerOf(slot)) continue;
        if (!PlatPlayerBoxesOverlap(PlatPlayerBox(a.body), square)) continue;
        const BulletType2D* type = bullets.TypeAt(bullets.TypeIndexOf(slot));
        // The type is read before the slot is given up. The break below then ends the search, so
        // one shot harms one actor, the lowest index it overlaps.
        bullets.Free(slot);
        DamageActor(index, type != nullptr ? type->damage : 1);
        const PlatformActor& hit = actors[index];
        if (hit.inPlay) QueueCue(kPlatformCueSound, "hit", hit.body.x, hit.body.y - hit.body.height / 2, 0, 0);
        break;
      }
    }
  }
  // The melee swing.
  if (const PlatformActor* player = Player(); player != nullptr && player->inPlay && !(respawnTimer > 0) &&
                                              attackTimer > 0 && attack.mode == kPlatformAttackMelee) {
    const PlatformBody& b = player->body;
    // The box touches the body on the facing side. At x 100, body width 12 and attack width 20 it
    // covers 106 to 126 facing right and 74 to 94 facing left, and it follows the player while the
    // timer runs.
    const float left = b.facing > 0 ? b.x + b.width / 2 : b.x - b.width / 2 - attack.width;
    const float centre = b.y - b.height / 2;
    const Box2D swing{left, centre - attack.height / 2, left + attack.width, centre + attack.height / 2};
    candidates.clear();
    broadPhase.Query(swing, 1u << 2, candidates);
    PlatPlayerSortByIndex(candidates);
    for (const SpatialEntry2D& entry : candidates) {
      const std::size_t index = static_cast<std::size_t>(entry.id);
      const PlatformActor& a = actors[index];
      if (!a.alive || !a.inPlay || !PlatPlayerBoxesOverlap(PlatPlayerBox(a.body), swing)) continue;
      // The swing is tested on several steps, so ids already struck are skipped until StepPlayer
      // starts a new one.
      if (std::find(meleeHits.begin(), meleeHits.end(), a.id) != meleeHits.end()) continue;
      meleeHits.push_back(a.id);
      DamageActor(index, attack.damage);
      const PlatformActor& hit = actors[index];
      if (hit.inPlay) QueueCue(kPlatformCueSound, "hit", hit.body.x, hit.body.y - hit.body.height / 2, 0, 0);
    }
  }
  // Enemy shots against the player.
  if (const PlatformActor* player = Player();
      player != nullptr && player->inPlay && !(respawnTimer > 0) && !(player->invincible > 0)) {
    const PlatformBody& b = player->body;
    playerHits.clear();
    // The target is a circle smaller than the body: 12 by 24 gives a radius of 4.8 around the
    // middle, so grazing shots miss. An invincible player skips this block, and the shots fly on.
    bullets.CollectHits(b.x, b.y - b.height / 2, 0.4f * std::min(b.width, b.height), layers.RowMask(0), playerHits);
    if (!playerHits.empty()) {
      std::int32_t damage = 1;
      for (std::int32_t slot : playerHits) {
        // Simultaneous shots count as one hit with the largest damage, at least 1: shots of 1 and
        // 3 cost 3, not 4.
        if (const BulletType2D* type = bullets.TypeAt(bullets.TypeIndexOf(slot))) damage = std::max(damage, type->damage);
      }
      // Must be read before the loop below frees the slots.
      const std::int32_t direction = bullets.PositionOf(playerHits.front()).x >= b.x ? 1 : -1;
      for (std::int32_t slot : playerHits) bullets.Free(slot);
      HurtPlayer(damage, direction);
    }
  }
  // Touching enemies, items and characters.
  bool talked = false;
  const bool interact = (controllerFlags & kPlatformStepInteract) != 0 ||
                        (input.pressed & (1u << kGame2DButtonInteract)) != 0;
  if (const PlatformActor* player = Player(); player != nullptr && player->inPlay && !(respawnTimer > 0)) {
    const Box2D own = PlatPlayerBox(player->body);
    // The 8 extra pixels give characters a talking distance; enemies and items are tested again
    // with the exact box.
    const Box2D widened{own.x0 - 8, own.y0 - 8, own.x1 + 8, own.y1 + 8};
    candidates.clear();
    broadPhase.Query(widened, layers.RowMask(0), candidates);
    PlatPlayerSortByIndex(candidates);
    // Copied out of the shared candidates buffer, so the loop does not depend on it staying
    // unchanged during the calls below.
    const std::vector<SpatialEntry2D> touched = candidates;
    for (const SpatialEntry2D& entry : touched) {
      PlatformActor* p = Player();
      // An earlier contact in this loop may have cost the player a life; the remaining ones are
      // then dropped.
      if (p == nullptr || !p->inPlay || respawnTimer > 0) break;
      const std::size_t index = static_cast<std::size_t>(entry.id);
      const PlatformActor& other = actors[index];
      if (!other.alive || !other.inPlay || other.id == playerId) continue;
      const Box2D box = PlatPlayerBox(other.body);
      const Box2D mine = PlatPlayerBox(p->body);
      if (other.kind == kPlatformActorEnemy) {
        if (!PlatPlayerBoxesOverlap(box, mine)) continue;
        const PlatformObjectDef* type = TypeAt(other.type);
        const std::int32_t contact = type != nullptr ? type->contactDamage : 1;
        const bool stompable = type != nullptr ? type->stompable : true;
        const std::int32_t direction = other.body.x >= p->body.x ? 1 : -1;
        const float top = other.body.y - other.body.height, previousTop = other.body.previousY - other.body.height;
        // The position is compared too, so a fall still counts when vy is no longer positive after
        // the move.
        const bool descending = p->body.vy > 0 || p->body.y > p->body.previousY;
        // The feet must have been no lower than a third of the way down the enemy. With its feet
        // at 200 and height 24, top 176 gives a limit of 184: from 180 it is a stomp, from 190 a
        // side touch. Taking the lower of the two tops allows for an enemy that moved.
        const bool stomp = descending && p->body.previousY <= std::max(top, previousTop) + other.body.height / 3;
        if (stomp && stompable) {
          // A stomp during the 0.2 seconds after the last one bounces the player again without
          // dealing damage.
          if (!(other.invincible > 0)) {
            QueueCue(kPlatformCueSound, "stomp", other.body.x, top, 0, 0);
            DamageActor(index, type != nullptr ? type->stompDamage : 1);
            if (actors[index].inPlay) actors[index].invincible = 0.2f;
          }
          PlatformActor* bouncer = Player();
          controller.StompBounce(bouncer->body, (input.held & (1u << kGame2DButtonJump)) != 0);
        } else if (stomp) {
          // Landing on an enemy that cannot be stomped hurts by at least 1, even if its contact
          // damage is 0.
          HurtPlayer(std::max(1, contact), direction);
        } else if (!(other.invincible > 0) && contact > 0) {
          HurtPlayer(contact, direction);
        }
      } else if (other.kind == kPlatformActorItem) {
        if (PlatPlayerBoxesOverlap(box, mine)) PickUp(index);
      } else if (other.kind == kPlatformActorNpc) {
        // One conversation per step: of several characters in reach, the one with the lowest index
        // answers.
        if (interact && !talked && PlatPlayerBoxesOverlap(box, widened)) {
          talked = true;
          PushEvent("talk:" + other.eventName, other.id, other.body.x, other.body.y, 0, true);
        }
      }
    }
  }
  // Zones come last and are told whether a character has already answered the interact press.
  UpdateZones(interact, talked);
}

}  // namespace torvex
