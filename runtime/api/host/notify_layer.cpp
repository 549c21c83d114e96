/*
 * Runs a small state machine for notices: Push appends, and Update starts the front text, works
 * out its opacity, repaints on a visible step and ends it after the fade-out. Time comes in as an
 * argument, so OpacityAt depends on nothing but that value and the stored start and length.
 * TickNotifyLayer drives the shared instance and rebuilds the sprites after a start or end.
 */
#include "runtime/api/host/notify_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/frame_composition.h"

namespace torvex {

std::uint64_t NotifyLayer::ShowMsFor(const std::string& text) {
  const std::uint64_t units = Utf8ToWide(text).size();
  // Ten units give 3100 ms; from 75 units on the cap of 7000 ms holds.
  return std::min<std::uint64_t>(60 * units + 2500, 7000);
}

void NotifyLayer::Push(std::string text) { m_queue.push_back(std::move(text)); }

float NotifyLayer::OpacityAt(std::uint64_t now_ms) const {
  // A time before the start counts as 0, because the unsigned subtraction would wrap. For a text
  // shown 3100 ms, t = 100 and t = 3300 both give 0.5.
  const std::uint64_t t = now_ms > m_startMs ? now_ms - m_startMs : 0;
  if (t < kFadeInMs) return static_cast<float>(t) / static_cast<float>(kFadeInMs);
  if (t <= m_showMs) return 1.0f;
  const std::uint64_t tail = t - m_showMs;
  return tail >= kTailMs ? 0.0f : 1.0f - static_cast<float>(tail) / static_cast<float>(kTailMs);
}

bool NotifyLayer::Update(std::uint64_t now_ms, std::uint32_t device_generation, const Painter& paint,
                         const Releaser& release) {
  // A texture of a lost device is only forgotten: its id is already void.
  if (m_texture.id > 0 && m_texture.generation != device_generation) {
    m_texture = AnimatorTexture{};
    // A negative value means nothing is painted yet and forces the repaint below.
    m_paintedOpacity = -1.0f;
  }
  bool changed = false;
  if (!m_showing) {
    if (m_queue.empty()) return false;
    m_text = std::move(m_queue.front());
    m_queue.pop_front();
    m_showing = true;
    m_startMs = now_ms;
    m_showMs = ShowMsFor(m_text);
    m_paintedOpacity = -1.0f;
    changed = true;
  }
  // The next waiting text starts on the following call, not in this one.
  if (now_ms >= m_startMs + m_showMs + kTailMs) {
    if (m_texture.ValidFor(device_generation) && release) release(m_texture.id);
    m_texture = AnimatorTexture{};
    m_text.clear();
    m_showing = false;
    m_opacity = 0.0f;
    return true;
  }
  m_opacity = OpacityAt(now_ms);
  const bool settled = m_opacity <= 0.0f || m_opacity >= 1.0f;
  // Steps under 0.03 are skipped, but the end values are painted exactly: going from 0.98 to 1.0
  // is a step of 0.02 and still repaints.
  const bool repaint = m_paintedOpacity < 0.0f || std::fabs(m_opacity - m_paintedOpacity) >= 0.03f ||
                       (settled && m_opacity != m_paintedOpacity);
  if (repaint && paint) {
    paint(m_text, m_opacity, &m_texture);
    if (m_texture.id > 0) m_texture.generation = device_generation;
    m_paintedOpacity = m_opacity;
  }
  return changed;
}

void NotifyLayer::Clear(const Releaser& release) {
  if (m_texture.id > 0 && release) release(m_texture.id);
  *this = NotifyLayer{};
}

NotifyLayer& GetNotifyLayer() {
  static NotifyLayer layer;
  return layer;
}

void TickNotifyLayer() {
  // No text painter is connected yet: the strip keeps its timing only.
  const bool changed = GetNotifyLayer().Update(NowMs(), GetComposedFrameTarget().GetDeviceGeneration(), nullptr,
                                               [](std::int32_t id) { ReleaseHostTexture(&id); });
  if (changed && !GetTitleState().showing) RebuildSystemUiSprites();
}

}  // namespace torvex
