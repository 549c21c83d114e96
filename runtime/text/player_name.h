// Names the player gives to characters, kept under the author's keys, and the
// "<name=key>" tags of the scenario text that show them. The set names travel
// with the visual state; defaults and the entry panel are per run. Main
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "runtime/bind/builtin_value.h"

namespace torvex {

class PlayerName final {
 public:
  static constexpr std::size_t kMaxRestoredNames = 64;

  std::map<std::string, std::string> names;         ///< set by the player or scripts
  std::map<std::string, std::string> defaultNames;  ///< the author's defaults
  std::string panelImage;
  std::int32_t panelX = 280, panelY = 285;
  std::int32_t panelWidth = 720, panelHeight = 150;
  std::int32_t maxLength = 12;

  /// Ignored for an invalid key; an empty cleaned name removes the key.
  static void Set(const std::string& key, const std::string& name);
  static void SetDefault(const std::string& key, const std::string& name);
  /// The set name, else the default, else empty.
  static std::string Get(const std::string& key);
  /// Replaces the set names by the valid, non-empty entries (at most 64).
  static void RestoreNames(const std::map<std::string, std::string>& table);
  /// Back to the initial values (tests).
  void ResetForTest();
};

PlayerName& GetPlayerName();
/// 1 to 32 of 0-9, A-Z, a-z and "_".
bool IsPlayerNameKey(std::string_view key);
/// At most `limit` UTF-8 characters without control bytes, "<", ">" and
/// broken sequences, trimmed of blanks and ideographic blanks.
std::string CleanPlayerName(std::string_view text, int limit);
/// The "<name=key>" tags replaced by the names.
std::string ExpandPlayerNames(std::string_view text);
/// "<name=key>" of the key whose name is `displayed`; empty when none.
std::string FindPlayerNameKey(std::string_view displayed);

}  // namespace torvex
