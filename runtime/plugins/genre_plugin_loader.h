// Finds and binds the 2D genre plug-in kasgenre2d on demand: at most one
// attempt a second while it is missing, checks of its information record and
// its nine function tables, the hand-over of the host callback table, the
// name-list warnings, the host messages of the genre host and the Idle clock
// shift remembered until the plug-in is bound. Main thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/include/kasgenre2d.h"
#include "runtime/plugins/genre_method_names.h"

namespace torvex {

/// The one record of the genre plug-in's state.
struct GenrePluginState final {
  const GenreRootTable* rootTable = nullptr;  ///< non-null exactly while bound
  const GenreFunctionTable* genreTables[kGenreKinds] = {};
  bool refused = false;
  bool missingReported = false;
  std::uint64_t lastAttemptMs = 0;  ///< 0 = never tried
  bool idleClockShiftGiven = false;
  std::int64_t idleClockShift = 0;
  std::vector<std::string> pendingHostMessages;  ///< at most 16

  static GenrePluginState& Instance();
};

/// The root table when the plug-in is bound (binding it now when due),
/// else null.
const GenreRootTable* LoadGenrePlugin();
/// Written with Game2DLog in debug mode, else kept (16 at most) until a
/// later LoadGenrePlugin in debug mode.
void PostGenreHostMessage(std::string_view text);
/// Remembers the shift, then hands it to Idle entry 16 when bound.
void SetIdleClockShift(std::int64_t seconds);
/// Only remembers the shift: the plug-in gets it when it is bound, which
/// waits until a game asks for a 2D mode.
void KeepIdleClockShift(std::int64_t seconds);
/// Unbinds for good and runs the plug-in's Shutdown once.
void ShutdownGenrePlugin();
/// The genre table when bound, else null.
const GenreFunctionTable* GenreTable(Genre genre);

/// The genre's table while the plug-in is bound; never loads it.
const GenreFunctionTable* ResidentGenreTable(Genre genre);
/// The genre's table after LoadGenrePlugin (which may bind it now), or null.
const GenreFunctionTable* LoadedGenreTable(Genre genre);

/// Entry n of a genre table (the 8-byte header counts as entry 0), typed.
template <typename Fn>
Fn GenreEntry(const GenreFunctionTable* table, std::size_t n) {
  const void* entry = nullptr;
  std::memcpy(&entry, reinterpret_cast<const unsigned char*>(table) + 8 * n, sizeof entry);
  return reinterpret_cast<Fn>(const_cast<void*>(entry));
}

/// Tests: a fresh state.
void ResetGenrePluginStateForTest();

}  // namespace torvex
