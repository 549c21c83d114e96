// Notices about resources the game asked for and could not find (debug
// mode only).
#pragma once

#include <functional>
#include <string_view>

namespace torvex {

/// In debug mode: logs "[MissingResource] <name>" and shows a notice for
/// it; names starting with '<' are skipped and at most 20 notices are shown
/// per run. Nothing in release mode.
void ShowMissingResourceNotice(std::string_view name);

/// Shows one notice (the window layer installs it; null shows none).
using MissingResourceNoticeShower = std::function<void(std::string_view name)>;
void SetMissingResourceNoticeShower(MissingResourceNoticeShower shower);
/// Forgets the notice count (tests).
void ResetMissingResourceNotices();

}  // namespace torvex
