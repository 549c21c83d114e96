/*
 * Copies the text through unchanged; the search for a tag serves the log alone.
 */
#include "runtime/screens/tips_tags.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

std::string ExpandTipsTags(std::string_view text) {
  if (text.find("<tip=") != std::string_view::npos) LogStandInOnce("ExpandTipsTags");
  return std::string(text);
}

}  // namespace torvex
