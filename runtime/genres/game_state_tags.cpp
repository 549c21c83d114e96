#include "runtime/genres/game_state_tags.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

std::string ExpandGameStateTags(std::string_view text, bool expand) {
  if (expand && text.find("<gs=") != std::string_view::npos) LogStandInOnce("ExpandGameStateTags");
  return std::string(text);
}

}  // namespace torvex
