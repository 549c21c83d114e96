/*
 * Judges a typed folder by its text alone, without looking at the disk.
 */
#include "tools/savemanager/location_dialog.h"

namespace torvex_tools::savemanager {

CustomFolderCheck CheckCustomFolder(std::string_view typed, std::string* path) {
  std::string_view text = typed;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Stored before the checks, so the caller gets the trimmed text on a refusal too.
  path->assign(text);
  if (text.empty()) return CustomFolderCheck::kEmpty;
  if (text.front() != '/') return CustomFolderCheck::kNotAbsolute;
  std::size_t start = 0;
  // Whole parts are compared: "/a/..\b" is refused at its third part, while "/a..b" passes.
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of("/\\", start);
    const std::string_view part =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part == "..") return CustomFolderCheck::kParentPart;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return CustomFolderCheck::kOk;
}

}  // namespace torvex_tools::savemanager
