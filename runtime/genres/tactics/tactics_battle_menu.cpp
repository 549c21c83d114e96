/*
 * Runs the battle menu as a small state machine over two windows: the item list, and a yes/no
 * question laid over it. Open builds both lists, Update takes one frame of input, and Finish
 * records the outcome and starts both windows closing. Because Update animates before it looks at
 * `active`, calling it after the end still plays the closing. Draw and an active Update both work
 * the layout out again, so clicks are tested against rectangles that fit the present screen size.
 */
#include "runtime/genres/tactics/tactics_battle_menu.h"

#include <algorithm>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {

const std::vector<std::string>& TacticsDefaultMenuItems() {
  static const std::vector<std::string> items = {"end_turn", "units", "save"};
  return items;
}

void TacticsBattleMenu::Open(const std::vector<std::string>& items, std::int32_t units_left, bool save_ok) {
  const std::vector<std::string>& source = items.empty() ? TacticsDefaultMenuItems() : items;
  keys.clear();
  std::vector<UiMenuItem> rows;
  for (const std::string& text : source) {
    // The first colon splits the text: "save:Keep: now" gives the key "save" and the label "Keep:
    // now", while "units" has no label and is looked up as "tac_menu_units".
    const std::size_t colon = text.find(':');
    std::string key = colon == std::string::npos ? text : text.substr(0, colon);
    std::string label = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    // Skipped before either list grows, because Update uses the list cursor as an index into
    // `keys`: rows and keys must keep the same length and order.
    if (key.empty()) continue;
    UiMenuItem item;
    item.label = label.empty() ? TacticsUiText("tac_menu_" + key, model) : std::move(label);
    item.enabled = key != "save" || save_ok;
    item.key = key;
    rows.push_back(std::move(item));
    keys.push_back(std::move(key));
  }
  menu_list.SetItems(std::move(rows));
  menu_list.SetCursor(0);
  std::vector<UiMenuItem> answers(2);
  // Update takes row 0 as yes and any other row as no, so the order of these two matters.
  answers[0].label = TacticsUiText("tac_yes", model);
  answers[0].key = "yes";
  answers[1].label = TacticsUiText("tac_no", model);
  answers[1].key = "no";
  answer_list.SetItems(std::move(answers));
  units_to_act = units_left;
  save_allowed = save_ok;
  result.clear();
  active = true;
  confirming = false;
  menu_window.Open();
  confirm_window.Close();
}

void TacticsBattleMenu::Layout(IRpgDrawContext* dc) {
  const std::int32_t size = TacticsTextSize(text_size);
  const auto s = static_cast<float>(size);
  const float g = 1.5f * s;
  const auto w = static_cast<float>(dc->Width()), h = static_cast<float>(dc->Height());
  const float menu_width = 10 * s + 32;
  // At a text size of 24 a row is 36 high, so three items give 3 * 36 + 32 = 140; with no items
  // there is still room for one row.
  const float menu_height = static_cast<float>(std::max<std::size_t>(keys.size(), 1)) * g + 32;
  menu_window.SetUiRect((w - menu_width) / 2, (h - menu_height) / 2, menu_width, menu_height);
  menu_list.Layout(menu_window.x, menu_window.y, menu_window.width, menu_window.height, size, true);
  const float confirm_width = std::min(24 * s + 32, w - 32);
  const float confirm_height = 3 * g + 32;
  confirm_window.SetUiRect((w - confirm_width) / 2, (h - confirm_height) / 2, confirm_width, confirm_height);
  // The first of the three rows is left for the question, and the answers take the two below it.
  answer_list.Layout(confirm_window.x, confirm_window.y + g, confirm_window.width, confirm_window.height - g, size,
                     true);
}

void TacticsBattleMenu::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  text_size = TacticsTextSize(size);
  Layout(dc);
  const auto s = static_cast<float>(text_size);
  if (menu_window.Openness() > 0) {
    menu_window.Draw(dc, layer);
    const bool cursor_shown = menu_list.showCursor;
    // The list's cursor is hidden while the question is up; the flag is put back after drawing so
    // that it does not stay changed.
    menu_list.showCursor = cursor_shown && !confirming;
    menu_list.Draw(dc, cache, menu_window, text_size, layer + 1);
    menu_list.showCursor = cursor_shown;
  }
  if (confirm_window.Openness() > 0) {
    confirm_window.Draw(dc, layer + 2);
    if (confirm_window.IsFullyOpen()) {
      cache->DrawText(dc, TacticsUiText("tac_confirm_end", model), text_size, confirm_window.x + 16,
                      confirm_window.y + 16 + (1.5f * s - 1.3f * s) / 2, 0xFFFFFFFFu, layer + 3, UiTextAlign::kLeft);
      answer_list.Draw(dc, cache, confirm_window, text_size, layer + 3);
    }
  }
}

void TacticsBattleMenu::Finish(const std::string& outcome) {
  result = outcome;
  active = false;
  confirming = false;
  menu_window.Close();
  confirm_window.Close();
}

void TacticsBattleMenu::TakeAway() {
  menu_window.CloseNow();
  confirm_window.CloseNow();
}

void TacticsBattleMenu::Animate(float dt) {
  menu_window.Animate(dt);
  confirm_window.Animate(dt);
}

bool TacticsBattleMenu::Update(const UiInputState& input, float dt, IRpgDrawContext* dc) {
  Animate(dt);
  if (!active) return false;
  Layout(dc);
  const bool corner = UiHitsCornerButton(input, dc, text_size);
  const auto close_confirm = [this] {
    confirming = false;
    confirm_window.Close();
    return true;
  };
  // The question is handled first and returns on every path, so a press meant for it cannot reach
  // the list beneath.
  if (confirming) {
    if (!confirm_window.IsFullyOpen()) return true;
    if (corner) {
      dc->PlaySound("cancel");
      return close_confirm();
    }
    const UiMenuResult answer = answer_list.Update(input, dc);
    if (answer == kUiMenuCancelled) return close_confirm();
    if (answer != kUiMenuDecided) return true;
    if (answer_list.Cursor() != 0) return close_confirm();
    Finish("menu:end_turn");
    return false;
  }
  // Tested before the fully-open check, so the menu key can close a menu that is still opening,
  // while the corner button and the list have to wait.
  if ((input.triggers & kUiNavMenu) != 0) {
    dc->PlaySound("cancel");
    Finish("");
    return false;
  }
  if (!menu_window.IsFullyOpen()) return true;
  if (corner) {
    dc->PlaySound("cancel");
    Finish("");
    return false;
  }
  const UiMenuResult answer = menu_list.Update(input, dc);
  if (answer == kUiMenuDecided) {
    const std::int32_t index = menu_list.Cursor();
    if (index < 0 || index >= static_cast<std::int32_t>(keys.size())) return true;
    const std::string& key = keys[static_cast<std::size_t>(index)];
    // With units still to act, the result is held back until the question is answered; with none
    // left the turn ends at once.
    if (key == "end_turn" && units_to_act > 0) {
      confirming = true;
      answer_list.SetCursor(0);
      confirm_window.Open();
      return true;
    }
    Finish("menu:" + key);
    return false;
  }
  if (answer == kUiMenuCancelled) {
    Finish("");
    return false;
  }
  return true;
}

}  // namespace torvex::tac
