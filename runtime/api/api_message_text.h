// Host bodies of the message window for scripts and scenario commands:
// visibility, showText and its binding, the opacity fade and message editing.
// The dispatcher's message window rows call these.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// How showText is bound to the message window, and the range it keeps.
struct ShowTextBinding {
  bool bound = false;
  bool rangeSet = false;
  std::int32_t from = 0, to = 0;
};

/// System.setMessageEditStyle: "image" selects the text-input popups, any
/// other text the dialog.
void SetMessageEditStyle(const std::string& style);
/// Lets the player edit the window's name and text in the current style;
/// true when confirmed (the three values are then written), else unchanged.
/// The text-input depth is raised while it runs.
bool EditMessage(bool* on, std::string* name, std::string* body);
/// The text-input depth (title relayout pauses while it is above 0).
int GetTextInputDepth();
/// Raises the depth for its lifetime.
class TextInputDepthScope final {
 public:
  TextInputDepthScope();
  ~TextInputDepthScope();
  TextInputDepthScope(const TextInputDepthScope&) = delete;
  TextInputDepthScope& operator=(const TextInputDepthScope&) = delete;
};

/// The skinned text-input popup of the image style: (panel picture, box x, y,
/// w, h, initial text, maximum characters) -> entered text, empty when
/// cancelled. Installed by the popup's owner; without one every popup
/// answers empty.
using TextInputPopup = std::function<std::string(const std::string& panel, int x, int y, int w, int h,
                                                 const std::string& initial, int maxChars)>;
void SetTextInputPopup(TextInputPopup popup);

/// Shows or hides the window; the next render draws it or releases the overlay.
void SetMessageWindowVisible(bool on);
void SetShowTextBound(bool on);
void SetShowTextCaptureRange(std::int32_t from, std::int32_t to);
/// System.showText: the bound automatic path (x = y = 0), the manual path
/// (visible, in the capture range) or the fallback (window untouched, the
/// text drawn nowhere: debug mode says so and why); answers the path's
/// result.
bool ShowTextInMessageWindow(const std::string& text, std::int32_t x, std::int32_t y);
/// Whether showText at (x, y) goes to the message window (the bound automatic
/// or manual path) rather than the fallback.
bool MessageWindowTakesShowText(std::int32_t x, std::int32_t y);

/// System.messageWindow.fadeOpacity: steps the background opacity from its
/// current value to the target, rendering each step and waiting
/// durationMs / steps between them with the message-pumping wait; answers
/// the call's result text.
std::string FadeMessageWindowOpacity(double target, std::int32_t durationMs, std::int32_t steps);

}  // namespace torvex
