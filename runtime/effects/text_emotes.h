// Emote tags inside message texts ("<emote=...>"): taken out of the shown
// text and started when the typewriter reaches their place.
#pragma once

#include <string>
#include <vector>

namespace torvex {

struct TextEmote {
  std::string before;  ///< the display text before the tag
  std::string args;    ///< the tag body after "="
};

/// Removes every emote tag (opening "<emote=" in any case, body of at most
/// 400 bytes up to the next ">") and lists at most 16 of them.
std::string ParseTextEmotes(const std::string& text, std::vector<TextEmote>* emotes);
/// Starts the emote of the tag arguments after `delay_ms`.
void StartEmoteDelayed(const std::string& args, int delay_ms);

}  // namespace torvex
