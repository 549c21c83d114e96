/*
 * Keeps the title in one state object held by the host and turns it into sprites, together with
 * the menu bar stored beside it. Setters change picture names and flags in that state, load
 * textures through the UI image cache into a table indexed like the buttons, and then ask for a
 * rebuild of the system UI sprites. The append functions feed that rebuild and leave behind the
 * origin, scale and hit rectangles of the last composition. A script that swaps titles starts a
 * hold with the cover transition, each button it adds extends the hold, and showing the title ends
 * it.
 */
#include "runtime/api/host/title_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_camera.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/input/cursor_target.h"
#include "runtime/render/frame_composition.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/screen_definitions.h"

namespace torvex {
namespace {

// The step through 64 bits lets the millisecond count wrap modulo 2^32, about every 49.7 days;
// converting a larger double straight to 32 bits would be undefined. Ages must therefore be taken
// by unsigned subtraction, as TitleHoldOffActive does.
std::uint32_t TickCount() { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(HostClockMs())); }

// Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. std::round would give -3
// and shift pictures left of or above the origin by a pixel.
int ScreenRound(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

bool SameImages(const TitleButtonSpec& a, const TitleButtonSpec& b) {
  return a.normal == b.normal && a.rollover == b.rollover && a.pressed == b.pressed && a.inactive == b.inactive;
}

// A change made while the run loop does not tick (the start-up script's
// set-up of the title) shows at the next frame due at the loop's pace.
void RedrawSoon() {
  RebuildSystemUiSprites();
  KeepAliveAtFramePace(false);
}

}  // namespace

TitleState& GetTitleState() {
  return HostState().title;
}

void RebuildTitleIfShowing() {
  if (GetTitleState().showing) RebuildSystemUiSprites();
}

void ClearTitle() {
  // The plate and label textures go first, because the reset below wipes the ids needed to release
  // them.
  DropTitleHintPlate(true);
  ReleaseTitleLabelTextures();
  // The hints and their style outlive a clear.
  TitleState& t = GetTitleState();
  std::map<std::string, std::string> hints = std::move(t.hints);
  const TitleHintStyle style = t.hintStyle;
  const std::int32_t fade_in = t.fadeInMs, fade_out = t.fadeOutMs;
  const bool skip_wait = t.skipWait;
  // Resets everything not saved above, including the menu bar, a pending cover, the rebuild hold
  // and the hide count.
  t = TitleState{};
  t.skipWait = skip_wait;
  ResumeHeldParticles();
  t.hints = std::move(hints);
  t.hintStyle = style;
  // The render core still holds the times SetTitleFade gave it, so the title's copies have to
  // survive the reset to agree with it.
  t.fadeInMs = fade_in;
  t.fadeOutMs = fade_out;
  // Only the textures of the UI image cache go: background layers,
  // characters, event CGs and effects keep theirs, which a release of every
  // texture would void (and ids handed out again would then show other
  // pictures). Script screens hold ids of the cache and load them again.
  ClearUiTextureCache();
  ForgetScreenUiTextures();
}

bool TitleSetBackground(const std::string& path) {
  TitleState& t = GetTitleState();
  // Ends a running cross-fade; otherwise the next composition would still draw the earlier picture
  // beneath this one.
  t.previousBackground = 0;
  t.crossFadeMs = 0;
  t.crossFadeStartMs = 0;
  t.background = path;
  // The old picture stays in the UI image cache.
  t.backgroundTexture = t.backgroundWidth = t.backgroundHeight = 0;
  // An empty path has already cleared the background by now, so false does not mean that nothing
  // changed. ShowTitle refuses until a new name is set.
  if (path.empty()) return false;
  if (t.showing) RebuildSystemUiSprites();
  return true;
}

void TitleSetOverlay(const std::string& path) {
  TitleState& t = GetTitleState();
  t.overlay = path;
  // With the id at 0, AppendTitleBackground leaves the overlay out until its texture is loaded.
  t.overlayTexture = t.overlayWidth = t.overlayHeight = 0;
  if (t.showing) RebuildSystemUiSprites();
}

bool TitleAddButton(const TitleButtonSpec& spec) {
  if (spec.actionId.empty()) return false;
  // Each added button restarts the 400 ms of a running hold, so a long list of buttons stays
  // hidden as long as no gap between two of them exceeds that time.
  RefreshTitleHoldOff();
  TitleState& t = GetTitleState();
  int index = -1;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    if (t.buttons[i].actionId == spec.actionId) index = static_cast<int>(i);
  }
  if (index < 0) {
    // A new button takes the caller's enabled and front values; only a button that already exists
    // keeps its own.
    t.buttons.push_back(spec);
    index = static_cast<int>(t.buttons.size() - 1);
    LoadButtonTextures(index, true);
  } else {
    // Its place, pictures and size change; whether it is enabled and the
    // layer a script brought it to stay.
    TitleButtonSpec& b = t.buttons[static_cast<std::size_t>(index)];
    // Compared before the assignment below overwrites the old names. A mere move or resize keeps
    // the loaded textures.
    const bool reload = !SameImages(b, spec);
    const bool enabled = b.enabled, front = b.front;
    b = spec;
    b.enabled = enabled;
    b.front = front;
    if (reload) LoadButtonTextures(index, true);
  }
  if (t.showing) RebuildSystemUiSprites();
  return true;
}

void TitleHide() {
  TitleState& t = GetTitleState();
  // A second hide stops here, so it neither restarts the fade-out nor raises the hide count.
  if (!t.showing) return;
  ResumeHeldParticles();
  // Only the pointer action in progress ends; the drop targets, draggable ids and followers stay
  // for the next show.
  t.drag.dragging = false;
  t.drag.source = -1;
  ClearTitleHeldItem();
  t.drag.glideVisible = false;
  t.drag.glide.clear();
  t.drag.trail.clear();
  t.scrollDrag.active = false;
  ++t.hideCount;
  DebugOut("[Title] Hide() called\n");
  // An auto-hidden menu bar would slide in under a pointer resting at the
  // top while the title fades; it stays away for a second.
  if (MainWindow* window = GetMainWindow();
      window != nullptr && AsciiToLower(window->menu_state().default_mode) == "dynamic") {
    window->SendPrivateMessage(MainWindowMessage::kMenuBarHold, 1000);
  }
  t.fadeOutStartMs = HostClockMs();
  t.showing = false;
  CancelTitleCursorWarp();
  // Hover and press end with the title; the keyboard's choice stays, so the
  // title shows again with the button the player last chose by key.
  t.hoverIndex = t.pressedIndex = -1;
  // With a fade-out the title's last picture is held and fades out over
  // what comes next; without one the scene simply takes its place.
  if (t.fadeOutMs > 0) {
    ComposedFrameTarget& target = GetComposedFrameTarget();
    target.SetSystemUiVisible(false);
    target.ClearSystemUiSprites();
  }
  RebuildSystemUiSprites();
}

// The query also clears the mark once the time is over or the fade-out time is 0. With a fade of
// 300 ms begun at 1000 it answers true at 1299, and at 1300 it answers false and forgets the
// start.
bool IsTitleFadeOutActive() {
  TitleState& t = GetTitleState();
  if (t.fadeOutMs > 0 && t.fadeOutStartMs > 0 && HostClockMs() - t.fadeOutStartMs < t.fadeOutMs) return true;
  t.fadeOutStartMs = 0;
  return false;
}

bool LoadButtonTextures(int index, bool load_if_missing) {
  TitleState& t = GetTitleState();
  if (index < 0 || index >= static_cast<int>(t.buttons.size())) return false;
  // Keeps the texture table as long as the button list, since both share one index; entries added
  // here start with id 0 and are not drawn.
  if (t.textures.size() != t.buttons.size()) t.textures.resize(t.buttons.size());
  const TitleButtonSpec& b = t.buttons[static_cast<std::size_t>(index)];
  const HostTexture normal = GetUiTexture(b.normal, load_if_missing);
  // Without its normal picture the button's entry stays as it was, so textures loaded earlier
  // remain in use.
  if (normal.id == 0) return false;
  TitleButtonTextures& e = t.textures[static_cast<std::size_t>(index)];
  e.normal = normal.id;
  e.width = normal.width;
  e.height = normal.height;
  // The other states may end up without a texture; the button pass then falls back to the normal
  // one. The size comes from the normal picture alone.
  e.rollover = GetUiTexture(b.rollover, load_if_missing).id;
  e.pressed = GetUiTexture(b.pressed, load_if_missing).id;
  e.inactive = GetUiTexture(b.inactive, load_if_missing).id;
  return true;
}

// Lights the segments up to and including `value`: with prefix "vol", value 2 and count 5, vol0 to
// vol2 take the "_on_" pictures and vol3 and vol4 the "_off_" ones. A value of -1 turns them all
// off.
bool SetTitleSegmentBar(const std::string& prefix, int value, const std::string& seg_base, int count) {
  if (prefix.empty() || seg_base.empty() || count <= 0) return false;
  TitleState& t = GetTitleState();
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    const std::string id = prefix + std::to_string(i);
    const std::string set = seg_base + (i <= value ? "_on_" : "_off_");
    for (std::size_t b = 0; b < t.buttons.size(); ++b) {
      TitleButtonSpec& spec = t.buttons[b];
      // The normal picture's name stands for all four, so a segment already in the right state
      // costs no load, and a call that changes nothing causes no redraw.
      if (spec.actionId != id || spec.normal == set + "normal") continue;
      spec.normal = set + "normal";
      spec.rollover = set + "rollover";
      spec.pressed = set + "pressed";
      spec.inactive = set + "inactive";
      LoadButtonTextures(static_cast<int>(b), true);
      changed = true;
    }
  }
  if (changed) RedrawSoon();
  return changed;
}

bool SetTitleButtonEnabled(const std::string& action_id, bool enabled) {
  bool changed = false;
  for (TitleButtonSpec& b : GetTitleState().buttons) {
    if (b.actionId == action_id && b.enabled != enabled) {
      b.enabled = enabled;
      changed = true;
    }
  }
  if (changed) RedrawSoon();
  return changed;
}

bool SetTitleButtonImages(const std::string& id, const std::string& normal, const std::string& hover,
                          const std::string& pressed, const std::string& disabled) {
  if (id.empty()) return false;
  TitleState& t = GetTitleState();
  std::vector<int> matched;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    TitleButtonSpec& b = t.buttons[i];
    if (b.actionId != id) continue;
    b.normal = normal;
    b.rollover = hover;
    b.pressed = pressed;
    b.inactive = disabled;
    matched.push_back(static_cast<int>(i));
  }
  if (matched.empty()) return false;
  // Runs once after every matching button has its new names, since it reloads by id. Its result is
  // not passed on: true from this method means a button matched, not that its pictures loaded.
  ReloadTitleButtonTextures(id);
  RedrawSoon();
  return true;
}

// The player's animation setting is read at this call only; a later change of the setting takes
// effect with the next call. TitleHide and IsTitleFadeOutActive use the title's copy of the times,
// so both copies are set together.
void SetTitleFade(int fade_in_ms, int fade_out_ms) {
  TitleState& t = GetTitleState();
  const bool animate = UserConfig::Instance().sysAnim;
  t.fadeInMs = animate ? std::max(fade_in_ms, 0) : 0;
  t.fadeOutMs = animate ? std::max(fade_out_ms, 0) : 0;
  GetRenderCore().SetSystemUiFadeInMs(t.fadeInMs);
  GetRenderCore().SetSystemUiFadeOutMs(t.fadeOutMs);
}

void SetTitleFadeEasing(int fade_in, int fade_out) { GetRenderCore().SetSystemUiFadeEasing(fade_in, fade_out); }

bool ShowTitle() {
  TitleState& t = GetTitleState();
  if (t.background.empty() || !HostHasMainWindow()) return false;
  // The hold has to end before the rebuild below, or the title would not be laid out in it.
  EndTitleHoldOff();
  // Tested before `showing` is set, so showing an already visible title does not hold the
  // particles a second time.
  if (!t.showing && t.coversScene) HoldParticlesForTitle();
  t.showing = true;
  // The title is shown in a neutral view: no blend, camera, tint or quake
  // the story left behind.
  GetHostScreen().blendMode = 0;
  GetCameraTween() = CameraTween{};
  ColorAdjustTo(0.0, 1.0, 1.0, 0.0, 0);
  StartCameraShake(0, 0.0f, 0, 0);
  TickAnimations(0.0);
  // Restarts the buttons' slide-in, which AppendTitleButtonPass times from here, even when the
  // title was already showing.
  t.showStartMs = HostClockMs();
  DebugOut("[Title] Show() called\n");
  DiagLog::Write("[Title] Show() 開始\n");
  t.hoverIndex = t.pressedIndex = -1;
  t.fadeOutStartMs = 0;
  const auto begin = std::chrono::steady_clock::now();
  // A budget this large loads all the title's missing pictures now instead of spreading them over
  // later passes, so the first composition does not show buttons popping in.
  EnsureTitleTexturesLoaded(9999);
  const auto loaded = std::chrono::steady_clock::now();
  RebuildSystemUiSprites();
  // A cover taken before the rebuild fades out over the new title.
  if (t.coverPending) {
    t.coverPending = false;
    GetComposedFrameTarget().StartCoverFade();
  }
  const auto built = std::chrono::steady_clock::now();
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  DiagLog::Write("[Title] Show() 内訳: テクスチャ" +
                 std::to_string(duration_cast<milliseconds>(loaded - begin).count()) + "ms スプライト構築" +
                 std::to_string(duration_cast<milliseconds>(built - loaded).count()) + "ms (ボタン" +
                 std::to_string(t.buttons.size()) + "個)\n");
  return true;
}

// Each button waits its index times the stagger, then slides in on an ease-out cubic. With stagger
// 50, duration 300 and offset -40, button 2 starts at 100 ms; at 250 ms u is 0.5, so opacity is
// 0.875 and the offset -5. From 400 ms on it stands in place at full opacity.
TitleButtonLook TitleButtonAnimation(int index, double elapsed_ms) {
  const TitleState& t = GetTitleState();
  TitleButtonLook look;
  // An offset of 0 turns off the fade as well as the slide.
  if (t.animDurationMs < 1 || t.animOffsetX == 0) return look;
  const double s = static_cast<double>(t.animStaggerMs) * index;
  if (elapsed_ms < s) {
    look.opacity = 0.0f;
    look.offsetX = static_cast<float>(t.animOffsetX);
  } else if (elapsed_ms < s + t.animDurationMs) {
    const double u = 1.0 - (elapsed_ms - s) / t.animDurationMs;
    look.opacity = static_cast<float>(1.0 - u * u * u);
    look.offsetX = (1.0f - look.opacity) * static_cast<float>(t.animOffsetX);
  }
  return look;
}

void AppendTitleBackground(float origin_x, float origin_y, float scale, std::vector<SystemUiSprite>* out) {
  TitleState& t = GetTitleState();
  const HostTexture bg{t.backgroundTexture, t.backgroundWidth, t.backgroundHeight};
  // Without a loaded background the overlay is not drawn either.
  if (bg.id == 0) return;
  SystemUiSprite s;
  s.x = ScreenRound(origin_x);
  s.y = ScreenRound(origin_y);
  // The background fills the 1280x720 design area whatever the picture's own size.
  s.width = ScreenRound(1280.0f * scale);
  s.height = ScreenRound(720.0f * scale);
  // A running cross-fade draws the previous background under the new one.
  if (t.crossFadeMs > 0) {
    s.opacity = TitleCrossFadeOpacity(HostClockMs() - t.crossFadeStartMs, t.crossFadeMs);
    // The cross-fade is ended here, by the composition that finds it complete.
    if (s.opacity >= 1.0f) {
      t.crossFadeMs = 0;
      t.previousBackground = 0;
    } else if (t.previousBackground > 0 && t.previousBackground != bg.id) {
      SystemUiSprite previous = s;
      previous.textureId = t.previousBackground;
      // The old picture stays opaque beneath the new one, so at opacity 0.25 the result is a
      // quarter new and three quarters old, and the scene behind never shows through.
      previous.opacity = 1.0f;
      out->push_back(previous);
    }
  }
  s.textureId = bg.id;
  out->push_back(s);
  if (t.overlayTexture != 0) {
    s.textureId = t.overlayTexture;
    // The sprite still carries the cross-fade's opacity; the overlay does not take part in the
    // fade.
    s.opacity = 1.0f;
    out->push_back(s);
  }
}

// Called once for each layer. A pass rewrites only the hit rectangles of its own layer, so both
// are needed to bring the whole table up to date.
void AppendTitleButtonPass(bool front, float origin_x, float origin_y, float scale,
                           std::vector<SystemUiSprite>* out) {
  TitleState& t = GetTitleState();
  t.hitRects.resize(t.buttons.size());
  t.originX = origin_x;
  t.originY = origin_y;
  t.scale = scale;
  const double elapsed = HostClockMs() - t.showStartMs;
  for (std::size_t i = 0; i < t.buttons.size(); ++i) {
    const TitleButtonSpec& b = t.buttons[i];
    if (b.front != front) continue;
    // Emptied before the checks below, so a button that is skipped cannot be hit where it used to
    // be.
    t.hitRects[i] = TitleRect{};
    if (i >= t.textures.size()) continue;
    const TitleButtonTextures& e = t.textures[i];
    if (e.normal == 0 || e.width <= 0 || e.height <= 0 || IsTitleElementHiddenByGlide(b.actionId)) continue;
    std::int32_t texture = e.normal;
    const int index = static_cast<int>(i);
    // A free-move button's ghost is drawn at its depth instead.
    if (IsTitleButtonDragged(index) && AppendTitleDragSprites(true, out)) continue;
    // The order sets the priority: dragged, disabled, pressed, then hovered or focused. A disabled
    // button therefore never lights up under the pointer.
    if (IsTitleButtonDragged(index)) {
      texture = e.normal;
    } else if (!b.enabled) {
      if (e.inactive != 0) texture = e.inactive;
    } else if (index == t.pressedIndex && e.pressed != 0) {
      texture = e.pressed;
    } else if ((index == t.hoverIndex || index == t.focusIndex) && e.rollover != 0) {
      texture = e.rollover;
    }
    const TitleButtonLook look = TitleButtonAnimation(index, elapsed);
    SystemUiSprite s;
    s.textureId = texture;
    // Origin and position are rounded apart, so a button keeps its distance to the background's
    // corner wherever the origin falls. Origin 10.4 and position 131.3 give 10 + 131 = 141, where
    // rounding the sum would give 142.
    s.x = ScreenRound(origin_x) + ScreenRound((static_cast<float>(b.x) + look.offsetX) * scale);
    s.y = ScreenRound(origin_y) + ScreenRound(static_cast<float>(b.y) * scale);
    s.width = ScreenRound(scale * static_cast<float>(b.w > 0 ? b.w : e.width));
    s.height = ScreenRound(scale * static_cast<float>(b.h > 0 ? b.h : e.height));
    s.opacity = look.opacity;
    // Taken from the finished sprite, so the hit area follows the button while it slides in.
    t.hitRects[i] = TitleRect{s.x, s.y, s.x + s.width, s.y + s.height};
    out->push_back(s);
  }
}

MenuBarState& GetMenuBarState() { return GetTitleState().menuBar; }

int ParseMenuBarWord(const std::string& text, bool filter) {
  const std::string lower = AsciiToLower(text);
  static constexpr const char* kScopes[] = {"scenario", "system", "both"};
  static constexpr const char* kFilters[] = {"all", "logo", "title"};
  for (int i = 0; i < 3; ++i) {
    if (lower == (filter ? kFilters[i] : kScopes[i])) return i;
  }
  // Text that is neither a known word nor a number gives 0, the same as "scenario" or "all".
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void SetMenuBarSystemTag(int tag) {
  MenuBarState& m = GetMenuBarState();
  // Stored even when the mode ignores it.
  m.systemTag = tag;
  if (m.mode == 0 || m.mode == 1) return;
  // A filter of 6 lets tag 2 through (6 & 2 is 2) and refuses tag 1; a tag of 0 passes only a
  // filter of 0.
  m.allowed = m.systemFilter == 0 || (m.systemFilter & tag) != 0;
  SetMenuBarActiveFlag(m.allowed);
}

void SetMenuBarActiveFlag(bool on) {
  MenuBarLook& look = GetMenuBarLook();
  look.active = on;
  if (!on) {
    MenuBarState& m = GetMenuBarState();
    m.slide = 0;
    m.slideDirection = 0;
    look.hovered = look.pressed = -1;
  }
  RebuildSystemUiSprites();
}

// Starts from the bar's present position, so turning round halfway does not make it jump. Every
// call before the bar is fully in restarts the slide's clock from there.
void ShowMenuBarSlide() {
  MenuBarState& m = GetMenuBarState();
  if (m.slide >= 1.0f) return;
  m.slideDirection = 1;
  m.slideStartTick = HostClockMs();
  m.slideStartValue = m.slide;
}

void HideMenuBarSlide() {
  MenuBarState& m = GetMenuBarState();
  if (m.slide <= 0.0f) return;
  m.slideDirection = -1;
  m.slideStartValue = m.slide;
  m.slideStartTick = HostClockMs();
}

// The four images are normal, rollover, active and inactive, the slot order RebuildMenuBar reads.
// Ids are not compared, so adding the same id twice gives two buttons.
void MenuBarAddButton(const std::string& action_id, int x, int y, const std::string (&images)[4]) {
  MenuBarButton button;
  button.actionId = action_id;
  button.x = x;
  button.y = y;
  for (int i = 0; i < 4; ++i) button.images[i] = images[i];
  GetMenuBarLook().buttons.push_back(std::move(button));
}

void ReloadMenuBarTextures(MenuBarTexturesWere why) {
  MenuBarLook& m = GetMenuBarLook();
  auto drop = [why](std::int32_t* id) {
    if (why == MenuBarTexturesWere::kStale) ReleaseHostTexture(id);
    *id = 0;
  };
  drop(&m.background);
  drop(&m.logo);
  for (MenuBarButton& b : m.buttons) {
    for (std::int32_t* id : {&b.normal, &b.rollover, &b.active, &b.inactive}) drop(id);
    // A size of 0 lets RebuildMenuBar take the size anew; otherwise the new picture would be
    // stretched to the old one's dimensions.
    b.width = b.height = 0;
  }
  if (m.applied) RebuildMenuBar();
  // Needed even after RebuildMenuBar, which recomposes only when a picture arrived: the sprites
  // must stop using the dropped ids in any case.
  RebuildSystemUiSprites();
}

bool RebuildMenuBar() {
  MenuBarLook& m = GetMenuBarLook();
  bool changed = false;
  // True means a texture was loaded just now. One that is already there also answers false, which
  // is why the background's failure message below checks the id as well.
  auto load = [&changed](const std::string& name, std::int32_t* id, int* width, int* height) {
    if (*id != 0 || name.empty()) return false;
    HostTexture texture;
    if (!LoadUiImageTexture(name, &texture)) return false;
    *id = texture.id;
    if (width != nullptr) *width = texture.width;
    if (height != nullptr) *height = texture.height;
    changed = true;
    return true;
  };
  if (!load(m.backgroundPath, &m.background, &m.backgroundWidth, &m.backgroundHeight) && m.background == 0 &&
      !m.backgroundPath.empty()) {
    DebugOut("[MenuBar] bg load failed: " + m.backgroundPath + "\n");
  }
  load(m.logoPath, &m.logo, &m.logoWidth, &m.logoHeight);
  // Button pictures arrive two per call (the frame tick calls again), so a
  // bar of many buttons never stalls one frame; the normal pictures first,
  // since a button without one is not drawn at all.
  int budget = 2;
  auto button_image = [&](MenuBarButton& b, int slot, std::int32_t* id) {
    if (budget == 0 || *id != 0 || b.images[slot].empty()) return;
    const bool first = b.width == 0 && b.height == 0;
    // Only a successful load uses up the budget, so a broken picture does not hold back the ones
    // after it. With five buttons of four pictures, the first two calls bring four normal pictures
    // and the third brings the last normal one and the first rollover.
    if (load(b.images[slot], id, first ? &b.width : nullptr, first ? &b.height : nullptr)) --budget;
  };
  for (MenuBarButton& b : m.buttons) button_image(b, 0, &b.normal);
  for (MenuBarButton& b : m.buttons) {
    button_image(b, 1, &b.rollover);
    button_image(b, 2, &b.active);
    button_image(b, 3, &b.inactive);
  }
  if (changed) RebuildSystemUiSprites();
  return m.background != 0;
}

void CancelTitleCursorWarp() {
  CursorWarpRequest& r = GetCursorWarpRequest();
  // A request with a choice index of 0 or more aims at a choice button and stays pending.
  if (r.choiceIndex < 0) r.pending = false;
}

// Rounds the way AppendTitleBackground does, so a cover of this rectangle matches the drawn
// background to the pixel. Before any composition it is 0, 0, 1280, 720.
TitleRect TitleBackgroundRect() {
  const TitleState& t = GetTitleState();
  const int x = ScreenRound(t.originX), y = ScreenRound(t.originY);
  return TitleRect{x, y, x + ScreenRound(1280.0f * t.scale), y + ScreenRound(720.0f * t.scale)};
}

void BeginTitleCoverTransition(bool background_only) {
  BeginTitleHoldOff();
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (background_only) {
    DebugOut("[Title] BeginCoverTransitionBackgroundOnly() called\n");
    const TitleRect r = TitleBackgroundRect();
    target.BeginCoverMatching(r.left, r.top, r.right - r.left, r.bottom - r.top);
  } else {
    DebugOut("[Title] BeginCoverTransition() called\n");
    target.BeginCover();
  }
  // Picked up by the next ShowTitle, which starts the cover's fade after its rebuild.
  GetTitleState().coverPending = true;
}

void BeginTitleHoldOff() {
  const std::uint32_t now = TickCount();
  GetTitleState().rebuildHoldTick = now == 0 ? 1 : now;
}

void EndTitleHoldOff() { GetTitleState().rebuildHoldTick = 0; }

// Extends a running hold but never starts one, so adding a button outside a rebuild does not hide
// the title.
void RefreshTitleHoldOff() {
  if (GetTitleState().rebuildHoldTick != 0) BeginTitleHoldOff();
}

bool TitleHoldOffActive() {
  std::uint32_t& mark = GetTitleState().rebuildHoldTick;
  if (mark == 0) return false;
  // Unsigned subtraction stays right across the wrap: a mark of 0xFFFFFF00 and a tick of 0x64 give
  // an age of 356 ms, so the hold still runs.
  if (TickCount() - mark <= 400u) return true;
  // Clearing the expired mark keeps a button added later from reviving the hold through
  // RefreshTitleHoldOff.
  mark = 0;
  return false;
}

}  // namespace torvex
