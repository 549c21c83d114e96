/*
 * Finds display text by key through a chain of fallbacks and runs the unit command window on top
 * of it. Open takes a list of command values and turns them into menu items; Update then animates,
 * lays out and reads input until a choice or a cancel closes the window. The list's cursor is an
 * index into the commands, so both must stay in the same order. Draw stores the text size that
 * Layout works from, and Update lays out with that stored size for its hit tests.
 */
#include "runtime/genres/tactics/tactics_texts.h"

#include <algorithm>
#include <array>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui_input_state.h"

namespace torvex::tac {
namespace {

struct TacTextRow {
  std::string_view key;
  std::string_view text;
};

// A row too many for the declared size does not compile, and a row too few leaves one with an
// empty key and text. Marks such as {n} or {a} are returned as they stand; the lookup fills
// nothing in.
constexpr std::array<TacTextRow, 60> kTacTextDefaults = {{
    {"tac_cmd_attack", "攻撃"},
    {"tac_cmd_skill", "技"},
    {"tac_cmd_item", "道具"},
    {"tac_cmd_talk", "話す"},
    {"tac_cmd_wait", "待機"},
    {"tac_menu_end_turn", "手番を終える"},
    {"tac_menu_units", "ユニット一覧"},
    {"tac_menu_save", "セーブ"},
    {"tac_confirm_end", "まだ動いていない味方がいます。手番を終えますか？"},
    {"tac_yes", "はい"},
    {"tac_no", "いいえ"},
    {"tac_turn", "第 {n} ターン"},
    {"tac_phase_player", "味方の手番"},
    {"tac_phase_enemy", "敵の手番"},
    {"tac_phase_ally", "友軍の手番"},
    {"tac_win", "勝利"},
    {"tac_lose", "敗北"},
    {"tac_side_player", "味方"},
    {"tac_side_enemy", "敵"},
    {"tac_side_ally", "友軍"},
    {"tac_move", "移動"},
    {"tac_done", "行動済み"},
    {"tac_def", "守り"},
    {"tac_avo", "避け"},
    {"tac_cost", "費用"},
    {"tac_heal", "回復"},
    {"tac_impassable", "通れない"},
    {"tac_preview_hp", "HP"},
    {"tac_preview_damage", "威力"},
    {"tac_preview_hit", "命中"},
    {"tac_preview_crit", "会心"},
    {"tac_preview_kill", "撃破"},
    {"tac_preview_none", "-"},
    {"tac_preview_heal", "回復"},
    {"tac_preview_area", "範囲"},
    {"tac_preview_area_count", "{n} 体"},
    {"tac_log_attack", "{a} の攻撃！"},
    {"tac_log_skill", "{a} の {item}！"},
    {"tac_log_miss", "{b} は かわした！"},
    {"tac_log_damage", "{b} に {n} のダメージ！"},
    {"tac_log_critical", "会心の一撃！"},
    {"tac_log_heal", "{b} の HP が {n} 回復した"},
    {"tac_log_counter", "{a} の反撃！"},
    {"tac_log_down", "{b} は 倒れた"},
    {"tac_log_exp", "{a} は 経験値 {n} を得た"},
    {"tac_log_levelup", "{a} は レベル {n} に 上がった！"},
    {"tac_log_learn", "{a} は {item} を 覚えた！"},
    {"tac_log_state", "{b} は {item} に なった"},
    {"tac_log_state_miss", "{b} には 効かなかった"},
    {"tac_log_state_clear", "{b} の {item} が 治った"},
    {"tac_log_item", "{a} は {item} を使った"},
    {"tac_btn_decide", "決定"},
    {"tac_btn_back", "もどる"},
    {"tac_btn_next", "次の味方"},
    {"tac_btn_menu", "≡"},
    {"tac_range", "射程"},
    {"tac_pick_count", "×{n}"},
    {"tac_pick_no_mp", "MP が足りない"},
    {"tac_pick_no_target", "範囲に相手がいない"},
    {"tac_pick_not_here", "ここでは使えない"},
}};

/// The built-in text of a key; empty for a key without one.
std::string_view TacDefaultText(std::string_view key) {
  for (const TacTextRow& row : kTacTextDefaults) {
    if (row.key == key) return row.text;
  }
  // Empty stands for "no entry" and sends TacticsUiText on to its next source.
  return {};
}

// Indexed by the TacticsCommand values, so the order must follow that enum: 3 gives "talk".
constexpr std::array<std::string_view, 5> kTacCommandWords = {"attack", "skill", "item", "talk", "wait"};

}  // namespace

std::int32_t TacticsTextSize(std::int32_t size) { return size > 0 ? size : 24; }

std::string TacticsUiText(std::string_view key, IRpgUiModel* model) {
  if (model != nullptr) {
    std::string term = model->Term(key);
    // A term that only repeats the key is passed over; taking it would put "tac_win" on the screen
    // instead of 勝利.
    if (!term.empty() && term != key) return term;
  }
  const std::string_view builtin = TacDefaultText(key);
  if (!builtin.empty()) return std::string(builtin);
  std::string rpg = DefaultUiTerm(key);
  return rpg.empty() ? std::string(key) : rpg;
}

std::string TacticsSideKey(std::int32_t side) {
  if (side == 1) return "tac_side_enemy";
  if (side == 2) return "tac_side_ally";
  return "tac_side_player";
}

std::string TacticsCommandWord(std::int32_t command) {
  // The test for negatives has to come before the cast, which would turn -1 into a huge index.
  if (command < 0 || command >= static_cast<std::int32_t>(kTacCommandWords.size())) return {};
  return std::string(kTacCommandWords[static_cast<std::size_t>(command)]);
}

std::string TacticsCommandKey(std::int32_t command) { return "tac_cmd_" + TacticsCommandWord(command); }

// With attack and talk allowed the result is {0, 3, 4}; with nothing allowed it is {4}, so it is
// never empty.
std::vector<std::int32_t> BuildTacticsCommands(bool may_attack, bool may_skill, bool may_item, bool may_talk) {
  std::vector<std::int32_t> out;
  if (may_attack) out.push_back(kTacCommandAttack);
  if (may_skill) out.push_back(kTacCommandSkill);
  if (may_item) out.push_back(kTacCommandItem);
  if (may_talk) out.push_back(kTacCommandTalk);
  out.push_back(kTacCommandWait);
  return out;
}

void TacticsCommandWindow::Open(const std::vector<std::int32_t>& list_commands) {
  commands = list_commands;
  // Filled before RebuildItems, which copies the flags into the items. A flag changed later shows
  // only after RebuildItems runs again.
  enabled.assign(commands.size(), true);
  cursor = 0;
  active = true;
  window.Open();
  RebuildItems();
  list.SetCursor(0);
}

void TacticsCommandWindow::RebuildItems() {
  std::vector<UiMenuItem> items;
  items.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    UiMenuItem item;
    item.label = TacticsUiText(TacticsCommandKey(commands[i]), model);
    // A command beyond the end of the flags counts as enabled.
    item.enabled = i < enabled.size() ? enabled[i] : true;
    item.key = TacticsCommandWord(commands[i]);
    items.push_back(std::move(item));
  }
  list.SetItems(std::move(items));
}

void TacticsCommandWindow::Layout(IRpgDrawContext* dc) {
  const std::int32_t s = TacticsTextSize(text_size);
  const auto fs = static_cast<float>(s);
  const auto w = static_cast<float>(dc->Width()), h = static_cast<float>(dc->Height());
  // At text size 24 the window is 6 * 24 + 32 = 176 wide, and three commands make it 3 * 36 + 32 =
  // 140 high. On a 1280 by 720 screen it starts at x 1088, y 201.6.
  const float width = 6 * fs + 32;
  // An empty list still gets the height of one row.
  const auto n = static_cast<float>(std::max<std::size_t>(commands.size(), 1));
  window.SetUiRect(w - 16 - width, std::max(0.28f * h, 2 * fs + 24), width, n * 1.5f * fs + 32);
  list.Layout(window.x, window.y, window.width, window.height, s, true);
}

float TacticsCommandWindow::Animate(float dt) { return window.Animate(dt); }

void TacticsCommandWindow::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t size, std::int32_t layer) {
  if (window.Openness() <= 0) return;
  text_size = TacticsTextSize(size);
  Layout(dc);
  window.Draw(dc, layer);
  list.Draw(dc, cache, window, text_size, layer + 1);
}

bool TacticsCommandWindow::Update(const UiInputState& input, float dt, IRpgDrawContext* dc, std::int32_t* command,
                                  bool* cancelled) {
  *cancelled = false;
  // TacticsUi::Animate skips this window while it is active, so this call is what moves it open.
  window.Animate(dt);
  if (!active) return false;
  Layout(dc);
  // A press made during the opening animation chooses nothing.
  if (!window.IsFullyOpen()) return false;
  // Only starts the closing: Draw keeps painting the window until its openness is back to 0.
  const auto finish = [&] {
    active = false;
    window.Close();
    return true;
  };
  // Tested before the list, so a press on the corner button cannot also act on an item.
  if (UiHitsCornerButton(input, dc, text_size)) {
    dc->PlaySound("cancel");
    *cancelled = true;
    return finish();
  }
  const UiMenuResult answer = list.Update(input, dc);
  // Copied before the answer is used, since the choice below indexes the commands with it.
  cursor = list.Cursor();
  if (answer == kUiMenuDecided) {
    // An index outside the commands is ignored and the window stays open. The command is written
    // only on a choice, so after a true result the caller must look at the cancel flag first.
    if (cursor < 0 || cursor >= static_cast<std::int32_t>(commands.size())) return false;
    *command = commands[static_cast<std::size_t>(cursor)];
    return finish();
  }
  if (answer == kUiMenuCancelled) {
    *cancelled = true;
    return finish();
  }
  return false;
}

}  // namespace torvex::tac
