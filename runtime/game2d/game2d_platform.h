// The platform the 2D game host plays on: its sound-effect player and the
// frame drivers of its runs. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace torvex {

class IGame2DFrameDriver;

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
  /// A frame driver for a run or a key capture; null when none can be made.
  virtual std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() = 0;
};

/// The engine's platform for the 2D games.
class Game2DPlatformWin final : public IGame2DPlatform {
 public:
  Game2DSePlayerWin* SePlayer() override;
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override;
};

/// The process-wide platform; its sound-effect player is made on the first
/// call (empty tables) and kept, so the tables a game fills survive.
Game2DPlatformWin& GetGame2DPlatform();

}  // namespace torvex
