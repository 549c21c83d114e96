/*
 * Copies the entries into menu rows when opened, then runs frame by frame: Update animates the
 * window and turns list input into a chosen index or a cancel, and Draw paints what the same
 * layout placed. Rows and entries share one index, so the list cursor also picks the entry whose
 * range and help are shown. Draw stores the text size that Update's layout and corner button test
 * read. Closing ends input at once, while the window is still drawn until its openness reaches
 * zero.
 */
#include "runtime/genres/tactics/tactics_pick_window.h"

#include <algorithm>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {

// Row texts are built once here through model, so later changes to entries or model do not reach
// the rows until the next call.
void TacticsPickWindow::Open(std::int32_t pick_kind, const std::vector<TacticsPickEntry>& list_entries,
                             std::int32_t mp_now, std::int32_t mp_limit) {
  kind = pick_kind;
  entries = list_entries;
  mp = mp_now;
  mp_max = mp_limit;
  active = true;
  window.Open();
  std::vector<UiMenuItem> items;
  items.reserve(entries.size());
  for (const TacticsPickEntry& entry : entries) {
    UiMenuItem item;
    item.label = entry.name.empty() ? entry.id : entry.name;
    // A count wins over an MP cost and 0 is still printed; with both below 0 the value stays
    // empty.
    if (entry.count >= 0) {
      item.value = FormatTerm(TacticsUiText("tac_pick_count", model), "", "", entry.count, "");
    } else if (entry.mp_cost >= 0) {
      item.value = TacticsUiText("mp", model) + " " + std::to_string(entry.mp_cost);
    }
    item.icon = entry.icon;
    item.enabled = entry.usable;
    item.key = entry.id;
    items.push_back(std::move(item));
  }
  list.SetItems(std::move(items));
  list.SetCursor(0);
  // Makes the host's first TakeChanged report the opening selection too.
  changed = true;
}

void TacticsPickWindow::SetCursor(std::int32_t index) {
  // With no entries the upper bound below would be -1, under the lower bound 0, which std::clamp
  // does not allow.
  if (entries.empty()) return;
  list.SetCursor(std::clamp(index, 0, static_cast<std::int32_t>(entries.size()) - 1));
  changed = true;
}

const TacticsPickEntry* TacticsPickWindow::Selected() const {
  const std::int32_t i = list.Cursor();
  if (i < 0 || i >= static_cast<std::int32_t>(entries.size())) return nullptr;
  return &entries[static_cast<std::size_t>(i)];
}

bool TacticsPickWindow::TakeChanged() {
  const bool was = changed;
  changed = false;
  return was;
}

// Entries and cursor stay as they are, so Selected still answers after a choice.
void TacticsPickWindow::Close() {
  active = false;
  window.Close();
}

std::string TacticsPickWindow::RangeText(const TacticsPickEntry& entry) const {
  // A reversed range collapses to its minimum: 2 and 1 print as "2", while -1 and 3 print as
  // "0〜3".
  const std::int32_t n = std::max(entry.range_min, 0);
  const std::int32_t m = std::max(entry.range_max, n);
  std::string text = TacticsUiText("tac_range", model) + " " + std::to_string(n);
  if (m != n) text += "〜" + std::to_string(m);
  return text;
}

std::vector<std::string> TacticsPickWindow::DetailLines() const {
  const TacticsPickEntry* entry = Selected();
  if (entry == nullptr) return {"", ""};
  std::string first = RangeText(*entry);
  if (!entry->usable && !entry->reason.empty()) first += "  " + TacticsUiText(entry->reason, model);
  return {std::move(first), SplitUiLines(entry->description).front()};
}

std::string TacticsPickWindow::HeaderText() const {
  if (kind == kTacPickItems || mp_max <= 0) return {};
  return TacticsUiText("mp", model) + " " + std::to_string(mp) + "/" + std::to_string(mp_max);
}

void TacticsPickWindow::Layout(IRpgDrawContext* dc) {
  const std::int32_t size = TacticsTextSize(text_size);
  const auto s = static_cast<float>(size);
  const float g = 1.5f * s;
  const auto w = static_cast<float>(dc->Width()), h = static_cast<float>(dc->Height());
  const float width = std::min(16 * s + 32, w - 32);
  const std::int32_t rows = std::clamp(static_cast<std::int32_t>(entries.size()), 1, 5);
  // The three extra lines are the header and the two detail lines. With s = 24 and five rows this
  // is 8 * 36 + 48 = 336.
  const float height = static_cast<float>(rows + 3) * g + 48;
  const float top = std::max(0.28f * h, 2 * s + 24);
  float y = top;
  // Moves the window up when it would pass the bottom margin, but not above 2 * s + 24. With h =
  // 480 and height 336, top 134.4 becomes 128.
  if (top + height > h - 16) y = std::max(h - 16 - height, 2 * s + 24);
  window.SetUiRect(w - 16 - width, y, width, height);
  list_x = window.x;
  list_y = y + g;
  list_width = width;
  list_height = static_cast<float>(rows) * g + 32;
  list.Layout(list_x, list_y, list_width, list_height, size, false);
  list.SetVisibleRows(rows);
}

void TacticsPickWindow::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  if (window.Openness() <= 0) return;
  text_size = TacticsTextSize(size);
  Layout(dc);
  window.Draw(dc, layer);
  // Contents wait for the full opening, just as Update takes no input before it.
  if (!window.IsFullyOpen()) return;
  const auto s = static_cast<float>(text_size);
  const float g = 1.5f * s, d = (g - 1.3f * s) / 2;
  const float x = window.x, y = window.y;
  const std::int32_t L = layer + 1;
  cache->DrawText(dc, TacticsUiText(kind == kTacPickItems ? "tac_cmd_item" : "tac_cmd_skill", model), text_size, x + 16,
                  y + 16 + d, 0xFFFFD080u, L, UiTextAlign::kLeft);
  const std::string header = HeaderText();
  if (!header.empty()) {
    cache->DrawText(dc, header, text_size, x + window.width - 16, y + 16 + d, 0xFFFFFFFFu, L, UiTextAlign::kRight);
  }
  list.Draw(dc, cache, window, text_size, L);
  const float line_y = list_y + list_height - 8;
  dc->FillRect(x + 16, line_y, window.width - 32, 1, 0x59FFFFFFu, L);
  const TacticsPickEntry* entry = Selected();
  const std::vector<std::string> details = DetailLines();
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (details[i].empty()) continue;
    const bool warn = i == 0 && entry != nullptr && !entry->usable;
    cache->DrawText(dc, details[i], text_size, x + 16, line_y + static_cast<float>(i) * g + d,
                    warn ? 0xFFA0A0FFu : 0xFFFFFFFFu, L, UiTextAlign::kLeft);
  }
}

bool TacticsPickWindow::Update(const UiInputState& input, float dt, IRpgDrawContext* dc, std::int32_t* index,
                               bool* cancelled) {
  *cancelled = false;
  // Runs before the active test so that the closing animation goes on after Close.
  window.Animate(dt);
  if (!active) return false;
  Layout(dc);
  if (!window.IsFullyOpen()) return false;
  // Tested before the list, so a press on the corner button cannot also choose a row.
  if (UiHitsCornerButton(input, dc, text_size)) {
    dc->PlaySound("cancel");
    *cancelled = true;
    Close();
    return true;
  }
  const std::int32_t before = list.Cursor();
  const UiMenuResult answer = list.Update(input, dc);
  if (list.Cursor() != before) changed = true;
  if (answer == kUiMenuDecided) {
    const std::int32_t i = list.Cursor();
    // A decision without an entry under the cursor is ignored and the window stays open; index is
    // written only for a real choice.
    if (i < 0 || i >= static_cast<std::int32_t>(entries.size())) return false;
    *index = i;
    Close();
    return true;
  }
  if (answer == kUiMenuCancelled) {
    *cancelled = true;
    Close();
    return true;
  }
  return false;
}

}  // namespace torvex::tac
