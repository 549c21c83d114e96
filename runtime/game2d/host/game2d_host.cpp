/*
 * Runs one 2D game at a time inside a script: Begin or BeginMode sets it up, Run plays frames
 * until an event word ends the run, and End releases everything. Each frame of Run polls input,
 * calls Step for the screens, the pause and the fixed steps of the current mode, then Draw for the
 * picture. State lives in one Impl, kept from run to run, so a script can call Run repeatedly on
 * the same game. Words that end a run come back as its result, further ones wait in a queue for
 * the next Run, and the rest are only recorded. The running flag keeps Begin, End and a nested Run
 * from disturbing a run that is going on.
 */
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/genre_host_glue.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <optional>
#include <cmath>
#include <deque>

#include "runtime/game2d/data_file_caps.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/modes/free_mode_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/sprites/digit_font.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/ui/ui_values.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/hud_layout.h"
#include "runtime/game2d/common/hud_drawing.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/worlds/step_clock.h"
#include "runtime/game2d/worlds/world_request.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
using namespace game2d_host;
namespace {

// Virtual key codes, used as indexes into the raw input's key table.
constexpr int kHostF9Key = 0x78, kHostF10Key = 0x79;

// Takes steady clock times, so a change of the system's time during a frame cannot disturb the
// measurement.
double HostMsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}
double HostMsSince(std::chrono::steady_clock::time_point from) {
  return HostMsBetween(from, std::chrono::steady_clock::now());
}


// A static inside a function is built on the first call, so the setter works at any point of the
// program's start. The reference lets the setter replace the stored function.
std::function<bool(const std::string&)>& StartsGameTest() {
  static std::function<bool(const std::string&)> test;
  return test;
}

// Zero and negative sizes mean "use the default" and are replaced before the clamp. Clamping first
// would turn 0 into the smallest side instead.
std::int32_t GameSide(std::int32_t value, std::int32_t fallback) {
  if (value <= 0) value = fallback;
  return std::clamp(value, kMinGameSide, kMaxGameSide);
}

}  // namespace

// The default covers the shoot-'em-up as well as any unknown value. These names also go into the
// replay header as its world.
const char* Game2DModeName(Game2DModeKind kind) {
  switch (kind) {
    case kGame2DPlatform: return "platform";
    case kGame2DRpg: return "rpg";
    case kGame2DTactics: return "tactics";
    case kGame2DFree: return "free";
    default: return "shmup";
  }
}

// 0 stands for a run that ended without an outcome, 1 for a win, 2 for a loss and 3 for any other
// word. So "timeout" gives 0, "defeat" 2, and a game's own word such as "goal" 3.
std::int32_t ResultCodeOf(std::string_view word) {
  if (word == "clear") return 1;
  if (word == "dead" || word == "defeat") return 2;
  if (word.empty() || word == "cancel" || word == "timeout" || word == "devicelost") return 0;
  return 3;
}

bool IGame2DPlatformServices::ReadDataTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text,
                                               bool& too_large) {
  // Texts held already: the source's own measure of the text read is the
  // cap.
  struct WholeTexts final : game2d::IDataTextSource {
    IGame2DPlatformServices& services;
    explicit WholeTexts(IGame2DPlatformServices& s) : services(s) {}
    bool ReadText(const std::string& path, std::string& out) override { return services.ReadDataText(path, out); }
  } source(*this);
  // WholeTexts overrides only the plain read, so this calls the capped read inherited from the
  // base. ServicesTextSource cannot be used here: its capped read calls ReadDataTextUpTo, which
  // would lead back into this function without end.
  return source.ReadTextUpTo(name, max_bytes, text, too_large);
}

namespace {

// The services as a data text source whose capped reads are their own.
class ServicesTextSource final : public game2d::IDataTextSource {
 public:
  explicit ServicesTextSource(IGame2DPlatformServices& services) : m_services(services) {}
  bool ReadText(const std::string& name, std::string& text) override { return m_services.ReadDataText(name, text); }
  // Forwarded so that a service with its own capped read is used. Without this override the base
  // would go through the plain ReadText instead.
  bool ReadTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text, bool& too_large) override {
    return m_services.ReadDataTextUpTo(name, max_bytes, text, too_large);
  }

 private:
  IGame2DPlatformServices& m_services;
};

}  // namespace

bool IGame2DPlatformServices::ReadCappedText(const std::string& path, std::uint64_t max_bytes, std::string_view kind,
                                             std::string& text, std::string* error) {
  ServicesTextSource source(*this);
  return ReadCappedDataText(source, path, max_bytes, kind, &text, error);
}

bool IGame2DPlatformServices::ReadTableText(const std::string& path, std::string& text, std::string* error) {
  ServicesTextSource source(*this);
  return ReadTableFileText(source, path, &text, error);
}

bool IGame2DPlatformServices::ReadMapText(const std::string& path, std::string& text, std::string* error) {
  return ReadCappedText(path, kMaxMapFileBytes, "マップ", text, error);
}


Game2DHost::Game2DHost() : m_impl(std::make_unique<Impl>()) {
  // The shoot-'em-up world's collision pass is the profiler's collision
  // section.
  FrameProfiler& profiler = m_impl->profiler;
  // The callback keeps a reference to the profiler. Both belong to the same Impl, so the reference
  // stays good for as long as the world can call it. The phase argument is ignored: whatever phase
  // the world reports is booked as collision time.
  m_impl->shmupWorld.phaseCallback = [&profiler](WorldPhase2D, bool begin) {
    if (begin) {
      profiler.BeginPhase(kProfileCollide);
    } else {
      profiler.EndPhase(kProfileCollide);
    }
  };
}
Game2DHost::~Game2DHost() = default;

Game2DHost& Game2DHost::Instance() {
  // Built on the first call and shared by all callers, so the script rows and the runner work on
  // the same game.
  static Game2DHost host;
  return host;
}

// The pointer is kept as given, so the platform must stay alive while the host uses it. Null is
// allowed and takes the sound player away too. The sheets need the platform and the text source
// together, so this setter and SetTextSource each pass on the pair with the other half as last
// set.
void Game2DHost::SetPlatform(game2d::IGame2DPlatform* platform) {
  m_impl->platform = platform;
  m_impl->sheets.SetSources(platform, m_impl->textSource);
  m_impl->sePlayer = platform != nullptr ? platform->SePlayer() : nullptr;
  m_impl->seGate.SetPlayer(m_impl->sePlayer);
}
void Game2DHost::SetTextSource(game2d::IDataTextSource* source) {
  m_impl->textSource = source;
  m_impl->tables.SetSource(source);
  m_impl->sheets.SetSources(m_impl->platform, source);
}
void Game2DHost::SetConfigAccess(game2d::IGame2DConfigAccess* access) { m_impl->configAccess = access; }

IGame2DRpgModeHost* Game2DHost::RpgHost() const { return m_impl->rpgHost; }
IGame2DTacticsModeHost* Game2DHost::TacticsHost() const { return m_impl->tacticsHost; }

void Game2DHost::AttachGenreHosts(IGame2DRpgModeHost* rpg, IGame2DTacticsModeHost* tactics) {
  m_impl->rpgHost = rpg;
  m_impl->tacticsHost = tactics;
  if (rpg != nullptr) rpg->SetServices(m_impl->hostPointer);
  if (tactics != nullptr) tactics->SetServices(m_impl->hostPointer);
  // A map under test may have been set before the hosts were attached. It is handed over again
  // here, so either order of the two calls works.
  if (!m_impl->genreTestMap.empty()) m_impl->GiveGenreTestPlayMap();
}

void Game2DHost::Impl::GiveGenreTestPlayMap() {
  // Whatever runner plays it, an rpg game that loads the map under test
  // (from a map's own stage script, say) reads the file being edited.
  if (rpgHost != nullptr) rpgHost->SetTestPlayMap(genreTestMap, genreTestReader);
  if (genreTestTactics && tacticsHost != nullptr) tacticsHost->SetTestPlayMap(genreTestMap, genreTestReader);
}

void Game2DHost::SetGenreTestPlayMap(bool tactics, const std::string& name,
                                     std::function<bool(std::string* text)> reader) {
  Impl& s = *m_impl;
  // A tactics map given before goes back to the game data.
  if (s.genreTestTactics && !tactics && s.tacticsHost != nullptr) s.tacticsHost->SetTestPlayMap("", nullptr);
  s.genreTestTactics = tactics;
  s.genreTestMap = name;
  // An empty name ends the test: the reader is dropped, and the call below passes the empty name
  // and null reader on to the hosts.
  s.genreTestReader = name.empty() ? nullptr : std::move(reader);
  s.GiveGenreTestPlayMap();
}

void Game2DHost::SetScriptStartsGameTest(std::function<bool(const std::string& path)> test) {
  StartsGameTest() = std::move(test);
}

// Starts a game in the shoot-'em-up mode; BeginMode builds on this for the others. It refuses
// during a run, since resetting the worlds would pull them away from under the steps. A batch that
// is not ready does not fail the call: it is only noted in the log, and Draw does nothing until
// one is ready.
bool Game2DHost::Begin(std::int32_t width, std::int32_t height, std::int32_t steps_per_second) {
  Impl& s = *m_impl;
  if (s.running) {
    Game2DLog("Game2D.begin: 遊んでいる最中は始め直せません");
    return false;
  }
  // Closes any game begun earlier, so a script may begin again without calling end. End cannot
  // refuse here, as the running case has already returned.
  End();
  // End has just reset the sound gate, so the player is given to it again.
  s.seGate.SetPlayer(s.sePlayer);
  s.width = GameSide(width, kDefaultGameWidth);
  s.height = GameSide(height, kDefaultGameHeight);
  s.stepRate = steps_per_second <= 0 ? kDefaultStepRate : steps_per_second;
  s.onceLog.Clear();
  s.shmupWorld.Reset();
  s.shmupWorld.SetPlayfield({0, 0, static_cast<float>(s.width), static_cast<float>(s.height)});
  s.mode = kGame2DShmup;
  s.platformHost.Reset();
  // The starting value for the shoot-'em-up and free modes; BeginMode sets it to 1 for the other
  // three after this function has returned.
  s.clock.keepBacklog = 0;
  InitClock(s.clock, s.stepRate);
  ResetAccumulator(s.clock);
  ResetTimeScale(s.timeControl);
  ClearEventActions(s.eventActions);
  s.seed = 0;
  s.resultWord.clear();
  s.resultCode = 0;
  s.lastEvents.clear();
  s.cameraX = s.cameraY = 0;
  s.zoom = 1.0f;
  s.followTarget = 0;
  s.ResetShake();
  s.scrollSpeedX = s.scrollSpeedY = s.scrollOffsetX = s.scrollOffsetY = 0;
  s.backgrounds.fill(BackgroundTile2D{});
  s.scriptDefaultBurst = false;
  s.effectSprites.clear();
  s.bgm.ResetSeDistance();
  s.savePolicy = 0;
  s.objects.Reset();
  s.clearColor = 0xFF000000u;
  s.pixelScale = 1;
  s.gameTime = 0;
  LoadKeys();
  s.touchPad.SetLayoutSize(static_cast<float>(s.width), static_cast<float>(s.height));
  // Display mode 1 shows the touch controls from the start. In the other modes they start hidden,
  // and Run and Step hide them again when touch is not in use.
  s.touchPad.shown = s.touchPad.displayMode == 1;
  s.touchShownByTouch = false;
  s.stepsLastFrame = 0;
  s.ResetNavInput();
  s.ResetModeStepState();
  s.active = true;
  s.RebuildSpriteBatch();
  s.profiler.Init();
  const bool batched = s.spriteBatch && s.spriteBatch->IsReady();
  Game2DLog("begin " + std::to_string(s.width) + "x" + std::to_string(s.height) + " ステップ " +
            std::to_string(s.stepRate) + "/秒 まとめ描き=" + (batched ? "あり" : "なし"));
  return true;
}

bool Game2DHost::BeginMode(std::int32_t width, std::int32_t height, std::int32_t steps_per_second,
                           Game2DModeKind kind) {
  Impl& s = *m_impl;
  // The full setup always runs first, in the shoot-'em-up mode, and the wanted mode is laid over
  // it. When Begin refuses, the mode is left alone, so a running game keeps its own.
  const bool begun = Begin(width, height, steps_per_second);
  if (!begun || kind == kGame2DShmup) return begun;
  switch (kind) {
    case kGame2DFree:
      s.mode = kGame2DFree;
      Game2DLog("2D のモードの種類: フリーモード（free）");
      break;
    case kGame2DTactics:
      s.mode = kGame2DTactics;
      // The mode is set even without a host attached. Draw, Run and End each test the pointer, so
      // such a game runs with nothing from that host.
      if (s.tacticsHost != nullptr) {
        s.tacticsHost->Reset();
        s.tacticsHost->Begin(s.width, s.height);
      }
      s.clock.keepBacklog = 1;
      Game2DLog("2D のモードの種類: 戦略（tactics）");
      break;
    case kGame2DRpg:
      s.mode = kGame2DRpg;
      if (s.rpgHost != nullptr) {
        s.rpgHost->Reset();
        s.rpgHost->Begin(s.width, s.height);
      }
      s.clock.keepBacklog = 1;
      Game2DLog("2D のモードの種類: RPG（rpg）");
      break;
    // Takes the platform mode and also any kind not listed above. The view size is set after the
    // reset so that the reset cannot undo it.
    default:
      s.mode = kGame2DPlatform;
      s.platformHost.Reset();
      s.platformHost.SetViewSize(s.width, s.height);
      s.clock.keepBacklog = 1;
      Game2DLog("2D のモードの種類: アクション（platform）");
      break;
  }
  return true;
}

bool Game2DHost::Attach(std::int32_t layer) {
  Impl& s = *m_impl;
  if (!s.active) {
    Game2DLog("Game2D.attach: begin の前です");
    return false;
  }
  // The unsigned comparison catches both ends at once: -1 becomes 4294967295 and is refused just
  // like a number past the last layer.
  if (static_cast<std::uint32_t>(layer) >= static_cast<std::uint32_t>(kImageLayers)) {
    Game2DLog("Game2D.attach: 層の番号が範囲外です（0〜19）");
    return false;
  }
  if (s.attachedLayer >= 0 && s.attachedLayer != layer && s.platform != nullptr) {
    s.platform->DetachLayer(s.attachedLayer);
  }
  s.attachedLayer = layer;
  // Clearing the texture makes the Draw below hand its picture to the platform as new, and a value
  // other than 0 afterwards proves that it got there. False is not final: the layer stays noted,
  // and a later Draw attaches it once there is a picture.
  s.attachedTexture = 0;
  Draw();
  if (s.attachedTexture != 0) return true;
  Game2DLog("Game2D.attach: まだ描けないので、描けた所で層 " + std::to_string(layer) + " へ載せます");
  return false;
}

void Game2DHost::Detach() { m_impl->TakePictureOff(); }

// Makes one picture from back to front: the world of the mode, effects, weather, the HUD, touch
// controls, windows and last the debug overlay. It does not advance the game, so Attach can call
// it outside a run.
void Game2DHost::Draw() {
  Impl& s = *m_impl;
  if (!s.spriteBatch || !s.spriteBatch->IsReady()) return;
  s.RebuildSpriteBatch();
  // Tested a second time because the rebuild may have replaced the batch or left it unready, and
  // the reference taken below must not come from the old one.
  if (!s.spriteBatch || !s.spriteBatch->IsReady()) return;
  vk2d::ISpriteBatch2D& batch = *s.spriteBatch;
  batch.Begin(s.clearColor);
  vk2d::SpriteView2D view;
  view.scrollX = s.cameraX;
  view.scrollY = s.cameraY;
  view.zoom = s.zoom;
  view.offsetX = s.shakeOffsetX;
  view.offsetY = s.shakeOffsetY;
  // The platform mode looks through its world's camera, between steps
  // while a run goes on; between runs the world rests at its last step.
  const float step_alpha = s.DrawAlpha();
  MapView2D platform_view;
  if (s.mode == kGame2DPlatform) {
    platform_view = MakeDrawView(s.platformHost.world.camera, step_alpha, s.pixelScale, s.zoom, s.shakeOffsetX,
                                 s.shakeOffsetY);
    // The platform mode replaces the scroll and shake set above with those of its own camera,
    // while the zoom stays the host's.
    view.scrollX = platform_view.x;
    view.scrollY = platform_view.y;
    view.offsetX = platform_view.shakeX;
    view.offsetY = platform_view.shakeY;
  }
  batch.SetView(view);
  s.wellKnown.Refresh(s.sheets);
  const DrawTools2D tools{&batch, &s.sheets, s.discTexture};
  const auto width = static_cast<float>(s.width), height = static_cast<float>(s.height);
  // Held in an optional so that the timer can be stopped by hand before the windows are drawn.
  // Left to the end of the function, it would count the windows, the overlay and the submit as
  // build time too.
  std::optional<PhaseTimer> build(std::in_place, s.profiler, kProfileBuild);
  if (s.mode == kGame2DShmup || s.mode == kGame2DFree) {
    DrawBackgroundLayers2D(tools, s.backgrounds, s.cameraX, s.cameraY, s.scrollOffsetX, s.scrollOffsetY, width,
                           height);
  }
  if (s.mode == kGame2DFree) {
    if (s.genreSteps != nullptr && s.genreSteps->IsActive(Game2DGenreKind::kPhysics2D)) {
      s.genreSteps->DrawPhysics(static_cast<float>(s.frameSeconds));
    }
    // Text pictures are brought up to date before the objects that show them are drawn, so a text
    // changed in this frame does not appear with its old picture.
    s.objects.UpdateTextTextures(&batch, s.platform);
    s.objects.Draw(tools);
  }
  if (s.mode == kGame2DShmup) s.DrawShmupWorld(tools);
  if (s.mode == kGame2DPlatform) {
    s.platformHost.Draw(batch, s, platform_view, s.width, s.height, step_alpha, s.scrollOffsetX, s.scrollOffsetY);
    DrawBullets2D(tools, s.platformHost.world.bullets);
    DrawEffectPool2D(tools, s.platformHost.world.sparks, kLayerEffects);
  }
  if (s.mode == kGame2DRpg && s.rpgHost != nullptr) {
    s.rpgHost->DrawFrame(batch, step_alpha, s.pixelScale, s.zoom, s.shakeOffsetX, s.shakeOffsetY);
  }
  if (s.mode == kGame2DTactics && s.tacticsHost != nullptr) {
    s.tacticsHost->DrawFrame(batch, step_alpha, s.pixelScale, s.zoom, s.shakeOffsetX, s.shakeOffsetY);
  }
  DrawEffectSprites2D(tools, s.effectSprites);
  s.DrawWeather(batch);
  if (s.mode == kGame2DShmup) {
    // The HUD gets a function and not a copy of the variables, so it reads values as they are at
    // drawing time. A variable that does not exist shows as 0.
    ShmupHudSource2D source(s.shmupWorld, [&s](const std::string& name) { return s.gameVariables.GetInteger(name, 0); });
    s.DrawModeHud(batch, source);
  } else if (s.mode == kGame2DPlatform) {
    PlatformHudSource2D source(s.platformHost.world,
                               [&s](const std::string& name) { return s.gameVariables.GetInteger(name, 0); });
    s.DrawModeHud(batch, source);
  } else if ((s.mode == kGame2DRpg || s.mode == kGame2DTactics) && s.rpgHost != nullptr &&
             s.rpgHost->HudSource() != nullptr) {
    // A tactics battle shows the party's values that the RPG mode keeps.
    s.DrawModeHud(batch, *s.rpgHost->HudSource());
  } else if (s.mode == kGame2DFree) {
    FreeHudSource2D source(s.objects.Score(), s.objects.Elapsed(),
                           [&s](const std::string& name) { return s.gameVariables.GetInteger(name, 0); });
    s.DrawModeHud(batch, source);
  }
  DrawTouchControls2D(tools, s.wellKnown, s.touchPad);
  build.reset();
  // The windows, notices and gauges over the game.
  const auto ui_start = std::chrono::steady_clock::now();
  DrawUiParts();
  if (s.profiler.Enabled()) s.profiler.Add(kProfileUi, HostMsSince(ui_start));
  if (s.overlay.IsVisible()) {
    const auto overlay_start = std::chrono::steady_clock::now();
    // The overlay comes after the windows and so lies over them. Within it the order matters: old
    // commands are cleared, new ones collected, their canvases uploaded, and only then submitted,
    // since the sprites refer to those canvases.
    DescribeForDebug();
    s.overlayContext.SetSize(s.width, s.height);
    s.overlayContext.ClearCommands();
    s.overlay.Render(&s.overlayContext, &s);
    s.overlayContext.UploadCanvases();
    s.overlayContext.Submit(&batch);
    if (s.profiler.Enabled()) s.profiler.Add(kProfileOverlay, HostMsSince(overlay_start));
  }
  {
    const PhaseTimer submit(s.profiler, kProfileSubmit);
    batch.End();
  }
  // Without an attached layer the picture has still been drawn in full; it is just not handed to
  // the platform.
  if (s.attachedLayer < 0 || s.platform == nullptr) return;
  const int texture = batch.GetOutputTextureId();
  if (texture == 0) return;
  // A new texture number needs a fresh attach, while the same one only needs a refresh. If the
  // attach fails, attachedTexture keeps its old value, so the numbers still differ and the next
  // Draw tries again.
  if (static_cast<std::uint32_t>(texture) != s.attachedTexture) {
    if (s.platform->AttachLayer(s.attachedLayer, texture, batch.GetOutputWidth(), batch.GetOutputHeight())) {
      s.attachedTexture = static_cast<std::uint32_t>(texture);
    }
  } else {
    s.platform->RefreshLayer(s.attachedLayer);
  }
}

// Also called by Begin with no game active, so the resets must bear being repeated; closing the
// genres and the final log line depend on was_active. Drawing resources go first, while the batch
// still exists, then the worlds, then the input and time state.
void Game2DHost::End() {
  Impl& s = *m_impl;
  if (s.running) {
    Game2DLog("Game2D.end: 遊んでいる最中は終われません");
    return;
  }
  const bool was_active = s.active;
  s.TakePictureOff();
  // The windows and the overlay let go of their textures through their contexts, which has to
  // happen before ReleaseSpriteBatch below takes the batch away.
  s.uiLayer.ReleaseTextures(&s.uiContext);
  s.overlay.ReleaseTexts(&s.overlayContext);
  if (was_active && s.genreSteps != nullptr) {
    IGame2DGenreSteps& g = *s.genreSteps;
    if (PuzzleOrCardsActive() || g.EndNeeded(Game2DGenreKind::kCards)) ClosePuzzleAndCardsScreens(&s.uiContext);
    // The other genres end while they run or ask for it, each drawing its
    // last frame; 2D physics always ends with the game, so that no body
    // of this game is left for the next.
    for (const Game2DGenreKind genre : {Game2DGenreKind::kDefense, Game2DGenreKind::kDungeon, Game2DGenreKind::kRhythm,
                                        Game2DGenreKind::kExplore, Game2DGenreKind::kIdle}) {
      if (g.IsActive(genre) || g.EndNeeded(genre)) g.End(genre, &s.uiContext);
    }
    g.End(Game2DGenreKind::kPhysics2D, nullptr);
  }
  s.uiLayer.Reset();
  s.objects.Reset();
  s.ResetModeStepState();
  s.ResetNavInput();
  s.pendingEvents.clear();
  s.queueOverflowNoted = false;
  s.continuationArmed = false;
  s.lastFrameTime = -1;
  s.carriedSteps = 0;
  // The genre hosts give up their drawing here, before the batch is released, and are reset
  // further down with the other worlds.
  if (s.rpgHost != nullptr) s.rpgHost->ReleaseDrawing();
  if (s.tacticsHost != nullptr) s.tacticsHost->ReleaseDrawing();
  s.objects.ForgetTextures();
  s.ForgetContextTextures();
  s.ReleaseSpriteBatch();
  s.sheets.Clear();
  s.discTexture = 0;
  s.digitFont.Reset();
  s.hud.ClearGlyphs();
  s.hud.DropTexts();
  s.hudState.Clear();
  // The sheets have just been cleared, so the well-known pictures are marked as changed and not
  // kept from the ended game.
  s.wellKnown.changed = true;
  s.shmupWorld.Reset();
  s.platformHost.Reset();
  if (s.rpgHost != nullptr) s.rpgHost->Reset();
  if (s.tacticsHost != nullptr) s.tacticsHost->Reset();
  // Leaves the free mode, so a script's object calls after the end get the guard's answer.
  s.mode = kGame2DShmup;
  s.frameDriver.reset();
  s.pauseScreen.clear();
  s.pauseQuitChoice = 0;
  s.touchPad.enabled = false;
  s.touchPad.ClearButtons();
  s.bgm.Flush(s.platform);
  ResetTimeScale(s.timeControl);
  ClearEventActions(s.eventActions);
  // Sounds asked for outside a run (a menu of the story's) are told here.
  if (const std::string note = s.seGate.TakeAbsentNote(); !note.empty()) Game2DLog(note);
  s.seGate.Reset();
  // The tables the game read go with it (a 16 MiB table may hold some
  // 150 MB): a later call reads its file again.
  s.tables.Clear();
  s.active = false;
  s.attachedLayer = -1;
  if (was_active) Game2DLog("end");
}

// Plays until a word ends the run and returns that word. A timeout of 0 or less means no time
// limit. Once running is set there is no return before the cleanup at the end, and new code must
// keep it so: otherwise the host would stay locked against Begin and End.
std::string Game2DHost::Run(std::int32_t timeout_ms) {
  Impl& s = *m_impl;
  if (!s.active) {
    Game2DLog("Game2D.run: begin の前です");
    SetResult("cancel");
    return "cancel";
  }
  // A run inside a run is turned away without SetResult, so the result kept for the script is not
  // overwritten from within.
  if (s.running) return "cancel";
  if (s.platform == nullptr) {
    Game2DLog("Game2D.run: 環境のインターフェースがありません");
    SetResult("cancel");
    return "cancel";
  }
  if (s.rebuilding) return RestorePendingResume();
  // Hands out one waiting word per call, without playing a frame. If a step gave "a" and "b", the
  // first Run returns "a", the second returns "b" from here, and the third plays on. The word's
  // slow motion or hit stop was applied when it was queued, so it is not applied again.
  if (!s.pendingEvents.empty()) {
    std::string word = s.pendingEvents.front();
    s.pendingEvents.pop_front();
    s.lastEvents.clear();
    s.OverlayLine(word + "（戻る）");
    SetResult(word);
    Game2DLog("run の終わり: " + word + "（前のステップの続きのイベント・0 フレーム）");
    return word;
  }
  // The driver is kept from run to run until End. That keeps lastFrameTime and NowSeconds on the
  // same clock, which the continuation test below relies on.
  if (!s.frameDriver) s.frameDriver = s.platform->CreateFrameDriver();
  if (!s.frameDriver) {
    SetResult("cancel");
    return "cancel";
  }
  IGame2DFrameDriver& driver = *s.frameDriver;
  s.RebuildSpriteBatch();
  if (s.spriteBatch) s.batchGeneration = s.spriteBatch->GetDeviceGeneration();
  if (s.configAccess != nullptr) s.touchPad.ReadConfig(*s.configAccess);
  // Hides touch controls left over from an earlier run, unless the config always shows them or a
  // finger was the last thing used.
  if (!s.touchShownByTouch && s.touchPad.displayMode != 1) s.touchPad.shown = false;
  s.wellKnown.Refresh(s.sheets);
  s.shakeScale = s.ReadShakeScale();
  // The story may have changed the map's tiles or the variables its
  // conditions read since the last run.
  if (s.mode == kGame2DPlatform) {
    s.platformHost.SyncMapEdits();
    s.platformHost.world.RefreshConditions();
  }

  s.running = true;
  s.lastEvents.clear();
  s.overlay.ResetForRun();
  s.platform->SystemUiOff();
  driver.SetFrameRate(s.clock.rate > 0 ? s.clock.rate : game2d_host::kDefaultStepRate);
  driver.BeginRun();
  s.driverGeneration = driver.DisplayGeneration();
  if (s.genreSteps != nullptr) {
    for (const Game2DGenreKind genre : {Game2DGenreKind::kRhythm, Game2DGenreKind::kIdle}) {
      if (s.genreSteps->IsActive(genre)) s.genreSteps->RunStarts(genre);
    }
  }
  if (s.mode == kGame2DRpg && s.rpgHost != nullptr) {
    s.rpgHost->SetViewSize(s.width, s.height);
    s.rpgHost->BeginRun();
  }
  if (s.mode == kGame2DTactics && s.tacticsHost != nullptr) s.tacticsHost->OnRunStart();

  // A free game goes on smoothly over a short stop in the script, provided the last run armed it
  // and the gap is at most kContinuationSeconds. The test for a negative lastFrameTime rules out a
  // game that has not run yet, where it is -1.
  const double since_last = driver.NowSeconds() - s.lastFrameTime;
  const bool continues = s.mode == kGame2DFree && s.continuationArmed && s.lastFrameTime >= 0 &&
                         since_last >= 0 && since_last <= kContinuationSeconds;
  s.continuationArmed = false;
  s.resync = false;
  if (!continues) {
    s.carriedSteps = 0;
    // Keys held when the run starts count only after their release.
    s.rawInput.Clear();
    // Input is polled before the reset so that the keys now down are known as held. Resetting on
    // the cleared input would make a key held since the script look like a new press in the first
    // frame.
    driver.PollInput(s.rawInput);
    s.actionState.Reset(s.rawInput, s.keyConfig);
    s.previousEscape = s.rawInput.focus != 0 && s.rawInput.keys[kHostEscapeKey] != 0;
    s.previousPadStart = s.rawInput.padButtons[g2d_pad::kStart] != 0;
    ResetAccumulator(s.clock);
    s.keyRepeatMask = 0;
    s.keyRepeatTimers.fill(0);
    // A finger or button held over the story's pause is a new press.
    ResetPointer(s.pointer);
    s.navFingerWasDown = false;
    // A mouse button already down counts as seen, so BuildNavInput does not take it for a click.
    s.navLeftWasDown = s.rawInput.keys[kHostLeftButton] != 0;
    for (const Game2DTouch& finger : s.rawInput.fingers) {
      if (finger.id >= 0 && finger.down != 0) s.navLeftWasDown = true;
    }
  }

  s.recorderActive = false;
  if (s.mode == kGame2DShmup || s.mode == kGame2DPlatform || s.mode == kGame2DFree) {
    ReplayLog2D header;
    header.world = Game2DModeName(s.mode);
    header.seed = s.seed;
    header.hz = s.clock.rate > 0 ? s.clock.rate : game2d_host::kDefaultStepRate;
    header.width = s.width;
    header.height = s.height;
    header.script = s.stageScript;
    // The state's hash is taken before the first step, and EndRun adds the one after the last, so
    // the record holds both ends of the run.
    header.start = GameHash();
    s.runRecorder.BeginRun(header);
    s.recorderActive = s.runRecorder.Active();
  }

  // The kills and hits of the shoot-'em-up and platform worlds burst into
  // the "spark" sprite when the game has one and its script made no burst
  // of its own.
  s.wellKnown.Refresh(s.sheets);
  auto& bursts = s.mode == kGame2DPlatform ? s.platformHost.world.bursts : s.shmupWorld.bursts;
  // The empty name is the default burst's key. A burst already stored there is left alone, whether
  // it came from the game's script or from an earlier run of this game.
  if (s.wellKnown.spark != 0 && bursts.count("") == 0) {
    SparkBurst2D burst;
    burst.count = 14;
    burst.speedMin = 60;
    burst.speedMax = 240;
    burst.life = 0.6f;
    burst.picture = static_cast<std::uint32_t>(s.wellKnown.spark);
    burst.size = 12;
    burst.colour = 0xFFFFFFFFu;
    bursts[""] = burst;
  }
  const double t0 = driver.NowSeconds();
  // A continued run counts from the last frame of the previous one, so the gap becomes part of its
  // first frame's time, up to kMaxFrameTime.
  double previous = continues ? s.lastFrameTime : t0;
  std::int32_t frames = 0;
  std::string result;
  s.ProfilerFrameStart();
  if (!driver.PollInput(s.rawInput)) result = "cancel";
  while (result.empty()) {
    if (driver.QuitRequested()) {
      result = "cancel";
      break;
    }
    // Texture numbers belong to the device that made them. When it or the display has been rebuilt
    // they are forgotten, and the run ends with "devicelost", which ResultCodeOf counts as 0, so
    // that the next run makes them again.
    const bool batch_lost = s.spriteBatch && s.spriteBatch->GetDeviceGeneration() != s.batchGeneration;
    if (batch_lost || driver.DisplayGeneration() != s.driverGeneration) {
      Game2DLog("画面が作り直されました（絵の番号を忘れ、次の run で作り直します）");
      s.ForgetBatchTextures();
      if (s.spriteBatch) s.batchGeneration = s.spriteBatch->GetDeviceGeneration();
      s.driverGeneration = driver.DisplayGeneration();
      result = "devicelost";
      break;
    }
    const double now = driver.NowSeconds();
    // A long stall is cut to kMaxFrameTime, so the game falls behind the clock instead of jumping
    // ahead.
    const double frame_seconds = std::min(now - previous, kMaxFrameTime);
    const auto step_start = std::chrono::steady_clock::now();
    result = Step(frame_seconds);
    const auto step_end = std::chrono::steady_clock::now();
    previous = now;
    if (s.resync) {
      // Time spent in a pause screen is not stepped, and keys used there do
      // not act in the game.
      s.resync = false;
      previous = driver.NowSeconds();
      s.actionState.Reset(s.rawInput, s.keyConfig);
    }
    // Drawn even when Step has given a result, so the last picture on the screen shows the state
    // that ended the run.
    Draw();
    if (s.overlay.IsVisible()) {
      const vk2d::SpriteBatchStats2D stats = s.spriteBatch ? s.spriteBatch->GetStats() : vk2d::SpriteBatchStats2D{};
      s.overlay.FrameStats(frame_seconds, HostMsBetween(step_start, step_end), HostMsSince(step_end),
                           s.stepsLastFrame, stats.sprites, stats.drawCalls);
    }
    {
      const PhaseTimer present(s.profiler, kProfilePresent);
      driver.PresentFrame();
    }
    s.ProfilerFrameEnd();
    ++frames;
    if (!result.empty()) break;
    // Measured by the real clock from the start of the run, so slow motion does not stretch it and
    // time in a pause screen counts. The test follows a played frame, so even a timeout of 1 ms
    // shows one frame.
    if (timeout_ms > 0 && (driver.NowSeconds() - t0) * 1000.0 >= timeout_ms) {
      result = "timeout";
      break;
    }
    s.ProfilerFrameStart();
    if (!driver.PollInput(s.rawInput)) result = "cancel";
  }
  s.profiler.EndRun();
  driver.EndRun();
  s.platform->SystemUiOn();
  s.running = false;
  s.lastFrameTime = previous;
  // A timeout or an event word lets the next free run go on from here. A cancel, a lost device or
  // the end of a replay makes it start afresh, and steps still owed are dropped.
  if (s.mode == kGame2DFree && result != "cancel" && result != "devicelost" && result != "replay:end") {
    s.continuationArmed = true;
  } else {
    s.continuationArmed = false;
    s.carriedSteps = 0;
  }
  SetResult(result);
  char seconds[32];
  // to_chars writes no closing zero, so the string is built up to printed.ptr. Its output does not
  // depend on the locale, which keeps the decimal point the same everywhere.
  const auto printed =
      std::to_chars(seconds, seconds + sizeof seconds, driver.NowSeconds() - t0, std::chars_format::fixed, 1);
  Game2DLog("run の終わり: " + result + "（" + std::to_string(frames) + " コマ・" +
            std::string(seconds, printed.ptr) + " 秒・得点 " + std::to_string(Score()) + "）");
  if (const std::string note = s.seGate.TakeAbsentNote(); !note.empty()) Game2DLog(note);
  if (s.recorderActive) {
    s.runRecorder.EndRun(GameHash());
    s.recorderActive = false;
  }
  return result;
}

// Advances one frame by dt real seconds and returns the word that ends the run, or an empty string
// to go on. The order is input, debug keys, screens, pause, fixed steps, camera. Screens come
// before the steps so that a key used in a window can be withheld from the game.
std::string Game2DHost::Step(double dt) {
  Impl& s = *m_impl;
  std::optional<PhaseTimer> input_phase(std::in_place, s.profiler, kProfileInput);
  dt = std::max(0.0, dt);
  s.gameTime += dt;
  s.frameSeconds = dt;
  s.bgm.Tick(s.platform, BgmClockSeconds());
  // The game's pointer and the screens over it read the mouse and the
  // fingers in game pixels, as the game's picture lies in the window.
  s.gamePointerInput = s.rawInput;
  MapPointerToGamePixels(s.gamePointerInput, s.width, s.height, s.pixelScale);
  if (s.pixelScale > 1) {
    const float scale = static_cast<float>(s.pixelScale);
    for (Game2DTouch& finger : s.rawInput.fingers) {
      finger.x /= scale;
      finger.y /= scale;
    }
    s.rawInput.mouseX /= scale;
    s.rawInput.mouseY /= scale;
  }
  // The touch controls go first because the pointer and the actions both take them into account: a
  // finger on a button must be known as the controls' own before either looks at it.
  s.touchPad.Update(s.rawInput);
  UpdatePointer(s.pointer, s.gamePointerInput, &s.touchPad);
  if (s.touchPad.touchedThisFrame) s.touchShownByTouch = true;
  s.actionState.Update(s.rawInput, s.keyConfig, &s.touchPad);
  if (s.actionState.keysLastUsed) {
    if (s.touchPad.displayMode != 1) s.touchPad.shown = false;
    s.touchShownByTouch = false;
  }
  input_phase.reset();
  {
    const PointerSample2D& pointer = s.pointer.lastSample;
    DebugKeys keys;
    keys.f9 = s.rawInput.focus != 0 && s.rawInput.keys[kHostF9Key] != 0;
    keys.f10 = s.rawInput.focus != 0 && s.rawInput.keys[kHostF10Key] != 0;
    keys.pointerHeld = pointer.down;
    keys.pointerX = pointer.x;
    keys.pointerY = pointer.y;
    s.overlay.HandleKeys(keys, dt);
  }

  std::string result;
  // The screens over the game, in their order: their answers come back as
  // event words.
  std::vector<std::string> screen_words;
  const auto screens_start = std::chrono::steady_clock::now();
  StepUiParts(static_cast<float>(dt), TakeNavInput(dt, false, false), &screen_words);
  StepCardsScreen(static_cast<float>(dt), true, &screen_words);
  StepRhythmGenre(static_cast<float>(dt), true, &screen_words, &result);
  StepGenreScreens(static_cast<float>(dt), true, &screen_words);
  StepIdleGenreFrame();
  if (s.profiler.Enabled()) s.profiler.Add(kProfileUi, HostMsSince(screens_start));
  for (const std::string& word : screen_words) {
    // A screen may already have set the word as the result. Its actions still run then, but it is
    // not queued as well, which would return it twice.
    const bool same = !result.empty() && word == result;
    if (!RunEventActions(word, same, 0, 0) || same) continue;
    // The first returned word ends this run, and the others wait for later runs. Words without a
    // return action do not get this far, as RunEventActions has already recorded them.
    if (result.empty()) {
      result = word;
    } else {
      QueueEvent(word);
    }
  }
  // Keys used in a window or a genre's screen over the game do not act in
  // the game after it; nothing pauses under such a screen.
  const GenreScreensState2D screens = s.GenreScreens();
  const bool input_held = IsUiBusy() || screens.takeInput;
  if (input_held || screens.resetKeys) s.actionState.Reset(s.rawInput, s.keyConfig);

  if (result.empty() && !input_held && !screens.resetKeys && !screens.open && s.mode != kGame2DRpg &&
      s.mode != kGame2DTactics) {
    const bool escape = s.rawInput.focus != 0 && s.rawInput.keys[kHostEscapeKey] != 0;
    const bool start = s.rawInput.padButtons[g2d_pad::kStart] != 0;
    bool due = IsActionBitSet(s.actionState, kActPause) || IsActionBitSet(s.actionState, kActMenu);
    // Escape and the pad's start button pause only when neither pause nor menu has a binding. They
    // count on the press alone, by comparison with the last frame, so holding Escape does not
    // pause over and over.
    if (!s.HasAnyBinding(kActPause) && !s.HasAnyBinding(kActMenu)) {
      due = due || (escape && !s.previousEscape) || (start && !s.previousPadStart);
    }
    s.previousEscape = escape;
    s.previousPadStart = start;
    // A rhythm game takes these presses itself; a menu press without the
    // pause action opens a genre's own screen when one takes it.
    if (due && s.mode == kGame2DFree && s.genreSteps != nullptr &&
        s.genreSteps->IsActive(Game2DGenreKind::kRhythm) && s.genreSteps->TakesMenuButton(Game2DGenreKind::kRhythm)) {
      due = false;
    }
    if (due && s.mode == kGame2DFree && IsActionBitSet(s.actionState, kActMenu) &&
        !IsActionBitSet(s.actionState, kActPause) && s.GenreTakesMenuPress()) {
      due = false;
    }
    if (due) {
      // The press is used up here, so a run that goes on at once does not
      // pause again on it.
      s.actionState.ClearEdges();
      // Without a pause screen the script gets the word "pause" and shows its own. Returning here
      // skips this frame's steps and camera.
      if (s.pauseScreen.empty() || s.platform == nullptr) return "pause";
      Game2DLog("ポーズの画面: " + s.pauseScreen);
      const std::int32_t chosen = s.platform->ShowScreen(s.pauseScreen);
      // The screen took the keys: Escape and the others let go over it are
      // up again here, so the next press pauses once more.
      if (s.frameDriver) s.frameDriver->DropReleasedTestKeys();
      // Resync makes Run restart its frame time, and the reset drops the part of a step gathered
      // so far, so the pause costs no game time. With a quit choice of 2, answering 2 cancels the
      // run and any other answer goes on; a quit choice of 0 means no answer quits.
      s.resync = true;
      ResetAccumulator(s.clock);
      return s.pauseQuitChoice > 0 && chosen == s.pauseQuitChoice ? "cancel" : "";
    }
  }

  const std::int32_t max_steps = MaxSteps(s.timeControl);
  // Hit stop and slow motion act here, by scaling the time the step clock receives. The camera,
  // HUD texts and effects below use the plain dt and keep moving.
  std::int32_t steps = Advance(s.clock, Scale(s.timeControl, dt), max_steps);
  steps = s.OverlayStepFilter(steps);
  if (s.mode == kGame2DFree) {
    // A game held by the debug overlay runs only the steps it lets through.
    if (!s.overlay.IsPaused()) steps += s.carriedSteps;
    s.carriedSteps = 0;
  }
  s.stepsLastFrame = steps;

  // The mode is clamped to the five slots so that the index cannot leave the array. An empty slot
  // means the mode has no step, and the frame goes on without one.
  const Game2DModeStep& mode_step = s.modeSteps[static_cast<std::size_t>(std::clamp(s.mode, 0, 4))];
  if (!result.empty()) {
    // A word from a screen has already ended the run, so the steps due in this frame are not
    // played. The free mode keeps them, up to kMaxCarriedSteps, for the next run; the other modes
    // let them go.
    if (s.mode == kGame2DFree) s.carriedSteps = std::min(steps, kMaxCarriedSteps);
  } else if (mode_step) {
    const PhaseTimer update(s.profiler, kProfileUpdate);
    // Called even with 0 steps, so a mode's step function has to cope with a frame that does not
    // advance its world.
    result = mode_step(steps, input_held, dt);
  }
  if (s.mode == kGame2DPlatform) s.platformHost.PollHotReload(s.gameTime);
  // A press is seen by the steps of one frame only.
  if (steps > 0) s.actionState.ClearEdges();
  if (!result.empty()) {
    // Returned words are not recorded, so their hit stop and slow motion start here. RecordEvent
    // and QueueEvent do this for the other words, which keeps each word from starting them twice.
    ApplyTimeActions(result);
    s.OverlayLine(result + "（戻る）");
  }
  StepCamera(dt);
  TickHudTexts(s.hudState, static_cast<float>(dt));
  for (EffectSprite2D& effect : s.effectSprites) effect.elapsed += static_cast<float>(dt);
  std::erase_if(s.effectSprites, [](const EffectSprite2D& e) { return e.elapsed >= e.length; });
  return result;
}

void Game2DHost::SetModeStep(Game2DModeKind kind, Game2DModeStep step) {
  // A kind outside the slots is ignored without a word. Passing an empty function takes a mode's
  // step away again.
  if (kind < 0 || kind >= static_cast<Game2DModeKind>(m_impl->modeSteps.size())) return;
  m_impl->modeSteps[static_cast<std::size_t>(kind)] = std::move(step);
}

void Game2DHost::RegisterEventActions(const std::string& word, const std::string& actions) {
  std::string errors;
  ParseEventActionList(m_impl->eventActions, word, actions, errors);
}

// Looks for the exact word first, then for its family up to the first colon: "item:coin" falls
// back to "item:*", and "a:b:c" to "a:*". A word without a colon has no fallback. The pointer
// leads into the action map, so it must not be kept past a change of the actions.
const std::vector<EventAction>* Game2DHost::FindEventActions(const std::string& word) const {
  if (word.empty()) return nullptr;
  const EventActionMap& map = m_impl->eventActions;
  if (const auto it = map.find(word); it != map.end()) return &it->second;
  const std::size_t colon = word.find(':');
  if (colon == std::string::npos) return nullptr;
  if (const auto it = map.find(word.substr(0, colon + 1) + "*"); it != map.end()) return &it->second;
  return nullptr;
}

// Carries out a word's actions at x, y and tells whether the word must go back to the script. The
// caller then has to return or queue it; a word that is not returned is recorded here instead.
bool Game2DHost::RunEventActions(const std::string& word, bool already_returned, float x, float y) {
  bool returned = already_returned;
  if (const std::vector<EventAction>* actions = FindEventActions(word)) {
    for (const EventAction& action : *actions) {
      WorldRequest2D request;
      request.x = x;
      request.y = y;
      switch (action.kind) {
        case kEventSound: request.type = kWorldRequestSound; request.name = action.text; break;
        case kEventParticle: request.type = kWorldRequestEffect; request.name = action.text; break;
        case kEventShake:
          request.type = kWorldRequestShake;
          request.value = action.valueA;
          request.value2 = action.valueB;
          break;
        case kEventFlag:
        case kEventAdd:
          request.type = action.kind == kEventFlag ? kWorldRequestSetState : kWorldRequestAddState;
          request.name = action.text;
          request.value = action.valueA;
          break;
        // The loop goes on after a return action, so a sound or shake listed behind it still
        // happens.
        case kEventReturn: returned = true; continue;
        case kEventScore:
          // The free mode has no world of its own to keep its score.
          if (m_impl->mode == kGame2DFree) {
            m_impl->objects.SetScore(m_impl->objects.Score() + RoundEventAmount(action.valueA));
          }
          continue;
        default: continue;  // the worlds carry out the others
      }
      RunWorldRequest(request);
    }
  }
  if (!returned) RecordEvent(word);
  return returned;
}

void Game2DHost::QueueEvent(const std::string& word) {
  Impl& s = *m_impl;
  // The queue is bounded because each Run takes out only one word. Words beyond the limit are
  // still recorded but do not reach the script as a result, and the log tells it once until End
  // clears the note.
  if (s.pendingEvents.size() >= kMaxPendingEvents) {
    if (!s.queueOverflowNoted) {
      s.queueOverflowNoted = true;
      Game2DLog("同じステップに戻るイベントが多すぎるので、64 個を越えた物は記録だけにします: " + word);
    }
    RecordEvent(word);
    return;
  }
  // Time effects start when the event happens and not when the script collects the word, which may
  // be several runs later.
  ApplyTimeActions(word);
  s.pendingEvents.push_back(word);
}

void Game2DHost::RecordEvent(const std::string& word) {
  Impl& s = *m_impl;
  s.OverlayLine(word);
  s.lastEvents.push_back(word);
  // One word came in, so dropping the oldest one is enough to stay within the limit.
  if (s.lastEvents.size() > kMaxLastEvents) s.lastEvents.erase(s.lastEvents.begin());
  ApplyTimeActions(word);
}

void Game2DHost::ApplyTimeActions(const std::string& word) {
  const std::vector<EventAction>* actions = FindEventActions(word);
  if (actions == nullptr) return;
  for (const EventAction& action : *actions) {
    // Two separate tests on each action, so a word may carry both a hit stop and a slow motion.
    if (action.kind == kEventHitStop) HitStop(m_impl->timeControl, action.valueA);
    if (action.kind == kEventSlow) Slow(m_impl->timeControl, action.valueA, action.valueB);
  }
}

void Game2DHost::CarryOverSteps(std::int32_t steps) {
  if (m_impl->mode == kGame2DFree) m_impl->carriedSteps = std::clamp(steps, 0, kMaxCarriedSteps);
}

std::int32_t Game2DHost::StepsLastFrame() const { return m_impl->stepsLastFrame; }

void Game2DHost::StepCamera(double dt) {
  Impl& s = *m_impl;
  const float seconds = static_cast<float>(dt);
  // The followed actor is put in the middle of the picture: with a width of 640 and an actor at x
  // 400, the camera stands at 80. When the actor dies or is gone, the camera stays where it was.
  if (s.mode == kGame2DShmup && s.followTarget > 0) {
    const ActionWorld2D::Actor* actor = s.shmupWorld.ActorById(s.followTarget);
    if (actor != nullptr && actor->alive) {
      s.cameraX = actor->x - static_cast<float>(s.width) * 0.5f;
      s.cameraY = actor->y - static_cast<float>(s.height) * 0.5f;
    }
  }
  if (s.shakeRemaining > 0) {
    s.shakeRemaining -= seconds;
    // The shake fades in a straight line: with 0.25 of 0.5 seconds left it has half its strength.
    // The last step can take the remainder below 0, so it is held at 0 to keep the shake from
    // swinging back in the other sign.
    const float fade = s.shakeDuration > 0 ? std::max(0.0f, s.shakeRemaining / s.shakeDuration) : 0.0f;
    const float jitter_x = s.NextShakeValue();
    const float jitter_y = s.NextShakeValue();
    s.shakeOffsetX = jitter_x * s.shakeStrength * fade;
    s.shakeOffsetY = jitter_y * s.shakeStrength * fade;
  } else {
    s.shakeOffsetX = s.shakeOffsetY = 0;
  }
  // A background scrolling for hours would grow its offset until a float can no longer hold small
  // movements. Taking off whole multiples of kScrollFold keeps it small, and fmod keeps the sign,
  // so scrolling backwards works the same way.
  const auto fold = [](float offset) {
    return std::fabs(offset) > kScrollFoldLimit ? std::fmod(offset, kScrollFold) : offset;
  };
  s.scrollOffsetX = fold(s.scrollOffsetX + s.scrollSpeedX * seconds);
  s.scrollOffsetY = fold(s.scrollOffsetY + s.scrollSpeedY * seconds);
}

// Turns the frame's actions, mouse and fingers into input for the windows. It moves the repeat
// timers and the "was down" flags, so it may run only once a frame: a second call would find a new
// finger already down and lose its press.
UiInputState Game2DHost::BuildNavInput(double dt) {
  Impl& s = *m_impl;
  UiInputState& nav = s.navInput;
  nav = UiInputState{};
  const Game2DActionState& actions = s.actionState;
  const auto pressed = [&actions](int action) { return IsActionBitSet(actions, action); };
  for (int d = 0; d < 4; ++d) {
    float& timer = s.navRepeat[static_cast<std::size_t>(d)];
    if (!actions.IsHeld(d)) {
      timer = 0;
      continue;
    }
    const std::uint32_t bit = 1u << d;
    nav.held |= bit;
    if (pressed(d)) {
      nav.triggers |= bit;
      timer = kNavFirstRepeat;
    } else {
      timer -= static_cast<float>(dt);
      if (timer <= 0) {
        nav.triggers |= bit;
        // The next interval is added to what is left and not set afresh, so repeats keep their
        // average pace at any frame rate. At most one repeat is given per frame.
        timer += kNavNextRepeat;
      }
    }
  }
  const bool confirm = pressed(kActConfirm) || pressed(kActInteract) || pressed(kActJump) || pressed(kActShot);
  if (confirm) nav.triggers |= kUiNavConfirm;
  if (actions.IsHeld(kActConfirm) || actions.IsHeld(kActInteract)) nav.held |= kUiNavConfirm;
  // Pause and menu close a window only when nothing confirms in the same frame, while cancel and
  // bomb do so in any case. That keeps one key bound to both confirm and menu from doing two
  // things.
  if (pressed(kActCancel) || pressed(kActBomb) || (!confirm && (pressed(kActPause) || pressed(kActMenu)))) {
    nav.triggers |= kUiNavCancel;
  }
  const Game2DRawInput& raw = s.rawInput;
  const bool right_down = raw.focus != 0 && raw.keys[kHostRightButton] != 0;
  s.navCancelFromRight = false;
  if (right_down && !s.navRightWasDown) {
    nav.triggers |= kUiNavCancel;
    // Remembered so that TakeNavInput does not remove this cancel when the menu action is pressed
    // in the same frame.
    s.navCancelFromRight = true;
  }
  s.navRightWasDown = right_down;

  const Game2DTouch* finger = nullptr;
  const Game2DRawInput& pointer = s.gamePointerInput;
  for (const Game2DTouch& f : pointer.fingers) {
    // Fingers resting on the touch controls are skipped, so holding a direction button does not
    // also press a window's item.
    if (f.id >= 0 && f.down != 0 && !s.touchPad.ClaimsTouch(f.id)) {
      finger = &f;
      break;
    }
  }
  const bool left_down = raw.focus != 0 && raw.keys[kHostLeftButton] != 0;
  if (finger != nullptr) {
    nav.pointerX = s.navLastFingerX = finger->x;
    nav.pointerY = s.navLastFingerY = finger->y;
    nav.pointerActive = nav.touch = 1;
    nav.pointerPressed = s.navFingerWasDown ? 0 : 1;
  } else if (s.navFingerWasDown) {
    nav.pointerX = s.navLastFingerX;
    nav.pointerY = s.navLastFingerY;
    nav.pointerReleased = nav.touch = 1;
  } else if (pointer.mouseInside != 0) {
    nav.pointerX = pointer.mouseX;
    nav.pointerY = pointer.mouseY;
    nav.pointerActive = 1;
    nav.pointerPressed = left_down && !s.navLeftWasDown ? 1 : 0;
    nav.pointerReleased = !left_down && s.navLeftWasDown ? 1 : 0;
  }
  s.navFingerWasDown = finger != nullptr;
  s.navLeftWasDown = left_down;
  return nav;
}

// A second caller in the same frame must pass built_already. With input_taken the input is still
// built, so that the timers and flags keep up, and only the answer is empty.
UiInputState Game2DHost::TakeNavInput(double dt, bool built_already, bool input_taken) {
  Impl& s = *m_impl;
  if (!built_already) BuildNavInput(dt);
  if (input_taken) return UiInputState{};
  UiInputState nav = s.navInput;
  const auto pressed = [&s](int action) { return IsActionBitSet(s.actionState, action); };
  if (pressed(kActMenu) && (nav.triggers & kUiNavConfirm) == 0) {
    nav.triggers |= kUiNavMenu;
    // BuildNavInput has turned a menu press into a cancel. Here it becomes a menu press instead,
    // and the cancel goes unless another key or the right button asked for it too: menu alone
    // gives menu, menu with bomb gives both.
    if (!pressed(kActCancel) && !pressed(kActBomb) && !pressed(kActPause) && !s.navCancelFromRight) {
      nav.triggers &= ~kUiNavCancel;
    }
  }
  return nav;
}

void Game2DHost::Impl::ProfilerFrameEnd() {
  if (!profiler.Enabled()) return;
  FrameSample counters;
  switch (mode) {
    case kGame2DFree:
      counters.freeSprites = objects.Count();
      counters.tweens = static_cast<std::int32_t>(objects.TweenCount());
      counters.mode = 20;
      break;
    case kGame2DRpg:
    case kGame2DTactics: {
      // Both hosts are cast to their common base, as the two branches of the conditional need one
      // type. The pointer may be null, and then the genre counters stay at their starting values.
      IGame2DGenreModeHost* host = mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(rpgHost)
                                                      : static_cast<IGame2DGenreModeHost*>(tacticsHost);
      GenreProfileSample genre;
      if (host != nullptr) host->ProfileCounters(&genre);
      counters.tiles = genre.tiles;
      counters.textNew = genre.textNew;
      counters.textMs = static_cast<float>(genre.textMs);
      counters.mode = genre.mode;
      if (mode == kGame2DRpg) {
        counters.npcs = genre.npcs;
      } else {
        counters.units = genre.units;
        counters.aiMs = static_cast<float>(genre.aiMs);
        counters.overlay = genre.overlay;
      }
      break;
    }
    case kGame2DPlatform: {
      // Weather flakes are the host's, not the world's particles.
      PlatformWorld2D& world = platformHost.world;
      counters.bullets = world.bullets.AliveCount();
      counters.enemies = world.ActorCount(kPlatformActorEnemy);
      counters.items = world.ActorCount(kPlatformActorItem);
      counters.particles = world.sparks.AliveCount();
      counters.tiles = static_cast<std::int32_t>(platformHost.tileQuadsDrawn);
      counters.phaseMs[kProfileCollide] = static_cast<float>(world.TakeCollideMs());
      break;
    }
    case kGame2DShmup:
      counters.bullets = shmupWorld.bullets.AliveCount();
      counters.enemies = shmupWorld.CountActors(kActionEnemy);
      counters.items = shmupWorld.CountActors(kActionItem);
      counters.particles = shmupWorld.sparks.AliveCount();
      counters.phaseMs[kProfileCollide] = static_cast<float>(shmupWorld.TakeCollideMs());
      break;
    default: break;
  }
  // Read after Draw has ended the batch, so the counts belong to the picture of this frame.
  if (spriteBatch) {
    const vk2d::SpriteBatchStats2D stats = spriteBatch->GetStats();
    counters.sprites = static_cast<std::int32_t>(stats.sprites);
    counters.drawCalls = static_cast<std::int32_t>(stats.drawCalls);
    counters.dropped = static_cast<std::int32_t>(stats.dropped);
  }
  profiler.EndFrame(counters);
}

void Game2DHost::SetDeveloperGate(Game2DDevGate gate) {
  m_impl->overlay.SetGate(gate);
  m_impl->profiler.SetGate(gate);
}
Game2DDebugOverlay& Game2DHost::DebugOverlay() { return m_impl->overlay; }
FrameProfiler& Game2DHost::Profiler() { return m_impl->profiler; }

// ---- the screens over the game: UI parts layer and draw contexts ----

std::int32_t Game2DHost::Impl::DrawServices::TextureGeneration() { return impl->textureGeneration; }

bool Game2DHost::Impl::DrawServices::RasterizeText(std::string_view text, std::int32_t size,
                                                   std::vector<std::uint8_t>* pixels, std::int32_t* width,
                                                   std::int32_t* height) {
  // Cleared before anything can fail, so without a platform the caller gets an empty picture of
  // size 0 by 0 and not leftovers from an earlier text.
  pixels->clear();
  *width = *height = 0;
  if (impl->platform == nullptr) return false;
  return impl->platform->RasterizeText(std::string(text), size, pixels, width, height);
}

vk2d::ISpriteBatch2D* Game2DHost::Impl::DrawServices::SpriteBatch() { return impl->spriteBatch.get(); }

std::uint32_t Game2DHost::Impl::DrawServices::WhiteTexture(float rect[4]) { return impl->WhiteTexture(rect); }

void Game2DHost::Impl::DrawServices::PlaySe(std::string_view name) {
  // Sounds of windows and genre screens go through the same gate as the game's own, so its rules
  // hold for them too.
  impl->PlayGatedSe(std::string(name), 1.0f, 0.0f);
}

Game2DUiPartsLayer& Game2DHost::UiLayer() { return m_impl->uiLayer; }
Game2DRpgDrawContext& Game2DHost::UiDrawContext() { return m_impl->uiContext; }
// This asks for an open dialog and makes Step withhold the input from the game. IsUiPartsBusy
// below asks the test that decides whether the parts are stepped and drawn at all.
bool Game2DHost::IsUiBusy() const { return m_impl->uiLayer.IsDialogBusy(); }
bool Game2DHost::IsUiPartsBusy() const { return IsGame2DUiPartsBusy(m_impl->uiLayer); }

void Game2DHost::StepUiParts(float dt, const UiInputState& input, std::vector<std::string>* events) {
  Impl& s = *m_impl;
  if (!IsGame2DUiPartsBusy(s.uiLayer)) return;
  StepGame2DUiParts(&s.uiLayer, dt, input, &s.uiContext, s.width, s.height, events, &s.gameVariables);
}

// Draw calls this between the batch's begin and end. The command list is emptied every time, even
// with no window open, so that the last frame's windows are not submitted again.
void Game2DHost::DrawUiParts() {
  Impl& s = *m_impl;
  s.uiContext.SetSize(s.width, s.height);
  s.uiContext.SetClock(static_cast<float>(s.gameTime));
  s.uiContext.ClearCommands();
  // The genres' screens over the game, in their order, then the windows
  // over them.
  if (IGame2DGenreSteps* g = s.genreSteps) {
    for (const Game2DGenreKind genre : {Game2DGenreKind::kCards, Game2DGenreKind::kDefense, Game2DGenreKind::kDungeon,
                                        Game2DGenreKind::kRhythm, Game2DGenreKind::kExplore, Game2DGenreKind::kIdle}) {
      if (g->ScreenIsShown(genre)) g->DrawScreen(genre, &s.uiContext);
    }
  }
  if (IsGame2DUiPartsBusy(s.uiLayer)) s.uiLayer.Draw(&s.uiContext, &s);
  // Canvases are uploaded before the submit, because the submitted sprites refer to their
  // textures.
  s.uiContext.UploadCanvases();
  if (s.spriteBatch && s.spriteBatch->IsReady()) s.uiContext.Submit(s.spriteBatch.get());
}

}  // namespace torvex
