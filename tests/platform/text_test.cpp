#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>

#include "platform/text.h"

namespace torvex {
namespace {

TEST(TextConversion, Utf8AndUtf16RoundTrip) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA4", u"\u00E4"},                       // two bytes
      {"\xE3\x81\x82\xE8\xA8\xAD", u"\u3042\u8A2D"},  // three bytes
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},          // four bytes: a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},          // U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
  }
}

TEST(TextConversion, InvalidUtf8GivesEmpty) {
  const char* invalid[] = {
      "\x80",              // lone continuation byte
      "a\xC3",             // cut sequence
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong three bytes
      "\xED\xA0\x80",      // encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",
      "\xFF",
      "ok\xE3\x81",  // cut at the end
  };
  for (const char* text : invalid) {
    EXPECT_TRUE(Utf8ToWide(text).empty()) << text;
    EXPECT_FALSE(IsValidUtf8(text)) << text;
  }
  EXPECT_TRUE(IsValidUtf8("\xE3\x81\x82"));
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(TextConversion, TextFileBytesBecomeUtf8) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"bg 1", true, "bg 1"},
      {"\xEF\xBB\xBF" "bg 1\n\xEF\xBB\xBF" "x", true, "bg 1\n\xEF\xBB\xBF" "x"},  // a mark only at the start
      {std::string("\xFF\xFE" "b\0g\0\n\0\x42\x30", 10), true, "bg\n\xE3\x81\x82"},  // UTF-16LE, あ
      {std::string("\xFE\xFF\0b\x30\x42\xD8\x3D\xDE\x00", 10), true, "b\xE3\x81\x82\xF0\x9F\x98\x80"},  // BE, pair
      {"\xFF\xFE", true, ""},
      {std::string("\xFF\xFE" "b\0g", 5), false, ""},             // odd byte count
      {std::string("\xFF\xFE" "\x3D\xD8" "a\0", 6), false, ""},  // broken pair
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(TextFileBytesToUtf8(c.bytes, &out), c.ok) << c.text;
    EXPECT_EQ(out, c.text);
  }
}

TEST(TextConversion, LoneSurrogatesGiveEmpty) {
  const std::u16string invalid[] = {
      std::u16string(1, char16_t(0xD800)),
      std::u16string(1, char16_t(0xDC00)),
      std::u16string{u'a', char16_t(0xDC00), char16_t(0xD800)},  // reversed pair
      std::u16string{u'a', char16_t(0xD83D)},                    // high at the end
      std::u16string{char16_t(0xD83D), u'x'},
  };
  for (const std::u16string& text : invalid) EXPECT_TRUE(WideToUtf8(text).empty());
}

TEST(TextConversion, WideToUtf8Chars) {
  EXPECT_EQ(WideToUtf8Chars(nullptr), "");
  EXPECT_EQ(WideToUtf8Chars(u"\u3042i"), "\xE3\x81\x82i");
  EXPECT_EQ(WideToUtf8Chars(u"abc", 2), "ab");
  EXPECT_EQ(WideToUtf8Chars(u"a\0b", 3), std::string("a\0b", 3));
}

TEST(TextConversion, CodePointAtTakesAPairOrOneUnit) {
  struct Unit {
    std::u16string text;
    std::size_t at;
    char32_t cp;
    std::size_t units;
  };
  const Unit units[] = {
      {u"a\U00020BB7b", 1, 0x20BB7, 2},
      {u"a\U00020BB7b", 3, u'b', 1},
      {std::u16string{char16_t(0xD842), u'x'}, 0, 0xD842, 1},  // a lone high surrogate is itself
      {std::u16string{char16_t(0xDFB7)}, 0, 0xDFB7, 1},
  };
  for (const Unit& u : units) {
    std::size_t n = 0;
    EXPECT_EQ(CodePointAt(u.text, u.at, &n), u.cp);
    EXPECT_EQ(n, u.units);
  }
}

TEST(TextHelpers, HexAndAscii) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(BytesToHex(bytes, 4), "000fa5ff");
  EXPECT_EQ(BytesToHex(bytes, 0), "");
  const std::uint8_t key_id[4] = {0xDE, 0xAD, 0x01, 0x20};
  EXPECT_EQ(KeyIdToHex(key_id), u"dead0120");
  EXPECT_EQ(AsciiToWide("A\xFF"), (std::u16string{u'A', char16_t(0xFF)}));
}

TEST(TextHelpers, TrimAndCase) {
  EXPECT_EQ(Trim(" \t\r\n a b \n"), "a b");
  EXPECT_EQ(Trim("\v x"), "\v x");  // only space, tab, CR and LF
  EXPECT_EQ(TrimWide(u"\t\u3042 "), u"\u3042");
  // Ideographic spaces go in whole runs after the ASCII blanks; a blank they hid stays.
  EXPECT_EQ(TrimBlanksWide("\t\xE3\x80\x80 a\xE3\x80\x80\xE3\x80\x80\r\n"), " a");
  EXPECT_EQ(TrimBlanksWide(" \xE3\x80\x80 "), "");
  EXPECT_EQ(TrimBlanksWide("\xE3\x80 a"), "\xE3\x80 a");  // only whole U+3000 runs go
  EXPECT_EQ(AsciiToLower("AbZ\xC3\x84[@"), "abz\xC3\x84[@");
  EXPECT_EQ(AsciiToLowerWide(u"ÄB"), u"Äb");
  EXPECT_TRUE(EqualsNoCase("GameData", "gAMEdATA"));
  EXPECT_FALSE(EqualsNoCase("a", "ab"));
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // no folding outside A-Z
  EXPECT_TRUE(EqualsNoCaseWide(u"Config", u"CONFIG"));
  EXPECT_FALSE(EqualsNoCaseWide(u"ä", u"Ä"));
}

TEST(TextHelpers, PathLessNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"a", "B", true},         {"B", "a", false},       {"abc", "ABCD", true},  // folded prefix first
      {"ABC", "abc", true},     {"abc", "ABC", false},   {"abc", "abc", false},
      {"Z", "_", true},         {"_", "a", false},       // '_' sorts after the folded letters
      {"b.txt", "B2.txt", true}, {"", "a", true},        {"a", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathLessNoCase(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(TextHelpers, Cp932) {
  EXPECT_EQ(Cp932ToUtf8(""), std::optional<std::string>(""));
  EXPECT_EQ(Cp932ToUtf8("a\\~"), std::optional<std::string>("a\\~"));
  EXPECT_EQ(Cp932ToUtf8("\x82\xA0\x90\xDD\x92\xE8"), std::optional<std::string>("\xE3\x81\x82\xE8\xA8\xAD\xE5\xAE\x9A"));
  EXPECT_EQ(Cp932ToUtf8("\xB1"), std::optional<std::string>("\xEF\xBD\xB1"));  // half-width katakana
  EXPECT_EQ(Cp932ToUtf8("\x87\x40"), std::optional<std::string>("\xE2\x91\xA0"));  // NEC extension
  EXPECT_EQ(Cp932ToUtf8("\x80"), std::nullopt);
  EXPECT_EQ(Cp932ToUtf8("ab\x82"), std::nullopt);  // cut double-byte character
}

// The lead bytes a code page's converter knows: 0x81-0x9F and 0xE0-0xFC in
// 932, none in a single-byte code page or one the converter does not know.
TEST(TextHelpers, CodePageLeadBytes) {
  const CodePageDecoder cp932(932), cp1252(1252), unknown(12345);
  int leads_932 = 0, leads_1252 = 0, leads_unknown = 0;
  for (int byte = 0; byte <= 0xFF; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    EXPECT_EQ(cp932.IsLeadByte(b), lead) << byte;
    leads_932 += cp932.IsLeadByte(b);
    leads_1252 += cp1252.IsLeadByte(b);
    leads_unknown += unknown.IsLeadByte(b);
  }
  EXPECT_EQ(leads_932, 60);
  EXPECT_EQ(leads_1252, 0);
  EXPECT_EQ(leads_unknown, 0);
}

// The number checks, run under the C locale and again under a German one.
void CheckNumbers() {
  EXPECT_EQ(ParseInt64(" 42 "), 42);
  EXPECT_EQ(ParseInt64("-0"), 0);
  EXPECT_EQ(ParseInt64("+7"), 7);
  EXPECT_EQ(ParseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  for (const char* bad : {"", " ", "+", "-", "+-1", "9223372036854775808", "12abc", "1 2", "0x10", "1e3", "1.0",
                          "1.000"}) {
    EXPECT_EQ(ParseInt64(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
  EXPECT_EQ(ParseInt32("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);

  EXPECT_EQ(ParseDouble("1.5"), 1.5);
  EXPECT_EQ(ParseDouble(" -2.25e3\t"), -2250.0);
  EXPECT_EQ(ParseDouble(".5"), 0.5);
  EXPECT_EQ(ParseDouble("5."), 5.0);
  EXPECT_EQ(ParseDouble("+1e-3"), 0.001);
  for (const char* bad : {"", "1,5", "inf", "nan", "-inf", "1e999", "1.5x", "0x1p3", "--1", ". 5"}) {
    EXPECT_EQ(ParseDouble(bad), std::nullopt) << bad;
  }

  EXPECT_EQ(FormatDouble(1.0), "1");
  EXPECT_EQ(FormatDouble(0.5), "0.5");
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(FormatDouble(-1234.5678), "-1234.5678");
  EXPECT_EQ(FormatDouble(1e21), "1e+21");
  EXPECT_EQ(FormatDouble(-0.0), "-0");
  for (double value : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, 5e-324}) {
    EXPECT_EQ(ParseDouble(FormatDouble(value)), value);
  }
  EXPECT_EQ(FormatFixed(0.3554, 3), "0.355");
  EXPECT_EQ(FormatFixed(2.0, 2), "2.00");
  EXPECT_EQ(FormatFixed(-1234.4, 0), "-1234");
  EXPECT_EQ(FormatInt(0), "0");
  EXPECT_EQ(FormatInt(-1234567), "-1234567");
  EXPECT_EQ(FormatInt(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(TextNumbers, LocaleFree) { CheckNumbers(); }

TEST(TextNumbers, SameUnderGermanLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (german == nullptr) german = std::setlocale(LC_ALL, "de_DE.utf8");
  if (german == nullptr) GTEST_SKIP() << "no German locale installed";
  char printed[16];
  std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
  EXPECT_STREQ(printed, "1,5");  // the locale really is active
  CheckNumbers();
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace torvex
