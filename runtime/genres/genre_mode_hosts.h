// The RPG and tactics mode hosts as the 2D game host opens and closes their
// games. Neither mode has a map, a party or a battle yet: each keeps the
// size its game opened with and counts the host's calls.
#pragma once

#include <cstdint>

#include "runtime/game2d/host/game2d_host.h"

namespace torvex {

class GenreModeHostRecord : public IGame2DGenreModeHost {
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

class RpgModeHost final : public GenreModeHostRecord {};
class TacticsModeHost final : public GenreModeHostRecord {};

}  // namespace torvex
