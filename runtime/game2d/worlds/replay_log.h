// The replay log of one 2D run: its header (world, seed, step rate, game
// size, stage script, the game hash of the state the run started from) and
// the input frame of every fixed step, the text
// file it is kept in, the playback cursor and the fingerprint a recorded
// run and its replay are compared by. Logs come from files the user names:
// outside input, read with limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/fnv1a.h"
#include "runtime/game2d/game2d_input_frame.h"

namespace torvex {

/// Start value of the log fingerprint and of the game hashes; only this
/// engine's own hashes are ever compared with them.
inline constexpr std::uint64_t kReplayHashBasis = 0x14650fb0739d0383ULL;
inline constexpr std::uint64_t kReplayHashPrime = kFnv1a64Prime;

/// FNV-1a 64: every byte XORed into the value, which is then multiplied by
/// the prime.
std::uint64_t FnvMixBytes(std::uint64_t hash, std::string_view bytes);
/// The eight bytes of `value`, lowest first.
std::uint64_t FnvMixU64(std::uint64_t hash, std::uint64_t value);
/// The four bytes of `value`, lowest first.
std::uint64_t FnvMixU32(std::uint64_t hash, std::uint32_t value);
/// A float as its 32-bit pattern zero-extended, -0.0 as +0.0.
std::uint64_t FnvMixFloat(std::uint64_t hash, float value);
/// A time as trunc(seconds x 600).
std::uint64_t FnvMixSeconds(std::uint64_t hash, double seconds);
/// "%016llx".
std::string FormatHash16(std::uint64_t hash);

/// One hour at 60 steps per second.
inline constexpr std::size_t kReplayMaxSteps = 216000;

struct ReplayLog2D {
  std::int32_t version = 1;
  std::string world;  ///< "shmup", "platform", "rpg", "tactics" or "free"
  std::uint64_t seed = 0;
  std::int32_t hz = 60;
  std::int32_t width = 1280;
  std::int32_t height = 720;
  std::string script;
  /// The game hash of the state the run started from ("start=", 16 hex
  /// digits); logs written before it was kept have none.
  std::optional<std::uint64_t> start;
  std::vector<Game2DInputFrame> steps;  ///< normalised, at most kReplayMaxSteps
};

/// The playback position in a log it does not own.
struct ReplayPlayer2D {
  const ReplayLog2D* log = nullptr;
  std::size_t next = 0;
};

void ResetReplayLog(ReplayLog2D& log);
/// The step as a log keeps it: axes and pointer position to the nearest
/// thousandth (halves away from zero, NaN as 0, within +-1e6), 0..10
/// touches; the pointer tracker's further state, which the log does not
/// carry, cleared.
Game2DInputFrame NormalizeReplayStep(const Game2DInputFrame& in);
/// False when the log is full; else appends the normalised step.
bool AppendReplayStep(ReplayLog2D& log, const Game2DInputFrame& step);
/// Reads a whole file; on failure `out` is unchanged and `error` says the
/// first bad line.
bool ReadReplayLog(ReplayLog2D& out, const std::string& fileText, std::string& error);
/// Appends the file text of the log (equal steps run-length coded).
void WriteReplayLog(const ReplayLog2D& log, std::string& fileText);
/// The nine words of one step, without line end.
std::string FormatReplayStepLine(const Game2DInputFrame& step);
/// The fingerprint of the whole log, printed as 16 hex digits.
std::uint64_t ReplayLogHash(const ReplayLog2D& log);

void StartReplay(ReplayPlayer2D& player, const ReplayLog2D* log);
/// False when no log is bound or every step was played.
bool NextReplayStep(ReplayPlayer2D& player, Game2DInputFrame& out);

}  // namespace torvex
