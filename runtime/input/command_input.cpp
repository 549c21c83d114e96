/*
 * Recognises command inputs by looking for each registered direction sequence in a player's recent
 * history. Register parses the notation into steps; Feed appends one entry, trims the history and
 * rebuilds that player's recognised list, which IsRecognized then searches. Ids are positions in
 * the definition list plus one, and the sort in Feed relies on that.
 */
#include "runtime/input/command_input.h"

#include <algorithm>

namespace torvex {
namespace {

bool ValidCommandPlayer(std::int32_t player) { return player >= 0 && player < CommandInputRecognizer::kPlayers; }

std::uint16_t NotationButton(char c) {
  switch (c) {
    case 'A': case 'a': return kCommandButtonA;
    case 'B': case 'b': return kCommandButtonB;
    case 'X': case 'x': return kCommandButtonX;
    case 'Y': case 'y': return kCommandButtonY;
    default: return 0;
  }
}

}  // namespace

std::uint8_t StickToNumpadDirection(float x, float y) {
  // The comparisons are strict, so exactly 0.5 is still neutral. Diagonals are tested first, or
  // (0.7, -0.7) would come out as 2 instead of 3.
  const bool left = x < -0.5f, right = x > 0.5f, down = y < -0.5f, up = y > 0.5f;
  if (down && left) return 1;
  if (down && right) return 3;
  if (up && left) return 7;
  if (up && right) return 9;
  if (down) return 2;
  if (up) return 8;
  if (left) return 4;
  if (right) return 6;
  return 5;
}

void CommandInputRecognizer::Reset(std::int32_t history_length) {
  m_history_length = history_length;
  m_frame_counter = 0;
  for (int p = 0; p < kPlayers; ++p) {
    m_history[p].clear();
    m_recognized[p].clear();
  }
}

void CommandInputRecognizer::Clear() {
  // Ids start again at 1 after this, so an id kept from before may name a different command.
  m_definitions.clear();
  for (int p = 0; p < kPlayers; ++p) {
    m_history[p].clear();
    m_recognized[p].clear();
  }
}

std::int32_t CommandInputRecognizer::Register(std::string_view notation, std::string_view name) {
  CommandInputDef def;
  def.id = static_cast<std::int32_t>(m_definitions.size()) + 1;
  def.name = std::string(name);
  for (const char c : notation) {
    if (c >= '1' && c <= '9') {
      def.steps.push_back({static_cast<std::uint8_t>(c - '0'), 0});
    } else if (const std::uint16_t bit = NotationButton(c); bit != 0 && !def.steps.empty()) {
      def.steps.back().buttons |= bit;
    }
  }
  m_definitions.push_back(std::move(def));
  return m_definitions.back().id;
}

void CommandInputRecognizer::RegisterPresets() {
  Register("236A", "Hadouken");
  Register("623A", "Shoryuken");
  Register("214B", "Tatsumaki");
}

void CommandInputRecognizer::FeedStick(float x, float y, std::uint16_t buttons, std::int32_t player) {
  Feed(StickToNumpadDirection(x, y), buttons, player);
}

bool CommandInputRecognizer::Matches(const CommandInputDef& def,
                                     const std::vector<CommandInputHistoryEntry>& history) const {
  if (history.empty() || def.steps.empty()) return false;
  // Only the last step's buttons are tested, at the newest entry.
  const std::uint16_t last_buttons = def.steps.back().buttons;
  if (last_buttons != 0 && (history.back().buttons & last_buttons) == 0) return false;
  std::size_t step = 0;
  // Each entry fulfils at most one step and entries that do not fit are skipped: 2, 1, 3, 6
  // satisfies "236". "22" needs two entries, which holding down for two feeds provides.
  for (const CommandInputHistoryEntry& entry : history) {
    const std::uint8_t want = def.steps[step].direction;
    if (want == 5 || want == entry.direction) {
      if (++step == def.steps.size()) return true;
    }
  }
  return false;
}

void CommandInputRecognizer::Feed(std::uint8_t direction, std::uint16_t buttons, std::int32_t player) {
  if (!ValidCommandPlayer(player)) return;
  auto& history = m_history[player];
  history.push_back({direction, buttons});
  const std::size_t keep = static_cast<std::size_t>(std::max(m_history_length, 0));
  // Drops the oldest entries. With a length of 0 or less nothing is kept, so nothing is
  // recognised.
  if (history.size() > keep) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(keep));
  auto& recognized = m_recognized[player];
  // Rebuilt on every feed, so the list describes that player's newest entry only.
  recognized.clear();
  for (const CommandInputDef& def : m_definitions) {
    if (Matches(def, history)) recognized.push_back({def.id, def.name, player, m_frame_counter});
  }
  // Priorities stay 0; the stable sort keeps registration order among equals.
  std::stable_sort(recognized.begin(), recognized.end(), [this](const RecognizedCommand& a, const RecognizedCommand& b) {
    return m_definitions[static_cast<std::size_t>(a.id - 1)].priority >
           m_definitions[static_cast<std::size_t>(b.id - 1)].priority;
  });
  // One counter serves all players: feeding two of them once each advances it by 2.
  ++m_frame_counter;
}

bool CommandInputRecognizer::IsRecognized(std::int32_t id, std::int32_t player) const {
  if (!ValidCommandPlayer(player)) return false;
  const auto& recognized = m_recognized[player];
  return std::any_of(recognized.begin(), recognized.end(), [id](const RecognizedCommand& r) { return r.id == id; });
}

}  // namespace torvex
