/*
 * Translates the 2D host's genre questions and steps into calls on the genre plug-in. Most methods
 * convert the genre number and pass one query or signal on, while Cards and Explore take their own
 * host hooks for some questions. The step methods repack the host's input into records that live
 * on the stack for the length of the call. Nothing is stored here between calls, so the state
 * behind the answers lies with the plug-in and its loader.
 */
#include "runtime/plugins/genre_mode_steps.h"

#include "runtime/game2d/game2d_input.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/plugins/genre_plugin_loader.h"

namespace torvex {
namespace {

// Converts by number, not by name, so both enums must give a genre the same value.
Genre PluginGenreOf(Game2DGenreKind genre) { return static_cast<Genre>(static_cast<int>(genre)); }

// Keeps the low five bits of the held buttons and the low seven of the triggers; higher bits never
// reach the genre screen. On the frame of a release, with pointerActive and pointerReleased both
// set, pointerHeld is false but pointerPresent stays true, so the release still comes with a
// position.
Game2DStepInput ScreenInputOf(const UiInputState& nav) {
  Game2DStepInput input;
  input.held = static_cast<std::int32_t>(nav.held & 0x1F);
  input.pressed = static_cast<std::int32_t>(nav.triggers & 0x7F);
  input.pointerHeld = nav.pointerActive != 0 && nav.pointerReleased == 0;
  input.pointerPressed = nav.pointerPressed != 0;
  input.pointerReleased = nav.pointerReleased != 0;
  input.pointerX = nav.pointerX;
  input.pointerY = nav.pointerY;
  input.pointerPresent = nav.pointerActive != 0 || nav.pointerReleased != 0;
  return input;
}

}  // namespace

// Stops the build if Defense or Physics2D gets different numbers in the two enums, since
// PluginGenreOf casts without a lookup.
static_assert(static_cast<int>(Game2DGenreKind::kDefense) == static_cast<int>(Genre::kDefense) &&
              static_cast<int>(Game2DGenreKind::kPhysics2D) == static_cast<int>(Genre::kPhysics2D));

bool GenrePluginModeSteps::IsActive(Game2DGenreKind genre) { return IsGenreActive(PluginGenreOf(genre)); }

bool GenrePluginModeSteps::IsRunningWhileBound(Game2DGenreKind genre) {
  return IsGenreRunningWhileBound(PluginGenreOf(genre));
}

void GenrePluginModeSteps::Reset(Game2DGenreKind genre) {
  // Only a bound plug-in is reset: a reset never loads it.
  if (GenreTable(PluginGenreOf(genre)) != nullptr) ResetGenre(PluginGenreOf(genre));
}

// Asks kScreenMayOpen, a different query from the kOpeningAllowed behind CanOpenScreen; the two
// answers are not interchangeable.
bool GenrePluginModeSteps::InPlay(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kScreenMayOpen);
}

bool GenrePluginModeSteps::HudShown(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kHudShown);
}

// Wider than ScreenIsShown: a screen that reports itself open but not shown counts here as well.
// The second query is asked only when the first answers false.
bool GenrePluginModeSteps::ScreenIsOpen(Game2DGenreKind genre) {
  const Genre g = PluginGenreOf(genre);
  return AskGenre(g, GenreQuery::kScreenShown) || AskGenre(g, GenreQuery::kScreenOpen);
}

bool GenrePluginModeSteps::ScreenIsShown(Game2DGenreKind genre) {
  if (genre == Game2DGenreKind::kCards) return IsCardsScreenShown();
  return AskGenre(PluginGenreOf(genre), GenreQuery::kScreenShown);
}

// Rhythm, Dungeon and Defense decide by a query of their own whether a step is due, so their
// answer may differ from whether the screen is shown. The other genres are stepped exactly while
// shown, with Cards going through its hook by way of ScreenIsShown.
bool GenrePluginModeSteps::ScreenStepDue(Game2DGenreKind genre) {
  switch (genre) {
    case Game2DGenreKind::kRhythm:
    case Game2DGenreKind::kDungeon:
    case Game2DGenreKind::kDefense: return AskGenre(PluginGenreOf(genre), GenreQuery::kNeedsStep);
    default: return ScreenIsShown(genre);
  }
}

bool GenrePluginModeSteps::TakesRealInput(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kTakesRealInput);
}

void GenrePluginModeSteps::DrawPhysics(float dt) { DrawPhysics2D(dt); }

void GenrePluginModeSteps::DrawScreen(Game2DGenreKind genre, IRpgDrawContext* draw) {
  DrawGenreScreen(PluginGenreOf(genre), draw);
}

// Explore answers through its host hook; the others answer the general query.
bool GenrePluginModeSteps::CanOpenScreen(Game2DGenreKind genre) {
  if (genre == Game2DGenreKind::kExplore) return ExploreStepQuery();
  return AskGenre(PluginGenreOf(genre), GenreQuery::kOpeningAllowed);
}

// Only Defense and Dungeon can be opened this way. For another genre the fixed text is written to
// *reason without a check, so the caller must pass a valid string.
bool GenrePluginModeSteps::OpenScreen(Game2DGenreKind genre, std::string* reason) {
  if (genre == Game2DGenreKind::kDefense) return OpenDefenseScreen(reason);
  if (genre == Game2DGenreKind::kDungeon) return OpenDungeonScreen(reason);
  *reason = "画面を開けません";
  return false;
}

bool GenrePluginModeSteps::HoldsInput(Game2DGenreKind genre) {
  if (genre == Game2DGenreKind::kCards) return CardsHoldsPointer();
  return AskGenre(PluginGenreOf(genre), GenreQuery::kHoldsInput);
}

bool GenrePluginModeSteps::WithholdsInput(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kWithholdsInput);
}

bool GenrePluginModeSteps::TakesMenuButton(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kTakesMenuButton);
}

// The step action runs before the menu-button signal, so Explore has taken the action when the
// signal arrives.
void GenrePluginModeSteps::OpenExploreMenu() {
  ExploreStepAction();
  SignalGenre(Genre::kExplore, GenreSignal::kMenuButton);
}

// Runs one world step. With no frame, or while the input is on hold, pad and pointer keep their
// default values, so no movement or touch of that frame leaks into the world, yet the step itself
// still runs with its dt.
void GenrePluginModeSteps::Step(Game2DGenreKind genre, const Game2DGenreStepArgs& step) {
  Game2DWorldPad pad;
  Game2DWorldPointer pointer;
  if (step.frame != nullptr && !step.hold) {
    pad.values[0] = step.frame->moveX;
    pad.values[1] = step.frame->moveY;
    pointer.x = step.frame->touchX;
    pointer.y = step.frame->touchY;
    pointer.flag1 = step.frame->touchDown != 0;
    pointer.value = step.frame->fingerCount;
    pointer.flag2 = step.frame->touchState[0] != 0;
    pointer.flag3 = step.frame->touchState[1] != 0;
  }
  GenreWorldStep world;
  world.dt = step.dt;
  // Pad and pointer are locals of this call, so these addresses are good only until StepGenreWorld
  // returns.
  world.pad = &pad;
  world.pointer = &pointer;
  // Lets the genre tell withheld input from a player who is touching nothing, as both arrive with
  // the default pad and pointer.
  world.inputWithheld = step.hold;
  world.events = step.events;
  world.elapsed = step.elapsed;
  StepGenreWorld(PluginGenreOf(genre), world);
}

void GenrePluginModeSteps::CollectEvents(Game2DGenreKind genre, float dt, std::vector<Game2DWorldEvent>* events) {
  CollectGenreWorldEvents(PluginGenreOf(genre), dt, events);
}

void GenrePluginModeSteps::IdleFrame(double* elapsed) { StepIdleFrame(elapsed); }

// Runs one step of a genre screen and returns its text. A text set by the step wins; otherwise the
// first collected event is returned and later ones are dropped. With an empty text and the events
// "a" and "b" the result is "a"; with neither it is empty.
std::string GenrePluginModeSteps::ScreenStep(Game2DGenreKind genre, const UiInputState* input, float dt,
                                             IRpgDrawContext* draw, bool* returns) {
  Game2DStepInput screen_input;
  if (input != nullptr) screen_input = ScreenInputOf(*input);
  std::vector<std::string> events;
  GenreScreenStep step;
  step.dt = dt;
  // A null input is passed on as null, not as a record of released buttons, so the two cases stay
  // distinct.
  step.input = input != nullptr ? &screen_input : nullptr;
  step.draw = draw;
  step.freeMode = true;
  step.events = &events;
  std::string text;
  bool flag = false;
  StepGenreScreen(PluginGenreOf(genre), step, &text, &flag);
  // The flag is optional for the caller; a null `returns` just discards it.
  if (returns != nullptr) *returns = flag;
  if (text.empty() && !events.empty()) text = events.front();
  return text;
}

// The host's hold and pause arrive at the hook as its `blocked` and `action` arguments; both are
// bool, so a swapped order would still compile.
void GenrePluginModeSteps::RhythmInput(const Game2DRawInput& input, const TouchPad2D& pad, std::int64_t time_us,
                                       bool hold, bool pause, double* elapsed) {
  FeedRhythmInput(input, pad, time_us, hold, pause, elapsed);
}

bool GenrePluginModeSteps::BlocksSave(Game2DGenreKind genre) {
  return AskGenre(PluginGenreOf(genre), GenreQuery::kBlocksSaving);
}

// Cards has a hook of its own for this question as well, as it does in ScreenIsShown and
// HoldsInput.
bool GenrePluginModeSteps::EndNeeded(Game2DGenreKind genre) {
  if (genre == Game2DGenreKind::kCards) return CardsNeedsEnd();
  return AskGenre(PluginGenreOf(genre), GenreQuery::kEndNeeded);
}

void GenrePluginModeSteps::RunStarts(Game2DGenreKind genre) { SignalGenre(PluginGenreOf(genre), GenreSignal::kRunStart); }

void GenrePluginModeSteps::End(Game2DGenreKind genre, IRpgDrawContext* draw) { EndGenre(PluginGenreOf(genre), draw); }

void GenrePluginModeSteps::NotifyRebuilt(Game2DGenreKind genre) {
  SignalGenre(PluginGenreOf(genre), GenreSignal::kRebuilt);
}

// Copies the five view values into the hook's record; the size travels as separate arguments, and
// the host's paused flag becomes the hook's `single_step`.
void GenrePluginModeSteps::DebugDraw(Game2DGenreKind genre, const Game2DGenreDebugView& view,
                                     IGame2DDebugShapeSink* sink, std::vector<std::string>* lines,
                                     std::vector<std::string>* second_lines) {
  GenreDebugView plugin_view;
  plugin_view.x = view.x;
  plugin_view.y = view.y;
  plugin_view.originX = view.originX;
  plugin_view.originY = view.originY;
  plugin_view.zoom = view.zoom;
  DrawGenreDebug(PluginGenreOf(genre), plugin_view, sink, view.width, view.height, view.paused, lines,
                 second_lines);
}

}  // namespace torvex
