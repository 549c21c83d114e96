/*
 * Gathers debug shapes, status lines and frame statistics while shown, then draws them over the
 * picture in one Render call. HandleKeys settles visibility and the freeze, and TakeStep turns
 * that freeze into a number of fixed steps. BeginFrame empties the shapes and status lines, so
 * whatever should be seen must be added after it and before Render. Statistics are averaged over
 * half-second windows, and panel texts pass through ThrottleLines, which limits how fast shown
 * rows change. Hidden, the overlay drops what is handed to it, apart from the watch list.
 */
#include "runtime/game2d/tools/debug_overlay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "runtime/core/dev_switches.h"
#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/host/game2d_host.h"

namespace torvex {
namespace {

constexpr std::size_t kOverlayMaxStatus = 24, kOverlayMaxWatch = 16, kOverlayMaxLog = 8, kOverlayMaxRecent = 64;
constexpr float kOverlayCorner = 64;
constexpr double kOverlayWindowSeconds = 0.5, kOverlayLineSeconds = 0.5;
constexpr std::uint32_t kOverlayStatColour = 0x80FFA0, kOverlayWatchColour = 0xFFE0A0, kOverlayPausedColour = 0xFFE060;
// The corner bracket, already in the context's 0xAABBGGRR order.
constexpr std::uint32_t kOverlayBracket = 0xCC60E0FFu;
constexpr const char* kOverlayPausedLine = "止め中: F10 で 1 ステップ・F9 で閉じて続ける";

// NaN and negative times fail the test too. A stall above ten seconds counts as 0 instead of being
// capped, so it cannot complete a corner hold by itself.
double OverlayFrameSeconds(double seconds) { return seconds >= 0 && seconds <= 10 ? seconds : 0; }

// 3 prints as "3" and 2.5 as "2.500". The largest float has 39 digits before the point, so either
// form fits the buffer.
std::string OverlayWatchValue(float value) {
  if (!std::isfinite(value)) return "?";
  char text[64];
  if (std::fabs(value) < 1e15f && std::floor(value) == value) {
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
  } else {
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  }
  return text;
}

}  // namespace

Game2DDebugOverlay::Game2DDebugOverlay(Game2DSwitchReader reader)
    : m_reader(reader != nullptr ? reader : &GetDeveloperEnv) {}

bool Game2DDebugOverlay::SwitchedOn() {
  // -1 means not read yet. The answer is kept for the life of the object, so a later change of the
  // switch has no effect.
  if (m_switch < 0) {
    const std::optional<std::string> value = m_reader("TORVEX_G2D_DEBUG");
    m_switch = value && *value == "1" ? 1 : 0;
  }
  return m_switch == 1;
}

void Game2DDebugOverlay::SwitchOff(const DebugKeys& keys) {
  m_visible = false;
  m_paused = m_stepPending = false;
  // The key states are still recorded while switched off; otherwise a key held down when the gate
  // opens would count as a new press.
  m_previousF9 = keys.f9;
  m_previousF10 = keys.f10;
  m_cornerHold = 0;
  m_cornerFired = false;
}

void Game2DDebugOverlay::ClearFrame() {
  m_shapes.clear();
  m_status.clear();
  m_omitted = 0;
}

void Game2DDebugOverlay::Toggle() {
  m_visible = !m_visible;
  if (!m_visible) {
    // Hiding also ends the freeze, so the game cannot stay stopped behind an invisible overlay.
    m_paused = m_stepPending = false;
    ClearFrame();
    return;
  }
  m_windowSeconds = m_windowLongest = m_windowStepMs = m_windowDrawMs = 0;
  m_windowFrames = m_windowSteps = 0;
  // Far above the refresh interval, so the next Render rebuilds its lines at once.
  m_refreshTimer = 1e9;
}

void Game2DDebugOverlay::HandleKeys(const DebugKeys& keys, double seconds) {
  const double dt = OverlayFrameSeconds(seconds);
  // The gate is asked first: while it is closed or not installed, the switch is not even read.
  if (m_gate == nullptr || !m_gate() || !SwitchedOn()) {
    SwitchOff(keys);
    return;
  }
  m_refreshTimer += dt;
  m_clock += dt;
  // Only the change from up to down counts, so holding a key acts once.
  const bool f9 = keys.f9 && !m_previousF9, f10 = keys.f10 && !m_previousF10;
  m_previousF9 = keys.f9;
  m_previousF10 = keys.f10;
  bool corner = false;
  if (keys.pointerHeld && keys.pointerX >= 0 && keys.pointerY >= 0 && keys.pointerX < kOverlayCorner &&
      keys.pointerY < kOverlayCorner) {
    m_cornerHold += dt;
    // The small slack lets many frame times that should add up to one second pass despite
    // rounding.
    if (!m_cornerFired && m_cornerHold + 1e-9 >= 1.0) {
      m_cornerFired = true;
      corner = true;
    }
  } else {
    m_cornerHold = 0;
    // Sliding out of the corner restarts the hold but keeps the fired mark, so sliding back in
    // cannot toggle again until the pointer is lifted.
    if (!keys.pointerHeld) m_cornerFired = false;
  }
  // One toggle even when both triggers fall in the same frame. It runs before the F10 test, so F9
  // and F10 pressed together on a hidden overlay open it already paused.
  if (corner || f9) Toggle();
  // The first F10 both freezes and asks for one step; each later press asks for one more.
  if (m_visible && f10) m_paused = m_stepPending = true;
}

std::int32_t Game2DDebugOverlay::TakeStep(std::int32_t steps) {
  if (!m_paused) return steps;
  if (!m_stepPending) return 0;
  // The request is used up here: a paused host asking for 3 steps gets 1 after a press of F10,
  // then 0 until the next.
  m_stepPending = false;
  return 1;
}

void Game2DDebugOverlay::BeginFrame(std::int32_t width, std::int32_t height) {
  if (!m_visible) return;
  // These sizes hold only until Render, which replaces them with the context's own when those are
  // at least 1.
  m_width = width > 0 ? width : 1280;
  m_height = height > 0 ? height : 720;
  ClearFrame();
}

void Game2DDebugOverlay::AddStatusLine(const std::string& text) {
  if (m_visible && m_status.size() < kOverlayMaxStatus) m_status.push_back(text);
}

void Game2DDebugOverlay::AddLogLine(const std::string& text) {
  if (!m_visible || text.empty()) return;
  m_log.push_back(text);
  // The oldest line leaves from the front, so the newest is last; the fade in Render relies on
  // that order.
  if (m_log.size() > kOverlayMaxLog) m_log.erase(m_log.begin());
}

// Replaces the whole list. " a b,,c" gives "ab" and "c", as blanks inside a name go too; a
// repeated name is kept twice.
void Game2DDebugOverlay::SetWatchList(std::string_view text) {
  m_watchNames.clear();
  std::string name;
  const auto finish = [this, &name] {
    if (!name.empty() && m_watchNames.size() < kOverlayMaxWatch) m_watchNames.push_back(name);
    name.clear();
  };
  for (const char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (c == ',') {
      finish();
    } else {
      name += c;
    }
  }
  // The last name has no comma after it to close it.
  finish();
  m_refreshTimer = 1e9;
}

void Game2DDebugOverlay::FrameStats(double seconds, double step_ms, double draw_ms, std::int32_t steps,
                                    std::uint32_t sprites, std::uint32_t draw_calls) {
  if (!m_visible) return;
  const double dt = OverlayFrameSeconds(seconds);
  m_windowSeconds += dt;
  m_windowLongest = std::max(m_windowLongest, dt * 1000.0);
  m_windowStepMs += std::max(0.0, step_ms);
  m_windowDrawMs += std::max(0.0, draw_ms);
  ++m_windowFrames;
  m_windowSteps += std::max(0, steps);
  // Sprites and draw calls are those of the latest frame, not averages.
  m_sprites = sprites;
  m_drawCalls = draw_calls;
  // Past this line the window holds at least one frame and half a second, so neither divisor is
  // zero. Four frames of 0.125 s publish 8 fps and 125 ms; six steps among them give 1.5 steps per
  // frame.
  if (m_windowSeconds < kOverlayWindowSeconds) return;
  const double frames = m_windowFrames;
  m_fps = frames / m_windowSeconds;
  m_frameMs = m_windowSeconds * 1000.0 / frames;
  m_longestMs = m_windowLongest;
  m_stepsPerFrame = m_windowSteps / frames;
  m_stepMs = m_windowStepMs / frames;
  m_drawMs = m_windowDrawMs / frames;
  m_windowSeconds = m_windowLongest = m_windowStepMs = m_windowDrawMs = 0;
  m_windowFrames = m_windowSteps = 0;
}

// Visibility, log, watch names and published statistics carry over into the new run; only the
// freeze and the frame's content end.
void Game2DDebugOverlay::ResetForRun() {
  m_paused = m_stepPending = false;
  ClearFrame();
  m_cornerHold = 0;
  m_refreshTimer = 1e9;
  // A press already resting in the corner must be lifted before it toggles.
  m_cornerFired = true;
}

void Game2DDebugOverlay::ForgetShownTexts() {
  m_refreshTimer = 1e9;
  // The history tells ThrottleLines which texts may return at once. It goes together with the
  // layouts, so each text is treated as new again.
  m_recentTexts.clear();
}

void Game2DDebugOverlay::DropTexts() {
  m_texts.Clear();
  ForgetShownTexts();
}

void Game2DDebugOverlay::ReleaseTexts(IRpgDrawContext* dc) {
  if (dc != nullptr) {
    m_texts.ReleaseAll(dc);
  } else {
    m_texts.Clear();
  }
  ForgetShownTexts();
}

void Game2DDebugOverlay::AddShape(DebugShape shape) {
  if (!m_visible) return;
  if (m_shapes.size() >= kDebugMaxShapes) {
    // Shapes over the limit are only counted; Render reports the count as a panel line and
    // ClearFrame resets it.
    ++m_omitted;
    return;
  }
  m_shapes.push_back(std::move(shape));
}

void Game2DDebugOverlay::RectOutline(float x, float y, float width, float height, std::uint32_t colour,
                                     float opacity) {
  // The values follow the field order of DebugShape, and the leading number must match its case in
  // DrawShape.
  AddShape({0, x, y, width, height, colour, opacity, {}});
}
void Game2DDebugOverlay::FillRect(float x, float y, float width, float height, std::uint32_t colour,
                                  float opacity) {
  AddShape({1, x, y, width, height, colour, opacity, {}});
}
void Game2DDebugOverlay::Circle(float x, float y, float radius, std::uint32_t colour, float opacity) {
  AddShape({2, x, y, radius, 0, colour, opacity, {}});
}
void Game2DDebugOverlay::Text(float x, float y, const char* text, std::uint32_t colour) {
  // Also keeps a null pointer from reaching the std::string member.
  if (text == nullptr || *text == '\0') return;
  AddShape({3, x, y, 0, 0, colour, 1, text});
}
void Game2DDebugOverlay::CrossMarker(float x, float y, float size, std::uint32_t colour) {
  AddShape({4, x, y, size, 0, colour, 1, {}});
}

void Game2DDebugOverlay::Fill(IRpgDrawContext* dc, float x, float y, float w, float h, std::uint32_t rgb,
                              float alpha) {
  // Written as a negation so that a NaN size is rejected as well.
  if (!(w > 0) || !(h > 0)) return;
  dc->FillRect(x, y, w, h, PackRgbAlpha(rgb, alpha), kDebugOverlayLayer);
  ++m_drawCount;
}

void Game2DDebugOverlay::DrawShape(IRpgDrawContext* dc, const DebugShape& shape) {
  const auto sw = static_cast<float>(m_width), sh = static_cast<float>(m_height);
  float x = shape.x, y = shape.y;
  switch (shape.kind) {
    case 0: {
      float w = shape.size, h = shape.height;
      // A negative size extends left or up: x 10 with width -4 becomes x 6 with width 4.
      if (w < 0) {
        x += w;
        w = -w;
      }
      if (h < 0) {
        y += h;
        h = -h;
      }
      if (x > sw || y > sh) return;
      // An outline of zero size still shows as a one-pixel mark.
      w = std::max(1.0f, w);
      h = std::max(1.0f, h);
      if (x + w < 0 || y + h < 0) return;
      Fill(dc, x, y, w, 1, shape.colour, shape.alpha);
      Fill(dc, x, y + h - 1, w, 1, shape.colour, shape.alpha);
      // The side bars leave out the top and bottom rows, so a translucent corner is not blended
      // twice. At a height of 2 or less those rows already cover everything.
      if (h > 2) {
        Fill(dc, x, y + 1, 1, h - 2, shape.colour, shape.alpha);
        Fill(dc, x + w - 1, y + 1, 1, h - 2, shape.colour, shape.alpha);
      }
      return;
    }
    case 1:
      if (x > sw || y > sh || x + shape.size < 0 || y + shape.height < 0) return;
      Fill(dc, x, y, shape.size, shape.height, shape.colour, shape.alpha);
      return;
    case 2: {
      const float r = std::fabs(shape.size);
      if (x + r < 0 || y + r < 0 || x - r > sw || y - r > sh) return;
      if (r < 2) {
        Fill(dc, x - 1, y - 1, 2, 2, shape.colour, shape.alpha);
        return;
      }
      const auto m = static_cast<std::int32_t>(r * 0.75f);
      // The ring is made of 12 to 48 dots: radius 10 gives 12, radius 40 gives 30 and radius 100
      // gives 48.
      const std::int32_t count = m > 11 ? std::min(m, 48) : 12;
      for (std::int32_t k = 0; k < count; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / count;
        // The -1 centres each 2x2 dot on the ring.
        Fill(dc, x + static_cast<float>(std::cos(angle)) * r - 1, y + static_cast<float>(std::sin(angle)) * r - 1,
             2, 2, shape.colour, shape.alpha);
      }
      return;
    }
    case 3:
      // The text is not measured here, so one starting up to 400 pixels left of the picture is
      // still drawn, as its end may reach into view.
      if (x > sw || y > sh || x < -400 || y < -40) return;
      if (m_texts.DrawText(dc, shape.text, m_shapeTextSize, x, y, PackRgbAlpha(shape.colour, 1), kDebugOverlayLayer,
                           UiTextAlign::kLeft) > 0) {
        ++m_drawCount;
      }
      return;
    case 4:
      Fill(dc, x - shape.size, y - 0.5f, 2 * shape.size, 1, shape.colour, 1);
      Fill(dc, x - 0.5f, y - shape.size, 1, 2 * shape.size, shape.colour, 1);
      return;
    default: return;
  }
}

void Game2DDebugOverlay::RebuildLines(IGame2DUiValues* values) {
  char line[160];
  std::snprintf(line, sizeof line, "fps %.1f  1 コマ %.2fms（最大 %.1f）", m_fps, m_frameMs, m_longestMs);
  m_statLines[0] = line;
  // The overlay's own time comes from an earlier Render, since it is only known once that call
  // ends.
  std::snprintf(line, sizeof line, "ステップ %.2f/フレーム  動き %.2fms  描く %.2fms  重ね %.2fms", m_stepsPerFrame,
                m_stepMs, m_drawMs, m_overlayMs);
  m_statLines[1] = line;
  std::snprintf(line, sizeof line, "描いた %d 枚・呼び出し %d", static_cast<int>(m_sprites),
                static_cast<int>(m_drawCalls));
  m_statLines[2] = line;
  m_watchLines.clear();
  for (const std::string& name : m_watchNames) {
    float value = 0;
    if (values == nullptr || !values->Value(name, &value)) {
      m_watchLines.push_back(name + " = （無し）");
    } else {
      m_watchLines.push_back(name + " = " + OverlayWatchValue(value));
    }
  }
}

// Brings the shown rows towards `wanted` and leaves both lists equally long, so Render can tell a
// row's kind by its index. Rows that are added appear at once; a changed row waits unless its new
// text was shown recently.
void Game2DDebugOverlay::ThrottleLines(const std::vector<std::string>& wanted) {
  const auto recent = [this](const std::string& text) {
    return std::find(m_recentTexts.begin(), m_recentTexts.end(), text) != m_recentTexts.end();
  };
  if (m_displayed.size() > wanted.size()) {
    m_displayed.resize(wanted.size());
    m_changedAt.resize(wanted.size());
  }
  while (m_displayed.size() < wanted.size()) {
    m_displayed.push_back(wanted[m_displayed.size()]);
    m_changedAt.push_back(m_clock);
  }
  const std::size_t n = wanted.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (m_displayed[i] != wanted[i] && recent(wanted[i])) {
      m_displayed[i] = wanted[i];
      m_changedAt[i] = m_clock;
    }
  }
  // Blanks an outdated row whose text another row also shows, which happens when lines shift. With
  // A, B, C shown and A, X, B wanted, the third row has just become B, the second is blanked here
  // and the loop below fills it with X.
  for (std::size_t i = 0; i < n; ++i) {
    if (m_displayed[i] == wanted[i] || m_displayed[i].empty()) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (j != i && m_displayed[j] == m_displayed[i]) {
        m_displayed[i].clear();
        break;
      }
    }
  }
  if (n > 0) {
    if (m_roundRobin >= n) m_roundRobin = 0;
    // At most one row takes an unseen text per call. The search starts after the row changed last,
    // so a restless row cannot starve the others. A filled row must have stood for half a second;
    // a blank one need not wait.
    for (std::size_t visit = 0; visit < n; ++visit) {
      const std::size_t i = (m_roundRobin + visit) % n;
      if (m_displayed[i] == wanted[i]) continue;
      if (m_displayed[i].empty() || m_clock - m_changedAt[i] + 1e-9 >= kOverlayLineSeconds) {
        m_displayed[i] = wanted[i];
        m_changedAt[i] = m_clock;
        ++m_linesChanged;
        m_roundRobin = i + 1;
        break;
      }
    }
  }
  for (const std::string& text : m_displayed) {
    if (recent(text)) continue;
    m_recentTexts.push_back(text);
    // The panel has at most 45 rows (3 statistics, 24 status, 16 watch, the omitted count and the
    // pause line), so the history can hold a full panel.
    if (m_recentTexts.size() > kOverlayMaxRecent) m_recentTexts.erase(m_recentTexts.begin());
  }
}

void Game2DDebugOverlay::Render(IRpgDrawContext* dc, IGame2DUiValues* values) {
  m_drawCount = 0;
  if (!m_visible || dc == nullptr) return;
  const auto start = std::chrono::steady_clock::now();
  m_linesChanged = 0;
  if (const std::int32_t w = dc->Width(); w >= 1) m_width = w;
  if (const std::int32_t h = dc->Height(); h >= 1) m_height = h;
  // Scales with the picture height, rounded: 720 gives 14 and 1080 gives 21. A height of 400 gives
  // 8 and takes the fixed small sizes below.
  m_textSize = static_cast<std::int32_t>(m_height * 14.0 / 720.0 + 0.5);
  if (m_textSize <= 8) {
    m_textSize = 9;
    m_shapeTextSize = 8;
    m_lineHeight = 14.15f;
  } else {
    m_shapeTextSize = std::max(8, (4 * m_textSize + 2) / 5);
    m_lineHeight = static_cast<float>(m_textSize) * 1.35f + 2;
  }
  for (const DebugShape& shape : m_shapes) DrawShape(dc, shape);
  // The timer advances in HandleKeys. Statistics and watch values are rebuilt at this pace, while
  // status lines are taken fresh on every call.
  if (m_refreshTimer >= kOverlayLineSeconds) {
    m_refreshTimer = 0;
    RebuildLines(values);
  }
  // The order of statistics, status, watch, omitted count and pause line must match the index
  // ranges that choose the colours below.
  std::vector<std::string> wanted = m_statLines;
  wanted.insert(wanted.end(), m_status.begin(), m_status.end());
  wanted.insert(wanted.end(), m_watchLines.begin(), m_watchLines.end());
  if (m_omitted != 0) wanted.push_back("（形が多いので " + std::to_string(m_omitted) + " 個を省略）");
  if (m_paused) wanted.push_back(kOverlayPausedLine);
  ThrottleLines(wanted);

  const auto panel_width = [&](const std::vector<std::string>& lines) {
    float widest = 0;
    for (const std::string& line : lines) {
      if (!line.empty()) widest = std::max(widest, m_texts.TextWidth(dc, line, m_textSize));
    }
    return widest;
  };
  const auto sw = static_cast<float>(m_width), sh = static_cast<float>(m_height);
  const float lh = m_lineHeight;
  const std::size_t n = m_displayed.size();
  const float panel_w = panel_width(m_displayed);
  // Leaves 6 pixels to the right edge: in a 1280 picture, a text width of 200 gives a panel from
  // 1062 to 1274.
  const float px = sw - panel_w - 18;
  Fill(dc, px, 6, panel_w + 12, static_cast<float>(n) * lh + 12, 0x000000, 0.62f);
  const std::size_t stats_end = m_statLines.size();
  const std::size_t watch_begin = stats_end + m_status.size();
  const std::size_t watch_end = watch_begin + m_watchLines.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (m_displayed[i].empty()) continue;
    std::uint32_t colour = 0xFFFFFF;
    if (i < stats_end) colour = kOverlayStatColour;
    if (i >= watch_begin && i < watch_end) colour = kOverlayWatchColour;
    // The pause line was appended last, so while paused it is always the final row.
    if (m_paused && i + 1 == n) colour = kOverlayPausedColour;
    if (m_texts.DrawText(dc, m_displayed[i], m_textSize, px + 6, 12 + static_cast<float>(i) * lh,
                         PackRgbAlpha(colour, 1), kDebugOverlayLayer, UiTextAlign::kLeft) > 0) {
      ++m_drawCount;
    }
  }
  if (!m_log.empty()) {
    const std::size_t count = m_log.size();
    const float log_w = panel_width(m_log), log_h = static_cast<float>(count) * lh + 12;
    const float ly = sh - log_h - 6;
    Fill(dc, 6, ly, log_w + 12, log_h, 0x000000, 0.55f);
    for (std::size_t j = 0; j < count; ++j) {
      // Older lines are fainter: of eight, the oldest gets about 0.61 and the newest 1.
      const float alpha = std::clamp(0.55f + 0.45f * static_cast<float>(j + 1) / static_cast<float>(count), 0.0f,
                                     1.0f);
      if (m_texts.DrawText(dc, m_log[j], m_textSize, 12, ly + 6 + static_cast<float>(j) * lh,
                           PackRgbAlpha(0xA0D0FF, alpha), kDebugOverlayLayer, UiTextAlign::kLeft) > 0) {
        ++m_drawCount;
      }
    }
  }
  // Drawn directly because the colour is already packed, whereas Fill would pack it again. The
  // second bar starts below the first, so they do not overlap.
  dc->FillRect(0, 0, 64, 2, kOverlayBracket, kDebugOverlayLayer);
  dc->FillRect(0, 2, 2, 62, kOverlayBracket, kDebugOverlayLayer);
  m_drawCount += 2;
  m_texts.TakeFrameStats();
  m_overlayMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace torvex
