/*
 * Simulates a fixed number of bullets kept as parallel arrays, where one slot index names the same
 * bullet in each. Spawn takes a slot from the free list, Update ages, steers and moves the live
 * ones, and bullets that expire or leave the bounds give their slot back. Loops run only up to
 * m_high_water, so every live slot must lie below it. Slots are reused, so an index kept by a
 * caller may later name another bullet.
 */
#include "runtime/game2d/worlds/bullet_pool.h"

#include <algorithm>
#include <cmath>

namespace torvex {

namespace {

constexpr float kBulletDegToRad = 0.017453292f;
constexpr float kBulletRadToDeg = 57.295776f;

}  // namespace

// Brings degrees into the range from -180 up to 180, with 180 itself becoming -180. For 190, fmod
// gives 10 and the result is -170; the correction below handles the negative remainder fmod gives
// for inputs under -180.
float WrapAngle2D(float a) {
  float r = std::fmod(a + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

// The range check comes first because shifting a 32-bit value by 32 or more is undefined. Teams
// outside 0 to 31 match no mask.
bool TeamInMask2D(std::int32_t team, std::uint32_t mask) {
  return team >= 0 && team <= 31 && ((mask >> static_cast<std::uint32_t>(team)) & 1u) != 0;
}

BulletPool2D::BulletPool2D(std::int32_t capacity) { Reset(capacity); }

// Drops all bullets but keeps the defined types. A negative capacity counts as 0, and Spawn then
// returns -1.
void BulletPool2D::Reset(std::int32_t capacity) {
  m_capacity = static_cast<std::uint32_t>(std::max(capacity, 0));
  for (auto* v : {&m_x, &m_y, &m_vx, &m_vy, &m_angle, &m_speed, &m_age, &m_radius}) v->assign(m_capacity, 0.0f);
  m_type.assign(m_capacity, -1);
  m_team.assign(m_capacity, 0);
  m_owner.assign(m_capacity, 0);
  m_alive.assign(m_capacity, 0);
  m_grazed.assign(m_capacity, 0);
  m_alive_count = 0;
  m_high_water = 0;
  m_free.reserve(m_capacity);
  RefillFreeList();
}

// Also forgets the types, so indices from earlier DefineType calls no longer hold.
void BulletPool2D::ResetAll() {
  m_types.clear();
  Reset(static_cast<std::int32_t>(m_capacity));
}

// Clearing the flags below the high water mark is enough, as slots above it are already dead. The
// other arrays keep old values until Spawn overwrites them.
void BulletPool2D::Clear() {
  for (std::int32_t i = 0; i < m_high_water; ++i) m_alive[i] = 0;
  m_alive_count = 0;
  m_high_water = 0;
  RefillFreeList();
}

void BulletPool2D::RefillFreeList() {
  m_free.clear();
  // Pushed from high to low so that Spawn, which takes from the back, hands out slot 0 first and
  // keeps the scanned range short.
  for (std::uint32_t i = m_capacity; i > 0; --i) m_free.push_back(static_cast<std::int32_t>(i - 1));
}

// A known name is replaced in place and keeps its index. Live bullets of that type follow the new
// motion at the next Update but keep the radius copied when they spawned.
std::int32_t BulletPool2D::DefineType(const BulletType2D& type) {
  for (std::size_t i = 0; i < m_types.size(); ++i) {
    if (m_types[i].name == type.name) {
      m_types[i] = type;
      return static_cast<std::int32_t>(i);
    }
  }
  m_types.push_back(type);
  return static_cast<std::int32_t>(m_types.size() - 1);
}

std::int32_t BulletPool2D::FindType(const std::string& name) const {
  for (std::size_t i = 0; i < m_types.size(); ++i) {
    if (m_types[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// The pointer goes into m_types, so use it before DefineType or ResetAll changes that vector.
const BulletType2D* BulletPool2D::TypeAt(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_types.size()) return nullptr;
  return &m_types[static_cast<std::size_t>(index)];
}

// Turns forward speed and sideways speed into x and y. At angle 0, speed 100 and sideways 20 give
// a velocity of (100, 20).
void BulletPool2D::Recompute(std::int32_t i, float sideways) {
  const float theta = m_angle[i] * kBulletDegToRad;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  m_vx[i] = c * m_speed[i] - s * sideways;
  m_vy[i] = s * m_speed[i] + c * sideways;
}

// Returns the slot, or -1 when the pool is full. A bullet with an unknown type index gets radius 4
// and type -1, so Update moves it in a straight line with no life limit.
std::int32_t BulletPool2D::Spawn(const BulletSpawn2D& spawn) {
  if (m_free.empty()) return -1;
  const std::int32_t s = m_free.back();
  m_free.pop_back();
  const BulletType2D* type = TypeAt(spawn.typeIndex);
  m_x[s] = spawn.x;
  m_y[s] = spawn.y;
  m_angle[s] = spawn.angle;
  m_speed[s] = spawn.speed;
  m_team[s] = spawn.team;
  m_owner[s] = spawn.owner;
  m_age[s] = 0.0f;
  m_radius[s] = type != nullptr ? type->radius : 4.0f;
  m_type[s] = type != nullptr ? spawn.typeIndex : -1;
  m_alive[s] = 1;
  m_grazed[s] = 0;
  float sideways = 0.0f;
  if (type != nullptr && type->motion == BulletMotion2D::Wave) {
    // The sideways speed of a sine path at age 0, where the cosine is 1.
    sideways = 2.0f * 3.1415927f * type->waveAmplitude * type->waveFrequency;
  }
  Recompute(s, sideways);
  ++m_alive_count;
  m_high_water = std::max(m_high_water, s + 1);
  return s;
}

// The slot must be alive, or it would enter the free list twice and the count would drift. The
// high water mark is left alone, so callers can free while looping.
void BulletPool2D::FreeSlot(std::int32_t slot) {
  m_alive[slot] = 0;
  --m_alive_count;
  m_free.push_back(slot);
}

void BulletPool2D::LowerHighWater() {
  while (m_high_water > 0 && m_alive[m_high_water - 1] == 0) --m_high_water;
}

void BulletPool2D::Update(float dt, const BulletRect2D& bounds, BulletPoint2D aim) {
  // Written this way round so that a NaN dt returns too.
  if (!(dt > 0.0f)) return;
  const std::int32_t end = m_high_water;
  for (std::int32_t i = 0; i < end; ++i) {
    if (m_alive[i] == 0) continue;
    m_age[i] += dt;
    if (const BulletType2D* type = TypeAt(m_type[i])) {
      if (type->life > 0.0f && m_age[i] >= type->life) {
        FreeSlot(i);
        continue;
      }
      bool changed = false;
      if (type->accel != 0.0f) {
        const float s = type->accel * dt + m_speed[i];
        // The cap works in both directions, so a negative accel can take a bullet through zero
        // into reverse. A maxSpeed of 0 or less means no cap.
        m_speed[i] = type->maxSpeed > 0.0f ? std::clamp(s, -type->maxSpeed, type->maxSpeed) : s;
        changed = true;
      }
      if (type->turn != 0.0f) {
        m_angle[i] = WrapAngle2D(m_angle[i] + type->turn * dt);
        changed = true;
      }
      if (type->motion == BulletMotion2D::Homing) {
        const float dx = aim.x - m_x[i];
        const float dy = aim.y - m_y[i];
        // Within one unit of the aim point the bullet holds its heading, since the direction to so
        // near a point swings wildly.
        if (dx * dx + dy * dy > 1.0f) {
          const float limit = std::max(0.0f, type->homingTurn * dt);
          const float wanted = std::atan2(dy, dx) * kBulletRadToDeg;
          // Wrapping the difference picks the shorter way round: from heading 170 to wanted -170
          // it is +20, not -340. With a limit of 5 the new heading is 175.
          const float diff = WrapAngle2D(wanted - m_angle[i]);
          m_angle[i] = WrapAngle2D(m_angle[i] + std::clamp(diff, -limit, limit));
          Recompute(i, 0.0f);
        } else if (changed) {
          Recompute(i, 0.0f);
        }
      } else if (type->motion == BulletMotion2D::Wave && type->waveAmplitude != 0.0f &&
                 type->waveFrequency != 0.0f) {
        const float omega = type->waveFrequency * 6.2831855f;
        // Samples the sideways speed at the middle of the step, which follows the sine path more
        // closely than either end would.
        Recompute(i, std::cos((m_age[i] - dt / 2.0f) * omega) * type->waveAmplitude * omega);
      } else if (changed) {
        Recompute(i, 0.0f);
      }
    }
    m_x[i] += m_vx[i] * dt;
    m_y[i] += m_vy[i] * dt;
    const float x = m_x[i];
    const float y = m_y[i];
    // The bullet's centre is tested, not its radius, and a centre exactly on the edge stays. NaN
    // needs its own test because every comparison with it is false.
    if (x < bounds.x || x > bounds.x + bounds.w || y < bounds.y || y > bounds.y + bounds.h || std::isnan(x) ||
        std::isnan(y)) {
      FreeSlot(i);
    }
  }
  LowerHighWater();
}

// Appends to `out` without clearing it. Circles that only touch do not count: radii 3 and 4 at
// distance 7 are no hit.
std::int32_t BulletPool2D::CollectHits(float x, float y, float r, std::uint32_t teamMask,
                                       std::vector<std::int32_t>& out) const {
  std::int32_t found = 0;
  for (std::int32_t i = 0; i < m_high_water; ++i) {
    if (m_alive[i] == 0 || !TeamInMask2D(m_team[i], teamMask)) continue;
    const float reach = m_radius[i] + r;
    const float dx = m_x[i] - x;
    const float dy = m_y[i] - y;
    if (reach * reach > dx * dx + dy * dy) {
      out.push_back(i);
      ++found;
    }
  }
  return found;
}

// Counts a bullet once in its life, because the mark stays until the slot is spawned again. The
// mark is shared by all callers, whatever point or mask they pass.
std::int32_t BulletPool2D::CountNewGrazes(float x, float y, float r, std::uint32_t teamMask) {
  std::int32_t marked = 0;
  for (std::int32_t i = 0; i < m_high_water; ++i) {
    if (m_alive[i] == 0 || m_grazed[i] != 0 || !TeamInMask2D(m_team[i], teamMask)) continue;
    const float reach = m_radius[i] + r;
    const float dx = m_x[i] - x;
    const float dy = m_y[i] - y;
    if (reach * reach > dx * dx + dy * dy) {
      m_grazed[i] = 1;
      ++marked;
    }
  }
  return marked;
}

// Freeing a dead slot does nothing, but a slot reused in the meantime loses its new bullet.
void BulletPool2D::Free(std::int32_t slot) {
  if (!ValidSlot(slot) || m_alive[slot] == 0) return;
  FreeSlot(slot);
}

void BulletPool2D::RemoveTeam(std::int32_t team) {
  for (std::int32_t i = 0; i < m_high_water; ++i) {
    if (m_alive[i] != 0 && m_team[i] == team) FreeSlot(i);
  }
  LowerHighWater();
}

bool BulletPool2D::IsAlive(std::int32_t slot) const { return ValidSlot(slot) && m_alive[slot] != 0; }
// This reader and those below do not look at m_alive, so a freed slot can still report its last
// bullet's values; ask IsAlive first where that matters.
BulletPoint2D BulletPool2D::PositionOf(std::int32_t slot) const {
  return ValidSlot(slot) ? BulletPoint2D{m_x[slot], m_y[slot]} : BulletPoint2D{};
}
BulletPoint2D BulletPool2D::VelocityOf(std::int32_t slot) const {
  return ValidSlot(slot) ? BulletPoint2D{m_vx[slot], m_vy[slot]} : BulletPoint2D{};
}
float BulletPool2D::AngleOf(std::int32_t slot) const { return ValidSlot(slot) ? m_angle[slot] : 0.0f; }
float BulletPool2D::SpeedOf(std::int32_t slot) const { return ValidSlot(slot) ? m_speed[slot] : 0.0f; }
float BulletPool2D::AgeOf(std::int32_t slot) const { return ValidSlot(slot) ? m_age[slot] : 0.0f; }
float BulletPool2D::RadiusOf(std::int32_t slot) const { return ValidSlot(slot) ? m_radius[slot] : 0.0f; }
std::int32_t BulletPool2D::TypeIndexOf(std::int32_t slot) const { return ValidSlot(slot) ? m_type[slot] : -1; }
std::int32_t BulletPool2D::TeamOf(std::int32_t slot) const { return ValidSlot(slot) ? m_team[slot] : 0; }
std::int32_t BulletPool2D::OwnerOf(std::int32_t slot) const { return ValidSlot(slot) ? m_owner[slot] : 0; }

}  // namespace torvex
