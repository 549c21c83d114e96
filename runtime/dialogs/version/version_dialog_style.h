// The look of the version report, set by scripts one key at a time. Every
// value is checked and clamped here so the view can trust the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvex {

/// Colours are 0x00RRGGBB; sizes are pixels at 96 DPI.
struct VersionDialogStyle {
  std::string title = "version";
  std::int32_t width = 560;
  std::int32_t height = 440;
  std::int32_t minWidth = 360;
  std::int32_t minHeight = 260;
  bool resizable = true;
  std::string okLabel = "OK";
  std::int32_t initialTab = 0;
  std::uint32_t windowColor = 0xF0F0F0;
  std::uint32_t windowTextColor = 0x000000;
  std::uint32_t panelColor = 0x3C3C3C;
  std::uint32_t textColor = 0xFFFFFF;
  std::uint32_t headingColor = 0xFFFFFF;
  std::uint32_t keyColor = 0xC8C8C8;
  std::uint32_t borderColor = 0x828790;
  std::uint32_t tabColor = 0xE3E3E3;
  std::uint32_t tabTextColor = 0x000000;
  std::uint32_t tabActiveColor = 0xFFFFFF;
  std::uint32_t tabActiveTextColor = 0x000000;
  std::uint32_t scrollColor = 0xA0A0A0;
  std::uint32_t scrollTrackColor = 0x505050;
  std::uint32_t buttonColor = 0xE1E1E1;
  std::uint32_t buttonTextColor = 0x000000;
  std::uint32_t head1Color = 0x000000;
  std::uint32_t head2Color = 0x404040;
  std::string fontName;
  std::int32_t fontSize = 13;
  std::int32_t headSize = 16;
  std::int32_t uiFontSize = 13;
  std::int32_t lineSpacing = 4;
  std::string separator = " : ";
  std::int32_t indent = 0;
  std::int32_t margin = 8;
  std::int32_t padding = 8;
  std::int32_t scrollSize = 14;
  bool vscroll = true;
  bool hscroll = true;
  bool icon = true;
  std::string iconImage;
  std::int32_t iconSize = 48;
  float mobileScale = 1.35f;
};

/// Applies one key (case-sensitive); false, style unchanged, for an unknown
/// key or a value its type refuses.
bool ParseVersionDialogStyle(VersionDialogStyle* style, std::string_view key, std::string_view value);
/// "#RGB", "#RRGGBB", "#AARRGGBB", "0x…", "r,g,b" or a decimal number.
std::optional<std::uint32_t> ParseVersionDialogColor(std::string_view text);
/// Spaces removed, optional sign, at most 1000000; a '.' after a digit ends it.
std::optional<std::int32_t> ParseVersionDialogInt(std::string_view text);

}  // namespace torvex
