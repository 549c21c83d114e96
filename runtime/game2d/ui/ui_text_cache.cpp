/*
 * Draws text from shared atlas pages: a text is rasterized at its first use, packed into a page's
 * canvas and from then on drawn as a rectangle of it. Measuring and drawing both go through
 * GetEntry, which on a miss calls AllocateRect, and that may drop old pages through EvictPage to
 * make room. Entries name their page by index, so entries and pages must change together.
 * TakeFrameStats ends a frame by advancing the frame number that shields recently used pages from
 * eviction.
 */
#include <algorithm>
#include <chrono>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

// Both sides are widened before multiplying, so the product is formed in 64 bits.
std::uint64_t TextCachePageBytes(std::int32_t width, std::int32_t height) {
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
}

}  // namespace

// Drops only the records; canvases are given back in EvictPage and ReleaseAll.
void UiTextCache::Forget() {
  m_entries.clear();
  m_pages.clear();
}

// Failures are not stored, so the same text is tried again at the next call.
UiTextCache::Entry UiTextCache::GetEntry(IRpgDrawContext* dc, std::string_view text, std::int32_t size) {
  if (dc == nullptr) return {};
  const std::int32_t generation = dc->Generation();
  // Canvas handles belong to one generation of the context. After a change they are forgotten
  // without being released, before any lookup could return one.
  if (m_hasGeneration && generation != m_generation) Forget();
  m_hasGeneration = true;
  m_generation = generation;
  ++m_useTick;
  if (text.empty() || size <= 0) return {};

  // The size consists of digits only, so the separator keeps pairs apart: size 1 with "23" and
  // size 12 with "3" get different keys.
  std::string key = std::to_string(size);
  key += '\x1F';
  key += text;
  if (auto found = m_entries.find(key); found != m_entries.end()) {
    Stored& stored = found->second;
    if (stored.page >= 0 && static_cast<std::size_t>(stored.page) < m_pages.size()) {
      UiTextAtlasPage& page = m_pages[static_cast<std::size_t>(stored.page)];
      // A hit renews both stamps: lastUse orders pages for eviction, and frame rules this page out
      // for the rest of the frame.
      page.lastUse = m_useTick;
      page.frame = m_frameNumber;
    }
    return stored.entry;
  }

  const auto started = std::chrono::steady_clock::now();
  m_scratch.clear();
  ++m_layoutsTotal;
  std::int32_t width = 0, height = 0;
  const bool usable = dc->RasterizeText(text, size, &m_scratch, &width, &height) && width > 0 && height > 0 &&
                      m_scratch.size() >= TextCachePageBytes(width, height);
  Entry answer;
  std::size_t page_index = 0;
  std::int32_t x = 0, y = 0;
  if (usable && AllocateRect(dc, width, height, &page_index, &x, &y)) {
    UiTextAtlasPage& page = m_pages[page_index];
    if (dc->WriteCanvas(page.canvas, x, y, width, height, m_scratch.data())) {
      page.lastUse = m_useTick;
      page.frame = m_frameNumber;
      answer = Entry{page.canvas, static_cast<float>(x), static_cast<float>(y), width, height};
      m_entries[std::move(key)] = Stored{answer, static_cast<std::int32_t>(page_index)};
    }
  }
  ++m_layoutsThisFrame;
  m_msThisFrame += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return answer;
}

bool UiTextCache::AllocateRect(IRpgDrawContext* dc, std::int32_t w, std::int32_t h, std::size_t* page,
                               std::int32_t* x, std::int32_t* y) {
  // Shelf packing with a one-pixel gap right of and below every text.
  const std::int32_t gap_w = w + 1, gap_h = h + 1;
  // A text that does not fit a standard page with its gap gets a canvas of exactly its own size,
  // which the search above skips for later texts.
  const bool single = gap_w > kPageSize || gap_h > kPageSize;
  if (!single) {
    for (std::size_t i = m_pages.size(); i-- > 0;) {
      UiTextAtlasPage& p = m_pages[i];
      if (p.single) continue;
      if ((gap_h <= p.shelfHeight || (p.shelfX == 0 && p.shelfTop + gap_h <= p.height)) &&
          p.shelfX + gap_w <= p.width) {
        // With a shelf 31 high and shelfX at 101, a text of 50 by 20 lands at x 101 and moves
        // shelfX to 152.
        p.shelfHeight = std::max(p.shelfHeight, gap_h);
        *page = i;
        *x = p.shelfX;
        *y = p.shelfTop;
        p.shelfX += gap_w;
        return true;
      }
      // Otherwise a new shelf starts below the current one. Only one shelf per page is tracked, so
      // the space left on the old one is given up.
      const std::int32_t top = p.shelfTop + p.shelfHeight;
      if (top + gap_h <= p.height && gap_w <= p.width) {
        p.shelfTop = top;
        p.shelfHeight = gap_h;
        p.shelfX = gap_w;
        *page = i;
        *x = 0;
        *y = top;
        return true;
      }
    }
  }
  const std::int32_t page_w = single ? w : kPageSize, page_h = single ? h : kPageSize;
  // Evicts until the new page fits the budget. When no page may go, the page is made anyway, so
  // the budget can be exceeded within a frame.
  for (;;) {
    std::uint64_t used = 0;
    for (const UiTextAtlasPage& p : m_pages) used += TextCachePageBytes(p.width, p.height);
    if (m_pages.empty() || used + TextCachePageBytes(page_w, page_h) <= kByteBudget || !EvictPage(dc)) break;
  }
  const std::int32_t canvas = dc->CreateCanvas(page_w, page_h);
  if (canvas == 0) return false;
  UiTextAtlasPage made;
  made.canvas = canvas;
  made.width = page_w;
  made.height = page_h;
  made.single = single;
  // The first text takes the corner at 0, 0 at once, so the page starts with its first shelf
  // already in use.
  made.shelfHeight = single ? h : gap_h;
  made.shelfX = single ? w : gap_w;
  m_pages.push_back(made);
  *page = m_pages.size() - 1;
  *x = 0;
  *y = 0;
  return true;
}

// Picks the least recently used page among those not touched in this frame; false when there is
// none.
bool UiTextCache::EvictPage(IRpgDrawContext* dc) {
  std::size_t victim = m_pages.size();
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    if (m_pages[i].frame >= m_frameNumber) continue;
    if (victim == m_pages.size() || m_pages[i].lastUse < m_pages[victim].lastUse) victim = i;
  }
  if (victim == m_pages.size()) return false;
  dc->ReleaseCanvas(m_pages[victim].canvas);
  const auto gone = static_cast<std::int32_t>(victim);
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (it->second.page == gone) {
      it = m_entries.erase(it);
      continue;
    }
    // Erasing a page moves the later ones down by one. When page 1 goes, entries of page 2 must
    // say 1 and those of page 3 must say 2.
    if (it->second.page > gone) --it->second.page;
    ++it;
  }
  m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(victim));
  return true;
}

float UiTextCache::TextWidth(IRpgDrawContext* dc, std::string_view text, std::int32_t size) {
  return static_cast<float>(GetEntry(dc, text, size).width);
}

float UiTextCache::DrawText(IRpgDrawContext* dc, std::string_view text, std::int32_t size, float x, float y,
                            std::uint32_t colour, std::int32_t layer, UiTextAlign align) {
  const Entry entry = GetEntry(dc, text, size);
  if (entry.canvas == 0 || entry.width <= 0) return 0;
  const auto width = static_cast<float>(entry.width), height = static_cast<float>(entry.height);
  if (align == UiTextAlign::kCentre) x -= width / 2;
  if (align == UiTextAlign::kRight) x -= width;
  dc->DrawImageRect(entry.canvas, entry.x, entry.y, width, height, x, y, width, height, colour, layer);
  return width;
}

void UiTextCache::Clear() { Forget(); }

void UiTextCache::ReleaseAll(IRpgDrawContext* dc) {
  // Handles are released only to a context still in the generation that made them.
  if (dc != nullptr && m_hasGeneration && dc->Generation() == m_generation) {
    for (const UiTextAtlasPage& page : m_pages) dc->ReleaseCanvas(page.canvas);
  }
  Forget();
}

// Until the next call, pages used since this one cannot be evicted.
UiTextCache::FrameStats UiTextCache::TakeFrameStats() {
  const FrameStats stats{m_layoutsThisFrame, m_msThisFrame};
  m_layoutsThisFrame = 0;
  m_msThisFrame = 0;
  ++m_frameNumber;
  return stats;
}

}  // namespace torvex
