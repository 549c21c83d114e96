// Short-lived sparks of hits, explosions and pickups: a fixed-capacity pool
// of parallel slot arrays with a free list, filled by named bursts.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/bullet_pool.h"

namespace torvex {

struct SparkBurst2D {
  float x = 0.0f;
  float y = 0.0f;
  std::int32_t count = 16;
  float speedMin = 60.0f;
  float speedMax = 240.0f;
  float life = 0.6f;
  std::uint32_t picture = 0;
  std::uint32_t additive = 1;
  std::uint32_t colour = 0xFFFFFFFFu;
  float size = 8.0f;
};

class SparkPool2D {
 public:
  explicit SparkPool2D(std::int32_t capacity = 2048);

  void Reset(std::int32_t capacity);
  /// Places up to count sparks, three generator draws each, stopping when
  /// the pool is full. A burst with a NaN or infinite number places none.
  void Burst(const SparkBurst2D& burst, Pcg32& generator);
  /// Ages, moves and slows the live sparks; dt <= 0 does nothing.
  void Update(float dt);

  bool IsAlive(std::int32_t slot) const;
  BulletPoint2D PositionOf(std::int32_t slot) const;
  BulletPoint2D VelocityOf(std::int32_t slot) const;
  float SizeOf(std::int32_t slot) const;
  float LifeFraction(std::int32_t slot) const;
  float LifeTotalOf(std::int32_t slot) const;
  std::uint32_t ColourOf(std::int32_t slot) const;
  bool IsAdditive(std::int32_t slot) const;
  std::uint32_t PictureOf(std::int32_t slot) const;

  std::int32_t AliveCount() const { return m_alive_count; }
  std::int32_t HighWaterMark() const { return m_high_water; }
  std::uint32_t Capacity() const { return m_capacity; }

 private:
  bool ValidSlot(std::int32_t slot) const { return slot >= 0 && static_cast<std::uint32_t>(slot) < m_capacity; }

  std::uint32_t m_capacity = 0;
  std::int32_t m_alive_count = 0;
  std::int32_t m_high_water = 0;
  std::vector<float> m_x, m_y, m_vx, m_vy, m_life_left, m_life_total, m_size;
  std::vector<std::uint32_t> m_picture, m_colour;
  std::vector<std::uint8_t> m_additive, m_alive;
  std::vector<std::int32_t> m_free;
};

}  // namespace torvex
