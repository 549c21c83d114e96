// BGM loop points: where a track's loop region comes from (the script's
// pending loop, a "|loop=" tag in the name, the loop table that the system
// script "system/BgmLoopData" fills, or the song's own tags), its conversion
// to sample positions, and the readers of the Ogg comment and WAV "smpl"
// loop tags. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// One loop region as the author wrote it. Unset values are -1.
struct LoopSpec {
  std::int64_t startSample = -1;
  double startSeconds = -1.0;
  std::int64_t endSample = -1;
  double endSeconds = -1.0;
  std::string startText;
  std::string endText;

  bool HasStart() const { return startSample >= 0 || startSeconds >= 0.0; }
  struct Samples {
    std::int64_t start = -1;
    std::int64_t end = -1;
  };
  /// Seconds become samples at `rate` (rounded); (-1, -1) without a start.
  static Samples ToSamples(const LoopSpec& spec, int rate);
};

/// 0 none, 1 the script (pending loop or "|loop=" tag), 2 the loop table.
enum class LoopSource : int { kNone = 0, kScript = 1, kTable = 2 };

/// A sample count ("44100"), seconds ("12.5s", "12.5", "3sec"), minutes and
/// seconds ("1:02.250"), "full" (sample 0), or "" / "-1" (unset). Quotes
/// around the text are dropped. Read without the locale.
bool ParseLoopPoint(std::string_view text, std::int64_t* sample, double* seconds);

class BgmLoopData final {
 public:
  static BgmLoopData& Instance();

  /// The table key: the name without its "|loop=" tag, lower case, "/"
  /// separators, file name only, and without its extension unless kept.
  static std::string KeyOf(std::string_view name, bool keep_extension);

  /// Sound.defineBgmLoop: false (and a line on stderr) for an empty name, an
  /// unreadable point or no start.
  bool Define(std::string_view name, std::string_view start, std::string_view end);
  /// The loop of the next track only; an unset start clears it.
  bool SetNext(std::string_view start, std::string_view end);

  struct Resolved {
    std::string cleanPath;
    LoopSpec spec;
    LoopSource source = LoopSource::kNone;
  };
  /// The loop of a BGM name: pending loop, then "|loop=" tag, then the table
  /// (run once from "system/BgmLoopData" on first need).
  Resolved Resolve(std::string_view name);
  /// A name without extension may still find the table entry written with
  /// the resolved file's extension (`extension` with or without its dot).
  void LookupWithExtension(std::string_view clean_path, std::string_view extension, LoopSpec* spec,
                           LoopSource* source);

  /// Runs the table script; tests and the start-up may replace it.
  using TableLoader = bool (*)();
  void SetTableLoader(TableLoader loader) { m_loader = loader; }
  /// Empties the table and the pending loop (tests).
  void Reset();

 private:
  void EnsureTable();
  const LoopSpec* Find(const std::string& key) const;

  std::map<std::string, LoopSpec> m_table;
  LoopSpec m_pending;
  bool m_has_pending = false;
  bool m_table_loaded = false;
  TableLoader m_loader = nullptr;
};

/// The name saved for the track: with "|loop=start,end" when the loop came
/// from the script, else the clean path.
std::string BgmRecordName(std::string_view clean_path, const LoopSpec& spec, LoopSource source);
/// The part of a BGM name before its "|loop=" tag.
std::string StripLoopTag(std::string_view name);

/// A loop region read from a song's tags; start -1 when the song has none.
struct SongLoopTags {
  std::int64_t start = -1;
  std::int64_t end = -1;  ///< exclusive; -1: to the end of the song
  bool Found() const { return start >= 0; }
};
/// LOOPSTART with LOOPLENGTH or LOOPEND from the comment header of an Ogg
/// Vorbis or Opus stream.
SongLoopTags ReadOggLoopTags(std::span<const std::uint8_t> bytes);
/// The first forward loop of a WAV "smpl" chunk, as [start, end + 1).
SongLoopTags ReadWavLoopPoints(std::span<const std::uint8_t> bytes);
/// The sample rate of an Ogg Vorbis/Opus or WAV head; 0 when unknown.
int SampleRateOfSoundData(std::span<const std::uint8_t> bytes);
/// The head of a sound file: a pack entry whole, a disk file up to 1 MiB
/// (".wav" up to 64 MiB; larger WAV files are not read). Empty on failure.
std::vector<std::uint8_t> ReadSoundFileHead(std::string_view path);

/// One "[BGM] ループの位置: ..." line to the debug and diagnostic logs: the
/// script or table loop when given, else the song's tags read from `bytes`
/// (or the file's head when `bytes` is null). Silent in distribution builds.
void LogBgmLoopPosition(std::string_view clean_path, std::string_view resolved_path, const LoopSpec& spec,
                        LoopSource source, int rate, const std::vector<std::uint8_t>* bytes = nullptr);

}  // namespace torvex
