// The hooks through which the 2D host, the save writers and the 2D reset let
// the genres of the plug-in take part in their work. Without the plug-in
// every query answers false and every call does nothing. Load-on-demand
// hooks may bind the plug-in (at most one attempt a second); the others act
// only while it is bound. Main thread only; nothing is kept between calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/plugins/genre_method_names.h"

namespace torvex {

class IRpgDrawContext;
struct Game2DRawInput;
struct TouchPad2D;
class IGame2DDebugShapeSink;

/// Whether the genre runs (its activity entry; load on demand).
bool IsGenreActive(Genre genre);
/// The same question asked only while the plug-in is bound (false when it
/// is not); Explore also runs while its step takes the real input.
bool IsGenreRunningWhileBound(Genre genre);

// Queries of the 2D host, load on demand.
bool IsCardsScreenShown();
bool CardsHoldsPointer();
bool CardsNeedsEnd();
bool ExploreStepQuery();

// Calls of the 2D host, load on demand.
void ExploreStepAction();
/// Once a frame in free mode while Idle is active; the plug-in may add its
/// own time to *elapsed.
void StepIdleFrame(double* elapsed);
/// Just before the visual-state writer writes the game state.
void PrepareIdleSave();

// The full 2D reset; only while bound.
void ClearCardsGenre();
void ClearPuzzleGenre();
/// The genre part of the 2D reset of a new game or the title: the Puzzle and
/// Cards clears and resets, the Dungeon and Defense resets, then every held
/// genre save chunk is forgotten.
void ResetGenresForNewGame();

// The save-slot and resume writers (not the quick-resume kind); only while
// bound.
void NotifyDungeonSaveBegin();
void NotifyDungeonSaveEnd(bool written);

/// Lets Cards, Defense, Dungeon, Rhythm, Explore or Idle draw its screen
/// over the host's UI draw context (null: the genre gets no draw record).
/// The host asks first whether the screen is shown. Load on demand.
void DrawGenreScreen(Genre genre, IRpgDrawContext* context);

/// What the debug overlay shows of the 2D world: the pointer in world
/// coordinates, the screen position of the world origin and the zoom.
struct GenreDebugView {
  float x = 0, y = 0;
  float originX = 0, originY = 0;
  float zoom = 1;
};

/// Lets one genre draw its part of the debug overlay into `sink` and add
/// text lines to `lines` (Puzzle also to `second_lines`). `width` and
/// `height` (the 2D game's size) go to Dungeon, `single_step` to Rhythm.
/// Load on demand.
void DrawGenreDebug(Genre genre, const GenreDebugView& view, IGame2DDebugShapeSink* sink, int width, int height,
                    bool single_step, std::vector<std::string>* lines, std::vector<std::string>* second_lines);

/// The 500-byte input record of Rhythm entry 11. A touch the touch pad holds
/// carries the id -1.
std::array<std::uint8_t, 500> BuildRhythmInputFrame(const Game2DRawInput& input, const TouchPad2D& pad);
/// Feeds Rhythm (entry 11, load on demand) the step's input.
void FeedRhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us,
                     bool blocked, bool action, double* elapsed);

}  // namespace torvex
