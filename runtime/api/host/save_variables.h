// The variable map of a save file: the current variables and the variable
// snapshots under reserved "__vsnap#" names, within a fixed budget.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/scenario/var_snapshot.h"

namespace torvex {

/// The most entries a save's variable map holds once snapshots are added.
inline constexpr std::size_t kMaxSavedVariables = 100000;

/// Fills `out` (cleared first) with the variables and the newest snapshots
/// that fit; `log` (optional) hears how many old snapshots were left out.
void BuildSaveVariables(const VarSnapshotStore& store, std::unordered_map<std::string, int>* out,
                        const std::unordered_map<std::string, int>& variables,
                        const std::function<void(const std::string&)>& log = {});

/// The text without leading and trailing spaces and tabs.
std::string TrimSpaceTab(std::string_view text);

}  // namespace torvex
