#include "runtime/api/host/text_input.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

std::string ShowTextInput(const std::string& /*prompt*/, int /*x*/, int /*y*/, int /*width*/, int /*height*/,
                          const std::string& /*initial*/, int /*max_chars*/) {
  LogStandInOnce("ShowTextInput");
  return {};
}

}  // namespace torvex
