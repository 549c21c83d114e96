// The easing curves of the free mode's tweens with their names, and the
// list of running tweens with the bookkeeping of their groups (the tweens
// made by one call end as one). The free-mode object store owns one list
// and drives it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvex {

/// 0 linear, 1 in_quad, 2 out_quad, 3 in_out_quad, 4 in_cubic, 5 out_cubic,
/// 6 in_out_cubic, 7 in_back, 8 out_back, 9 out_bounce, 10 out_elastic,
/// 11 step.
inline constexpr std::int32_t kEaseCount = 12;
inline constexpr std::int32_t kEaseStep = 11;

namespace game2d {
/// The curve at progress x, worked out in doubles: 0 at or below 0 (and
/// for NaN), 1 at or above 1; "step" 0 in between; an unknown code is
/// linear. (Beside the story's own eases of the same name.)
float Ease(std::int32_t code, float x);
}  // namespace game2d
/// Trimmed and ASCII-lower-cased; empty text is "linear". False, code
/// unchanged, for a name outside the table.
bool ParseEaseName(std::string_view text, std::int32_t& code);

/// Both colours held to 0..0xFFFFFF; each byte blended at t, rounded,
/// held to 0..255.
std::uint32_t BlendRgb(double from, double to, double t);

struct TweenEntry {
  std::int32_t object = -1;  ///< index in the owner's object list
  std::int32_t property = 0;  ///< an animatable property code
  float commandValue = 0;
  bool relative = false;
  float from = 0, to = 0;
  float duration = 0;  ///< seconds, not below 0
  float elapsed = 0;
  std::int32_t ease = 0;
  std::int32_t group = 0;
  std::string event;  ///< empty: the owner's default
};

class TweenList final {
 public:
  static constexpr std::size_t kMaxTweens = 4096;

  /// The counter plus 1, restarting at 1 when that would not be positive.
  std::int32_t NextGroupId();
  /// False, nothing changed, when 4096 are held.
  bool Add(const TweenEntry& entry);
  void Clear();
  std::int32_t CountForObject(std::int32_t object) const;
  /// Remove the matching entries (the rest keep their order), releasing
  /// their groups; how many.
  std::int32_t RemoveObjectProperty(std::int32_t object, std::int32_t property);
  std::int32_t RemoveObject(std::int32_t object);
  /// After the owner compacted its objects: old index -> new index, -1
  /// for a deleted one; entries of a negative, unmapped or deleted object
  /// go.
  void RemapObjects(const std::vector<std::int32_t>& newIndexOf);
  /// Takes every ended entry out; the one that ended its group is appended
  /// to `finished`.
  void CollectFinished(std::vector<TweenEntry>& finished);
  /// Live entries of the group; 0 when it is not counted.
  std::int32_t GroupCount(std::int32_t group) const;
  std::vector<TweenEntry>& Items() { return m_entries; }
  const std::vector<TweenEntry>& Items() const { return m_entries; }
  std::size_t Size() const { return m_entries.size(); }

 private:
  void ReleaseGroup(std::int32_t group);
  template <typename Drop>
  std::int32_t EraseIf(Drop drop);
  std::vector<TweenEntry> m_entries;
  std::unordered_map<std::int32_t, std::int32_t> m_groupCounts;
  std::int32_t m_groupCounter = 0;
};

}  // namespace torvex
