// The system script engine's side of the 2D game host: data texts through
// the script file lookup and settings through the configuration variables,
// the system save and the author's defaults. One instance each per process.
#pragma once

#include <cstdint>

#include "runtime/game2d/game2d_system_access.h"

namespace torvex {

namespace Game2DSystemHooks {

class TextSource final : public game2d::IDataTextSource {
 public:
  bool ReadText(const std::string& name, std::string& text) override;
  bool ReadTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text, bool& too_large) override;
  std::string PlacesOf(const std::string& name) override;
};

/// Variables first, then the saved GameConfig list, then the author's
/// defaults; a write of a `config.g2d.persist.` name is saved at once.
class ConfigAccess final : public game2d::IGame2DConfigAccess {
 public:
  bool GetInt(const std::string& name, std::int32_t& value) override;
  void SetInt(const std::string& name, std::int32_t value) override;
};

TextSource& GetTextSource();
ConfigAccess& GetConfigAccess();

}  // namespace Game2DSystemHooks

/// The 2D developer features (record, replay, overlay, profiler) are allowed
/// exactly outside a distribution build.
bool Game2DDeveloperToolsAllowed();

/// The test switch TORVEX_IC_TEST_WALL_SHIFT_S: seconds (an optional sign,
/// then digits only, at most one year either way) by which the idle genre's
/// wall clock is shifted; 0 when unset, malformed, out of range or ignored.
/// A shift that is taken is announced in the 2D log.
std::int64_t ReadIdleWallShiftTestSwitch();

/// Done for every interpreter the full language builds, before any 2D game
/// is played: hands the 2D game host its data text source, configuration
/// access, platform and the RPG and tactics hosts, hands the 2D script
/// registry its RPG, tactics and genre families (once) and gives the idle genre its wall-clock
/// shift. What it installs is process-wide and is simply installed again.
void InstallGame2DHostHooks();
/// The RPG, tactics and genre plug-in families and the two modes' begin and
/// forward handlers, installed into the 2D script registry.
void InstallGame2DScriptFamilies();

}  // namespace torvex
