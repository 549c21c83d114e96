// The emote commands: emote, emote_clear, emote_def and emote_anchor, run by
// the emote family on their argument texts.
#include <array>
#include <string>
#include <vector>

#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

bool EmoteFamilyCommand(CommandContext& ctx) {
  std::vector<std::string> args;
  args.reserve(ctx.ArgCount());
  for (std::size_t i = 0; i < ctx.ArgCount(); ++i) args.push_back(ctx.Arg(i));
  std::string message;
  const bool ok = emote::EmoteCommand(ctx.name, args, &message);
  return ctx.Reply(ok, message);
}

constexpr std::array<ScenarioCommandEntry, 4> kEmoteCommands = {{
    {"emote", &EmoteFamilyCommand},
    {"emote_clear", &EmoteFamilyCommand},
    {"emote_def", &EmoteFamilyCommand},
    {"emote_anchor", &EmoteFamilyCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> EmoteCommands() { return kEmoteCommands; }

}  // namespace torvex
