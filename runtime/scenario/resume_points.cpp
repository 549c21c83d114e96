/*
 * Identifies scenario commands by a 32-bit fingerprint and keeps the fingerprints of the running
 * command and of the choice commands as `__resume.*` entries in the passed variables. Taking a
 * record also removes it, so it serves one resume. Resolving then tries the saved index, any
 * command with the same fingerprint, the place after the earlier message, and last the label
 * offset or the saved index.
 */
#include "runtime/scenario/resume_points.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/scenario/novel_text.h"

namespace torvex {
namespace {

constexpr std::uint32_t kFnv32Basis = 2166136261u;
constexpr std::uint32_t kFnv32Prime = 16777619u;

void Feed(std::uint32_t& h, unsigned char byte) { h = (h ^ byte) * kFnv32Prime; }

void FeedLowered(std::uint32_t& h, const std::string& text) {
  for (unsigned char c : text) Feed(h, c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c);
}

// Leaves `*value` untouched when the key is absent, so a caller's default survives; the answer
// tells a stored 0 from no entry.
bool Has(const ScenarioVarMap& vars, const char* key, std::int32_t* value) {
  auto it = vars.find(key);
  if (it == vars.end()) return false;
  *value = it->second;
  return true;
}

bool IsDigitsAfterPrefix(const std::string& key) {
  static const std::string prefix = "__resume.ch";
  // The bare prefix is refused here because all_of accepts an empty rest; "__resume.ch12" passes,
  // "__resume.chn" does not.
  if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(key.begin() + static_cast<std::ptrdiff_t>(prefix.size()), key.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t Distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

}  // namespace

std::int32_t HashCommand(const SimpleScript::Call& call) {
  std::uint32_t h = kFnv32Basis;
  FeedLowered(h, call.object);
  // The separator keeps fields apart: object "ab" with method "c" feeds other bytes than "a" with
  // "bc".
  Feed(h, 0x1F);
  FeedLowered(h, call.method);
  Feed(h, 0x1F);
  for (const ScriptArg& arg : call.args) {
    for (unsigned char c : arg.raw.empty() ? arg.text : arg.raw) Feed(h, c);
    Feed(h, 0x1F);
  }
  return static_cast<std::int32_t>(h);
}

bool IsMessageCall(const SimpleScript::Call& call) {
  return call.object.empty() && EqualsNoCase(call.method, "message");
}

std::int32_t FindPreviousMessage(const std::vector<SimpleScript::Call>& calls, std::size_t index, std::int32_t* gap) {
  const std::size_t m = std::min(index, calls.size());
  // With index 10 and the nearest message at 7, the gap is 3; `m` keeps the reads in range when
  // `index` lies past the end.
  for (std::size_t k = 1; k <= 64 && k <= m; ++k) {
    const std::size_t c = m - k;
    if (IsMessageCall(calls[c])) {
      if (gap != nullptr) *gap = static_cast<std::int32_t>(index - c);
      return HashCommand(calls[c]);
    }
  }
  if (gap != nullptr) *gap = 0;
  return 0;
}

std::string MakeChoiceKey(std::int64_t n) { return "__resume.ch" + std::to_string(n); }

void RecordResumePoint(ScenarioVariables& vars, const std::vector<SimpleScript::Call>& calls, std::size_t index,
                       std::size_t label_index) {
  if (index >= calls.size()) return;
  vars.Record("__resume.cmd", HashCommand(calls[index]));
  // -1 marks no label, or one after the command; label 40 with index 47 stores 7.
  vars.Record("__resume.ofs",
              label_index != kNoIndex && label_index <= index ? static_cast<std::int32_t>(index - label_index) : -1);
  std::int32_t gap = 0;
  vars.Record("__resume.prev", FindPreviousMessage(calls, index, &gap));
  vars.Record("__resume.gap", gap);
}

bool TakeResumeRecord(ScenarioVariables& vars, ResumeRecord* out) {
  ResumeRecord record;
  const bool has_cmd = Has(vars, "__resume.cmd", &record.cmd);
  Has(vars, "__resume.ofs", &record.ofs);
  Has(vars, "__resume.prev", &record.prev);
  Has(vars, "__resume.gap", &record.gap);
  for (const char* key : {"__resume.cmd", "__resume.ofs", "__resume.prev", "__resume.gap"}) vars.Erase(key);
  if (out != nullptr) *out = record;
  return has_cmd;
}

std::size_t ResolveResumeIndex(const std::vector<SimpleScript::Call>& calls, std::size_t s, std::size_t label_index,
                               const ResumeRecord& r, std::string* how) {
  auto say = [how](const char* word) {
    if (how != nullptr) *how = word;
  };
  const std::size_t n = calls.size();
  if (n == 0) {
    say("empty");
    return s;
  }
  // A matching fingerprint at the saved index wins at once, without comparing the previous
  // message.
  if (s < n && HashCommand(calls[s]) == r.cmd) {
    say("same");
    return s;
  }
  const bool by_label = label_index != kNoIndex && r.ofs >= 0;
  const std::size_t t = by_label ? label_index + static_cast<std::size_t>(r.ofs) : s;
  std::size_t best = kNoIndex;
  bool best_prev_ok = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (HashCommand(calls[i]) != r.cmd) continue;
    const bool prev_ok = r.prev == 0 || FindPreviousMessage(calls, i, nullptr) == r.prev;
    // A match whose previous message agrees beats a nearer one without it; among equals the
    // nearest to `t` wins and a tie keeps the earlier index. With `t` 20 and equal matches at 17
    // and 22, 22 is taken.
    if (best == kNoIndex || (prev_ok && !best_prev_ok) ||
        (prev_ok == best_prev_ok && Distance(i, t) < Distance(best, t))) {
      best = i;
      best_prev_ok = prev_ok;
    }
  }
  if (best != kNoIndex) {
    say(best_prev_ok ? "found" : "found(prev text differs)");
    return best;
  }
  if (r.prev != 0 && r.gap > 0) {
    const std::size_t gap = static_cast<std::size_t>(r.gap);
    // Where the previous message is expected, held at 0 so the subtraction cannot wrap. With `t`
    // 50 and gap 3 this is 47; a message found at 49 gives 52.
    const std::size_t t2 = t < gap ? 0 : t - gap;
    std::size_t k = kNoIndex;
    for (std::size_t i = 0; i < n; ++i) {
      if (!IsMessageCall(calls[i]) || HashCommand(calls[i]) != r.prev) continue;
      if (k == kNoIndex || Distance(i, t2) < Distance(k, t2)) k = i;
    }
    if (k != kNoIndex && k + gap < n) {
      say("line changed -> after previous text");
      return k + gap;
    }
  }
  // The saved index goes back unclamped and may be `n` or more, whereas label plus offset is held
  // to the last command.
  if (!by_label) {
    say("line changed -> saved index");
    return s;
  }
  say("line changed -> label+offset");
  return t >= n ? n - 1 : t;
}

void RecordChoiceAdd(ScenarioVariables& vars, const SimpleScript::Call& call) {
  std::int32_t n = 0;
  Has(vars, "__resume.chn", &n);
  if (n < 0 || n > 4096) {
    ClearChoiceAdds(vars);
    n = 0;
  }
  vars.Record(MakeChoiceKey(n), HashCommand(call));
  vars.Record("__resume.chn", n + 1);
}

void RecordChoiceLayout(ScenarioVariables& vars, const SimpleScript::Call& call) {
  vars.Record("__resume.chl", HashCommand(call));
}

void RecordChoiceTimeout(ScenarioVariables& vars, const SimpleScript::Call& call) {
  vars.Record("__resume.cht", HashCommand(call));
}

void ClearChoiceAdds(ScenarioVariables& vars) {
  std::int32_t n = 0;
  if (!Has(vars, "__resume.chn", &n)) return;
  vars.Erase("__resume.chn");
  // The cast makes a negative count huge, so it takes the scan over names below, as counts above
  // 64 do.
  if (static_cast<std::uint32_t>(n) <= 64u) {
    for (std::int32_t i = 0; i < n; ++i) vars.Erase(MakeChoiceKey(i));
    return;
  }
  vars.EraseIf([](const std::string& name) { return IsDigitsAfterPrefix(name); });
}

void ClearChoiceRecord(ScenarioVariables& vars) {
  ClearChoiceAdds(vars);
  vars.Erase("__resume.cht");
  vars.Erase("__resume.chl");
}

void ForgetChoiceTimeout(ScenarioVariables& vars) { vars.Erase("__resume.cht"); }

ChoiceRecord TakeChoiceRecord(ScenarioVariables& vars) {
  ChoiceRecord record;
  std::int32_t n = 0;
  // Above 64 adds the list stays empty rather than holding the first 64; a missing numbered entry
  // is skipped.
  if (Has(vars, "__resume.chn", &n) && n >= 1 && n <= 64) {
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t value = 0;
      if (Has(vars, MakeChoiceKey(i).c_str(), &value)) record.adds.push_back(value);
    }
  }
  record.hasTimeout = Has(vars, "__resume.cht", &record.timeout);
  record.hasLayout = Has(vars, "__resume.chl", &record.layout);
  ClearChoiceRecord(vars);
  return record;
}

std::size_t FindChoiceBlockStart(const std::vector<SimpleScript::Call>& calls, std::size_t index) {
  if (index == 0 || index > calls.size()) return kNoIndex;
  std::size_t start = kNoIndex;
  bool seen_clear = false;
  // Walks back from the command before `index`. Adds before the nearest select_clear no longer
  // count, but a timeout or layout there still moves the start back, until a second clear or a
  // flow boundary.
  for (std::size_t i = index; i-- > 0;) {
    if (IsFlowBoundaryCommand(calls[i])) break;
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "select_clear") {
      if (seen_clear) break;
      seen_clear = true;
      start = i;
    } else if (name == "select_timeout" || name == "select_layout") {
      start = i;
    } else if (name == "select_add" && !seen_clear) {
      start = i;
    }
  }
  if (start == kNoIndex) return kNoIndex;
  int depth = 0;
  // Moves the start out of any if_block still open around it; `depth` skips pairs already closed.
  // The walk goes on, so the outermost one wins: if_block at 5 and select_clear at 7 give 5.
  for (std::size_t i = start; i-- > 0;) {
    if (IsFlowBoundaryCommand(calls[i])) break;
    const std::string name = AsciiToLower(calls[i].method);
    if (name == "endif_block") {
      ++depth;
    } else if (name == "if_block") {
      if (depth <= 0) {
        start = i;
      } else {
        --depth;
      }
    }
  }
  return start;
}

}  // namespace torvex
