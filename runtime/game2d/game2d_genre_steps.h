// The genre plug-in as the 2D host's steps and draws reach it: its activity
// and screen questions, the opening and drawing of its screens, its world,
// screen and frame steps and the rhythm genre's input. The engine installs the plug-in's side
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
class IGame2DDebugShapeSink;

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

/// What the debug overlay hands a genre: the pointer in world pixels, the
/// screen position of the world origin and the zoom, the game's size and
/// whether the overlay holds the game paused.
struct Game2DGenreDebugView {
  float x = 0, y = 0;
  float originX = 0, originY = 0;
  float zoom = 1;
  std::int32_t width = 0, height = 0;
  bool paused = false;
};

class IGame2DGenreSteps {
 public:
  virtual ~IGame2DGenreSteps() = default;
  virtual bool IsActive(Game2DGenreKind genre) = 0;
  /// Whether the genre's game runs, asked only of a plug-in that is bound
  /// already (a plug-in that is not loaded runs no game): the reset before
  /// a load asks this, which must not load the plug-in. The explore genre
  /// also runs while its step takes the real input.
  virtual bool IsRunningWhileBound(Game2DGenreKind genre) = 0;
  /// The genre's reset entry, reached only while the plug-in is bound.
  virtual void Reset(Game2DGenreKind genre) = 0;
  /// Tower defence and roguelike: a game of the genre is being played.
  virtual bool InPlay(Game2DGenreKind genre) = 0;
  /// The explore genre: the host's head-up drawing (its debug overlay)
  /// draws the genre's part. A side without it answers false.
  virtual bool HudShown(Game2DGenreKind /*genre*/) { return false; }
  virtual bool ScreenIsOpen(Game2DGenreKind genre) = 0;
  /// Whether the genre's screen is shown now: the draw pass draws it.
  virtual bool ScreenIsShown(Game2DGenreKind genre) = 0;
  /// Whether the genre's screen takes its step now: the roguelike and
  /// tower-defence screens and the rhythm genre while they say so, the
  /// others while they are shown.
  virtual bool ScreenStepDue(Game2DGenreKind genre) = 0;
  /// The explore genre: its screen step takes the real input of the free
  /// mode (else none).
  virtual bool TakesRealInput(Game2DGenreKind genre) = 0;
  /// 2D physics' part of the free mode's draw; `dt` is the frame's time.
  virtual void DrawPhysics(float dt) = 0;
  /// Draws the genre's screen over `draw`.
  virtual void DrawScreen(Game2DGenreKind genre, IRpgDrawContext* draw) = 0;
  virtual bool CanOpenScreen(Game2DGenreKind genre) = 0;
  /// False with the genre's reason.
  virtual bool OpenScreen(Game2DGenreKind genre, std::string* reason) = 0;
  /// For the cards genre: it holds the pointer, so the host leaves the
  /// pointer to it.
  virtual bool HoldsInput(Game2DGenreKind genre) = 0;
  /// The rhythm genre: the genres stepped after it get no input.
  virtual bool WithholdsInput(Game2DGenreKind genre) = 0;
  /// The rhythm genre takes the pause and menu presses itself: the game
  /// does not pause on them.
  virtual bool TakesMenuButton(Game2DGenreKind genre) = 0;
  /// The explore genre's answer to the menu button in the free mode: it
  /// may act on it (CanOpenScreen), and then acts.
  virtual void OpenExploreMenu() = 0;
  virtual void Step(Game2DGenreKind genre, const Game2DGenreStepArgs& step) = 0;
  /// The puzzle and cards genres' own events of a world step, into
  /// `events` (emptied first). A side without them adds nothing.
  virtual void CollectEvents(Game2DGenreKind /*genre*/, float /*dt*/, std::vector<Game2DWorldEvent>* /*events*/) {}
  /// The idle genre's work once a frame of the free mode; it may add the
  /// seconds it spent to *elapsed.
  virtual void IdleFrame(double* elapsed) = 0;
  /// The screen's step (input null: withheld); the word it answers, and
  /// whether the word returns to the script.
  virtual std::string ScreenStep(Game2DGenreKind genre, const UiInputState* input, float dt, IRpgDrawContext* draw,
                                 bool* returns) = 0;
  virtual void RhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us, bool hold,
                           bool pause, double* elapsed) = 0;
  /// Whether the genre's game forbids saving in the middle of it now.
  virtual bool BlocksSave(Game2DGenreKind genre) = 0;
  /// Game2D.end ends the genre also while it is not active.
  virtual bool EndNeeded(Game2DGenreKind genre) = 0;
  /// Game2D.run starts.
  virtual void RunStarts(Game2DGenreKind genre) = 0;
  /// Ends the genre's game; a genre that draws a last frame draws it on
  /// `draw` (may be null).
  virtual void End(Game2DGenreKind genre, IRpgDrawContext* draw) = 0;
  /// A mode restored from a save has been rebuilt.
  virtual void NotifyRebuilt(Game2DGenreKind genre) = 0;
  /// The genre's part of the debug overlay: its shapes into `sink`, its
  /// lines into `lines` (the puzzle genre's second list into
  /// `second_lines`). A side without debug output draws nothing.
  virtual void DebugDraw(Game2DGenreKind /*genre*/, const Game2DGenreDebugView& /*view*/,
                         IGame2DDebugShapeSink* /*sink*/, std::vector<std::string>* /*lines*/,
                         std::vector<std::string>* /*second_lines*/) {}
};

}  // namespace torvex
