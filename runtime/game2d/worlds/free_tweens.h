// What the free 2D mode's objects are moved with: the easing curves, the
// tween texts and easing names of the scripts, the list of running
// tweens with their groups, and the small readers that the free mode's
// methods share (property names, numbers written in hex). Main thread only.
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
inline constexpr std::int32_t kFreeEasingCount = 12;
inline constexpr std::int32_t kFreeEasingStep = 11;

/// The curve at t: 0 at or below 0, 1 at or above 1; "step" 0 in between.
double EaseProgress(std::int32_t easing, double t);
/// Trimmed and ASCII-lower-cased; empty text is "linear". False for a name
/// outside the table.
bool ParseEasingName(std::string_view text, std::int32_t* easing);

/// The 20 property names ("x", "y", "scale", "scalex", "scaley", "rot",
/// "alpha", "rgb", "w", "h", "visible", "anim", "flipx", "flipy", "layer",
/// "hit", "text", "size", "pivotx", "pivoty"), trimmed and ASCII
/// case-insensitive, as their codes 0..19.
bool ParseFreeProperty(std::string_view text, std::int32_t* code);
/// Codes 0..9 can be tweened.
inline bool IsTweenableProperty(std::int32_t code) { return code >= 0 && code < 10; }

/// Trimmed: "#", "0x" or "0X" and 1 to 8 hex digits, or a decimal number
/// that uses the whole text.
bool ParseNumberOrHex(std::string_view text, double* value);

/// Both colours clamped to 0..0xFFFFFF; each byte blended at t, rounded,
/// held to 0..255.
std::uint32_t BlendRgb(double from, double to, double t);

/// One item of a tween text.
struct FreeTweenRequest {
  std::int32_t property = 0;
  float value = 0;
  bool relative = false;
};

/// Items "name=value" between ";"; a "+" or "-" before the "=" makes the
/// item relative ("-" negates the value). True when at least one item was
/// read; the problems of the others are joined with " / " in `error`.
bool ParseTweenSpec(std::string_view text, std::vector<FreeTweenRequest>* requests, std::string* error);

struct FreeTween {
  std::int32_t object = 0;    ///< slot in the store
  std::int32_t property = 0;  ///< 0..9; "scale" runs as 3 and 4
  float requestValue = 0;
  bool requestRelative = false;
  float from = 0, to = 0;
  float duration = 0;  ///< seconds, not below 0
  float elapsed = 0;
  std::int32_t easing = 0;
  std::int32_t group = 0;
  std::string tag;
};

/// The running tweens and the live members of each group.
class FreeTweenList final {
 public:
  static constexpr std::size_t kMaxTweens = 4096;

  /// False when full.
  bool Add(FreeTween tween);
  /// Removes the tweens of the slot and property (the rest keep their
  /// order), releasing their group membership; how many.
  std::int32_t CancelProperty(std::int32_t slot, std::int32_t property);
  std::int32_t CancelObject(std::int32_t slot);
  std::int32_t CountForObject(std::int32_t slot) const;
  void Clear();
  std::int32_t NextGroup();
  void ReleaseGroupMember(std::int32_t group);
  /// Rewrites the slots through the map; tweens of a slot outside it or
  /// mapped to -1 go.
  void Remap(const std::vector<std::int32_t>& map);
  /// Takes every ended tween out; those that were their group's last live
  /// member are appended to `out`.
  void TakeFinished(std::vector<FreeTween>* out);
  std::vector<FreeTween>& Items() { return m_tweens; }
  const std::vector<FreeTween>& Items() const { return m_tweens; }
  std::size_t Size() const { return m_tweens.size(); }

 private:
  template <typename Drop>
  std::int32_t EraseIf(Drop drop);
  std::vector<FreeTween> m_tweens;
  std::unordered_map<std::int32_t, std::int32_t> m_groupMembers;
  std::int32_t m_groupCounter = 0;
};

}  // namespace torvex
