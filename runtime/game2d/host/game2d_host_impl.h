// The host's own record of every object of the 2D modes, shared by the
// files that make up the host (the frame loop, the mode steps, the world
// requests). Nothing outside runtime/game2d/host includes it.
#pragma once

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/bgm_request_state.h"
#include "runtime/game2d/host/game2d_se_gate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <deque>
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_genre_steps.h"
#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_world.h"
#include "runtime/game2d/host/game2d_recorder.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/tools/debug_overlay.h"
#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/game2d/tools/host_debug_view.h"
#include "runtime/game2d/sprites/digit_font.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/ui/ui_values.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/game2d_hud.h"
#include "runtime/game2d/worlds/hud_layout.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/common/pointer_gestures.h"
#include "runtime/game2d/worlds/step_clock.h"
#include "runtime/game2d/common/weather_particles.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/game2d/worlds/world_step_queue.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace game2d_host {

inline constexpr std::int32_t kDefaultGameWidth = 1280, kDefaultGameHeight = 720, kDefaultStepRate = 60;
inline constexpr std::int32_t kMinGameSide = 16, kMaxGameSide = 4096;
inline constexpr std::int32_t kImageLayers = 20;
inline constexpr std::size_t kMaxLastEvents = 64;
inline constexpr std::size_t kMaxPendingEvents = 64;
inline constexpr int kHostEscapeKey = 0x1B;
inline constexpr int kHostRightButton = 0x02;
inline constexpr int kHostLeftButton = 0x01;
inline constexpr double kMaxFrameTime = 0.25;
// A free-mode run that starts this soon after the last one goes on with it.
inline constexpr double kContinuationSeconds = 0.5;
inline constexpr std::int32_t kMaxCarriedSteps = 8;
inline constexpr float kScrollFoldLimit = 1000000.0f, kScrollFold = 4096.0f;
inline constexpr float kNavFirstRepeat = 0.35f, kNavNextRepeat = 0.08f;
inline constexpr std::size_t kMaxEffectSprites = 256;
inline constexpr float kDefaultEffectSeconds = 0.4f;
// Action indexes the host itself reads.
inline constexpr int kActShot = 4, kActBomb = 5, kActJump = 7, kActInteract = 11, kActConfirm = 12, kActCancel = 13,
              kActPause = 14, kActMenu = 15;

}  // namespace game2d_host

// What the genre plug-in's screens ask of one frame's pause check.
struct GenreScreensState2D {
  bool open = false;       ///< a screen is shown over the game
  bool takeInput = false;  ///< a screen takes the input
  bool resetKeys = false;  ///< a roguelike, rhythm or exploration screen is open
};

// Every object of the 2D modes; the services the mode hosts use are this
// record's own.
struct Game2DHost::Impl final : IGame2DRpgServices, IGame2DFreeServices, IGame2DUiValues {
  game2d::IGame2DPlatform* platform = nullptr;
  game2d::IDataTextSource* textSource = nullptr;
  game2d::IGame2DConfigAccess* configAccess = nullptr;
  ActionWorld2D shmupWorld;
  Game2DModeKind mode = kGame2DShmup;
  PlatformModeHost platformHost;
  std::int32_t sheetLoads = 0;
  Game2DSheetList sheets;
  Game2DDigitFont digitFont;
  HudLayout2D hud;
  std::int32_t textureGeneration = 0;
  std::string stageScript;
  std::string timelineName;  // the shoot-'em-up timetable's table, for its messages
  float shakeScale = 1.0f;
  game2d::IGame2DSePlayer* sePlayer = nullptr;
  std::string resultWord;
  std::int32_t resultCode = 0;
  FixedStepClock2D clock;
  TimeScale2D timeControl;
  EventActionMap eventActions;
  Game2DRawInput rawInput;
  Game2DKeyConfig keyConfig;
  TouchPad2D touchPad;
  Game2DActionState actionState;
  std::vector<std::string> lastEvents;
  IGame2DRpgServices* hostPointer = nullptr;
  std::uint64_t seed = 0;
  std::int32_t stepsLastFrame = 0;
  std::deque<std::string> pendingEvents;
  bool queueOverflowNoted = false;
  std::array<Game2DModeStep, 5> modeSteps;
  // Free-mode continuation: a run that starts soon after the last frame
  // goes on with its clock and carried-over steps.
  bool continuationArmed = false;
  double lastFrameTime = -1;
  std::int32_t carriedSteps = 0;
  // Set by a step that spent real time outside the game (a pause screen).
  bool resync = false;
  bool touchShownByTouch = false;
  UiInputState navInput;
  std::array<float, 4> navRepeat{};
  bool navLeftWasDown = false, navRightWasDown = false, navFingerWasDown = false, navCancelFromRight = false;
  float navLastFingerX = 0, navLastFingerY = 0;
  std::uint32_t attachedTexture = 0;
  std::uint32_t clearColor = 0xFF000000u;
  /// The clear colour from a map's colour (0xRRGGBB), opaque.
  void SetMapClearColor(std::int32_t color);
  /// This frame's raw input with the mouse and the fingers in game pixels.
  Game2DRawInput gamePointerInput;
  std::int32_t pixelScale = 1;
  std::unique_ptr<vk2d::ISpriteBatch2D> spriteBatch;
  std::uint32_t batchGeneration = 0;
  std::unique_ptr<IGame2DFrameDriver> frameDriver;
  std::uint32_t driverGeneration = 0;
  bool active = false;
  bool running = false;
  std::int32_t attachedLayer = -1;
  std::int32_t width = game2d_host::kDefaultGameWidth, height = game2d_host::kDefaultGameHeight, stepRate = game2d_host::kDefaultStepRate;
  double gameTime = 0;
  double frameSeconds = 0;  ///< the time of the frame Step took last
  bool previousEscape = false, previousPadStart = false;
  float cameraX = 0, cameraY = 0;
  float zoom = 1.0f;
  std::int32_t followTarget = 0;
  float shakeRemaining = 0, shakeDuration = 0, shakeStrength = 0;
  float shakeOffsetX = 0, shakeOffsetY = 0;
  std::uint32_t shakeRandom = 11627;
  float scrollSpeedX = 0, scrollSpeedY = 0, scrollOffsetX = 0, scrollOffsetY = 0;
  std::array<BackgroundTile2D, 4> backgrounds{};
  Game2DHud hudState;
  Game2DOnceLog onceLog;  // authors' messages that could repeat
  bool scriptDefaultBurst = false;
  WellKnownSprites2D wellKnown;
  std::uint32_t discTexture = 0;
  std::vector<EffectSprite2D> effectSprites;
  Game2DObjectStore objects;
  std::vector<FreeEvent> freeEvents;  // reused by each free step
  std::string pauseScreen;
  std::int32_t pauseQuitChoice = 0;
  IGame2DRpgModeHost* rpgHost = nullptr;
  IGame2DTacticsModeHost* tacticsHost = nullptr;
  // The map under test play, kept for a genre host attached later.
  std::string genreTestMap;
  bool genreTestTactics = false;
  std::function<bool(std::string* text)> genreTestReader;
  /// Hands the map under test play to the genre hosts that read it.
  void GiveGenreTestPlayMap();
  GameState gameVariables;
  DataTableCache tables;
  // Music requests, with the world sounds' distance range at their head.
  BgmRequestState bgm;
  // A save made during a conversation: the loaded state waits here until
  // the stage script runs again in rebuild form (game2d_resume.cpp).
  bool resumePending = false;
  Game2DResumeState pendingResume;
  bool rebuilding = false, rebuildSucceeded = false;
  std::string rebuildError;         ///< the first reason a rebuild gave, for the notice
  bool resumeCaptureNoted = false;  // its failure is logged once
  std::function<bool(const std::string& path)> stagePredicate;
  // The save-policy code of the shoot-'em-up, platform and free modes.
  std::int32_t savePolicy = 0;
  // Sound effects: every sound of the host (world requests, event actions,
  // the draw contexts' UI sounds) asks this gate at the game clock
  // (gameTime); it plays on sePlayer, which it follows, and forgets its
  // names and voices when a game begins and ends.
  Game2DSeGate seGate;
  void PlayGatedSe(const std::string& name, float volume, float pan) {
    seGate.PlayDefault(name, gameTime, volume, pan);
  }
  // What the host's draw contexts ask of the host, answered from its record.
  struct DrawServices final : IRpgDrawServices {
    Impl* impl = nullptr;
    std::int32_t TextureGeneration() override;
    bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                       std::int32_t* width, std::int32_t* height) override;
    vk2d::ISpriteBatch2D* SpriteBatch() override;
    std::int32_t FindSheetFrame(std::string_view name) override {
      return impl->sheets.FindSheetFrame(std::string(name));
    }
    bool ResolveSprite(std::int32_t id, float animation_time, float x, float y, float rotation, float scale,
                       vk2d::SpriteInstance2D* instance, std::uint32_t* texture) override {
      return ResolveSprite2D(impl->sheets, id, animation_time, x, y, rotation, scale, instance, texture);
    }
    std::uint32_t WhiteTexture(float rect[4]) override;
    void PlaySe(std::string_view name) override;
  };
  // The screens over the game: the UI parts layer and the draw contexts.
  DrawServices drawServices;
  IRpgDrawServices* drawServicesPlace = &drawServices;
  Game2DRpgDrawContext uiContext{&drawServicesPlace};
  Game2DRpgDrawContext overlayContext{&drawServicesPlace};
  Game2DUiPartsLayer uiLayer;

  // ---- the mode steps (game2d_mode_steps.cpp): step input, key repeat,
  // touch, the genre plug-in, the recorder and the weather ----
  PointerTracker2D pointer;
  // Set while a screen holds the input, until the finger is lifted after.
  bool touchSuppressed = false;
  Game2DInputFrame lastTouch;
  std::uint32_t keyRepeatMask = 0;  // bits up, down, left, right
  std::array<float, 4> keyRepeatTimers{};
  // Extra pressed bits for the genre plug-in, taken by the next free step.
  std::array<std::uint32_t, 2> genreKeys{};
  WorldStepQueue2D platformQueue;
  IGame2DGenreSteps* genreSteps = nullptr;
  IGame2DRecorder* recorder = nullptr;  // a stand-in recorder of tests
  Game2DRecorder runRecorder;
  bool recorderActive = false;  // the run records or replays
  bool runnerPending = false;
  std::string runnerScript;
  std::vector<Game2DWorldEvent> stepEvents;
  WeatherParticles2D weather;
  // Never reseeded: each game's weather goes on with the same stream.
  Pcg32 weatherRandom{0x9880584523EFA3DFULL, 0xB47C73972972B7B7ULL};

  float StepSeconds() const {
    return 1.0f / static_cast<float>(clock.rate > 0 ? clock.rate : game2d_host::kDefaultStepRate);
  }
  void ResetModeStepState() {
    ResetPointer(pointer);
    touchSuppressed = false;
    lastTouch = Game2DInputFrame{};
    keyRepeatMask = 0;
    keyRepeatTimers.fill(0);
    genreKeys.fill(0);
    platformQueue.Clear();
    stepEvents.clear();
    Clear(weather);
    Stop(weather);
  }
  // The touch fields of a step, with the suppression rule.
  void FillStepTouch(Game2DInputFrame* frame, bool input_held);
  // One step's input of the shoot-'em-up, platform and free modes, the
  // mode's automatic pilot and the recorder included; false when a replay
  // ran out.
  bool BuildStepFrame(bool input_held, Game2DModeKind step_mode, Game2DInputFrame* frame);
  // The genre plug-in's part of one free step.
  void StepFreeGenres(const Game2DInputFrame& frame, float dt, bool input_held);
  // Where a drawn frame stands between the last two steps: the fixed-step
  // clock's point while a run goes on, else 1 (the last step).
  float DrawAlpha() const { return running ? static_cast<float>(Alpha(clock)) : 1.0f; }
  // The scroll of the camera the mode's picture is drawn through at that
  // point (1: as the last step left it), without the shake: the platform
  // world's (in whole pixels at a pixel scale of 2 or more), the RPG or
  // tactics host's own while it shows its world, else the host's.
  CameraPoint2D ShownCamera(float step_alpha) const;
  // The transform that picture is drawn through at that point: that
  // scroll, the zoom about the view's centre (the scroll plus half the game
  // size) as the sprite batch applies it, and the shake (the platform's in
  // whole pixels as it draws it). Every screen point that becomes a world
  // point goes through it: the gestures and their events' position,
  // Game2D.spriteAt and the debug view.
  DebugCamera PictureCamera(float step_alpha) const;
  // The part of the world that picture shows, in world pixels, without the
  // shake: the zoom shrinks the view about its centre, not from the
  // scroll's corner. The listener of the world's sounds stands at its
  // centre; the weather lives around it.
  CameraRect2D ShownView(float step_alpha) const;
  void AdvanceWeather(float dt);
  // One line for each source of the spawns a world refused at its actor
  // cap (and each timetable row), once a game; then forgets them.
  void ReportRefusedSpawns(SpawnRefusals2D& refused, std::size_t cap);
  void DrawWeather(vk2d::ISpriteBatch2D& batch);
  // The shoot-'em-up world's actors, the ship's marks, bullets, sparks and
  // boss bars.
  void DrawShmupWorld(const DrawTools2D& tools);
  // Each live actor's sprite (else a disc of its kind's colour) on its
  // group's layer, turned to its heading (the ship never) and blinking.
  void DrawShmupActors(const DrawTools2D& tools);
  // The graze ring, turning, and the hitbox over the live ship while the
  // slow action is held.
  void DrawShipMarks(const DrawTools2D& tools);
  // The HUD's pictures made or refreshed, then its rows and texts over the
  // values of the mode's world.
  void DrawModeHud(vk2d::ISpriteBatch2D& batch, IHudValueSource2D& source);

  Impl() {
    hostPointer = this;
    drawServices.impl = this;
    platformHost.SetGameState(&gameVariables);
  }

  bool ReadDataText(const std::string& name, std::string& text) override {
    text.clear();
    if (textSource == nullptr || name.empty()) return false;
    return textSource->ReadText(name, text);
  }
  bool ReadDataTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text,
                        bool& too_large) override {
    text.clear();
    too_large = false;
    if (textSource == nullptr || name.empty()) return false;
    return textSource->ReadTextUpTo(name, max_bytes, text, too_large);
  }
  std::uint32_t SheetTexture(std::int32_t sheet) override {
    const LoadedSheet2D* loaded = sheets.Sheet(sheet);
    return loaded != nullptr ? loaded->texture : 0;
  }
  std::int32_t SheetGeneration() override { return sheets.Count() + 1031 * sheetLoads; }
  std::int32_t LoadMapImage(const std::string& path, bool point_filter, std::int32_t* w, std::int32_t* h) override {
    return sheets.LoadMapImage(path, point_filter, spriteBatch.get(), w, h);
  }
  std::int32_t FindSheetFrame(const std::string& reference) override { return sheets.FindSheetFrame(reference); }
  bool ResolveSprite(std::int32_t id, double animation_time, float x, float y, float rotation, float scale,
                     vk2d::SpriteInstance2D* instance, std::uint32_t* texture) override {
    return ResolveSprite2D(sheets, id, animation_time, x, y, rotation, scale, instance, texture);
  }
  float ShakeScale() override { return shakeScale; }
  std::int32_t TextureGeneration() override { return textureGeneration; }
  bool ReadConfigInt(const std::string& key, std::int32_t& value) override {
    return configAccess != nullptr && configAccess->GetInt(key, value);
  }
  bool PlayBgm(const std::string& name, std::int32_t fade_ms) override;
  void PlaySe(const std::string& name) override { PlayGatedSe(name, 1.0f, 0.0f); }
  void StopBgm(std::int32_t fade_ms) override;
  std::string CurrentBgm() override;
  /// Calls off a pending music change and brings the level back.
  void CancelBgmRequest();
  void RunFieldRequest(const WorldRequest2D& request) override;
  bool SheetAnimation(std::int32_t id, float* length, bool* loop) override;
  bool LayoutFreeText(const std::string& name) override;
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return discTexture;
  }
  IRpgDrawServices* UiDrawServices() override { return &drawServices; }
  bool Value(const std::string& name, float* value) override {
    Game2DUiFacts facts;
    facts.begun = active;
    facts.mode = mode;
    facts.shmupScore = shmupWorld.score;
    facts.shmupLives = shmupWorld.lives;
    facts.shmupBombs = shmupWorld.bombs;
    facts.shmupGraze = shmupWorld.graze;
    facts.shmupElapsed = shmupWorld.elapsed;
    const PlatformWorld2D& world = platformHost.world;
    facts.platformScore = world.score;
    facts.platformLives = world.lives;
    facts.platformHp = world.PlayerHp();
    facts.platformMaxHp = world.PlayerMaxHp();
    facts.platformElapsed = world.time;
    facts.freeScore = objects.Score();
    facts.freeElapsed = objects.Elapsed();
    facts.sprites = objects.Count();
    facts.pointerHeld = pointer.recognizer.holdTime;
    facts.pointerX = pointer.recognizer.current.x;
    facts.pointerY = pointer.recognizer.current.y;
    facts.timeScale = CurrentScale(timeControl);
    facts.bgmPosition = bgm.Position(platform);
    return ReadGame2DUiValue(name, gameVariables, facts, value);
  }

  // The genre plug-in's screens over the game this frame: one is shown,
  // one takes the input, or a roguelike, rhythm or exploration screen is
  // open (the game's keys start again after it).
  GenreScreensState2D GenreScreens() const {
    GenreScreensState2D state;
    if (genreSteps == nullptr) return state;
    for (const Game2DGenreKind genre : {Game2DGenreKind::kCards, Game2DGenreKind::kDefense, Game2DGenreKind::kDungeon,
                                        Game2DGenreKind::kRhythm, Game2DGenreKind::kExplore, Game2DGenreKind::kIdle}) {
      state.open = state.open || genreSteps->ScreenIsShown(genre);
      state.takeInput = state.takeInput || genreSteps->HoldsInput(genre);
    }
    for (const Game2DGenreKind genre : {Game2DGenreKind::kDungeon, Game2DGenreKind::kRhythm, Game2DGenreKind::kExplore}) {
      state.resetKeys = state.resetKeys || genreSteps->ScreenIsOpen(genre);
    }
    return state;
  }
  // Whether a menu press of the free mode opens the tower-defence, the
  // roguelike or the exploration screen (the free step opens it).
  bool GenreTakesMenuPress() const {
    IGame2DGenreSteps* g = genreSteps;
    if (g == nullptr) return false;
    const auto opens = [g](Game2DGenreKind genre, bool needs_play) {
      return g->IsActive(genre) && (!needs_play || g->InPlay(genre)) && g->CanOpenScreen(genre);
    };
    return opens(Game2DGenreKind::kDefense, true) || opens(Game2DGenreKind::kDungeon, true) ||
           opens(Game2DGenreKind::kExplore, false);
  }
  // The menus' input starts afresh: no held direction, no pointer down.
  void ResetNavInput() {
    navInput = UiInputState{};
    navRepeat.fill(0);
    navLeftWasDown = navRightWasDown = navFingerWasDown = navCancelFromRight = false;
  }
  void ResetShake() {
    shakeRemaining = shakeDuration = shakeStrength = 0;
    shakeOffsetX = shakeOffsetY = 0;
  }
  // The textures died with the old batch: they are only forgotten.
  void ForgetBatchTextures() {
    sheets.ForgetTextures();
    digitFont.ForgetTexture();
    hud.DropTexts();
    hudState.ForgetPictures();
    discTexture = 0;
    attachedTexture = 0;
    objects.ForgetTextures();
    overlay.DropTexts();
    ForgetContextTextures();
  }
  // The contexts' canvases go with the batch's textures (not destroyed:
  // the batch goes or is rebuilt); canvas ids keep counting.
  void ForgetContextTextures() {
    uiContext.ForgetTextures();
    overlayContext.ForgetTextures();
    ++textureGeneration;
  }

  void ReleaseSpriteBatch() {
    if (!spriteBatch) return;
    spriteBatch->DestroyAllTextures();
    if (platform != nullptr) {
      platform->DestroySpriteBatch(std::move(spriteBatch));
    } else {
      spriteBatch.reset();
    }
  }

  // A batch that a device loss made unusable is replaced by a new one
  // while a game is open, and every texture the host owns is made again
  // from kept pixels (at most two passes).
  void RebuildSpriteBatch() {
    for (int pass = 0; pass < 2; ++pass) {
      if (platform == nullptr || !active) return;
      if (spriteBatch && !spriteBatch->IsReady()) {
        Game2DLog("まとめ描きが使えなくなったので、作り直します（画面の作り直しの後）");
        platform->DestroySpriteBatch(std::move(spriteBatch));
        ForgetBatchTextures();
      }
      if (!spriteBatch) {
        spriteBatch = platform->CreateSpriteBatch();
        if (!spriteBatch) {
          Game2DLog("この環境ではまとめ描きを使えません（描かずに遊びます）");
          return;
        }
        spriteBatch->SetTargetSize(width, height);
        if (pixelScale > 1) spriteBatch->SetScale(pixelScale);
        batchGeneration = spriteBatch->GetDeviceGeneration();
      }
      if (!spriteBatch->IsReady()) return;
      if (discTexture == 0) {
        const std::vector<std::uint8_t> disc = MakeDiscPixels();
        const int texture = spriteBatch->CreateTexture(disc.data(), kDiscSize, kDiscSize, false);
        discTexture = texture > 0 ? static_cast<std::uint32_t>(texture) : 0;
      }
      sheets.UploadMissing(spriteBatch.get());
      if (spriteBatch->IsReady()) return;
    }
  }

  // Config "config.g2d.shake" as a factor 0..1 (1 without an access).
  float ReadShakeScale() const {
    std::int32_t value = 100;
    if (configAccess == nullptr || !configAccess->GetInt("config.g2d.shake", value)) value = 100;
    return static_cast<float>(std::clamp(value, 0, 100)) / 100.0f;
  }

  bool HasAnyBinding(int action) const {
    const Game2DKeyBinding b = GetBindingEntry(keyConfig, action);
    return b.key1 != 0 || b.key2 != 0 || b.pad >= 0;
  }

  // One jitter value of the shake, -1..1.
  float NextShakeValue() {
    shakeRandom = shakeRandom * 1664525u + 1013904223u;
    return static_cast<float>((shakeRandom >> 8) & 0xFFFFu) / 32767.5f - 1.0f;
  }

  // The author tools: off unless their switches and the gate allow them.
  Game2DDebugOverlay overlay;
  FrameProfiler profiler;
  void OverlayLine(const std::string& line) { overlay.AddLogLine(line); }
  std::int32_t OverlayStepFilter(std::int32_t steps) {
    steps = overlay.TakeStep(steps);
    profiler.SetSteps(steps);
    return steps;
  }
  void ProfilerFrameStart() { profiler.BeginFrame(); }
  // The frame's counters of the current mode.
  void ProfilerFrameEnd();

  void TakePictureOff() {
    if (attachedLayer >= 0 && platform != nullptr) platform->DetachLayer(attachedLayer);
    attachedLayer = -1;
    attachedTexture = 0;
  }
};

}  // namespace torvex
