// The battle effect runner: plays one preset line by line on the calling
// (main) thread. Waits, quakes, shakes, flashes and hit-stops run here; every
// other line goes to the host as scenario commands. StopBattleFx ends what
// battle effects may have left running.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/battle_fx_host.h"
#include "runtime/effects/screen_effects.h"

namespace torvex::battle {

/// Plays the preset `name` with the call's arguments through `host`.
/// `message` receives "battle_fx ok: name (n lines, slowest t ms: line) "
/// followed by the fragments of failed delegated lines (the answer stays
/// true), or the reason of a refusal (false): unknown name, no host, a run
/// already in progress. While effects are skipped only presets with
/// always=1 run, and then only their lines that neither take time nor show
/// or sound anything.
bool RunBattleFx(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                 std::string& message);
/// Scene fast-forward, skip mode or the player's animations turned off.
bool IsBattleFxSkipping();
/// Words split at spaces and tabs; a word opening with a double quote runs
/// to the next one (both dropped).
std::vector<std::string> TokenizeFxLine(std::string_view line);
/// Ends a hit-stop, the screen shatter, every shape item, the screen shake
/// and lets the battle-effect particle slots (names beginning "bfx") fade.
void StopBattleFx();
/// The next screen shake's axis (0 both, 1 horizontal, 2 vertical) and
/// decay (0 linear, 1 none, 2 fast; other values count as 0), then the
/// shake: ms kept in 0..10000, power in 0..200.
void BattleFxQuake(int axis, int decay, int ms, int power);
/// Above 0 while a run or a preload is in progress.
int BattleFxRunDepth();
/// Raises BattleFxRunDepth for its lifetime: a run or a preload holds one,
/// so the depth drops again however it ends (an exception out of a
/// delegated line included).
class BattleFxDepthScope final {
 public:
  BattleFxDepthScope();
  ~BattleFxDepthScope();
  BattleFxDepthScope(const BattleFxDepthScope&) = delete;
  BattleFxDepthScope& operator=(const BattleFxDepthScope&) = delete;
};

/// The effect services the runner calls; tests replace them.
struct BattleFxServices {
  std::function<void(int axis, int decay)> quakeStyle;
  std::function<void(int ms, int power)> quake;
  std::function<void(int ms, int red, int green, int blue)> flash;
  std::function<void()> clearShatter;
  std::function<void()> clearShapes;
  /// The definition name loaded in a particle slot, and its fade-out.
  std::function<std::string(int slot)> particleName;
  std::function<void(int slot, int fadeMs)> stopParticles;
  /// One shape item or item operation ("FxTri", "FxSetAnim", ...) with its
  /// numbers by position and its text.
  std::function<void(const std::string& op, const std::string& id, const std::vector<double>& values,
                     const std::string& text)>
      shape;
  /// Sound preloading and the shape cache's figures, for the preload.
  std::function<void(const std::string& name)> preloadSe;
  std::function<FxShapeCacheStats()> shapeCacheStats;
};
/// Empty members restore the engine's own services.
void SetBattleFxServicesForTesting(BattleFxServices services);

/// The services in force (members may be empty: the engine's own).
const BattleFxServices& CurrentBattleFxServices();

/// Hands one shape item or item operation to the FX shapes.
void EmitFxShape(const std::string& op, const std::string& id, const std::vector<double>& values,
                 const std::string& text = {});

}  // namespace torvex::battle
