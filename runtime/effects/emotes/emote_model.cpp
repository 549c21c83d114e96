/*
 * Maps the words of emote definitions to enum values, holds the process-wide singletons and checks
 * asset names. The parse functions share one lookup, which trims and lower-cases the text and then
 * scans a small table. The tables hold plain numbers that are cast to the enums elsewhere, so they
 * must follow the enum order in the header.
 */
#include "runtime/effects/emotes/emote_model.h"

#include "platform/text.h"
#include "runtime/effects/emotes/emote_text.h"

namespace torvex::emote {

namespace {

struct NameValue {
  std::string_view name;
  int value;
};

constexpr NameValue kSourceKindNames[] = {
    {"shape", 0}, {"engine", 0}, {"image", 1}, {"img", 1}, {"picture", 1},
    {"anime", 2}, {"velanime", 2}, {"motion", 3}, {"velmotion", 3},
};

constexpr NameValue kAnchorNames[] = {
    {"head", 0}, {"head_l", 1}, {"head_r", 2}, {"face", 3}, {"eyes", 4}, {"cheek", 5},
    {"mouth", 6}, {"side_l", 7}, {"side_r", 8}, {"chest", 9}, {"over", 10}, {"center", 11},
    {"cheeks", 5}, {"eye", 4},
};

constexpr NameValue kAnimKindNames[] = {
    {"none", 0}, {"pop", 1}, {"bounce", 2}, {"shake", 3}, {"pulse", 4}, {"tremble", 5},
    {"float", 6}, {"spin", 7}, {"sway", 8}, {"blink", 9}, {"fade", 10}, {"drop", 11},
    {"jump", 2}, {"hop", 2}, {"rise", 6}, {"up", 6}, {"rotate", 7}, {"beat", 4},
    {"throb", 4}, {"fall", 11}, {"drip", 11},
};

// Indexed by the EmoteAnimKind value: Shake is 3 and gets 360 ms. A new kind needs its entry at
// the same position.
constexpr std::int32_t kDefaultPeriods[] = {0, 300, 420, 360, 700, 400, 1400, 1200, 1000, 500, 0, 1100};

template <std::size_t N>
int LookUpName(const NameValue (&table)[N], std::string_view text) {
  const std::string name = AsciiToLower(TrimAscii(text));
  for (const NameValue& entry : table) {
    if (entry.name == name) return entry.value;
  }
  // No table value is negative, so -1 cannot be mistaken for a match.
  return -1;
}

constexpr std::size_t kMaxAssetPath = 260;

}  // namespace

EmoteRegistry& EmoteRegistry::Instance() {
  static EmoteRegistry registry;
  return registry;
}

EmoteDefStore& EmoteDefStore::Instance() {
  static EmoteDefStore store;
  return store;
}

CharaRectTable& CharaRectTable::Instance() {
  static CharaRectTable table;
  return table;
}

void CharaRectTable::BeginFrame() {
  // Only the flag is cleared; position, size and picture name keep their old values, so readers
  // must test shown first.
  for (CharaRect& slot : slots) slot.shown = false;
}

int ParseEmoteSourceKind(std::string_view text) { return LookUpName(kSourceKindNames, text); }
int ParseEmoteAnchor(std::string_view text) { return LookUpName(kAnchorNames, text); }
int ParseEmoteAnimKind(std::string_view text) { return LookUpName(kAnimKindNames, text); }

std::int32_t DefaultAnimPeriodMs(EmoteAnimKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kDefaultPeriods) ? kDefaultPeriods[index] : 0;
}

bool IsSafeEmoteAssetPath(std::string_view path) {
  if (path.empty() || path.size() > kMaxAssetPath) return false;
  if (path[0] == '/' || path[0] == '\\') return false;
  // Two dots are refused wherever they stand, so "a..b.png" fails as well as "../a.png".
  if (path.find("..") != std::string_view::npos || path.find(':') != std::string_view::npos) return false;
  for (const char c : path) {
    // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
    // signed and would be refused here.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

}  // namespace torvex::emote
