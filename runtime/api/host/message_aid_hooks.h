// The window side of the reading aids and the message aids: text-scale and
// repaint on a reading-aid change, the face window image on a face change,
// the background movie layer on a movie request, the stands the face link
// reads, the config.* reading variables and the system buttons' auto-hide
// setting. Installed once at start-up.
#pragma once

namespace torvex {

void InstallMessageAidHooks();
/// What a reading-aid change does to the message window.
void ReadingAidsWinHook(int change);
/// Starts or stops the background movie layer for the current request; a
/// movie that already plays as asked is left alone.
void BgMovieWinHook();

}  // namespace torvex
