/*
 * Supplies the wording of the interface: a built-in Japanese table, a lookup with fallbacks, line
 * splitting and the filling of placeholders. ResolveUiTerm asks the model first, then the table,
 * and at last gives back the key itself, so a nonempty key always yields something to show. Its
 * result is still a template; FormatTerm puts names and numbers in as a separate step. Nothing
 * here keeps state between calls.
 */
#include "runtime/game2d/ui/rpg_ui_model.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

// Keys are compared exactly and the first match wins, so a second row with the same key would
// never be found.
constexpr UiTermRow kDefaultUiTermRows[] = {
    {"menu_item", "どうぐ"},
    {"menu_skill", "わざ"},
    {"menu_equip", "そうび"},
    {"menu_status", "つよさ"},
    {"menu_order", "ならびかえ"},
    {"menu_save", "セーブ"},
    {"page_items", "どうぐ"},
    {"page_key", "だいじなもの"},
    {"unequip", "（はずす）"},
    {"slot_weapon", "ぶき"},
    {"slot_armor", "よろい"},
    {"slot_head", "あたま"},
    {"slot_accessory", "そうしょく"},
    {"lv", "Lv"},
    {"hp", "HP"},
    {"mp", "MP"},
    {"exp", "けいけんち"},
    {"next", "つぎのレベルまで"},
    {"no_item", "なにも もっていない"},
    {"cannot_use", "ここでは つかえない"},
    {"back", "もどる"},
    {"currency", "G"},
    {"shop_buy", "かう"},
    {"shop_sell", "うる"},
    {"shop_exit", "やめる"},
    {"shop_have", "もっている かず"},
    {"shop_total", "ごうけい"},
    {"shop_cant_equip", "そうびできない"},
    {"cmd_attack", "たたかう"},
    {"cmd_skill", "わざ"},
    {"cmd_item", "どうぐ"},
    {"cmd_guard", "ぼうぎょ"},
    {"cmd_escape", "にげる"},
    {"cmd_prompt", "{a} は どうする？"},
    {"attack_msg", "{a} の こうげき！"},
    {"cast", "{a} は {item} を つかった！"},
    {"damage", "{b} に {n} の ダメージ！"},
    {"heal_msg", "{b} の HP が {n} かいふくした！"},
    {"miss", "ミス！ {b} は ダメージを うけない！"},
    {"critical", "かいしんの いちげき！"},
    {"down", "{b} を たおした！"},
    {"revive", "{b} は いきかえった！"},
    {"state_add", "{b} は {item} に なった！"},
    {"state_remove", "{b} の {item} が なおった！"},
    {"guard_msg", "{a} は みを まもっている。"},
    {"win", "まものの むれを やっつけた！"},
    {"lose", "ぜんめつ した……"},
    {"escape_ok", "{a} たちは にげだした！"},
    {"escape_ng", "しかし まわりこまれて しまった！"},
    {"get_exp", "{n} の けいけんちを かくとく！"},
    {"get_gold", "{n} ゴールドを てにいれた！"},
    {"get_item", "{item} を {n} こ 手に入れた！"},
    {"levelup", "{a} は レベル {n} に あがった！"},
    {"learn", "{a} は {item} を おぼえた！"},
    {"use_item", "{a} は {item} を つかった！"},
    {"sealed", "{a} の じゅもんは ふうじられている！"},
    {"no_mp", "MP が たりない"},
};

}  // namespace

// Breaks at a newline or at the two characters backslash and n, and drops carriage returns.
// "a\r\nb" gives "a" and "b"; empty text gives one empty line, so the result is never empty.
std::vector<std::string> SplitUiLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c == '\n' || (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
      if (c == '\\') ++i;
      lines.push_back(std::move(line));
      // A moved-from string has no specified content, so it is cleared before the next line is
      // gathered.
      line.clear();
      continue;
    }
    line += c;
  }
  lines.push_back(std::move(line));
  return lines;
}

std::span<const UiTermRow> DefaultUiTerms() { return kDefaultUiTermRows; }

std::string DefaultUiTerm(std::string_view key) {
  for (const UiTermRow& row : DefaultUiTerms()) {
    if (row.key == key) return std::string(row.text);
  }
  return {};
}

// An empty answer from the model counts as no answer and falls through to the table.
std::string ResolveUiTerm(IRpgUiModel* model, std::string_view key) {
  if (model != nullptr) {
    std::string text = model->Term(key);
    if (!text.empty()) return text;
  }
  std::string text = DefaultUiTerm(key);
  return text.empty() ? std::string(key) : text;
}

// Runs once from left to right and never scans inserted text again, so a name that itself contains
// "{b}" appears as written.
std::string FormatTerm(std::string_view templ, std::string_view a, std::string_view b, std::int32_t n,
                       std::string_view item) {
  std::string out;
  // The 12 leaves room for the longest 32-bit number, 11 characters with its sign; a placeholder
  // used twice can still make the string grow.
  out.reserve(templ.size() + a.size() + b.size() + item.size() + 12);
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ[i] == '{') {
      const std::size_t close = templ.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = templ.substr(i + 1, close - i - 1);
        bool known = true;
        if (name == "a") {
          out += a;
        } else if (name == "b") {
          out += b;
        } else if (name == "n") {
          out += std::to_string(n);
        } else if (name == "item") {
          out += item;
        } else {
          known = false;
        }
        // For an unknown name only the brace is copied and the scan goes on behind it. In "{x{a}"
        // the name read first is "x{a", so "{x" stays and "{a}" is still filled.
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    out += templ[i];
    ++i;
  }
  return out;
}

}  // namespace torvex
