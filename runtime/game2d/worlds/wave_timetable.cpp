#include "runtime/game2d/worlds/wave_timetable.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstdint>

namespace torvex {

namespace {

// Earlier times first; a NaN time sorts after every number, so the order
// stays a strict weak one whatever the rows hold.
bool WaveTimeBefore(const WaveEntry2D& a, const WaveEntry2D& b) {
  if (std::isnan(a.time)) return false;
  if (std::isnan(b.time)) return true;
  return a.time < b.time;
}

// The time's bits in number order: NaN after every number, both zeros
// alike, so that integer order is the order above.
std::uint32_t WaveTimeKey(float time) {
  if (std::isnan(time)) return UINT32_MAX;
  if (time == 0.0f) time = 0.0f;
  const auto bits = std::bit_cast<std::uint32_t>(time);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

}  // namespace

void WaveTimetable2D::Reset() {
  // Their memory goes too: a schedule of a million rows holds some 130 MB.
  std::vector<WaveEntry2D>().swap(m_entries);
  m_pending.clear();
  m_next = 0;
  m_time = 0.0f;
  m_stopped = false;
  ++m_revision;
}

bool WaveTimetable2D::Add(const WaveEntry2D& entry) {
  m_entries.push_back(entry);
  ++m_revision;
  if (entry.count <= kMaxRowCopies) return true;
  m_entries.back().count = kMaxRowCopies;
  return false;
}

void WaveTimetable2D::Finalize() {
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   WaveTimeBefore);
  m_pending.clear();
  Seek(std::max(m_time, 0.0f));
  ++m_revision;
}

void WaveTimetable2D::Seek(float t) {
  m_time = std::max(t, 0.0f);
  m_pending.clear();
  m_stopped = false;
  m_next = 0;
  while (m_next < m_entries.size() && m_time > m_entries[m_next].time) {
    if (m_entries[m_next].kind == WaveKind2D::End) m_stopped = true;
    ++m_next;
  }
  ++m_revision;
}

std::int32_t WaveTimetable2D::Advance(float dt, std::vector<WaveEntry2D>& out) {
  const std::size_t first = out.size();
  std::size_t room = kMaxCopiesPerAdvance;
  if (dt > 0.0f) m_time += dt;
  const float due = m_time + 0.000001f;
  while (room > 0 && !m_stopped && m_next < m_entries.size() && due >= m_entries[m_next].time) {
    const WaveEntry2D& row = m_entries[m_next++];
    WaveEntry2D copy = row;
    copy.count = 1;
    --room;
    if (row.kind == WaveKind2D::End) m_stopped = true;
    const std::int32_t n = row.kind == WaveKind2D::Spawn ? std::clamp(row.count, 1, kMaxRowCopies) : 1;
    if (n == 1) {
      out.push_back(std::move(copy));
    } else {
      out.push_back(copy);
      if (row.interval > 0.0f) {
        m_pending.push_back({copy, n - 1, row.time + row.interval});
        continue;
      }
      // All at once, as far as this call has room; the rest stay due.
      const auto now = static_cast<std::int32_t>(std::min<std::size_t>(room, static_cast<std::size_t>(n - 1)));
      out.insert(out.end(), static_cast<std::size_t>(now), copy);
      room -= static_cast<std::size_t>(now);
      if (now < n - 1) m_pending.push_back({copy, n - 1 - now, row.time});
    }
  }
  for (Repeat& repeat : m_pending) {
    while (room > 0 && repeat.remaining > 0 && due >= repeat.due) {
      out.push_back(repeat.entry);
      out.back().time = repeat.due;
      --room;
      --repeat.remaining;
      if (repeat.entry.interval > 0.0f) repeat.due += repeat.entry.interval;
    }
  }
  std::erase_if(m_pending, [](const Repeat& r) { return r.remaining < 1; });
  // Rows come out in schedule order and a burst's copies share its time:
  // only repeats due between rows need the sort. It orders keys of time
  // and place (the place keeps equal times in their order), so that each
  // copy (three strings) moves once, not at every merge pass.
  const auto begin = out.begin() + static_cast<std::ptrdiff_t>(first);
  if (!std::is_sorted(begin, out.end(), WaveTimeBefore)) {
    std::vector<std::uint64_t> keys(out.size() - first);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      keys[i] = std::uint64_t{WaveTimeKey(out[first + i].time)} << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    std::vector<WaveEntry2D> sorted;
    sorted.reserve(keys.size());
    for (const std::uint64_t key : keys) sorted.push_back(std::move(out[first + static_cast<std::uint32_t>(key)]));
    std::move(sorted.begin(), sorted.end(), begin);
  }
  return static_cast<std::int32_t>(out.size() - first);
}

bool WaveTimetable2D::IsFinished() const {
  return (m_stopped || m_next >= m_entries.size()) && m_pending.empty();
}

}  // namespace torvex
