/*
 * Provides easing curves, colour blending and the list of running tweens. Ease and BlendRgb are
 * pure calculations, while TweenList keeps its entries in order beside a count of live entries per
 * group. Add raises that count and both removal paths lower it, so the two must change together.
 * CollectFinished uses the count to hand over one entry when the last tween of a group runs out.
 */
#include "runtime/game2d/sprites/tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text.h"
#include "runtime/render/screen_effect_math.h"

namespace torvex {
namespace {

// A name's place is the code that Ease switches on: in_back stands at 7 and is case 7 there, so
// reordering one side means reordering the other.
constexpr std::string_view kEaseNames[kEaseCount] = {
    "linear",       "in_quad", "out_quad", "in_out_quad", "in_cubic",    "out_cubic",
    "in_out_cubic", "in_back", "out_back", "out_bounce",  "out_elastic", "step"};

// Expects a colour already limited by TweenClampRgb, since casting a negative or too large double
// is undefined. 0x336699 with shift 8 gives 0x66.
std::int32_t TweenRgbChannel(double colour, int shift) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(colour) >> shift) & 0xFF);
}

double TweenClampRgb(double colour) {
  // NaN is replaced first because clamp would pass it through.
  return std::floor(std::clamp(std::isnan(colour) ? 0.0 : colour, 0.0, 16777215.0));
}

}  // namespace

float game2d::Ease(std::int32_t code, float x) {
  // The negated test also sends NaN to 0. Together with the next line it fixes the ends at exactly
  // 0 and 1 for every curve.
  if (!(x > 0)) return 0;
  if (x >= 1) return 1;
  const double t = x;
  // The curves the story's screen effects share; in_back and step are the
  // tweens' own.
  switch (code) {
    case 1: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kInQuad, t));
    case 2: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kOutQuad, t));
    case 3: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kInOutQuad, t));
    case 4: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kInCubic, t));
    case 5: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kOutCubic, t));
    case 6: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kInOutCubic, t));
    // Dips below 0 before rising: at t = 0.5 it gives about -0.088, so callers must accept values
    // outside 0..1.
    case 7: return static_cast<float>(2.70158 * t * t * t - 1.70158 * t * t);
    case 8: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kOutBack, t));
    case 9: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kOutBounce, t));
    case 10: return static_cast<float>(EvaluateEasingPrecise(EasingCurve::kOutElastic, t));
    // Holds the start value until x reaches 1, where the test above returns 1.
    case kEaseStep: return 0;
    // Serves linear, code 0, and any unknown code.
    default: return x;
  }
}

bool ParseEaseName(std::string_view text, std::int32_t& code) {
  const std::string word = AsciiToLower(Trim(text));
  // No name means linear. An unknown name returns false and leaves `code` as it was.
  if (word.empty()) {
    code = 0;
    return true;
  }
  for (std::int32_t i = 0; i < kEaseCount; ++i) {
    if (word == kEaseNames[i]) {
      code = i;
      return true;
    }
  }
  return false;
}

std::uint32_t BlendRgb(double from, double to, double t) {
  const double f = TweenClampRgb(from), g = TweenClampRgb(to);
  std::uint32_t out = 0;
  for (const int shift : {16, 8, 0}) {
    const double a = TweenRgbChannel(f, shift), b = TweenRgbChannel(g, shift);
    // Adding 0.5 before floor rounds to nearest: halfway from 0 to 255 gives 128. The clamp stops
    // an overshooting t, such as 1.1, from spilling into the next channel.
    const double channel = std::clamp(std::floor(a + (b - a) * t + 0.5), 0.0, 255.0);
    out |= static_cast<std::uint32_t>(channel) << shift;
  }
  return out;
}

std::int32_t TweenList::NextGroupId() {
  // Ids run from 1 and return to 1 after the largest value, so 0 and negatives are never handed
  // out.
  m_groupCounter = m_groupCounter >= std::numeric_limits<std::int32_t>::max() || m_groupCounter < 0
                       ? 1
                       : m_groupCounter + 1;
  return m_groupCounter;
}

bool TweenList::Add(const TweenEntry& entry) {
  // A full list refuses the entry before its group is counted.
  if (m_entries.size() >= kMaxTweens) return false;
  m_entries.push_back(entry);
  ++m_groupCounts[entry.group];
  return true;
}

void TweenList::ReleaseGroup(std::int32_t group) {
  const auto it = m_groupCounts.find(group);
  if (it == m_groupCounts.end()) return;
  // Empty groups are erased, so a missing key means no live tweens, which CollectFinished relies
  // on.
  if (--it->second <= 0) m_groupCounts.erase(it);
}

std::int32_t TweenList::GroupCount(std::int32_t group) const {
  const auto it = m_groupCounts.find(group);
  return it == m_groupCounts.end() ? 0 : it->second;
}

// Compacts in one pass and keeps the order of the rest. `drop` runs once per entry and may change
// the ones it keeps, as RemapObjects does.
template <typename Drop>
std::int32_t TweenList::EraseIf(Drop drop) {
  std::int32_t removed = 0;
  auto kept = m_entries.begin();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (drop(*it)) {
      ReleaseGroup(it->group);
      ++removed;
    } else {
      // Skips moving an entry onto itself while nothing has been dropped yet.
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  m_entries.erase(kept, m_entries.end());
  return removed;
}

std::int32_t TweenList::RemoveObjectProperty(std::int32_t object, std::int32_t property) {
  return EraseIf([object, property](const TweenEntry& t) { return t.object == object && t.property == property; });
}

std::int32_t TweenList::RemoveObject(std::int32_t object) {
  return EraseIf([object](const TweenEntry& t) { return t.object == object; });
}

std::int32_t TweenList::CountForObject(std::int32_t object) const {
  return static_cast<std::int32_t>(
      std::count_if(m_entries.begin(), m_entries.end(), [object](const TweenEntry& t) { return t.object == object; }));
}

void TweenList::Clear() {
  m_entries.clear();
  m_groupCounts.clear();
  // Group ids start at 1 again, so ids from before the clear may be reused.
  m_groupCounter = 0;
}

void TweenList::RemapObjects(const std::vector<std::int32_t>& newIndexOf) {
  // With newIndexOf {0, -1, 1}, tweens of object 1 are dropped and those of object 2 move to
  // object 1. Indexes outside the table are dropped as well.
  EraseIf([&newIndexOf](TweenEntry& t) {
    if (t.object < 0 || static_cast<std::size_t>(t.object) >= newIndexOf.size() || newIndexOf[t.object] < 0) {
      return true;
    }
    t.object = newIndexOf[t.object];
    return false;
  });
}

void TweenList::CollectFinished(std::vector<TweenEntry>& finished) {
  auto kept = m_entries.begin();
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->elapsed >= it->duration) {
      // Noted before the release, so that a group with no count at all is not mistaken for one
      // that has just ended.
      const bool counted = m_groupCounts.count(it->group) != 0;
      ReleaseGroup(it->group);
      // Only the entry that brings its group to 0 is passed on, appended to `finished`. If two of
      // three end now, nothing is reported until the third ends too.
      if (counted && m_groupCounts.count(it->group) == 0) finished.push_back(std::move(*it));
    } else {
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  m_entries.erase(kept, m_entries.end());
}

}  // namespace torvex
