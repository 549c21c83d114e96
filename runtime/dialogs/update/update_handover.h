// The hand-over to the updater at shutdown, and the start-up gate that keeps
// the game away from its files while the updater replaces them or after an
// installation broke off. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// At shutdown: cancels a running check and, when the player accepted an
/// update, starts the staged updater (not waited for).
void StartUpdateApply();
/// False when the game must not start: the updater holds its lock, or the
/// updater was started to recover an interrupted installation.
bool RecoverInterruptedUpdate(std::string_view exe_folder);

/// The updater's arguments (after its own name) for an apply run.
std::vector<std::string> UpdaterApplyArguments(const std::string& servers, const std::string& key,
                                               const std::string& app_id, const std::string& current, long pid,
                                               const std::string& exe_name, bool allow_loopback_http);

}  // namespace torvex
