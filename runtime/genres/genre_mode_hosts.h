// The record the genre mode hosts keep of the 2D game host's calls (the
// size their game opened with, resets, begins and releases). The hosts are
// runtime/genres/rpg/game2d_rpg_host.h and
// runtime/genres/tactics/game2d_tactics_host.h.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex {
/// The host's data text source as the table loaders read it (every read
/// fails without services).
rpg::TableTextReader ServicesTableReader(IGame2DRpgServices* services);

template <class Interface>
class GenreModeHostRecord : public Interface {
 public:
  void Reset() override;
  void Begin(std::int32_t width, std::int32_t height) override;
  void ReleaseDrawing() override;
  void SetServices(IGame2DRpgServices* services) override { m_services = services; }

  IGame2DRpgServices* services() const { return m_services; }
  bool begun() const { return m_begun; }
  std::int32_t width() const { return m_width; }
  std::int32_t height() const { return m_height; }
  std::int32_t resets() const { return m_resets; }
  std::int32_t begins() const { return m_begins; }
  std::int32_t releases() const { return m_releases; }

 private:
  IGame2DRpgServices* m_services = nullptr;
  bool m_begun = false;
  std::int32_t m_width = 0, m_height = 0;
  std::int32_t m_resets = 0, m_begins = 0, m_releases = 0;
};
}  // namespace torvex
