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
    {"battle_fx_preload", &BattleFxCommand},
    {"battle_fx", &BattleFxCommand},
    {"battle_fx_stop", &BattleFxCommand},
    {"hitstop", &BattleFxCommand},
    {"fx_shatter", &BattleFxCommand},
    {"fx_number", &BattleFxCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> BattleFxCommands() { return kBattleFxCommands; }

}  // namespace torvex
