// The emote scenario commands: emote, emote_clear, emote_def and
// emote_anchor. The Emote script object and the emote tags of message texts
// run the same commands, so every show and clear request answers alike.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex::emote {

class EmoteDefStore;

/// True exactly for the four lower-case command names.
bool IsEmoteCommand(std::string_view name);
/// Runs one command on its argument texts; `message` receives the answer
/// text ("emote ok: ...", "emote_clear ok (n)", ...).
bool EmoteCommand(std::string_view name, const std::vector<std::string>& args, std::string* message);
/// "key x y w h": the four numbers truncated toward zero go to the store's
/// anchor rectangle of the key (kept, removed or ignored as the store
/// decides); false with fewer than five texts or a number it cannot read.
bool SetAnchorRectFromTexts(EmoteDefStore* store, const std::vector<std::string>& texts);

}  // namespace torvex::emote
