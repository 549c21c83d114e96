/*
 * Checks the two text formats that fill a ToolTextTable and the lookups that read it. ParseGuiText
 * puts plain keys in entries and memo blocks in extra; ParseMessageText uses extra for the keys of
 * a language section. The lookups then choose between the two maps and the built-in text, and the
 * GUI captions need the loaded flag to be set. The last test runs the whole path from files in a
 * tool folder through PackSource into the table.
 */
#include "tools/settings/kelvane/tool_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/storage/pack_source.h"

namespace fs = std::filesystem;
using namespace torvex_tools::settings;

namespace {

TEST(ToolTexts, GuiFileEntriesAndMemoBlocks) {
  ToolTextTable table;
  // "[*M]" opens a block that runs to the next line starting with a bracket, here "[end". Inside
  // it "B=y" is text and not an entry, the blank line is kept and the last line break is dropped.
  // Outside a block, spaces around key and value are trimmed.
  ParseGuiText(&table, u"A=x\r\n[*M]\r\nline1\r\n\r\nB=y\r\n[end\r\n  // note\r\n  C = spaced value \r\n=novalue\r\n[*N]\nonly\n");
  EXPECT_TRUE(table.loaded);
  EXPECT_EQ(table.entries.at(u"A"), u"x");
  EXPECT_EQ(table.extra.at(u"M"), u"line1\r\n\r\nB=y");
  EXPECT_EQ(table.entries.count(u"B"), 0u);
  EXPECT_EQ(table.entries.at(u"C"), u"spaced value");
  EXPECT_EQ(table.extra.at(u"N"), u"only");  // closed by the end of the file
  EXPECT_EQ(table.entries.size(), 2u);

  // A list entry starting with an asterisk points to the memo block of that name; a pointer to an
  // unknown block gives empty text.
  table.entries[u"CautionMemo.list"] = u"*M";
  table.entries[u"Missing.list"] = u"*Nothing";
  table.entries[u"Empty.caption"] = u"";
  EXPECT_EQ(GuiList(table, u"CautionMemo.list"), u"line1\r\n\r\nB=y");
  EXPECT_EQ(GuiList(table, u"Missing.list"), u"");
  EXPECT_EQ(GuiList(table, u"Absent.list"), u"");
  // GuiText accepts an entry that is present but empty, while GuiCaption falls back to the
  // built-in text for it.
  EXPECT_EQ(GuiText(table, u"Empty.caption", u"built-in"), u"");
  EXPECT_EQ(GuiCaption(table, u"Empty.caption", u"built-in"), u"built-in");
  EXPECT_EQ(GuiCaption(table, u"A", u"built-in"), u"x");
  ToolTextTable unloaded;
  // Without the loaded flag the entry is ignored, even though it is there.
  unloaded.entries[u"A"] = u"x";
  EXPECT_EQ(GuiCaption(unloaded, u"A", u"built-in"), u"built-in");
}

// A comma or ":n:" becomes a line break, ":c:" a comma, ":s:" a slash and ":e:" an equals sign;
// white space at the end is removed. Marks do not share a colon: in ":s:n:" the first mark uses up
// the middle one, which leaves "/n:".
TEST(ToolTexts, ExpandText) {
  const ToolTextTable table;
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"one,two:c:three:n:four:s:five:e:six,", u"one\r\ntwo,three\r\nfour/five=six"},
      {u"", u""},
      {u"single\t\r\n", u"single"},
      {u":s:n:", u"/n:"},
      {u"a,,b", u"a\r\n\r\nb"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(ExpandText(table, value), expected);
}

// A key in [jp] or [en] wins over the same key outside. "[jp] " with a space at its end is not the
// language section, so in the fourth case "c" goes to the general keys and "b" is still found.
// Keys are trimmed, values are not.
TEST(ToolTexts, MessageFileSections) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {u"Key=a\n[jp]\nKey=b\n", u"b"},
      {u"Key=a\n[en]\nKey=b\n", u"b"},
      {u"Key=a\n", u"a"},
      {u"[jp]\nKey=b\n[jp] \nKey=c\n", u"b"},
      {u"[JP]\nKey=c\n", u"c"},
      {u" Key = value \n", u" value "},
  };
  for (const Case& c : cases) {
    ToolTextTable table;
    ParseMessageText(&table, c.text);
    EXPECT_EQ(MessageText(table, u"Key"), c.expected);
  }
  ToolTextTable table;
  ParseMessageText(&table, u"[jp] \nKey=general\n[jp]\nOther=jp\n");
  EXPECT_EQ(table.entries.at(u"Key"), u"general");
  EXPECT_EQ(table.extra.at(u"Other"), u"jp");
}

TEST(ToolTexts, ReadsTheFilesOfTheToolFolder) {
  const fs::path dir = fs::temp_directory_path() / ("tool_texts_" + std::to_string(getpid()));
  fs::create_directories(dir / "Kelvane");
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / "Kelvane" / name, std::ios::binary) << bytes;
  };
  write("empty.txt", "");
  write("bom.txt", std::string("\xFF\xFE", 2));
  // The explicit length keeps the zero bytes: the mark and three UTF-16 units make eight.
  write("utf16.txt", std::string("\xFF\xFE" "A\0=\0x\0", 8));
  write("utf8.txt", "\xEF\xBB\xBF" "A=\xE8\xA8\xAD\xE5\xAE\x9A\n");
  torvex::PackSource source;
  EXPECT_FALSE(source.Open(dir.string(), "Kelvane", u""));
  ToolTextTable table;
  // This entry shows whether a failed read leaves the table as it was.
  table.entries[u"kept"] = u"1";
  EXPECT_FALSE(ReadToolTextFile(&source, u"empty.txt", true, &table));
  EXPECT_FALSE(ReadToolTextFile(&source, u"missing.txt", true, &table));
  EXPECT_FALSE(table.loaded);
  EXPECT_EQ(table.entries.size(), 1u);
  // A file with nothing but a mark counts as read, unlike one of zero bytes, so it replaces the
  // old entries with none.
  EXPECT_TRUE(ReadToolTextFile(&source, u"bom.txt", true, &table));
  EXPECT_TRUE(table.loaded);
  EXPECT_TRUE(table.entries.empty());
  EXPECT_TRUE(ReadToolTextFile(&source, u"utf16.txt", false, &table));
  EXPECT_EQ(MessageText(table, u"A"), u"x");
  EXPECT_TRUE(ReadToolTextFile(&source, u"utf8.txt", true, &table));
  EXPECT_EQ(GuiText(table, u"A", u""), u"設定");
  fs::remove_all(dir);
}

}  // namespace
