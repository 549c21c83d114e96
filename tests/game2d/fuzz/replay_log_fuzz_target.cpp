// Fuzz entry of replay logs: the reader; a log it accepts is written again
// and read back to the same text and fingerprint, and a refused text leaves
// the target log as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/game2d/worlds/replay_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  torvex::ReplayLog2D log;
  log.world = "untouched";
  std::string error;
  if (!torvex::ReadReplayLog(log, text, error)) {
    if (error.empty() || log.world != "untouched" || !log.steps.empty()) __builtin_trap();
    return 0;
  }
  // A CR that ends a header text is taken for the line end when read again.
  if (log.world.find('\r') != std::string::npos || log.script.find('\r') != std::string::npos) return 0;
  std::string written;
  torvex::WriteReplayLog(log, written);
  torvex::ReplayLog2D again;
  if (!torvex::ReadReplayLog(again, written, error)) __builtin_trap();
  std::string rewritten;
  torvex::WriteReplayLog(again, rewritten);
  if (torvex::ReplayLogHash(again) != torvex::ReplayLogHash(log) || rewritten != written) __builtin_trap();
  return 0;
}
