// Which asset names may be resolved at all, and the once-per-name warning
// for names that point outside the game.
#include <mutex>
#include <set>
#include <string>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

bool IsSep(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool HasBadCharacter(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x20 || c == u':' || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

bool IsDriveAbsolutePath(std::u16string_view path) {
  if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == u':' && IsSep(path[2])) return true;
  // The single-root form of this platform ("/game/data0/a.png"); a second
  // separator would make it a network path.
  return path.size() >= 2 && IsSep(path[0]) && !IsSep(path[1]);
}

bool HasEscapingComponent(std::u16string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSep(path[i])) continue;
    const std::u16string_view part = path.substr(start, i - start);
    start = i + 1;
    if (part == u" ") return true;
    if (part.size() >= 2 && part.find_first_not_of(u". ") == std::u16string_view::npos) return true;
  }
  return false;
}

bool IsPathUnder(std::u16string_view path, std::u16string_view folder) {
  if (!IsDriveAbsolutePath(path) || !IsDriveAbsolutePath(folder) || path.size() > 0x7FFF) return false;
  while (!folder.empty() && IsSep(folder.back())) folder.remove_suffix(1);
  if (folder.size() < 2) return false;
  if (path.size() <= folder.size() + 1) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    const bool both_sep = IsSep(path[i]) && IsSep(folder[i]);
    if (!both_sep && FoldAscii(path[i]) != FoldAscii(folder[i])) return false;
  }
  if (!IsSep(path[folder.size()])) return false;
  const std::u16string_view rest = path.substr(folder.size() + 1);
  return !rest.empty() && !IsSep(rest[0]) && !HasBadCharacter(rest) && !HasEscapingComponent(rest);
}

void ReportRefusedAssetName(std::string_view kind, std::string_view name) {
  static std::mutex mutex;
  static std::set<std::string> written;
  std::string shown(name.substr(0, 200));
  for (char& c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  const std::string key = std::string(kind) + "|" + shown;
  {
    std::lock_guard lock(mutex);
    if (written.size() > 256 || written.count(key) != 0) return;
    written.insert(key);
  }
  const std::string shown_kind = kind.empty() ? std::string("素材") : std::string(kind);
  DebugOut("[AssetName] ゲームのフォルダの外を指す名前は開きません（" + shown_kind + "）: " + shown + "\n");
}

}  // namespace torvex
