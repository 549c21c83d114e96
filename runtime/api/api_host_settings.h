// Settings of the script API host that the system script engine reads: the
// file extensions of the resource kinds, the language override folder, the
// call burst of title building and the title rebuild measurement.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// "." + the extension setting of the kind (kind without case), empty when
/// the setting is empty. systemScript and scenarioScript start as "txt".
std::string GetKindExtensionWithDot(std::string_view kind);
/// The extension setting (without dot) of the kind.
std::string GetExtensionFor(std::string_view kind);
/// System.setExtension: stores the extension without dots, in lower case.
void SetKindExtension(std::string_view kind, std::string_view extension);

/// The language override folder set by Storages.setOverlay; empty when none.
std::string GetOverlayDir();
void SetOverlayDirSetting(std::string_view folder);

/// Resets the settings above to their start values (tests).
void ResetApiHostSettings();

/// The call burst: a tick stamp that title-building calls set.
void MarkCallBurst();
/// True while the stamp is set and at most 400 ms old; a stale stamp is cleared.
bool IsInCallBurst();
/// Moves a set stamp to now.
void RefreshCallBurst();
void EndCallBurst();

/// The title rebuild measurement (Title.beginRebuild .. Title.show).
struct TitleRebuildStats {
  std::atomic<bool> active{false};
  std::atomic<std::int64_t> dispatchTicks{0};
  std::atomic<std::int64_t> pumpTicks{0};
  std::atomic<std::int64_t> logTicks{0};
  std::atomic<std::int64_t> callCount{0};
  std::atomic<std::int64_t> startCounter{0};
};
TitleRebuildStats& GetTitleRebuildStats();

}  // namespace torvex
