/*
 * Takes emote tags out of message text and runs a collected tag as an emote command.
 * ExtractEmoteTags copies the text in one pass, skipping well-formed tags; RunEmoteTextTag later
 * takes the items of one tag.
 */
#include "runtime/effects/text_emotes.h"

#include "platform/text.h"
#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {
namespace {

// Must equal the length of the opener literal, because exactly this many bytes are compared with
// it.
constexpr std::size_t kTagOpenerBytes = 7;  // "<emote="
constexpr std::size_t kMaxTagBodyBytes = 400;
constexpr std::size_t kMaxTagsPerText = 16;

}  // namespace

std::string ExtractEmoteTags(const std::string& text, std::vector<TextEmote>* tags) {
  if (tags != nullptr) tags->clear();
  if (text.find('<') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && text.size() - i > kTagOpenerBytes &&
        EqualsNoCase(std::string_view(text).substr(i, kTagOpenerBytes), "<emote=")) {
      const std::size_t body = i + kTagOpenerBytes;
      // The first ">" ends the tag, even inside quotes: tags do not nest.
      const std::size_t close = text.find('>', body);
      // An unclosed or overlong tag falls through: its "<" is copied as text and the scan resumes
      // at the next byte.
      if (close != std::string::npos && close - body <= kMaxTagBodyBytes) {
        std::vector<std::string> items = TokenizeEmoteArgs(std::string_view(text).substr(body, close - body));
        // A tag without items or past the limit is not collected, yet it still disappears from the
        // text.
        if (tags != nullptr && !items.empty() && tags->size() < kMaxTagsPerText) {
          // "Hi <emote=heart>you" records "Hi " as the text before the tag and returns "Hi you".
          tags->push_back(TextEmote{out, std::move(items)});
        }
        i = close + 1;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void RunEmoteTextTag(const std::vector<std::string>& items, int delay_ms) {
  std::vector<std::string> args = items;
  // A delay of 0 or less adds no argument.
  if (delay_ms > 0) args.push_back("delay=" + std::to_string(delay_ms));
  args.push_back("from_text");
  std::string message;
  EmoteCommand("emote", args, &message);
  // A failing tag never stops the line; its reason goes to the log.
  if (EmoteHost* host = EmoteRegistry::Instance().host) host->Log("[漫符] 本文のタグ: " + message);
}

}  // namespace torvex::emote
