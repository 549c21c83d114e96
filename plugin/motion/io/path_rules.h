// The path acceptance rules, shared by UTF-8 paths (counted in bytes) and
// UTF-16 paths (counted in units).
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace velmotion {

template <typename Char>
bool PassesPathRules(std::basic_string_view<Char> path) {
  constexpr std::size_t kMaxPathUnits = 4096;
  constexpr std::size_t kPrefixUnits = 8;
  constexpr char kPrefix[] = "pack:///";
  const auto is_separator = [](Char c) { return c == Char('/') || c == Char('\\'); };
  if (path.empty() || path.size() > kMaxPathUnits) return false;
  for (Char c : path) {
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  bool pack = path.size() > kPrefixUnits;
  for (std::size_t i = 0; pack && i < kPrefixUnits; ++i) pack = path[i] == Char(kPrefix[i]);
  std::basic_string_view<Char> rest = path;
  if (pack) {
    rest = path.substr(kPrefixUnits);
    if (is_separator(rest[0]) || rest.find(Char(':')) != rest.npos) return false;
  } else {
    // A full path here begins with one slash, where a Windows path begins
    // with its drive; a leading backslash (the drive's root) and two leading
    // separators (a network share) stay refused.
    const bool rooted = path[0] == Char('/') && path.size() > 1 && !is_separator(path[1]);
    if (is_separator(path[0]) && !rooted) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (path[i] != Char(':')) continue;
      const Char d = path[0];
      const bool letter = (d >= Char('a') && d <= Char('z')) || (d >= Char('A') && d <= Char('Z'));
      if (!(i == 1 && letter && path.size() > 2 && is_separator(path[2]))) return false;
    }
  }
  // A segment of only dots and spaces (two units or more) climbs or hides a
  // folder; a lone space names nothing usable.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && !is_separator(rest[i])) continue;
    const auto segment = rest.substr(start, i - start);
    if (segment.size() == 1 && segment[0] == Char(' ')) return false;
    bool dots_and_spaces = segment.size() >= 2;
    for (Char c : segment) dots_and_spaces = dots_and_spaces && (c == Char('.') || c == Char(' '));
    if (dots_and_spaces) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace velmotion
