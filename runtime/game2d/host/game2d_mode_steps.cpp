// The host's step of each 2D mode: the input of every fixed step, the key
// and touch events it raises, the genre plug-in's steps and screens beside
// the free world, the drain of what the worlds queued, and the weather
// that falls over every mode.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/genre_host_glue.h"

namespace torvex {
using namespace game2d_host;
namespace {

constexpr float kKeyFirstRepeat = 0.4f, kKeyNextRepeat = 0.1f, kKeyRepeatDue = 0.0001f;
constexpr std::uint32_t kMenuButtonBit = 1u << kGame2DButtonMenu;
constexpr int kWeatherLayer = 11;

using GenreKind = Game2DGenreKind;

}  // namespace

// ---- step input ----

void Game2DHost::Impl::FillStepTouch(Game2DInputFrame* frame, bool input_held) {
  if (input_held) {
    touchSuppressed = true;
  } else if (touchSuppressed) {
    if (!pointer.lastSample.down && pointer.lastSample.touchCount == 0) touchSuppressed = false;
  }
  if (touchSuppressed) {
    frame->touchX = lastTouch.touchX;
    frame->touchY = lastTouch.touchY;
    std::copy(std::begin(lastTouch.touchState), std::end(lastTouch.touchState), frame->touchState);
    frame->pointerFlags = lastTouch.pointerFlags;
    frame->touchDown = 0;
    frame->fingerCount = 0;
    pointer.latched = false;
    return;
  }
  WriteSampleToFrame(StepSample(pointer), frame);
  lastTouch = *frame;
}

bool Game2DHost::Impl::BuildStepFrame(bool input_held, Game2DModeKind step_mode, Game2DInputFrame* frame) {
  const bool free_mode = step_mode == kGame2DFree;
  *frame = Game2DInputFrame{};
  if (!input_held) {
    actionState.ToInputFrame(*frame);
    if (free_mode) {
      // A tap shorter than a step still moves by one step.
      const auto pressed = [this](int action) { return IsActionBitSet(actionState, action); };
      if (frame->moveX == 0) {
        if (pressed(kGame2DActionLeft)) {
          frame->moveX = -1;
        } else if (pressed(kGame2DActionRight)) {
          frame->moveX = 1;
        }
      }
      if (frame->moveY == 0) {
        if (pressed(kGame2DActionUp)) {
          frame->moveY = -1;
        } else if (pressed(kGame2DActionDown)) {
          frame->moveY = 1;
        }
      }
    }
  }
  // A world's automatic pilot, when on, steers in the player's place: the
  // touch fields, the recorder and the world then all have its frame.
  if (step_mode == kGame2DShmup && shmupWorld.autoPilot.enabled) shmupWorld.AutoPilotInput(*frame);
  PlatformWorld2D& platform = platformHost.world;
  if (step_mode == kGame2DPlatform && platform.autoPilot.enabled) {
    PlatformAutoPilot::Drive(platform.autoPilot, platform, *frame);
  }
  FillStepTouch(frame, input_held);
  if (free_mode) {
    if (!input_held) frame->pressed |= genreKeys[0] | genreKeys[1];
    genreKeys.fill(0);
  }
  if (recorder != nullptr) return recorder->Step(frame);
  return !recorderActive || runRecorder.Step(frame);
}

// ---- key and touch events ----

void Game2DHost::FireKeyEvents(const Game2DInputFrame& frame, float dt, std::string* result) {
  Impl& s = *m_impl;
  const auto fire = [this, result](int action) {
    const std::string word = "key:" + std::string(Game2DActionName(action));
    if (!RunEventActions(word, false, 0, 0)) return;
    if (result->empty()) {
      *result = word;
    } else {
      QueueEvent(word);
    }
  };
  std::uint32_t mask = 0;
  if (frame.moveY <= -0.5f) mask |= 1u << kGame2DActionUp;
  if (frame.moveY >= 0.5f) mask |= 1u << kGame2DActionDown;
  if (frame.moveX <= -0.5f) mask |= 1u << kGame2DActionLeft;
  if (frame.moveX >= 0.5f) mask |= 1u << kGame2DActionRight;
  for (int d = 0; d < 4; ++d) {
    const std::uint32_t bit = 1u << d;
    float& timer = s.keyRepeatTimers[static_cast<std::size_t>(d)];
    if ((mask & bit) == 0) {
      timer = 0;
    } else if ((s.keyRepeatMask & bit) == 0) {
      timer = kKeyFirstRepeat;
      fire(d);
    } else {
      timer -= dt;
      if (timer <= kKeyRepeatDue) {
        timer += kKeyNextRepeat;
        fire(d);
      }
    }
  }
  s.keyRepeatMask = mask;
  for (int k = 0; k <= static_cast<int>(kGame2DButtonMenu); ++k) {
    if ((frame.pressed & (1u << k)) != 0) fire(4 + k);
  }
}

bool Game2DHost::StepTouchGestures(const Game2DInputFrame& touch, float dt, std::string* result) {
  Impl& s = *m_impl;
  RunGestures(s.pointer, SampleOfFrame(touch), dt);
  const DebugCamera camera = s.PictureCamera(s.DrawAlpha());
  for (const GestureEvent2D& gesture : TakeGestureEvents(s.pointer)) {
    // The world points under the gesture in the picture; the free mode
    // names the object there.
    GestureEvent2D world = gesture;
    world.x = camera.WorldX(gesture.x);
    world.y = camera.WorldY(gesture.y);
    world.startX = camera.WorldX(gesture.startX);
    world.startY = camera.WorldY(gesture.startY);
    const std::string word =
        s.mode == kGame2DFree ? s.objects.GestureEventWord(world) : std::string(GestureName(gesture.kind));
    if (word.empty()) continue;
    if (!RunEventActions(word, false, world.x, world.y)) continue;
    if (result->empty()) {
      *result = word;
    } else {
      QueueEvent(word);
    }
  }
  return !result->empty();
}

void Game2DHost::StepTouchOnly(std::int32_t steps, bool input_held, std::string* result) {
  Impl& s = *m_impl;
  const float dt = s.StepSeconds();
  for (std::int32_t i = 0; i < steps; ++i) {
    Game2DInputFrame frame;
    s.FillStepTouch(&frame, input_held);
    if (StepTouchGestures(frame, dt, result)) break;
  }
}

// ---- the shoot-'em-up and platform modes ----

std::string Game2DHost::StepShmupMode(std::int32_t steps, bool input_held) {
  Impl& s = *m_impl;
  ActionWorld2D& world = s.shmupWorld;
  const float dt = s.StepSeconds();
  std::string result;
  for (std::int32_t i = 0; i < steps; ++i) {
    Game2DInputFrame frame;
    if (!s.BuildStepFrame(input_held, kGame2DShmup, &frame)) {
      result = "replay:end";
      break;
    }
    world.Step(frame, dt);
    s.actionState.ClearEdges();
    s.AdvanceWeather(dt);
    const bool touched = StepTouchGestures(frame, dt, &result);
    if (touched || world.HasStopEvent()) break;
  }
  s.ReportRefusedSpawns(world.refusedSpawns, ActionWorld2D::kMaxActors);
  ActionWorld2D::Cue cue;
  while (world.PollCue(cue)) ApplyShmupCue(cue);
  // The first stop event ends the run; the ones behind it wait for later
  // frames.
  ActionWorld2D::Event event;
  while (result.empty() && world.PollEvent(event)) {
    if (event.stop) {
      result = std::move(event.name);
      break;
    }
    RecordEvent(event.name);
  }
  return result;
}

// The platform world takes the fixed steps itself (with the auto-pilot's
// input while it is on); the host's map copy then follows the world's tile
// edits, its cues play as world requests and its events go to the script,
// the first stopping one ending the run.
std::string Game2DHost::StepPlatformMode(std::int32_t steps, bool input_held) {
  Impl& s = *m_impl;
  PlatformWorld2D& world = s.platformHost.world;
  const float dt = s.StepSeconds();
  std::string result;
  for (std::int32_t i = 0; i < steps; ++i) {
    Game2DInputFrame frame;
    if (!s.BuildStepFrame(input_held, kGame2DPlatform, &frame)) {
      result = "replay:end";
      break;
    }
    s.platformQueue.Step();
    world.Step(frame, dt);
    s.actionState.ClearEdges();
    s.AdvanceWeather(dt);
    const bool touched = StepTouchGestures(frame, dt, &result);
    if (touched || world.HasStopEvent()) break;
  }
  s.platformHost.SyncMapEdits();
  s.ReportRefusedSpawns(world.refusedSpawns, PlatformWorld2D::kMaxActors);
  // Both worlds' cues share their kinds and fields.
  PlatformCue cue;
  while (world.PollCue(cue)) ApplyShmupCue({cue.kind, std::move(cue.name), cue.x, cue.y, cue.a, cue.b});
  PlatformEvent event;
  while (result.empty() && world.PollEvent(event)) {
    if (event.stops) {
      result = std::move(event.word);
      break;
    }
    RecordEvent(event.word);
  }
  // The frame that ends the run shows the world as the stop left it, not
  // part of a step the run will never take.
  if (!result.empty()) ResetAccumulator(s.clock);
  return result;
}

WorldStepQueue2D& Game2DHost::ModeWorldQueue(Game2DModeKind /*kind*/) { return m_impl->platformQueue; }

// ---- the free mode ----

void Game2DHost::Impl::StepFreeGenres(const Game2DInputFrame& frame, float dt, bool input_held) {
  IGame2DGenreSteps* g = genreSteps;
  if (g == nullptr) return;
  const bool menu = (frame.pressed & kMenuButtonBit) != 0;
  double elapsed = 0;
  Game2DGenreStepArgs step;
  step.dt = dt;
  step.frame = &frame;
  step.events = &stepEvents;
  step.elapsed = &elapsed;
  // Each genre's own time goes to its column of the frame profiler.
  const auto timed_step = [&](GenreKind genre, ProfileAccumulator column) {
    elapsed = 0;
    g->Step(genre, step);
    profiler.Add(column, elapsed * 1000.0);
  };
  // The puzzle and cards genres step together while either runs.
  if (PuzzleOrCardsActive()) StepPuzzleAndCards(*g, dt, frame, &stepEvents, profiler);
  std::string reason;
  // A screen opened by this press is open from now on, whatever the genre
  // answers before its next step.
  bool defense_opened = false;
  if (g->IsActive(GenreKind::kDefense)) {
    if (menu && g->InPlay(GenreKind::kDefense) && !g->ScreenIsOpen(GenreKind::kDefense) &&
        g->CanOpenScreen(GenreKind::kDefense)) {
      defense_opened = g->OpenScreen(GenreKind::kDefense, &reason);
      if (!defense_opened) Game2DLog("タワーディフェンスの画面を開けません: " + reason);
    }
    step.hold = false;
    timed_step(GenreKind::kDefense, kProfileDefense);
  }
  if (g->IsActive(GenreKind::kDungeon)) {
    if (menu && g->InPlay(GenreKind::kDungeon) && !g->ScreenIsOpen(GenreKind::kDungeon) && !defense_opened &&
        !g->ScreenIsOpen(GenreKind::kDefense) && g->CanOpenScreen(GenreKind::kDungeon) &&
        !g->OpenScreen(GenreKind::kDungeon, &reason)) {
      Game2DLog("ローグライクの画面を開けません: " + reason);
    }
    step.hold = input_held || g->HoldsInput(GenreKind::kDungeon);
    timed_step(GenreKind::kDungeon, kProfileDungeon);
  }
  bool rhythm_withholds = false;
  if (g->IsActive(GenreKind::kRhythm)) {
    step.hold = false;
    timed_step(GenreKind::kRhythm, kProfileRhythm);
    rhythm_withholds = g->WithholdsInput(GenreKind::kRhythm);
  }
  const auto explore_or_idle_hold = [g, rhythm_withholds] {
    return rhythm_withholds || g->HoldsInput(GenreKind::kExplore) || g->HoldsInput(GenreKind::kIdle);
  };
  if (g->IsActive(GenreKind::kExplore)) {
    if (menu && g->CanOpenScreen(GenreKind::kExplore) && !g->ScreenIsOpen(GenreKind::kDungeon) &&
        !g->ScreenIsOpen(GenreKind::kDefense) && !input_held && !g->ScreenIsOpen(GenreKind::kIdle)) {
      g->OpenExploreMenu();
      step.hold = explore_or_idle_hold();
    } else {
      step.hold = input_held || explore_or_idle_hold();
    }
    timed_step(GenreKind::kExplore, kProfileExplore);
  }
  if (g->IsActive(GenreKind::kIdle)) {
    step.hold = false;
    timed_step(GenreKind::kIdle, kProfileIdle);
  }
  if (g->IsActive(GenreKind::kPhysics2D)) {
    step.hold = input_held || explore_or_idle_hold();
    timed_step(GenreKind::kPhysics2D, kProfilePhysics);
  }
}

void Game2DHost::StepIdleGenreFrame() {
  Impl& s = *m_impl;
  IGame2DGenreSteps* g = s.genreSteps;
  if (s.mode != kGame2DFree || g == nullptr || !g->IsActive(GenreKind::kIdle)) return;
  double elapsed = 0;
  g->IdleFrame(&elapsed);
  if (s.profiler.Enabled()) s.profiler.Add(kProfileIdle, elapsed * 1000.0);
}

std::string Game2DHost::StepFreeMode(std::int32_t steps, bool input_held) {
  Impl& s = *m_impl;
  const float dt = s.StepSeconds();
  // A pointer the cards genre holds is its own: no gestures of the host's.
  const bool pointer_to_cards = s.genreSteps != nullptr && s.genreSteps->HoldsInput(GenreKind::kCards);
  std::string result;
  for (std::int32_t i = 0; i < steps; ++i) {
    Game2DInputFrame frame;
    if (!s.BuildStepFrame(input_held, kGame2DFree, &frame)) {
      result = "replay:end";
      break;
    }
    s.actionState.ClearEdges();
    s.AdvanceWeather(dt);
    FireKeyEvents(frame, dt, &result);
    if (!pointer_to_cards) StepTouchGestures(frame, dt, &result);
    s.stepEvents.clear();
    s.freeEvents.clear();
    s.objects.StepFree(dt, s.freeEvents);
    for (FreeEvent& event : s.freeEvents) {
      s.stepEvents.push_back(Game2DWorldEvent{std::move(event.word), event.x, event.y, event.flag != 0});
    }
    s.StepFreeGenres(frame, dt, input_held);
    for (const Game2DWorldEvent& event : s.stepEvents) {
      if (!RunEventActions(event.name, event.returns, static_cast<float>(event.x), static_cast<float>(event.y))) {
        continue;
      }
      if (result.empty()) {
        result = event.name;
      } else {
        QueueEvent(event.name);
      }
    }
    if (!result.empty()) {
      CarryOverSteps(std::min(kMaxCarriedSteps, steps - i - 1));
      break;
    }
    // A hit stop that an event of this step began holds the game from the
    // next step on, however many the frame had.
    if (s.timeControl.hitStopMs > 0) break;
  }
  return result;
}

// ---- the RPG and tactics modes ----

namespace {

std::string StepGenreModeHost(Game2DHost& host, IGame2DGenreModeHost* mode_host, const Game2DActionState& actions,
                              const Game2DRawInput& raw, std::int32_t steps, float dt, double frame_seconds,
                              std::vector<std::string>* events) {
  // The RPG host runs every frame (its fades and scenes move without steps).
  if (mode_host == nullptr || (steps <= 0 && mode_host != host.RpgHost())) return {};
  return mode_host->StepBatch(actions, raw, steps, dt, frame_seconds, events);
}

}  // namespace

std::string Game2DHost::StepRpgMode(std::int32_t steps, double frame_seconds, bool input_held) {
  Impl& s = *m_impl;
  const float dt = s.StepSeconds();
  Game2DRawInput neutral_raw;
  neutral_raw.Clear();
  Game2DActionState neutral;
  neutral.Reset(neutral_raw, s.keyConfig);
  std::vector<std::string> events;
  IGame2DGenreModeHost* mode_host =
      s.mode == kGame2DTactics ? static_cast<IGame2DGenreModeHost*>(s.tacticsHost) : s.rpgHost;
  std::string result = StepGenreModeHost(*this, mode_host, input_held ? neutral : s.actionState,
                                         input_held ? neutral_raw : s.rawInput, steps, dt, frame_seconds, &events);
  for (std::int32_t i = 0; i < steps; ++i) {
    if (input_held) s.actionState.ClearEdges();
    s.AdvanceWeather(dt);
  }
  // A map the mode went to by itself (a transfer) brings its own colour.
  if (std::int32_t color = 0; mode_host != nullptr && mode_host->TakeMapColor(&color)) s.SetMapClearColor(color);
  // The RPG field world hands its requests to the host as they come (its
  // services' RunFieldRequest), so none is left here to take.
  for (const std::string& word : events) RecordEvent(word);
  StepTouchOnly(steps, input_held, &result);
  return result;
}

std::string Game2DHost::StepTacticsMode(std::int32_t steps, double frame_seconds, bool input_held) {
  return StepRpgMode(steps, frame_seconds, input_held);
}

// ---- the screens over the free world ----

void Game2DHost::StepCardsScreen(float dt, bool nav_built, std::vector<std::string>* events) {
  Impl& s = *m_impl;
  IGame2DGenreSteps* g = s.genreSteps;
  if (g == nullptr || !g->ScreenIsOpen(GenreKind::kCards)) return;
  const UiInputState input = TakeNavInput(dt, nav_built, false);
  s.uiContext.SetSize(std::max(s.width, kMinGameSide), std::max(s.height, kMinGameSide));
  const std::string word = g->ScreenStep(GenreKind::kCards, &input, dt, &s.uiContext, nullptr);
  if (!word.empty()) events->push_back(word);
}

void Game2DHost::StepRhythmGenre(float dt, bool nav_built, std::vector<std::string>* events, std::string* result) {
  Impl& s = *m_impl;
  IGame2DGenreSteps* g = s.genreSteps;
  if (s.mode != kGame2DFree || g == nullptr || !g->IsActive(GenreKind::kRhythm)) return;
  const double seconds =
      s.frameDriver ? s.frameDriver->NowSeconds()
                    : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const auto micros = static_cast<std::int64_t>(std::llround(seconds * 1e6));
  const bool hold = s.uiLayer.IsDialogBusy() || g->HoldsInput(GenreKind::kCards) || g->HoldsInput(GenreKind::kDefense) ||
                    g->HoldsInput(GenreKind::kDungeon);
  const bool pause = IsActionBitSet(s.actionState, kActPause) || IsActionBitSet(s.actionState, kActMenu);
  double elapsed = 0;
  g->RhythmInput(s.rawInput, s.touchPad, micros, hold, pause, &elapsed);
  // Reading the notes' input is the rhythm genre's time as its step is.
  if (s.profiler.Enabled()) s.profiler.Add(kProfileRhythm, elapsed * 1000.0);
  if (!g->ScreenStepDue(GenreKind::kRhythm)) return;
  const UiInputState input = TakeNavInput(dt, nav_built, hold);
  s.uiContext.SetSize(std::max(s.width, kMinGameSide), std::max(s.height, kMinGameSide));
  bool returns = false;
  const std::string word = g->ScreenStep(GenreKind::kRhythm, &input, dt, &s.uiContext, &returns);
  if (word.empty()) return;
  events->push_back(word);
  if (returns && result->empty()) *result = word;
}

void Game2DHost::StepGenreScreens(float dt, bool nav_built, std::vector<std::string>* events) {
  Impl& s = *m_impl;
  IGame2DGenreSteps* g = s.genreSteps;
  if (g == nullptr) return;
  // A window over the game, or a screen stepped before that holds the
  // input, leaves the screens after it none.
  bool held = s.uiLayer.IsDialogBusy() || g->HoldsInput(GenreKind::kCards) || g->HoldsInput(GenreKind::kRhythm);
  s.uiContext.SetSize(std::max(s.width, kMinGameSide), std::max(s.height, kMinGameSide));
  for (const GenreKind genre : {GenreKind::kDefense, GenreKind::kDungeon, GenreKind::kExplore, GenreKind::kIdle}) {
    if (!g->ScreenStepDue(genre)) continue;
    bool withheld = held;
    if (genre == GenreKind::kExplore) withheld = withheld || s.mode != kGame2DFree || !g->TakesRealInput(genre);
    const UiInputState input = TakeNavInput(dt, nav_built, withheld);
    const std::string word = g->ScreenStep(genre, withheld ? nullptr : &input, dt, &s.uiContext, nullptr);
    if (!word.empty()) events->push_back(word);
    held = held || g->HoldsInput(genre);
  }
}

// ---- installation ----

void Game2DHost::InstallModeSteps() {
  SetModeStep(kGame2DShmup, [this](std::int32_t n, bool held, double) { return StepShmupMode(n, held); });
  SetModeStep(kGame2DPlatform, [this](std::int32_t n, bool held, double) { return StepPlatformMode(n, held); });
  SetModeStep(kGame2DRpg, [this](std::int32_t n, bool held, double dt) { return StepRpgMode(n, dt, held); });
  SetModeStep(kGame2DTactics, [this](std::int32_t n, bool held, double dt) { return StepTacticsMode(n, dt, held); });
  SetModeStep(kGame2DFree, [this](std::int32_t n, bool held, double) { return StepFreeMode(n, held); });
}

void Game2DHost::SetGenreSteps(IGame2DGenreSteps* genres) { m_impl->genreSteps = genres; }
IGame2DGenreSteps* Game2DHost::GenreSteps() const { return m_impl->genreSteps; }
void Game2DHost::SetRecorder(IGame2DRecorder* recorder) { m_impl->recorder = recorder; }
Game2DRecorder& Game2DHost::Recorder() { return m_impl->runRecorder; }

std::uint64_t Game2DHost::GameHash() const {
  const Impl& s = *m_impl;
  if (s.mode == kGame2DFree) return s.objects.StateHash();
  // Each world's own clock counts its fixed steps, so a recorded run and
  // its replay mix the same play time (the host's time follows the frames,
  // which differ between two processes).
  if (s.mode == kGame2DPlatform) {
    const PlatformWorld2D& world = s.platformHost.world;
    const CameraPoint2D at = world.PlayerPosition();
    return MixPlatformGameHash(world.score, world.lives, world.PlayerHp(), at.x, at.y, world.time);
  }
  const ActionWorld2D& world = s.shmupWorld;
  std::uint64_t h = kReplayHashBasis;
  for (const std::int32_t v : {world.score, world.lives, world.bombs, world.graze}) {
    h = FnvMixU64(h, static_cast<std::uint64_t>(std::int64_t{v}));
  }
  h = FnvMixSeconds(h, world.elapsed);
  for (const ActionWorld2D::Actor& actor : world.actors) {
    if (!actor.alive || actor.kind != kActionEnemy) continue;
    h = FnvMixU64(h, static_cast<std::uint64_t>(std::int64_t{actor.id}));
    h = FnvMixFloat(h, actor.x);
    h = FnvMixFloat(h, actor.y);
    h = FnvMixU64(h, static_cast<std::uint64_t>(std::int64_t{actor.hp}));
  }
  return FnvMixU64(h, static_cast<std::uint64_t>(std::int64_t{world.bullets.AliveCount()}));
}

void Game2DHost::SetPendingRunnerScript(std::string script) {
  m_impl->runnerScript = std::move(script);
  m_impl->runnerPending = true;
}

bool Game2DHost::TakePendingRunnerScript(std::string* script) {
  Impl& s = *m_impl;
  if (!s.runnerPending) return false;
  s.runnerPending = false;
  *script = s.runnerScript;
  return !script->empty();
}

bool Game2DIsReplaying() { return Game2DHost::Instance().Recorder().Replaying(); }

// ---- weather ----

bool Game2DHost::LoadWeather(const std::string& name, std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) {
    // Off at once: a weather started next does not mix with these flakes.
    Stop(s.weather);
    Clear(s.weather);
    return true;
  }
  if (!s.active) {
    *error = "begin の前です";
    return false;
  }
  std::string text;
  if (!s.ReadCappedText("game2d/" + trimmed, kMaxDataTextBytes, "天気の粒の設定", text, error) &&
      (!error->empty() || !s.ReadCappedText("particle/" + trimmed, kMaxDataTextBytes, "天気の粒の設定", text, error))) {
    if (error->empty()) *error = "天気の粒の設定を読めません: " + trimmed;
    return false;
  }
  WeatherParticleSettings settings;
  std::string parse_error;
  if (!ParseWeatherParticleSettings(text, settings, parse_error)) {
    *error = "天気の粒の設定 " + trimmed + ": " + parse_error;
    return false;
  }
  if (settings.name.empty()) settings.name = trimmed;
  settings.spriteFrame = s.sheets.FindSheetFrame(settings.texture);
  Configure(s.weather, settings);
  Start(s.weather);
  Game2DLog("天気の粒: " + trimmed);
  return true;
}

const WeatherParticles2D& Game2DHost::Weather() const { return m_impl->weather; }

Game2DObjectStore& Game2DHost::Objects() { return m_impl->objects; }
double Game2DHost::ElapsedSeconds() const { return m_impl->gameTime; }

double Game2DHost::WorldElapsedSeconds() const {
  const Impl& s = *m_impl;
  if (s.active && s.mode == kGame2DFree) return s.objects.Elapsed();
  if (s.mode == kGame2DPlatform) return s.platformHost.world.time;
  return s.shmupWorld.elapsed;
}

CameraPoint2D Game2DHost::Impl::ShownCamera(float step_alpha) const {
  if (mode == kGame2DPlatform) {
    const MapView2D view = MakeDrawView(platformHost.world.camera, step_alpha, pixelScale, zoom, 0, 0);
    return {view.x, view.y};
  }
  CameraPoint2D at{cameraX, cameraY};
  IGame2DGenreModeHost* genre = nullptr;
  if (mode == kGame2DRpg) genre = rpgHost;
  if (mode == kGame2DTactics) genre = tacticsHost;
  if (genre != nullptr) genre->ViewScroll(zoom, step_alpha, &at.x, &at.y);
  return at;
}

CameraRect2D Game2DHost::Impl::ShownView(float step_alpha) const {
  DebugCamera camera = PictureCamera(step_alpha);
  camera.offsetX = camera.offsetY = 0;
  const float z = camera.Zoom();
  return {camera.WorldX(0), camera.WorldY(0), static_cast<float>(width) / z, static_cast<float>(height) / z};
}

void Game2DHost::Impl::AdvanceWeather(float dt) {
  if (!weather.active && weather.Count() == 0) return;
  // The particles live around the part of the world that the picture
  // shows, whichever camera the mode draws through.
  const CameraRect2D shown = ShownView(1);
  Update(weather, dt, WeatherView2D{shown.x, shown.y, shown.w, shown.h}, weatherRandom);
}

void Game2DHost::Impl::DrawWeather(vk2d::ISpriteBatch2D& batch) {
  const std::int32_t count = weather.Count();
  if (count == 0) return;
  const WeatherParticleSettings& settings = weather.settings;
  const std::uint32_t colour = settings.colour;
  for (std::int32_t i = 0; i < count; ++i) {
    const WeatherPoint2D at = weather.Position(i);
    const float size = weather.Size(i);
    vk2d::SpriteInstance2D instance;
    std::uint32_t texture = 0;
    if (settings.spriteFrame != 0 &&
        ResolveSprite2D(sheets, settings.spriteFrame, 0, at.x, at.y, weather.Rotation(i), 1, &instance, &texture)) {
      const float frame_w = instance.w, frame_h = instance.h;
      if (size > 0 && frame_w > 0) {
        instance.w = size;
        instance.h = frame_h * size / frame_w;
      }
    } else {
      if (discTexture == 0) return;
      texture = discTexture;
      instance = vk2d::SpriteInstance2D{};
      instance.x = at.x;
      instance.y = at.y;
      instance.w = instance.h = size;
      instance.rotation = weather.Rotation(i);
    }
    const float alpha = std::max(0.0f, std::min(weather.Alpha(i), 1.0f));
    const auto alpha_byte = static_cast<std::uint32_t>(std::lround(alpha * static_cast<float>(colour >> 24)));
    instance.colour = (alpha_byte << 24) | (colour & 0xFFFFFFu);
    batch.Draw(kWeatherLayer, static_cast<int>(texture), 0, instance);
  }
}

}  // namespace torvex
