// Fuzz entry of replay logs: the reader; a log it accepts is written again
// and read back to the same text and record hash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/game2d/worlds/replay_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  torvex::ReplayLog log;
  std::string message;
  if (!torvex::ParseReplayLog(text, log, message)) {
    if (message.empty()) __builtin_trap();
    return 0;
  }
  const std::string written = torvex::FormatReplayLog(log);
  torvex::ReplayLog again;
  if (!torvex::ParseReplayLog(written, again, message)) __builtin_trap();
  if (again.Hash() != log.Hash() || torvex::FormatReplayLog(again) != written) __builtin_trap();
  return 0;
}
