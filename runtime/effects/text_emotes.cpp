#include "runtime/effects/text_emotes.h"

#include "platform/text.h"
#include "runtime/core/stand_in_log.h"

namespace torvex {

std::string ParseTextEmotes(const std::string& text, std::vector<TextEmote>* emotes) {
  const std::size_t first = text.find('<');
  if (first == std::string::npos || first + 1 >= text.size()) return text;
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && text.size() - i >= 7 && EqualsNoCase(std::string_view(text).substr(i, 7), "<emote=")) {
      const std::size_t close = text.find('>', i + 7);
      if (close != std::string::npos && close - (i + 7) <= 400) {
        if (emotes != nullptr && emotes->size() < 16) emotes->push_back(TextEmote{out, text.substr(i + 7, close - i - 7)});
        i = close + 1;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void StartEmoteDelayed(const std::string& /*args*/, int /*delay_ms*/) { LogStandInOnce("StartEmoteDelayed"); }

}  // namespace torvex
