/*
 * Supplies the maths and text reading for tweens and keeps the list of running ones.
 * ParseTweenSpec reads items through ParseFreeProperty and ParseNumberOrHex into requests, while
 * EaseProgress and BlendRgb compute values for a given progress. FreeTweenList holds the tweens
 * beside a member count per group, and the two must change together: Add raises the count, and
 * EraseIf and TakeFinished lower it through ReleaseGroupMember. Nothing here advances `elapsed`;
 * TakeFinished only compares it with `duration`.
 */
#include "runtime/game2d/worlds/free_tweens.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace torvex {
namespace {

// The position is the easing code, so the order must match the cases of EaseProgress and
// kFreeEasingStep.
constexpr std::string_view kFreeEasingNames[kFreeEasingCount] = {
    "linear",   "in_quad",   "out_quad", "in_out_quad", "in_cubic",    "out_cubic",
    "in_out_cubic", "in_back", "out_back", "out_bounce", "out_elastic", "step"};

// The position is the property code. The tweenable names must stay in the first ten places,
// because IsTweenableProperty only tests for a code below 10.
constexpr std::string_view kFreePropertyWords[] = {"x",       "y",     "scale", "scalex", "scaley", "rot",   "alpha",
                                                   "rgb",     "w",     "h",     "visible", "anim",  "flipx", "flipy",
                                                   "layer",   "hit",   "text",  "size",   "pivotx", "pivoty"};

// Four parabolas that meet at height 1: at t = 1/d the first gives 7.5625 / 7.5625 = 1, and the
// second gives 0.25 + 0.75 = 1. The later ones dip to 0.75, 0.9375 and 0.984375.
double FreeBounceOut(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// The colour must already be within range, as by FreeClampColour, since casting a negative or too
// large double to unsigned is undefined. 0x336699 with shift 8 gives 0x66.
std::int32_t FreeTweenChannel(double colour, int shift) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(colour) >> shift) & 0xFF);
}

// NaN is replaced first because std::clamp would let it through to the integer cast.
double FreeClampColour(double colour) { return std::floor(std::clamp(std::isnan(colour) ? 0.0 : colour, 0.0, 16777215.0)); }

}  // namespace

double EaseProgress(std::int32_t easing, double t) {
  // Written as a negation so that NaN also gives 0. With the next line it pins both ends exactly,
  // whatever the curve.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  constexpr double kPi = 3.14159265358979323846;
  switch (easing) {
    case 1: return t * t;
    case 2: return 1 - (1 - t) * (1 - t);
    case 3: return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case 4: return t * t * t;
    case 5: return 1 - (1 - t) * (1 - t) * (1 - t);
    case 6: return t < 0.5 ? 4 * t * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) * (2 - 2 * t) / 2;
    // Dips below 0 early on: at t = 0.5 it is about 0.338 - 0.425 = -0.088. Callers must cope with
    // results outside 0..1 from this curve and from 8 and 10.
    case 7: return 2.70158 * t * t * t - 1.70158 * t * t;
    case 8: {
      const double u = t - 1;
      return 1 + 2.70158 * u * u * u + 1.70158 * u * u;
    }
    case 9: return FreeBounceOut(t);
    // A sine swing around 1 that shrinks by 2^(-10t): t = 0.15 gives about 1.354, t = 0.3 gives
    // 0.875.
    case 10: return std::pow(2.0, -10 * t) * std::sin((10 * t - 0.75) * (2 * kPi / 3)) + 1;
    case kFreeEasingStep: return 0;
    // Linear, and also the result for a code outside the table.
    default: return t;
  }
}

bool ParseEasingName(std::string_view text, std::int32_t* easing) {
  const std::string word = AsciiToLower(Trim(text));
  if (word.empty()) {
    *easing = 0;
    return true;
  }
  for (std::int32_t i = 0; i < kFreeEasingCount; ++i) {
    if (word == kFreeEasingNames[i]) {
      *easing = i;
      return true;
    }
  }
  return false;
}

bool ParseFreeProperty(std::string_view text, std::int32_t* code) {
  const std::string word = AsciiToLower(Trim(text));
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kFreePropertyWords)); ++i) {
    if (word == kFreePropertyWords[i]) {
      *code = i;
      return true;
    }
  }
  return false;
}

bool ParseNumberOrHex(std::string_view text, double* value) {
  const std::string trimmed = Trim(text);
  std::string_view rest = trimmed;
  std::size_t skip = 0;
  if (rest.starts_with('#')) skip = 1;
  if (rest.starts_with("0x") || rest.starts_with("0X")) skip = 2;
  if (skip > 0) {
    rest.remove_prefix(skip);
    // Eight hex digits are the most that fit 32 bits. The prefix has to be gone by now, as
    // from_chars doesn't accept one: "#ff8000" is read as ff8000, 16744448.
    if (rest.empty() || rest.size() > 8) return false;
    std::uint32_t hex = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), hex, 16);
    if (ec != std::errc() || end != rest.data() + rest.size()) return false;
    *value = hex;
    return true;
  }
  // from_chars refuses a leading plus sign, so it is dropped here.
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return false;
  double number = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // The end check refuses leftovers such as "12px", which from_chars alone would read as 12.
  if (ec != std::errc() || end != rest.data() + rest.size()) return false;
  *value = number;
  return true;
}

std::uint32_t BlendRgb(double from, double to, double t) {
  const double f = FreeClampColour(from), g = FreeClampColour(to);
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const double a = FreeTweenChannel(f, shift), b = FreeTweenChannel(g, shift);
    // Blending 0 to 255 at 0.5 gives floor(127.5 + 0.5) = 128. The clamp matters when t lies
    // outside 0..1, as overshooting curves give: a larger channel would spill into its neighbour's
    // bits.
    const double channel = std::clamp(std::floor(a + (b - a) * t + 0.5), 0.0, 255.0);
    out |= static_cast<std::uint32_t>(channel) << shift;
  }
  return out;
}

bool ParseTweenSpec(std::string_view text, std::vector<FreeTweenRequest>* requests, std::string* error) {
  requests->clear();
  error->clear();
  const auto note = [error](const std::string& problem) {
    if (!error->empty()) *error += " / ";
    *error += problem;
  };
  std::size_t from = 0;
  // `from` ends one past the text size, which stops the loop; an empty text or a trailing ";" just
  // gives one blank item, skipped below.
  while (from <= text.size()) {
    const std::size_t semicolon = std::min(text.find(';', from), text.size());
    const std::string item = Trim(text.substr(from, semicolon - from));
    from = semicolon + 1;
    if (item.empty()) continue;
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos || equals == 0) {
      note("\"=\" がありません: " + item);
      continue;
    }
    std::string_view name(item.data(), equals);
    bool relative = false, negative = false;
    // The sign must touch the "=": "x +=5" is relative, while "x + =5" keeps the plus in the name
    // and is refused.
    if (name.ends_with('+') || name.ends_with('-')) {
      relative = true;
      negative = name.back() == '-';
      name.remove_suffix(1);
    }
    std::int32_t code = -1;
    // Known names that can't be tweened, such as "visible" (code 10), are refused with the same
    // message as unknown ones.
    if (!ParseFreeProperty(name, &code) || !IsTweenableProperty(code)) {
      note("動かせない名前です: " + Trim(name));
      continue;
    }
    double value = 0;
    if (!ParseNumberOrHex(std::string_view(item).substr(equals + 1), &value)) {
      note("数ではありません: " + item);
      continue;
    }
    // "y-=12" becomes property 1, value -12, relative; "y-=-12" becomes +12.
    requests->push_back(FreeTweenRequest{code, static_cast<float>(negative ? -value : value), relative});
  }
  return !requests->empty();
}

bool FreeTweenList::Add(FreeTween tween) {
  if (m_tweens.size() >= kMaxTweens) return false;
  // Counted only after the size check, so a refused tween leaves no member behind in its group.
  ++m_groupMembers[tween.group];
  m_tweens.push_back(std::move(tween));
  return true;
}

// Closes the gaps in one pass, moving kept tweens forward in order. `drop` sees each tween once
// and may edit those it keeps, which Remap relies on.
template <typename Drop>
std::int32_t FreeTweenList::EraseIf(Drop drop) {
  std::int32_t removed = 0;
  auto kept = m_tweens.begin();
  for (auto it = m_tweens.begin(); it != m_tweens.end(); ++it) {
    if (drop(*it)) {
      ReleaseGroupMember(it->group);
      ++removed;
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  m_tweens.erase(kept, m_tweens.end());
  return removed;
}

std::int32_t FreeTweenList::CancelProperty(std::int32_t slot, std::int32_t property) {
  // Matches the exact code, so cancelling 2 ("scale") doesn't touch tweens running as 3 and 4.
  return EraseIf([slot, property](const FreeTween& t) { return t.object == slot && t.property == property; });
}

std::int32_t FreeTweenList::CancelObject(std::int32_t slot) {
  return EraseIf([slot](const FreeTween& t) { return t.object == slot; });
}

std::int32_t FreeTweenList::CountForObject(std::int32_t slot) const {
  return static_cast<std::int32_t>(
      std::count_if(m_tweens.begin(), m_tweens.end(), [slot](const FreeTween& t) { return t.object == slot; }));
}

void FreeTweenList::Clear() {
  m_tweens.clear();
  m_groupMembers.clear();
  m_groupCounter = 0;
}

std::int32_t FreeTweenList::NextGroup() {
  // Runs from 1 to 0x7FFFFFFF and then starts again at 1, so 0 is never handed out and the counter
  // can't overflow.
  m_groupCounter = m_groupCounter >= 0x7FFFFFFF ? 1 : m_groupCounter + 1;
  return m_groupCounter;
}

void FreeTweenList::ReleaseGroupMember(std::int32_t group) {
  const auto it = m_groupMembers.find(group);
  if (it == m_groupMembers.end()) return;
  // The entry goes at zero instead of staying with a count of 0, because TakeFinished recognises a
  // finished group by its absence.
  if (--it->second <= 0) m_groupMembers.erase(it);
}

void FreeTweenList::Remap(const std::vector<std::int32_t>& map) {
  EraseIf([&map](FreeTween& t) {
    // With the map {0, -1, 1}, slot 2 becomes 1, while tweens of slots 1 and 3 are dropped. The
    // range tests must come before the lookup.
    if (t.object < 0 || static_cast<std::size_t>(t.object) >= map.size() || map[t.object] < 0) return true;
    t.object = map[t.object];
    return false;
  });
}

void FreeTweenList::TakeFinished(std::vector<FreeTween>* out) {
  auto kept = m_tweens.begin();
  for (auto it = m_tweens.begin(); it != m_tweens.end(); ++it) {
    if (it->elapsed >= it->duration) {
      // Release comes before the test: if two members of a group end in the same pass, the first
      // leaves one and is discarded, the second leaves none and is appended.
      ReleaseGroupMember(it->group);
      if (m_groupMembers.count(it->group) == 0) out->push_back(std::move(*it));
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  m_tweens.erase(kept, m_tweens.end());
}

}  // namespace torvex
