// What the Screen object asks of the script-defined screens: the
// definition operations and the modal show. The screens' registry serves
// unless a test installs another host. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

struct ScreenButtonArgs {
  std::string action;
  int x = 0, y = 0;
  std::string normal, hover, pressed, disabled;
};

struct ScreenLabelArgs {
  std::string id;
  int x = 0, y = 0, width = 200, height = 32;
  std::string text{};
  float size = 20.0f;
  std::uint32_t color = 0xFFFFFFFF;
  bool bold = false;
  std::uint32_t outline_color = 0;  ///< 0 with width 0: no outline
  int outline_width = 0;            ///< 0..4
};

struct ScreenGaugeArgs {
  std::string id;
  int x = 0, y = 0, width = 200, height = 16;
  float value = 0.0f;
  std::uint32_t background = 0xFF303030, fill = 0xFF40C0FF;
};

struct ScreenSpriteArgs {
  std::string id;
  int texture = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

/// Positions clamped to -100000..100000, sizes to 0..100000.
struct ScreenRect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct ScreenMinimapArgs {
  ScreenRect rect;
  std::uint32_t background = 0xE0141418, border = 0xFF5A6070, view_frame = 0xFFFFD678;
  bool always = false;
};

/// The operations behind Screen.*. Names are compared exactly; operations on
/// a screen that does not exist do nothing (the add and set calls of the
/// definition create it first when the name is not empty).
class ScreenObjectHost {
 public:
  virtual ~ScreenObjectHost() = default;
  virtual void Create(const std::string& name) = 0;
  virtual void Destroy(const std::string& name) = 0;
  virtual void Clear(const std::string& name) = 0;
  virtual void ClearButtons(const std::string& name) = 0;
  /// False when the screen does not exist.
  virtual bool SetBackground(const std::string& name, const std::string& path) = 0;
  /// False when the normal image is empty or there is no screen.
  virtual bool AddButton(const std::string& name, const ScreenButtonArgs& button) = 0;
  /// A scroll-area button, or an image that cannot be pressed (`image_only`).
  virtual bool AddScrollItem(const std::string& name, const ScreenButtonArgs& item, bool image_only) = 0;
  virtual void SetButtonEnabled(const std::string& name, const std::string& action, bool enabled) = 0;
  /// Creates the screen under a non-empty name, then updates the first
  /// label with the id, else appends (outline normalised); false for an
  /// empty name or id.
  virtual bool AddLabel(const std::string& name, const ScreenLabelArgs& label) = 0;
  virtual void SetLabelOutline(const std::string& name, const std::string& id, std::uint32_t color, int width) = 0;
  virtual void SetLabelText(const std::string& name, const std::string& id, const std::string& text) = 0;
  /// As AddLabel, for a gauge.
  virtual bool AddGauge(const std::string& name, const ScreenGaugeArgs& gauge) = 0;
  virtual void SetGaugeValue(const std::string& name, const std::string& id, float value) = 0;
  /// Puts a texture on the screen, replacing the first sprite with the id;
  /// the screen takes the texture over and releases it with the sprite or
  /// the screen. False (nothing taken) for an empty id, a texture id or a
  /// size of 0 or less, or no screen.
  virtual bool AddSprite(const std::string& name, const ScreenSpriteArgs& sprite) = 0;
  virtual void SetScrollArea(const std::string& name, const ScreenRect& view) = 0;
  /// Left, top, right, bottom; right raised to left, bottom to top.
  virtual void SetScrollContent(const std::string& name, double left, double top, double right, double bottom) = 0;
  virtual void SetScroll(const std::string& name, double x, double y) = 0;
  /// The current offset rounded; 0 without such a screen.
  virtual int GetScrollX(const std::string& name) = 0;
  virtual int GetScrollY(const std::string& name) = 0;
  /// Clamped to 1..100000.
  virtual void SetScrollStep(const std::string& name, int px) = 0;
  virtual void SetMinimap(const std::string& name, const ScreenMinimapArgs& minimap) = 0;
  /// Ignored when width or height is not positive or 4096 items exist.
  virtual void AddMapItem(const std::string& name, int x, int y, int width, int height, std::uint32_t color) = 0;
  virtual void SetKeepOpen(const std::string& name, const std::string& prefix) = 0;
  /// The text is already checked (empty when refused).
  virtual void SetCancelAction(const std::string& name, const std::string& action) = 0;
  /// The text is already checked (empty when refused).
  virtual void SetModeAction(const std::string& name, const std::string& action) = 0;
  /// Width and height positive: popup on with the style (0 fade, 1 slide,
  /// 2 scale, 3 slide and scale); otherwise off.
  virtual void SetPopup(const std::string& name, const ScreenRect& rect, int style) = 0;
  virtual bool IsVisible() = 0;
  /// Shows the screen modally; the action that ended it, empty when none.
  virtual std::string Show(const std::string& name) = 0;
};

/// The installed host, or the screens' registry.
ScreenObjectHost& GetScreenObjectHost();
/// Null restores the registry. The caller keeps ownership.
void SetScreenObjectHost(ScreenObjectHost* host);

}  // namespace torvex
