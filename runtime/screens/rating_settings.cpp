/*
 * Works out the rating level in effect and applies it to message texts and asset names. The level
 * names bound the maximum, and GetEffectiveLevel joins lock, choice and maximum into one number.
 * FilterRatingTags and ResolveAlternate ask for that number on each call and keep no result, so a
 * change of settings counts from the next call on. The script rows at the end change and read the
 * same static record as the C++ callers.
 */
#include "runtime/screens/rating_settings.h"

#include <algorithm>
#include <array>

#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::string_view kRatingOpenTag = "<rating=";
constexpr std::string_view kRatingCloseTag = "</rating>";
// Stands for an unreadable rating; it lies above the six-digit limit of ParseRatingLevel, so such
// a passage stays hidden at each level the names can give.
constexpr int kRatingHiddenLevel = 0x100000;
constexpr int kRatingMaxDepth = 32;

// `pos` must not exceed the text's size, or compare throws. Near the end compare sees only the
// remaining bytes, so a cut-off tag does not match.
bool RatingTagAt(std::string_view text, std::size_t pos, std::string_view tag) {
  return text.compare(pos, tag.size(), tag) == 0;
}

// scan := { open-tag content close-tag | close-tag | byte } over [s, e).
void ScanRatingRange(std::string_view text, std::size_t s, std::size_t e, int depth, int level,
                     std::string* out) {
  while (s < e) {
    if (RatingTagAt(text, s, kRatingOpenTag)) {
      // An opening tag without ">" inside the range is no tag: control falls to the push_back
      // below and its bytes come out as plain text.
      const std::size_t gt = text.find('>', s + kRatingOpenTag.size());
      if (gt != std::string_view::npos && gt < e) {
        const int needed = ParseRatingLevel(text.substr(s + kRatingOpenTag.size(), gt - s - kRatingOpenTag.size()));
        const std::size_t content = gt + 1;
        std::size_t p = content;
        int nesting = 1;
        bool closed = false;
        // Finds the closing tag of this passage by counting nested ones. In
        // "<rating=1>a<rating=2>b</rating>c</rating>" nesting goes 1, 2, 1, and the second closing
        // tag ends the outer passage.
        while (p < e) {
          if (RatingTagAt(text, p, kRatingOpenTag)) {
            ++nesting;
            p += kRatingOpenTag.size();
          } else if (RatingTagAt(text, p, kRatingCloseTag)) {
            if (nesting == 1) {
              closed = true;
              break;
            }
            --nesting;
            p += kRatingCloseTag.size();
          } else {
            ++p;
          }
        }
        const std::size_t content_end = std::min(p, e);
        // The content is scanned again so that inner passages are judged by their own level; at
        // level 1 the example above gives "ac". A passage that is refused is skipped whole, inner
        // tags included. The depth limit bounds the recursion.
        if (level >= needed && depth < kRatingMaxDepth) ScanRatingRange(text, content, content_end, depth + 1, level, out);
        // Without a closing tag the passage ran to the end of the range, so nothing is left to
        // scan.
        if (!closed) return;
        s = p + kRatingCloseTag.size();
        continue;
      }
    } else if (RatingTagAt(text, s, kRatingCloseTag)) {
      s += kRatingCloseTag.size();
      continue;
    }
    out->push_back(text[s]);
    ++s;
  }
}

}  // namespace

RatingSettings::RatingSettings() { SetLevels({}); }

int RatingSettings::SetLevels(const std::vector<std::string>& names) {
  // The names must be in place before HighestLevel is read, since it is derived from their count.
  // The list never stays empty, so the highest level is at least 0.
  m_names.clear();
  for (const std::string& name : names) {
    if (!name.empty()) m_names.push_back(name);
  }
  if (m_names.empty()) m_names = {"ひかえめ", "標準", "制限なし"};
  const int highest = HighestLevel();
  // Without a SetMax call the maximum follows the names: five names give 4. After SetMax(1) five
  // names leave it at 1, while a single name lowers it to 0.
  if (!m_max_set || highest < m_maximum) m_maximum = highest;
  return highest;
}

int RatingSettings::SetLevel(int level) {
  // Stored without an upper limit, because GetEffectiveLevel caps it on reading. A choice of 5
  // under a maximum of 2 acts as 2 and gains effect again if the maximum rises.
  m_chosen = level < 0 ? -1 : level;
  return m_chosen;
}

int RatingSettings::GetEffectiveLevel() const {
  // A lock overrides the player's choice but leaves it stored, so unlocking brings it back.
  if (m_locked) return std::min(m_lock_level, m_maximum);
  return m_chosen < 0 ? m_maximum : std::min(m_chosen, m_maximum);
}

void RatingSettings::SetMax(int level) {
  // From here on SetLevels can only lower the maximum, no longer raise it.
  m_max_set = true;
  m_maximum = std::clamp(level, 0, HighestLevel());
}

void RatingSettings::Lock(int level) {
  if (level < 0) {
    m_locked = false;
    return;
  }
  m_locked = true;
  m_lock_level = std::min(level, HighestLevel());
}

void RatingSettings::AddAlternate(std::string_view path, int level, std::string_view alternative) {
  if (path.empty() || alternative.empty()) return;
  // Both paths lose their extension here; ResolveAlternate puts back the one of the requested
  // name, so one entry serves the stem under different extensions.
  std::string key = SplitStemExtension(path).first;
  std::string alt = SplitStemExtension(alternative).first;
  for (RatingAlternate& entry : m_alternates) {
    if (entry.key == key) {
      // Replacing in place keeps the entry's position, which matters because the first match wins
      // in ResolveAlternate.
      entry.level = level;
      entry.alternative = std::move(alt);
      return;
    }
  }
  m_alternates.push_back(RatingAlternate{std::move(key), level, std::move(alt)});
}

std::string RatingSettings::ResolveAlternate(std::string_view name) const {
  if (m_alternates.empty() || name.empty()) return std::string(name);
  const int level = GetEffectiveLevel();
  const auto [stem, extension] = SplitStemExtension(name);
  const std::string lower_stem = AsciiToLower(stem);
  const std::size_t last_slash = stem.rfind('/');
  const std::size_t file_start = last_slash == std::string::npos ? 0 : last_slash + 1;
  for (const RatingAlternate& entry : m_alternates) {
    // An entry acts only below its level: one with level 2 replaces the asset at levels 0 and 1.
    if (entry.level <= level) continue;
    const std::string lower_key = AsciiToLower(entry.key);
    // A key with a folder matches the end of the stem, at a folder boundary. Key "cg/a01" fits
    // "image/cg/a01.png" with at = 6, and alternative "cg/a01_s" gives "image/cg/a01_s.png". For
    // "xcg/a01" at is 1 and the byte before it is "x", so it is passed over.
    if (lower_key.find('/') != std::string::npos) {
      if (lower_stem.size() < lower_key.size()) continue;
      const std::size_t at = lower_stem.size() - lower_key.size();
      if (lower_stem.compare(at, std::string::npos, lower_key) != 0) continue;
      if (at != 0 && lower_stem[at - 1] != '/') continue;
      return stem.substr(0, at) + entry.alternative + extension;
    }
    // A key without a folder must equal the whole file name and matches in whatever folder; the
    // name's folder is kept in front of the alternative.
    if (lower_stem.compare(file_start, std::string::npos, lower_key) == 0) {
      return stem.substr(0, file_start) + entry.alternative + extension;
    }
  }
  return std::string(name);
}

RatingSettings& GetRatingSettings() {
  static RatingSettings settings;
  return settings;
}

std::string FilterRatingTags(std::string_view text) {
  // Text without tags is returned early, before the settings are read.
  if (text.find(kRatingOpenTag) == std::string_view::npos && text.find(kRatingCloseTag) == std::string_view::npos) {
    return std::string(text);
  }
  // Read once, so the whole text is judged by one level.
  const int level = GetRatingSettings().GetEffectiveLevel();
  std::string out;
  out.reserve(text.size());
  ScanRatingRange(text, 0, text.size(), 0, level, &out);
  return out;
}

std::string ResolveRatingAlternate(std::string_view name) { return GetRatingSettings().ResolveAlternate(name); }

std::pair<std::string, std::string> SplitStemExtension(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  const std::size_t slash = converted.rfind('/');
  const std::size_t dot = converted.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b\pic" gives "a.b/pic" and no extension.
  // "a.b.png" splits into "a.b" and ".png".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {converted, {}};
  return {converted.substr(0, dot), converted.substr(dot)};
}

int ParseRatingLevel(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  const std::size_t n = end - begin;
  // Six digits give at most 999999, which fits an int and stays below the hidden level. A blank
  // text has n = 0 and is hidden too.
  if (n < 1 || n > 6) return kRatingHiddenLevel;
  int value = 0;
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return kRatingHiddenLevel;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// ---- the script object Rating ----

namespace {

using Args = BuiltinArgs;

RatingSettings& Rating() { return GetRatingSettings(); }

void RatingSetLevelsRow(const Args& a, BuiltinValue* r) {
  // A call without arguments passes an empty list, which brings back the default names.
  std::vector<std::string> names;
  names.reserve(a.size());
  for (const BuiltinValue& v : a) names.push_back(BuiltinValue::ToString(v));
  Rating().SetLevels(names);
  *r = BuiltinValue::Number(1);
}

void RatingGetNameRow(const Args& a, BuiltinValue* r) {
  const int index = BuiltinArgInt(a, 0, 0);
  const auto& names = Rating().names();
  *r = BuiltinValue::Text(index < 0 || static_cast<std::size_t>(index) >= names.size()
                              ? std::string()
                              : names[static_cast<std::size_t>(index)]);
}

constexpr std::array<BuiltinMethod, 12> kRatingRows = {{
    {"setLevels", &RatingSetLevelsRow},
    // The setters answer 1.
    {"setMax",
     [](const Args& a, BuiltinValue* r) {
       // The fallback is the highest level, which lifts the cap as far as the names allow.
       Rating().SetMax(BuiltinArgInt(a, 0, Rating().HighestLevel()));
       *r = BuiltinValue::Number(1);
     }},
    {"lock",
     [](const Args& a, BuiltinValue* r) {
       // A negative argument unlocks, as Lock treats it so.
       Rating().Lock(BuiltinArgInt(a, 0, Rating().GetMax()));
       *r = BuiltinValue::Number(1);
     }},
    {"unlock",
     [](const Args&, BuiltinValue* r) {
       Rating().Unlock();
       *r = BuiltinValue::Number(1);
     }},
    {"setLevel",
     [](const Args& a, BuiltinValue* r) {
       // The fallback -1 clears the player's choice, so the maximum applies.
       Rating().SetLevel(BuiltinArgInt(a, 0, -1));
       *r = BuiltinValue::Number(1);
     }},
    {"alt",
     [](const Args& a, BuiltinValue* r) {
       Rating().AddAlternate(BuiltinArgText(a, 0), BuiltinArgInt(a, 1, 1), BuiltinArgText(a, 2));
       *r = BuiltinValue::Number(1);
     }},
    {"clearAlts",
     [](const Args&, BuiltinValue* r) {
       Rating().ClearAlternates();
       *r = BuiltinValue::Number(1);
     }},
    {"getLevel", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(Rating().GetEffectiveLevel()); }},
    {"getMax", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(Rating().GetMax()); }},
    {"getCount",
     [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(static_cast<double>(Rating().names().size())); }},
    {"getName", &RatingGetNameRow},
    {"isLocked", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(Rating().IsLocked() ? 1 : 0); }},
}};

}  // namespace

bool CallRatingMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                      BuiltinValue* result) {
  // Another object's name is turned down before the method table is searched, so `result` stays
  // untouched.
  if (object != "Rating") return false;
  return RunBuiltinMethods(kRatingRows, method, args, result);
}

}  // namespace torvex
