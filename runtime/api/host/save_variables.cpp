// Snapshots merged into a save's variable map.
#include "runtime/api/host/save_variables.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace torvex {

void BuildSaveVariables(const VarSnapshotStore& store, std::unordered_map<std::string, int>* out,
                        const std::unordered_map<std::string, int>& variables,
                        const std::function<void(const std::string&)>& log) {
  // Clearing comes first, so out must not be the same map as variables.
  out->clear();
  out->reserve(store.table.size() + store.total + variables.size() + 1);
  for (const auto& [name, value] : variables) {
    // Names with the reserved prefix (8 characters) are left out, so snapshot entries from an
    // earlier save cannot mix with the ones written below.
    if (name.size() < 8 || !name.starts_with("__vsnap#")) (*out)[name] = value;
  }
  (*out)["__vsnap#v"] = 1;

  std::vector<std::pair<std::uint64_t, const std::string*>> order;
  for (const auto& entry : store.table) {
    const auto seq = store.sequences.find(entry.first);
    // The pointers refer to keys inside store.table, which does not change during the call. A
    // snapshot without a sequence number gets 0 and sorts among the oldest.
    order.emplace_back(seq == store.sequences.end() ? 0 : seq->second, &entry.first);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // Newest first: the first snapshot that overflows drops itself and all older.
  std::size_t first_kept = 0;
  std::size_t used = out->size();
  for (std::size_t i = order.size(); i-- > 0;) {
    // A snapshot costs its variables plus one entry for its name. With 99990 used, a newest one of
    // 5 variables brings 99996 and fits; the next of 5 would reach 100002 and is dropped with
    // everything older. The current variables are not trimmed.
    used += store.table.at(*order[i].second).size() + 1;
    if (used > kMaxSavedVariables) {
      first_kept = i + 1;
      if (log) {
        log("[変数の控え] セーブの変数の数の上限 " + std::to_string(kMaxSavedVariables) + " を越えるので、古い控え " +
            std::to_string(first_kept) + " 個をセーブに書きませんでした\n");
      }
      break;
    }
  }
  for (std::size_t i = first_kept; i < order.size(); ++i) {
    // Numbers restart at 0 with the oldest snapshot kept; the "@" entry ties the number to the
    // snapshot's name.
    const std::string number = std::to_string(i - first_kept);
    (*out)["__vsnap#" + number + "@" + *order[i].second] = static_cast<int>(i - first_kept);
    for (const auto& [name, value] : store.table.at(*order[i].second)) {
      (*out)["__vsnap#" + number + "." + name] = value;
    }
  }
}

// Line breaks are kept, and a text of nothing but spaces and tabs becomes empty.
std::string TrimSpaceTab(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace torvex
