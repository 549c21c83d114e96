// Tells the author, in debug mode only, about each resource a script named
// that the runtime could not find: once per name, at most 20 names a run,
// in the logs and, by the notice mode, as a notification or a warning box.
// Players of a distributed game never see any of it. The record is locked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Reports the name (trimmed) unless debug mode is off, the name is empty
/// or begins with '<', it was reported before, or 20 names were reported.
void ShowMissingResourceNotice(std::string_view name);

/// 0 logs only, 1 logs and notification, 2 logs and warning box (a
/// notification in quiet test runs); stored clamped to 0..2 (1 at start).
void SetMissingResourceNoticeMode(int mode);
int GetMissingResourceNoticeMode();
inline constexpr int kMaxMissingResourceNotices = 20;
/// Names reported so far (at most kMaxMissingResourceNotices).
int GetMissingResourcesReported();
/// Notifications and boxes shown so far.
int GetMissingResourceNoticesShown();

/// Shows a notification text on screen; while none is set, modes 1 and 2
/// (in quiet runs) only log.
using MissingResourceNotifier = std::function<void(const std::string& text)>;
void SetMissingResourceNotifier(MissingResourceNotifier notifier);

/// Forgets the names reported (a change of run mode starts afresh).
void ResetMissingResourceNotices();

}  // namespace torvex
