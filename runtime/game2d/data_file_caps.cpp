/*
 * Builds the Japanese message lines for data files past a size or count cap, and wraps the data
 * text source's capped read so that an oversized file yields such a line.
 */
#include "runtime/game2d/data_file_caps.h"

#include "runtime/game2d/game2d_system_access.h"

namespace torvex {

std::string DataFileTooLargeText(std::string_view kind, std::uint64_t max_bytes, const std::string& path) {
  return std::string(kind) + "が大きすぎるので読みません（" + std::to_string(max_bytes) + " バイトまで）: " + path;
}

std::string DataCountCapText(std::string_view what, std::uint64_t cap, std::string_view unit) {
  return std::string(what) + "は " + std::to_string(cap) + " " + std::string(unit) + "までです（後の" +
         std::string(what) + "は読みません）";
}

bool ReadCappedDataText(game2d::IDataTextSource& source, const std::string& path, std::uint64_t max_bytes,
                        std::string_view kind, std::string* text, std::string* error) {
  error->clear();
  bool too_large = false;
  if (source.ReadTextUpTo(path, max_bytes, *text, too_large)) return true;
  // Drops whatever the failed read put into the text, so callers do not work on a partial file.
  text->clear();
  if (too_large) *error = DataFileTooLargeText(kind, max_bytes, path);
  return false;
}

}  // namespace torvex
