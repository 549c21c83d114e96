#include "runtime/api/host/staff_roll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/pump.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/engine_random.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

std::function<void(const StaffRollState&)>& StepHook() {
  static std::function<void(const StaffRollState&)> hook;
  return hook;
}

void Release(StaffRollImage* image) {
  ReleaseHostTexture(&image->texture);
  *image = StaffRollImage{};
}

StaffRollImage Load(const std::string& path) {
  HostTexture t;
  if (path.empty() || !LoadImageTexture(path, &t)) return {};
  return {t.id, t.width, t.height};
}

void ReleaseAll(std::vector<StaffRollImage>* images) {
  for (StaffRollImage& image : *images) Release(&image);
  images->clear();
}

// The player's clock: smoothed frame steps in seconds.
class StepClock final {
 public:
  StepClock() : m_last(HostClockMs()) {}
  double Next() {
    const double now = HostClockMs();
    double step = (now - m_last) / 1000.0;
    m_last = now;
    if (step < 0) step = 0;
    if (step > 1) step = 0.1;
    if (m_previous > 0 && step >= m_previous * 0.5 && step <= m_previous * 2.0) {
      step = m_previous * 0.85 + step * 0.15;
    }
    m_previous = step;
    return step;
  }

 private:
  double m_last;
  double m_previous = 0;
};

bool IsSkipInput(const InputEvent& e) {
  if (e.kind == InputKind::kMouseDown) return e.button == MouseButton::kLeft || e.button == MouseButton::kRight;
  return e.kind == InputKind::kKeyDown && (e.key == 13 || e.key == 27 || e.key == 32);
}

enum class StepEnd { kGoOn, kSkipped, kQuit };

// One frame of the player: show it, pump, look for a skip.
StepEnd Step() {
  RebuildSystemUiSprites();
  if (StepHook()) StepHook()(GetStaffRollState());
  EnterBlockingSection();
  PumpPendingMessages();
  LeaveBlockingSection();
  if (IsQuitPending()) return StepEnd::kQuit;
  if (IsStaffRollSkippable()) {
    InputEvent e;
    while (PeekInputEvent(&e, InputKindBit(InputKind::kMouseDown) | InputKindBit(InputKind::kKeyDown), true)) {
      if (IsSkipInput(e)) return StepEnd::kSkipped;
    }
  }
  KeepAliveIfStalled(16);
  WaitEventOrMessage(nullptr, 1);
  return StepEnd::kGoOn;
}

void MovePetals(StaffRollState& s, double dt) {
  for (StaffRollPetal& p : s.petalInstances) {
    p.y += static_cast<float>(60.0 * dt);
    p.x += static_cast<float>(12.0 * dt);
    if (p.y > 760.0f) p.y -= 800.0f;
  }
}

// Runs `phase` with the elapsed seconds until it answers false.
template <typename Phase>
StepEnd RunPhase(StepClock& clock, Phase phase) {
  StaffRollState& s = GetStaffRollState();
  double elapsed = 0;
  while (phase(elapsed)) {
    const StepEnd end = Step();
    if (end != StepEnd::kGoOn) return end;
    const double dt = clock.Next();
    elapsed += dt;
    MovePetals(s, dt);
  }
  return StepEnd::kGoOn;
}

// Fades an image in over fade_ms and holds it for hold_ms.
StepEnd ShowImagePhase(StepClock& clock, float* alpha, double fade_ms, double hold_ms) {
  return RunPhase(clock, [&](double t) {
    const double ms = t * 1000.0;
    *alpha = fade_ms > 0 ? static_cast<float>(std::min(1.0, ms / fade_ms)) : 1.0f;
    return ms < fade_ms + hold_ms;
  });
}

StepEnd Play(StaffRollState& s, StepClock& clock) {
  const int pages = static_cast<int>(s.pages.size());
  const int cuts = s.mode == 1 ? pages : (s.mode >= 2 ? std::max(1, pages / 3) : 0);
  for (int k = 0; k < cuts; ++k) {
    s.cutPage = k;
    const double fade = s.cutFadeMs, hold = s.cutHoldMs, total = 2 * fade + hold;
    const StepEnd end = RunPhase(clock, [&](double t) {
      const double ms = t * 1000.0;
      const double a = ms < fade ? ms / fade : (ms < fade + hold ? 1.0 : (total - ms) / fade);
      s.cutAlpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
      s.cutZoom = s.mode == 3 ? static_cast<float>(1.0 + 0.03 * std::min(1.0, ms / total)) : 1.0f;
      return ms < total;
    });
    if (end != StepEnd::kGoOn) return end;
  }
  s.cutPage = -1;
  s.cutAlpha = 0;
  s.firstScrolledPage = cuts;
  s.scrollOffset = 0;
  if (cuts < pages) {
    double height = 0;
    for (int i = cuts; i < pages; ++i) height += s.pages[static_cast<std::size_t>(i)].height;
    const double distance = height + 720.0;
    const double speed = GetStaffRollSpeed();
    const StepEnd end = RunPhase(clock, [&](double t) {
      s.scrollOffset = static_cast<float>(std::min(distance, speed * t));
      return speed * t < distance;
    });
    if (end != StepEnd::kGoOn) return end;
  }
  s.firstScrolledPage = pages;
  if (s.ending.texture != 0) {
    const StepEnd end = ShowImagePhase(clock, &s.endingAlpha, 800.0, s.endingMs);
    if (end != StepEnd::kGoOn) return end;
  }
  if (s.fadeOut.texture != 0) {
    const StepEnd end = ShowImagePhase(clock, &s.fadeOutAlpha, s.fadeOutFadeMs, s.fadeOutHoldMs);
    if (end != StepEnd::kGoOn) return end;
  }
  return StepEnd::kGoOn;
}

void ScatterPetals(StaffRollState& s) {
  s.petalInstances.clear();
  if (s.petals.empty()) return;
  EngineRandom& random = GetEngineRandom();
  const int last = static_cast<int>(s.petals.size()) - 1;
  for (int i = 0; i < GetStaffRollPetalCount(); ++i) {
    StaffRollPetal p;
    p.image = random.NextInt(0, last);
    p.x = static_cast<float>(random.NextInt(-40, 1320));
    p.y = static_cast<float>(random.NextInt(-720, 720));
    p.alpha = 0.85f;
    s.petalInstances.push_back(p);
  }
}

SystemUiSprite Picture(std::int32_t texture, double x, double y, int w, int h, float alpha) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  SystemUiSprite sprite = MakeSystemUiSprite(texture, ix, iy, w, h, alpha, -1);
  sprite.offsetX = static_cast<float>(x - ix);
  sprite.offsetY = static_cast<float>(y - iy);
  return sprite;
}

}  // namespace

StaffRollState& GetStaffRollState() {
  static StaffRollState state;
  return state;
}

void ClearStaffRoll() {
  StaffRollState& s = GetStaffRollState();
  Release(&s.background);
  Release(&s.ending);
  ReleaseAll(&s.pages);
  ReleaseAll(&s.petals);
  s.petalInstances.clear();
}

void SetStaffRollBackground(const std::string& path) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.background);
  s.background = Load(path);
}

void AddStaffRollPage(const std::string& path) {
  const StaffRollImage image = Load(path);
  if (image.texture != 0) GetStaffRollState().pages.push_back(image);
}

void AddStaffRollPetal(const std::string& path) {
  const StaffRollImage image = Load(path);
  if (image.texture != 0) GetStaffRollState().petals.push_back(image);
}

void SetStaffRollEnding(const std::string& path, int ms) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.ending);
  s.ending = Load(path);
  s.endingMs = std::max(ms, 0);
}

void SetStaffRollFadeOut(const std::string& path, int fade_ms, int hold_ms) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.fadeOut);
  s.fadeOut = Load(path);
  s.fadeOutFadeMs = std::max(fade_ms, 0);
  s.fadeOutHoldMs = std::max(hold_ms, 0);
}

void SetStaffRollMode(int mode) { GetStaffRollState().mode = mode >= 0 && mode <= 3 ? mode : 0; }

void SetStaffRollCutTiming(int fade_ms, int hold_ms) {
  GetStaffRollState().cutFadeMs = std::max(fade_ms, 100);
  GetStaffRollState().cutHoldMs = std::max(hold_ms, 100);
}

bool PlayStaffRoll() {
  StaffRollState& s = GetStaffRollState();
  char line[160];
  std::snprintf(line, sizeof line, "[StaffRoll] pages=%d petals=%d bg=%d ending=%d speed=%d\n",
                static_cast<int>(s.pages.size()), static_cast<int>(s.petals.size()), s.background.texture != 0 ? 1 : 0,
                s.ending.texture != 0 ? 1 : 0, GetStaffRollSpeed());
  DebugLog(line);
  if (s.pages.empty()) {
    DebugLog("[StaffRoll] 帯が 1 枚も読めなかったので流さない\n");
    return false;
  }
  ScatterPetals(s);
  s.running = true;
  s.scrollOffset = 0;
  s.firstScrolledPage = 0;
  s.cutPage = -1;
  s.cutAlpha = s.endingAlpha = s.fadeOutAlpha = 0;
  s.cutZoom = 1;
  StepEnd end = StepEnd::kGoOn;
  {
    InputHoldScope hold;
    StepClock clock;
    end = Play(s, clock);
  }
  s.running = false;
  RebuildSystemUiSprites();
  return end == StepEnd::kGoOn;
}

void SetStaffRollStepHookForTest(std::function<void(const StaffRollState&)> hook) { StepHook() = std::move(hook); }

void ComposeStaffRoll(std::vector<SystemUiSprite>* list, int width, int height) {
  const StaffRollState& st = GetStaffRollState();
  if (!st.running) return;
  const double s = std::min(width / 1280.0, height / 720.0);
  const double ox = (width - static_cast<int>(s * 1280)) / 2, oy = (height - static_cast<int>(s * 720)) / 2;
  if (st.background.texture != 0) {
    list->push_back(MakeSystemUiSprite(st.background.texture, 0, 0, width, height, 1.0f, -1));
  }
  for (const StaffRollPetal& p : st.petalInstances) {
    if (p.image < 0 || p.image >= static_cast<int>(st.petals.size())) continue;
    const StaffRollImage& img = st.petals[static_cast<std::size_t>(p.image)];
    list->push_back(Picture(img.texture, ox + p.x * s, oy + p.y * s, static_cast<int>(std::lround(img.width * s)),
                            static_cast<int>(std::lround(img.height * s)), p.alpha));
  }
  const int pages = static_cast<int>(st.pages.size());
  if (st.cutPage < 0 || st.cutPage >= pages) {
    double top = 720.0 - st.scrollOffset;
    for (int i = st.firstScrolledPage; i < pages; ++i) {
      const StaffRollImage& page = st.pages[static_cast<std::size_t>(i)];
      if (top + page.height > -40.0 && top < 760.0 && page.texture != 0 && page.width > 0 && page.height > 0) {
        list->push_back(Picture(page.texture, ox, s * top + oy, static_cast<int>(std::lround(page.width * s)),
                                static_cast<int>(std::lround(page.height * s)), 1.0f));
      }
      top += page.height;
    }
  } else {
    const StaffRollImage& page = st.pages[static_cast<std::size_t>(st.cutPage)];
    const double p = st.cutZoom;
    if (page.texture != 0 && st.cutAlpha > 0.004f) {
      list->push_back(Picture(page.texture, ox + (1280.0 - page.width * p) / 2.0 * s,
                              oy + (720.0 - page.height * p) / 2.0 * s,
                              static_cast<int>(std::lround(page.width * p * s)),
                              static_cast<int>(std::lround(page.height * p * s)), st.cutAlpha));
    }
  }
  if (st.ending.texture != 0 && st.endingAlpha > 0.001f) {
    // Centred in the design space, mapped into the area like the pages.
    list->push_back(Picture(st.ending.texture, ox + (1280 - st.ending.width) / 2 * s,
                            oy + (720 - st.ending.height) / 2 * s, static_cast<int>(std::lround(st.ending.width * s)),
                            static_cast<int>(std::lround(st.ending.height * s)), st.endingAlpha));
  }
  if (st.fadeOut.texture != 0 && st.fadeOutAlpha > 0.001f) {
    list->push_back(MakeSystemUiSprite(st.fadeOut.texture, 0, 0, width, height, st.fadeOutAlpha, -1));
  }
}

}  // namespace torvex
