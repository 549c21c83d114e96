/*
 * Keeps sparks in parallel arrays where one slot number addresses the same spark in each. Burst
 * takes slots from the free list and fills them; Update ages and moves the live ones and gives
 * expired slots back. Both maintain the high-water mark, one past the highest live slot once
 * Update has trimmed it, so loops need not cross the whole capacity. Reset drops every spark and
 * rebuilds all of this state.
 */
#include "runtime/game2d/worlds/spark_pool.h"

#include <algorithm>
#include <cmath>

namespace torvex {

SparkPool2D::SparkPool2D(std::int32_t capacity) { Reset(capacity); }

void SparkPool2D::Reset(std::int32_t capacity) {
  m_capacity = static_cast<std::uint32_t>(std::max(capacity, 0));
  for (auto* v : {&m_x, &m_y, &m_vx, &m_vy, &m_life_left, &m_life_total, &m_size}) v->assign(m_capacity, 0.0f);
  m_picture.assign(m_capacity, 0);
  m_colour.assign(m_capacity, 0xFFFFFFFFu);
  m_additive.assign(m_capacity, 0);
  m_alive.assign(m_capacity, 0);
  m_alive_count = 0;
  m_high_water = 0;
  m_free.clear();
  m_free.reserve(m_capacity);
  // Pushed from high to low so that the back of the list is slot 0: a capacity of 3 gives 2, 1, 0.
  // Low slots go out first, which keeps the high-water mark small.
  for (std::uint32_t i = m_capacity; i > 0; --i) m_free.push_back(static_cast<std::int32_t>(i - 1));
}

void SparkPool2D::Burst(const SparkBurst2D& burst, Pcg32& generator) {
  // Checked before any draw, so a refused burst leaves the generator where it was.
  for (float f : {burst.x, burst.y, burst.speedMin, burst.speedMax, burst.life, burst.size}) {
    if (!std::isfinite(f)) return;
  }
  // A maximum below the minimum collapses the range, and all sparks fly at speedMin.
  const float top = std::max(burst.speedMin, burst.speedMax);
  for (std::int32_t n = 0; n < burst.count && !m_free.empty(); ++n) {
    const std::int32_t s = m_free.back();
    m_free.pop_back();
    const float u1 = generator.NextUniform();
    const float u2 = generator.NextUniform();
    const float u3 = generator.NextUniform();
    const float a = u1 * 360.0f * 0.017453292f;
    const float v = burst.speedMin + u2 * (top - burst.speedMin);
    // With a life of 0.6 a draw of 0 gives 0.45 and a draw of 0.5 gives 0.525. The floor of 0.01
    // keeps the divisor in LifeFraction above zero.
    const float life = std::max(0.01f, (0.75f + 0.25f * u3) * burst.life);
    m_x[s] = burst.x;
    m_y[s] = burst.y;
    m_vx[s] = std::cos(a) * v;
    m_vy[s] = std::sin(a) * v;
    m_life_left[s] = life;
    m_life_total[s] = life;
    m_size[s] = burst.size;
    m_picture[s] = burst.picture;
    m_colour[s] = burst.colour;
    m_additive[s] = burst.additive != 0 ? 1 : 0;
    m_alive[s] = 1;
    ++m_alive_count;
    m_high_water = std::max(m_high_water, s + 1);
  }
}

void SparkPool2D::Update(float dt) {
  // Written as a negation so that NaN is turned away too.
  if (!(dt > 0.0f)) return;
  // Linear drag: a dt of 0.1 leaves 0.86 of the velocity. The floor at 0 stops a long step from
  // reversing the motion.
  const float k = std::max(0.0f, 1.0f - 1.4f * dt);
  for (std::int32_t i = 0; i < m_high_water; ++i) {
    if (m_alive[i] == 0) continue;
    m_life_left[i] -= dt;
    if (m_life_left[i] <= 0.0f) {
      m_alive[i] = 0;
      --m_alive_count;
      m_free.push_back(i);
      continue;
    }
    m_x[i] += m_vx[i] * dt;
    m_y[i] += m_vy[i] * dt;
    m_vx[i] *= k;
    m_vy[i] *= k;
  }
  while (m_high_water > 0 && m_alive[m_high_water - 1] == 0) --m_high_water;
}

bool SparkPool2D::IsAlive(std::int32_t slot) const { return ValidSlot(slot) && m_alive[slot] != 0; }
// A slot inside the capacity answers even when its spark is dead, with the values last stored
// there; IsAlive tells the two apart.
BulletPoint2D SparkPool2D::PositionOf(std::int32_t slot) const {
  return ValidSlot(slot) ? BulletPoint2D{m_x[slot], m_y[slot]} : BulletPoint2D{};
}
BulletPoint2D SparkPool2D::VelocityOf(std::int32_t slot) const {
  return ValidSlot(slot) ? BulletPoint2D{m_vx[slot], m_vy[slot]} : BulletPoint2D{};
}
float SparkPool2D::SizeOf(std::int32_t slot) const { return ValidSlot(slot) ? m_size[slot] : 0.0f; }
float SparkPool2D::LifeFraction(std::int32_t slot) const {
  if (!IsAlive(slot) || m_life_total[slot] <= 0.0f) return 0.0f;
  return std::clamp(m_life_left[slot] / m_life_total[slot], 0.0f, 1.0f);
}
float SparkPool2D::LifeTotalOf(std::int32_t slot) const { return ValidSlot(slot) ? m_life_total[slot] : 0.0f; }
std::uint32_t SparkPool2D::ColourOf(std::int32_t slot) const { return ValidSlot(slot) ? m_colour[slot] : 0xFFFFFFFFu; }
bool SparkPool2D::IsAdditive(std::int32_t slot) const { return ValidSlot(slot) && m_additive[slot] != 0; }
std::uint32_t SparkPool2D::PictureOf(std::int32_t slot) const { return ValidSlot(slot) ? m_picture[slot] : 0; }

}  // namespace torvex
