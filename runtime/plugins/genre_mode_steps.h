// The genre plug-in's side of the 2D host's mode steps and draws: the
// host's genre questions, screen openings, draws and steps, answered
// through the plug-in's tables (load on demand).
#pragma once

#include "runtime/game2d/game2d_genre_steps.h"

namespace torvex {

// Implements the 2D host's genre interface on top of the plug-in's function tables. The host calls
// it with its own genre kind, and each call is answered at once by a query, signal or step of the
// matching plug-in genre. The class has no data members, so instances are interchangeable and
// nothing has to be set up before the first call. Questions can be asked in any order.
class GenrePluginModeSteps final : public IGame2DGenreSteps {
 public:
  bool IsActive(Game2DGenreKind genre) override;
  bool IsRunningWhileBound(Game2DGenreKind genre) override;
  // Leaves an unbound plug-in alone, unlike IsActive, which may load it.
  void Reset(Game2DGenreKind genre) override;
  bool InPlay(Game2DGenreKind genre) override;
  bool ScreenIsOpen(Game2DGenreKind genre) override;
  bool ScreenIsShown(Game2DGenreKind genre) override;
  bool ScreenStepDue(Game2DGenreKind genre) override;
  bool TakesRealInput(Game2DGenreKind genre) override;
  void DrawPhysics(float dt) override;
  void DrawScreen(Game2DGenreKind genre, IRpgDrawContext* draw) override;
  bool CanOpenScreen(Game2DGenreKind genre) override;
  // Returns true on success; on a genre without an opening of its own it returns false and fills
  // *reason, which must not be null.
  bool OpenScreen(Game2DGenreKind genre, std::string* reason) override;
  bool HoldsInput(Game2DGenreKind genre) override;
  bool WithholdsInput(Game2DGenreKind genre) override;
  bool TakesMenuButton(Game2DGenreKind genre) override;
  void OpenExploreMenu() override;
  void Step(Game2DGenreKind genre, const Game2DGenreStepArgs& step) override;
  bool HudShown(Game2DGenreKind genre) override;
  void CollectEvents(Game2DGenreKind genre, float dt, std::vector<Game2DWorldEvent>* events) override;
  void IdleFrame(double* elapsed) override;
  // `input` and `returns` may be null.
  std::string ScreenStep(Game2DGenreKind genre, const UiInputState* input, float dt, IRpgDrawContext* draw,
                         bool* returns) override;
  void RhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us, bool hold, bool pause,
                   double* elapsed) override;
  bool BlocksSave(Game2DGenreKind genre) override;
  bool EndNeeded(Game2DGenreKind genre) override;
  void RunStarts(Game2DGenreKind genre) override;
  void End(Game2DGenreKind genre, IRpgDrawContext* draw) override;
  void NotifyRebuilt(Game2DGenreKind genre) override;
  void DebugDraw(Game2DGenreKind genre, const Game2DGenreDebugView& view, IGame2DDebugShapeSink* sink,
                 std::vector<std::string>* lines, std::vector<std::string>* second_lines) override;
};

}  // namespace torvex
