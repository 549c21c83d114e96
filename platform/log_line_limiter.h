// A bound on how many lines a log takes from a source, so that a loop that
// logs on every turn cannot fill the disk or the terminal. Implemented in
// debug_output.cpp, which the run-time libraries compile too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Bounds how many lines and bytes a log takes from each source (the line's
/// leading "[tag]", or no tag): a source may write `burst` lines and
/// `burstBytes` bytes at once and `perSecond` lines and `bytesPerSecond`
/// bytes more each second; what goes over is left out and counted, and at
/// most once a second a source's count becomes one line. A line longer than
/// `burstBytes` is written cut to that length (KeptBytes, CutMark). All
/// sources together may be bounded in bytes too (`totalBurstBytes`,
/// `totalBytesPerSecond`), so that many sources, each within its budget,
/// cannot flood the log either; the notes count against that budget but are
/// never left out. The lines a game's scripts write themselves (`author`)
/// have budgets apart from the engine's lines of the same tag, and the
/// bound on all sources never leaves them out (their bytes count against it).
/// A source's count is also told before the next line of another source
/// that is written, so that a note stands where its lines went missing.
/// Not locked: the log that owns it locks.
class LogLineLimiter final {
 public:
  struct Limits {
    std::uint32_t burst = 2000;
    std::uint32_t perSecond = 200;
    std::size_t maxSources = 64;  ///< later sources share one budget
    // A state dump is one line of some hundred kilobytes; a loop that logs
    // a megabyte a turn must not fill the terminal's file.
    std::size_t burstBytes = std::size_t{1} << 20;
    std::size_t bytesPerSecond = std::size_t{128} << 10;
    /// Bytes of all sources together; 0: no such bound. At least
    /// `burstBytes` when set, so the longest line fits.
    std::size_t totalBurstBytes = 0;
    std::size_t totalBytesPerSecond = 0;
  };
  LogLineLimiter();
  explicit LogLineLimiter(Limits limits);
  /// True when the line at `nowMs` is written. Every count that is due is
  /// appended to `notes` (written before the line, also when it is left out).
  bool Admit(std::string_view line, std::uint64_t nowMs, std::vector<std::string>* notes, bool author = false);
  /// Appends the counts still unreported (at the end of a log).
  void TakeNotes(std::vector<std::string>* notes);
  /// How many bytes of an admitted line are written: all of it, or its
  /// first `burstBytes` cut after a whole UTF-8 character.
  std::size_t KeptBytes(std::string_view line) const;
  /// Written after a line cut to KeptBytes: what was left out of it.
  static std::string CutMark(std::size_t lineBytes, std::size_t keptBytes);
  /// An admitted line as a log file holds it: cut to KeptBytes and followed
  /// by its CutMark, else whole and ended by a line feed.
  std::string WrittenLine(std::string_view line) const;

  /// The source of a line: its leading "[tag]" of at most 48 bytes, else "".
  static std::string_view SourceOf(std::string_view line);
  /// The line that reports `count` left-out lines of `source` (the
  /// scripts' own lines of that tag when `author`).
  static std::string NoteText(std::string_view source, std::uint64_t count, const Limits& limits,
                              bool author = false);
  /// The line that reports `count` lines of `bytes` bytes left out by the
  /// bound on all sources together.
  static std::string TotalNoteText(std::uint64_t count, std::uint64_t bytes, const Limits& limits);

 private:
  struct Source {
    double tokens = 0;
    double byteTokens = 0;
    std::uint64_t refilledMs = 0;
    std::uint64_t reportedMs = 0;
    std::uint64_t leftOut = 0;
    bool author = false;
  };
  // What all sources together may still write (with the bound on): a
  // source's byte budget and count, and the bytes left out.
  struct Total : Source {
    std::uint64_t leftOutBytes = 0;
    bool started = false;
  };
  /// Tells the count of `source` when a second has passed since its last
  /// note, or at once (`at_once`).
  void Report(const std::string& key, Source& source, std::uint64_t nowMs, std::vector<std::string>* notes,
              bool at_once = false);
  void RefillTotal(std::uint64_t nowMs);
  void ReportTotal(std::uint64_t nowMs, std::vector<std::string>* notes);
  Limits m_limits;
  std::map<std::string, Source, std::less<>> m_sources;
  std::uint64_t m_leftOut = 0;  ///< the sum of the sources' counts not told yet
  Total m_total;
  std::uint64_t m_lastSweepMs = 0;
};

}  // namespace torvex
