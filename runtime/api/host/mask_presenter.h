// The presentation side of the masks: builds each mask's texture when its
// picture changes and its group pictures' textures when its item list
// does, advances the timed mask moves on the frame tick, and asks for a new
// composition after every change.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/render/mask_layers.h"

namespace torvex {

// The revisions each mask's textures were built from; 0 = none.
struct BuiltMaskRevisions {
  std::int32_t source = 0;
  std::int32_t items = 0;
};

// What the presenter keeps between frames.
struct PresenterState {
  std::array<BuiltMaskRevisions, kMaskCount + 1> revisions{};
  // The play serial each effect movie slot was first seen with.
  std::array<std::uint32_t, kFxMovieSlotCount + 1> shownSerial{};
  std::uint64_t lastMoveTick = 0;  ///< NowMs of the last running mask move; 0 = none
};

/// Installs the change callbacks of the mask store and the movie layers.
/// Main thread, at start-up.
void InstallMaskPresenter();
/// Rebuilds the textures of the masks whose picture or item list changed;
/// releases those of absent masks.
void PresentMaskTextures();
/// After the render device was recreated: forgets every mask and group
/// picture texture (their ids are void) and builds them again.
void ReloadMaskTexturesAfterDeviceLoss();
/// Opens and closes the players of the four movie layers after a change of
/// the movie-layer record: a freed layer or a new serial closes its player,
/// a named layer without one opens it; a kept movie takes its new volume.
void SyncMovieLayerPlayers();
/// On the frame tick: copies the new frames of the movie layers and the
/// video masks into their textures and fills what the compositor draws of
/// them; true when the composition must be rebuilt.
bool TickLayerMovies();
/// Opens and closes the movie pairs of the eight FX movie slots after a
/// change: a freed slot or a new play serial closes its pair, a slot with a
/// movie and no pair opens one (once per serial); then refreshes what the
/// compositor draws of them.
void SyncFxMoviePairs();
/// On the frame tick: advances the FX movies' moves and fades by the
/// elapsed milliseconds, copies their pairs' new frames and refreshes what
/// the compositor draws; true when the composition must be rebuilt.
bool TickFxMovies(float elapsed_ms);
/// Advances the mask moves by the system ticks since the previous call
/// (0 on the first, at most 100 ms); true when the composition changed.
bool TickMaskMoves();

}  // namespace torvex
