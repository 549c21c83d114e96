// Argument reading of the message window's script methods: missing, empty
// or unreadable arguments give the method's default; texts are trimmed.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/api/api_message_text.h"
#include "runtime/text/font_settings.h"

namespace torvex {

// Sets the text alone, so an error flag already raised on the same answer stays raised.
inline void ApiOk(ApiAnswer* answer, const std::string& text) { answer->text = text; }
inline void ApiError(ApiAnswer* answer, const std::string& text) {
  answer->text = text;
  answer->error = true;
}

// The fallback covers only an index past the end; an argument that is there but blank comes back
// as empty text.
inline std::string ArgText(const std::vector<std::string>& args, std::size_t i, const std::string& fallback = {}) {
  return i < args.size() ? Trim(args[i]) : fallback;
}

inline bool ArgPresent(const std::vector<std::string>& args, std::size_t i) {
  return i < args.size() && !Trim(args[i]).empty();
}

inline double ArgDouble(const std::vector<std::string>& args, std::size_t i, double fallback) {
  if (!ArgPresent(args, i)) return fallback;
  const std::optional<double> v = ParseDouble(Trim(args[i]));
  // NaN and infinity count as unreadable, so the result is finite whenever the fallback is.
  return v && std::isfinite(*v) ? *v : fallback;
}

inline std::int32_t ArgInt(const std::vector<std::string>& args, std::size_t i, std::int32_t fallback) {
  if (!ArgPresent(args, i)) return fallback;
  const std::string text = Trim(args[i]);
  if (const std::optional<int> v = ParseInt32(text)) return *v;
  const std::optional<double> d = ParseDouble(text);
  // The range is tested before the cast because converting a double that does not fit an int32 is
  // undefined behaviour. Inside it the cast drops the fraction: "3.7" gives 3 and "-3.7" gives -3.
  if (!d || !std::isfinite(*d) || std::fabs(*d) > 2147483647.0) return fallback;
  return static_cast<std::int32_t>(*d);
}

/// "true"/"1"/non-zero numbers are true, "false"/"0" false.
inline bool ArgBool(const std::vector<std::string>& args, std::size_t i, bool fallback) {
  if (!ArgPresent(args, i)) return fallback;
  const std::string text = AsciiToLower(Trim(args[i]));
  if (text == "true") return true;
  if (text == "false") return false;
  const std::optional<double> d = ParseDouble(text);
  // Any non-zero number counts, so "0.5" is true, while a word such as "yes" gives the fallback.
  return d ? *d != 0.0 : fallback;
}

/// "#RRGGBB" or "RRGGBB" -> 0xFFRRGGBB, eight digits -> 0xAARRGGBB, else the default.
inline std::uint32_t ArgColour(const std::vector<std::string>& args, std::size_t i, std::uint32_t fallback) {
  std::string text = ArgText(args, i);
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  // Counted after the "#" is removed, so the short form "#FFF" has three digits and gives the
  // fallback.
  if (text.size() != 6 && text.size() != 8) return fallback;
  std::uint32_t v = 0;
  if (!ReadHexNumber(text, &v)) return fallback;
  // Six digits carry no alpha and are made opaque: "#102030" gives 0xFF102030, while "80102030"
  // keeps its own alpha of 0x80.
  return text.size() == 6 ? (0xFF000000u | v) : v;
}

}  // namespace torvex
