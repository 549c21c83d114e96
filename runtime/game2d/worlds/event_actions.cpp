/*
 * Turns lines of action text into EventAction records and decodes the two values that need further
 * work afterwards: amounts and sound arguments. ParseEventActionList cuts the text at semicolons,
 * splits each piece into words and passes them to ParseEventAction, which picks a branch by the
 * first word and checks count and values. Good pieces are collected aside and appended to the
 * event's list at the end, so bad neighbours don't block them. Sound arguments travel inside the
 * action's text, joined by tabs, and SplitSoundArgs takes them apart again, so both must agree on
 * that layout.
 */
#include "runtime/game2d/worlds/event_actions.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/worlds/text_words.h"

namespace torvex {
namespace {

// Tile number 0..65535 (checked after each digit), then at most one H and
// one V flag in either order, any case.
bool ParseTileWord(const std::string& word, std::uint32_t& value) {
  std::size_t i = 0;
  std::uint32_t number = 0;
  while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
    number = number * 10 + static_cast<std::uint32_t>(word[i] - '0');
    // Checking after each digit also keeps the sum from overflowing: it can reach 655359 at most
    // before the refusal.
    if (number > 65535) return false;
    ++i;
  }
  if (i == 0) return false;
  bool flip_h = false;
  bool flip_v = false;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if ((c == 'h' || c == 'H') && !flip_h) {
      flip_h = true;
    } else if ((c == 'v' || c == 'V') && !flip_v) {
      flip_v = true;
    } else {
      // A repeated flag lands here too, since its branch needs the flag still unset: "12hv"
      // passes, "12hh" doesn't. On refusal `value` is left as it was.
      return false;
    }
  }
  value = number | (flip_h ? kEventTileFlipH : 0u) | (flip_v ? kEventTileFlipV : 0u);
  return true;
}

bool ParseTileCell(const std::string& word, float& value) {
  std::int32_t cell = 0;
  if (!ParseIntText(word, cell) || cell < 0) return false;
  value = static_cast<float>(cell);
  return true;
}

// A number when the word is present, else the default.
bool NumberOr(const std::vector<std::string>& words, std::size_t at, float fallback, float& value) {
  if (at >= words.size()) {
    value = fallback;
    return true;
  }
  return ParseNumberText(words[at], value);
}

// Needs at least one word, as words[0] is read unchecked. A false return can leave the action half
// filled (kind and text are set before the numbers are checked), so the caller must discard it.
bool ParseEventAction(const std::vector<std::string>& words, EventAction& action) {
  const std::size_t n = words.size();
  const std::string word = AsciiToLower(words[0]);
  if (word == "score") {
    action.kind = kEventScore;
    return n == 2 && ParseNumberText(words[1], action.valueA);
  }
  if (word == "drop" || word == "flag" || word == "add") {
    action.kind = word == "drop" ? kEventDrop : word == "flag" ? kEventFlag : kEventAdd;
    // The amount is optional: "drop coin" gives valueA 1, "drop coin 0.5" gives 0.5. A third word
    // that isn't a number refuses the action.
    if (n != 2 && n != 3) return false;
    action.text = words[1];
    return NumberOr(words, 2, 1.0f, action.valueA);
  }
  if (word == "sound" || word == "se") {
    action.kind = kEventSound;
    if (n < 2 || n > 4) return false;
    action.text = words[1];
    // Without a tab in the text, SplitSoundArgs reports volume 1 and pan 0 with both flags off, so
    // "no volume given" stays distinguishable from a given one.
    if (n == 2) return true;
    if (!ParseNumberText(words[2], action.valueA) || !NumberOr(words, 3, 0.0f, action.valueB)) {
      return false;
    }
    // The words are kept as written: "sound hit 0.5 -1" stores hit, 0.5 and -1 with tabs between
    // them, besides the parsed valueA and valueB.
    action.text += '\t' + words[2];
    if (n == 4) action.text += '\t' + words[3];
    return true;
  }
  if (word == "particle") {
    action.kind = kEventParticle;
    if (n > 2) return false;
    if (n == 2) action.text = words[1];
    return true;
  }
  if (word == "shake") {
    action.kind = kEventShake;
    return n <= 3 && NumberOr(words, 1, 300.0f, action.valueA) &&
           NumberOr(words, 2, 8.0f, action.valueB);
  }
  if (word == "timeline" || word == "checkpoint") {
    action.kind = word == "timeline" ? kEventTimeline : kEventCheckpoint;
    if (n != 2) return false;
    action.text = words[1];
    return true;
  }
  if (word == "return") {
    action.kind = kEventReturn;
    return n == 1;
  }
  if (word == "heal") {
    action.kind = kEventHeal;
    return n <= 2 && NumberOr(words, 1, 1.0f, action.valueA);
  }
  if (word == "tile") {
    action.kind = kEventTile;
    if (n != 5) return false;
    action.text = words[1];
    return ParseTileCell(words[2], action.valueA) && ParseTileCell(words[3], action.valueB) &&
           ParseTileWord(words[4], action.tileValue);
  }
  if (word == "hitstop") {
    action.kind = kEventHitStop;
    // The comparison refuses zero and negative amounts, and NaN as well, because it is false for
    // NaN.
    return n == 2 && ParseNumberText(words[1], action.valueA) && action.valueA > 0.0f;
  }
  if (word == "slow") {
    action.kind = kEventSlow;
    return n == 3 && ParseNumberText(words[1], action.valueA) &&
           ParseNumberText(words[2], action.valueB) && action.valueA > 0.0f &&
           action.valueB > 0.0f;
  }
  return false;
}

}  // namespace

bool ParseEventActionList(EventActionMap& map, const std::string& eventName,
                          const std::string& text, std::string& errors) {
  if (Trim(eventName).empty()) {
    errors = "empty event name";
    return false;
  }
  if (text.size() > kMaxEventActionTextBytes) {
    if (!errors.empty()) errors += "; ";
    errors += "event actions too long";
    return false;
  }
  // Actions gather here first, so the map is touched only once, after the whole text has been
  // read.
  std::vector<EventAction> parsed;
  std::vector<std::string> words;
  bool all_good = true;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(';', begin);
    const std::string segment = Trim(std::string_view(text).substr(
        begin, end == std::string::npos ? std::string::npos : end - begin));
    // Blank pieces are no error: "score 5;; heal;" yields two actions, and an empty text yields
    // none and still returns true.
    if (!segment.empty()) {
      SplitWords(segment, words);
      EventAction action;
      if (!words.empty() && ParseEventAction(words, action)) {
        parsed.push_back(std::move(action));
      } else {
        if (!errors.empty()) errors += "; ";
        errors += "bad action: " + segment;
        all_good = false;
      }
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  // The name is used untrimmed as the key, though the check above trims it, so " hit" and "hit"
  // own separate lists.
  std::vector<EventAction>& list = map[eventName];
  for (EventAction& action : parsed) list.push_back(std::move(action));
  return all_good;
}

std::int32_t RoundEventAmount(float value) {
  // Infinities also become 0 here instead of reaching the limits below.
  if (!std::isfinite(value)) return 0;
  // Works in double because 2147483647 has no exact float. 2.5 becomes 3, -2.5 becomes -3, and 3e9
  // is held to 2147483647; the clamp must precede the cast, which is undefined out of range.
  const double r = std::round(static_cast<double>(value));
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

void ClearEventActions(EventActionMap& map) { map.clear(); }

void SplitSoundArgs(const std::string& soundText, std::string& name, float& volume, float& pan,
                    bool& hasVolume, bool& hasPan) {
  volume = 1.0f;
  pan = 0.0f;
  hasVolume = false;
  hasPan = false;
  const std::size_t first = soundText.find('\t');
  if (first == std::string::npos) {
    name = soundText;
    return;
  }
  name = soundText.substr(0, first);
  const std::size_t second = soundText.find('\t', first + 1);
  // For "hit", tab, "0.5", tab, "-1" the tabs sit at 3 and 7, so the volume word starts at 4 and
  // is 7 - 3 - 1 = 3 characters long.
  const std::string_view volume_word = std::string_view(soundText).substr(
      first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (ParseNumberText(volume_word, volume)) hasVolume = true;
  if (second != std::string::npos && ParseNumberText(std::string_view(soundText).substr(second + 1), pan)) {
    hasPan = true;
  }
}

}  // namespace torvex
