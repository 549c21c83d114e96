#include "runtime/genres/genre_mode_hosts.h"

#include "runtime/game2d/game2d_log.h"


namespace torvex {

rpg::TableTextReader ServicesTableReader(IGame2DRpgServices* services) {
  // A table file past the size cap is refused unread, with its line; the
  // database then counts that table as one it could not read.
  return [services](const std::string& path, std::string* text) {
    if (services == nullptr) return false;
    std::string error;
    if (services->ReadTableText(path, *text, &error)) return true;
    if (!error.empty()) Game2DLog(error);
    return false;
  };
}

template <class Interface>
void GenreModeHostRecord<Interface>::Reset() {
  ++m_resets;
  m_begun = false;
  m_width = m_height = 0;
}

template <class Interface>
void GenreModeHostRecord<Interface>::Begin(std::int32_t width, std::int32_t height) {
  ++m_begins;
  m_begun = true;
  m_width = width;
  m_height = height;
}

template <class Interface>
void GenreModeHostRecord<Interface>::ReleaseDrawing() {
  ++m_releases;
}

template class GenreModeHostRecord<IGame2DRpgModeHost>;
template class GenreModeHostRecord<IGame2DTacticsModeHost>;

}  // namespace torvex
