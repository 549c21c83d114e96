/*
 * Checks and converts the single words of eyecatch and scene-transition definitions. Each Parse
 * function takes one word, answers true or false, and leaves the caller's output untouched when
 * the word has the wrong form, so a default set beforehand survives. The two Format functions fill
 * an error text and answer false, which lets a parser report and stop in one return statement. No
 * state is kept here; DataFolderOf asks for the configured folder at each call.
 */
#include "runtime/scenario/transitions/definition_values.h"

#include <cmath>

#include "platform/files.h"
#include "runtime/media/media_folders.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is no hex digit, so a caller has to test the sign before using the
// result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string data_path::StripExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // A dot counts when it follows the last slash of either kind: "v1.2/open" stays whole, while
  // "v1.2/open.png" becomes "v1.2/open".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    return std::string(path.substr(0, dot));
  }
  return std::string(path);
}

std::string JoinDataPath(std::string_view folder, std::string_view path) {
  std::string f(folder), p(path);
  for (char& c : f) c = c == '\\' ? '/' : c;
  for (char& c : p) c = c == '\\' ? '/' : c;
  // Returning before the join keeps an empty folder from putting a slash in front of the path.
  // Further down, trailing slashes are dropped, so "data1/" and "data1" give the same result.
  if (f.empty()) return p;
  while (!f.empty() && f.back() == '/') f.pop_back();
  return f + "/" + p;
}

bool IsUsableNameForm(std::string_view name, std::size_t max_bytes) {
  return !name.empty() && name.size() <= max_bytes && name.find_first_of("|+\"*?<>") == std::string_view::npos &&
         IsRelativePathForm(name, 0);
}

bool IsUsableAssetPath(std::string_view path) { return IsUsableNameForm(path, 260); }

bool ParseDefinitionInt(std::string_view text, std::int32_t& value) {
  // Ten bytes hold at most ten digits, so v stays below 10^10 and the 64-bit sum cannot overflow
  // before the range test.
  if (text.empty() || text.size() > 10) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (!IsDigit(text[k])) return false;
    v = v * 10 + (text[k] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < -2000000000 || v > 2000000000) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

bool ParseDefinitionNumber(std::string_view text, double reference, double& value) {
  bool percent = false;
  if (!text.empty() && text.back() == '%') {
    // A percentage needs a positive reference. Callers pass 0 for values that have no size to
    // relate to, which makes "50%" an error there.
    if (reference <= 0) return false;
    percent = true;
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 24) return false;
  int digits = 0, dots = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      if (++dots > 1) return false;
    } else if (!(i == 0 && (c == '+' || c == '-'))) {
      return false;
    }
  }
  // Refuses a bare sign or dot; "5." and ".5" both pass.
  if (digits == 0) return false;
  // Read by hand so that the locale's decimal point plays no part.
  double whole = 0, scale = 1;
  bool after_dot = false;
  for (char c : text) {
    if (c == '.') {
      after_dot = true;
    } else if (IsDigit(c)) {
      if (after_dot) {
        // For "12.5" the whole part grows 1, 12; then scale drops to 0.1 and 5 * 0.1 is added.
        scale /= 10;
        whole += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    }
  }
  if (text[0] == '-') whole = -whole;
  if (!std::isfinite(whole)) return false;
  // "-25%" with a reference of 1280 gives -25 * 1280 / 100 = -320.
  value = percent ? whole * reference / 100.0 : whole;
  return std::isfinite(value);
}

bool ParseCurveName(std::string_view text, std::int32_t& curve) {
  if (text == "linear") curve = 0;
  else if (text == "smooth" || text == "ease") curve = 1;
  else if (text == "in") curve = 2;
  else if (text == "out") curve = 3;
  else if (text == "inout") curve = 4;
  else return false;
  return true;
}

bool ParseHexColour(std::string_view text, std::int32_t& colour) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  std::int32_t v = 0;
  for (char c : text) {
    const int h = HexValue(c);
    if (h < 0) return false;
    // Each digit moves the earlier ones up by four bits. Six digits reach at most 0xFFFFFF, which
    // fits the signed 32-bit result.
    v = v * 16 + h;
  }
  colour = v;
  return true;
}

bool FormatLineError(int line, std::string_view message, std::string& error) {
  error = std::to_string(line) + " 行目: " + std::string(message);
  return false;
}

bool FormatValueError(std::string_view label, std::string_view value, std::string& error) {
  error = std::string(label) + " の値が読めません: " + std::string(value);
  return false;
}

bool ParseSwitchWord(std::string_view text, bool& value) {
  if (text == "1" || text == "true" || text == "on" || text == "yes") value = true;
  else if (text == "0" || text == "false" || text == "off" || text == "no") value = false;
  else return false;
  return true;
}

bool ParseMilliseconds(std::string_view text, std::int32_t& value) {
  std::int32_t v = 0;
  if (!ParseDefinitionInt(text, v) || v < 0 || v > 600000) return false;
  value = v;
  return true;
}

std::string DataFolderOf(std::string_view kind, std::string_view fallback) {
  std::string folder = GetFolder(kind);
  return folder.empty() ? std::string(fallback) : folder;
}

}  // namespace torvex
