// The scenario digest: the first lines of novel text after a label of a
// scenario file, each with its speaker, read without running anything.
// Stateless; every failure gives the empty text or fewer entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct DigestEntry {
  std::string speaker;
  std::string text;
};

class ScenarioDigestReader final {
 public:
  using LineTest = bool (*)(std::string_view line);

  /// "speaker\ttext" lines joined by line feeds, from the scenario file
  /// `path` after `label`, at most `count` (1..20) entries, stopping at a
  /// label that matches the comma-separated `stops`.
  static std::string Read(const std::string& path, const std::string& label, int count, const std::string& stops);

  /// The entries of a scenario text; *found tells whether the label was found.
  static std::vector<DigestEntry> ReadEntries(std::string_view text, std::string_view label, int count,
                                              const std::vector<std::string>& stops, LineTest is_command,
                                              bool* found);
};

/// Patterns of a comma-separated stop list (at most 256).
std::vector<std::string> SplitStopLabels(std::string_view text);
bool MatchesLabelPattern(const std::vector<std::string>& patterns, std::string_view label);
/// Drops inline tags, turns tab/LF/CR into spaces, trims and cuts to `limit` bytes.
std::string CleanDigestText(std::string_view text, std::size_t limit);
/// Trims space, tab, CR and LF, then ideographic spaces, from both ends.
std::string_view TrimScriptLine(std::string_view text);
std::string UnquoteText(std::string_view text);
std::string FormatDigest(const std::vector<DigestEntry>& entries);

}  // namespace torvex
