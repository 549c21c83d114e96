#include "runtime/core/wipe_text.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/crypto.h"
#include "platform/debug_output.h"
#include "runtime/core/debug_log.h"

namespace torvex {

void WipeWideString(std::u16string* text) {
  if (text == nullptr) return;
  if (!text->empty()) SecureZero(text->data(), text->size() * sizeof(char16_t));
  text->clear();
}

void ReportEnvelopeFailure(std::string_view error_text) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> seen;
  {
    std::lock_guard lock(mutex);
    if (seen.count(error_text) != 0 || seen.size() >= 65) return;
    seen.emplace(error_text);
  }
  std::string line = "[WorkKey] .tsf（版 2）を開けません: ";
  line += error_text;
  line += '\n';
  DebugOut(line);
  DebugLogFileOnly(line.c_str());
}

}  // namespace torvex
