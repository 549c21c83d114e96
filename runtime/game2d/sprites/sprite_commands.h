// The twenty property names of the free mode's objects with their codes,
// and the sprite command text that lists tween targets, such as
// «x=320; y+=40; alpha=0; rgb=#FF8040». Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Property codes; 0..9 hold a number a tween can move, 16 holds text.
enum ObjectProperty : std::int32_t {
  kPropX = 0,
  kPropY = 1,
  kPropScale = 2,
  kPropScaleX = 3,
  kPropScaleY = 4,
  kPropRot = 5,
  kPropAlpha = 6,
  kPropRgb = 7,
  kPropW = 8,
  kPropH = 9,
  kPropVisible = 10,
  kPropAnim = 11,
  kPropFlipX = 12,
  kPropFlipY = 13,
  kPropLayer = 14,
  kPropHit = 15,
  kPropText = 16,
  kPropSize = 17,
  kPropPivotX = 18,
  kPropPivotY = 19,
};
inline constexpr std::int32_t kObjectPropertyCount = 20;

/// Trimmed of spaces, tabs, CR and LF and ASCII-lower-cased, one of "x",
/// "y", "scale", "scalex", "scaley", "rot", "alpha", "rgb", "w", "h",
/// "visible", "anim", "flipx", "flipy", "layer", "hit", "text", "size",
/// "pivotx", "pivoty"; false for anything else.
bool ParseObjectProperty(std::string_view text, std::int32_t& code);
/// Codes 0..9 (compared unsigned).
inline bool IsAnimatableProperty(std::int32_t code) { return static_cast<std::uint32_t>(code) < 10u; }

/// Trimmed and not empty. "#" (or "0x"/"0X" in a text longer than 2) and
/// 1 to 8 characters: a sign and hexadecimal digits, read as a 32-bit
/// unsigned value ("#-1" is 4294967295); any other text must read whole
/// as strtod reads it without the locale (hexadecimal floats, "inf" and
/// "nan" too). `value` is only set on success.
bool ParseCommandNumber(std::string_view text, double& value);

struct SpriteCommand {
  std::int32_t property = 0;  ///< an animatable code
  float value = 0;
  bool relative = false;  ///< added to the current value
};

/// Pieces between ";": "name=value", "name+=value" or "name-=value" (the
/// value negated). One command per good piece, one message per bad one
/// (joined with " / "); true when at least one command was read.
bool ParseSpriteCommands(std::string_view text, std::vector<SpriteCommand>& commands, std::string& errors);

}  // namespace torvex
