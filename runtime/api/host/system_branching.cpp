// Timeline parsing, the API wait and the process arguments.
#include "runtime/api/host/system_branching.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/bind/simple_script_call.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// Escape decoding of a script string literal.
std::string DecodeLiteral(const std::string& collected) {
  ScriptArg arg;
  arg.quoted = false;
  arg.text = "\"" + collected + "\"";
  arg.raw = arg.text;
  return arg.ToText();
}

std::int32_t ReadNumber(std::string_view text, std::size_t* pos) {
  bool negative = false;
  if (*pos < text.size() && text[*pos] == '-') {
    negative = true;
    ++*pos;
  }
  std::int64_t value = 0;
  while (*pos < text.size() && std::isdigit(static_cast<unsigned char>(text[*pos])) != 0) {
    if (value < 10'000'000'000LL) value = value * 10 + (text[*pos] - '0');
    ++*pos;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<TimelineStep> ParseTimeline(std::string_view text) {
  enum class State { kBetween, kKey, kColon, kValue, kAfterValue };
  std::vector<TimelineStep> steps;
  TimelineStep step;
  std::string key;
  State state = State::kBetween;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos >= text.size()) break;
    const char c = text[pos];
    switch (state) {
      case State::kBetween:
        ++pos;
        if (c == '{') {
          step = TimelineStep{};
          state = State::kKey;
        }
        break;
      case State::kKey:
        if (c == '}') {
          ++pos;
          steps.push_back(step);
          state = State::kBetween;
          break;
        }
        key.clear();
        while (pos < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[pos])) != 0 || text[pos] == '_')) {
          key += text[pos++];
        }
        state = State::kColon;
        break;
      case State::kColon:
        ++pos;
        if (c == ':') state = State::kValue;
        break;
      case State::kValue:
        if (key == "code") {
          if (c == '"' || c == '\'') {
            std::string collected;
            ++pos;
            while (pos < text.size() && text[pos] != c) {
              if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
              collected += text[pos++];
            }
            if (pos < text.size()) ++pos;
            step.code = DecodeLiteral(collected);
          } else {
            const std::size_t end = text.find_first_of(",}", pos);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            step.code = TrimWhitespace(text.substr(pos, stop - pos));
            pos = stop;
          }
        } else if (key == "at" || key == "wait") {
          const std::int32_t value = ReadNumber(text, &pos);
          if (key == "at") {
            step.at = value;
            step.absolute = true;
          } else {
            step.wait = value;
          }
        } else {
          const std::size_t end = text.find_first_of(",}", pos);
          pos = end == std::string_view::npos ? text.size() : end;
        }
        state = State::kAfterValue;
        break;
      case State::kAfterValue:
        ++pos;
        if (c == ',') {
          state = State::kKey;
        } else if (c == '}') {
          steps.push_back(step);
          state = State::kBetween;
        }
        break;
    }
  }
  return steps;
}

std::vector<std::int64_t> TimelineDelays(const std::vector<TimelineStep>& steps) {
  std::vector<std::int64_t> delays;
  std::int64_t elapsed = 0;
  for (const TimelineStep& step : steps) {
    const std::int64_t delay = step.absolute ? static_cast<std::int64_t>(step.at) - elapsed : step.wait;
    if (delay >= 1) {
      elapsed += delay;
      delays.push_back(delay);
    } else {
      delays.push_back(0);
    }
  }
  return delays;
}

void ApiWaitMs(int ms) {
  if (const auto& wait = GetHostScreen().surroundings.apiWait) {
    wait(ms);
  } else {
    PumpWaitMs(ms);
  }
}


bool ReadProcessArgument(int index, std::string* out) {
  if (index < 0) return false;
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int current = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    if (current == index) {
      *out = all.substr(start, end - start);
      return true;
    }
    ++current;
    start = end + 1;
  }
  return false;
}

}  // namespace torvex
