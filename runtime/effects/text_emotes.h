// Emote tags inside message texts ("<emote=heart chara=alice>"): taken out
// of the shown text, each collected with the text in front of it, and shown
// as an emote that waits for the typewriter to reach its place.
#pragma once

#include <string>
#include <vector>

namespace torvex::emote {

struct TextEmote {
  std::string before;              ///< the text in front of the tag, earlier tags removed
  std::vector<std::string> items;  ///< the tag body split into items; the first names the emote
};

/// Removes every emote tag (opening "<emote=" in any case, body of at most
/// 400 bytes up to the next ">") and, when `tags` is given (it is emptied
/// first), collects at most 16 tags that hold an item. Malformed tags stay.
std::string ExtractEmoteTags(const std::string& text, std::vector<TextEmote>* tags);
/// Shows the tag's emote through the emote command, starting after
/// `delay_ms` or when the text is complete; a failure only logs.
void RunEmoteTextTag(const std::vector<std::string>& items, int delay_ms);

}  // namespace torvex::emote
