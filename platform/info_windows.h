// The read-only information windows of the runtime: the rich-text document
// viewer (about and help documents), the tabbed text viewer (licence texts)
// and the fixed-layout dialog (version information). Each runs modally
// inside the call; the caller decides the texts and the geometry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace torvex {

/// Shows the document read-only in a window of the given client rectangle
/// (screen coordinates): RTF through RtfToHtml, .html/.htm as HTML, any
/// other file as plain text. False when the file is missing, unreadable or
/// empty; true once the window has closed (Escape closes it).
bool ShowTextDocumentWindow(WindowHandle owner, const std::string& caption, const std::string& path,
                            const DesktopRect& placement);

struct TabbedTextPage {
  std::string name;
  std::string text;  ///< line breaks as CR LF, LF or CR
};
/// A tab bar over a read-only wrapping text box with an OK button; the
/// owner is disabled while it runs. False when it cannot be shown.
bool ShowTabbedTextWindow(WindowHandle owner, const std::string& caption, const std::vector<TabbedTextPage>& pages,
                          const DesktopRect& placement);

/// One part of a fixed-layout dialog, placed in client pixels.
struct FixedDialogControl {
  enum class Kind { kIcon, kLabel, kReadOnlyEdit, kSeparator, kOkButton };
  Kind kind = Kind::kLabel;
  std::string text;
  DesktopRect rect;
};
/// A dialog of fixed client size at the rectangle's position; answers 1
/// (OK, Enter), 2 (closed, Escape) or 0 when it cannot be shown.
int ShowFixedLayoutDialog(WindowHandle owner, const std::string& caption, const DesktopRect& placement,
                          const std::vector<FixedDialogControl>& controls);

/// Runs `modal` (another library's modal dialog) with the owner disabled
/// when it is a live, enabled window of ours; afterwards the owner is
/// enabled again (when this call disabled it), raised and activated.
void RunWithOwnerDisabled(WindowHandle owner, const std::function<void()>& modal);

/// Dots per inch of the screen the window is on (else the primary
/// screen); 96 when there is no screen.
int GetWindowDpi(WindowHandle window);
/// The area windows may take on the screen of the window (else of the
/// screen at the point 0, 0); false when there is no screen.
bool GetWorkArea(WindowHandle window, DesktopRect* area);

}  // namespace torvex
