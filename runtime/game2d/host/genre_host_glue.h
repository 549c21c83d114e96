// The thin layer through which the 2D host reaches the RPG and tactics
// hosts it was given (Game2DHost::AttachGenreHosts): scenes, the turn of a
// tactics battle and the debug view of both modes. Each function finds the
// hosts through Game2DHost::Instance and does nothing without them. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/tools/host_debug_view.h"

namespace torvex {

class FrameProfiler;
class IGame2DDebugShapeSink;
class IGame2DGenreSteps;
class IRpgDrawContext;
struct Game2DInputFrame;
struct Game2DWorldEvent;

/// "rpg_scene_done": the event word with which the RPG host ends a scene.
const char* RpgSceneDoneEvent();

/// Starts scene `kind` (1 battle of the troop `text`, escape allowed when
/// `number` is not 0, `second_text` its background; 2 menu; 3 shop `text`;
/// 4 message `text`) in scene mode. False with the error text, among them
/// "知らない場面です（" kind "）" for any other kind.
bool StartRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                   const std::string& second_text, std::string* error);
/// The result text of the last scene (empty without an RPG host).
std::string RpgSceneResult();
void RpgCloseScene();
bool RpgEnsureDatabase(const std::string& name);
/// Turn number and side to move; 0 without a battle.
std::int32_t TacticsTurn();
std::int32_t TacticsSide();

/// The field's tile grid with its collision codes, the shown NPCs
/// (0x40D0FF moving, 0x909090 standing) and the player (0x40FF40) as
/// tile-sized boxes standing on their position, and a status line (after
/// the pointer's line). The pointer is in screen pixels.
void DescribeRpgForDebug(const DebugCamera& camera, float pointer_x, float pointer_y, IGame2DDebugShapeSink& sink,
                         std::vector<std::string>* lines);
/// The board's grid, a box inside the cell of every unit on the board in
/// its side's colour (with the unit's name while there are at most 64),
/// and a status line (after the pointer's line).
void DescribeTacticsForDebug(const DebugCamera& camera, float pointer_x, float pointer_y,
                             IGame2DDebugShapeSink& sink, std::vector<std::string>* lines);

// The Puzzle and Cards genres of the genre plug-in beside the free mode,
// each call to Puzzle first, then Cards; without the plug-in's side
// (Game2DHost::SetGenreSteps) nothing answers.
bool PuzzleOrCardsActive();
void EndPuzzleAndCards();
/// Ends both games, Cards drawing its last frame on `draw`.
void ClosePuzzleAndCardsScreens(IRpgDrawContext* draw);
/// One free-mode step of Puzzle and Cards while either runs: drops the
/// "view~" events from the step's `events`, appends the events Puzzle and
/// then Cards collect for the step, then runs Puzzle's input step (the
/// step's pad from `frame`) and Cards' update, each timed by a monotonic
/// clock into its column of `profiler`; what they queue joins `events`.
void StepPuzzleAndCards(IGame2DGenreSteps& genres, float dt, const Game2DInputFrame& frame,
                        std::vector<Game2DWorldEvent>* events, FrameProfiler& profiler);
/// Whether a genre's game forbids a save in the middle of it now.
bool AnyGenreBlocksSave();
/// A mode restored from a save has been rebuilt: Puzzle and Cards first,
/// then the others.
void NotifyGenresRebuilt();

}  // namespace torvex
