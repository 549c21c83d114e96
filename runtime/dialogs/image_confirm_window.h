// Showing the image confirm dialog: modally, as an overlay drawn over the
// game's frame in the main window, while the game's frame keeps being
// presented (the game logic stands still). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace torvex {

struct CursorImage;
struct ImageConfirmRequest;
struct SystemUiSprite;
enum class CursorKind : std::uint8_t;

/// Asks the question; true for yes. `shown` is false when nothing came up
/// (missing pictures, no window, no GUI); the caller then falls back.
bool ShowImageConfirmDialog(ImageConfirmRequest request, bool* shown);
/// The same with the answer code: 0 no (and every cancel), 1 yes, 2 suspend.
int ShowImageChoiceDialog(ImageConfirmRequest request, bool* shown);
/// A dialog is being shown.
bool IsImageDialogOpen();
/// The don't-ask tick of the last dialog; cleared by reading.
bool TakeImageDialogDontAsk();
/// The frame composition adds the dialog's picture over everything.
void AppendImageDialogSprites(std::vector<SystemUiSprite>* list);
/// The program's frame composition, run after the dialog's picture changed.
using ImageDialogRecomposer = void (*)();
void SetImageDialogRecomposer(ImageDialogRecomposer recompose);
/// While a question drawn in the main window is up: the pointer's shape the
/// main window shows (its picture in `image`, null for a standard shape).
/// False otherwise.
bool ImageDialogPointerShape(CursorKind* kind, const CursorImage** image);
/// While a question is shown in a window of its own over the main window:
/// lays its picture over `bgra` (the main window's client area as its frame
/// shows it, `width` x `height`, rows `stride` bytes apart, blue first),
/// blended as the window system shows that window over the frame, so that a
/// capture holds what the player sees. False, with `bgra` as it was, when no
/// question is shown that way or its picture is of another size.
bool ComposeImageDialogWindowOver(std::uint8_t* bgra, int width, int height, int stride);

}  // namespace torvex
