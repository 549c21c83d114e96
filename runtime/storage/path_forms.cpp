#include "runtime/storage/path_forms.h"

#include <cstddef>

namespace torvex {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

template <typename Visit>
void ForEachComponent(std::string_view path, Visit visit) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      visit(path.substr(start, i - start));
      start = i + 1;
    }
  }
}

}  // namespace

bool IsRelativePathForm(std::string_view path, int mode) {
  if (!path.empty() && IsSeparator(path[0])) return false;
  std::size_t colon_from = 0;
  if (mode == 1 && path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
      path[1] == ':' && path[2] == '\\') {
    colon_from = 2;
  }
  if (mode != 2 && path.find(':', colon_from) != std::string_view::npos) return false;
  bool ok = true;
  ForEachComponent(path, [&ok](std::string_view c) {
    if (c == "..") ok = false;
  });
  return ok;
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  if (!IsRelativePathForm(path, 0)) return false;
  bool ok = true;
  ForEachComponent(path, [&ok](std::string_view c) {
    if (c == " ") ok = false;
    if (c.size() >= 2 && c.find_first_not_of(". ") == std::string_view::npos) ok = false;
  });
  return ok;
}

bool IsRelativePathParts(std::string_view text, int mode, int maxParts) {
  int parts = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '|' && text[i] != '+') continue;
    if (++parts > maxParts) return false;
    std::string_view part = text.substr(start, i - start);
    if (part.starts_with("@stand/")) part.remove_prefix(7);
    if (!IsRelativePathForm(part, mode)) return false;
    start = i + 1;
  }
  return true;
}

bool IsRelativePathList(std::string_view text) { return IsRelativePathParts(text, 0, 17); }

}  // namespace torvex
