// The genre plug-in as the 2D host's steps reach it: its activity and screen
// questions, the opening of its screens, its world and screen steps and the
// rhythm genre's input. The engine installs the plug-in's side
// (Game2DHost::SetGenreSteps); without it no genre runs. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct Game2DInputFrame;
struct Game2DRawInput;
struct Game2DWorldEvent;
struct TouchPad2D;
struct UiInputState;
class IRpgDrawContext;

/// In the order of the plug-in's genre tables.
enum class Game2DGenreKind { kIdle, kExplore, kRhythm, kDungeon, kDefense, kPuzzle, kCards, kPhysics2D };

/// One step of a genre beside the free world.
struct Game2DGenreStepArgs {
  float dt = 0;
  const Game2DInputFrame* frame = nullptr;  ///< null: all zero
  bool hold = false;                        ///< the genre gets no input
  std::vector<Game2DWorldEvent>* events = nullptr;
  double* elapsed = nullptr;  ///< seconds the genre spent, added to
};

class IGame2DGenreSteps {
 public:
  virtual ~IGame2DGenreSteps() = default;
  virtual bool IsActive(Game2DGenreKind genre) = 0;
  /// Tower defence and roguelike: a game of the genre is being played.
  virtual bool InPlay(Game2DGenreKind genre) = 0;
  virtual bool ScreenIsOpen(Game2DGenreKind genre) = 0;
  virtual bool CanOpenScreen(Game2DGenreKind genre) = 0;
  /// False with the genre's reason.
  virtual bool OpenScreen(Game2DGenreKind genre, std::string* reason) = 0;
  virtual bool HoldsInput(Game2DGenreKind genre) = 0;
  virtual void OpenExploreMenu() = 0;
  virtual void Step(Game2DGenreKind genre, const Game2DGenreStepArgs& step) = 0;
  /// The screen's step (input null: withheld); the word it answers, and
  /// whether the word returns to the script.
  virtual std::string ScreenStep(Game2DGenreKind genre, const UiInputState* input, float dt, IRpgDrawContext* draw,
                                 bool* returns) = 0;
  virtual void RhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us, bool hold,
                           bool pause, double* elapsed) = 0;
  /// A genre game that may not be saved now (a plug-in without the
  /// query blocks nothing).
  virtual bool BlocksSave() { return false; }
  /// Before a save is loaded: the running rhythm, explore and idle games
  /// stop, 2D physics is reset and puzzle and cards end.
  virtual void EndForLoad() {}
  /// The free-mode scene was built again from a save.
  virtual void NotifySceneRebuilt() {}
};

}  // namespace torvex
