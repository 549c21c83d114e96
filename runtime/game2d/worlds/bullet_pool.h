// The 2D worlds' bullets: a fixed-capacity pool of parallel slot arrays with
// a free list, and the table of named bullet types that move them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

/// a wrapped into [-180, 180) degrees.
float WrapAngle2D(float a);

enum class BulletMotion2D : std::uint8_t { Straight = 0, Accel = 1, Curve = 2, Homing = 3, Wave = 4 };

struct BulletType2D {
  std::string name;
  std::uint32_t picture = 0;
  float radius = 4.0f;
  std::uint32_t blend = 0;
  BulletMotion2D motion = BulletMotion2D::Straight;
  float accel = 0.0f;
  float maxSpeed = 0.0f;
  float turn = 0.0f;
  float homingTurn = 0.0f;
  float waveAmplitude = 0.0f;
  float waveFrequency = 0.0f;
  float life = 10.0f;
  std::int32_t damage = 1;
  bool rotate = true;
};

struct BulletSpawn2D {
  std::int32_t typeIndex = -1;
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  float speed = 0.0f;
  std::int32_t team = 0;
  std::int32_t owner = 0;
};

struct BulletRect2D {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

struct BulletPoint2D {
  float x = 0.0f;
  float y = 0.0f;
};

/// Team t matches when 0 <= t <= 31 and bit t of the mask is set.
bool TeamInMask2D(std::int32_t team, std::uint32_t mask);

class BulletPool2D {
 public:
  explicit BulletPool2D(std::int32_t capacity = 4096);

  /// Sizes every slot array to max(capacity, 0), all slots free; types kept.
  void Reset(std::int32_t capacity);
  /// Drops the types, then resets with the current capacity.
  void ResetAll();
  /// Frees every slot; types kept.
  void Clear();

  /// Replaces the type of the same name in place, else appends; its index.
  std::int32_t DefineType(const BulletType2D& type);
  std::int32_t FindType(const std::string& name) const;
  const BulletType2D* TypeAt(std::int32_t index) const;
  std::size_t TypeCount() const { return m_types.size(); }

  /// The new bullet's slot, or -1 when the pool is full.
  std::int32_t Spawn(const BulletSpawn2D& spawn);
  /// Ages, moves and expires the live bullets; dt <= 0 does nothing.
  void Update(float dt, const BulletRect2D& bounds, BulletPoint2D aim);
  std::int32_t CollectHits(float x, float y, float r, std::uint32_t teamMask, std::vector<std::int32_t>& out) const;
  std::int32_t CountNewGrazes(float x, float y, float r, std::uint32_t teamMask);
  void Free(std::int32_t slot);
  void RemoveTeam(std::int32_t team);

  bool IsAlive(std::int32_t slot) const;
  BulletPoint2D PositionOf(std::int32_t slot) const;
  BulletPoint2D VelocityOf(std::int32_t slot) const;
  float AngleOf(std::int32_t slot) const;
  float SpeedOf(std::int32_t slot) const;
  float AgeOf(std::int32_t slot) const;
  float RadiusOf(std::int32_t slot) const;
  std::int32_t TypeIndexOf(std::int32_t slot) const;
  std::int32_t TeamOf(std::int32_t slot) const;
  std::int32_t OwnerOf(std::int32_t slot) const;

  std::int32_t AliveCount() const { return m_alive_count; }
  std::int32_t HighWaterMark() const { return m_high_water; }
  std::uint32_t Capacity() const { return m_capacity; }

 private:
  bool ValidSlot(std::int32_t slot) const { return slot >= 0 && static_cast<std::uint32_t>(slot) < m_capacity; }
  void RefillFreeList();
  void FreeSlot(std::int32_t slot);
  void LowerHighWater();
  void Recompute(std::int32_t slot, float sideways);

  std::uint32_t m_capacity = 0;
  std::int32_t m_alive_count = 0;
  std::int32_t m_high_water = 0;
  std::vector<BulletType2D> m_types;
  std::vector<float> m_x, m_y, m_vx, m_vy, m_angle, m_speed, m_age, m_radius;
  std::vector<std::int32_t> m_type, m_team, m_owner;
  std::vector<std::uint8_t> m_alive, m_grazed;
  std::vector<std::int32_t> m_free;
};

}  // namespace torvex
