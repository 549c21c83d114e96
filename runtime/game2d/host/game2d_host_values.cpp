// The host's sprite sheets, sprites and free texts, its key settings, and the
// values the game's scripts set and read (camera, zoom, scroll, backgrounds,
// shake, seed, results and the objects the modes share).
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
#include "runtime/game2d/modes/platform_mode_host.h"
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

// Forwards to the sheet store and hands it the sprite batch, which is null as long as the host has
// none.
bool Game2DHost::SetFilter(const std::string& name, std::int32_t mode) {
  return m_impl->sheets.SetFilter(name, mode, m_impl->spriteBatch.get());
}

// Changes the pixel scale of the drawn picture. Values below 1 count as 1, so both 0 and -3 ask
// for scale 1. When the batch refuses the scale, nothing is stored and the old scale and
// attachment stay; without a batch the value is only kept in pixelScale.
bool Game2DHost::SetPixelScale(std::int32_t scale) {
  const std::int32_t wanted = scale < 1 ? 1 : scale;
  if (m_impl->spriteBatch && !m_impl->spriteBatch->SetScale(wanted)) return false;
  m_impl->pixelScale = wanted;
  // The picture changes size: the next frame puts it on its layer again.
  m_impl->attachedTexture = 0;
  return true;
}

// Loads a sheet under a name, checking the cheap conditions first: an active host, a name and
// image path, then a platform. The caller must pass a non-null error, which is emptied first and
// so stays empty on success unless the sheet store writes to it.
bool Game2DHost::LoadAtlas(const std::string& name, const std::string& image_path, const std::string& definition,
                           std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  if (!s.active) {
    *error = "begin の前です";
    return false;
  }
  if (name.empty() || image_path.empty()) {
    *error = "名前と道が要ります";
    return false;
  }
  if (s.platform == nullptr) {
    *error = "環境のインターフェースがありません";
    return false;
  }
  if (!s.sheets.LoadAtlas(name, image_path, definition, s.spriteBatch.get(), error)) return false;
  // Reached only after a successful load. The counter, the digit font and the well-known frames
  // all have to learn of the new sheet, because what they looked up earlier may now resolve
  // differently.
  ++s.sheetLoads;
  s.digitFont.SheetsChanged();
  s.wellKnown.changed = true;
  return true;
}

// Returns a sprite handle; 0 means that no frame or animation matches the reference, and the
// callers here test for it.
std::int32_t Game2DHost::FindSheetFrame(const std::string& reference) const {
  return m_impl->sheets.FindSheetFrame(reference);
}

std::int32_t Game2DHost::SheetCount() const { return m_impl->sheets.Count(); }

// Keeps the attached layer in step with the batch's output texture. The same texture id needs only
// a refresh of the layer, while a new id means the layer must be attached again with the current
// output size. It does nothing while attachedTexture is 0, the value SetPixelScale leaves behind.
void Game2DHost::RefreshAttachedPicture() {
  Impl& s = *m_impl;
  if (!s.active || s.attachedLayer < 0 || !s.spriteBatch || s.platform == nullptr || s.attachedTexture == 0) return;
  const int texture = s.spriteBatch->GetOutputTextureId();
  if (texture == 0) return;
  if (static_cast<std::uint32_t>(texture) == s.attachedTexture) {
    s.platform->RefreshLayer(s.attachedLayer);
    return;
  }
  // The new id is remembered only when the attach succeeds. After a failure the ids still differ,
  // so the next call tries again.
  if (s.platform->AttachLayer(s.attachedLayer, texture, s.spriteBatch->GetOutputWidth(),
                              s.spriteBatch->GetOutputHeight())) {
    s.attachedTexture = static_cast<std::uint32_t>(texture);
    Game2DLog("層 " + std::to_string(s.attachedLayer) + " へ載せ直した（絵の番号が変わった）");
  }
}

// Creates a named free object from a "sheet:frame" reference. It resolves the handle, takes size
// and pivot from the sheet definition, adds the object and then starts the animation if the handle
// names one. The object store may still refuse, in which case it returns false before pivot or
// animation are touched.
bool Game2DHost::AddSprite(const std::string& name, const std::string& reference, float x, float y,
                           std::int32_t layer, std::string* error) {
  Impl& s = *m_impl;
  error->clear();
  if (s.platform == nullptr) {
    *error = "環境のインターフェースがありません";
    return false;
  }
  const std::int32_t id = s.sheets.FindSheetFrame(reference);
  const LoadedSheet2D* sheet = s.sheets.Sheet(SpriteHandleSheet(id));
  if (id == 0 || sheet == nullptr) {
    *error = "スプライトシートに絵がありません（loadAtlas の後で \"シート:絵\"）: " + reference;
    return false;
  }
  // The frame's own size and pivot (an animation's first frame), also
  // before the sheet has a texture.
  std::int32_t index = SpriteHandleIndex(id);
  // An animation handle carries an animation index, not a frame index, so it is translated into
  // the animation's first frame here. An animation that cannot be found gives -1.
  if (IsAnimationHandle(id)) {
    const SpriteAnimation* animation = sheet->definition.Animation(index);
    index = animation != nullptr ? animation->FrameAt(0) : -1;
  }
  const SpriteFrame* picture = sheet->definition.Frame(index);
  // Without a frame the object is still added, with size 0 by 0, and its pivot values are left as
  // the store set them.
  if (!s.objects.AddSpriteObject(name, id, x, y, picture != nullptr ? static_cast<float>(picture->w) : 0,
                                 picture != nullptr ? static_cast<float>(picture->h) : 0, layer, error)) {
    return false;
  }
  if (picture != nullptr) {
    s.objects.SetValue(name, 18, picture->pivotX);
    s.objects.SetValue(name, 19, picture->pivotY);
  }
  float length = 0;
  bool loop = true;
  // SheetAnimation returns false for a plain frame, so only animation handles get a playing
  // animation.
  if (SheetAnimation(id, &length, &loop)) s.objects.SetAnim(name, id, length, loop);
  return true;
}

bool Game2DHost::LayoutFreeText(const std::string& name) { return m_impl->LayoutFreeText(name); }

// The batch and the platform are passed as they are at this moment; either can be null, since the
// host holds both as optional.
bool Game2DHost::Impl::LayoutFreeText(const std::string& name) {
  return objects.LayoutText(name, spriteBatch.get(), platform);
}

bool Game2DHost::SheetAnimation(std::int32_t id, float* length, bool* loop) const {
  return m_impl->SheetAnimation(id, length, loop);
}

// Reads an animation's length and loop flag. It returns false for a plain frame handle, an unknown
// sheet or an unknown animation, and then leaves both outputs untouched, so callers must set their
// own defaults as AddSprite does.
bool Game2DHost::Impl::SheetAnimation(std::int32_t id, float* length, bool* loop) {
  if (!IsAnimationHandle(id)) return false;
  const LoadedSheet2D* sheet = sheets.Sheet(SpriteHandleSheet(id));
  const SpriteAnimation* animation = sheet != nullptr ? sheet->definition.Animation(SpriteHandleIndex(id)) : nullptr;
  if (animation == nullptr) return false;
  *length = animation->Length();
  *loop = animation->loop;
  return true;
}

// Blocks until a new press, a timeout or a quit, running its own small frame loop. A press of kind
// 1 returns its code, kind 2 returns 1000 plus the code (code 3 gives 1003) and kind 3 returns -1.
// The result is -2 when nothing was captured, the host is already running, or there is no platform
// or driver. A timeout of 0 or less sets no time limit.
std::int32_t Game2DHost::CaptureKey(std::int32_t timeout_ms) {
  Impl& s = *m_impl;
  if (s.running || s.platform == nullptr) return -2;
  // Owns a driver made just for this call. The host's own driver is preferred and only borrowed,
  // so it outlives the capture.
  std::unique_ptr<IGame2DFrameDriver> temporary;
  IGame2DFrameDriver* driver = s.frameDriver.get();
  if (driver == nullptr) {
    temporary = s.platform->CreateFrameDriver();
    driver = temporary.get();
  }
  if (driver == nullptr) return -2;
  // Marks the host as running for the length of the capture, so a nested CaptureKey is turned away
  // with -2. It is cleared again after EndRun.
  s.running = true;
  driver->BeginRun();
  Game2DRawInput previous, current;
  // This snapshot is the baseline for the whole loop and is never replaced by a later poll, so
  // input already held when the capture began is compared against itself.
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
    // The time is checked after the frame is presented, so at least one poll and one frame happen
    // however short the timeout is.
    if (timeout_ms > 0 && (driver->NowSeconds() - t0) * 1000.0 >= timeout_ms) break;
  }
  driver->EndRun();
  s.running = false;
  return result;
}

void Game2DHost::ResetKeys() { m_impl->keyConfig.SetDefaults(); }

// Sets the defaults before reading the stored settings, so bindings the loader does not set keep
// their default instead of an earlier value. Without config access the result is simply the
// defaults.
void Game2DHost::LoadKeys() {
  m_impl->keyConfig.SetDefaults();
  if (m_impl->configAccess != nullptr) LoadKeyConfig(m_impl->keyConfig, *m_impl->configAccess);
}

// Does nothing when there is no config access; the caller is not told.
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
Game2DSeGate& Game2DHost::SeGate() { return m_impl->seGate; }
bool Game2DHost::PreloadSe(const std::string& alias, const std::string& file) {
  // The gate gets the current player before each definition, so an alias is never defined against
  // a player that has since been exchanged.
  m_impl->seGate.SetPlayer(m_impl->sePlayer);
  return m_impl->seGate.Define(alias, file);
}
std::int32_t Game2DHost::SavePolicyCode() const { return m_impl->savePolicy; }
void Game2DHost::SetSavePolicyCode(std::int32_t code) { m_impl->savePolicy = code; }
game2d::IDataTextSource* Game2DHost::TextSource() const { return m_impl->textSource; }
game2d::IGame2DConfigAccess* Game2DHost::ConfigAccess() const { return m_impl->configAccess; }
ActionWorld2D& Game2DHost::ShmupWorld() { return m_impl->shmupWorld; }

void Game2DHost::LogOnce(const std::string& text) { m_impl->onceLog.Log(text); }

// The score comes from whichever store the mode uses. Free mode reads the object store only while
// the host is active, platform mode reads its world whether active or not, and every other case
// falls through to the shmup world.
std::int64_t Game2DHost::Score() const {
  const Impl& s = *m_impl;
  if (s.active && s.mode == kGame2DFree) return s.objects.Score();
  if (s.mode == kGame2DPlatform) return static_cast<std::int64_t>(s.platformHost.world.score);
  return s.shmupWorld.score;
}
PlatformModeHost& Game2DHost::PlatformHost() { return m_impl->platformHost; }
// Impl itself implements the three interfaces returned here, so all of them work on the same host
// state.
IGame2DRpgServices& Game2DHost::Services() { return *m_impl; }
IGame2DFreeServices& Game2DHost::FreeServices() { return *m_impl; }
IGame2DUiValues& Game2DHost::UiValues() { return *m_impl; }
const std::string& Game2DHost::StageScript() const { return m_impl->stageScript; }
void Game2DHost::SetStageScript(const std::string& name) { m_impl->stageScript = name; }
GameState& Game2DHost::GameVariables() { return m_impl->gameVariables; }
DataTableCache& Game2DHost::Tables() { return m_impl->tables; }
const std::string& Game2DHost::ResultWord() const { return m_impl->resultWord; }
std::int32_t Game2DHost::ResultCode() const { return m_impl->resultCode; }

// Word and code are set together so that the code always belongs to the current word; change
// results through here, not by writing one field.
void Game2DHost::SetResult(const std::string& word) {
  m_impl->resultWord = word;
  m_impl->resultCode = ResultCodeOf(word);
}

// Returns an empty text for a negative index or one past the end. With two events, 0 and 1 are
// valid and 2 gives the empty text.
std::string Game2DHost::LastEvent(std::int32_t n) const {
  const std::vector<std::string>& events = m_impl->lastEvents;
  if (n < 0 || static_cast<std::size_t>(n) >= events.size()) return {};
  return events[static_cast<std::size_t>(n)];
}
std::int32_t Game2DHost::LastEventCount() const { return static_cast<std::int32_t>(m_impl->lastEvents.size()); }

void Game2DHost::SetClearColor(std::uint32_t argb) { m_impl->clearColor = argb; }
// Placing the camera by hand also drops the target set by Follow. A script that wants both must
// call Follow after SetCamera.
void Game2DHost::SetCamera(float x, float y) {
  m_impl->cameraX = x;
  m_impl->cameraY = y;
  m_impl->followTarget = 0;
}
void Game2DHost::Follow(std::int32_t actor) { m_impl->followTarget = actor; }
// Values outside the open range 0.05 to 20 are not clamped but replaced by 1: 25 gives 1, and so
// do 20 itself and NaN.
void Game2DHost::SetZoom(float z) { m_impl->zoom = z > 0.05f && z < 20.0f ? z : 1.0f; }
float Game2DHost::Zoom() const { return m_impl->zoom; }
void Game2DHost::SetScroll(float x, float y) {
  m_impl->scrollSpeedX = x;
  m_impl->scrollSpeedY = y;
}

Game2DHud& Game2DHost::Hud() { return m_impl->hudState; }

// Sets one shmup background layer. A blank image clears the layer and counts as success. An
// unknown image returns false but has already replaced the tile's frame with 0, so the former
// picture is gone.
bool Game2DHost::SetShmupBackground(std::int32_t layer, const std::string& image, float factor) {
  Impl& s = *m_impl;
  if (layer < 0 || layer >= static_cast<std::int32_t>(s.backgrounds.size())) return false;
  BackgroundTile2D& tile = s.backgrounds[static_cast<std::size_t>(layer)];
  if (Trim(image).empty()) {
    tile = BackgroundTile2D{};
    return true;
  }
  tile.frame = s.sheets.FindSheetFrame(image);
  tile.factor = factor;
  return tile.frame != 0;
}

// Sets one platform background layer. A blank image resets it with frame 0, and unlike
// SetShmupBackground an unknown image returns before anything changes, so the former picture
// stays. The repeat value is clamped to 0 to 2, so 5 becomes 2.
bool Game2DHost::SetPlatformBackground(std::int32_t layer, const std::string& image, float parallax_x,
                                       float parallax_y, std::int32_t repeat) {
  PlatformModeHost& platform = m_impl->platformHost;
  if (layer < 0 || layer >= static_cast<std::int32_t>(platform.backgrounds.size())) return false;
  if (Trim(image).empty()) return platform.SetBackground(layer, 0, 0, 0, 1);
  const std::int32_t frame = m_impl->sheets.FindSheetFrame(image);
  if (frame == 0) return false;
  return platform.SetBackground(layer, static_cast<std::uint32_t>(frame), parallax_x, parallax_y,
                                std::clamp(repeat, 0, 2));
}

const BackgroundTile2D& Game2DHost::ShmupBackground(std::int32_t layer) const {
  // An index out of range is pulled to the nearest layer instead of being refused: -1 reads layer
  // 0 and 9 reads layer 3.
  return m_impl->backgrounds[static_cast<std::size_t>(std::clamp(layer, 0, 3))];
}

void Game2DHost::NoteBurstDefined(const std::string& name) {
  // The empty name stands for the default burst; named bursts leave the flag alone.
  if (name.empty()) m_impl->scriptDefaultBurst = true;
}

bool Game2DHost::ScriptDefinedDefaultBurst() const { return m_impl->scriptDefaultBurst; }

void Game2DHost::Shake(float duration_ms, float strength) {
  Impl& s = *m_impl;
  // Written as negated comparisons so that NaN is refused along with zero and negative values. A
  // shake scale of 0 also ends here, and a shake already under way goes on unchanged.
  if (!(duration_ms > 0) || !(strength > 0) || !(strength * s.shakeScale > 0)) return;
  // Milliseconds become seconds and the strength is scaled once, here: 300 ms at strength 8 with
  // scale 0.5 gives 0.3 s at strength 4. A new shake replaces the running one and does not add to
  // it.
  s.shakeRemaining = s.shakeDuration = duration_ms / 1000.0f;
  s.shakeStrength = strength * s.shakeScale;
}
float Game2DHost::ShakeRemaining() const { return m_impl->shakeRemaining; }
float Game2DHost::ShakeStrength() const { return m_impl->shakeStrength; }
float Game2DHost::ShakeOffsetX() const { return m_impl->shakeOffsetX; }
float Game2DHost::ShakeOffsetY() const { return m_impl->shakeOffsetY; }
float Game2DHost::ScrollOffsetX() const { return m_impl->scrollOffsetX; }
float Game2DHost::ScrollOffsetY() const { return m_impl->scrollOffsetY; }

// Builds the camera that matches the drawn picture at a point between two steps, given by
// step_alpha. Position comes from ShownCamera, and the half sizes are taken from the host's width
// and height, so 1280 gives 640.
DebugCamera Game2DHost::Impl::PictureCamera(float step_alpha) const {
  DebugCamera camera;
  const CameraPoint2D shown = ShownCamera(step_alpha);
  camera.x = shown.x;
  camera.y = shown.y;
  camera.zoom = zoom;
  camera.offsetX = shakeOffsetX;
  camera.offsetY = shakeOffsetY;
  // In platform mode the shake offsets come from the draw view, which also takes pixel scale and
  // zoom into account; they replace the raw offsets set above.
  if (mode == kGame2DPlatform) {
    const MapView2D view = MakeDrawView(platformHost.world.camera, step_alpha, pixelScale, zoom, shakeOffsetX,
                                        shakeOffsetY);
    camera.offsetX = view.shakeX;
    camera.offsetY = view.shakeY;
  }
  camera.halfWidth = static_cast<float>(width) / 2;
  camera.halfHeight = static_cast<float>(height) / 2;
  return camera;
}

// Uses the camera for the current draw alpha, so a screen point maps to what is visible there and
// not to the position of the last whole step. Both outputs must be non-null.
void Game2DHost::ScreenToWorld(float x, float y, float* wx, float* wy) const {
  const DebugCamera camera = m_impl->PictureCamera(m_impl->DrawAlpha());
  *wx = camera.WorldX(x);
  *wy = camera.WorldY(y);
}

// Only 1 keeps the backlog; every other value, 2 or -1 included, turns it off.
void Game2DHost::SetLagMode(std::int32_t mode) { m_impl->clock.keepBacklog = mode == 1 ? 1 : 0; }
void Game2DHost::SetPauseScreen(const std::string& name, std::int32_t quit_choice) {
  m_impl->pauseScreen = name;
  m_impl->pauseQuitChoice = quit_choice;
}
void Game2DHost::SetSeed(std::uint64_t seed) { m_impl->seed = seed; }
std::uint64_t Game2DHost::Seed() const { return m_impl->seed; }
const Game2DRawInput& Game2DHost::RawInput() const { return m_impl->rawInput; }

}  // namespace torvex
