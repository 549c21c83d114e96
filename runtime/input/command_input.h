// Fighting-game style command inputs written in numpad notation ("236A": down,
// down-forward, forward, then A). The input manager feeds player 0's stick and
// four buttons once per Update; a command counts as executed while its
// directions occur in order within the kept history and a button of its last
// step is held at the newest entry. Nothing is consumed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Button bits of a step and of a history entry.
enum CommandButton : std::uint16_t {
  kCommandButtonA = 1,
  kCommandButtonB = 2,
  kCommandButtonX = 4,
  kCommandButtonY = 8,
};

struct CommandInputStep {
  std::uint8_t direction = 5;  ///< numpad 1..9; 5 matches any direction
  std::uint16_t buttons = 0;
};

struct CommandInputDef {
  std::int32_t id = 0;  ///< 1-based, in registration order
  std::string name;
  std::vector<CommandInputStep> steps;
  std::int32_t priority = 0;
};

struct CommandInputHistoryEntry {
  std::uint8_t direction = 5;
  std::uint16_t buttons = 0;
};

struct RecognizedCommand {
  std::int32_t id = 0;
  std::string name;
  std::int32_t player = 0;
  std::uint64_t frame = 0;
};

class CommandInputRecognizer final {
 public:
  static constexpr int kPlayers = 4;

  /// Empties every history and recognised list; the definitions stay.
  void Reset(std::int32_t history_length);
  /// Empties the definitions too.
  void Clear();
  /// Reads the notation (digits 1..9 are steps, A/B/X/Y in either case add a
  /// button to the last step, anything else is skipped); the new id.
  std::int32_t Register(std::string_view notation, std::string_view name);
  /// "236A" Hadouken, "623A" Shoryuken, "214B" Tatsumaki, in that order.
  void RegisterPresets();
  /// Turns the stick (Y positive up, threshold 0.5) into a numpad direction.
  void FeedStick(float x, float y, std::uint16_t buttons, std::int32_t player);
  void Feed(std::uint8_t direction, std::uint16_t buttons, std::int32_t player);
  /// False for a player outside 0..3.
  bool IsRecognized(std::int32_t id, std::int32_t player) const;

  const std::vector<CommandInputDef>& definitions() const { return m_definitions; }
  const std::vector<CommandInputHistoryEntry>& history(int player) const { return m_history[player]; }

 private:
  bool Matches(const CommandInputDef& def, const std::vector<CommandInputHistoryEntry>& history) const;

  std::vector<CommandInputDef> m_definitions;
  std::vector<CommandInputHistoryEntry> m_history[kPlayers];
  std::vector<RecognizedCommand> m_recognized[kPlayers];
  std::int32_t m_history_length = 60;
  std::uint64_t m_frame_counter = 0;
};

/// The numpad direction of a stick position (5 inside the 0.5 threshold).
std::uint8_t StickToNumpadDirection(float x, float y);

}  // namespace torvex
