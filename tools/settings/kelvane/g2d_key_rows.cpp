/*
 * Turns the author's configuration text into action rows and default values, and supplies the key
 * names, pad names and packed numbers for them. ParseKeyRows accepts a word only if
 * ActionDisplayName has a caption for it, so the action table decides both what is known and how
 * it is shown. The functions keep no state between calls apart from constant tables, one of which
 * is built on first use.
 */
#include "tools/settings/kelvane/g2d_key_rows.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text.h"
#include "runtime/core/settings_text.h"
#include "tools/settings/config_readers.h"

namespace torvex_tools::settings {
namespace {

// Lower than the 16 known actions, so a text that names them all loses those after the ninth.
constexpr std::size_t kMaxRows = 9;

// Names must be lower case, because ParseKeyRows lowers its words before the lookup, and captions
// must not be empty, because an empty caption means an unknown action.
constexpr std::array<std::pair<std::string_view, std::u16string_view>, 16> kActions{{
    {"up", u"上"},
    {"down", u"下"},
    {"left", u"左"},
    {"right", u"右"},
    {"shot", u"ショット"},
    {"bomb", u"ボム"},
    {"slow", u"低速移動"},
    {"jump", u"ジャンプ"},
    {"attack", u"攻撃"},
    {"dash", u"ダッシュ"},
    {"guard", u"ガード"},
    {"interact", u"調べる"},
    {"confirm", u"決定"},
    {"cancel", u"取り消し"},
    {"pause", u"ポーズ"},
    {"menu", u"メニュー"},
}};

}  // namespace

std::u16string ActionDisplayName(std::string_view action) {
  for (const auto& [name, caption] : kActions) {
    if (name == action) return std::u16string(caption);
  }
  return {};
}

// Splits the value at tabs, spaces, commas and semicolons. "Up, up;foo SHOT" gives up and shot:
// the second up is a duplicate and foo is unknown. A missing key or empty value gives no rows.
std::vector<std::string> ParseKeyRows(std::string_view author_config_text) {
  std::vector<std::string> rows;
  const auto lines = ParseKeyValueLines(author_config_text);
  const auto it = lines.find("config.g2d.keyRows");
  if (it == lines.end() || it->second.empty()) return rows;
  const std::u16string value = torvex::Utf8ToWide(it->second);
  std::string token;
  // Runs at each separator and once after the loop. Runs such as ", " produce empty tokens, which
  // are dropped here, and the token is cleared whether or not it was accepted.
  auto finish = [&] {
    if (!token.empty() && !ActionDisplayName(token).empty() && rows.size() < kMaxRows &&
        std::find(rows.begin(), rows.end(), token) == rows.end()) {
      rows.push_back(token);
    }
    token.clear();
  };
  for (const char16_t c : value) {
    if (c == u'\t' || c == u' ' || c == u',' || c == u';') {
      finish();
    } else if (c >= 0x80) {
      // A non-ASCII character throws away the letters before it, and those after it start a new
      // word: "up上down" gives down.
      token.clear();
    } else {
      token.push_back(c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a') : static_cast<char>(c));
    }
  }
  // The last word has no separator behind it and would be lost without this call.
  finish();
  return rows;
}

// Parses the whole text on each call and returns the first entry with that name. An absent name
// gives nullopt, which stays distinct from a stored 0.
std::optional<std::int32_t> FindAuthorDefault(std::string_view author_config_text, std::string_view variable) {
  torvex::SettingsTextRecord record;
  torvex::ParseSettingsText(author_config_text, &record);
  for (const auto& [name, value] : record.game_config) {
    if (name == variable) return value;
  }
  return std::nullopt;
}

// Built once, on the first call, and never changed, so the reference and the name pointers stay
// valid. The order is that of the list shown, not of the codes.
const std::vector<KeyName>& KeyNameTable() {
  static const std::vector<KeyName> table = [] {
    std::vector<KeyName> keys = {
        {u"←", 37},        {u"↑", 38},       {u"→", 39},         {u"↓", 40},        {u"Space", 32},
        {u"Enter", 13},    {u"Esc", 27},     {u"Tab", 9},        {u"BackSpace", 8}, {u"Shift", 16},
        {u"Ctrl", 17},     {u"Alt", 18},     {u"左 Shift", 160}, {u"右 Shift", 161}, {u"左 Ctrl", 162},
        {u"右 Ctrl", 163},
    };
    static const std::array<const char16_t*, 26> letters = {
        u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L", u"M",
        u"N", u"O", u"P", u"Q", u"R", u"S", u"T", u"U", u"V", u"W", u"X", u"Y", u"Z"};
    // Letter codes run from 65 for A to 90 for Z, so the position in the array gives the code.
    for (int i = 0; i < 26; ++i) keys.push_back({letters[static_cast<std::size_t>(i)], 65 + i});
    static const std::array<const char16_t*, 10> digits = {u"0", u"1", u"2", u"3", u"4",
                                                            u"5", u"6", u"7", u"8", u"9"};
    for (int i = 0; i < 10; ++i) keys.push_back({digits[static_cast<std::size_t>(i)], 48 + i});
    static const std::array<const char16_t*, 10> pad = {u"テンキー 0", u"テンキー 1", u"テンキー 2", u"テンキー 3",
                                                         u"テンキー 4", u"テンキー 5", u"テンキー 6", u"テンキー 7",
                                                         u"テンキー 8", u"テンキー 9"};
    // The number pad has codes of its own, 96 to 105, so its 0 and the 0 of the main row (48) are
    // separate entries.
    for (int i = 0; i < 10; ++i) keys.push_back({pad[static_cast<std::size_t>(i)], 96 + i});
    static const std::array<const char16_t*, 12> functions = {u"F1", u"F2", u"F3", u"F4",  u"F5",  u"F6",
                                                               u"F7", u"F8", u"F9", u"F10", u"F11", u"F12"};
    for (int i = 0; i < 12; ++i) keys.push_back({functions[static_cast<std::size_t>(i)], 112 + i});
    for (const KeyName& key : {KeyName{u"Insert", 45}, KeyName{u"Delete", 46}, KeyName{u"Home", 36},
                               KeyName{u"End", 35}, KeyName{u"PageUp", 33}, KeyName{u"PageDown", 34}}) {
      keys.push_back(key);
    }
    return keys;
  }();
  return table;
}

// The position is what gets stored: PackKeyBinding turns index 0 (A) into 1 and index 16 (Home)
// into 17, so reordering would change the meaning of saved values.
const std::array<const char16_t*, 17> kPadButtonNames = {
    u"A",    u"B",     u"X",           u"Y",           u"LB",      u"RB",      u"LT",      u"RT",   u"Back",
    u"Start", u"L スティック", u"R スティック", u"十字 上", u"十字 下", u"十字 左", u"十字 右", u"Home"};

// Keys 90 and 32 with button 0 give 0x0101205A. No keys and button -1 give 0x01000000, as -1 + 1
// is 0. Each part is masked to 8 bits, so an oversized value cannot spill into its neighbour.
std::int32_t PackKeyBinding(int key1, int key2, int button) {
  const std::uint32_t value = (1u << 24) | ((static_cast<std::uint32_t>(button + 1) & 0xFFu) << 16) |
                              ((static_cast<std::uint32_t>(key2) & 0xFFu) << 8) |
                              (static_cast<std::uint32_t>(key1) & 0xFFu);
  return static_cast<std::int32_t>(value);
}

}  // namespace torvex_tools::settings
