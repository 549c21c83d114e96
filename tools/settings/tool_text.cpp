/*
 * Readies a folder text so that names can be appended directly; empty stays empty.
 */
#include "tools/settings/tool_text.h"

namespace torvex_tools {

std::string WithTrailingSeparator(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  return out;
}

}  // namespace torvex_tools
