// RenderCore: the system-UI sprite list with its fades and cover.
#include "runtime/render/render_core.h"

#include <algorithm>
#include <mutex>

#include "platform/clock.h"
#include "runtime/core/diag_log.h"

namespace torvex {

// ---------------------------------------------------------------------------
// System-UI sprites, fades and cover

void RenderCore::SetSystemUiSprites(const SystemUiSprite* records, std::size_t count) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_current.clear();
  // A null pointer or a zero count leaves the list empty; the old sprites are not kept.
  if (records && count > 0) m_current.assign(records, records + count);
}

void RenderCore::ClearSystemUiSprites() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_current.clear();
  // A running fade-out or a cover still needs the held sprites, so they stay until
  // StepSystemUiLocked ends it.
  if (!(m_ui.fading && m_ui.fadingOut) && !m_ui.coverActive) {
    m_held.clear();
    m_ui.showingHeld = 0;
  }
}

bool RenderCore::IsSystemUiVisible() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.visible != 0;
}

void RenderCore::SetSystemUiVisible(bool visible) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  const std::uint32_t now = RenderTransitionTickMs();
  if (visible) {
    // Showing what is already shown must not set fadeStartPending, or a repeated call would
    // restart the fade-in.
    if (m_ui.visible) return;
    m_ui.visible = 1;
    // Shown again in mid fade-out: the held sprites become a cover that goes on from the same
    // start tick and length. With fadeOutMs 400, hidden at tick 1000 and shown at 1100, elapsed is
    // 100 and coverAlpha starts at 0.75; the step takes it to 0 at 1400. The cover runs linearly,
    // without the fade-out easing.
    if (m_ui.fading && m_ui.fadingOut && m_ui.showingHeld && !m_held.empty()) {
      const std::uint32_t elapsed = now - m_ui.fadeStartTick;
      m_ui.coverActive = 1;
      m_ui.coverStartTick = m_ui.fadeStartTick;
      m_ui.coverFadeMs = m_ui.fadeOutMs;
      m_ui.coverOnTop = m_ui.fadeInMs <= 0 ? 1 : 0;
      m_ui.coverAlpha = (m_ui.fadeOutMs > 0 && elapsed < static_cast<std::uint32_t>(m_ui.fadeOutMs))
                            ? 1.0f - static_cast<float>(elapsed) / static_cast<float>(m_ui.fadeOutMs)
                            : 0.0f;
    }
    // Only asks for the fade-in. StepSystemUiLocked takes the start tick, so the fade counts from
    // the first full step after this call, however late that comes.
    m_ui.fadeStartPending = 1;
    m_ui.fadingOut = 0;
    m_ui.showingHeld = 0;
    return;
  }
  if (!m_ui.visible) return;
  m_ui.visible = 0;
  m_ui.fadeStartPending = 0;
  m_ui.fadingOut = 1;
  m_ui.fadeStartTick = now;
  if (m_ui.fadeOutMs <= 0) {
    m_ui.alpha = 0;
    m_ui.fading = 0;
    m_current.clear();
    if (!m_ui.coverActive) m_held.clear();
    m_ui.fadingOut = 0;
    m_ui.showingHeld = 0;
  } else {
    // The fade-out works on a copy, so m_current may be replaced meanwhile.
    m_held = m_current;
    m_ui.showingHeld = 1;
    m_ui.alpha = 1;
    m_ui.fading = 1;
  }
}

void RenderCore::SetSystemUiFadeInMs(int ms) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeInMs = std::max(ms, 0);
}

void RenderCore::SetSystemUiFadeOutMs(int ms) {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeOutMs = std::max(ms, 0);
}

void RenderCore::SetSystemUiFadeEasing(int fade_in, int fade_out) {
  // Values outside 0 to 3 fall back to 1 for the fade-in and 2 for the fade-out. No lock is taken;
  // the step loads both by themselves.
  m_ui_fade_in_easing = fade_in >= 0 && fade_in <= 3 ? fade_in : 1;
  m_ui_fade_out_easing = fade_out >= 0 && fade_out <= 3 ? fade_out : 2;
}

void RenderCore::BeginCover() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (m_current.empty()) {
    DiagLog::Write("[覆い] 開始できず（いま出ている絵が無い）\n");
    return;
  }
  DiagLog::Writef("[覆い] 開始 %zu枚を控える\n", m_current.size());
  // Freezes the sprites now listed at full alpha and sets the new ones to alpha 0. A coverFadeMs
  // of 0 ties the cover to the next fade-in rather than to a clock, and coverWaiting holds it
  // until StartCoverFade.
  m_held = m_current;
  m_ui.coverActive = 1;
  m_ui.coverAlpha = 1;
  m_ui.coverFadeMs = 0;
  m_ui.coverWaiting = 1;
  m_ui.alpha = 0;
}

void RenderCore::BeginCoverMatching(int x, int y, int width, int height) {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (m_current.empty()) return;
  m_held.clear();
  if (width > 0 && height > 0) {
    for (const SystemUiSprite& s : m_current) {
      if (s.x == x && s.y == y && s.width == width && s.height == height) m_held.push_back(s);
    }
  }
  // With no sprite at exactly this rectangle, or with an empty rectangle, the first one stands in:
  // the step passes over a cover whose m_held is empty.
  if (m_held.empty()) m_held.push_back(m_current.front());
  m_ui.coverActive = 1;
  m_ui.coverAlpha = 1;
  m_ui.coverFadeMs = 0;
  m_ui.coverWaiting = 1;
}

void RenderCore::StartCoverFade() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  if (!m_ui.coverWaiting) {
    DiagLog::Write("[覆い] フェード要求なし（素通し）\n");
    return;
  }
  m_ui.coverWaiting = 0;
  DiagLog::Writef("[覆い] フェード開始 %dms 控え%zu枚\n", m_ui.fadeInMs, m_held.size());
  m_ui.fadingOut = 0;
  if (m_ui.fadeInMs <= 0) {
    m_ui.alpha = 1;
    m_ui.fading = 0;
  } else {
    m_ui.alpha = 0;
    m_ui.fadeStartPending = 0;
    m_ui.fading = 1;
    m_ui.fadeStartTick = RenderTransitionTickMs();
  }
}

// Jumps to the end state of whatever runs: full alpha if visible, otherwise 0 and no sprites. Both
// lengths stay 0 until set again, so later shows and hides are instant too.
void RenderCore::EndSystemUiFades() {
  NoteFrameChange();
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  m_ui.fadeInMs = m_ui.fadeOutMs = 0;
  m_ui.fading = m_ui.fadingOut = m_ui.fadeStartPending = 0;
  m_ui.coverActive = m_ui.coverWaiting = 0;
  m_ui.coverAlpha = 0;
  m_ui.showingHeld = 0;
  m_ui.alpha = m_ui.visible ? 1.0f : 0.0f;
  m_held.clear();
  if (!m_ui.visible) m_current.clear();
}

// True while a cover is up; a fade-in or fade-out without one does not count.
bool RenderCore::IsSystemUiFadeActive() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.coverActive != 0;
}

bool RenderCore::IsFrameSettled() {
  if (m_overlay.texture && m_overlay.armed) return false;
  {
    std::lock_guard<std::mutex> fade(m_fade_mutex);
    if (m_fade.active) return false;
  }
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.visible && !m_ui.fadeStartPending && !m_ui.fading && !m_ui.coverActive && m_ui.alpha >= 1.0f;
}

float RenderCore::GetSystemUiAlpha() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.alpha;
}

float RenderCore::GetCoverAlpha() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  return m_ui.coverAlpha;
}

void RenderCore::StepSystemUiForTest() {
  std::lock_guard<std::mutex> lock(m_texture_mutex);
  StepSystemUiLocked(RenderTransitionTickMs(), false);
}

// The per-frame step; `fadeOutOnly` advances just a running fade-out (a
// frame in which the overlay replaces the picture).
void RenderCore::StepSystemUiLocked(std::uint32_t now, bool fadeOutOnly) {
  SystemUiState& ui = m_ui;
  auto run_fade_out = [&]() {
    if (!(ui.fading && ui.fadingOut)) return;
    // Unsigned subtraction stays right when the tick counter wraps: start 0xFFFFFFF0 and now 0x10
    // give 32.
    const std::uint32_t elapsed = now - ui.fadeStartTick;
    if (ui.fadeOutMs > 0 && elapsed < static_cast<std::uint32_t>(ui.fadeOutMs)) {
      ui.alpha = 1.0f - ApplyEaseCurve(static_cast<float>(elapsed) / static_cast<float>(ui.fadeOutMs),
                                        m_ui_fade_out_easing.load());
    } else {
      ui.alpha = 0;
      ui.fading = 0;
      m_held.clear();
      ui.showingHeld = 0;
      if (!ui.visible) m_current.clear();
      ui.fadingOut = 0;
    }
  };
  if (fadeOutOnly) {
    run_fade_out();
    return;
  }
  // While a cover waits, a requested fade-in is dropped, because StartCoverFade starts it instead.
  if (ui.coverWaiting) ui.fadeStartPending = 0;
  if (ui.fadeStartPending) {
    ui.fadeStartPending = 0;
    ui.fadeStartTick = now;
    ui.fadingOut = 0;
    if (ui.fadeInMs < 1) {
      ui.alpha = 1;
      ui.fading = 0;
    } else {
      ui.alpha = 0;
      ui.fading = 1;
    }
  }
  run_fade_out();
  if (ui.fading && !ui.fadingOut) {
    const std::uint32_t elapsed = now - ui.fadeStartTick;
    if (elapsed < static_cast<std::uint32_t>(ui.fadeInMs)) {
      ui.alpha =
          ApplyEaseCurve(static_cast<float>(elapsed) / static_cast<float>(ui.fadeInMs), m_ui_fade_in_easing.load());
    } else {
      ui.alpha = 1;
      ui.fading = 0;
    }
  }
  // A cover with its own length fades by the clock. One with coverFadeMs 0 stays at 1 through the
  // waiting and the fade-in, and goes once alpha reaches 1; dropped earlier, it would leave the
  // half-faded sprites alone.
  if (ui.coverActive && !m_held.empty()) {
    if (ui.coverFadeMs > 0) {
      const std::uint32_t elapsed = now - ui.coverStartTick;
      ui.coverAlpha =
          std::clamp(1.0f - static_cast<float>(elapsed) / static_cast<float>(ui.coverFadeMs), 0.0f, 1.0f);
      if (elapsed >= static_cast<std::uint32_t>(ui.coverFadeMs)) {
        ui.coverActive = 0;
        ui.coverAlpha = 0;
        m_held.clear();
      }
    } else if (ui.coverWaiting || ui.fading) {
      ui.coverAlpha = 1;
    } else if (ui.alpha >= 1.0f) {
      ui.coverActive = 0;
      ui.coverAlpha = 0;
      m_held.clear();
      DiagLog::Write("[覆い] 破棄（新画面のフェード完了）\n");
    } else {
      ui.coverAlpha = 1;
    }
  }
}

}  // namespace torvex
