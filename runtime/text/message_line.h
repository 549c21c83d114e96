// The road of one scenario line into the message window: the scenario
// engine's message command calls ShowMessageLine, then waits with
// TickMessageLineWait until the player advances. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace torvex {

struct MessageLine {
  std::string speaker;     ///< UTF-8 name on the name plate; empty for narration
  std::string text;        ///< tagged UTF-8 message text
  std::string scriptPath;  ///< scenario file of the line (backlog jump target)
  std::string label;       ///< last label passed; empty: not jumpable
  std::unordered_map<std::string, std::int32_t> variables;
  std::uint64_t lineIndex = 0;  ///< command index in the file
};

/// Adds the line to the backlog, sets the speaker name, starts typing the
/// text at the text speed, shows the window and renders it into the overlay.
void ShowMessageLine(const MessageLine& line);
/// One pass of a wait while a line shows: advances the typewriter and
/// renders the window throttled. Answers whether the text is complete.
bool TickMessageLineWait();

}  // namespace torvex
