/*
 * Parses two forms of tool text file into a ToolTextTable and looks texts up by key.
 * ReadToolTextFile fetches the file, empties the table and picks the parser. The two forms use
 * `extra` differently: the GUI form keeps named text blocks there, the message form its [jp]
 * texts. A table must therefore be queried with the lookups of its own form. Of the GUI lookups,
 * only GuiList passes the value through ExpandText, which resolves block references and markers.
 */
#include "tools/settings/kelvane/tool_texts.h"

#include <vector>

#include "runtime/storage/pack_source.h"

namespace torvex_tools::settings {
namespace {

std::u16string_view TrimLeft(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  return text;
}

// Removes spaces and tabs only. The result is a view into the caller's text, not a copy.
std::u16string_view Trim(std::u16string_view text) {
  text = TrimLeft(text);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

// Lines end at LF; one CR before it is dropped.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  // The lines are views into `text` and must not outlive it. A final LF adds no empty line:
  // "a\r\nb\n" gives "a" and "b", while an empty line in the middle is kept.
  std::vector<std::u16string_view> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find(u'\n');
    std::u16string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this exit, lf + 1 would wrap to 0, nothing would be removed and the loop would not
    // end.
    if (lf == std::u16string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace

// Adds to the table without clearing it; for a repeated key or block name the last one wins.
void ParseGuiText(ToolTextTable* table, std::u16string_view text) {
  std::u16string block_name;
  std::u16string block_text;
  bool in_block = false;
  auto close_block = [&] {
    while (!block_text.empty() && (block_text.back() == u'\r' || block_text.back() == u'\n')) block_text.pop_back();
    // The line breaks at the end have been dropped by now, so blank lines that close a block
    // vanish while those inside it stay.
    table->extra[block_name] = block_text;
    block_name.clear();
    block_text.clear();
    in_block = false;
  };
  for (std::u16string_view raw : SplitLines(text)) {
    if (in_block) {
      // Tests the untrimmed line: inside a block, an indented '[', a blank line and a // line are
      // all text.
      if (raw.empty() || raw.front() != u'[') {
        block_text.append(raw);
        block_text += u"\r\n";
        continue;
      }
      // The line that ends a block is then handled as usual, so it can open the next block itself.
      close_block();
    }
    const std::u16string_view line = TrimLeft(raw);
    if (line.empty() || line.starts_with(u"//")) continue;
    if (line.starts_with(u"[*")) {
      const std::size_t close = line.find(u']');
      // A block heading without its ']' is skipped and opens nothing.
      if (close == std::u16string_view::npos) continue;
      // For "[*Help]" the bracket is at 6, so four characters from position 2 give "Help".
      block_name = std::u16string(line.substr(2, close - 2));
      in_block = true;
      continue;
    }
    // Other headings do not scope the keys: the same key under two headings shares one entry.
    if (line.front() == u'[') continue;
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    table->entries[std::u16string(key)] = std::u16string(Trim(line.substr(eq + 1)));
  }
  // The last block has no heading after it to close it.
  if (in_block) close_block();
  table->loaded = true;
}

// Unlike the GUI form, the value is kept exactly as it stands after '=', spaces included.
void ParseMessageText(ToolTextTable* table, std::u16string_view text) {
  bool in_jp = false;
  for (std::u16string_view raw : SplitLines(text)) {
    const std::u16string_view line = TrimLeft(raw);
    if (line.empty() || line.starts_with(u"//")) continue;
    if (line.front() == u'[') {
      // Any other heading switches back to `entries`, which also takes the texts before the first
      // heading.
      in_jp = line == u"[jp]";
      continue;
    }
    const std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) continue;
    const std::u16string_view key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    (in_jp ? table->extra : table->entries)[std::u16string(key)] = std::u16string(line.substr(eq + 1));
  }
  table->loaded = true;
}

bool ReadToolTextFile(torvex::PackSource* source, std::u16string_view name, bool gui, ToolTextTable* table) {
  std::u16string text;
  if (!source->ReadText(name, &text)) {
    // A file of only the UTF-16 mark is read and empty.
    std::vector<std::uint8_t> bytes;
    if (!source->ReadBytes(name, &bytes) || bytes.size() != 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) return false;
    text.clear();
  }
  // Cleared only once the read has succeeded, so a false answer leaves the table's earlier texts
  // in place.
  table->entries.clear();
  table->extra.clear();
  if (gui) ParseGuiText(table, text);
  else ParseMessageText(table, text);
  return true;
}

// An entry that is present but empty is returned as empty; the built-in text stands in only for a
// missing key.
std::u16string GuiText(const ToolTextTable& table, std::u16string_view key, std::u16string_view built_in) {
  const auto it = table.entries.find(std::u16string(key));
  return it != table.entries.end() ? it->second : std::u16string(built_in);
}

// Here an empty entry falls back to the built-in text too.
std::u16string GuiCaption(const ToolTextTable& table, std::u16string_view key, std::u16string_view built_in) {
  if (!table.loaded) return std::u16string(built_in);
  const auto it = table.entries.find(std::u16string(key));
  return it != table.entries.end() && !it->second.empty() ? it->second : std::u16string(built_in);
}

std::u16string GuiList(const ToolTextTable& table, std::u16string_view key) {
  const auto it = table.entries.find(std::u16string(key));
  return it != table.entries.end() ? ExpandText(table, it->second) : std::u16string();
}

std::u16string MessageText(const ToolTextTable& table, std::u16string_view key) {
  const std::u16string k(key);
  // The [jp] text comes first, even when it is empty; `entries` is asked only when the key is
  // missing there.
  if (const auto it = table.extra.find(k); it != table.extra.end()) return it->second;
  if (const auto it = table.entries.find(k); it != table.entries.end()) return it->second;
  return {};
}

// Turns a list value into lines: commas separate items and markers stand for special characters.
// "One,Two:c:2:s:3" gives "One" and "Two,2/3", joined by CR LF.
std::u16string ExpandText(const ToolTextTable& table, std::u16string_view value) {
  if (value.empty()) return {};
  while (!value.empty() && (value.back() == u'\t' || value.back() == u'\r' || value.back() == u'\n')) {
    value.remove_suffix(1);
  }
  // "*Help" returns the block named Help word for word, with no splitting or markers applied; an
  // unknown name gives an empty text.
  if (!value.empty() && value.front() == u'*') {
    const auto it = table.extra.find(std::u16string(value.substr(1)));
    return it != table.extra.end() ? it->second : std::u16string();
  }
  // A literal comma is kept as a code unit that cannot appear in the text.
  constexpr char16_t kComma = 0xFFFF;
  // Has to happen before the split, or the literal comma would separate items.
  const std::u16string text = ReplaceAll(std::u16string(value), u":c:", std::u16string(1, kComma));
  std::u16string out;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    const std::size_t comma = text.find(u',', start);
    const std::size_t end = comma == std::u16string::npos ? text.size() : comma;
    if (!first) out += u"\r\n";
    // One pass, left to right, so one marker's output never forms another.
    for (std::size_t i = start; i < end;) {
      // The view stops at the item's end, so a marker cannot reach across a comma.
      const std::u16string_view rest = std::u16string_view(text).substr(i, end - i);
      if (rest.starts_with(u":n:")) out += u"\r\n";
      else if (rest.starts_with(u":s:")) out += u'/';
      else if (rest.starts_with(u":e:")) out += u'=';
      else {
        out += text[i++];
        continue;
      }
      i += 3;
    }
    first = false;
    if (comma == std::u16string::npos) break;
    // After a trailing comma the loop ends, so "a," gives no blank last line, while "a,,b" keeps
    // its empty middle one.
    start = comma + 1;
  }
  for (char16_t& c : out) {
    if (c == kComma) c = u',';
  }
  return out;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  // An empty `from` matches at every position, so the loop below would not end.
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::u16string::npos) {
    text.replace(at, from.size(), to);
    // Continues after the inserted text, so a replacement that contains `from` is not replaced
    // again.
    at += to.size();
  }
  return text;
}

}  // namespace torvex_tools::settings
