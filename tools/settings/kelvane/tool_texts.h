// The settings tool's replaceable texts: Kelvane_gui_u.txt (captions, tree
// font, page descriptions and their memo blocks) and Kelvane_message_u.txt
// (message-box texts, a "[jp]" section first), each read once at start-up
// into a table; every lookup falls back to the built-in text.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace torvex {
class PackSource;
}

namespace torvex_tools::settings {

struct ToolTextTable {
  /// GUI file: every key=value entry; message file: entries outside "[jp]".
  std::unordered_map<std::u16string, std::u16string> entries;
  /// GUI file: the memo blocks by name; message file: the "[jp]" entries.
  std::unordered_map<std::u16string, std::u16string> extra;
  bool loaded = false;
};

void ParseGuiText(ToolTextTable* table, std::u16string_view text);
void ParseMessageText(ToolTextTable* table, std::u16string_view text);
/// Reads `name` through the tool's files and parses it with the grammar of
/// its kind; the table stays unloaded (and untouched) when it cannot be read.
bool ReadToolTextFile(torvex::PackSource* source, std::u16string_view name, bool gui, ToolTextTable* table);

/// The entry when present (even empty), else `built_in`.
std::u16string GuiText(const ToolTextTable& table, std::u16string_view key, std::u16string_view built_in);
/// The entry when present and not empty, else `built_in`.
std::u16string GuiCaption(const ToolTextTable& table, std::u16string_view key, std::u16string_view built_in);
/// The entry through ExpandText; empty when absent.
std::u16string GuiList(const ToolTextTable& table, std::u16string_view key);
/// "[jp]" entry, else general entry, else empty.
std::u16string MessageText(const ToolTextTable& table, std::u16string_view key);
/// "*name" gives memo `name`; otherwise commas cut lines (":c:" a literal
/// comma) and ":n:", ":s:", ":e:" become CR LF, "/" and "=".
std::u16string ExpandText(const ToolTextTable& table, std::u16string_view value);

/// Every `from` in `text` replaced by `to`.
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to);

}  // namespace torvex_tools::settings
