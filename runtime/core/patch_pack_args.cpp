// System.setPatchPack arguments.
#include "runtime/core/patch_pack_args.h"

#include "platform/text.h"
#include "runtime/core/diag_log.h"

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

bool ParsePatchPackArguments(const std::vector<std::string>& args, PatchSettings* out,
                             std::string* error) {
  error->clear();
  if (args.empty() || args.size() > 2) {
    *error = "引数は 1〜2 個（\"off\"・\"on\"・頭・頭と番号の範囲）";
    return false;
  }
  const std::string first = AsciiToLower(args[0]);
  PatchSettings result;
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

namespace {

// Skips spaces and comments; answers the new position.
std::size_t SkipBlank(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// A string literal in single or double quotes with the usual escapes.
bool ReadStringLiteral(std::string_view text, std::size_t* i, std::string* out) {
  if (*i >= text.size() || (text[*i] != '"' && text[*i] != '\'')) return false;
  const char quote = text[*i];
  out->clear();
  for (std::size_t j = *i + 1; j < text.size(); ++j) {
    char c = text[j];
    if (c == quote) {
      *i = j + 1;
      return true;
    }
    if (c == '\n') return false;
    if (c == '\\' && j + 1 < text.size()) {
      c = text[++j];
      if (c == 'n') c = '\n';
      else if (c == 't') c = '\t';
    }
    out->push_back(c);
  }
  return false;
}

// The arguments after "(": true when every one is a string literal.
bool ReadLiteralArguments(std::string_view text, std::size_t i, std::vector<std::string>* args) {
  i = SkipBlank(text, i);
  if (i < text.size() && text[i] == ')') return true;
  while (i < text.size()) {
    std::string value;
    if (!ReadStringLiteral(text, &i, &value)) return false;
    args->push_back(std::move(value));
    i = SkipBlank(text, i);
    if (i < text.size() && text[i] == ')') return true;
    if (i >= text.size() || text[i] != ',') return false;
    i = SkipBlank(text, i + 1);
  }
  return false;
}

}  // namespace

bool PrescanPatchPackCall(std::string_view config_text, PatchSettings* out) {
  static constexpr std::string_view kCall = "System.setPatchPack";
  bool found = false;
  std::size_t i = 0;
  while (true) {
    i = SkipBlank(config_text, i);
    if (i >= config_text.size()) break;
    // Strings are stepped over whole so that a call named inside one is not
    // taken for a call.
    if (config_text[i] == '"' || config_text[i] == '\'') {
      std::string ignored;
      if (!ReadStringLiteral(config_text, &i, &ignored)) ++i;
      continue;
    }
    if (config_text.compare(i, kCall.size(), kCall) != 0) {
      ++i;
      continue;
    }
    std::size_t open = SkipBlank(config_text, i + kCall.size());
    i += kCall.size();
    if (open >= config_text.size() || config_text[open] != '(') continue;
    std::vector<std::string> args;
    if (!ReadLiteralArguments(config_text, open + 1, &args)) {
      DiagLog::Write(
          "[PackArchive][Patch] System.setPatchPack の引数は文字列だけを書いてください（式は起動の前に読めません）");
      continue;
    }
    PatchSettings settings;
    std::string error;
    if (!ParsePatchPackArguments(args, &settings, &error)) {
      DiagLog::Write("[PackArchive][Patch] System.setPatchPack を使いません: " + error);
      continue;
    }
    *out = settings;
    found = true;
  }
  return found;
}

}  // namespace torvex
