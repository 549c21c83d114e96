#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "scratch_dir.h"

namespace torvex {
namespace {

using testing::ScratchDir;

// One line per section header and per pair, in document order.
std::string Dump(const IniDocument& doc) {
  std::string out;
  for (const auto& section : doc.sections()) {
    out += "[" + WideToUtf8(section.name) + "]\n";
    for (const auto& [key, value] : section.pairs) out += WideToUtf8(key) + "=" + WideToUtf8(value) + "\n";
  }
  return out;
}

// UTF-8 text as UTF-16LE bytes with BOM.
std::string Utf16Le(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t c : Utf8ToWide(utf8)) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

TEST(IniDocument, ParseTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string dump;
  };
  const Case cases[] = {
      {"comments",
       "; c\n# c\n// c\n[Main]\nA = 1 ; trailing\nB=\"x;y#z//w\" # c\nC = a // b\n"
       "noequals\n = no key\nD=\nE = x = y\n",
       "[Main]\nA=1\nB=\"x;y#z//w\"\nC=a\nD=\nE=x = y\n"},
      {"pairs before the first header", "k=v\n[S]\nx=1\n", "[]\nk=v\n[S]\nx=1\n"},
      {"block comments",
       "[S]\n/* a=1\nb=2 */c=3\nd=\"/*\"\ne=4 /* x */\nf=1/*mid*/2\n/* open to the end\ng=5\n",
       "[S]\nc=3\nd=\"/*\"\ne=4\nf=12\n"},
      {"quote state carries across lines", "[S]\nq=\"open\nk=/*v*/w\n\"\nm=/*x*/1\n",
       "[S]\nq=\"open\nk=/*v*/w\nm=1\n"},
      {"duplicate sections and keys", "[A]\nk=1\nK=2\n[B]\nk=3\n[a]\nk=4\n",
       "[A]\nk=1\nK=2\n[B]\nk=3\n[a]\nk=4\n"},
      {"CRLF, tabs and spaced headers", "\t[ Spaced Name ]\r\n\tkey\t=\tvalue \r\n\r\n[]\r\nz=1\r",
       "[Spaced Name]\nkey=value\n[]\nz=1\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    IniDocument doc;
    ASSERT_TRUE(doc.LoadBytes(c.text)) << c.name;
    EXPECT_EQ(Dump(doc), c.dump) << c.name;
  }
}

TEST(IniDocument, Lookups) {
  IniDocument doc;
  ASSERT_TRUE(doc.LoadBytes("[A]\nk=1\nK=2\n[B]\nk=3\n[a]\nk=4\n"));
  EXPECT_EQ(doc.GetValues(u"a", u"K"), (std::vector<std::u16string>{u"1", u"2"}));  // first [A] only
  EXPECT_EQ(doc.GetValues(u"b", u"k"), (std::vector<std::u16string>{u"3"}));
  EXPECT_TRUE(doc.GetValues(u"C", u"k").empty());
  EXPECT_TRUE(doc.GetValues(u"A", u"x").empty());
  std::string value;
  EXPECT_TRUE(doc.GetString("A", "k", &value));
  EXPECT_EQ(value, "2");  // the last value
  EXPECT_FALSE(doc.GetString("A", "missing", &value));
  EXPECT_EQ(value, "");
}

TEST(IniDocument, Encodings) {
  const std::string japanese = "[\xE8\xA8\xAD\xE5\xAE\x9A]\r\n\xE5\x90\x8D\xE5\x89\x8D=\xE5\xA4\xAA\xE9\x83\x8E\r\n";
  const std::string dump = "[\xE8\xA8\xAD\xE5\xAE\x9A]\n\xE5\x90\x8D\xE5\x89\x8D=\xE5\xA4\xAA\xE9\x83\x8E\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", japanese},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + japanese},
      {"UTF-16LE with BOM", Utf16Le(japanese)},
      {"CP932", "[\x90\xDD\x92\xE8]\r\n\x96\xBC\x91\x4F=\x91\xBE\x98\x59\r\n"},
  };
  for (const Case& c : cases) {
    IniDocument doc;
    ASSERT_TRUE(doc.LoadBytes(c.bytes)) << c.name;
    EXPECT_EQ(Dump(doc), dump) << c.name;
  }
  // An emoji pair in UTF-16 stays a pair.
  IniDocument doc;
  ASSERT_TRUE(doc.LoadBytes(Utf16Le("[S]\nk=\xF0\x9F\x98\x80\n")));
  EXPECT_EQ(doc.GetValues(u"s", u"K"), std::vector<std::u16string>{u"\xD83D\xDE00"});

  // Neither UTF-8 nor CP932: the document is emptied.
  ASSERT_TRUE(doc.LoadBytes("[S]\nk=v\n"));
  EXPECT_FALSE(doc.LoadBytes("[S]\nk=\x80\n"));
  EXPECT_TRUE(doc.sections().empty());
  EXPECT_FALSE(doc.LoadBytes("\xFF\xFE[\0S"));  // odd UTF-16 length
  EXPECT_FALSE(doc.LoadBytes(std::string(32 * 1024 * 1024 + 1, ' ')));
}

TEST(IniDocument, LoadFile) {
  ScratchDir dir;
  dir.Put("Config.ini", "[Window]\nWidth=1280\n");
  IniDocument doc;
  ASSERT_TRUE(doc.LoadFile(dir.path() + "\\CONFIG.INI"));
  EXPECT_EQ(doc.path(), dir.path() + "\\CONFIG.INI");
  EXPECT_EQ(Dump(doc), "[Window]\nWidth=1280\n");
  EXPECT_FALSE(doc.LoadFile(dir.Sub("missing.ini")));
  EXPECT_TRUE(doc.sections().empty());

  // Larger than 32 MiB: refused without reading it.
  const std::string big = dir.Sub("big.ini");
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 32 * 1024 * 1024 + 1), 0);
  close(fd);
  EXPECT_FALSE(doc.LoadFile(big));
}

TEST(ReadIniInt, ValuesDefaultsAndCache) {
  ScratchDir dir;
  ClearIniCache();
  const std::string path = dir.Sub("config.ini");
  dir.Put("config.ini", "[Preload]\nEnabled=1\nLimitMB = 256 ; MB\nAuto=x\nNeg=-5\nTwice=1\nTwice=2\n");
  EXPECT_EQ(ReadIniInt(path, "preload", "enabled", 7), 1);
  EXPECT_EQ(ReadIniInt(path, "Preload", "LimitMB", 7), 256);
  EXPECT_EQ(ReadIniInt(path, "Preload", "Neg", 7), -5);
  EXPECT_EQ(ReadIniInt(path, "Preload", "Twice", 7), 2);
  EXPECT_EQ(ReadIniInt(path, "Preload", "Auto", 7), 7);     // not a number
  EXPECT_EQ(ReadIniInt(path, "Preload", "Missing", 7), 7);  // no key
  EXPECT_EQ(ReadIniInt(path, "Other", "Enabled", 7), 7);    // no section
  EXPECT_EQ(ReadIniInt(dir.Sub("missing.ini"), "Preload", "Enabled", 7), 7);

  // A changed file is read again.
  dir.Put("config.ini", "[Preload]\nEnabled=0\nLimitMB=512\n");
  EXPECT_EQ(ReadIniInt(path, "Preload", "LimitMB", 7), 512);
  ASSERT_TRUE(WriteIniString(path, "Preload", "LimitMB", "64"));
  EXPECT_EQ(ReadIniInt(path, "Preload", "LimitMB", 7), 64);
  ASSERT_TRUE(RemoveFile(path));
  EXPECT_EQ(ReadIniInt(path, "Preload", "LimitMB", 7), 7);
}

// Writing one key: the expected file is the original with one splice.
TEST(WriteIniString, ChangesOnlyThatKeyInEachEncoding) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  };
  // CP932 text with an NEC-selected IBM extension (ED 40), which does not
  // survive a round trip through Unicode byte for byte.
  const std::string cp932_head = "; \x90\xDD\x92\xE8 \xED\x40\r\n[\x89\xE6\x96\xCA]\r\n";
  const Case cases[] = {
      {"UTF-8 replace", "; top\n[A]\nk = old ; note\nx=1\n[B]\nk=2\n", "a", "K", "new",
       "; top\n[A]\nk = new ; note\nx=1\n[B]\nk=2\n"},
      {"UTF-8 empty value", "[A]\r\nk=\r\nx=1\r\n", "A", "k", "v", "[A]\r\nk=v\r\nx=1\r\n"},
      {"UTF-8 to empty", "[A]\nk = v  \n", "A", "k", "", "[A]\nk =   \n"},
      {"duplicate keys: the last", "[A]\nk=1\nk=2\nz=0\n", "A", "k", "3", "[A]\nk=1\nk=3\nz=0\n"},
      {"duplicate sections: the first", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "3", "[A]\nk=3\n[a]\nk=2\n"},
      {"new key after the last pair", "[A]\r\nk=1\r\n; end of A\r\n\r\n[B]\r\n", "A", "n", "2",
       "[A]\r\nk=1\r\nn=2\r\n; end of A\r\n\r\n[B]\r\n"},
      {"new key in an empty section", "[A]\n[B]\nq=1\n", "A", "n", "2", "[A]\nn=2\n[B]\nq=1\n"},
      {"new key, header without line end", "x=1\n[A]", "A", "k", "v", "x=1\n[A]\nk=v"},
      {"new section, LF file", "[A]\nk=1", "New", "k", "v", "[A]\nk=1\n[New]\nk=v\n"},
      {"new section, CRLF file", "[A]\r\nk=1\r\n", "B", "k", "v", "[A]\r\nk=1\r\n[B]\r\nk=v\r\n"},
      {"value in a block comment region", "[A]\nk=1/*c*/2 ;x\n", "A", "k", "9", "[A]\nk=9 ;x\n"},
      {"UTF-8 BOM", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "\xE5\x80\xA4", "\xEF\xBB\xBF[A]\nk=\xE5\x80\xA4\n"},
      {"UTF-16LE", Utf16Le("[\xE7\x94\xBB]\r\nk=1\r\nz=\xF0\x9F\x98\x80\r\n"), "\xE7\x94\xBB", "k",
       "\xE5\x80\xA4", Utf16Le("[\xE7\x94\xBB]\r\nk=\xE5\x80\xA4\r\nz=\xF0\x9F\x98\x80\r\n")},
      {"UTF-16LE new key", Utf16Le("[S]\r\nk=1\r\n"), "S", "n", "2", Utf16Le("[S]\r\nk=1\r\nn=2\r\n")},
      {"CP932 replace", cp932_head + "\x96\xBC=\x82\xA0\r\nw=1\r\n", "\xE7\x94\xBB\xE9\x9D\xA2",
       "\xE5\x90\x8D", "\xE5\xA4\xAA\xE9\x83\x8E", cp932_head + "\x96\xBC=\x91\xBE\x98\x59\r\nw=1\r\n"},
      {"CP932 new key", cp932_head + "w=1\r\n", "\xE7\x94\xBB\xE9\x9D\xA2", "\xE5\x90\x8D", "\xEF\xBD\xB1",
       cp932_head + "w=1\r\n\x96\xBC=\xB1\r\n"},
      {"new file", "<none>", "Sec", "Key", "Value", "[Sec]\r\nKey=Value\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const bool fresh = c.before == "<none>";
    if (!fresh) dir.Put("t.ini", c.before);
    // An existing file is found in any letter case; a new one is named as written.
    ASSERT_TRUE(WriteIniString(dir.Sub(fresh ? "t.ini" : "T.INI"), c.section, c.key, c.value));
    EXPECT_EQ(dir.Get("t.ini"), c.after);
    EXPECT_EQ(dir.Names(), "t.ini\n");
    IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(dir.Sub("t.ini")));
    std::string read_back;
    EXPECT_TRUE(doc.GetString(c.section, c.key, &read_back));
    EXPECT_EQ(read_back, c.value);
  }
}

TEST(WriteIniString, RefusesWritesThatWouldChangeOtherLines) {
  const std::string original = "[A]\nk=1\nx=2\n[B]\ny=3\n";
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"line break in the value", original, "A", "k", "1\n[B]\nx=9"},
      {"line break in the key", original, "A", "a\nb", "1"},
      {"block comment opened by the value", original, "A", "k", "a/*b"},
      {"quote opened by the value", "[A]\nk=1\n/* x=2 */\n", "A", "k", "\"a"},
      {"key holding '='", original, "A", "k=x", "1"},
      {"empty key", original, "A", "", "1"},
      {"empty section", original, "", "k", "1"},
      {"not representable in CP932", "[A]\r\nk=\x82\xA0\r\n", "A", "k", "\xF0\x9F\x98\x80"},
      {"undecodable file", "[A]\nk=\x80\n", "A", "k", "1"},
      {"invalid UTF-8 value", original, "A", "k", "\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Put("t.ini", c.before);
    EXPECT_FALSE(WriteIniString(dir.Sub("t.ini"), c.section, c.key, c.value));
    EXPECT_EQ(dir.Get("t.ini"), c.before);
    EXPECT_EQ(dir.Names(), "t.ini\n");
  }
}

bool FailRename(FileStep step, std::string_view) { return step != FileStep::kRename; }

TEST(WriteIniString, FailedWriteKeepsFile) {
  ScratchDir dir;
  dir.Put("t.ini", "[A]\nk=1\n");
  SetFileFaultHook(&FailRename);
  EXPECT_FALSE(WriteIniString(dir.Sub("t.ini"), "A", "k", "2"));
  SetFileFaultHook(nullptr);
  EXPECT_EQ(dir.Get("t.ini"), "[A]\nk=1\n");
  EXPECT_EQ(dir.Names(), "t.ini\n");
}

}  // namespace
}  // namespace torvex
