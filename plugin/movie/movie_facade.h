// The process-wide current movie behind the Movie_* exports: backend choice,
// one preloaded player adopted by a matching Play, fades of opacity and
// volume, and the completion callback delivered by Movie_Update.
#pragma once

#include <cstdint>
#include <string_view>

namespace txmovie {

class IMoviePlayer;

/// 1 = media framework, 0 = DirectShow.
int ChooseBackendByExtension(std::u16string_view path);
int ChooseBackendByKindHint(const char16_t* hint);
/// The Ogg test: a ".ogv" hint, or no hint and a path ending in ".ogv".
bool IsOggMovie(std::u16string_view hint, std::u16string_view path);

/// Stops and deletes the current and the preloaded player (TXMovie_Shutdown).
void ResetFacade();

/// Creates a player of `kind` (1 media framework, else DirectShow).
IMoviePlayer* NewFrameCopyPlayer(int kind);
/// The concrete classes' extra members; false on a class that lacks them.
bool PlayerGetDurationMs(IMoviePlayer* player, std::int64_t* ms);
bool PlayerGetPositionMs(IMoviePlayer* player, std::int64_t* ms);
bool PlayerPause(IMoviePlayer* player, int kind, bool pause);
bool PlayerSetSpeed(IMoviePlayer* player, int kind, double rate);
bool PlayerIsPaused(IMoviePlayer* player, int kind);
bool PlayerIsPlaying(IMoviePlayer* player, int kind);

}  // namespace txmovie
