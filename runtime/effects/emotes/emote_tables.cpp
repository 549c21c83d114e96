#include "runtime/effects/emotes/emote_tables.h"

#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {
namespace {

constexpr std::size_t kMaxRowBytes = 2048;
constexpr std::size_t kLoggedRowBytes = 120;

bool IsCommentRow(std::string_view line) {
  return line.starts_with(";") || line.starts_with("#") || line.starts_with("//");
}

// @anchor key x y w h reads as the emote_anchor command does: four numbers
// truncated toward zero; tokens after the sixth are ignored.
bool ReadAnchorRow(EmoteDefStore* store, const std::vector<std::string>& tokens) {
  return SetAnchorRectFromTexts(store, std::vector<std::string>(tokens.begin() + 1, tokens.end()));
}

}  // namespace

// table  := "[emote_table]" row* ( "[end_emote_table]" | end of text )
// row    := "@anchor" key x y w h | name item*
// Lines are trimmed; empty, comment and over-long lines are no rows.
int ReadEmoteTables(EmoteDefStore* store, std::string_view text) {
  int accepted = 0;
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    std::string_view raw = text.substr(start, stop - start);
    start = stop + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
    const std::string line = TrimAscii(raw);
    const std::string lower = AsciiToLower(line);
    if (!inside) {
      inside = lower == "[emote_table]";
      continue;
    }
    if (lower == "[end_emote_table]") {
      inside = false;
      continue;
    }
    if (line.empty() || IsCommentRow(line) || line.size() > kMaxRowBytes) continue;
    const std::vector<std::string> tokens = TokenizeEmoteArgs(line);
    if (tokens.empty()) continue;
    if (AsciiToLower(tokens[0]) == "@anchor") {
      if (ReadAnchorRow(store, tokens)) ++accepted;
      continue;
    }
    const std::vector<std::string> items(tokens.begin() + 1, tokens.end());
    std::string error;
    if (DefineEmote(store, tokens[0], items, &error)) {
      ++accepted;
    } else if (EmoteHost* host = EmoteRegistry::Instance().host) {
      host->Log("[漫符] 表の行を読めない: " + line.substr(0, kLoggedRowBytes) + " (" + error + ")");
    }
  }
  return accepted;
}

}  // namespace torvex::emote
