// The author's debug overlay of the 2D host: shapes over the game picture,
// a panel of statistics, status and watch lines in the top-right corner, a
// fading event log in the bottom-left corner, and a freeze with single
// steps. Switched on for the process by TORVEX_G2D_DEBUG=1 and the
// developer gate, then shown and hidden with F9 or a one-second hold in the
// top-left 64x64 corner. The host owns one; main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/game2d_debug_shapes.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {

class IRpgDrawContext;
class IGame2DUiValues;

/// Whether the author switches of the 2D host may act (false in a
/// distribution build); shared by the overlay, the profiler and the
/// recorder.
using Game2DDevGate = bool (*)();
/// Reads a developer switch: nullopt when unset.
using Game2DSwitchReader = std::optional<std::string> (*)(std::string_view name);

/// The key snapshot the host hands over once a frame.
struct DebugKeys {
  bool f9 = false, f10 = false;
  bool pointerHeld = false;
  float pointerX = 0, pointerY = 0;
};

/// kind: 0 outline, 1 filled rectangle, 2 circle outline, 3 text, 4 cross.
struct DebugShape {
  std::int32_t kind = 0;
  float x = 0, y = 0;
  float size = 0;  ///< width, radius or half length
  float height = 0;
  std::uint32_t colour = 0;  ///< 0xRRGGBB
  float alpha = 1;
  std::string text;
};

inline constexpr std::int32_t kDebugOverlayLayer = 90;
inline constexpr std::size_t kDebugMaxShapes = 4000;

class Game2DDebugOverlay final : public IGame2DDebugShapeSink {
 public:
  explicit Game2DDebugOverlay(Game2DSwitchReader reader = nullptr);

  void SetGate(Game2DDevGate gate) { m_gate = gate; }
  /// Once a frame before the fixed steps: shows, hides, pauses and steps.
  void HandleKeys(const DebugKeys& keys, double seconds);
  /// The fixed steps the host may run: `steps` unless paused, then 1 for a
  /// pending single step, else 0.
  std::int32_t TakeStep(std::int32_t steps);
  bool IsVisible() const { return m_visible; }
  bool IsPaused() const { return m_paused; }

  /// Starts a frame of shapes and status lines (sizes of 0 or less: 1280
  /// and 720).
  void BeginFrame(std::int32_t width, std::int32_t height);
  void AddStatusLine(const std::string& text);
  void AddLogLine(const std::string& text);
  /// Comma-separated names; blanks and tabs are dropped, empty names
  /// skipped, at most 16 kept.
  void SetWatchList(std::string_view text);
  void FrameStats(double seconds, double step_ms, double draw_ms, std::int32_t steps, std::uint32_t sprites,
                  std::uint32_t draw_calls);
  void ResetForRun();
  /// Draws everything on layer 90 of `dc`; `values` (may be null) answers
  /// the watch names.
  void Render(IRpgDrawContext* dc, IGame2DUiValues* values);
  /// Forgets the text layouts without releasing them (the batch was lost).
  void DropTexts();
  void ReleaseTexts(IRpgDrawContext* dc);

  void RectOutline(float x, float y, float width, float height, std::uint32_t colour, float opacity) override;
  void FillRect(float x, float y, float width, float height, std::uint32_t colour, float opacity) override;
  void Circle(float x, float y, float radius, std::uint32_t colour, float opacity) override;
  void Text(float x, float y, const char* text, std::uint32_t colour) override;
  void CrossMarker(float x, float y, float size, std::uint32_t colour) override;

  // What the panel and the shapes are made of, for the host and tests.
  const std::vector<DebugShape>& Shapes() const { return m_shapes; }
  std::uint64_t OmittedShapes() const { return m_omitted; }
  const std::vector<std::string>& WatchNames() const { return m_watchNames; }
  const std::vector<std::string>& LogLines() const { return m_log; }
  const std::vector<std::string>& StatusLines() const { return m_status; }
  const std::vector<std::string>& DisplayedLines() const { return m_displayed; }
  std::int32_t TextSize() const { return m_textSize; }
  float LineHeight() const { return m_lineHeight; }

 private:
  bool SwitchedOn();
  void SwitchOff(const DebugKeys& keys);
  void Toggle();
  void ClearFrame();
  void AddShape(DebugShape shape);
  void Fill(IRpgDrawContext* dc, float x, float y, float w, float h, std::uint32_t rgb, float alpha);
  void DrawShape(IRpgDrawContext* dc, const DebugShape& shape);
  void RebuildLines(IGame2DUiValues* values);
  void ThrottleLines(const std::vector<std::string>& wanted);
  void ForgetShownTexts();

  Game2DSwitchReader m_reader;
  Game2DDevGate m_gate = nullptr;
  bool m_visible = false;
  std::vector<std::string> m_watchNames;
  std::vector<std::string> m_log;
  std::int32_t m_switch = -1;
  bool m_paused = false, m_stepPending = false;
  bool m_previousF9 = false, m_previousF10 = false;
  double m_cornerHold = 0;
  bool m_cornerFired = false;
  std::int32_t m_width = 1280, m_height = 720;
  std::vector<DebugShape> m_shapes;
  std::vector<std::string> m_status;
  std::uint64_t m_omitted = 0;
  // The current 0.5-second statistics window and what it published.
  double m_windowSeconds = 0, m_windowLongest = 0, m_windowStepMs = 0, m_windowDrawMs = 0;
  std::int32_t m_windowFrames = 0, m_windowSteps = 0;
  double m_fps = 0, m_frameMs = 0, m_longestMs = 0, m_stepMs = 0, m_drawMs = 0, m_stepsPerFrame = 0;
  std::uint32_t m_sprites = 0, m_drawCalls = 0;
  double m_overlayMs = 0;
  double m_refreshTimer = 1e9;
  std::vector<std::string> m_statLines{3};
  std::vector<std::string> m_watchLines;
  std::int32_t m_drawCount = 0;
  UiTextCache m_texts;
  double m_clock = 0;
  std::vector<std::string> m_displayed;
  std::vector<double> m_changedAt;
  std::uint64_t m_roundRobin = 0;
  std::int32_t m_linesChanged = 0;
  std::vector<std::string> m_recentTexts;
  std::int32_t m_textSize = 14, m_shapeTextSize = 11;
  float m_lineHeight = 20.9f;
};

}  // namespace torvex
