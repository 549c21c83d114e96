// The 2D game host: the one object through which the engine plays a 2D
// game inside a story. A script opens a game (size, step rate, mode), puts
// its picture on one of the engine's image layers, drives it and closes it.
// The host owns every object of the 2D modes for the life of the process;
// callers reach it through Game2DHost::Instance each time. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/bind/subsystem_module.h"
#include "runtime/game2d/game2d_system_access.h"
#include "runtime/game2d/ui_input_state.h"

namespace vk2d {
struct SpriteInstance2D;
class ISpriteBatch2D;
}

namespace torvex {

namespace game2d {
class IGame2DSePlayer;
class IGame2DPlatform;
}  // namespace game2d
class IGame2DFrameDriver;
struct Game2DRawInput;
struct Game2DKeyConfig;
struct Game2DActionState;
struct TouchPad2D;
class ActionWorld2D;
struct ShooterCue2D;
class PlatformModeHost;
struct BgmRequestState;
struct Game2DResumeState;
struct Game2DSaveContext;
class Game2DRecorder;
class GameState;
class DataTableCache;
struct EventAction;
struct WorldRequest2D;
struct WorldStepQueue2D;
struct Game2DInputFrame;
class IGame2DGenreSteps;
struct WeatherParticles2D;
class Game2DObjectStore;
struct PointerTracker2D;
struct TimeScale2D;
struct EffectSprite2D;
struct BackgroundTile2D;
class Game2DUiPartsLayer;
class Game2DSeGate;
class IHudValueSource2D;
struct GenreProfileSample;
class Game2DRpgDrawContext;
class IRpgDrawServices;
struct UiInputState;
class Game2DHud;
class Game2DDebugOverlay;
class FrameProfiler;
using Game2DDevGate = bool (*)();

/// 0 shmup, 1 platform, 2 rpg, 3 tactics, 4 free.
using Game2DModeKind = std::int32_t;
inline constexpr Game2DModeKind kGame2DShmup = 0, kGame2DPlatform = 1, kGame2DRpg = 2, kGame2DTactics = 3,
                                kGame2DFree = 4;
/// "shmup", "platform", "rpg", "tactics", "free"; "shmup" for any other value.
const char* Game2DModeName(Game2DModeKind kind);

/// The result code of a run's word: "clear" 1; "dead" and "defeat" 2; the
/// empty word, "cancel", "timeout" and "devicelost" 0; any other word 3.
std::int32_t ResultCodeOf(std::string_view word);

/// The services the host gives the mode hosts (the genre screens draw
/// through the same table).
class IGame2DPlatformServices {
 public:
  virtual ~IGame2DPlatformServices() = default;
  /// Clears `text`; false without a data text source or for an empty name,
  /// else the source's read.
  virtual bool ReadDataText(const std::string& name, std::string& text) = 0;
  /// ReadDataText of a file of at most `max_bytes`: a longer one is not
  /// read (false, `text` empty, `too_large` set). A source whose texts are
  /// held already may leave it to this, which measures the text read.
  virtual bool ReadDataTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text,
                                bool& too_large);
  /// ReadDataTextUpTo under `max_bytes`: false, with `error` the refusal
  /// of a longer file (DataFileTooLargeText of `kind`; empty when the file
  /// cannot be read).
  bool ReadCappedText(const std::string& path, std::uint64_t max_bytes, std::string_view kind, std::string& text,
                      std::string* error);
  /// ReadCappedText of a table file ("table/...") under the table files'
  /// size cap, of a map file under kMaxMapFileBytes.
  bool ReadTableText(const std::string& path, std::string& text, std::string* error);
  bool ReadMapText(const std::string& path, std::string& text, std::string* error);
  /// The batch texture of a loaded sheet; 0 out of range.
  virtual std::uint32_t SheetTexture(std::int32_t sheet) = 0;
  /// Loaded sheets + 1031 x sheets loaded so far.
  virtual std::int32_t SheetGeneration() = 0;
  /// The factor the shake strength is scaled by ("config.g2d.shake" / 100).
  virtual float ShakeScale() = 0;
  /// Changes at every end of a game and every loss of the drawing.
  virtual std::int32_t TextureGeneration() = 0;
  /// The configuration access's integer read; false without it.
  virtual bool ReadConfigInt(const std::string& key, std::int32_t& value) = 0;
  /// Plays the BGM at once with a fade in (milliseconds), calling off a
  /// script's music change under way; false when refused.
  virtual bool PlayBgm(const std::string& /*name*/, std::int32_t /*fade_ms*/) { return false; }
  /// A map picture as a sheet without frames (read once per path): its
  /// number, -1 when it cannot be loaded.
  virtual std::int32_t LoadMapImage(const std::string& path, bool point_filter, std::int32_t* width,
                                    std::int32_t* height) = 0;
  /// As Game2DHost::FindSheetFrame.
  virtual std::int32_t FindSheetFrame(const std::string& reference) = 0;
  /// The sprite at the animation time as an instance at (x, y) (frame size
  /// x scale, its pivot and texture rectangle, white) and its texture;
  /// false when it does not resolve.
  virtual bool ResolveSprite(std::int32_t id, double animation_time, float x, float y, float rotation, float scale,
                             vk2d::SpriteInstance2D* instance, std::uint32_t* texture) = 0;
  /// The plain texture and its central square (0.45..0.55 both ways);
  /// texture 0 while nothing is drawn.
  virtual std::uint32_t WhiteTexture(float rect[4]) = 0;
  /// What a draw context of a mode host draws with; null without a host.
  virtual IRpgDrawServices* UiDrawServices() { return nullptr; }
};
/// What the RPG and tactics hosts use of the host.
class IGame2DRpgServices : public IGame2DPlatformServices {
 public:
  /// A UI sound effect by name.
  virtual void PlaySe(const std::string& /*name*/) {}
  /// Stops the BGM at once, calling off a script's music change under way.
  virtual void StopBgm(std::int32_t /*fade_ms*/) {}
  /// The BGM playing now (not one a script's change is fading to); empty
  /// when none or without audio.
  virtual std::string CurrentBgm() { return {}; }
  /// The factor the UI's waits are sped up by.
  virtual float UiSpeed() { return 1.0f; }
  /// A field cue as a world request: 0 sound, 1 effect, 2 shake, 3 set
  /// or 5 add a variable, 4 timeline.
  virtual void RunFieldRequest(const WorldRequest2D& /*request*/) {}
};
/// What the free-mode object store uses of the host.
class IGame2DFreeServices {
 public:
  virtual ~IGame2DFreeServices() = default;
  /// The plain texture and its central square (0.45..0.55 both ways);
  /// texture 0 while nothing is drawn.
  virtual std::uint32_t WhiteTexture(float rect[4]) = 0;
  /// As Game2DHost::FindSheetFrame.
  virtual std::int32_t FindSheetFrame(const std::string& reference) = 0;
  /// As Game2DHost::SheetAnimation.
  virtual bool SheetAnimation(std::int32_t id, float* length, bool* loop) = 0;
  /// As Game2DHost::LayoutFreeText.
  virtual bool LayoutFreeText(const std::string& name) = 0;
};
/// The values the HUD and UI parts show by name.
class IGame2DUiValues {
 public:
  virtual ~IGame2DUiValues() = default;
  /// False (value 0) for a name without a value.
  virtual bool Value(const std::string& name, float* value) = 0;
};

/// A genre mode host (RPG, tactics) as the host's lifecycle drives it.
class IGame2DGenreModeHost {
 public:
  virtual ~IGame2DGenreModeHost() = default;
  virtual void Reset() = 0;
  virtual void Begin(std::int32_t width, std::int32_t height) = 0;
  /// Lets go of what it drew with (the game ends).
  virtual void ReleaseDrawing() = 0;
  /// Given the host's services when attached.
  virtual void SetServices(IGame2DRpgServices* services) = 0;
  /// The map under test play and the source of its text (an empty name
  /// ends test play): the host reads that map from the source (the tactics
  /// host every map it reads, the RPG host the map of that name).
  virtual void SetTestPlayMap(const std::string& /*name*/, std::function<bool(std::string* text)> /*reader*/) {}
  /// Loads the mode's map by name: its colour (0xRRGGBB); false with the
  /// error. A host without maps of its own refuses every name.
  virtual bool LoadMap(const std::string& name, const std::string& /*option*/, std::int32_t* /*color*/,
                       std::string* error) {
    *error = "マップを読めません: " + name;
    return false;
  }
  /// The colour (0xRRGGBB) of a map the mode loaded since the last call
  /// (a transfer, a rebuild, a load), once; false when none came in.
  virtual bool TakeMapColor(std::int32_t* /*color*/) { return false; }
  /// One frame's fixed steps with the given input (the neutral one while a
  /// screen holds it): the word that ends the run, empty while it goes on;
  /// the words that do not return are appended to `events`. A host that
  /// has no steps of its own answers empty.
  virtual std::string StepBatch(const Game2DActionState& /*actions*/, const Game2DRawInput& /*input*/,
                                std::int32_t /*steps*/, float /*dt*/, double /*frame_seconds*/,
                                std::vector<std::string>* /*events*/) {
    return {};
  }
  /// The scroll of the view the mode's picture is drawn through (the view
  /// DrawFrame sets, without the shake) at the given zoom and point between
  /// the last two steps (1: as the last step left the mode); false, `*x`
  /// and `*y` untouched, while the mode shows no world of its own.
  virtual bool ViewScroll(float /*zoom*/, double /*interpolation*/, float* /*x*/, float* /*y*/) { return false; }
  // A save during a conversation (a host without them keeps no state).
  /// The save-policy code the game set (0 when never set).
  virtual std::int32_t SavePolicy() { return 0; }
  virtual void SetSavePolicy(std::int32_t /*code*/) {}
  /// Tactics: between two phases, and ready for a save that keeps the
  /// battle's state.
  virtual bool AtPhaseBoundary() { return false; }
  virtual bool PhaseReady() { return false; }
  /// Fills the mode's part of `*out`; false when there is nothing to keep.
  virtual bool CaptureResumeState(const std::string& /*stage_script*/, Game2DResumeState* /*out*/) { return false; }
  /// Puts a loaded state back into the game the stage script set up;
  /// false with the error text.
  virtual bool RestoreResumeState(const Game2DResumeState& /*state*/, std::string* error) {
    *error = "再構築する中身がありません";
    return false;
  }
  /// What the log line after a rebuild says of the game, e.g. "RPG・マップ
  /// field・マス 3,4".
  virtual std::string RebuildSummary() { return {}; }
  /// The mode's counters of the frame just drawn, for the frame profiler
  /// (only asked while it runs); what a host takes it resets.
  virtual void ProfileCounters(GenreProfileSample* /*out*/) {}
};

/// What the debug view shows of the RPG field: positions in world pixels,
/// the player's cell in cells.
struct RpgDebugField {
  std::string map;
  std::int32_t columns = 0, rows = 0, tileWidth = 0, tileHeight = 0;
  float playerX = 0, playerY = 0;
  std::int32_t playerColumn = 0, playerRow = 0;
  struct Npc {
    float x = 0, y = 0;
    bool moves = false;
  };
  std::vector<Npc> npcs;  ///< those shown
  /// The field's collision codes by row (empty: none known).
  std::vector<std::uint8_t> cellCodes;
};

/// The RPG host beyond the lifecycle: the scenes a script runs as a nested
/// game and the field as the debug view shows it. A scene runs in scene
/// mode: starting one clears the scene result, and when it finishes the
/// host's step answers "rpg_scene_done" with the result kept.
class IGame2DRpgModeHost : public IGame2DGenreModeHost {
 public:
  /// The field's objects and characters that name a condition on the game
  /// variables are shown or hidden again (a variable was set).
  virtual void RefreshFieldConditions() {}
  /// Loads the named database unless it is loaded; empty: the one the
  /// state remembers, else "rpg".
  virtual bool EnsureDatabase(const std::string& name) = 0;
  /// A battle with the named troop; false with the error.
  virtual bool StartBattle(const std::string& troop, bool may_escape, const std::string& background,
                           std::string* error) = 0;
  virtual void OpenMenu() = 0;
  /// The named shop; false with the error.
  virtual bool OpenShop(const std::string& name, std::string* error) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  /// The result text of the last scene.
  virtual std::string SceneResult() const = 0;
  /// When a scene runs: a battle is aborted, the scene's screen closed and
  /// scene mode left.
  virtual void CloseScene() = 0;
  virtual RpgDebugField DescribeField() const = 0;
  /// One frame's picture of the mode into the begun `batch`: it sets the
  /// view it looks through (from the step interpolation, the pixel scale,
  /// the zoom and the shake offsets), then draws the field and the scenes.
  virtual void DrawFrame(vk2d::ISpriteBatch2D& /*batch*/, double /*interpolation*/, std::int32_t /*pixel_scale*/,
                         float /*zoom*/, float /*offset_x*/, float /*offset_y*/) {}

  // The database and the RPG game state as the rpg_ scenario commands
  // reach them; a host without them loads nothing and refuses every change.
  /// Loads the named database in place of the loaded one and logs its
  /// summary: the number of problems found.
  virtual std::int32_t LoadDatabase(const std::string& /*name*/) { return 0; }
  virtual bool HasDatabase() const { return false; }
  /// A new game from the database's start settings; false with the error.
  virtual bool NewGame(std::string* error) {
    *error = "表一式がありません";
    return false;
  }
  /// Map and entry of the next run's field (an empty map cancels a pending
  /// one); a pending target is the game's current map and entry at once.
  virtual void QueueGoto(const std::string& /*map*/, const std::string& /*entry*/) {}
  /// The host starts driving frames of the mode.
  virtual void BeginRun() {}
  /// The view size in pixels (the screen size).
  virtual void SetViewSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
  /// The loaded database's text for a term key; the key itself without one.
  virtual std::string Term(const std::string& key) const { return key; }
  /// Whether the loaded database has an item or an equipment of the id.
  virtual bool HasItemOrEquip(const std::string& /*id*/) const { return false; }
  /// After ensuring the database: the name of the item, else of the
  /// equipment, else of the actor of that id; else the id.
  virtual std::string DisplayName(const std::string& id) { return id; }
  /// Gold and bag of the game: false, nothing changed, when refused.
  virtual bool AddGold(std::int32_t /*amount*/) { return false; }
  virtual bool AddItem(const std::string& /*id*/, std::int32_t /*count*/) { return false; }
  /// The actor joins (made from the database when new) or leaves the game;
  /// false when refused.
  virtual bool JoinParty(const std::string& /*actor*/) { return false; }
  virtual bool LeaveParty(const std::string& /*actor*/) { return false; }
  /// Heals every actor of the game (`all`) or those whose id is `actor`:
  /// the number healed.
  virtual std::int32_t HealActors(const std::string& /*actor*/, bool /*all*/) { return 0; }
  /// No actors, party, items, done marks, gold or current map.
  virtual bool GameIsEmpty() const { return true; }
  /// Copies the field's position into the game before a save.
  virtual void SaveFieldToState() {}
  /// The values the HUD reads in this mode; null for none.
  virtual IHudValueSource2D* HudSource() { return nullptr; }
};

/// What the debug view shows of the tactics board: cells by column and row.
struct TacticsDebugBoard {
  std::int32_t columns = 0, rows = 0, tileWidth = 0, tileHeight = 0;
  struct Unit {
    std::int32_t column = 0, row = 0, side = 0;
    bool onBoard = false;
    std::string id;
  };
  std::vector<Unit> units;
  std::int32_t turn = 0, side = 0;  ///< 0 without a battle
};

/// The tactics host beyond the lifecycle.
class IGame2DTacticsModeHost : public IGame2DGenreModeHost {
 public:
  virtual TacticsDebugBoard DescribeBoard() const = 0;
  /// One frame's picture of the battle into the begun `batch`, through the
  /// view it sets itself (from the pixel scale, the zoom and the shake).
  virtual void DrawFrame(vk2d::ISpriteBatch2D& /*batch*/, double /*interpolation*/, std::int32_t /*pixel_scale*/,
                         float /*zoom*/, float /*offset_x*/, float /*offset_y*/) {}

  // What the tac_ scenario commands use; a host without a database or a
  // board loads nothing and finds no unit.
  /// Loads the named tactics database and logs its summary: the number of
  /// problems found.
  virtual std::int32_t LoadDatabase(const std::string& /*name*/) { return 0; }
  virtual bool HasDatabase() const { return false; }
  /// Whether the loaded database defines the battle.
  virtual bool HasBattle(const std::string& /*name*/) const { return false; }
  /// Sets one value of a unit on the board; false with the error.
  virtual bool SetUnitValue(const std::string& unit, const std::string& /*key*/, const std::string& /*value*/,
                            std::string* error) {
    *error = "ユニットが盤にありません: " + unit;
    return false;
  }
  /// The battle in progress back to its empty defaults.
  virtual void ResetBattle() {}
  /// The host starts driving frames of the mode.
  virtual void OnRunStart() {}
};

/// Records the input frames of a run or plays recorded ones back.
class IGame2DRecorder {
 public:
  virtual ~IGame2DRecorder() = default;
  /// Recording: logs the frame; replay: replaces it with the recorded one.
  /// False when the replay has no more frames.
  virtual bool Step(Game2DInputFrame* frame) = 0;
};

/// One frame's fixed steps of a mode's world: (steps, input held by a
/// screen, frame seconds) -> the event word that ends the run, empty while
/// it goes on. The host clears the action edges after a frame with steps.
using Game2DModeStep = std::function<std::string(std::int32_t steps, bool input_held, double dt)>;

class Game2DHost final {
 public:
  static Game2DHost& Instance();
  ~Game2DHost();
  Game2DHost(const Game2DHost&) = delete;
  Game2DHost& operator=(const Game2DHost&) = delete;

  // Outside services, installed before a game begins.
  /// Stores the platform and the sound-effect player it reports (null with
  /// a null platform).
  void SetPlatform(game2d::IGame2DPlatform* platform);
  void SetTextSource(game2d::IDataTextSource* source);
  void SetConfigAccess(game2d::IGame2DConfigAccess* access);
  /// The RPG and tactics hosts (null: none); each gets the host's services.
  void AttachGenreHosts(IGame2DRpgModeHost* rpg, IGame2DTacticsModeHost* tactics);
  /// The map a map editor test-plays: given now and to any host attached
  /// later, to the RPG host always and to the tactics host too when
  /// `tactics` (an empty name ends it).
  void SetGenreTestPlayMap(bool tactics, const std::string& name, std::function<bool(std::string* text)> reader);
  /// The hosts attached last (null: none).
  IGame2DRpgModeHost* RpgHost() const;
  IGame2DTacticsModeHost* TacticsHost() const;
  /// Whether a system-script file starts a 2D game.
  static void SetScriptStartsGameTest(std::function<bool(const std::string& path)> test);

  // Lifecycle.
  /// Opens a shoot-'em-up game: sizes <= 0 become 1280 x 720 and are kept in
  /// 16..4096, a rate <= 0 becomes 60. A game still open is ended first.
  /// Refused (false) while a run lasts.
  bool Begin(std::int32_t width, std::int32_t height, std::int32_t steps_per_second);
  /// Begin, then the mode of `kind` (0 as Begin, 2 rpg, 3 tactics, 4 free,
  /// any other the platform mode).
  bool BeginMode(std::int32_t width, std::int32_t height, std::int32_t steps_per_second, Game2DModeKind kind);
  /// Chooses image layer 0..19 for the picture; true when it is on it now,
  /// false (and the layer kept) when it can be drawn only later.
  bool Attach(std::int32_t layer);
  void Detach();
  /// Closes the game (nothing while a run lasts; logs "end" when a game was
  /// open).
  void End();
  /// An RPG scene (1 battle, 2 menu, 3 shop, 4 message) run as a nested
  /// game, on an rpg game of its own when none is open: the scene's result
  /// text, "cancel" when refused or cancelled, "devicelost". The result
  /// word, its code and the last events are those of before the scene.
  std::string RunRpgScene(std::int32_t kind, const std::string& text, std::int32_t number,
                          const std::string& second_text);
  /// Drives frames until the game returns a word, the player pauses or
  /// cancels, the time-out (ms, 0 or less: none) passes or the display is
  /// made again; the word. An event left waiting by the last step is
  /// answered at once without a frame.
  std::string Run(std::int32_t timeout_ms);
  /// One frame of game logic: input, pause, the mode's fixed steps, camera;
  /// the word that ends the run (empty: none).
  std::string Step(double dt);
  /// Draws one frame and keeps the picture on the attached layer.
  void Draw();
  /// The step of a mode's world (none: no world steps).
  void SetModeStep(Game2DModeKind kind, Game2DModeStep step);
  /// Puts the host's own step of each of the five modes into SetModeStep.
  void InstallModeSteps();
  /// The genre plug-in's side (null: no genre runs).
  void SetGenreSteps(IGame2DGenreSteps* genres);
  IGame2DGenreSteps* GenreSteps() const;
  /// A recorder used in place of the host's own (null: the host's own).
  void SetRecorder(IGame2DRecorder* recorder);
  /// The host's own recorder, which the run starts and ends.
  Game2DRecorder& Recorder();
  /// The digest of the game's state that a recorded run and its replay
  /// compare: the shoot-'em-up's and platform's values, the free mode's
  /// object store.
  std::uint64_t GameHash() const;
  /// The runner script of a map test play, held until the engine would run
  /// its start-up logo; Take hands it out once per Set and answers whether
  /// it is not empty.
  void SetPendingRunnerScript(std::string script);
  bool TakePendingRunnerScript(std::string* script);

  // The author tools: the debug overlay and the frame profiler.
  /// The developer-switch gate of both (null: both stay off).
  void SetDeveloperGate(Game2DDevGate gate);
  Game2DDebugOverlay& DebugOverlay();
  FrameProfiler& Profiler();
  /// Fills the overlay's frame: the mode and camera lines, the current
  /// mode's outlines, grid and lines, the genres' debug output and the
  /// pointer.
  void DescribeForDebug();

  // The mode steps: each runs a frame's fixed steps (1 / step rate seconds
  // each) and answers the word that ends the run, empty while it goes on.
  std::string StepShmupMode(std::int32_t steps, bool input_held);
  std::string StepPlatformMode(std::int32_t steps, bool input_held);
  /// Ends the batch at the first returning event; the steps left (at most
  /// 8) are carried over to the next frame.
  std::string StepFreeMode(std::int32_t steps, bool input_held);
  std::string StepRpgMode(std::int32_t steps, double frame_seconds, bool input_held);
  std::string StepTacticsMode(std::int32_t steps, double frame_seconds, bool input_held);
  /// "key:" + the action's name for each direction newly held or due to
  /// repeat (0.4 s, then every 0.1 s) and each pressed button; a word that
  /// returns becomes `*result`, or waits when one is set.
  void FireKeyEvents(const Game2DInputFrame& frame, float dt, std::string* result);
  /// The gestures of the step's touch as event words at the world
  /// position under them in the picture; true when `*result` is set.
  bool StepTouchGestures(const Game2DInputFrame& touch, float dt, std::string* result);
  /// The RPG and tactics modes: only the touch of each step.
  void StepTouchOnly(std::int32_t steps, bool input_held, std::string* result);
  /// The cards genre's screen while it is open; its word goes to `events`.
  void StepCardsScreen(float dt, bool nav_built, std::vector<std::string>* events);
  /// Free mode: the rhythm genre's input and, while open, its screen; a
  /// returning word also becomes `*result`.
  void StepRhythmGenre(float dt, bool nav_built, std::vector<std::string>* events, std::string* result);
  /// The tower-defence, roguelike, explore and idle screens while each
  /// takes its step; their words go to `events`.
  void StepGenreScreens(float dt, bool nav_built, std::vector<std::string>* events);
  /// The idle genre's work once a frame of the free mode, timed in its
  /// column of the frame profiler.
  void StepIdleGenreFrame();
  /// What the platform mode's world queued for the host (the
  /// shoot-'em-up world keeps its own queues).
  WorldStepQueue2D& ModeWorldQueue(Game2DModeKind kind);

  // Weather.
  /// Loads game2d/<name> (else particle/<name>) and starts that weather;
  /// an empty name stops it (the particles leave the view). False with the
  /// error text, the running weather kept.
  bool LoadWeather(const std::string& name, std::string* error);
  const WeatherParticles2D& Weather() const;

  /// The free mode's objects.
  Game2DObjectStore& Objects();
  /// The pointer and gesture state, updated once per step.
  PointerTracker2D& PointerState();
  /// The base time scale, hit stop and slow motion.
  TimeScale2D& TimeControl();
  /// Whether any configured key of the action (0..15) is held now.
  bool IsActionHeld(std::int32_t action) const;
  /// A sound effect at the volume (0..1) and pan (-1..1, NaN 0); false
  /// for an empty name or when it did not play.
  bool PlaySe(const std::string& name, float volume, float pan);
  /// The same at a world point: panned across the view the player sees and
  /// faded by the distance range from its centre.
  bool PlaySeAt(const std::string& name, float volume, float x, float y);
  /// Seconds the game has run since it began.
  double ElapsedSeconds() const;
  /// Game2D.elapsed outside the RPG mode: the free mode's seconds while it
  /// is active, the platform world's in the platform mode, else the
  /// shoot-'em-up world's.
  double WorldElapsedSeconds() const;

  // Events.
  /// Binds the parsed actions to the word in the host's own table (errors
  /// are dropped).
  void RegisterEventActions(const std::string& word, const std::string& actions);
  /// The list bound to the word, else for "prefix:rest" the list bound to
  /// "prefix:*"; null for none and for the empty word.
  const std::vector<EventAction>* FindEventActions(const std::string& word) const;
  /// Carries out the host's part of the word's actions at (x, y): true when
  /// the event returns to the script; a word that does not is recorded.
  bool RunEventActions(const std::string& word, bool already_returned, float x, float y);
  /// A returned event beyond the frame's first waits for the next run (at
  /// most 64; later ones are only recorded).
  void QueueEvent(const std::string& word);
  /// Notes an event that does not return: the last-events list and its
  /// time actions.
  void RecordEvent(const std::string& word);
  /// Applies the word's hitstop and slow actions to the time control.
  void ApplyTimeActions(const std::string& word);
  /// Carries out a world's request: a sound placed by its distance and
  /// pan, an effect sprite, a shake, a game-state value set or added, a
  /// switch of the spawn schedule. Failures go to the log only.
  void RunWorldRequest(const WorldRequest2D& request);
  /// Carries out one cue of the shoot-'em-up world the same way (its kind
  /// as the request's, a and b as its two values).
  void ApplyShmupCue(const ShooterCue2D& cue);
  /// Free mode: steps an event left unrun (at most 8) run at the start of
  /// the next frame.
  void CarryOverSteps(std::int32_t steps);
  std::int32_t StepsLastFrame() const;

  // Frame input and view.
  /// Advances the follow, the shake (fading linearly) and the scroll.
  void StepCamera(double dt);
  /// The menus' input of this frame, with key repeat (0.35 s, then every
  /// 0.08 s) and the pointer.
  UiInputState BuildNavInput(double dt);
  /// The input a screen gets: built unless `built_already`, empty when
  /// `input_taken`; the menu key alone becomes a menu request, not a
  /// cancel.
  UiInputState TakeNavInput(double dt, bool built_already, bool input_taken);
  /// One new key for a binding: its virtual-key code, 1000 + a pad button,
  /// -1 for Esc, -2 when nothing came in time or a run lasts.
  std::int32_t CaptureKey(std::int32_t timeout_ms);

  // Sprite sheets.
  /// Loads (or loads again, keeping its number) the sheet `name` from the
  /// picture and its definition; false with the error text.
  bool LoadAtlas(const std::string& name, const std::string& image_path, const std::string& definition,
                 std::string* error);
  /// The loaded sheet's sampling: point for mode 1, smooth for any other;
  /// false when no sheet has the name.
  bool SetFilter(const std::string& name, std::int32_t mode);
  /// Pixel scale of the picture (below 1: 1); false with the old one kept
  /// when the sprite batch refuses it.
  bool SetPixelScale(std::int32_t scale);
  /// The sprite handle of "sheet:sprite", "sprite" or ":sprite"; 0 for none.
  std::int32_t FindSheetFrame(const std::string& reference) const;
  std::int32_t SheetCount() const;
  /// Free mode: an object showing the referenced sprite at its own size
  /// and pivot; false with the error text.
  bool AddSprite(const std::string& name, const std::string& reference, float x, float y, std::int32_t layer,
                 std::string* error);
  /// Free mode: the text object's text laid out now when the drawing is
  /// ready (else at the next draw); false when it could not be.
  bool LayoutFreeText(const std::string& name);
  /// The length of one pass and the loop flag of an animation id; false
  /// when the id is no animation.
  bool SheetAnimation(std::int32_t id, float* length, bool* loop) const;
  /// Once per engine frame: the picture follows the batch's output texture
  /// onto its layer.
  void RefreshAttachedPicture();

  // Content of the action modes.
  /// One type per row of the table: platform object types in the platform
  /// mode, shoot-'em-up types in every other; the number defined, -1 with
  /// the error when the table cannot be had.
  std::int32_t DefineEnemiesFromTable(const std::string& table, std::string* error);
  /// The table as the shoot-'em-up world's spawn schedule, replacing the
  /// old one: its row count; -1 with the error (the old schedule kept).
  std::int32_t LoadTimeline(const std::string& table, std::string* error);
  /// The movement programs of the text `name` into the current mode's
  /// world: how many the text holds (-1 when it cannot be read); the error
  /// lists the text's problems, also when a count is returned.
  std::int32_t LoadMoves(const std::string& name, std::string* error);
  /// A map of the platform, RPG or tactics mode: its colour becomes the
  /// clear colour and the running effect sprites go; false with the error.
  bool LoadMap(const std::string& name, const std::string& option, std::string* error);

  // Key configuration.
  /// The bindings back to their defaults.
  void ResetKeys();
  /// Defaults, then the stored bindings when a configuration access is
  /// installed.
  void LoadKeys();
  /// The bindings stored through the configuration access (nothing
  /// without one).
  void SaveKeys();
  Game2DKeyConfig& KeyConfig();
  TouchPad2D& TouchPad();
  /// The actions of the running game, as the last frame left them.
  const Game2DActionState& ActionState() const;

  // State.
  bool IsActive() const;
  bool IsRunning() const;
  Game2DModeKind Mode() const;
  std::int32_t Width() const;
  std::int32_t Height() const;
  std::int32_t StepRate() const;
  bool LagMode() const;
  std::int32_t AttachedLayer() const;
  game2d::IGame2DPlatform* Platform() const;
  game2d::IGame2DSePlayer* SePlayer() const;
  /// The gate every sound of the host passes through; its default rule
  /// serves the names without one of their own.
  Game2DSeGate& SeGate();
  /// Defines the sound alias for the file and preloads it through the gate
  /// (which first gets the current player); false when the player refuses.
  bool PreloadSe(const std::string& alias, const std::string& file);
  /// The save-policy code of the modes without a policy of their own (all
  /// but RPG and tactics), as ParseSavePolicy reads it.
  std::int32_t SavePolicyCode() const;
  void SetSavePolicyCode(std::int32_t code);
  game2d::IDataTextSource* TextSource() const;
  game2d::IGame2DConfigAccess* ConfigAccess() const;
  ActionWorld2D& ShmupWorld();
  /// Writes the line once per distinct text until the next game begins.
  void LogOnce(const std::string& text);
  /// Logs the spawns the action worlds refused at their actor caps, one
  /// line a source or timetable row once a game.
  void ReportRefusedSpawns();
  /// The score of the mode's game: the free mode's objects', the platform
  /// world's, else the shoot-'em-up world's.
  std::int64_t Score() const;
  PlatformModeHost& PlatformHost();
  IGame2DRpgServices& Services();
  IGame2DFreeServices& FreeServices();
  /// The "g2d:" keys and game variables that gauges show.
  IGame2DUiValues& UiValues();
  const std::string& StageScript() const;
  void SetStageScript(const std::string& name);

  // Music: the BGM requests with the installed platform.
  /// Crossfades to the track over fade_ms (halves out and in); false when
  /// nothing could start.
  bool PlayBgm(const std::string& name, std::int32_t fade_ms);
  void StopBgm(std::int32_t fade_ms);
  /// Once per engine frame: a request that is due is carried out.
  void TickBgm();
  /// Ends a pending request and brings the BGM level back to 100 at once.
  void CancelBgmRequest();
  std::int32_t BgmPosition() const;
  std::string BgmName() const;
  /// The request state with the sound distance range at its head.
  BgmRequestState& BgmRequests();

  // A save during a conversation, and the rebuild after its load.
  /// Whether a script of that path is a 2D stage (empty: every script).
  void SetStagePredicate(std::function<bool(const std::string& path)> predicate);
  /// Keeps a loaded state until the stage script is run again.
  void HoldPendingResume(const Game2DResumeState& state);
  bool HasPendingResume() const;
  void DiscardPendingResume();
  /// The stage script runs again in rebuild form (its first run restores).
  bool IsRebuilding() const;
  /// Why the mode's game could not take the saved state back during a
  /// rebuild (the rules' own text); the player is told it when the
  /// rebuild fails. Nothing outside a rebuild.
  void NoteRebuildError(const std::string& error);
  /// Runs the pending state's stage script through `run_script` so that
  /// its first run restores the state; false at once when nothing is
  /// pending or a run lasts. The pending state is used up whatever comes
  /// of it; a failure ends the game with the result word "cancel" and
  /// shows the player a notice; the rest of the loaded save stays.
  bool RebuildFromSave(const std::function<bool(const std::string& path)>& run_script);
  /// The first run of a rebuild: the state into the mode's game; the
  /// event word "restored", or "cancel" when it cannot be restored.
  std::string RestorePendingResume();
  /// Before a save is loaded: every 2D state is abandoned (nothing while
  /// a run lasts).
  void ResetForLoad();
  /// What the save gate reads of this moment (MakeSaveContext).
  Game2DSaveContext SaveContext(bool in_conversation);
  /// The game's state for the save when the gate wants one; false (and
  /// `*out` empty) when the save keeps none.
  bool WriteResumeBlock(bool requested, std::vector<std::uint8_t>* out);
  /// A loaded block becomes the pending state; a block that does not
  /// read is logged and skipped.
  void ReadResumeBlock(bool requested, const std::uint8_t* data, std::size_t size);
  /// The save-policy code of the running mode's host; false, nothing
  /// changed, for a word that is not a policy.
  bool SetSavePolicyWord(const std::string& word);
  /// The game variables of the process (they outlive every game).
  GameState& GameVariables();
  /// The typed tables loaded so far, read through the text source.
  DataTableCache& Tables();

  const std::string& ResultWord() const;
  std::int32_t ResultCode() const;
  /// Sets the word and its code.
  void SetResult(const std::string& word);
  /// Entry n of the last run's events (empty out of range); their count.
  std::string LastEvent(std::int32_t n) const;
  std::int32_t LastEventCount() const;

  // View.
  void SetClearColor(std::uint32_t argb);
  /// Red in the low byte, then green, blue, alpha.
  std::uint32_t ClearColor() const;
  /// The running effect sprites, oldest first (at most 256).
  const std::vector<EffectSprite2D>& EffectSprites() const;
  /// Sounds placed in the world play at full volume up to `near` from the
  /// view's centre and fade out to silence at `far` (off unless far >
  /// near); a value that is not a finite number >= 0 counts as 0.
  void SetSeDistance(float near, float far);
  void SetCamera(float x, float y);
  void Follow(std::int32_t actor);
  /// z when 0.05 < z < 20, else 1.
  void SetZoom(float z);
  float Zoom() const;
  void SetScroll(float x, float y);
  /// The value items, free texts and layout of the action modes' HUD.
  Game2DHud& Hud();
  /// Shoot-'em-up layer 0..3 (else false): an image that is blank clears it
  /// (true); otherwise the layer takes the image's sprite (0 when it is not
  /// found) and the factor, true only when the sprite was found.
  bool SetShmupBackground(std::int32_t layer, const std::string& image, float factor);
  /// Platform layer 0..3 (else false), repeat held to 0..2: a blank image
  /// clears it (true); an image not found leaves it (false); else it takes
  /// the sprite, the parallax and the repeat.
  bool SetPlatformBackground(std::int32_t layer, const std::string& image, float parallax_x, float parallax_y,
                             std::int32_t repeat);
  /// The shoot-'em-up layers as they are drawn.
  const BackgroundTile2D& ShmupBackground(std::int32_t layer) const;
  /// A script defined the burst: for the empty name the game keeps that
  /// default burst instead of the host's own.
  void NoteBurstDefined(const std::string& name);
  /// The script defined the default burst since the game began.
  bool ScriptDefinedDefaultBurst() const;
  /// Ignored unless both are > 0 and strength x shake scale > 0.
  void Shake(float duration_ms, float strength);
  /// Remaining seconds and strength of the running shake.
  float ShakeRemaining() const;
  float ShakeStrength() const;
  float ShakeOffsetX() const;
  float ShakeOffsetY() const;
  float ScrollOffsetX() const;
  float ScrollOffsetY() const;
  /// A point of the picture (game pixels) in the world, through the camera,
  /// zoom and shake the picture is drawn with (as a tap there).
  void ScreenToWorld(float x, float y, float* wx, float* wy) const;
  void SetLagMode(std::int32_t mode);
  void SetPauseScreen(const std::string& name, std::int32_t quit_choice);
  void SetSeed(std::uint64_t seed);
  std::uint64_t Seed() const;
  /// The raw input of the last polled frame.
  const Game2DRawInput& RawInput() const;

  // The UI parts layer and the draw contexts of the screens over the game.
  Game2DUiPartsLayer& UiLayer();
  /// Serves the UI parts layer and the genre plug-in screens.
  Game2DRpgDrawContext& UiDrawContext();
  /// A message or choice window is shown or queued.
  bool IsUiBusy() const;
  /// Whether the UI parts layer has anything to step or draw.
  bool IsUiPartsBusy() const;
  /// One frame of the UI parts layer, for the run loop's step: nothing
  /// unless the layer is busy; tagged answers become integer game
  /// variables, the words are appended to `events`.
  void StepUiParts(float dt, const UiInputState& input, std::vector<std::string>* events);
  /// The UI draw context's frame, for Game2DHost::Draw after the world was
  /// drawn into the open batch: the context sized and clocked to the game,
  /// its commands emptied, the UI parts layer recorded while busy, then
  /// canvases uploaded and the commands submitted to the batch.
  void DrawUiParts();

 private:
  Game2DHost();
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace torvex
