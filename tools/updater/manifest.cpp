// Update manifest parser, path rules, versions and the game-folder resolver.
#include "tools/updater/manifest.h"

#include <sys/stat.h>

#include <charconv>

#include "platform/files.h"
#include "platform/text.h"

namespace torvex::update {
namespace {

constexpr std::string_view kHeader = "TORVEX-UPDATE 1";
// Counts UTF-16 units of the raw path, separators included. Normalising swaps separators one for
// one, so the length stays the same.
constexpr std::size_t kMaxPathUnits = 240;
constexpr std::size_t kMaxComponents = 16;
constexpr std::size_t kMaxAppIdBytes = 128;
constexpr std::size_t kMaxPageBytes = 2048;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

char16_t FoldUnit(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Folds only `text`, so `upper` must already be upper case. Units outside a-z compare exactly.
bool EqualsUpperAscii(std::u16string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (FoldUnit(text[i]) != static_cast<char16_t>(upper[i])) return false;
  }
  return true;
}

// Separators are not listed, because SplitComponents deals with them. Refusing `:` rules out drive
// prefixes such as "C:".
bool IsForbiddenUnit(char16_t c) {
  return c < 0x20 || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' || c == u'?' ||
         c == u'|';
}

std::vector<std::u16string_view> SplitComponents(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is pushed too. Empty parts are kept: "a//b"
  // gives "a", "" and "b", and the empty one makes NormalizeManifestPath refuse the path. The
  // views point into `path` and must not outlive it.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A file-line failure message: the fixed text with the offending path text.
bool Fail(std::string* error, std::string_view message) {
  // A null `error` only drops the message. The constant false lets the parser report and leave in
  // one return.
  if (error != nullptr) *error = std::string(message);
  return false;
}

// Upper-case digits are refused, so a hash has to be lowered before this check.
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

bool IsSafePathComponent(std::u16string_view component) {
  if (component.empty() || component == u"." || component == u"..") return false;
  // Windows drops trailing dots and spaces, so "a.txt." and "a.txt" would name one file there.
  if (component.back() == u'.' || component.back() == u' ' || component.front() == u' ') return false;
  // Windows reserves device names whatever extension follows, so only the part before the first
  // dot counts: "nul.tar.gz" is tested as "nul".
  std::u16string_view stem = component.substr(0, component.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (EqualsUpperAscii(stem, device)) return false;
  }
  if (stem.size() == 4 &&
      (EqualsUpperAscii(stem.substr(0, 3), "COM") || EqualsUpperAscii(stem.substr(0, 3), "LPT"))) {
    const char16_t last = stem[3];
    // The three code points are the superscript digits 1, 2 and 3, which Windows also reserves
    // after COM and LPT. "COM10" has five units and passes.
    if ((last >= u'0' && last <= u'9') || last == 0x00B9 || last == 0x00B2 || last == 0x00B3) return false;
  }
  return true;
}

// Normalising a result again gives the same text, so ResolveManifestPath and the journal's
// roll-back can pass paths through here repeatedly. "data/img\a.png" becomes "data\img\a.png"; one
// bad component refuses the whole path, nothing is repaired.
std::u16string NormalizeManifestPath(std::u16string_view path) {
  if (path.empty() || path.size() > kMaxPathUnits) return {};
  if (path.front() == u'\\' || path.front() == u'/') return {};
  for (const char16_t c : path) {
    if (IsForbiddenUnit(c)) return {};
  }
  const std::vector<std::u16string_view> parts = SplitComponents(path);
  if (parts.size() > kMaxComponents) return {};
  for (const std::u16string_view part : parts) {
    // ".author" is refused at every depth, whereas the names tested below are refused only at the
    // top of the game folder.
    if (!IsSafePathComponent(part) || EqualsUpperAscii(part, ".AUTHOR")) return {};
  }
  if (EqualsUpperAscii(parts.front(), "SAVEDATA") || EqualsUpperAscii(parts.front(), "_UPDATE")) return {};
  // Only the files directly in the game folder are protected: "config.ini" is refused,
  // "data\config.ini" passes.
  if (parts.size() == 1 &&
      (EqualsUpperAscii(parts.front(), "SYSTEMDATA.DAT") || EqualsUpperAscii(parts.front(), "CONFIG.INI"))) {
    return {};
  }
  std::u16string joined;
  for (const std::u16string_view part : parts) {
    if (!joined.empty()) joined += u'\\';
    joined += part;
  }
  return joined;
}

std::optional<std::array<std::uint32_t, 4>> ParseVersion(std::string_view text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed.size() > 40) return std::nullopt;
  std::array<std::uint32_t, 4> numbers{};
  std::size_t index = 0;
  std::uint64_t value = 0;
  bool digit_before = false;
  for (const char c : trimmed) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      // Checked after each digit, so `value` is at most 4294967295 before the next multiplication
      // and the 64-bit sum cannot wrap.
      if (value > 0xFFFFFFFFULL) return std::nullopt;
      digit_before = true;
    } else if (c == '.') {
      // A dot needs a digit before it and room for another number: ".1", "1..2" and "1.2.3.4.5"
      // all fail here.
      if (!digit_before || index == 3) return std::nullopt;
      numbers[index++] = static_cast<std::uint32_t>(value);
      value = 0;
      digit_before = false;
    } else {
      return std::nullopt;
    }
  }
  // Catches a trailing dot such as "1.2.", then stores the last number, which no dot has closed.
  // "1.2" ends as 1, 2, 0, 0.
  if (!digit_before) return std::nullopt;
  numbers[index] = static_cast<std::uint32_t>(value);
  return numbers;
}

int CompareVersions(std::string_view a, std::string_view b) {
  const auto left = ParseVersion(a);
  const auto right = ParseVersion(b);
  // The 2 is positive, so a caller must test for exactly 1 to learn that `a` is newer; `> 0` would
  // also accept unreadable versions.
  if (!left || !right) return 2;
  for (std::size_t i = 0; i < 4; ++i) {
    if ((*left)[i] != (*right)[i]) return (*left)[i] < (*right)[i] ? -1 : 1;
  }
  return 0;
}

// Reads line by line, with `section` deciding how a line is understood. Entries are stored as they
// are read, so a failure leaves the earlier ones in `manifest`; checks that need the whole text
// come after the loop.
bool ParseUpdateManifest(std::string_view text, UpdateManifest* manifest, std::string* error) {
  *manifest = UpdateManifest{};
  if (text.size() > kManifestMaxBytes) return Fail(error, "定義が大きすぎます");
  // Skips a UTF-8 byte order mark, which would otherwise make the header line differ from kHeader.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.empty()) return Fail(error, "定義が空です");

  enum class Section { kNone, kHead, kDescription, kFiles, kDelete };
  Section section = Section::kNone;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string trimmed = Trim(line);

    if (section == Section::kNone) {
      if (trimmed.empty()) continue;
      if (trimmed != kHeader) return Fail(error, "定義の形が違います（頭の行）");
      section = Section::kHead;
      continue;
    }
    // Inside the description, blank lines and lines starting with `#` are text and fall through.
    // The heading tests below still apply there, so a description line starting with `[` either
    // switches section or fails the parse.
    if (section != Section::kDescription && (trimmed.empty() || trimmed.front() == '#')) continue;
    if (trimmed == "[Description]") {
      section = Section::kDescription;
      continue;
    }
    if (trimmed == "[Files]") {
      section = Section::kFiles;
      continue;
    }
    if (trimmed == "[Delete]") {
      section = Section::kDelete;
      continue;
    }
    if (!trimmed.empty() && trimmed.front() == '[') return Fail(error, "知らない節があります");

    switch (section) {
      case Section::kHead: {
        // Splits at the first `=`, so a value may contain more of them: "Page=a=b" gives "a=b".
        // Unknown keys are ignored, and a repeated key keeps its last value.
        const std::size_t eq = trimmed.find('=');
        if (eq == std::string::npos) return Fail(error, "頭の行の形が違います");
        const std::string key = Trim(std::string_view(trimmed).substr(0, eq));
        const std::string value = Trim(std::string_view(trimmed).substr(eq + 1));
        if (key == "AppId") manifest->appId = value;
        else if (key == "Version") manifest->version = value;
        else if (key == "Date") manifest->date = value;
        else if (key == "Page") manifest->page = value;
        break;
      }
      case Section::kDescription:
        // A line that does not fit with its newline is left out whole, without an error; a shorter
        // one after it may still fit. The untrimmed `line` is stored to keep indentation.
        if (manifest->description.size() + line.size() + 1 <= kManifestMaxDescription) {
          manifest->description.append(line);
          manifest->description += '\n';
        }
        break;
      case Section::kFiles: {
        if (manifest->files.size() >= kManifestMaxEntries) return Fail(error, "ファイルが多すぎます");
        const std::string_view row = trimmed;
        const std::size_t bar1 = row.find('|');
        if (bar1 == std::string_view::npos || bar1 + 1 == row.size()) {
          return Fail(error, "ファイルの行の形が違います");
        }
        const std::size_t bar2 = row.find('|', bar1 + 1);
        // Exactly two bars are allowed, giving path, size and hash.
        if (bar2 == std::string_view::npos || row.find('|', bar2 + 1) != std::string_view::npos) {
          return Fail(error, "ファイルの行の形が違います");
        }
        const std::u16string path = NormalizeManifestPath(Utf8ToWide(Trim(row.substr(0, bar1))));
        if (path.empty()) {
          return Fail(error, "使えないパスがあります: " + std::string(row.substr(0, bar1)));
        }
        const std::string size_text = Trim(row.substr(bar1 + 1, bar2 - bar1 - 1));
        // Twelve decimal digits always fit in 64 bits, so with only digits present from_chars
        // cannot fail and its result needs no check.
        if (size_text.empty() || size_text.size() > 12 ||
            size_text.find_first_not_of("0123456789") != std::string::npos) {
          return Fail(error, "大きさの形が違います");
        }
        std::uint64_t size = 0;
        std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
        if (size > kManifestMaxFileSize) return Fail(error, "大きすぎるファイルがあります");
        std::string hash = AsciiToLower(Trim(row.substr(bar2 + 1)));
        if (hash.size() != 64) return Fail(error, "SHA-256 の形が違います");
        for (const char c : hash) {
          if (!IsHexDigit(c)) return Fail(error, "SHA-256 の形が違います");
        }
        // Paths differing only in case count as duplicates, since ResolveManifestPath could map
        // both to one existing file.
        for (const UpdateFileEntry& earlier : manifest->files) {
          if (EqualsNoCaseWide(earlier.path, path)) return Fail(error, "同じパスが 2 回あります");
        }
        // The total is checked after each addition and one size is capped, so the sum stays far
        // below the 64-bit limit.
        manifest->totalBytes += size;
        if (manifest->totalBytes > kManifestMaxTotal) return Fail(error, "合計が大きすぎます");
        manifest->files.push_back(UpdateFileEntry{path, size, std::move(hash)});
        break;
      }
      case Section::kDelete: {
        if (manifest->deletes.size() >= kManifestMaxEntries) return Fail(error, "消すファイルが多すぎます");
        std::u16string path = NormalizeManifestPath(Utf8ToWide(trimmed));
        if (path.empty()) return Fail(error, "使えないパスがあります: " + trimmed);
        manifest->deletes.push_back(std::move(path));
        break;
      }
      // Not reached, because the loop handles kNone before the switch; it keeps the switch
      // complete.
      case Section::kNone:
        break;
    }
  }

  if (section == Section::kNone) return Fail(error, "定義が空です");
  if (manifest->appId.empty() || manifest->appId.size() > kMaxAppIdBytes) return Fail(error, "AppId がありません");
  if (!ParseVersion(manifest->version)) return Fail(error, "Version の形が違います");
  // An unusable page address is dropped rather than failing the update, so `page` may be empty
  // after success.
  if (manifest->page.size() >= kMaxPageBytes || !StartsWithNoCase(manifest->page, "https://")) {
    manifest->page.clear();
  }
  // Done after the loop because [Files] and [Delete] may come in either order and more than once.
  for (const std::u16string& removed : manifest->deletes) {
    for (const UpdateFileEntry& entry : manifest->files) {
      if (EqualsNoCaseWide(removed, entry.path)) return Fail(error, "同じパスを入れて消そうとしています");
    }
  }
  return true;
}

std::string ManifestPathOnDisk(std::u16string_view normalized) {
  std::string path = WideToUtf8(normalized);
  // Every backslash is a separator here, because a normalised component cannot contain one.
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string GetFullPathChecked(std::string_view path) {
  if (path.empty()) return {};
  std::string result = MakeAbsolutePathLexical(path);
  // Endings "/." and "/.." also name folders, so they get a final slash as well: "/g/a/.." answers
  // "/g/".
  const bool trailing = path.back() == '/' || path.ends_with("/.") || path.ends_with("/..");
  if (trailing && result.back() != '/') result += '/';
  if (result.size() > kMaxFullPathBytes) return {};
  return result;
}

std::string ResolveManifestPath(std::string_view game_folder, std::u16string_view path) {
  const std::u16string normalized = NormalizeManifestPath(path);
  if (normalized.empty() || game_folder.empty()) return {};
  std::string base = GetFullPathChecked(game_folder);
  if (base.empty()) return {};
  // The final slash makes the prefix test below stop at a component border; without it "/game"
  // would also match "/game2/x".
  if (base.back() != '/') base += '/';
  std::string candidate = GetFullPathChecked(base + ManifestPathOnDisk(normalized));
  if (candidate.empty()) return {};
  // Existing components are matched without regard to case.
  candidate = MakeLongPath(candidate);
  // Tested after MakeLongPath, so it judges the path that is returned. Case is ignored because
  // that step may change letters.
  if (candidate.size() <= base.size() || !StartsWithNoCase(candidate, base)) return {};
  struct stat st;
  // Starts behind the base, so the game folder itself may lie under a link; only folders inside it
  // are examined.
  for (std::size_t i = base.size(); i < candidate.size(); ++i) {
    if (candidate[i] != '/') continue;
    const std::string folder = candidate.substr(0, i);
    // lstat does not follow links, so a link to a folder fails the S_ISDIR test. Folders that do
    // not exist yet are accepted.
    if (lstat(folder.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) return {};  // a link, or a file where a folder should be
  }
  if (lstat(candidate.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return {};
  return candidate;
}

}  // namespace torvex::update
