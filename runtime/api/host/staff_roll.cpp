#include "runtime/api/host/staff_roll.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/engine_random.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/render/render_target_flag.h"
#include "runtime/screens/staff_roll_fit.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

// The pictures are the roll's own; one that is replaced or cleared is
// released (the roll is never on screen while a script changes it).
void Release(StaffRollImage* image) {
  ReleaseHostTexture(&image->texture);
  *image = StaffRollImage{};
}

void ReleaseAll(std::vector<StaffRollImage>* images) {
  for (StaffRollImage& image : *images) Release(&image);
  images->clear();
}

StaffRollImage Load(const std::string& path) {
  HostTexture t;
  if (path.empty() || !LoadImageTexture(path, &t)) return {};
  MarkAssetSeen("bg", path.c_str());
  return {t.id, t.width, t.height};
}

// The speed fit reads the strips and what is loaded from the layout.
void NoteLayout() {
  const StaffRollState& s = GetStaffRollState();
  StaffRollLayout& layout = GetStaffRollLayout();
  layout.strip_heights.clear();
  for (const StaffRollImage& page : s.pages) layout.strip_heights.push_back(page.height);
  layout.ending_loaded = s.ending.texture != 0;
  layout.fade_out_loaded = s.fadeOut.texture != 0;
}

// Frame statistics of the player, reported every 60 frames; the lost time
// (frames longer than a second) adds up over the whole process.
struct FrameStats {
  int ticks = 0;
  double totalMs = 0, rebuildMs = 0, presentMs = 0;
  double lostSeconds = 0;
};
FrameStats g_stats;

// The player's frame clock.
struct TickContext {
  double last = 0;
  double smoothed = 0;  // seconds; 0 before the first frame
};

bool IsSkipInput(const InputEvent& e) {
  if (e.kind == InputKind::kMouseDown) return e.button == MouseButton::kLeft || e.button == MouseButton::kRight;
  return e.kind == InputKind::kKeyDown && (e.key == 13 || e.key == 27 || e.key == 32);
}

// Pointer input the roll swallows: releases, the middle button and the
// wheel (moves and leaves the pump drops while the roll runs). Everything else that is not a skip (other keys, key releases, and
// the clicks of a roll that cannot be skipped) goes on to its window.
bool IsStaffRollDroppedPointer(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::kMouseUp:
      return e.button == MouseButton::kLeft || e.button == MouseButton::kRight || e.button == MouseButton::kMiddle;
    case InputKind::kMouseDown:
      return e.button == MouseButton::kMiddle;
    case InputKind::kWheel:
      return true;
    default:
      return false;
  }
}

void MovePetals(StaffRollState& s, double dt) {
  const float step = static_cast<float>(std::min(dt, 0.1));
  EngineRandom& random = GetEngineRandom();
  for (StaffRollPetal& p : s.petalInstances) {
    p.phase += step * p.phaseSpeed;
    p.y += step * p.fallSpeed;
    p.x += (std::sin(p.phase) * p.swing + p.driftX) * step;
    if (p.y > 780.0f) {
      p.y = -60.0f;
      p.x = static_cast<float>(random.NextInt(-40, 1320));
    }
    if (p.x < -80.0f) p.x = 1330.0f;
  }
}

void ReportFrameStats() {
  if (++g_stats.ticks < 60) return;
  const double n = g_stats.ticks;
  char line[200];
  std::snprintf(line, sizeof line, "[エンドロール] %d回 1回あたり%.1fms (組み直し%.1f 描画%.1f) 取りこぼし%.1f秒",
                g_stats.ticks, g_stats.totalMs / n, g_stats.rebuildMs / n, g_stats.presentMs / n, g_stats.lostSeconds);
  DiagLog::Write(line);
  const double lost = g_stats.lostSeconds;
  g_stats = FrameStats{};
  g_stats.lostSeconds = lost;
}

// One frame: move the petals, draw, then take the waiting messages. False
// when the player skipped or a quit came; `dt` is the frame time the
// caller advances by (seconds, clamped and smoothed).
bool TickStaffRoll(TickContext* c, double* dt_out) {
  StaffRollState& s = GetStaffRollState();
  const double now = HostClockMs();
  double dt = (now - c->last) / 1000.0;
  c->last = now;
  if (dt > 1) g_stats.lostSeconds += dt - 0.1;
  MovePetals(s, dt);

  // The statistics time the work on the platform clock; the roll itself
  // moves on the host clock.
  const double t0 = static_cast<double>(NowMs());
  RebuildSystemUiSprites();
  const double t1 = static_cast<double>(NowMs());
  if (const auto& step = GetHostScreen().surroundings.staffRollStep) step(s);
  KeepAliveIfStalled(16);
  const double t2 = static_cast<double>(NowMs());
  g_stats.rebuildMs += t1 - t0;
  g_stats.presentMs += t2 - t1;
  g_stats.totalMs += t2 - t0;
  ReportFrameStats();

  if (dt < 0) dt = 0;
  if (dt > 1) dt = 0.1;
  if (c->smoothed > 0 && dt >= c->smoothed * 0.5 && dt <= c->smoothed * 2.0) dt = c->smoothed * 0.85 + dt * 0.15;
  c->smoothed = dt;
  *dt_out = dt;

  // Window messages run inside a nested pump; the player's input waits in
  // the held queue, where the roll takes its skip, drops the pointer input
  // it swallows and passes the rest on to its window in order.
  {
    NestedPump nested;
    PumpPendingMessages();
    if (IsQuitPending()) return false;
    InputEvent e;
    for (int n = 0; n < 200 && PeekInputEvent(&e, kAnyInput, false); ++n) {
      if (IsStaffRollSkippable() && IsSkipInput(e)) {
        PeekInputEvent(nullptr, kAnyInput, true);
        return false;
      }
      if (IsStaffRollDroppedPointer(e)) {
        PeekInputEvent(nullptr, kAnyInput, true);
      } else {
        DeliverHeldInput(kAnyInput);
      }
    }
  }
  WaitEventOrMessage(nullptr, 1);
  return true;
}

// Ticks until `ms` have accumulated (each tick adds its truncated frame
// milliseconds), calling `at` with the running total before each tick.
template <typename At>
bool TickFor(TickContext* c, double ms, At at) {
  double t = 0;
  while (t < ms) {
    at(t);
    double dt = 0;
    if (!TickStaffRoll(c, &dt)) return false;
    t += std::trunc(dt * 1000.0);
  }
  at(t);
  return true;
}

bool ShowStaffRollCuts(TickContext* c, int first, int end) {
  StaffRollState& s = GetStaffRollState();
  const StaffRollLayout& layout = GetStaffRollLayout();
  const double fade = layout.cut_fade_ms, hold = layout.cut_hold_ms, total = hold + 2 * fade;
  for (int index = first; index < end && index < static_cast<int>(s.pages.size()); ++index) {
    s.cutPage = index;
    const bool ok = TickFor(c, total, [&](double t) {
      const double a = t < fade ? t / fade : (t < fade + hold ? 1.0 : 1.0 - (t - hold - fade) / fade);
      s.cutAlpha = static_cast<float>(std::clamp(a, 0.0, 1.0));
      if (layout.mode == 3) s.cutZoom = static_cast<float>(1.0 + 0.03 * t / total);
    });
    if (!ok) return false;
    s.cutAlpha = 0;
  }
  s.cutPage = -1;
  s.cutZoom = 1;
  return true;
}

// The sequence after the set-up: cuts, scroll, ending, fade-out.
bool RunSequence(TickContext* c) {
  StaffRollState& s = GetStaffRollState();
  const StaffRollLayout& layout = GetStaffRollLayout();
  const int pages = static_cast<int>(s.pages.size());
  int cuts = 0;
  if (layout.mode == 1) {
    cuts = pages;
  } else if (layout.mode >= 2) {
    cuts = std::max(1, pages / 3);
  }
  s.firstScrolledPage = cuts;
  if (cuts > 0 && !ShowStaffRollCuts(c, 0, cuts)) return false;
  if (layout.mode != 1) {
    double travel = 720;
    for (int i = cuts; i < pages; ++i) travel += s.pages[static_cast<std::size_t>(i)].height;
    const double speed = GetStaffRollSpeed();
    while (s.scrollOffset < travel) {
      double dt = 0;
      if (!TickStaffRoll(c, &dt)) return false;
      s.scrollOffset = static_cast<float>(std::min(travel, s.scrollOffset + dt * speed));
    }
  }
  if (s.ending.texture != 0) {
    const bool ok = TickFor(c, static_cast<double>(layout.ending_ms) + 800, [&](double t) {
      s.endingAlpha = static_cast<float>(std::min(1.0, t / 800.0));
    });
    if (!ok) return false;
  }
  if (s.fadeOut.texture != 0 && layout.fade_out_ms > 0) {
    // The fade-out is the roll's last picture: a skip here only shortens it.
    TickFor(c, layout.fade_out_ms,
            [&](double t) { s.fadeOutAlpha = static_cast<float>(std::min(1.0, t / layout.fade_out_ms)); });
    s.fadeOutAlpha = 1;
    RebuildSystemUiSprites();
    KeepAliveIfStalled(0);
    if (!IsQuitPending()) TickFor(c, layout.fade_out_extra_ms, [](double) {});
  }
  return true;
}

SystemUiSprite Picture(std::int32_t texture, double x, double y, int w, int h, float alpha) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  SystemUiSprite sprite = MakeSystemUiSprite(texture, ix, iy, w, h, alpha, -1);
  sprite.offsetX = static_cast<float>(x - ix);
  sprite.offsetY = static_cast<float>(y - iy);
  return sprite;
}

void ShowMessageWindowForRoll(bool visible) {
  SetMessageWindowVisible(visible);
  FitMessageWindowToMain();
  RenderMessageWindowImage(false);
}

}  // namespace

StaffRollState& GetStaffRollState() {
  return HostState().staffRoll;
}

void ClearStaffRoll() {
  StaffRollState& s = GetStaffRollState();
  Release(&s.background);
  Release(&s.ending);
  ReleaseAll(&s.pages);
  ReleaseAll(&s.petals);
  s.petalInstances.clear();
  NoteLayout();
}

void ReleaseStaffRollPictures() {
  ClearStaffRoll();
  Release(&GetStaffRollState().fadeOut);
  NoteLayout();
}

void SetStaffRollBackground(const std::string& path) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.background);
  s.background = Load(path);
}

void AddStaffRollPage(const std::string& path) {
  const StaffRollImage image = Load(path);
  if (image.texture != 0) GetStaffRollState().pages.push_back(image);
  NoteLayout();
}

void AddStaffRollPetal(const std::string& path) {
  const StaffRollImage image = Load(path);
  if (image.texture != 0) GetStaffRollState().petals.push_back(image);
}

void SetStaffRollEnding(const std::string& path, int ms) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.ending);
  s.ending = Load(path);
  GetStaffRollLayout().ending_ms = std::max(ms, 0);
  NoteLayout();
}

void SetStaffRollFadeOut(const std::string& path, int fade_ms, int hold_ms) {
  StaffRollState& s = GetStaffRollState();
  Release(&s.fadeOut);
  s.fadeOut = Load(path);
  GetStaffRollLayout().fade_out_ms = std::max(fade_ms, 0);
  GetStaffRollLayout().fade_out_extra_ms = std::max(hold_ms, 0);
  NoteLayout();
}

void SetStaffRollMode(int mode) { GetStaffRollLayout().mode = mode >= 0 && mode <= 3 ? mode : 0; }

void SetStaffRollCutTiming(int fade_ms, int hold_ms) {
  GetStaffRollLayout().cut_fade_ms = std::max(fade_ms, 100);
  GetStaffRollLayout().cut_hold_ms = std::max(hold_ms, 100);
}

bool PlayStaffRoll() {
  StaffRollState& s = GetStaffRollState();
  StaffRollLayout& layout = GetStaffRollLayout();
  char line[160];
  std::snprintf(line, sizeof line, "[StaffRoll] pages=%d petals=%d bg=%d ending=%d speed=%d\n",
                static_cast<int>(s.pages.size()), static_cast<int>(s.petals.size()), s.background.texture != 0 ? 1 : 0,
                s.ending.texture != 0 ? 1 : 0, GetStaffRollSpeed());
  // The diagnostic log keeps the roll's report; the debug output carries it
  // too, for the author watching it live.
  DebugLog(line);
  DiagLog::Write(line);
  if (s.pages.empty()) {
    constexpr const char* kNoStrip = "[StaffRoll] 帯が 1 枚も読めなかったので流さない\n";
    DebugLog(kNoStrip);
    DiagLog::Write(kNoStrip);
    return false;
  }
  const bool window_was_visible = GetMessageWindowState().visible != 0;
  if (window_was_visible) ShowMessageWindowForRoll(false);
  const bool render_target_was_on = IsRenderTargetActive();
  if (render_target_was_on) {
    SetRenderTargetActive(false);
    RebuildSystemUiSprites();
  }
  const bool was_ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);

  s.petalInstances.clear();
  if (!s.petals.empty()) {
    EngineRandom& random = GetEngineRandom();
    const int last = static_cast<int>(s.petals.size()) - 1;
    for (int i = 0; i < GetStaffRollPetalCount(); ++i) {
      StaffRollPetal p;
      p.image = random.NextInt(0, last);
      p.x = static_cast<float>(random.NextInt(-40, 1320));
      p.y = static_cast<float>(random.NextInt(-720, 720));
      p.driftX = static_cast<float>(random.NextInt(-14, 6));
      p.fallSpeed = static_cast<float>(random.NextInt(26, 70));
      p.phase = static_cast<float>(random.NextInt(0, 628)) / 100.0f;
      p.phaseSpeed = static_cast<float>(random.NextInt(60, 160)) / 100.0f;
      p.swing = static_cast<float>(random.NextInt(8, 26));
      p.scale = static_cast<float>(random.NextInt(45, 100)) / 100.0f;
      s.petalInstances.push_back(p);
    }
  }
  s.running = layout.running = true;
  s.scrollOffset = 0;
  s.endingAlpha = 0;
  s.cutPage = -1;
  s.cutAlpha = 0;
  s.cutZoom = 1;
  s.firstScrolledPage = 0;
  s.fadeOutAlpha = 0;

  bool completed = false;
  {
    InputHoldScope hold;
    PointerDropScope no_pointer;  // moves and leaves reach nothing while the roll runs
    TickContext context;
    context.last = HostClockMs();
    completed = RunSequence(&context);
  }

  s.running = layout.running = false;
  RebuildSystemUiSprites();
  SetMainLoopTicking(was_ticking);
  if (render_target_was_on) SetRenderTargetActive(true);
  if (window_was_visible) {
    ShowMessageWindowForRoll(true);
    RedrawMessageWindowNow();
  }
  return completed;
}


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
    list->push_back(Picture(img.texture, ox + p.x * s, oy + p.y * s,
                            static_cast<int>(std::lround(img.width * p.scale * s)),
                            static_cast<int>(std::lround(img.height * p.scale * s)), 1.0f));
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
