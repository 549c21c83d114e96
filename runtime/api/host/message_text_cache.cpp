/*
 * Keeps the NVL page's text drawn between calls by comparing the new layout with the one last
 * drawn. Render takes one of three paths: nothing to do, append paragraphs at the remembered
 * cursor, or clear and redraw. The key, the cursor and the text bitmap describe the same
 * paragraphs and have to change together.
 */
#include "runtime/api/host/message_text_cache.h"

#include <algorithm>

#include "runtime/api/host/api_host_state.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

// The cached paragraphs are the first ones of the new layout, texts and colours alike.
bool IsPrefixOf(const NvlPageKey& cached, const NvlPageKey& now) {
  // The size tests come first because std::equal reads as many elements from the new lists as the
  // cached ones hold.
  return cached.lines.size() <= now.lines.size() && cached.colours.size() <= now.colours.size() &&
         std::equal(cached.lines.begin(), cached.lines.end(), now.lines.begin()) &&
         std::equal(cached.colours.begin(), cached.colours.end(), now.colours.begin());
}

// Draws the paragraphs from the cursor on and keeps their band opaque.
void DrawParagraphs(TextCanvas* canvas, const NvlPageKey& layout, std::size_t first, std::size_t end,
                    MessageGlyphCursor* cursor) {
  // Saved before drawing, because DrawMessageGlyphs is given the cursor's y to move on.
  const std::int32_t top = cursor->y;
  bool drawn = false;
  DrawMessageGlyphs(canvas, layout.scale, layout.offsetX, layout.offsetY, first, end, &cursor->y, &cursor->pen, &drawn,
                    &cursor->bottom);
  if (!drawn) return;
  cursor->drawn = true;
  MakeMessageTextBandOpaque(canvas, layout.scale, layout.offsetX, layout.offsetY, top, cursor->bottom);
}

}  // namespace

bool MessageTextCache::Render(const NvlPageKey& layout) {
  const bool same_layout = m_valid && m_key.SameLayout(layout);
  if (same_layout && m_key.lines == layout.lines && m_key.colours == layout.colours) {
    m_last = Drawn::kNothing;
    return true;
  }
  if (same_layout && IsPrefixOf(m_key, layout)) {
    // With 3 paragraphs cached and 5 in the layout, indices 3 and 4 are drawn, starting where the
    // cursor stopped.
    DrawParagraphs(m_text.get(), layout, m_key.lines.size(), layout.lines.size(), &m_cursor);
    m_key = layout;
    m_last = Drawn::kAdded;
    return true;
  }
  // Cleared before the bitmaps are touched, so the cache counts as valid again only after a
  // complete redraw.
  m_valid = false;
  if (!m_text || m_text->Width() != layout.width || m_text->Height() != layout.height) {
    m_text = TextCanvas::Create(layout.width, layout.height);
    m_output = TextCanvas::Create(layout.width, layout.height);
  }
  if (!m_text || !m_output) {
    Release();
    return false;
  }
  m_text->Clear();
  // The background alpha fills the top byte and the colour's own alpha is masked off: alpha 0x80
  // with 0xFF102030 gives 0x80102030.
  m_text->FillRect(0, 0, layout.width, layout.height,
                   (static_cast<std::uint32_t>(layout.backgroundAlpha) << 24) |
                       (ColorRefToArgb(layout.pageColour) & 0xFFFFFF));
  m_cursor = MessageGlyphCursor{};
  m_cursor.y = layout.textTop;
  DrawParagraphs(m_text.get(), layout, 0, layout.lines.size(), &m_cursor);
  m_key = layout;
  m_valid = true;
  m_last = Drawn::kRebuilt;
  return true;
}

void MessageTextCache::Release() {
  m_text.reset();
  m_output.reset();
  m_key = NvlPageKey{};
  m_valid = false;
  m_cursor = MessageGlyphCursor{};
}

MessageTextCache& GetMessageTextCache() {
  return HostState().messageTextCache;
}

}  // namespace torvex
