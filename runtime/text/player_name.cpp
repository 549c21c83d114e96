/*
 * Holds player-chosen and default character names under short keys and swaps the "<name=key>" tags
 * in a text for them. Writes pass the key check and the UTF-8 cleaner into one shared record;
 * reads look at the set names first and then at the defaults. Expansion and the reverse lookup use
 * that same record, so they follow the latest change.
 */
#include "runtime/text/player_name.h"

#include <algorithm>

namespace torvex {
namespace {

constexpr std::size_t kNameLimit = 64;

bool IsBlankAt(std::string_view s, std::size_t pos, std::size_t* length) {
  if (pos < s.size() && s[pos] == ' ') {
    *length = 1;
    return true;
  }
  // Needs pos <= s.size(), since the unsigned subtraction would wrap otherwise.
  if (s.size() - pos >= 3 && s.substr(pos, 3) == "\xE3\x80\x80") {
    *length = 3;
    return true;
  }
  return false;
}

std::string TrimBlanks(std::string_view s) {
  std::size_t n = 0;
  while (IsBlankAt(s, 0, &n)) s.remove_prefix(n);
  while (!s.empty()) {
    if (s.back() == ' ') {
      s.remove_suffix(1);
    } else if (s.size() >= 3 && s.substr(s.size() - 3) == "\xE3\x80\x80") {
      s.remove_suffix(3);
    } else {
      break;
    }
  }
  return std::string(s);
}

}  // namespace

PlayerName& GetPlayerName() {
  static PlayerName* s_names = new PlayerName();  // never destroyed
  return *s_names;
}

void PlayerName::ResetForTest() { *this = PlayerName(); }

void PlayerName::Set(const std::string& key, const std::string& name) {
  if (!IsPlayerNameKey(key)) return;
  std::string clean = CleanPlayerName(name, kNameLimit);
  PlayerName& p = GetPlayerName();
  if (clean.empty()) {
    p.names.erase(key);
  } else {
    p.names[key] = std::move(clean);
  }
}

void PlayerName::SetDefault(const std::string& key, const std::string& name) {
  if (!IsPlayerNameKey(key)) return;
  GetPlayerName().defaultNames[key] = CleanPlayerName(name, kNameLimit);
}

std::string PlayerName::Get(const std::string& key) {
  const PlayerName& p = GetPlayerName();
  if (auto it = p.names.find(key); it != p.names.end()) return it->second;
  if (auto it = p.defaultNames.find(key); it != p.defaultNames.end()) return it->second;
  return {};
}

void PlayerName::RestoreNames(const std::map<std::string, std::string>& table) {
  PlayerName& p = GetPlayerName();
  // Clearing comes first, so `table` must not be the names map itself; the defaults stay as they
  // are.
  p.names.clear();
  for (const auto& [key, name] : table) {
    // Counts stored names, so skipped entries use up no room; of 70 valid ones the first 64 in key
    // order stay.
    if (p.names.size() >= kMaxRestoredNames) break;
    if (!IsPlayerNameKey(key)) continue;
    std::string clean = CleanPlayerName(name, kNameLimit);
    if (!clean.empty()) p.names[key] = std::move(clean);
  }
}

bool IsPlayerNameKey(std::string_view key) {
  if (key.empty() || key.size() > 32) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string CleanPlayerName(std::string_view text, int limit) {
  // A limit of zero or less still lets one character through.
  const int n = std::max(limit, 1);
  std::string out;
  int copied = 0;
  std::size_t i = 0;
  while (i < text.size() && copied < n) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    } else if (lead >= 0x80) {
      ++i;  // a continuation byte where a character should start
      continue;
    }
    // A sequence cut off by the end of the text stops the loop, which keeps text[i + k] below in
    // range.
    if (length > text.size() - i) break;
    if (length > 1) {
      bool ok = true;
      for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        ok = ok && c >= 0x80 && c <= 0xBF;
      }
      if (!ok) {
        // Only the lead byte is dropped and the next one is looked at afresh: E3 41 42 comes out
        // as "AB".
        ++i;
        continue;
      }
    } else if (lead < 0x20 || lead == '<' || lead == '>' || lead == 0x7F) {
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
    ++copied;
  }
  // Trimming follows the count, so leading blanks use up the limit: "  Ann" with limit 3 copies "
  // A" and returns "A".
  return TrimBlanks(out);
}

std::string ExpandPlayerNames(std::string_view text) {
  constexpr std::string_view kOpen = "<name=";
  if (text.size() <= 5 || text.find(kOpen) == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, kOpen.size(), kOpen) == 0 && i + kOpen.size() < text.size()) {
      const std::size_t key_start = i + kOpen.size();
      const std::size_t close = text.find('>', key_start);
      if (close != std::string_view::npos && close - key_start <= 32) {
        const std::string key(text.substr(key_start, close - key_start));
        if (IsPlayerNameKey(key)) out += PlayerName::Get(key);
        // A closed tag with a malformed or unknown key vanishes; without a '>' within reach the
        // '<' is copied as plain text. Inserted names aren't scanned again.
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

std::string FindPlayerNameKey(std::string_view displayed) {
  if (displayed.empty()) return {};
  const PlayerName& p = GetPlayerName();
  for (const auto& [key, name] : p.names) {
    if (name == displayed) return "<name=" + key + ">";
  }
  for (const auto& [key, name] : p.defaultNames) {
    // A default counts only while its key has no set name, as in Get; otherwise the tag would
    // expand to another name than `displayed`.
    if (name == displayed && !p.names.contains(key)) return "<name=" + key + ">";
  }
  return {};
}

}  // namespace torvex
