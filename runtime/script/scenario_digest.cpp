/*
 * Pulls a short preview of dialogue out of a scenario text without running it. Read loads the file
 * and passes its text to ReadEntries, which finds the label, then walks the lines after it,
 * carrying the latest speaker along and collecting messages until a stop label, a limit or the end
 * of the text. Each entry is cleaned before it is stored, and FormatDigest joins the result.
 * Nothing is kept between calls, and line, entry and byte limits bound the work on very large
 * texts.
 */
#include "runtime/script/scenario_digest.h"

#include "platform/text.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/script/system_script_files.h"

namespace torvex {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
constexpr std::size_t kMaxLabelBytes = 256;
constexpr std::size_t kMaxStopPatterns = 256;
constexpr std::size_t kMaxLineBytes = 8192;
constexpr int kMaxLinesAfterLabel = 8000;
constexpr int kMaxEntries = 20;
constexpr std::size_t kMaxFindLines = 200000;
constexpr std::size_t kMaxFindBytes = 16777216;

// The position after the line holding "*label", searched from `start`.
std::size_t FindLabelLine(std::string_view text, std::size_t start, std::string_view label, bool* found) {
  *found = false;
  std::size_t pos = start;
  for (std::size_t lines = 0; lines < kMaxFindLines && pos < text.size() && pos - start < kMaxFindBytes; ++lines) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::size_t i = pos;
    while (i < end) {
      // Labels may be indented, by ideographic spaces as well, which take three bytes each.
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
        ++i;
      } else if (text.substr(i, 3) == kIdeographicSpace) {
        i += 3;
      } else {
        break;
      }
    }
    if (i < end && text[i] == '*') {
      const std::size_t name_start = i + 1;
      std::size_t j = name_start;
      // Reads up to 257 bytes, one more than a label may have, so a longer name cannot be cut down
      // to one that matches.
      while (j < end && j - name_start < kMaxLabelBytes + 1 && std::string_view(" \t\r/;|").find(text[j]) ==
                                                                    std::string_view::npos) {
        ++j;
      }
      if (text.substr(name_start, j - name_start) == label) {
        *found = true;
        return end < text.size() ? end + 1 : text.size();
      }
    }
    // May step one past the end when the last line has no line feed; the loop condition then stops
    // the search.
    pos = end + 1;
  }
  return text.size();
}

std::string FirstWordLower(std::string_view line) {
  const std::size_t end = line.find_first_of(" \t");
  std::string word(line.substr(0, end));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return word;
}

void AppendDigestEntry(std::vector<DigestEntry>* entries, const std::string& speaker, std::string_view text) {
  // The first cut bounds the cleaning work on raw text; the 512 bytes are counted after tags are
  // gone.
  std::string cleaned = CleanDigestText(CutUtf8(text, 4096), 512);
  if (!cleaned.empty()) entries->push_back({speaker, std::move(cleaned)});
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string_view TrimScriptLine(std::string_view text) { return TrimBlanksWideView(text); }

std::string UnquoteText(std::string_view text) {
  // Text that does not open with a quote comes back unchanged. Otherwise reading stops at the
  // first unescaped quote and drops what follows; with no closing quote the rest of the text is
  // taken.
  if (text.size() <= 1 || text.front() != '"') return std::string(text);
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      out += '"';
      ++i;
    } else if (c == '"') {
      break;
    } else {
      out += c;
    }
  }
  return out;
}

std::string CleanDigestText(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      const std::size_t close = text.find('>', i + 1);
      std::size_t letter = i + 1;
      if (letter < text.size() && text[letter] == '/') ++letter;
      // Only a letter, or a slash and a letter, after the bracket makes a tag, and it must close
      // within 200 bytes: "<b>hi</b> 1 < 2" becomes "hi 1 < 2".
      if (close != std::string_view::npos && close - i - 1 <= 200 && letter < text.size() &&
          IsAsciiLetter(text[letter])) {
        i = close;
        continue;
      }
    }
    out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
  }
  return std::string(CutUtf8(TrimScriptLine(out), limit));
}

std::vector<std::string> SplitStopLabels(std::string_view text) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  while (start <= text.size() && patterns.size() < kMaxStopPatterns) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = TrimScriptLine(text.substr(start, comma - start));
    if (!piece.empty()) {
      // One leading star is the label mark, a trailing one the wildcard: "*end*, *ch2" gives
      // "end*" and "ch2". A lone star leaves an empty pattern, which the matcher skips.
      if (piece.front() == '*') piece.remove_prefix(1);
      patterns.emplace_back(piece);
    }
    start = comma + 1;
  }
  return patterns;
}

bool MatchesLabelPattern(const std::vector<std::string>& patterns, std::string_view label) {
  for (const std::string& pattern : patterns) {
    if (pattern.empty()) continue;
    if (pattern.back() == '*') {
      // "end*" matches "end" and "ending"; a label shorter than the prefix yields a shorter piece
      // and cannot match.
      if (label.substr(0, pattern.size() - 1) == std::string_view(pattern).substr(0, pattern.size() - 1)) return true;
    } else if (label == pattern) {
      return true;
    }
  }
  return false;
}

// Entries from ReadEntries hold no tab or line feed, since cleaning made them spaces, so these
// separators stay unambiguous.
std::string FormatDigest(const std::vector<DigestEntry>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += '\n';
    out += entries[i].speaker;
    out += '\t';
    out += entries[i].text;
  }
  return out;
}

std::vector<DigestEntry> ScenarioDigestReader::ReadEntries(std::string_view text, std::string_view label, int count,
                                                           const std::vector<std::string>& stops, LineTest is_command,
                                                           bool* found) {
  *found = false;
  std::vector<DigestEntry> entries;
  if (!label.empty() && label.front() == '*') label.remove_prefix(1);
  if (label.empty() || label.size() > kMaxLabelBytes) return entries;
  const int maximum = count < 1 ? 1 : (count > kMaxEntries ? kMaxEntries : count);
  // A byte order mark would hide the star of a label on the first line.
  std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  pos = FindLabelLine(text, pos, label, found);
  if (!*found) return entries;

  std::string speaker;
  int lines = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // An overlong line is cut for reading only; pos already moves to the next real line.
    std::string_view line = text.substr(pos, std::min(end - pos, kMaxLineBytes));
    pos = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Must be noted before trimming, which removes the tab.
    const bool tab_led = !line.empty() && line.front() == '\t';
    line = TrimScriptLine(line);
    if (++lines > kMaxLinesAfterLabel) break;
    if (line.empty()) continue;
    if (line.front() == '*') {
      const std::size_t stop = line.find_first_of(" \t/;|", 1);
      // stop counts from the star, so the name is one shorter: in "*ch2 ;note" it is 4 and the
      // name is "ch2". Labels that match no stop are passed, and reading goes on into their text.
      if (MatchesLabelPattern(stops, line.substr(1, stop == std::string_view::npos ? stop : stop - 1))) break;
      continue;
    }
    const std::string word = FirstWordLower(line);
    if (word == "name") {
      // The speaker holds for all later entries until the next name line; an empty name clears it.
      speaker = CleanDigestText(UnquoteText(CutUtf8(TrimScriptLine(line.substr(4)), 4096)), 128);
    } else if (word == "message") {
      AppendDigestEntry(&entries, speaker, UnquoteText(TrimScriptLine(line.substr(7))));
    } else if (!(is_command && is_command(line))) {
      bool non_ascii = false;
      for (const char c : line) non_ascii = non_ascii || static_cast<unsigned char>(c) >= 0x80;
      // Plain text counts as dialogue only when it is led by a tab or holds a non-ASCII byte;
      // other lines are skipped.
      if (tab_led || non_ascii) AppendDigestEntry(&entries, speaker, line);
    }
    if (static_cast<int>(entries.size()) >= maximum) break;
  }
  return entries;
}

std::string ScenarioDigestReader::Read(const std::string& path, const std::string& label, int count,
                                       const std::string& stops) {
  if (!IsSafeScenarioName(path) || label.empty() || label.size() > kMaxLabelBytes) return {};
  const std::string overlay = GetOverlayDir();
  std::string text;
  // The overlay is tried first, then the lookup without it; with no overlay the second try would
  // be the same, so it is left out.
  if (!ResolveScenarioFile(path, overlay, text) && (overlay.empty() || !ResolveScenarioFile(path, "", text))) {
    return {};
  }
  bool found = false;
  return FormatDigest(ReadEntries(text, label, count, SplitStopLabels(stops), IsCommandLine, &found));
}

}  // namespace torvex
