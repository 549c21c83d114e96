#include "runtime/genres/genre_mode_hosts.h"



namespace torvex {

rpg::TableTextReader ServicesTableReader(IGame2DRpgServices* services) {
  // A table file past the size cap is refused unread, with its refusal: the
  // database tells it as the reason it could not read that table.
  return [services](const std::string& path, std::string* text, std::string* error) {
    error->clear();
    return services != nullptr && services->ReadTableText(path, *text, error);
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
