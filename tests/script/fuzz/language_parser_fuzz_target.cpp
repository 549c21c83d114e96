// Fuzz entry of the script language's parser: the input as a whole program,
// as the engine parses a system script. A text that does not parse has
// exactly one error "[Line n] Parse error: ..." with n within the text (one
// past its last line at most), and the errors told after it for an author
// (FurtherParseErrors, as the engine reads on in a file) are at most the
// number asked for, each of the same form on a later line than the one
// before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/script/script_parser.h"

namespace {

constexpr std::size_t kFurtherErrors = 4;

bool IsParseErrorText(const std::string& error, std::int64_t last_line) {
  const std::int64_t line = torvex::ParseErrorLine(error);
  return line >= 1 && line <= last_line && error.find("] Parse error: ") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<const torvex::StmtList> program;
  std::string error;
  const bool ok = torvex::ParseScriptText(text, &program, &error);
  if (ok != (program != nullptr) || ok != error.empty()) __builtin_trap();
  if (ok) return 0;
  // The line after the last line feed is the last one a token can stand on.
  const std::int64_t last_line = std::count(text.begin(), text.end(), '\n') + 1;
  if (!IsParseErrorText(error, last_line)) __builtin_trap();
  const std::vector<std::string> further =
      torvex::FurtherParseErrors(text, torvex::ParseErrorLine(error), kFurtherErrors);
  if (further.size() > kFurtherErrors) __builtin_trap();
  std::int64_t previous = torvex::ParseErrorLine(error);
  for (const std::string& next : further) {
    if (!IsParseErrorText(next, last_line) || torvex::ParseErrorLine(next) <= previous) __builtin_trap();
    previous = torvex::ParseErrorLine(next);
  }
  return 0;
}
