// The message command and the fallback that shows a stray line of story
// text. The message window is not built yet: both check their arguments,
// log the first use and answer as if the line had been shown and advanced.
#include <array>

#include "runtime/core/stand_in_log.h"
#include "runtime/scenario/scenario_commands.h"

namespace torvex {
namespace {

bool MessageCommand(CommandContext& ctx) {
  if (ctx.ArgCount() == 0) return ctx.Reply(false, "message requires 1 argument");
  LogStandInOnce("シナリオ命令 message");
  return ctx.Reply(true, "message: " + ApplyTextFilters(ctx.Arg(0)));
}

constexpr std::array<ScenarioCommandEntry, 1> kMessageCommands = {{
    {"message", &MessageCommand},
}};

}  // namespace

bool ShowTextLine(CommandContext& ctx) {
  std::string text = ctx.call.method;
  for (const ScriptArg& arg : ctx.call.args) text += " " + arg.text;
  LogStandInOnce("シナリオ命令 message");
  return ctx.Reply(true, "message: " + ApplyTextFilters(text));
}

std::span<const ScenarioCommandEntry> MessageCommands() { return kMessageCommands; }

}  // namespace torvex
