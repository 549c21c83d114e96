#include "runtime/text/message_window_extras.h"

#include <map>

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

struct PlayerNames {
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> defaults;
};

PlayerNames& Names() {
  static PlayerNames names;
  return names;
}

}  // namespace

void ShowMessageFace(const std::string& /*spec*/) { LogStandInOnce("MessageFace::ShowFace"); }
void HideMessageFace() { LogStandInOnce("MessageFace::HideFace"); }
std::string GetMessageFaceName() { return {}; }
void SetMessageFaceLink(bool /*on*/) { LogStandInOnce("MessageFace::SetLink"); }
bool GetMessageFaceLink() { return false; }
bool GetMessageFaceLinkDefault() { return false; }

void PlayerName::Set(const std::string& key, const std::string& value) { Names().values[key] = value; }
void PlayerName::SetDefault(const std::string& key, const std::string& value) { Names().defaults[key] = value; }

std::string PlayerName::Get(const std::string& key) {
  const PlayerNames& names = Names();
  if (auto it = names.values.find(key); it != names.values.end()) return it->second;
  if (auto it = names.defaults.find(key); it != names.defaults.end()) return it->second;
  return {};
}

std::string PlayerName::PromptText() { return "名前を入力してください"; }

void PlayerName::PanelRect(int* x, int* y, int* width, int* height) {
  *x = 0;
  *y = 0;
  *width = 0;
  *height = 0;
}

int PlayerName::DefaultMaxLength() { return 16; }

bool IsValidPlayerNameKey(const std::string& key) {
  if (key.empty() || key.size() > 32) return false;
  for (char c : key) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string TruncateToChars(const std::string& text, int n) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

}  // namespace torvex
