// The action rows of the 2D controls page, as the work's author lists them
// in config.g2d.keyRows of the tool's Config.txt, and the values the page
// offers and stores: keys by their Windows virtual-key numbers (the numbers
// the game reads), pad buttons in the standard gamepad order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools::settings {

/// The row caption of a known action name (exact case); empty otherwise.
std::u16string ActionDisplayName(std::string_view action);
/// At most nine known, distinct action names, in the order of the text.
std::vector<std::string> ParseKeyRows(std::string_view author_config_text);

/// The value the author file gives a [GameConfig] variable (exact name).
std::optional<std::int32_t> FindAuthorDefault(std::string_view author_config_text, std::string_view variable);

struct KeyName {
  const char16_t* name;
  int code;  ///< virtual-key number
};
/// The 80 keys offered, in list order.
const std::vector<KeyName>& KeyNameTable();
/// Pad buttons by index (0..16).
extern const std::array<const char16_t*, 17> kPadButtonNames;

/// One row's stored value: key 1 in bits 0-7, key 2 in 8-15, pad button
/// index + 1 in 16-23 (0 none) and bit 24 set, so a row of three "none"
/// is not 0 (0 means the work's default).
std::int32_t PackKeyBinding(int key1, int key2, int button);

}  // namespace torvex_tools::settings
