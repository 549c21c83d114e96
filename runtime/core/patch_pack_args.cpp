// System.setPatchPack arguments.
#include "runtime/core/patch_pack_args.h"

#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxPrefixLength = 32;
constexpr const char* kToolPackNames[] = {"kelvane", "dovrin", "hesketh"};

bool IsValidPrefix(std::string_view prefix) {
  if (prefix.empty() || prefix.size() > kMaxPrefixLength) return false;
  if (prefix[0] < 'a' || prefix[0] > 'z') return false;
  for (char c : prefix) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  if (prefix.rfind("data", 0) == 0) return false;
  for (const char* tool : kToolPackNames) {
    if (prefix == tool) return false;
  }
  return true;
}

// 1..4 decimal digits.
bool ParseNumber(std::string_view text, int* out) {
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

}  // namespace

bool ParsePatchPackArguments(const std::vector<std::string>& args, PatchPackArguments* out,
                             std::string* error) {
  error->clear();
  if (args.empty() || args.size() > 2) {
    *error = "引数は 1〜2 個（\"off\"・\"on\"・頭・頭と番号の範囲）";
    return false;
  }
  const std::string first = AsciiToLower(args[0]);
  PatchPackArguments result;
  if (args.size() == 1 && (first == "off" || first == "false" || first == "0")) {
    result.enabled = false;
    *out = result;
    return true;
  }
  if (args.size() == 1 && (first == "on" || first == "true" || first == "1")) {
    *out = result;
    return true;
  }
  if (!IsValidPrefix(first)) {
    *error = "頭は英小文字で始まる英小文字・数字・_ の 1〜32 字（data で始まる名前は使えない）";
    return false;
  }
  result.prefix = AsciiToWide(first);
  if (args.size() == 2) {
    const std::string_view range = args[1];
    const std::size_t dash = range.find('-');
    int low = 0;
    int high = 0;
    const bool parsed = dash == std::string_view::npos
                            ? ParseNumber(range, &low) && ParseNumber(range, &high)
                            : ParseNumber(range.substr(0, dash), &low) &&
                                  ParseNumber(range.substr(dash + 1), &high);
    if (!parsed) {
      *error = "番号の範囲は \"0-99\" の形";
      return false;
    }
    if (low < 0 || high > 99 || low > high) {
      *error = "番号の範囲は 0〜99 で、始めが終わり以下";
      return false;
    }
    result.first = low;
    result.last = high;
  }
  *out = result;
  return true;
}

}  // namespace torvex
