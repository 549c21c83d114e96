// The battle effect commands: battle_fx_preload, battle_fx, battle_fx_stop,
// hitstop, fx_shatter and fx_number, run with this engine as their host.
#include <array>
#include <string>
#include <vector>

#include "runtime/core/debug_log.h"
#include "runtime/effects/battle/battle_fx_commands.h"
#include "runtime/scenario/battle_fx_host.h"
#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

constexpr std::size_t kLoggedMessageBytes = 300;

bool BattleFxCommand(CommandContext& ctx) {
  std::vector<std::string> args;
  args.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) args.push_back(ctx.Arg(i));
  ScenarioBattleFxHost host(&ctx.engine);
  std::string message;
  const bool ok = battle::HandleBattleFxCommand(ctx.name, args, &host, message);
  DebugLog("[battlefx] " + message.substr(0, kLoggedMessageBytes) + "\n");
  return ctx.Reply(ok, message);
}

constexpr std::array<ScenarioCommandEntry, 6> kBattleFxCommands = {{
    // args: name: text, or "all"; answer: the effect's report; does: reads the preset's pictures (or every preset's)
    //   ahead of their use
    {"battle_fx_preload", &BattleFxCommand},
    // args: name: text, then the preset's arguments; answer: the effect's report; does: plays the battle effect preset
    //   of that name
    {"battle_fx", &BattleFxCommand},
    // args: none; answer: "battle_fx_stop ok"; does: stops every battle effect
    {"battle_fx_stop", &BattleFxCommand},
    // args: ms: int = 80; answer: "hitstop <ms>", or "hitstop skipped"; does: freezes the picture for a moment, as a
    //   hit lands
    {"hitstop", &BattleFxCommand},
    // args: id: text, x: int = 640, y: int = 360, pieces: int = 10, seed: int = 1, color: text = none, ms: int = 1100,
    //   mode: text = none; answer: the effect's report; does: breaks the screen into pieces that fly apart. Unlike
    //   the fx_ items', its colours of six digits are opaque (#RRGGBB); eight are #AARRGGBB
    {"fx_shatter", &BattleFxCommand},
    // args: id: text, x: int = 640, y: int = 360, text: text, size: int = 56, color: text = none, ms: int = 900, edge:
    //   text = none; answer: the effect's report; does: shows a popping number (damage, healing) at x, y for the time.
    //   Unlike the fx_ items', its colours of six digits are opaque (#RRGGBB); eight are #AARRGGBB
    {"fx_number", &BattleFxCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> BattleFxCommands() { return kBattleFxCommands; }

}  // namespace torvex
