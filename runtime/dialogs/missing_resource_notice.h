// Notices about resources the game asked for and could not find (debug
// mode only).
#pragma once

#include <functional>
#include <string_view>

namespace torvex {

/// In debug mode: logs "[MissingResource] <name>" and, unless the notice
/// mode is 0 (log only), shows a notice for it; names starting with '<' are
/// skipped and at most 20 notices are shown per run. Nothing in release mode.
void ShowMissingResourceNotice(std::string_view name);

/// 0 log only, 1 notice, 2 dialog; stored clamped to 0..2 (1 at start).
void SetMissingResourceNoticeMode(int mode);
int GetMissingResourceNoticeMode();
/// Notices shown so far (of kMaxMissingResourceNotices) and names reported.
inline constexpr int kMaxMissingResourceNotices = 20;
int GetMissingResourceNoticesShown();
int GetMissingResourcesReported();

/// Shows one notice (the window layer installs it; null shows none).
using MissingResourceNoticeShower = std::function<void(std::string_view name)>;
void SetMissingResourceNoticeShower(MissingResourceNoticeShower shower);
/// Forgets the counts.
void ResetMissingResourceNotices();

}  // namespace torvex
