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
    // args: name: text, id: text = none, chara: text = none, x: real = none, y: real = none, delay: int = 0, a
    //   defined emote's key=value = none, "silent" = none, "from_text" = none; answer: "emote ok: <name> (<kind>)", or
    //   "emote skipped (skip): <name>" while skipping; does: shows the defined emote (a mark, a picture or a shape)
    //   over the character or at the place, after the delay in ms; the keys override the definition for this showing
    {"emote", &EmoteFamilyCommand},
    // args: "all" = none, chara=name: text = none, id: text = none; answer: "emote_clear ok (<n>)"; does: takes away
    //   the shown emotes of that id or character, or all of them, and says how many went
    {"emote_clear", &EmoteFamilyCommand},
    // args: name: text, key=value items: text = none; answer: "emote_def ok: <name>"; does: defines (or redefines)
    //   an emote; a built-in shape's name, or shape=<shape>, starts it from that shape and the other keys change it
    {"emote_def", &EmoteFamilyCommand},
    // args: folder: text, x: int, y: int, w: int, h: int; answer: "emote_anchor ok: <folder>"; does: sets the
    //   rectangle of a character's pictures (from that folder) over which its emotes are placed
    {"emote_anchor", &EmoteFamilyCommand},
}};

}  // namespace

std::span<const ScenarioCommandEntry> EmoteCommands() { return kEmoteCommands; }

}  // namespace torvex
