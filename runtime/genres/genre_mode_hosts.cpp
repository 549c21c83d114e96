#include "runtime/genres/genre_mode_hosts.h"

namespace torvex {

void GenreModeHostRecord::Reset() {
  ++m_resets;
  m_begun = false;
  m_width = m_height = 0;
}

void GenreModeHostRecord::Begin(std::int32_t width, std::int32_t height) {
  ++m_begins;
  m_begun = true;
  m_width = width;
  m_height = height;
}

void GenreModeHostRecord::ReleaseDrawing() { ++m_releases; }

}  // namespace torvex
