#include "tools/settings/kelvane/g2d_key_rows.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text.h"
#include "tools/settings/config_readers.h"

namespace torvex_tools::settings {
namespace {

constexpr std::size_t kMaxRows = 9;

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

std::vector<std::string> ParseKeyRows(std::string_view author_config_text) {
  std::vector<std::string> rows;
  const auto lines = ParseKeyValueLines(author_config_text);
  const auto it = lines.find("config.g2d.keyRows");
  if (it == lines.end() || it->second.empty()) return rows;
  const std::u16string value = torvex::Utf8ToWide(it->second);
  std::string token;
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
      token.clear();
    } else {
      token.push_back(c >= u'A' && c <= u'Z' ? static_cast<char>(c - u'A' + 'a') : static_cast<char>(c));
    }
  }
  finish();
  return rows;
}

}  // namespace torvex_tools::settings
