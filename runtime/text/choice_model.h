// The choice model over the records of choice_settings.h: the time limit of
// a running choice, hiding the list with the message window, and the choice
// label textures. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/text/choice_settings.h"

namespace torvex {

class RenderCore;

/// Restores the entries, settings and time limit to their start (tests).
void ResetChoicesForTest();

/// The index of the last pick, -1 when none.
int GetSelectedIndex();
/// Called once per pass of the wait while the list shows; true when the time
/// limit ended the wait (with a pick when an enabled entry exists).
bool TickSelectTimeLimit();
/// Hides the list (and the message window) for the player when the
/// hide-with-message setting is on; showing the list again brings the window
/// back. `windowHidden`: the window's own hide button has hidden it already,
/// and it is left as it is.
void HideSelectByPlayer(const std::string& reason, bool windowHidden = false);
void UnhideSelect(const std::string& reason);
/// Whether the last choice ended by its time limit.
bool SelectWasTimedOut();

/// A choice label in the choice font: coverage of white text becomes the
/// alpha of one colour (0xAARRGGBB). Texture id, 0 on failure.
int RenderChoiceLabelTexture(RenderCore* core, const std::string& text, int width, int height, std::uint32_t colour);
/// The whole list as one picture (plain text mode); texture id.
int RenderChoiceListTexture(RenderCore* core, int width, int height, int highlighted);
bool RenderChoiceListPixels(int width, int height, int highlighted, std::vector<std::uint8_t>* bgra);
/// Width of the text in the choice font; 0 for an empty text.
int MeasureChoiceTextWidth(const std::string& text);
/// The BGRA pixels a label texture is made from (tests and callers that
/// upload themselves); false for an empty text or size.
bool RenderChoiceLabelPixels(const std::string& text, int width, int height, std::uint32_t colour,
                             std::vector<std::uint8_t>* bgra);

}  // namespace torvex
