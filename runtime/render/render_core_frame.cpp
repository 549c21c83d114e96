// RenderCore: composing and drawing the frame, presenting with pacing and
// vertical-sync rules, swap-chain resizing, device-loss recovery and GPU
// reselection.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/render_core.h"
#include "runtime/render/render_pipeline.h"

namespace torvex {
namespace {

// Present matches its result against these: an invalid call leads to new buffers and a reset to
// device recovery, while the hung code is looked for in the device-removed reason.
constexpr GpuResult kDxgiInvalidCall = static_cast<GpuResult>(0x887A0001u);
constexpr GpuResult kDxgiDeviceHung = static_cast<GpuResult>(0x887A0006u);
constexpr GpuResult kDxgiDeviceReset = static_cast<GpuResult>(0x887A0007u);
constexpr std::uint32_t kPresentAllowTearing = 0x200;

// Each flag lets DrawFrame print one debug line for the life of the process; a device recovery
// does not rearm them.
bool g_logged_backbuffer = false;
bool g_logged_overlay = false;
bool g_logged_visible = false;
bool g_logged_first_quad = false;

// A command entry needs no texture: DrawFrame adds it before any id lookup, so a sprite with a
// command is kept whatever its textureId is.
ScalerSprite CommandQuad(const SystemUiSprite& s) {
  ScalerSprite q;
  q.command = s.command;
  q.commandArg = s.commandArg;
  q.opacity = 1;
  q.sampler = -1;
  q.colorScale = 1;
  return q;
}

// What shows of the quad's texture (texels outside have alpha 0).
void SetShownTexels(const GpuRect& shown, ScalerSprite* q) {
  q->shownKnown = 1;
  q->shownLeft = shown.left;
  q->shownTop = shown.top;
  q->shownRight = shown.right;
  q->shownBottom = shown.bottom;
}

// The quad of one system-UI sprite: texture, rectangle, blend, colour
// adjustment and scale, clip, rotation, sampler and mask.
ScalerSprite SpriteQuad(const SystemUiSprite& s, GpuTexture* texture, bool skip_color_vision, bool opaque,
                        bool one_colour, const GpuRect* shown, GpuTexture* mask) {
  // Opacity, offsets, rule image and edges are not set here; DrawFrame fills them in for the lists
  // that use them. The texture pointers are bare, so the caller must hold references until the GPU
  // has finished, which m_frame_refs does.
  ScalerSprite q;
  if (shown) SetShownTexels(*shown, &q);
  q.texture = texture;
  q.opaqueTexture = opaque ? 1 : 0;
  q.oneColourTexture = one_colour ? 1 : 0;
  q.x = s.x;
  q.y = s.y;
  q.width = s.width;
  q.height = s.height;
  q.alphaBlend = 1;
  q.blend = s.blendMode;
  q.colorAdjust = s.colorAdjust;
  q.colorScale = s.colorScale;
  q.clipLeft = s.clipLeft;
  q.clipTop = s.clipTop;
  q.clipRight = s.clipRight;
  q.clipBottom = s.clipBottom;
  q.rotation = s.rotation;
  q.sampler = s.samplerMode;
  q.skipColorVision = skip_color_vision;
  // The mask takes the texture2 slot. A rule image wants the same slot, so DrawFrame adds one only
  // when this left texture2 empty.
  if (mask != nullptr) {
    q.texture2 = mask;
    q.maskMode = s.maskMode;
    std::copy(s.mask, s.mask + 6, q.mask);
  }
  return q;
}

// Copies the quads over and then empties the source, so a second call with the same source adds
// nothing. DrawFrame relies on that for the sprites above the overlay, which may already have been
// joined before the overlay was added.
void AppendList(std::vector<ScalerSprite>* to, std::vector<ScalerSprite>* from) {
  if (from->empty()) return;
  if (to->empty()) (*from)[0].clearFirst = 1;
  to->insert(to->end(), from->begin(), from->end());
  from->clear();
}

}  // namespace

// Writes *seconds only on success. "2.5" gives 2.5, while ".", "1.2.3", "1e3", "-1" and "0" are
// refused. Present passes at most 16 characters of the variable, so a longer text arrives as 16
// and is refused here instead of being cut to a different number.
bool ParseSimulatedLossSeconds(std::string_view text, double* seconds) {
  if (text.empty() || text.size() > 15) return false;
  // Plain decimal only: no sign, exponent, hex, "inf" or "nan".
  bool digit = false;
  int dots = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.') {
      ++dots;
    } else {
      return false;
    }
  }
  if (!digit || dots > 1) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // The whole text must be consumed, and zero is refused because Present takes 0 seconds to mean
  // that no loss is simulated.
  if (ec != std::errc() || end != text.data() + text.size() || !(value > 0)) return false;
  *seconds = value;
  return true;
}

// ---------------------------------------------------------------------------
// Render settings and pacing

RenderSettings& RenderSettings::Get() {
  // Built on the first call, with initialisation that C++ makes thread-safe. All callers share
  // this one object, so a setting changed through one RenderCore holds for the whole process.
  static RenderSettings settings;
  return settings;
}

RenderGpuPreference RenderSettings::GetGpuPreference() {
  // Returned by value under the lock, so the mode and the name belong to the same call of
  // SetGpuPreference.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_gpu;
}

void RenderSettings::SetGpuPreference(int mode, const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A mode outside 0 to 3 becomes 0, so 7 is stored as 0. The running device is not touched;
  // RecoverDeviceLost reads the preference when it builds a new one.
  m_gpu.gpuMode = (mode >= 0 && mode <= 3) ? mode : 0;
  m_gpu.gpuName = name;
}

// Sleeps to half a millisecond before the deadline and spins the rest; a
// frame more than one period late restarts the cadence.
void RenderSettings::PaceFrame() {
  // The clamp also guards the division below, since a rate of 0 would divide by zero. At 60 fps
  // the period is 16666 microseconds.
  const int fps = std::clamp(targetFps.load(), 1, 1000);
  const std::int64_t period = 1000000 / fps;
  using clock = std::chrono::steady_clock;
  auto now_us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(clock::now().time_since_epoch()).count();
  };
  const std::int64_t now = now_us();
  // A deadline of 0 means that no cadence is running. With a period of 16666 and a deadline of
  // 100000, a call at 110000 is late but within one period, so it returns without waiting and
  // keeps the cadence; a call at 120000 starts a new one.
  if (m_next_deadline_us == 0 || now > m_next_deadline_us + period) {
    m_next_deadline_us = now + period;
    return;
  }
  const std::int64_t target = m_next_deadline_us;
  // The next deadline counts from the old deadline, not from the time of waking, so small wake-up
  // errors do not add up over many frames.
  m_next_deadline_us = target + period;
  // With a target of 100000 and a call at 90000 this sleeps 9500 microseconds and leaves the last
  // 500 to the loop below, because a sleep may end later than asked.
  if (target - now > 500) std::this_thread::sleep_for(std::chrono::microseconds(target - now - 500));
  while (now_us() < target) std::this_thread::yield();
}

void RenderCore::SetGpuPreference(int mode, const std::string& name) {
  RenderSettings::Get().SetGpuPreference(mode, name);
}

void RenderCore::SetVsyncEnabled(bool on) {
  // The exchange hands back the old value in the same step, so the change is logged once and a
  // repeated call with the same value stays silent. Present reads the flag afresh for each frame,
  // so nothing else has to be told.
  const std::uint8_t old = RenderSettings::Get().vsync.exchange(on ? 1 : 0);
  if (old != (on ? 1 : 0)) {
    DiagLog::Writef("[垂直同期] %s\n", on ? "入（画面の周期に合わせる）" : "切（FPS の上限だけで待つ）");
  }
}

bool RenderCore::IsVsyncEnabled() const { return RenderSettings::Get().vsync.load() != 0; }

void RenderCore::SetTargetFps(int fps) { RenderSettings::Get().targetFps.store(std::clamp(fps, 1, 1000)); }

void RenderCore::SetPresentOverrideForTest(PresentOverride fn) {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // The override stands in for the chain's Present and also keeps the present mode from being
  // switched afterwards. It runs with m_main_mutex held, so it must not call a method of this core
  // that takes that lock.
  m_present_override = std::move(fn);
}

bool RenderCore::IsDeviceLostPending() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // Stays set from the first lost Present, through failed recoveries, until a recovery or a later
  // Present succeeds.
  return m_lost_pending != 0;
}

bool RenderCore::IsWarpRequestedForNextRecovery() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // Set when a recovery without WARP has failed, and cleared by the next Present that succeeds.
  return m_warp_next != 0;
}

std::vector<ScalerSprite> RenderCore::LastFrameListForTest() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // A copy made under the lock. Its quads hold bare texture pointers and no reference that would
  // keep those textures alive.
  return m_last_list;
}

// ---------------------------------------------------------------------------
// Window queries

bool RenderCore::WindowGone() const { return m_window_handle && !IsWindowHandle(m_window_handle); }

bool RenderCore::WindowCoversMonitor() const { return m_window && !WindowGone() && m_window->IsFullScreen(); }

void RenderCore::ClientSize(std::uint32_t* width, std::uint32_t* height) const {
  // Gives 0x0 when there is no window or it is gone. Callers take a zero side as a sign to leave
  // the buffers alone.
  int w = 0, h = 0;
  if (m_window && !WindowGone()) m_window->GetClientSize(&w, &h);
  *width = static_cast<std::uint32_t>(std::max(w, 0));
  *height = static_cast<std::uint32_t>(std::max(h, 0));
}

// ---------------------------------------------------------------------------
// Drawing

void RenderCore::DrawList(std::vector<ScalerSprite>& list) {
  if (list.empty()) {
    // Nothing of the picture survived (all ids dead): a black frame, not the old one.
    ScalerSprite black;
    black.clearFirst = 1;
    black.sampler = -1;
    list.push_back(black);
  }
  // The layers must join the list before it is compared and stored, or a change in a layer alone
  // would not show up as damage.
  AppendScreenLayers(&list);
  if (m_scaler) {
    // Call this once per frame: besides comparing, it uses up the list of rewritten textures and
    // the overlay's written flags, so a second call would miss those changes.
    const FrameDamage damage = FrameChangeLocked(list);
    // Nothing that shows changed: the shown frame stays (a real frame still
    // comes once a second).
    const bool may_skip = m_skip_unchanged && m_shown_valid && NowMs() - m_shown_ms < kStillRefreshMs;
    m_scaler->DrawSprites(list.data(), static_cast<int>(list.size()), &damage, may_skip);
    // Damage adds up over the frames that were submitted but not yet shown. If a Present fails,
    // the next one still names the earlier regions along with its own.
    if (m_scaler->LastCall().submitted) m_unshown.Add(m_scaler->LastCall().changed);
    if (m_scaler->LastCall().unchanged) {
      // The picture matches the shown one, so the shown serial moves up to this frame's and
      // FrameIsCurrentLocked can stop the next frame before it is composed. m_shown_ms stays as it
      // was, so the timed refresh still comes due. Nothing was submitted, so the references can go
      // without a fence.
      m_frame_skipped = true;
      m_shown_serial = m_drawn_serial;
      m_frame_refs.clear();
      m_last_list = list;
      return;
    }
  }
  m_frame_drawn = m_scaler && m_scaler->LastCall().submitted;
  m_frame_partial = m_scaler && m_scaler->LastCall().partial;
  m_drawn_list_valid = m_frame_drawn;
  // The references are kept beside the list because it is compared by texture pointer: while they
  // live, no new texture can take an old address and pass for it. They are copied here, before
  // m_frame_refs is moved away below.
  if (m_frame_drawn) {
    m_drawn_list = list;
    m_drawn_refs = m_frame_refs;
    if (m_overlay.texture) m_drawn_refs.push_back(m_overlay.texture);
  } else if (m_scaler) {
    // With no frame submitted there is no list to compare the next one with, so the scaler drops
    // its earlier frames too.
    m_scaler->ForgetFrames();
  }
  if (!m_frame_refs.empty()) {
    // The GPU may still read these textures after this call returns. They are held until the fence
    // signalled behind the work has passed; if no fence could be signalled (0), waiting for the
    // GPU here takes its place.
    const std::uint64_t fence = m_device ? m_device->SignalFence() : 0;
    if (fence != 0) {
      m_in_flight.push_back(InFlight{std::move(m_frame_refs), fence});
    } else if (m_device) {
      m_device->WaitForGpu();
    }
    m_frame_refs.clear();
  }
  m_last_list = list;
}

FrameDamage RenderCore::FrameChangeLocked(const std::vector<ScalerSprite>& list) {
  GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
  std::vector<const GpuTexture*> rewritten;
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    // Swapping under the texture mutex takes the whole list and leaves it empty in one step, so a
    // texture noted later by another thread counts for the next frame.
    rewritten.swap(m_rewritten);
    // Their owners draw into these at any time.
    for (const TextureEntry& e : m_textures) {
      if (e.external && e.resource) rewritten.push_back(e.resource.get());
    }
  }
  // The overlay's texture takes new pictures in place: what was written of
  // it since the last frame changed, all of it or a part.
  const bool overlay_all = m_overlay.writtenAll != 0;
  const bool overlay_part = m_overlay.writtenPart != 0;
  // Cleared before the early return as well, because a frame with no comparable predecessor does
  // not need the detail.
  m_overlay.writtenAll = m_overlay.writtenPart = 0;
  // Without an earlier list, or a chain to give the size, the default damage goes back and not the
  // empty {false, {}} used below.
  if (!m_drawn_list_valid || !chain) return FrameDamage{};
  FrameDamage overlay_damage{false, {}};
  // A partial write is turned into screen rectangles where that can be done. When
  // OverlayWrittenDamage gives up, the texture counts as rewritten, so every quad that uses it is
  // damaged as a whole.
  if (m_overlay.texture && (overlay_all || (overlay_part && !OverlayWrittenDamage(list, chain->Width(),
                                                                                   chain->Height(), &overlay_damage)))) {
    rewritten.push_back(m_overlay.texture.get());
  }
  FrameDamage damage = CompareQuadLists(m_drawn_list.data(), static_cast<int>(m_drawn_list.size()), list.data(),
                                        static_cast<int>(list.size()), chain->Width(), chain->Height(),
                                        [&](const GpuTexture* t) {
                                          return std::find(rewritten.begin(), rewritten.end(), t) != rewritten.end();
                                        });
  // An overlay quad that did not move compares as equal even though its texels changed, so the
  // written part has to be added separately.
  damage.Add(overlay_damage);
  return damage;
}

bool RenderCore::OverlayWrittenDamage(const std::vector<ScalerSprite>& list, std::uint32_t width,
                                      std::uint32_t height, FrameDamage* damage) const {
  // The caller has checked that the overlay has a texture. The result is false when some use of it
  // cannot be mapped to a rectangle, and true with nothing added when no quad shows it.
  const GpuTexture* texture = m_overlay.texture.get();
  const GpuRect& r = m_overlay.writtenRegion;
  const double tw = static_cast<double>(texture->Width()), th = static_cast<double>(texture->Height());
  for (const ScalerSprite& q : list) {
    // As a second texture its texels steer how another picture is drawn, so the plain stretch
    // worked out below does not describe what changed.
    if (q.texture2 == texture) return false;
    if (q.texture != texture) continue;
    // A plain upright quad only: the picture stretched into its rectangle,
    // or drawn whole at its own size.
    if (q.rotation != 0.0f || q.maskMode != 0 || q.edgeCount != 0 || q.command != 0) return false;
    double x = 0, y = 0, w = 0, h = 0;
    if (q.width > 0 && q.height > 0) {
      x = q.x + static_cast<double>(q.offsetX);
      y = q.y + static_cast<double>(q.offsetY);
      w = q.width;
      h = q.height;
    } else if (texture->Width() == width && texture->Height() == height && q.offsetX == 0.0f && q.offsetY == 0.0f) {
      w = tw;
      h = th;
    } else {
      return false;
    }
    // The scaling filter reads a few texels either side of each pixel.
    const double margin = 3.0 * std::max({w / tw, h / th, 1.0}) + 2.0;
    GpuRect bounds;
    if (!QuadBounds(q, width, height, &bounds)) continue;
    // Example: texels 100 to 110 of a 640x360 texture shown at x=0 as 1280x720. The scale is 2 and
    // the margin 3*2+2=8, so the columns run from 200-8=192 to 220+8=228. Floor and ceil round
    // outwards so that no touched pixel is missed.
    const GpuRect part{static_cast<std::int32_t>(std::floor(x + r.left * w / tw - margin)),
                       static_cast<std::int32_t>(std::floor(y + r.top * h / th - margin)),
                       static_cast<std::int32_t>(std::ceil(x + r.right * w / tw + margin)),
                       static_cast<std::int32_t>(std::ceil(y + r.bottom * h / th + margin))};
    // Cut to the quad's own bounds, because the margin may reach past its edge where this quad
    // draws nothing.
    damage->Add(GpuRect{std::max(part.left, bounds.left), std::max(part.top, bounds.top),
                        std::min(part.right, bounds.right), std::min(part.bottom, bounds.bottom)});
  }
  return true;
}

void RenderCore::NoteBuffersReplaced() {
  // Run with m_main_mutex held after the back buffers are replaced. The new ones hold no earlier
  // frame, so the comparison list, the scaler's frames and the pending damage all start over;
  // keeping any of them would leave parts of the new buffers undrawn.
  NoteFrameChange();
  m_unshown = FrameDamage{};
  m_drawn_list_valid = false;
  if (m_scaler) m_scaler->ForgetFrames();
}

void RenderCore::SetPartialFramesForTest(bool on) {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  m_partial_frames = on;
  if (m_scaler) m_scaler->SetPartialFrames(on);
}

bool RenderCore::OverlayQuad(std::uint32_t now, ScalerSprite* q) {
  // Evaluate first and test the texture afterwards, since an overlay whose timeline has ended is
  // released. The values -1 (delay) and -2 (ended) both become opacity 0 and give no quad. At
  // t=0.5 with a factor of 0.8 the opacity is 0.4. When the result is false, q has not been
  // touched.
  const float t = EvaluateOverlayTimeline(now);
  const float opacity = (t < 0.0f ? 0.0f : t) * m_overlay.opacityFactor;
  if (opacity <= 0.0f || !m_overlay.texture) return false;
  q->texture = m_overlay.texture.get();
  q->oneColourTexture = m_overlay.oneColour;
  if (m_overlay.shownKnown) SetShownTexels(m_overlay.shown, q);
  q->opacity = opacity;
  q->alphaBlend = m_overlay.spriteOption;
  q->sampler = 1;
  // The rectangle counts only when both sides are positive; otherwise the overlay fills the
  // screen.
  if (m_overlay.rectW > 0 && m_overlay.rectH > 0) {
    q->x = m_overlay.rectX;
    q->y = m_overlay.rectY;
    q->width = m_overlay.rectW;
    q->height = m_overlay.rectH;
  } else {
    q->fullScreen = 1;
  }
  return true;
}

void RenderCore::SetSkipUnchangedFrames(bool on) {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  m_skip_unchanged = on;
  // Makes a Present that comes before the next DrawFrame take the full path and not the one that
  // only paces.
  m_frame_skipped = false;
}

bool RenderCore::ShowsExternalTextureLocked() const {
  // Call with m_texture_mutex held. Ids start at 1, so id 5 is entry 4; 0 and ids past the table
  // count as not external. The held picture is searched too, because it may be on screen as a
  // cover or during a fade-out.
  auto external = [&](int id) {
    return id >= 1 && static_cast<std::size_t>(id) <= m_textures.size() &&
           m_textures[static_cast<std::size_t>(id - 1)].external;
  };
  for (const std::vector<SystemUiSprite>* list : {&m_current, &m_held}) {
    for (const SystemUiSprite& s : *list) {
      if (external(s.textureId) || external(s.ruleTextureId) || external(s.maskTextureId)) return true;
    }
  }
  return false;
}

bool RenderCore::FrameIsCurrentLocked(std::uint64_t now_ms) {
  // Needs m_main_mutex. A true result lets DrawFrame return before composing anything, so whatever
  // can alter the picture without raising the change serial must be tested here. The other mutexes
  // are taken one after another, never two of them together.
  if (!m_skip_unchanged || !m_shown_valid || m_lost_pending) return false;
  if (m_change_serial.load(std::memory_order_relaxed) != m_shown_serial) return false;
  // A real frame at least once a second keeps the window's contents fresh.
  if (now_ms - m_shown_ms >= kStillRefreshMs) return false;
  GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
  if (!chain) return false;
  if (m_window) {
    std::uint32_t w = 0, h = 0;
    ClientSize(&w, &h);
    // A window that no longer matches the buffers needs a real DrawFrame, because that is where
    // the resize happens.
    if (w > 0 && h > 0 && (w != chain->Width() || h != chain->Height())) return false;
  }
  // Anything that moves with time.
  if (m_overlay.texture && m_overlay.armed) return false;
  if (m_color_layer.alpha > 0.001f || m_color_layer.fadeInMs > 0) return false;
  {
    std::lock_guard<std::mutex> fade(m_fade_mutex);
    if (m_fade.active) return false;
  }
  {
    std::lock_guard<std::mutex> filter(m_filter_mutex);
    for (const FilterSlot& f : m_filter_slots) {
      if (f.enabled) return false;
    }
  }
  // The ids are copied out so that the transition mutex is released before the texture mutex is
  // taken.
  int transition_ids[2];
  {
    std::lock_guard<std::mutex> transition(m_transition_mutex);
    transition_ids[0] = m_transition.textureId;
    transition_ids[1] = m_transition.ruleTextureId;
  }
  std::lock_guard<std::mutex> tex(m_texture_mutex);
  if (m_ui.fading || m_ui.fadeStartPending || m_ui.coverActive) return false;
  for (const int id : transition_ids) {
    if (id >= 1 && static_cast<std::size_t>(id) <= m_textures.size() &&
        m_textures[static_cast<std::size_t>(id - 1)].external) {
      return false;
    }
  }
  return !ShowsExternalTextureLocked();
}

std::uint64_t RenderCore::NextRefreshMs() {
  std::lock_guard<std::mutex> lock(m_main_mutex);
  // UINT64_MAX means that no refresh is due by time alone, either because skipping is off or
  // because no shown frame is valid.
  return m_skip_unchanged && m_shown_valid ? m_shown_ms + kStillRefreshMs : UINT64_MAX;
}

void RenderCore::SetFrameSizeListener(std::function<void(int width, int height)> listener) {
  // Neither this store nor the call in FitFrameToWindow holds m_main_mutex, so both belong on the
  // same thread.
  m_frame_size_listener = std::move(listener);
}

void RenderCore::RedrawStillFrame() {
  EnsureInitialized();
  // Stops a nested call, for example when drawing or presenting leads back here.
  if (m_redrawing_still) return;
  {
    std::lock_guard<std::mutex> lock(m_main_mutex);
    GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
    if (!m_window || chain == nullptr || WindowGone()) return;
    std::uint32_t width = 0, height = 0;
    ClientSize(&width, &height);
    // Redraws only when the window, the buffers and the last laid-out size agree. After a size
    // change the old layout would not fit, so that case is left to FitFrameToWindow.
    if (width == 0 || width != chain->Width() || height != chain->Height() || width != m_laid_out_width ||
        height != m_laid_out_height) {
      return;
    }
  }
  m_redrawing_still = true;
  // The lock above ended with its block: DrawFrame and Present take m_main_mutex themselves, and
  // it cannot be locked twice by one thread.
  DrawFrame();
  if (!m_frame_skipped) Present();
  m_redrawing_still = false;
}

void RenderCore::FitFrameToWindow() {
  EnsureInitialized();
  std::uint32_t width = 0, height = 0;
  {
    std::lock_guard<std::mutex> lock(m_main_mutex);
    GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
    if (!m_window || chain == nullptr || WindowGone()) return;
    ClientSize(&width, &height);
    if (width == 0 || height == 0) return;  // minimised: nothing is drawn
    bool resized = false;
    if (width != chain->Width() || height != chain->Height()) {
      // A failure returns before the laid-out size is stored, so the next call sees the same
      // difference and tries again.
      if (!m_device->ResizeBackBuffers(width, height)) {
        DebugPrintf("[RenderCore] ResizeSwapChain(frame) failed desired=%ux%u current=%ux%u\n", width, height,
                    chain->Width(), chain->Height());
        return;
      }
      NoteBuffersReplaced();
      m_last_width = width;
      m_last_height = height;
      resized = true;
    }
    // Buffers resized elsewhere (the window's deferred resize) count too.
    const bool changed = m_laid_out_width != 0 && (width != m_laid_out_width || height != m_laid_out_height);
    m_laid_out_width = width;
    m_laid_out_height = height;
    // Example: laid out at 1280x720, and DrawFrame has since resized the buffers to 1600x900.
    // Nothing was resized here, but the laid-out size differs, so the listener still runs. With no
    // earlier layout and matching buffers, the size is only recorded.
    if (!resized && !changed) return;
  }
  DiagLog::Writef("[大きさ変化] 描画の大きさ %ux%u に合わせて組み直す", width, height);
  // Outside the lock: the listener composes the picture through this core.
  if (m_frame_size_listener) m_frame_size_listener(static_cast<int>(width), static_cast<int>(height));
}

void RenderCore::DrawFrame() {
  // Composes and submits, but shows nothing. The outcome reaches Present through m_frame_drawn,
  // m_frame_skipped and m_unshown, so the two are called in turn. The overlay alone is tried
  // first, then the system UI with the overlay mixed in, then a lone overlay, and last a black
  // frame.
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  ReleaseFinishedUploads();
  // Must come before the test below, which would otherwise skip the frame on the strength of a
  // picture the window has lost. The exchange uses up the request.
  if (m_window_exposed.exchange(false)) {
    // The window shows nothing of the frame any more.
    m_shown_valid = false;
    m_unshown = FrameDamage{};
  }
  if (FrameIsCurrentLocked(NowMs())) {
    m_frame_skipped = true;
    return;
  }
  m_frame_skipped = false;
  m_frame_partial = false;
  // Changes made while this frame is composed (on other threads, or by the
  // screen layers' own textures) count for the next one.
  m_drawn_serial = m_change_serial.load(std::memory_order_relaxed);
  if (m_scaler) m_scaler->SetColorAdjust(m_color);
  const int wrap_slot = UpdateScreenFilterState();
  m_last_list.clear();
  if (!m_device || !m_scaler) return;
  if (!m_in_flight.empty()) {
    const std::uint64_t completed = m_device->GetCompletedFenceValue();
    // A fence at or below the completed value means the GPU is done with that frame, so its
    // texture references can go.
    std::erase_if(m_in_flight, [&](const InFlight& f) { return f.fence <= completed; });
  }
  GpuSwapChain* chain = m_device->SwapChain();

  // Keep the frame buffers the size of the window.
  if (m_window && chain && !WindowGone()) {
    std::uint32_t want_w = 0, want_h = 0;
    ClientSize(&want_w, &want_h);
    if (!g_logged_backbuffer) {
      g_logged_backbuffer = true;
      DebugPrintf("[RenderCore] BackBuffer size=%ux%u client=%ldx%ld\n", chain->Width(), chain->Height(),
                  static_cast<long>(want_w), static_cast<long>(want_h));
    }
    // A zero side is ignored. If the resize fails, the frame is still composed for the old buffer
    // size and the next DrawFrame tries again.
    if (want_w > 0 && want_h > 0 && (want_w != chain->Width() || want_h != chain->Height())) {
      const std::uint32_t cur_w = chain->Width(), cur_h = chain->Height();
      if (m_device->ResizeBackBuffers(want_w, want_h)) {
        NoteBuffersReplaced();
        m_last_width = want_w;
        m_last_height = want_h;
      } else {
        DebugPrintf("[RenderCore] ResizeSwapChain(auto) failed desired=%ux%u current=%ux%u\n", want_w, want_h, cur_w,
                    cur_h);
      }
    }
  }

  const std::uint32_t now = RenderTransitionTickMs();
  std::vector<ScalerSprite> list;

  // The overlay alone replaces the whole picture (movie playback).
  if (m_overlay.texture && !m_overlay.withSystemUi) {
    {
      std::lock_guard<std::mutex> tex(m_texture_mutex);
      // The system UI is stepped even though none of it is drawn, so its fade does not stand still
      // behind the overlay.
      StepSystemUiLocked(now, true);
    }
    if (!g_logged_overlay) {
      g_logged_overlay = true;
      DebugPrintf("[RenderCore] Overlay active tex=%ux%u fmt=%u\n", m_overlay.texture->Width(),
                  m_overlay.texture->Height(), static_cast<unsigned>(m_overlay.texture->Format()));
    }
    // -2 and -1 are markers and are compared exactly; other values are used as the opacity.
    const float t = EvaluateOverlayTimeline(now);
    if (t == -2.0f) return;  // ended: released, nothing drawn this frame
    ScalerSprite q;
    q.clearFirst = 1;
    q.sampler = -1;
    if (t == -1.0f) {
      q.opacity = 1;  // black during the delay
    } else {
      q.texture = m_overlay.texture.get();
      q.opacity = t;
    }
    list.push_back(q);
    DrawList(list);
    return;
  }

  // Composed frame: the fade step and copies under the texture mutex.
  std::vector<SystemUiSprite> drawn, cover;
  std::vector<TextureEntry> table;
  SystemUiState ui;
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    // Three cases show sprites: a visible picture, one still fading out after being hidden, and a
    // held picture acting as a cover.
    const bool show = (m_ui.visible && !m_current.empty()) ||
                      (m_ui.fading && m_ui.fadingOut && (!m_current.empty() || (m_ui.showingHeld && !m_held.empty()))) ||
                      (m_ui.coverActive && !m_held.empty());
    if (show) {
      StepSystemUiLocked(now, false);
      // During a fade-out that shows the held picture, that picture is the main one. The next line
      // then leaves the cover empty, or the same sprites would be drawn twice.
      drawn = (m_ui.showingHeld && m_ui.fadingOut) ? m_held : m_current;
      if (m_ui.coverActive && !m_held.empty() && !(m_ui.showingHeld && m_ui.fadingOut)) cover = m_held;
      // Composing goes on without the texture mutex, so it works on this copy. The references
      // added below keep each live texture until the frame's fence, even if another thread
      // releases it meanwhile.
      table = m_textures;
      for (const TextureEntry& e : table) {
        if (e.resource) m_frame_refs.push_back(e.resource);
      }
    }
    // Copied after the step, so the alphas used below belong to this frame.
    ui = m_ui;
  }
  if (!g_logged_visible) {
    g_logged_visible = true;
    DebugPrintf("[RenderCore] SystemUI visible sprites=%zu\n", drawn.size());
  }
  auto live = [&](int id) -> const TextureEntry* {
    // A dead or unknown id gives null, which drops just that sprite and leaves the rest of the
    // picture.
    if (id < 1 || static_cast<std::size_t>(id) > table.size()) return nullptr;
    const TextureEntry& e = table[static_cast<std::size_t>(id - 1)];
    return e.resource ? &e : nullptr;
  };
  const bool overlay_composited = m_overlay.texture && m_overlay.withSystemUi;
  const bool something = ui.visible || ui.alpha > 0.0f || ui.coverActive;
  if (something && (!drawn.empty() || !cover.empty())) {
    std::vector<ScalerSprite> main, above, top;
    // Lists are joined from bottom to top as main, above, top. A cover goes on top only when it
    // has a fade time of at least 1 ms; otherwise it lies at the bottom of main, beneath the new
    // sprites.
    const bool cover_on_top = ui.coverOnTop && ui.coverFadeMs >= 1;
    for (const SystemUiSprite& s : cover) {
      const TextureEntry* e = live(s.textureId);
      if (!e || (s.requireSize && (s.width < 1 || s.height < 1))) continue;
      const TextureEntry* m = s.maskMode > 0 ? live(s.maskTextureId) : nullptr;
      ScalerSprite q = SpriteQuad(s, e->resource.get(), e->skipColorVision, e->opaque, e->oneColour,
                                  e->shownKnown ? &e->shown : nullptr, m ? m->resource.get() : nullptr);
      q.opacity = ui.coverAlpha * s.opacity;
      std::vector<ScalerSprite>& into = cover_on_top ? top : main;
      if (into.empty()) q.clearFirst = 1;
      into.push_back(q);
    }
    const bool fading_out = ui.fading && ui.fadingOut;
    for (const SystemUiSprite& s : drawn) {
      std::vector<ScalerSprite>& into = s.aboveOverlay ? above : main;
      if (s.command != 0) {
        ScalerSprite q = CommandQuad(s);
        if (into.empty()) q.clearFirst = 1;
        into.push_back(q);
        continue;
      }
      const TextureEntry* e = live(s.textureId);
      if (!e || (s.requireSize && (s.width < 1 || s.height < 1))) continue;
      const TextureEntry* m = s.maskMode > 0 ? live(s.maskTextureId) : nullptr;
      ScalerSprite q = SpriteQuad(s, e->resource.get(), e->skipColorVision, e->opaque, e->oneColour,
                                  e->shownKnown ? &e->shown : nullptr, m ? m->resource.get() : nullptr);
      q.offsetX = s.offsetX;
      q.offsetY = s.offsetY;
      // A sprite that ignores the UI fade keeps its opacity while the UI fades in but follows it
      // out. With opacity 0.8 and a UI alpha of 0.25 it is drawn at 0.8 during a fade-in and at
      // 0.2 during a fade-out.
      q.opacity = (s.ignoreUiFade && !fading_out) ? s.opacity : s.opacity * ui.alpha;
      if (!q.texture2) {
        if (const TextureEntry* r = live(s.ruleTextureId)) {
          q.texture2 = r->resource.get();
          q.ruleProgress = s.ruleProgress;
          q.ruleVague = s.ruleVague;
          q.ruleInvert = s.ruleInvert;
        }
      }
      q.edgeCount = std::clamp(s.edgeCount, 0, 2);
      std::copy(s.edges, s.edges + 6, q.edges);
      if (into.empty()) q.clearFirst = 1;
      into.push_back(q);
    }
    AppendList(&above, &top);
    if (!overlay_composited) {
      AppendList(&main, &above);
    } else {
      // With option 0 the upper sprites go in first and the overlay covers them too. Otherwise
      // they stay in their own list, and the append after the overlay puts them over it.
      if (m_overlay.spriteOption == 0) AppendList(&main, &above);
      ScalerSprite q;
      if (OverlayQuad(now, &q)) {
        if (main.empty()) q.clearFirst = 1;
        main.push_back(q);
      }
      AppendList(&main, &above);
    }
    // Commands 1 and 2 bracket everything gathered so far, overlay included. The screen layers are
    // added later in DrawList and so fall outside. The old first quad gives up its clear before
    // the insert, while it is still at index 0, and the begin entry takes it over.
    if (wrap_slot >= 1 && !main.empty()) {
      ScalerSprite begin;
      begin.command = 1;
      begin.commandArg = wrap_slot;
      begin.clearFirst = 1;
      begin.sampler = -1;
      main[0].clearFirst = 0;
      main.insert(main.begin(), begin);
      ScalerSprite end;
      end.command = 2;
      end.commandArg = wrap_slot;
      end.sampler = -1;
      main.push_back(end);
    }
    if (!main.empty()) main[0].clearFirst = 1;
    if (!g_logged_first_quad && !main.empty()) {
      g_logged_first_quad = true;
      const ScalerSprite& f = main[0];
      DebugPrintf("[RenderCore] SystemUI[0] dst=(%d,%d %dx%d) tex=%ux%u\n", f.x, f.y, f.width, f.height,
                  f.texture ? f.texture->Width() : 0u, f.texture ? f.texture->Height() : 0u);
    }
    DrawList(main);
    return;
  }
  if (overlay_composited) {
    ScalerSprite q;
    if (OverlayQuad(now, &q)) {
      q.clearFirst = 1;
      list.push_back(q);
      DrawList(list);
      return;
    }
  }
  // Nothing to show still needs a frame, or the previous picture would stay on screen.
  ScalerSprite black;
  black.clearFirst = 1;
  black.sampler = -1;
  list.push_back(black);
  DrawList(list);
}

// ---------------------------------------------------------------------------
// Presenting

void RenderCore::Present() {
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  m_last_present_ok = false;
  // Taken and reset, so a second Present without a DrawFrame between counts as having nothing
  // drawn.
  const bool drawn = m_frame_drawn;
  m_frame_drawn = false;
  GpuSwapChain* chain = m_device ? m_device->SwapChain() : nullptr;
  if (m_window && (WindowGone() || !m_window->IsVisible() || m_window->IsMinimised())) {
    // A hidden or minimised window makes the shown frame invalid, so the next DrawFrame composes
    // anew and does not skip.
    m_shown_valid = false;
    return;
  }
  if (m_frame_skipped) {
    // The screen already shows this frame: only the pacing runs.
    m_last_present_ok = true;
    if (RenderSettings::Get().vsync.load() != 0) {
      RenderSettings::Get().ResetPacing();
    } else {
      RenderSettings::Get().PaceFrame();
    }
    return;
  }
  // Stays false unless this Present succeeds with a drawn frame, so after any failure the next
  // DrawFrame composes in full.
  m_shown_valid = false;
  GpuResult hr = kGpuOk;
  std::uint32_t interval = 0;
  const bool vsync = RenderSettings::Get().vsync.load() != 0;
  if (chain) {
    interval = vsync ? 1 : 0;
    std::uint32_t flags = 0;
    // Tearing is asked for only without vertical sync, where supported, and not again once it has
    // been refused.
    if (!vsync && m_device->TearingSupported() && !m_tearing_refused) flags = kPresentAllowTearing;
    auto present = [&](std::uint32_t f) {
      return m_present_override ? m_present_override(interval, f) : chain->Present(interval);
    };
    // A window's buffer shown without a frame drawn into it is cleared to
    // black: the frame the scaler last drew there is gone.
    if (!drawn && !chain->IsOffscreen() && m_scaler) m_scaler->ForgetFrames();
    // Only what changed needs to reach the window (none named: all of it).
    if (drawn && !m_unshown.full) {
      chain->SetPresentRegions(m_unshown.rects.data(), static_cast<std::uint32_t>(m_unshown.rects.size()));
    } else {
      chain->SetPresentRegions(nullptr, 0);
    }
    hr = present(flags);
    if (hr == kDxgiInvalidCall && flags != 0) {
      m_tearing_refused = 1;
      DebugOut("[垂直同期] ALLOW_TEARING が断られたので、以後は付けずに表示します\n");
      hr = present(0);
    }
    // The present mode follows the interval from the next frame on.
    if (!m_present_override && !GpuFailed(hr)) {
      const GpuPresentMode mode = chain->PresentMode();
      m_device->SetVsync(interval != 0);
      if (m_device->SwapChain()->PresentMode() != mode) NoteBuffersReplaced();  // new, empty buffers
    }
    // Runs before the result is looked at, so failed presents are paced as well and a lost device
    // does not turn the caller's loop into a busy one.
    if (vsync) {
      RenderSettings::Get().ResetPacing();
    } else {
      RenderSettings::Get().PaceFrame();
    }
    // Simulated loss for testing the recovery.
    if (!m_simulate_read) {
      m_simulate_read = true;
      m_first_present_ms = NowMs();
      m_simulate_seconds = 0;
      if (const char* env = std::getenv("TORVEX_SIMULATE_DEVICE_LOST")) {
        double seconds = 0;
        if (ParseSimulatedLossSeconds(std::string_view(env, strnlen(env, 16)), &seconds)) m_simulate_seconds = seconds;
      }
    }
    // Fires once, and only in place of a good result, so the real recovery path below runs. A
    // setting of 2.5 takes effect at the first Present at least 2500 ms after the first one.
    if (!GpuFailed(hr) && m_simulate_seconds > 0 && !m_simulate_fired &&
        static_cast<double>(NowMs() - m_first_present_ms) >= m_simulate_seconds * 1000.0) {
      m_simulate_fired = true;
      DiagLog::Write("[RenderCore] 確認用: デバイスロストを装う（TORVEX_SIMULATE_DEVICE_LOST）\n");
      hr = kGpuDeviceRemoved;
    }
    if (!GpuFailed(hr)) {
      m_last_present_ok = true;
      m_unshown = FrameDamage{false, {}};
      if (drawn) {
        m_shown_valid = true;
        // This serial was taken when the frame began. A change made while it was being composed
        // leaves the live serial higher, so the next DrawFrame does not skip.
        m_shown_serial = m_drawn_serial;
        m_shown_ms = NowMs();
      }
      // One good Present ends the whole episode, so a later loss starts again without WARP and
      // with a fresh attempt count.
      m_lost_pending = 0;
      m_warp_next = 0;
      m_last_recovery = 0;
      m_recovery_attempts = 0;
      return;
    }
    const std::uint32_t now = RenderTransitionTickMs();
    // At most one line per 500 ms. The unsigned difference survives the tick counter's wrap: from
    // 0xFFFFFF00 to 0x00000100 it is 512, so a line is written.
    if (m_last_present_fail_log == 0 || now - m_last_present_fail_log >= 500) {
      m_last_present_fail_log = now;
      DiagLog::Writef("[RenderCore] Present failed hr=0x%08lX\n",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(hr)));
    }
  } else if (!m_lost_pending) {
    // After a failed recovery there may be no chain left. m_lost_pending tells that case from
    // having nothing to present on, and the branch below carries the old error into another
    // attempt.
    return;  // nothing to present on
  } else {
    hr = m_last_lost_hr ? m_last_lost_hr : kGpuDeviceRemoved;  // a failed recovery: try again
  }
  const bool lost = hr == kGpuDeviceRemoved || hr == kDxgiDeviceReset;
  const bool invalid = hr == kDxgiInvalidCall || hr == kGpuOutOfDate;
  if (lost) {
    const std::uint32_t now = RenderTransitionTickMs();
    if (!m_lost_pending) {
      m_lost_pending = 1;
      m_warp_next = 0;
      m_last_recovery = 0;
      m_recovery_attempts = 0;
    }
    m_last_lost_hr = hr;
    if (m_multi_core.enabled) {
      m_multi_core.enabled = 0;
      // The option is changed in m_multi_core as well as in the scaler, and this recovery code
      // does not turn it back on.
      if (m_scaler) m_scaler->SetMultiCoreOptions(m_multi_core);
      DebugOut("[RenderCore] DeviceLost: disabling MultiCore scaler for recovery\n");
    }
    // Retries wait until more than 1000 ms have passed since the last attempt. A stored 0 means
    // that none was made, which is why a tick of 0 is kept as 1.
    if (m_last_recovery != 0 && now - m_last_recovery <= 1000) return;
    m_last_recovery = now == 0 ? 1 : now;
    ++m_recovery_attempts;
    // Asked before the recovery below destroys the device that knows the reason. Without a device
    // the Present result stands in.
    const GpuResult reason = (m_device && m_device->Device()) ? m_device->Device()->GetDeviceRemovedReason() : hr;
    DiagLog::Writef("[RenderCore] DeviceLost: Present hr=0x%08lX reason=0x%08lX attempt=%d warp=%d\n",
                    static_cast<unsigned long>(static_cast<std::uint32_t>(hr)),
                    static_cast<unsigned long>(static_cast<std::uint32_t>(reason)), m_recovery_attempts,
                    m_warp_next ? 1 : 0);
    if (reason == kDxgiDeviceHung) {
      m_device_hung.store(true);
      DebugOut("[RenderCore] DeviceLost: DEVICE_HUNG detected - permanently disabling YUV GPU path\n");
      DiagLog::Write("[RenderCore] DeviceLost: DEVICE_HUNG (TDR) -> YUV GPU 経路を無効化\n");
    }
    // The first failure sets m_warp_next, so the next attempt, over a second later, uses WARP. If
    // that fails too, the window is asked to close. m_lost_pending stays set throughout, so later
    // calls keep trying.
    if (RecoverDeviceLost(m_warp_next != 0)) {
      DebugOut("[RenderCore] Recover: full device reinitialize succeeded\n");
      DiagLog::Write("[RenderCore] 復帰: デバイスを作り直した（以前に載せた絵は全て無効になる）\n");
      // The callback runs with m_main_mutex held, so it must not call methods of this core that
      // take that lock. The textures loaded earlier are already released by now.
      if (m_recreated_callback) m_recreated_callback();
      m_lost_pending = 0;
    } else if (m_warp_next) {
      DebugOut("[RenderCore] Recover: failed; requesting WM_CLOSE to avoid hang\n");
      if (m_window && !WindowGone()) m_window->RequestClose();
    } else {
      m_warp_next = 1;
      DebugOut("[RenderCore] Recover: retry with WARP on next attempt\n");
    }
    return;
  }
  if (invalid && m_device) {
    const std::uint32_t now = RenderTransitionTickMs();
    // Limits buffer rebuilding to once per 200 ms, so a result that keeps coming back does not
    // cause a resize on each frame.
    if (m_last_present_resize != 0 && now - m_last_present_resize <= 200) return;
    m_last_present_resize = now == 0 ? 1 : now;
    std::uint32_t w = 0, h = 0;
    ClientSize(&w, &h);
    // Without a window there is no client area to measure, so the chain's own size is used again.
    if (!m_window) {
      w = chain ? chain->Width() : 0;
      h = chain ? chain->Height() : 0;
    }
    if (w == 0 || h == 0) return;
    // An out-of-date chain needs new buffers even at the same size.
    if (m_device->ResizeBackBuffers(w, h, hr == kGpuOutOfDate)) {
      NoteBuffersReplaced();
      m_last_width = w;
      m_last_height = h;
      DebugOut("[RenderCore] Recover: ResizeSwapChain after Present failure succeeded\n");
    } else {
      DebugOut("[RenderCore] Recover: ResizeSwapChain after Present failure failed\n");
    }
  }
}

bool RenderCore::ResizeSwapChain(std::uint32_t width, std::uint32_t height) {
  EnsureInitialized();
  std::lock_guard<std::mutex> lock(m_main_mutex);
  if (!m_device || !m_device->SwapChain()) return false;
  // Cheap exit for a repeated request. The remembered size may be out of date, so the next step
  // compares with the chain itself. A request with a zero side skips both exits and goes on to
  // ResizeBackBuffers.
  if (width != 0 && height != 0 && width == m_last_width && height == m_last_height) return true;
  GpuSwapChain* chain = m_device->SwapChain();
  if (width != 0 && height != 0) {
    m_last_width = chain->Width();
    m_last_height = chain->Height();
    if (m_last_width == width && m_last_height == height) return true;
  }
  if (m_device->ResizeBackBuffers(width, height)) {
    NoteBuffersReplaced();
    // Read back from the chain, because a request with a zero side does not say what size the
    // buffers ended up with.
    m_last_width = m_device->SwapChain()->Width();
    m_last_height = m_device->SwapChain()->Height();
    DebugPrintf("[RenderCore] ResizeSwapChain ok %ux%u\n", width, height);
    return true;
  }
  DebugPrintf("[RenderCore] ResizeSwapChain FAILED %ux%u\n", width, height);
  return false;
}

bool RenderCore::RecoverDeviceLost(bool useWarp) {
  // Present calls this with m_main_mutex held. Past the window test, a failure comes after the old
  // device's objects have been released, so there is nothing to fall back on and the caller has to
  // try again.
  const bool offscreen = m_native.type == NativeWindowInfo::Type::kNone;
  if (!offscreen && (!m_window_handle || WindowGone())) return false;
  ReleaseOverlay();
  // The GPU may still be reading textures, so wait for it before they are released.
  if (m_device) m_device->WaitForGpu();
  {
    std::lock_guard<std::mutex> tex(m_texture_mutex);
    ReleaseAllTexturesLocked();
  }
  ReleaseCaptureObjects();
  ReleaseUploadObjects();
  // The off-screen size is read while the old chain still exists and is written back after the
  // teardown. On a retry with no chain left, the size stored by the earlier attempt is used.
  const std::uint32_t width = offscreen && m_device && m_device->SwapChain() ? m_device->SwapChain()->Width()
                                                                            : m_offscreen_width;
  const std::uint32_t height = offscreen && m_device && m_device->SwapChain() ? m_device->SwapChain()->Height()
                                                                             : m_offscreen_height;
  NotifyDeviceRelease();
  DestroyDeviceObjects();
  if (offscreen) {
    m_offscreen_width = width;
    m_offscreen_height = height;
  }
  // Test hook: fails at the point where a real Initialize would, with the old device already gone.
  if (m_test_recovery_failures > 0) {
    --m_test_recovery_failures;
    DebugOut("[RenderCore] Recover: RenderCoreDevice::Initialize failed\n");
    return false;
  }
  // Read anew at each attempt, so a preference set since the last device was made takes effect
  // here.
  const RenderGpuPreference preference = RenderSettings::Get().GetGpuPreference();
  auto device = std::make_unique<RenderCoreDevice>();
  device->SetInitialWindowState(RenderCoreDevice::ReadWindowState(m_window));
  device->SetPlatformWindow(m_window);
  if (!device->Initialize(m_native, useWarp, &preference, m_offscreen_width, m_offscreen_height)) {
    device->Shutdown();
    DebugOut("[RenderCore] Recover: RenderCoreDevice::Initialize failed\n");
    return false;
  }
  auto pipeline = std::make_unique<RenderCorePipeline>();
  if (!pipeline->Initialize(device.get())) {
    pipeline->Shutdown();
    device->Shutdown();
    DebugOut("[RenderCore] Recover: RenderCorePipeline::Initialize failed\n");
    return false;
  }
  // Built in locals and moved in only once both have initialised, so the members never hold a
  // half-made pair. Moving a unique_ptr leaves the object where it is, so the device pointer given
  // to the pipeline stays valid.
  m_device = std::move(device);
  m_pipeline = std::move(pipeline);
  m_scaler = std::make_unique<RenderCoreScaler>();
  m_scaler->Initialize(m_device.get(), m_pipeline.get());
  ApplySettingsToScaler();
  NoteFrameChange();
  // fetch_add returns the value before the addition, so the 1 is added again to log the new
  // generation. It rises only when the whole rebuild has succeeded.
  const std::uint32_t generation = m_device_generation.fetch_add(1) + 1;
  DebugPrintf("[RenderCore] RecoverDeviceLost: success (generation=%u warp=%d)\n", generation, useWarp ? 1 : 0);
  return true;
}

}  // namespace torvex
