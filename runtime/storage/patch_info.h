// The patch information file torvex_patch.txt of data patch packs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct PatchBaseRef {
  std::u16string name;  ///< file name, A-Z lowered
  std::uint64_t size = 0;
  std::string mark;  ///< 32 lower-case hex digits, or empty
};

struct PatchInfo {
  int format = 0;
  int number = -1;
  std::string movie_mark;
  std::vector<PatchBaseRef> bases;
  std::vector<std::u16string> deletes;  ///< index-key form
};

/// Parses the file bytes; false with a Japanese error text on the first
/// fault (the record must not be used then).
bool ParsePatchInfo(std::string_view bytes, PatchInfo* out, std::string* error);

}  // namespace torvex
