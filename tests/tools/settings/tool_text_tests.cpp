/*
 * Checks how tool texts get from disk to Unicode strings: the separator helper, INI parsing in
 * several encodings, and reading from a pack or a loose folder. ToolFilesTest supplies a temporary
 * root in which the tests lay out files before an IniDocument or PackSource reads them.
 * PackSource::Open reports whether a pack was opened, so false does not mean that nothing can be
 * read: the loose folder then serves ReadText. Each Open chooses the place anew, so files must be
 * in position before it is called.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "runtime/storage/pack_source.h"
#include "runtime/storage/pack_format.h"
#include "tools/pack_writer.h"
#include "tools/settings/tool_text.h"

namespace torvex_tools {
namespace {

// A backslash is added when no separator is there, and an existing forward slash is kept. Empty
// text stays empty, as a lone separator would name the root.
TEST(ToolTextTest, TrailingSeparator) {
  EXPECT_EQ(WithTrailingSeparator("a"), "a\\");
  EXPECT_EQ(WithTrailingSeparator("a/"), "a/");
  EXPECT_EQ(WithTrailingSeparator(""), "");
}

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvex_tooltext_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }
  // The assertion leaves only this helper when writing fails; the calling test goes on with the
  // failure recorded.
  void Write(const std::string& name, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(m_root + "/" + name).parent_path());
    ASSERT_TRUE(torvex::WriteWholeFile(m_root + "/" + name, bytes));
  }
  std::string m_root;
};

// One text in the three encodings the tools meet.
TEST_F(ToolFilesTest, IniReadsAlikeInEveryEncoding) {
  // The quoted semicolon is kept and the one outside the quotes starts a comment. "//" starts one
  // too, which cuts the address to "http:". The block comment spans three lines and the key after
  // it still counts; the line without a key is dropped.
  const std::string utf8 =
      "[Save]\r\n"
      "Name=\"a;b\" ; comment\r\n"
      "Url=http://example.com\r\n"
      "/* one\r\ntwo\r\nthree */ Key=日本\r\n"
      "Empty=\r\n"
      "=skipped\r\n"
      "[save]\r\n"
      "Name=second\r\n";
  std::string utf16 = "\xFF\xFE";
  // Low byte first, to match the FF FE mark: U+65E5 is stored as E5 65.
  for (char16_t c : torvex::Utf8ToWide(utf8)) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  std::string cp932 = utf8;
  // Two characters of three UTF-8 bytes each become two of two bytes each. This file has no mark,
  // so its encoding must be found from the content; 0x93 cannot start a UTF-8 character.
  cp932.replace(cp932.find("日本"), 6, "\x93\xFA\x96\x7B");
  Write("utf16.ini", utf16);
  Write("utf8bom.ini", "\xEF\xBB\xBF" + utf8);
  Write("utf8.ini", utf8);
  Write("cp932.ini", cp932);
  for (const char* name : {"utf16.ini", "utf8bom.ini", "utf8.ini", "cp932.ini"}) {
    SCOPED_TRACE(name);
    torvex::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(m_root + "/" + name));
    ASSERT_EQ(doc.sections().size(), 2u);
    // The later [save] stays a section of its own and its "second" is not returned: lookups ignore
    // letter case and take the first section of that name.
    EXPECT_EQ(doc.GetValues(u"SAVE", u"name"), std::vector<std::u16string>{u"\"a;b\""});
    EXPECT_EQ(doc.GetValues(u"Save", u"Url"), std::vector<std::u16string>{u"http:"});
    EXPECT_EQ(doc.GetValues(u"Save", u"Key"), std::vector<std::u16string>{u"日本"});
    EXPECT_EQ(doc.GetValues(u"Save", u"Empty"), std::vector<std::u16string>{u""});
    // Name, Url, Key and Empty; a key with an empty value is still a pair.
    EXPECT_EQ(doc.sections()[0].pairs.size(), 4u);
  }
}

TEST_F(ToolFilesTest, PackSourceReadsThePackAloneWhenItOpens) {
  // The literal is split because "f" is a hex digit and would otherwise be read as part of the
  // escape before it.
  Write("Kelvane/Config.txt", "\xEF\xBB\xBF" "from=folder");
  Write("Kelvane/only_loose.txt", "loose");
  torvex::PackSource source;
  EXPECT_FALSE(source.Open(m_root, "Kelvane", u""));
  std::u16string text;
  ASSERT_TRUE(source.ReadText(u"Config.txt", &text));
  EXPECT_EQ(text, u"from=folder");

  torvex::testing::TestPackOptions options;
  options.flags = torvex::kPackFlagEncrypted | torvex::kPackFlagIndexEncrypted;
  options.pass_phrase = u"keyed";
  // The length is given because the text contains zero bytes: two for the mark, two each for "p"
  // and "k", one for "!".
  const std::string utf16("\xFF\xFE" "p\0k\0!", 7);  // odd last byte dropped
  torvex::testing::TestPackEntry entry;
  entry.name = u"Config.txt";
  entry.content.assign(utf16.begin(), utf16.end());
  ASSERT_TRUE(torvex::testing::WriteTestPack(m_root + "/Kelvane.taf", options, {entry}));
  // A pack that exists but does not fit the pass phrase leaves the source without a pack.
  EXPECT_FALSE(source.Open(m_root, "Kelvane", u"other"));
  EXPECT_FALSE(source.has_pack());
  ASSERT_TRUE(source.Open(m_root, "Kelvane", u"keyed"));
  ASSERT_TRUE(source.ReadText(u"config.TXT", &text));
  EXPECT_EQ(text, u"pk");
  std::vector<std::uint8_t> bytes;
  // The file is still in the folder, but an open pack is not supplemented from there.
  EXPECT_FALSE(source.ReadBytes(u"only_loose.txt", &bytes));
}

// Beside the tool's program, which is itself named like the tool, its
// files lie in the folder with ".d"; a folder of the plain name (a game
// folder without the program) is read as before.
TEST_F(ToolFilesTest, PackSourceFindsTheFolderBesideTheProgram) {
  Write("Kelvane", "\x7F" "ELF program");
  Write("Kelvane.d/Config.txt", "from=beside the program");
  torvex::PackSource source;
  EXPECT_FALSE(source.Open(m_root, "Kelvane", u""));
  EXPECT_EQ(source.loose_folder(), m_root + "/Kelvane.d");
  std::u16string text;
  ASSERT_TRUE(source.ReadText(u"config.txt", &text));
  EXPECT_EQ(text, u"from=beside the program");

  // The program file has to go first, since a folder of the same name cannot be created beside it.
  // Kelvane.d stays in place, so the next checks also show that the plain folder is preferred.
  std::filesystem::remove(m_root + "/Kelvane");
  Write("Kelvane/Config.txt", "from=plain folder");
  EXPECT_FALSE(source.Open(m_root, "Kelvane", u""));
  EXPECT_EQ(source.loose_folder(), m_root + "/Kelvane");
  ASSERT_TRUE(source.ReadText(u"Config.txt", &text));
  EXPECT_EQ(text, u"from=plain folder");
  // Nothing named Ostrel exists here, and the answer is then the ".d" folder.
  EXPECT_EQ(torvex::ToolFilesFolder(m_root, "Ostrel"), m_root + "/Ostrel.d");
}

}  // namespace
}  // namespace torvex_tools
