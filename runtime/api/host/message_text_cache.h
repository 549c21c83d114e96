// The message text bitmaps of the NVL page: the text bitmap holds the page's
// background and the finished paragraphs drawn so far, the output bitmap is
// the copy the paragraph being typed is drawn onto. A page that only grows
// draws only its new paragraphs. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/text_canvas.h"
#include "runtime/render/nvl_page_image.h"
#include "runtime/text/text_draw.h"

namespace torvex {

/// Where the paragraph after the drawn ones starts, and what the last one left.
struct MessageGlyphCursor {
  std::int32_t y = 0;  ///< top of the next horizontal paragraph
  TextPen pen;
  bool drawn = false;
  std::int32_t bottom = 0;
};

class MessageTextCache final {
 public:
  enum class Drawn { kNothing, kAdded, kRebuilt };

  /// Brings the text bitmap to `layout` (its scalars, then its lines and
  /// their colours as the runs, drawn from the text-area top): nothing when
  /// all equal the cached ones, only the added paragraphs when the cached
  /// ones are a prefix, else both bitmaps remade at the layout size, the
  /// text bitmap cleared, filled with the layout's background and every
  /// paragraph drawn. False when a bitmap cannot be made (the cache is then
  /// empty).
  bool Render(const NvlPageKey& layout);

  TextCanvas* TextBitmap() const { return m_text.get(); }
  TextCanvas* OutputBitmap() const { return m_output.get(); }
  /// The cursor after the cached paragraphs.
  const MessageGlyphCursor& Cursor() const { return m_cursor; }
  /// What the last successful Render did.
  Drawn LastDrawn() const { return m_last; }
  /// Drops both bitmaps and the remembered layout.
  void Release();

 private:
  std::unique_ptr<TextCanvas> m_text, m_output;
  NvlPageKey m_key;
  bool m_valid = false;
  MessageGlyphCursor m_cursor;
  Drawn m_last = Drawn::kNothing;
};

/// The NVL page's cache.
MessageTextCache& GetMessageTextCache();

}  // namespace torvex
