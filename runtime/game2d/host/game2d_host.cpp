#include "runtime/game2d/host/game2d_host.h"

#include <algorithm>
#include <charconv>
#include <deque>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/input/action_state.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/data_table.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_parts_layer.h"
#include "runtime/game2d/ui/ui_values.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/game2d/worlds/event_actions.h"
#include "runtime/game2d/worlds/mode_worlds.h"
#include "runtime/game2d/worlds/step_clock.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

constexpr std::int32_t kDefaultGameWidth = 1280, kDefaultGameHeight = 720, kDefaultStepRate = 60;
constexpr std::int32_t kMinGameSide = 16, kMaxGameSide = 4096;
constexpr std::int32_t kImageLayers = 20;
constexpr std::size_t kMaxLastEvents = 64;
constexpr int kHostEscapeKey = 0x1B;

std::function<bool(const std::string&)>& StartsGameTest() {
  static std::function<bool(const std::string&)> test;
  return test;
}

std::int32_t GameSide(std::int32_t value, std::int32_t fallback) {
  if (value <= 0) value = fallback;
  return std::clamp(value, kMinGameSide, kMaxGameSide);
}

struct BackgroundLayer2D {
  std::uint32_t frame = 0;
  float factor = 1.0f;
};

}  // namespace

const char* Game2DModeName(Game2DModeKind kind) {
  switch (kind) {
    case kGame2DPlatform: return "platform";
    case kGame2DRpg: return "rpg";
    case kGame2DTactics: return "tactics";
    case kGame2DFree: return "free";
    default: return "shmup";
  }
}

std::int32_t ResultCodeOf(std::string_view word) {
  if (word == "clear") return 1;
  if (word == "dead" || word == "defeat") return 2;
  if (word.empty() || word == "cancel" || word == "timeout" || word == "devicelost") return 0;
  return 3;
}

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
  std::int32_t textureGeneration = 0;
  std::string stageScript;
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
  std::uint32_t attachedTexture = 0;
  std::uint32_t clearColor = 0xFF000000u;
  std::int32_t pixelScale = 1;
  std::unique_ptr<vk2d::ISpriteBatch2D> spriteBatch;
  std::uint32_t batchGeneration = 0;
  std::unique_ptr<IGame2DFrameDriver> frameDriver;
  std::uint32_t driverGeneration = 0;
  bool active = false;
  bool running = false;
  std::int32_t attachedLayer = -1;
  std::int32_t width = kDefaultGameWidth, height = kDefaultGameHeight, stepRate = kDefaultStepRate;
  double gameTime = 0;
  bool previousEscape = false, previousPadStart = false;
  float cameraX = 0, cameraY = 0;
  float zoom = 1.0f;
  std::int32_t followTarget = 0;
  float shakeRemaining = 0, shakeDuration = 0, shakeStrength = 0;
  float shakeOffsetX = 0, shakeOffsetY = 0;
  std::uint32_t shakeRandom = 11627;
  float scrollSpeedX = 0, scrollSpeedY = 0, scrollOffsetX = 0, scrollOffsetY = 0;
  BackgroundLayer2D backgrounds[4];
  std::string pauseScreen;
  std::int32_t pauseQuitChoice = 0;
  IGame2DGenreModeHost* rpgHost = nullptr;
  IGame2DGenreModeHost* tacticsHost = nullptr;
  GameState gameVariables;
  DataTableCache tables;
  // What the host's draw contexts ask of the host, answered from its record.
  struct DrawServices final : IRpgDrawServices {
    Impl* impl = nullptr;
    std::int32_t TextureGeneration() override;
    bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                       std::int32_t* width, std::int32_t* height) override;
    vk2d::ISpriteBatch2D* SpriteBatch() override;
    // No sheet is loaded yet: names find nothing and nothing resolves.
    std::int32_t FindSheetFrame(std::string_view /*name*/) override { return 0; }
    bool ResolveSprite(std::int32_t, float, float, float, float, float, vk2d::SpriteInstance2D*,
                       std::uint32_t*) override {
      return false;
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

  Impl() {
    hostPointer = this;
    drawServices.impl = this;
  }

  bool ReadDataText(const std::string& name, std::string& text) override {
    text.clear();
    if (textSource == nullptr || name.empty()) return false;
    return textSource->ReadText(name, text);
  }
  std::uint32_t SheetTexture(std::int32_t /*sheet*/) override { return 0; }  // no sheet is loaded
  std::int32_t SheetGeneration() override { return 1031 * sheetLoads; }
  float ShakeScale() override { return shakeScale; }
  std::int32_t TextureGeneration() override { return textureGeneration; }
  bool ReadConfigInt(const std::string& key, std::int32_t& value) override {
    return configAccess != nullptr && configAccess->GetInt(key, value);
  }
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return 0;
  }
  bool Value(const std::string& name, float* value) override {
    // The worlds keep no score, lives or hit points yet, and there is no
    // pointer tracker or BGM position: those read as 0 (-1 for the BGM).
    Game2DUiFacts facts;
    facts.begun = active;
    facts.mode = mode;
    facts.timeScale = CurrentScale(timeControl);
    return ReadGame2DUiValue(name, gameVariables, facts, value);
  }

  void ResetShake() {
    shakeRemaining = shakeDuration = shakeStrength = 0;
    shakeOffsetX = shakeOffsetY = 0;
  }
  // The textures died with the old batch: they are only forgotten.
  void ForgetBatchTextures() {
    attachedTexture = 0;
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
  // while a game is open.
  void RebuildSpriteBatch() {
    if (platform == nullptr || !active) return;
    if (spriteBatch && !spriteBatch->IsReady()) {
      Game2DLog("まとめ描きが使えなくなったので、作り直します（画面の作り直しの後）");
      platform->DestroySpriteBatch(std::move(spriteBatch));
      ForgetBatchTextures();
    }
    if (spriteBatch) return;
    spriteBatch = platform->CreateSpriteBatch();
    if (!spriteBatch) {
      Game2DLog("この環境ではまとめ描きを使えません（描かずに遊びます）");
      return;
    }
    spriteBatch->SetTargetSize(width, height);
    if (pixelScale > 1) spriteBatch->SetScale(pixelScale);
    batchGeneration = spriteBatch->GetDeviceGeneration();
  }

  void TakePictureOff() {
    if (attachedLayer >= 0 && platform != nullptr) platform->DetachLayer(attachedLayer);
    attachedLayer = -1;
    attachedTexture = 0;
  }
};

Game2DHost::Game2DHost() : m_impl(std::make_unique<Impl>()) {}
Game2DHost::~Game2DHost() = default;

Game2DHost& Game2DHost::Instance() {
  static Game2DHost host;
  return host;
}

void Game2DHost::SetPlatform(game2d::IGame2DPlatform* platform) {
  m_impl->platform = platform;
  m_impl->sePlayer = platform != nullptr ? platform->SePlayer() : nullptr;
}
void Game2DHost::SetTextSource(game2d::IDataTextSource* source) {
  m_impl->textSource = source;
  m_impl->tables.SetSource(source);
}
void Game2DHost::SetConfigAccess(game2d::IGame2DConfigAccess* access) { m_impl->configAccess = access; }

void Game2DHost::AttachGenreHosts(IGame2DGenreModeHost* rpg, IGame2DGenreModeHost* tactics) {
  m_impl->rpgHost = rpg;
  m_impl->tacticsHost = tactics;
  if (rpg != nullptr) rpg->SetServices(m_impl->hostPointer);
  if (tactics != nullptr) tactics->SetServices(m_impl->hostPointer);
}

void Game2DHost::SetScriptStartsGameTest(std::function<bool(const std::string& path)> test) {
  StartsGameTest() = std::move(test);
}

bool Game2DHost::Begin(std::int32_t width, std::int32_t height, std::int32_t steps_per_second) {
  Impl& s = *m_impl;
  if (s.running) {
    Game2DLog("Game2D.begin: 遊んでいる最中は始め直せません");
    return false;
  }
  End();
  s.width = GameSide(width, kDefaultGameWidth);
  s.height = GameSide(height, kDefaultGameHeight);
  s.stepRate = steps_per_second <= 0 ? kDefaultStepRate : steps_per_second;
  s.shmupWorld.Reset();
  s.shmupWorld.SetArea(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
  s.mode = kGame2DShmup;
  s.platformHost.Reset();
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
  for (BackgroundLayer2D& layer : s.backgrounds) layer = BackgroundLayer2D{};
  s.clearColor = 0xFF000000u;
  s.pixelScale = 1;
  s.gameTime = 0;
  LoadKeys();
  s.touchPad.SetLayoutSize(static_cast<float>(s.width), static_cast<float>(s.height));
  s.touchPad.shown = s.touchPad.displayMode == 1;
  s.active = true;
  s.RebuildSpriteBatch();
  const bool batched = s.spriteBatch && s.spriteBatch->IsReady();
  Game2DLog("begin " + std::to_string(s.width) + "x" + std::to_string(s.height) + " ステップ " +
            std::to_string(s.stepRate) + "/秒 まとめ描き=" + (batched ? "あり" : "なし"));
  return true;
}

bool Game2DHost::BeginMode(std::int32_t width, std::int32_t height, std::int32_t steps_per_second,
                           Game2DModeKind kind) {
  Impl& s = *m_impl;
  const bool begun = Begin(width, height, steps_per_second);
  if (!begun || kind == kGame2DShmup) return begun;
  switch (kind) {
    case kGame2DFree:
      s.mode = kGame2DFree;
      Game2DLog("2D のモードの種類: フリーモード（free）");
      break;
    case kGame2DTactics:
      s.mode = kGame2DTactics;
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
    default:
      s.mode = kGame2DPlatform;
      s.platformHost.Reset();
      s.platformHost.Begin(s.width, s.height);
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
  if (static_cast<std::uint32_t>(layer) >= static_cast<std::uint32_t>(kImageLayers)) {
    Game2DLog("Game2D.attach: 層の番号が範囲外です（0〜19）");
    return false;
  }
  if (s.attachedLayer >= 0 && s.attachedLayer != layer && s.platform != nullptr) {
    s.platform->DetachLayer(s.attachedLayer);
  }
  s.attachedLayer = layer;
  s.attachedTexture = 0;
  Draw();
  if (s.attachedTexture != 0) return true;
  Game2DLog("Game2D.attach: まだ描けないので、描けた所で層 " + std::to_string(layer) + " へ載せます");
  return false;
}

void Game2DHost::Detach() { m_impl->TakePictureOff(); }

void Game2DHost::Draw() {
  // The picture has no drawing of its own yet: nothing reaches the layer,
  // which stays chosen for the first frame that can draw.
}

void Game2DHost::End() {
  Impl& s = *m_impl;
  if (s.running) {
    Game2DLog("Game2D.end: 遊んでいる最中は終われません");
    return;
  }
  const bool was_active = s.active;
  s.TakePictureOff();
  s.pendingEvents.clear();
  s.queueOverflowNoted = false;
  if (s.rpgHost != nullptr) s.rpgHost->ReleaseDrawing();
  if (s.tacticsHost != nullptr) s.tacticsHost->ReleaseDrawing();
  s.uiLayer.ReleaseTextures(&s.uiContext);
  s.uiLayer.Reset();
  s.ForgetContextTextures();
  s.ReleaseSpriteBatch();
  s.shmupWorld.Reset();
  s.platformHost.Reset();
  if (s.rpgHost != nullptr) s.rpgHost->Reset();
  if (s.tacticsHost != nullptr) s.tacticsHost->Reset();
  s.mode = kGame2DShmup;
  s.frameDriver.reset();
  s.pauseScreen.clear();
  s.pauseQuitChoice = 0;
  s.touchPad.enabled = false;
  s.touchPad.ClearButtons();
  ResetTimeScale(s.timeControl);
  ClearEventActions(s.eventActions);
  s.active = false;
  s.attachedLayer = -1;
  if (was_active) Game2DLog("end");
}

std::string Game2DHost::Run(std::int32_t timeout_ms) {
  Impl& s = *m_impl;
  if (!s.active) {
    Game2DLog("Game2D.run: begin の前です");
    SetResult("cancel");
    return "cancel";
  }
  if (s.running) return "cancel";
  if (s.platform == nullptr) {
    Game2DLog("Game2D.run: 環境のインターフェースがありません");
    SetResult("cancel");
    return "cancel";
  }
  if (!s.pendingEvents.empty()) {
    std::string word = s.pendingEvents.front();
    s.pendingEvents.pop_front();
    s.lastEvents.clear();
    SetResult(word);
    Game2DLog("run の終わり: " + word + "（前のステップの続きのイベント・0 フレーム）");
    return word;
  }
  if (!s.frameDriver) s.frameDriver = s.platform->CreateFrameDriver();
  if (!s.frameDriver) {
    SetResult("cancel");
    return "cancel";
  }
  IGame2DFrameDriver& driver = *s.frameDriver;
  s.RebuildSpriteBatch();
  if (s.spriteBatch) s.batchGeneration = s.spriteBatch->GetDeviceGeneration();
  s.running = true;
  s.lastEvents.clear();
  s.platform->SystemUiOff();
  driver.BeginRun();
  s.driverGeneration = driver.DisplayGeneration();
  // Keys held when the run starts are not presses.
  s.rawInput.Clear();
  bool polled = driver.PollInput(s.rawInput);
  if (s.configAccess != nullptr) s.touchPad.ReadConfig(*s.configAccess);
  s.actionState.Reset(s.rawInput, s.keyConfig);
  s.previousEscape = s.rawInput.focus != 0 && s.rawInput.keys[kHostEscapeKey] != 0;
  s.previousPadStart = s.rawInput.padButtons[g2d_pad::kStart] != 0;
  ResetAccumulator(s.clock);
  const double t0 = driver.NowSeconds();
  double previous = t0;
  std::int32_t frames = 0;
  std::string result = polled ? "" : "cancel";
  while (polled) {
    if (driver.QuitRequested()) {
      result = "cancel";
      break;
    }
    const bool batch_lost = s.spriteBatch && s.spriteBatch->GetDeviceGeneration() != s.batchGeneration;
    if (batch_lost || driver.DisplayGeneration() != s.driverGeneration) {
      Game2DLog("画面が作り直されました（絵の番号を忘れ、次の run で作り直します）");
      s.ForgetBatchTextures();
      if (s.spriteBatch) s.batchGeneration = s.spriteBatch->GetDeviceGeneration();
      s.driverGeneration = driver.DisplayGeneration();
      result = "devicelost";
      break;
    }
    s.touchPad.Update(s.rawInput);
    s.actionState.Update(s.rawInput, s.keyConfig, &s.touchPad);
    const double now = driver.NowSeconds();
    const double dt = std::clamp(now - previous, 0.0, 0.25);
    previous = now;
    s.gameTime += dt;
    // No mode steps a world yet; without bound actions Esc or the pad's
    // Start pauses the game.
    const bool escape = s.rawInput.focus != 0 && s.rawInput.keys[kHostEscapeKey] != 0;
    const bool start = s.rawInput.padButtons[g2d_pad::kStart] != 0;
    if ((escape && !s.previousEscape) || (start && !s.previousPadStart)) result = "pause";
    s.previousEscape = escape;
    s.previousPadStart = start;
    s.stepsLastFrame = Advance(s.clock, Scale(s.timeControl, dt), MaxSteps(s.timeControl));
    Draw();
    driver.PresentFrame();
    ++frames;
    if (!result.empty()) break;
    if (timeout_ms > 0 && (driver.NowSeconds() - t0) * 1000.0 >= timeout_ms) {
      result = "timeout";
      break;
    }
    if (!driver.PollInput(s.rawInput)) {
      result = "cancel";
      break;
    }
  }
  driver.EndRun();
  s.platform->SystemUiOn();
  s.running = false;
  SetResult(result);
  char seconds[32];
  const auto printed =
      std::to_chars(seconds, seconds + sizeof seconds, driver.NowSeconds() - t0, std::chars_format::fixed, 1);
  Game2DLog("run の終わり: " + result + "（" + std::to_string(frames) + " コマ・" +
            std::string(seconds, printed.ptr) + " 秒・得点 0）");
  return result;
}

std::int32_t Game2DHost::CaptureKey(std::int32_t timeout_ms) {
  Impl& s = *m_impl;
  if (s.running || s.platform == nullptr) return -2;
  std::unique_ptr<IGame2DFrameDriver> temporary;
  IGame2DFrameDriver* driver = s.frameDriver.get();
  if (driver == nullptr) {
    temporary = s.platform->CreateFrameDriver();
    driver = temporary.get();
  }
  if (driver == nullptr) return -2;
  s.running = true;
  driver->BeginRun();
  Game2DRawInput previous, current;
  driver->PollInput(previous);
  Game2DRawInput start;
  start.CopyFrom(previous);
  previous = start;
  const double t0 = driver->NowSeconds();
  std::int32_t result = -2;
  while (driver->PollInput(current) && !driver->QuitRequested()) {
    const Game2DRawInput::NewPress press = Game2DRawInput::FirstNewPress(previous, current);
    if (press.kind == 1) result = press.code;
    if (press.kind == 2) result = 1000 + press.code;
    if (press.kind == 3) result = -1;
    if (press.kind != 0) break;
    driver->PresentFrame();
    if (timeout_ms > 0 && (driver->NowSeconds() - t0) * 1000.0 >= timeout_ms) break;
  }
  driver->EndRun();
  s.running = false;
  return result;
}

void Game2DHost::ResetKeys() { m_impl->keyConfig.SetDefaults(); }

void Game2DHost::LoadKeys() {
  m_impl->keyConfig.SetDefaults();
  if (m_impl->configAccess != nullptr) LoadKeyConfig(m_impl->keyConfig, *m_impl->configAccess);
}

void Game2DHost::SaveKeys() {
  if (m_impl->configAccess != nullptr) SaveKeyConfig(m_impl->keyConfig, *m_impl->configAccess);
}

Game2DKeyConfig& Game2DHost::KeyConfig() { return m_impl->keyConfig; }
TouchPad2D& Game2DHost::TouchPad() { return m_impl->touchPad; }
const Game2DActionState& Game2DHost::ActionState() const { return m_impl->actionState; }

bool Game2DHost::IsActive() const { return m_impl->active; }
bool Game2DHost::IsRunning() const { return m_impl->running; }
Game2DModeKind Game2DHost::Mode() const { return m_impl->mode; }
std::int32_t Game2DHost::Width() const { return m_impl->width; }
std::int32_t Game2DHost::Height() const { return m_impl->height; }
std::int32_t Game2DHost::StepRate() const { return m_impl->clock.rate; }
bool Game2DHost::LagMode() const { return m_impl->clock.keepBacklog != 0; }
std::int32_t Game2DHost::AttachedLayer() const { return m_impl->attachedLayer; }
game2d::IGame2DPlatform* Game2DHost::Platform() const { return m_impl->platform; }
game2d::IGame2DSePlayer* Game2DHost::SePlayer() const { return m_impl->sePlayer; }
game2d::IDataTextSource* Game2DHost::TextSource() const { return m_impl->textSource; }
game2d::IGame2DConfigAccess* Game2DHost::ConfigAccess() const { return m_impl->configAccess; }
ActionWorld2D& Game2DHost::ShmupWorld() { return m_impl->shmupWorld; }
PlatformModeHost& Game2DHost::PlatformHost() { return m_impl->platformHost; }
IGame2DRpgServices& Game2DHost::Services() { return *m_impl; }
IGame2DFreeServices& Game2DHost::FreeServices() { return *m_impl; }
IGame2DUiValues& Game2DHost::UiValues() { return *m_impl; }
const std::string& Game2DHost::StageScript() const { return m_impl->stageScript; }
void Game2DHost::SetStageScript(const std::string& name) { m_impl->stageScript = name; }
GameState& Game2DHost::GameVariables() { return m_impl->gameVariables; }
DataTableCache& Game2DHost::Tables() { return m_impl->tables; }
const std::string& Game2DHost::ResultWord() const { return m_impl->resultWord; }
std::int32_t Game2DHost::ResultCode() const { return m_impl->resultCode; }

void Game2DHost::SetResult(const std::string& word) {
  m_impl->resultWord = word;
  m_impl->resultCode = ResultCodeOf(word);
}

std::string Game2DHost::LastEvent(std::int32_t n) const {
  const std::vector<std::string>& events = m_impl->lastEvents;
  if (n < 0 || static_cast<std::size_t>(n) >= events.size()) return {};
  return events[static_cast<std::size_t>(n)];
}
std::int32_t Game2DHost::LastEventCount() const { return static_cast<std::int32_t>(m_impl->lastEvents.size()); }

void Game2DHost::SetClearColor(std::uint32_t argb) { m_impl->clearColor = argb; }
void Game2DHost::SetCamera(float x, float y) {
  m_impl->cameraX = x;
  m_impl->cameraY = y;
  m_impl->followTarget = 0;
}
void Game2DHost::Follow(std::int32_t actor) { m_impl->followTarget = actor; }
void Game2DHost::SetZoom(float z) { m_impl->zoom = z > 0.05f && z < 20.0f ? z : 1.0f; }
float Game2DHost::Zoom() const { return m_impl->zoom; }
void Game2DHost::SetScroll(float x, float y) {
  m_impl->scrollSpeedX = x;
  m_impl->scrollSpeedY = y;
}

void Game2DHost::Shake(float duration_ms, float strength) {
  Impl& s = *m_impl;
  if (!(duration_ms > 0) || !(strength > 0) || !(strength * s.shakeScale > 0)) return;
  s.shakeRemaining = s.shakeDuration = duration_ms / 1000.0f;
  s.shakeStrength = strength * s.shakeScale;
}
float Game2DHost::ShakeRemaining() const { return m_impl->shakeRemaining; }
float Game2DHost::ShakeStrength() const { return m_impl->shakeStrength; }

void Game2DHost::ScreenToWorld(float x, float y, float* wx, float* wy) const {
  const float zoom = m_impl->zoom <= 0 ? 1.0f : m_impl->zoom;
  *wx = x / zoom + m_impl->cameraX;
  *wy = y / zoom + m_impl->cameraY;
}

void Game2DHost::SetLagMode(std::int32_t mode) { m_impl->clock.keepBacklog = mode == 1 ? 1 : 0; }
void Game2DHost::SetPauseScreen(const std::string& name, std::int32_t quit_choice) {
  m_impl->pauseScreen = name;
  m_impl->pauseQuitChoice = quit_choice;
}
void Game2DHost::SetSeed(std::uint64_t seed) { m_impl->seed = seed; }
std::uint64_t Game2DHost::Seed() const { return m_impl->seed; }
const Game2DRawInput& Game2DHost::RawInput() const { return m_impl->rawInput; }

// ---- the screens over the game: UI parts layer and draw contexts ----

std::int32_t Game2DHost::Impl::DrawServices::TextureGeneration() { return impl->textureGeneration; }

bool Game2DHost::Impl::DrawServices::RasterizeText(std::string_view text, std::int32_t size,
                                                   std::vector<std::uint8_t>* pixels, std::int32_t* width,
                                                   std::int32_t* height) {
  pixels->clear();
  *width = *height = 0;
  if (impl->platform == nullptr) return false;
  return impl->platform->RasterizeText(std::string(text), size, pixels, width, height);
}

vk2d::ISpriteBatch2D* Game2DHost::Impl::DrawServices::SpriteBatch() { return impl->spriteBatch.get(); }

std::uint32_t Game2DHost::Impl::DrawServices::WhiteTexture(float rect[4]) { return impl->WhiteTexture(rect); }

void Game2DHost::Impl::DrawServices::PlaySe(std::string_view name) {
  if (impl->sePlayer != nullptr) impl->sePlayer->Play(std::string(name), 1.0f, 0.0f);
}

Game2DUiPartsLayer& Game2DHost::UiLayer() { return m_impl->uiLayer; }
Game2DRpgDrawContext& Game2DHost::UiDrawContext() { return m_impl->uiContext; }
Game2DRpgDrawContext& Game2DHost::OverlayDrawContext() { return m_impl->overlayContext; }
bool Game2DHost::IsUiBusy() const { return m_impl->uiLayer.IsDialogBusy(); }
bool Game2DHost::IsUiPartsBusy() const { return IsGame2DUiPartsBusy(m_impl->uiLayer); }

void Game2DHost::StepUiParts(float dt, const UiInputState& input, std::vector<std::string>* events) {
  Impl& s = *m_impl;
  if (!IsGame2DUiPartsBusy(s.uiLayer)) return;
  StepGame2DUiParts(&s.uiLayer, dt, input, &s.uiContext, s.width, s.height, events, &s.gameVariables);
}

void Game2DHost::DrawUiParts() {
  Impl& s = *m_impl;
  s.uiContext.SetSize(s.width, s.height);
  s.uiContext.SetClock(static_cast<float>(s.gameTime));
  s.uiContext.ClearCommands();
  if (IsGame2DUiPartsBusy(s.uiLayer)) s.uiLayer.Draw(&s.uiContext, &s);
  s.uiContext.UploadCanvases();
  if (s.spriteBatch && s.spriteBatch->IsReady()) s.uiContext.Submit(s.spriteBatch.get());
}

}  // namespace torvex
