/*
 * Carries the font choice into the message window and maps display names to real font families.
 * LoadFontSettingsFromSave only fills the shared settings; ApplyFontSettings then resolves the
 * family, which may load a queued font, and writes fonts, shadow and outline into the window
 * state. SetMessageWindowFont writes to the same state directly and leaves the settings alone, so
 * the next ApplyFontSettings replaces its fonts and shadow. The colour and hex parsers below serve
 * these paths.
 */
#include "runtime/text/font_settings.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/text.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/font_families.h"
#include "runtime/text/message_window.h"
#include "runtime/text/tagged_text.h"

namespace torvex {
namespace {

// The message fonts are sized for a 96-dpi screen; nothing changes it, so the
// height factor is 1.
constexpr std::int32_t kFontDpi = 96;

std::unordered_map<std::string, std::string>& Aliases() {
  static std::unordered_map<std::string, std::string> aliases;
  return aliases;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading hexadecimal digits of a pair; none gives 0.
std::uint32_t ReadPair(std::string_view pair) {
  std::uint32_t v = 0;
  for (char c : pair) {
    const int d = HexDigit(c);
    if (d < 0) break;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

}  // namespace

FontSettings& GetFontSettings() {
  static FontSettings settings;
  return settings;
}

void SetFontSettings(const FontSettings& settings) { GetFontSettings() = settings; }

void ApplyFontSettings() {
  const FontSettings& f = GetFontSettings();
  MessageWindowState& s = GetMessageWindowState();
  const float size = s.fontSize == 0.0f ? 20.0f : s.fontSize;
  const std::string resolved = ResolveFontFamily(f.FontFamily);
  // Kept in the state because SetMessageWindowFont passes quality -1, which makes
  // RebuildMessageFonts use this value.
  s.fontQuality = f.Quality;
  RebuildMessageFonts(resolved, size, f.Bold, f.Quality);
  s.shadowOn = f.DropShadow ? 1 : 0;
  // Shadow and outline share one colour. Text of the wrong length leaves the earlier colours in
  // place.
  ParseHexColour(f.StyleColor, &s.shadowColour);
  s.shadowOffsetX = s.shadowOffsetY = 2;
  s.outlineOn = f.Outline ? 1 : 0;
  s.outlineThick = f.OutlineEmphasis ? 1 : 0;
  ParseHexColour(f.StyleColor, &s.outlineColour);
  MarkMessageWindowDirty();
  DebugLog("[FontSettings] Apply: family=\"" + f.FontFamily + "\" (resolved=\"" + resolved + "\")\n");
}

bool LoadFontSettingsFromSave() {
  FontSettings& f = GetFontSettings();
  // Copied first, as LoadFontSettings writes into the live settings and the log needs the old
  // name.
  const std::string previous = f.FontFamily;
  const bool found = LoadFontSettings(&f);
  if (found) DebugLog("[FontSettings] Load: saved font = \"" + f.FontFamily + "\" (default = \"" + previous + "\")\n");
  return found;
}

std::string ResolveFontFamily(const std::string& name) {
  auto it = Aliases().find(name);
  if (it != Aliases().end()) return it->second;
  // A queued embedded font is registered when its display name is first used.
  if (RegisterQueuedFont(name)) {
    // Registering may have added the alias, so it is looked up anew. There is none if loading
    // failed or the names are equal, and the name is then returned as it came.
    it = Aliases().find(name);
    if (it != Aliases().end()) return it->second;
  }
  return name;
}

void AddFontAlias(const std::string& displayName, const std::string& family) { Aliases()[displayName] = family; }
void ClearFontAliases() { Aliases().clear(); }

bool FindFontAlias(const std::string& displayName, std::string* family) {
  auto it = Aliases().find(displayName);
  if (it == Aliases().end()) return false;
  *family = it->second;
  return true;
}

std::u16string GetResolvedDefaultFontW() { return Utf8ToWideLenient(ResolveFontFamily(GetFontSettings().FontFamily)); }

void RebuildMessageFonts(const std::string& family, float size, bool bold, std::int32_t quality) {
  MessageWindowState& s = GetMessageWindowState();
  s.fontFace = family;
  s.fontSize = size;
  s.fontBold = bold ? 1 : 0;
  s.fontsReady = 1;
  const float base = size <= 0.0f ? 20.0f : size;
  // The scale is a percentage: scale 150 with size 25 gives 37.5, which the cast below cuts to 37
  // pixels.
  const float h = static_cast<float>(s.appliedTextScale) * base / 100.0f;
  const float f = static_cast<float>(kFontDpi) / 96.0f;
  TextFontSpec font;
  std::u16string face = Utf8ToWideLenient(family);
  // Windows font face names hold 31 UTF-16 units plus the terminator. Only the spec is shortened;
  // fontFace keeps the full name.
  if (face.size() > 31) face.resize(31);
  font.family = WideToUtf8(face);
  font.pixelHeight = static_cast<int>(f * h);
  font.weight = bold ? 700 : 400;
  font.quality = quality >= 0 ? quality : s.fontQuality;
  s.messageFont = font;
  // The bold font differs from the message font in weight alone, and is identical to it when bold
  // is already on.
  font.weight = 700;
  s.boldFont = font;
}

bool ReadHexNumber(std::string_view text, std::uint32_t* value) {
  // Eight hex digits are the most that fit in 32 bits. `value` is written only when the whole text
  // is valid.
  if (text.empty() || text.size() > 8) return false;
  std::uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  *value = v;
  return true;
}

void ParseHexColour(std::string_view text, std::uint32_t* colour) {
  if (!colour) return;
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  std::size_t at = 0;
  if (text.size() == 8) {
    // With eight digits the first pair is skipped and the last six are the colour.
    at = 2;
  } else if (text.size() != 6) {
    return;
  }
  // Red ends up in the lowest byte: "#FF8000" gives 255, 128 and 0, stored as 0x000080FF.
  const std::uint32_t r = ReadPair(text.substr(at, 2));
  const std::uint32_t g = ReadPair(text.substr(at + 2, 2));
  const std::uint32_t b = ReadPair(text.substr(at + 4, 2));
  *colour = r | (g << 8) | (b << 16);
}

bool SetMessageWindowFont(const std::string& family, float size, bool bold, const std::string& textColour,
                          bool shadow, const std::string& shadowColour, std::int32_t dx, std::int32_t dy) {
  MessageWindowState& s = GetMessageWindowState();
  // The family is used as given, without alias lookup, so a display name must be resolved by the
  // caller.
  RebuildMessageFonts(family, size, bold, -1);
  ParseHexColour(textColour, &s.textColour);
  s.shadowOn = shadow ? 1 : 0;
  ParseHexColour(shadowColour, &s.shadowColour);
  s.shadowOffsetX = dx;
  s.shadowOffsetY = dy;
  MarkMessageWindowDirty();
  return true;
}


}  // namespace torvex
