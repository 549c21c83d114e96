// The cursor shown over the main window: the current cursor (a standard
// shape or a custom .cur / .ani picture from disk or a pack) and the hover
// cursor shown while the pointer is over something clickable. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

enum class CursorKind : std::uint8_t;
struct CursorImage;

class Cursor final {
 public:
  /// Sets the current cursor: an empty name is the arrow, a standard name
  /// (StandardCursorKind) that shape, anything else a cursor file found
  /// through the storage resolver (a packed file goes through a private
  /// temporary copy, deleted once read). False, with the arrow shown, when the file is missing
  /// or unreadable.
  static bool Set(std::string_view name);
};

/// "arrow", "ibeam", "wait", "cross", "hand", "help", "no", "appstarting",
/// "sizeall", "sizens", "sizewe", "sizenesw", "sizenwse", "uparrow" in any
/// ASCII case; false for any other name.
bool StandardCursorKind(std::string_view name, CursorKind* kind);
/// Back to the arrow.
void ResetCursor();
/// Forgets a custom current cursor.
void ReleaseCustomCursor();

/// Stores and loads the hover cursor; false when the name is refused (over
/// 1024 bytes or a byte below 32: the previous hover cursor stays) or the
/// file cannot be read (the stored name is emptied). Empty turns it off.
bool SetHoverCursor(std::string_view name);
/// Loads the hover cursor without storing the name.
bool LoadHoverCursor(std::string_view name);
/// The stored hover cursor name and the count of accepted names.
std::string GetHoverCursorName();
int GetHoverCursorNameVersion();

/// What to show now: the hover cursor while one is set and the pointer is
/// over something clickable, else the current cursor. `image` is null for a
/// standard shape (given in the return value).
CursorKind GetCurrentCursor(const CursorImage** image);
bool IsOverClickable();
/// One bit per owner with something clickable under the pointer; a change
/// updates the shown cursor.
void SetHoverFlags(std::uint32_t bits, bool on);
/// The window-side test for clickable parts (title, message window, menu
/// bar, backlog), installed by the program.
using ClickableProbe = bool (*)();
void SetClickableProbe(ClickableProbe probe);

/// Hover-flag bit of the choice waits: the pointer is over a choice that
/// can be picked.
inline constexpr std::uint32_t kHoverFlagChoice = 1u;
/// Hover-flag bit of the popup screens: the pointer is over a button of the
/// shown screen.
inline constexpr std::uint32_t kHoverFlagPopup = 2u;
/// Largest packed hover cursor that is extracted (4 MiB).
inline constexpr std::size_t kMaxPackedHoverCursorBytes = 4u * 1024u * 1024u;

/// Forgets every cursor, name and flag (tests).
void ResetCursorServiceForTest();

}  // namespace torvex
