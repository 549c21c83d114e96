/*
 * Expands tags in a single pass from left to right. The scan copies the text between tags, cuts
 * out and trims each name, and hands it to the lookup, which formats RPG numbers here but leaves
 * stored variables to their own text form.
 */
#include "runtime/genres/game_state_tags.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex {
namespace {

std::string GsTagNumberText(double x) {
  char buffer[64];
  std::to_chars_result written{};
  // Whole values print without a point or exponent, so 12.0 gives "12", while 0.1234567 takes the
  // other branch and gives "0.123457".
  if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
    written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 0);
  } else {
    written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 6);
  }
  return written.ec == std::errc{} ? std::string(buffer, written.ptr) : std::string();
}

std::string GsTagValue(const std::string& name) {
  if (name.empty()) return {};
  const rpg::RpgState& game = rpg::RpgState::Instance();
  double number = 0;
  if (!game.IsEmpty() && game.Resolve(name, &number)) return GsTagNumberText(number);
  GameStateValue value;
  return GameStateGet(name, &value) ? value.ToString() : std::string();
}

}  // namespace

std::string ExpandGameStateTags(std::string_view text, bool expand) {
  if (!expand || text.size() < 4 || text.find("<gs=") == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("<gs=", pos);
    if (open == std::string_view::npos) break;
    // The first '>' ends the name, so a second opening before it just becomes part of that name.
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string shown = GsTagValue(Trim(text.substr(open + 4, close - open - 4)));
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '<' || c == '>'; }, ' ');
    out += shown;
    pos = close + 1;
    if (pos >= text.size()) return out;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace torvex
