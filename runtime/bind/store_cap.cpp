#include "runtime/bind/store_cap.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "runtime/bind/simple_script_call.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/log_excerpt.h"

namespace torvex {
namespace {

// Calls are answered on the main thread; a nested script's calls stack
// their scopes on the outer call's.
thread_local const AnsweredCallScope* t_answered_call = nullptr;

// The stores that refused a call since their counts were last told, each
// with the refusals after the first (which was told in full). A script that
// fills a store in a loop is told once, not at every call. Store names are
// the program's own; past kMostRefusedStores names a refusal is told in full.
constexpr std::size_t kMostRefusedStores = 256;
std::map<std::string, std::uint64_t, std::less<>>& RefusedStores() {
  static auto* refused = new std::map<std::string, std::uint64_t, std::less<>>();
  return *refused;
}

}  // namespace

bool StoreBudget::Admit(std::size_t entries, bool adds, std::size_t old_bytes, std::size_t new_bytes) const {
  const bool fits = (!adds || entries < m_cap.entries) &&
                    (new_bytes <= old_bytes || new_bytes - old_bytes <= m_cap.bytes - std::min(m_bytes, m_cap.bytes));
  if (!fits) TellStoreFull(m_cap);
  return fits;
}

void TellStoreFull(const StoreCap& cap) {
  auto& refused = RefusedStores();
  const auto it = refused.find(cap.store);
  if (it != refused.end()) {
    ++it->second;
    return;
  }
  if (refused.size() < kMostRefusedStores) refused.emplace(std::string(cap.store), 0);
  const AnsweredCallScope* call = t_answered_call;
  TellScriptFault(call != nullptr ? call->place : std::string_view(), call != nullptr ? call->line : 0,
                  std::string(cap.store) + " の上限（" +
                      (cap.entries > 0 ? std::to_string(cap.entries) + " 件・" : std::string()) +
                      std::to_string(cap.bytes) + " バイト）を超えます",
                  "この呼び出しは断りました");
}

void TellStoreRefusalCounts() {
  auto& refused = RefusedStores();
  for (const auto& [store, more] : refused) {
    if (more == 0) continue;
    DebugAndDiagLog("[Script] " + store + " の上限を超える呼び出しを、最初の 1 回のあとにさらに " +
                    std::to_string(more) + " 回断りました");
  }
  refused.clear();
}

AnsweredCallScope::AnsweredCallScope(std::string_view place, std::int64_t line)
    : place(place), line(line), m_outer(t_answered_call) {
  t_answered_call = this;
}

AnsweredCallScope::AnsweredCallScope(const SimpleScript::Call& call)
    : AnsweredCallScope(call.place, static_cast<std::int64_t>(call.line)) {}

AnsweredCallScope::~AnsweredCallScope() { t_answered_call = m_outer; }

namespace {

// "<place> <line> 行目", the place cut short.
std::string PlaceAndLine(std::string_view place, std::int64_t line) {
  std::string where = place.empty() ? std::string("スクリプト") : LogExcerpt(place, 120);
  if (line > 0) where += " " + std::to_string(line) + " 行目";
  return where;
}

}  // namespace

std::string AnsweredCallPlace() {
  const AnsweredCallScope* call = t_answered_call;
  return call == nullptr ? std::string() : PlaceAndLine(call->place, call->line);
}

void TellScriptFault(std::string_view place, std::int64_t line, std::string_view what, std::string_view outcome) {
  DebugAndDiagLog("[Script] 実行時エラー: " + PlaceAndLine(place, line) + ": " + LogExcerpt(what, 200) + "（" +
                  std::string(outcome) + "）");
}

}  // namespace torvex
