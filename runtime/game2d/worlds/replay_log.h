// The replay log of one 2D run: its header and the input frame of every
// fixed step, in a line-based text form, with the record hash that lets a
// recorded run and its replay be compared. Logs come from files the user
// names: outside input, read with limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/game2d_input_frame.h"

namespace torvex {

/// Offset basis of the record hash and of the game hashes; only this
/// engine's own hashes are ever compared with them.
inline constexpr std::uint64_t kReplayHashBasis = 0x14650fb0739d0383ULL;
inline constexpr std::uint64_t kReplayHashPrime = 0x100000001b3ULL;

/// FNV-1a over the eight bytes of `value`, lowest byte first.
std::uint64_t FnvMixU64(std::uint64_t hash, std::uint64_t value);
/// The same over four bytes.
std::uint64_t FnvMixU32(std::uint64_t hash, std::uint32_t value);
/// A float as its 32-bit pattern zero-extended, -0.0 as +0.0.
std::uint64_t FnvMixFloat(std::uint64_t hash, float value);
/// A time as trunc(seconds x 600).
std::uint64_t FnvMixSeconds(std::uint64_t hash, double seconds);

struct ReplayHeader {
  std::uint32_t version = 1;
  std::string world;
  std::uint64_t seed = 0;
  std::int32_t hz = 60;
  std::int32_t width = 1280;
  std::int32_t height = 720;
  std::string script;
};

class ReplayLog {
 public:
  /// One hour at 60 steps per second.
  static constexpr std::size_t kMaxSteps = 216000;

  ReplayHeader header;
  std::vector<Game2DInputFrame> steps;

  void Reset();
  /// False when the log is full; else appends the quantised frame.
  bool AppendStep(const Game2DInputFrame& frame);
  /// The record hash over the header and every step.
  std::uint64_t Hash() const;
};

/// The frame as the log keeps it: axes and touch position to the nearest
/// thousandth (halves away from zero, NaN as 0, within +-1e6), 0..10
/// fingers, the low 16 bits of the pointer flags set.
Game2DInputFrame QuantizeInputFrame(const Game2DInputFrame& frame);

/// False with `message` on any fault; `log` is then unchanged.
bool ParseReplayLog(std::string_view text, ReplayLog& log, std::string& message);
std::string FormatReplayLog(const ReplayLog& log);

/// The replay position in a log it does not own.
class ReplayCursor {
 public:
  void Bind(const ReplayLog* log) {
    m_log = log;
    m_next = 0;
  }
  void Unbind() { Bind(nullptr); }
  /// False when no log is bound or no step is left.
  bool Next(Game2DInputFrame& frame);
  std::size_t Position() const { return m_next; }

 private:
  const ReplayLog* m_log = nullptr;
  std::size_t m_next = 0;
};

}  // namespace torvex
