// Host bodies of the message window for scripts and scenario commands:
// visibility, showText and its binding, and the script methods of
// System.messageWindow.*, System.font.*, System.showText, Backlog.* and
// Select.*, reached by the dispatcher through CallMessageTextMethod.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Shows or hides the window; the next render draws it or releases the overlay.
void SetMessageWindowVisible(bool on);
void SetShowTextBound(bool on);
void SetShowTextCaptureRange(std::int32_t from, std::int32_t to);
/// System.showText: the bound automatic path (x = y = 0), the manual path
/// (visible, in the capture range) or the fallback (window untouched);
/// answers the path's result.
bool ShowTextInMessageWindow(const std::string& text, std::int32_t x, std::int32_t y);

/// The answer of a script method: a result text, or an error text.
struct ApiAnswer {
  std::string text;
  bool error = false;
};

/// Runs a method of the message window's script objects:
///   object "System": "messageWindow.<name>", "font.<name>", "showText";
///   object "Backlog": push, clear, getCount, getSpeaker, getText, getLabel,
///                     getScriptPath, isJumpable, setMaxEntries;
///   object "Select": the choice model's methods ("show" is not here).
/// Answers false (answer untouched) when the method is not one of these.
bool CallMessageTextMethod(std::string_view object, std::string_view method, const std::vector<std::string>& args,
                           ApiAnswer* answer);

/// The Backlog and Select families (used by CallMessageTextMethod).
bool CallBacklogMethod(std::string_view method, const std::vector<std::string>& args, ApiAnswer* answer);
bool CallSelectMethod(std::string_view method, const std::vector<std::string>& args, ApiAnswer* answer);

}  // namespace torvex
