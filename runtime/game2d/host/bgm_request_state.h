// The music changes of a 2D game: a fade is a crossfade of two halves, the
// old track fading out, then the new one starting and fading in over the
// rest. Between the halves the change waits here until its due time on the
// engine's monotonic clock, and the host's ticks carry it out. The record also
// keeps the sound distance range of the world's sounds. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {
namespace game2d {
class IGame2DPlatform;
}

/// Both names given and the same track (as NormalizeBgmName gives them).
bool SameBgm(std::string_view a, std::string_view b);
/// The pan of a sound at x heard from listener_x in a view that wide:
/// -1 at the left edge, 1 at the right, held there beyond; 0 for a width
/// that is not above 0 and for an offset that is not a number.
float PanFromOffset(float x, float listener_x, float view_width);
/// Seconds of the engine's monotonic clock, the now of every BGM request.
double BgmClockSeconds();

struct BgmRequestState {
  static constexpr std::int32_t kNone = 0, kPlayPending = 1, kStopPending = 2;

  // Sound distance range: full volume up to near, silent from far; in
  // force only when far > near.
  float near = 0, far = 0;
  std::int32_t kind = kNone;
  std::string name;       ///< the track of a pending play
  std::uint32_t fade = 0;  ///< ms of fade-in when a pending play starts
  double due = 0;          ///< steady-clock seconds

  /// Starts `track` (a crossfade when one plays and fade > 0); false
  /// without a platform, for an empty name or when the platform refuses.
  bool Play(game2d::IGame2DPlatform* platform, const std::string& track, std::int32_t fade_ms, double now);
  /// Stops the music, fading out over fade_ms (at once below 1). A stop
  /// already pending keeps its due time.
  void Stop(game2d::IGame2DPlatform* platform, std::int32_t fade_ms, double now);
  /// Carries out a request that is due.
  void Tick(game2d::IGame2DPlatform* platform, double now);
  /// Carries out a pending request at once.
  void Flush(game2d::IGame2DPlatform* platform);
  /// Takes the pending request and carries it out (dropped without a
  /// platform); a deferred start that fails is logged.
  void Apply(game2d::IGame2DPlatform* platform);
  /// Forgets the request; the distance range stays.
  void Clear();
  bool Pending() const { return kind != kNone; }
  /// The track asked for last: a pending play's, empty while a stop is
  /// pending, else the one playing.
  std::string Name(game2d::IGame2DPlatform* platform) const;
  /// Ms into the playing track; -1 while a request is pending, without a
  /// platform or when nothing plays.
  std::int32_t Position(game2d::IGame2DPlatform* platform) const;
  /// A value that is not a finite number >= 0 counts as 0.
  void SetSeDistance(float near_distance, float far_distance);
  void ResetSeDistance() { near = far = 0; }
};

}  // namespace torvex
