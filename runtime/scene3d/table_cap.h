// The fixed sizes of the 3D scene's tables that scripts and game data fill
// one entry at a time: an owner asks before it adds, and a full table
// refuses with one line in the diagnostic log, once until the owner empties
// the table (the owner then makes a new TableCap3D).
#pragma once

#include <cstddef>
#include <string_view>

namespace vk3d {

class TableCap3D final {
 public:
  /// True when `size` entries leave no room for `adding` more below `cap`;
  /// the first time writes "<what>が上限の <cap> に達したので足しません".
  bool Full(std::size_t size, std::size_t adding, std::size_t cap, std::string_view what);

 private:
  bool m_said = false;
};

}  // namespace vk3d
