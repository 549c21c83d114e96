// The debug output (stands in for OutputDebugString): a channel nobody sees
// unless asked. By default it reaches stderr only while the terminal is
// switched on (diagnostics or a development run); tests replace the sink
// to capture lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvex {

/// Writes the text unchanged; null does nothing.
void DebugOutA(const char* text);
void DebugOutW(const char16_t* text);
void DebugOut(std::string_view text);
/// DebugOut of a line a game's script wrote itself (System.log): the
/// terminal bounds such lines apart from the engine's of the same tag.
void DebugOutAuthor(std::string_view text);
/// printf-style into a 2048-byte buffer (longer output is cut); adds no
/// line break.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Replaces the sink; an empty function restores the built-in one. Returns
/// the old one.
using DebugSink = std::function<void(std::string_view)>;
DebugSink SetDebugSink(DebugSink sink);
/// The built-in sink: stderr while the terminal is on, else nothing.
void WriteDebugToTerminal(std::string_view text);
/// Lets the built-in sink write to stderr (off at start unless
/// TORVEX_DEBUG_TERMINAL=1, which this call sets and clears, so run-time
/// libraries loaded later follow); answers the previous state.
bool SetDebugOutputToTerminal(bool on);
bool IsDebugOutputToTerminal();

/// Captures everything written to the debug output while alive (tests).
class DebugCapture final {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::string Text() const;
  bool Contains(std::string_view needle) const;
  void Clear();

 private:
  struct State;
  State* m_state;
  DebugSink m_previous;
};

}  // namespace torvex
