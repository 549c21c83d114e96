// The message window preview of settings screens: a small picture of the
// message window over a scene picture, in which the sample text types itself
// at the current speed in the current font, colours, shadow and outline.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

class TextCanvas;

/// The preview's texture, drawn again when the shown characters or the
/// style changed (0 when none could be made).
std::int32_t RenderMessagePreview();
/// Releases the texture and forgets the caches (shutdown, tests).
void ResetMessagePreviewRender();
/// The characters the last render showed (-1 before any).
std::int32_t GetMessagePreviewShownAtRender();
/// Has the scene picture `scene` decoded ahead (by the image preload worker)
/// unless the preview already shows it: called when a script sets the
/// preview, so that the picture is decoded while the screen is built.
void QueueMessagePreviewScene(const std::string& scene);
/// True while the preview is shown with a size, has been rendered, and more
/// or fewer of its characters are due now than the last render drew.
bool MessagePreviewNeedsRedraw();

struct PreviewLine {
  std::size_t start = 0, length = 0;
};
/// Breaks the text into lines of at most `max_width` pixels in the canvas's
/// font: LF ends a line, CR is skipped, a character that would overflow a
/// non-empty line starts the next.
std::vector<PreviewLine> BreakPreviewLines(TextCanvas& canvas, const std::u16string& text, double max_width);

}  // namespace torvex
