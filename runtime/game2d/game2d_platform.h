// The platform the 2D game host plays on: its sound-effect player and the
// platform object that hands it to the host. The 2D modes themselves are
// not built yet; what is here is the wiring they start from. Main thread
// only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace torvex {

/// The 2D games' sound-effect player: effect names the game gave short
/// aliases, and the length of each effect in milliseconds.
class Game2DSePlayerWin final {
 public:
  std::map<std::string, std::string> aliases;
  std::map<std::string, std::int32_t> lengthsMs;
};

/// What the 2D game host needs of the platform.
class IGame2DPlatform {
 public:
  virtual ~IGame2DPlatform() = default;
  /// The sound-effect player of this platform; null when it has none.
  virtual Game2DSePlayerWin* SePlayer() = 0;
};

/// The engine's platform for the 2D games.
class Game2DPlatformWin final : public IGame2DPlatform {
 public:
  Game2DSePlayerWin* SePlayer() override;
};

/// Makes the process-wide sound-effect player on the first call (empty
/// tables) and hands the process-wide platform to the 2D game host on
/// every call.
void InstallGame2DPlatform();

}  // namespace torvex
