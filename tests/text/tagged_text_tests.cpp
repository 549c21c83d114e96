// Tag grammar: parse, scan, count and truncate tables, and speaker lines.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/text/tagged_text.h"

namespace torvex {
namespace {

// Pins down the message markup from two sides: ParseTaggedText turns a text into styled runs,
// while ScanTextTag, CountVisibleTextChars and TruncateTaggedText measure and cut the same markup
// as a string. The last tests cover the effect search and how a speaker's name is joined to a
// line. Nothing is shared but the default colour, so tests and table rows stand on their own.
// Lengths and positions count UTF-16 units.
constexpr std::uint32_t kDefault = 0x00CCDDEE;

TEST(ParseTaggedText, ColourTagSplitsRunsAndRestoresTheDefault) {
  const auto runs = ParseTaggedText(u"A<color=#FF0000>B</color>C", kDefault);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, u"A");
  EXPECT_EQ(runs[0].colour, kDefault);
  EXPECT_FALSE(runs[0].hasColour);
  EXPECT_EQ(runs[1].text, u"B");
  EXPECT_EQ(runs[1].colour, 0x000000FFu);  // stored as 0x00BBGGRR
  EXPECT_TRUE(runs[1].hasColour);
  EXPECT_EQ(runs[2].colour, kDefault);
  EXPECT_FALSE(runs[2].hasColour);
}

// Closing tags need not nest: </color> ends the colour even though <size> was opened later. With
// nothing open they do no harm and simply give the defaults.
TEST(ParseTaggedText, UnmatchedClosingTagsResetColourAndSize) {
  const auto runs = ParseTaggedText(u"<COLOR=#00FF00><size=30>a</color></size>b", kDefault);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size, 30);
  EXPECT_TRUE(runs[0].hasColour);
  const auto reset = ParseTaggedText(u"</color></size>x", kDefault);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0].colour, kDefault);
  EXPECT_FALSE(reset[0].hasColour);
  EXPECT_EQ(reset[0].size, 0);
}

TEST(ParseTaggedText, SizeStackHoldsSixteenAndClamps) {
  std::u16string text;
  // Each opening tag saves the size before it, so the first saves 0 and the 16th saves 15.
  for (int i = 1; i <= 17; ++i) text += u"<size=" + AsciiToWide(std::to_string(i)) + u">";
  text += u"x</size>y";
  const auto runs = ParseTaggedText(text, kDefault);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size, 17);
  // The 17th tag saved nothing: the first closing tag restores what the 16th saved.
  EXPECT_EQ(runs[1].size, 15);

  // Sizes stop at 256, and zero, negative or unreadable ones give 0, the value of a run without a
  // size. Digits are read up to the first other character, so 12px is 12.
  struct Case {
    std::u16string tag;
    int size;
  } cases[] = {{u"<size=0>", 0}, {u"<size=-5>", 0}, {u"<size=300>", 256}, {u"<size=abc>", 0}, {u"<size=12px>", 12}};
  for (const Case& c : cases) {
    const auto r = ParseTaggedText(c.tag + u"z", kDefault);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size, c.size) << WideToUtf8(c.tag);
  }
}

// The two sides differ here on purpose of the test: the parser keeps a three-digit colour as
// visible text, while the scanner still reports a tag of 7 + 4 + 1 = 12 units.
TEST(ParseTaggedText, ShortColourTagIsLiteralButScannedAsATag) {
  const std::u16string text = u"<color=#F00>x";
  const auto runs = ParseTaggedText(text, kDefault);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, text);
  EXPECT_EQ(ScanTextTag(text, 0), 12);
}

TEST(ParseTaggedText, RubyPictureAndEffects) {
  const auto ruby = ParseTaggedText(u"<ruby=かんじ>漢字</ruby>です", kDefault);
  ASSERT_EQ(ruby.size(), 2u);
  EXPECT_EQ(ruby[0].text, u"漢字");
  EXPECT_EQ(ruby[0].ruby, u"かんじ");
  EXPECT_EQ(ruby[1].text, u"です");

  // The opening tag is accepted in capitals but the closing one is not, so the ruby's base runs on
  // to the end of the text.
  const auto capital = ParseTaggedText(u"<RUBY=よ>読</RUBY>む", kDefault);
  ASSERT_EQ(capital.size(), 1u);
  EXPECT_EQ(capital[0].text, u"読</RUBY>む");

  // Markup inside a ruby base is not interpreted; it stays as literal characters and sets no
  // style.
  const auto literal = ParseTaggedText(u"<ruby=x><b>a</b></ruby>", kDefault);
  ASSERT_EQ(literal.size(), 1u);
  EXPECT_EQ(literal[0].text, u"<b>a</b>");
  EXPECT_FALSE(literal[0].bold);

  // A picture becomes a run of its own with U+25A0 as its single character. It does not take the
  // surrounding effect, which carries on in the run after it.
  const auto picture = ParseTaggedText(u"<shake>a<img=icon/star>b</shake>", kDefault);
  ASSERT_EQ(picture.size(), 3u);
  EXPECT_EQ(picture[0].effect, kTextEffectShake);
  EXPECT_EQ(picture[1].text, u"\u25A0");
  EXPECT_EQ(picture[1].image, u"icon/star");
  EXPECT_EQ(picture[1].effect, kTextEffectNone);
  EXPECT_EQ(picture[2].effect, kTextEffectShake);

  const auto less = ParseTaggedText(u"a<b c", kDefault);
  ASSERT_EQ(less.size(), 1u);
  EXPECT_EQ(less[0].text, u"a<b c");
}

TEST(ScanTextTag, TableOfForms) {
  // For ruby, length covers the opening tag only and group reaches through the closing tag: 9 + 1
  // + 7 = 17. Without a closing tag the group ends with the text, 9 + 2 = 11. A picture counts as
  // one visible character, even with an empty name.
  struct Case {
    std::u16string text;
    int length, visible, group;
  } cases[] = {
      {u"<shake>", 7, 0, 0},        {u"</shake>", 8, 0, 0},       {u"<wave>", 6, 0, 0},
      {u"</wave>", 7, 0, 0},        {u"<B>", 3, 0, 0},            {u"</i>", 4, 0, 0},
      {u"<color=#112233>", 15, 0, 0}, {u"</color>", 8, 0, 0},     {u"<size=20>", 9, 0, 0},
      {u"</size>", 7, 0, 0},        {u"<img=a>", 7, 1, 7},        {u"<img=>", 6, 1, 6},
      {u"<ruby=よみ>本</ruby>", 9, 1, 17}, {u"<ruby=よみ>本文", 9, 2, 11}, {u"<size=3", 0, 0, 0},
      {u"<x>", 0, 0, 0},            {u"a", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Both start at -1, so the scan has to write zeros even where it finds no tag.
    int visible = -1, group = -1;
    EXPECT_EQ(ScanTextTag(c.text, 0, &visible, &group), c.length) << WideToUtf8(c.text);
    EXPECT_EQ(visible, c.visible) << WideToUtf8(c.text);
    EXPECT_EQ(group, c.group) << WideToUtf8(c.text);
  }
  EXPECT_EQ(ScanTextTag(u"<b>", 3), 0);
}

TEST(CountAndTruncate, TableOfTexts) {
  // Ruby readings are not counted, only their bases. A cut inside a ruby group adds the closing
  // </ruby>, whereas open <b> and <color> tags are left open.
  struct Case {
    std::u16string text;
    int count;
    int n;
    std::u16string truncated;
  } cases[] = {
      {u"<ruby=かんじ>漢字</ruby>です", 4, 1, u"<ruby=かんじ>漢</ruby>"},
      {u"<ruby=かんじ>漢字</ruby>です", 4, 3, u"<ruby=かんじ>漢字</ruby>で"},
      {u"a<b>bc</b>d", 4, 2, u"a<b>b"},
      {u"a<img=x>b", 3, 2, u"a<img=x>"},
      {u"<color=#FF0000>赤</color>", 1, 1, u"<color=#FF0000>赤"},
      {u"abc", 3, 0, u""},
      {u"abc", 3, -4, u""},
      {u"abc", 3, 10, u"abc"},
      {u"", 0, 1, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountVisibleTextChars(c.text), c.count) << WideToUtf8(c.text);
    EXPECT_EQ(TruncateTaggedText(c.text, c.n), c.truncated) << WideToUtf8(c.text) << " n=" << c.n;
  }
}

// All small or all capital letters are found; mixed case is not.
TEST(HasShakeOrWaveTag, OnlyTheExactSpellings) {
  EXPECT_TRUE(HasShakeOrWaveTag(u"a<shake>b"));
  EXPECT_TRUE(HasShakeOrWaveTag(u"<WAVE>"));
  EXPECT_FALSE(HasShakeOrWaveTag(u"<Shake>b"));
  EXPECT_FALSE(HasShakeOrWaveTag(u"plain"));
}

// An ideographic space separates name and line unless the line opens with a bracket, which is also
// found behind leading tags. The colour wraps the name alone, and an empty name leaves the line
// untouched.
TEST(FormatSpeakerLine, BracketsSpaceAndColour) {
  EXPECT_EQ(FormatSpeakerLine("", "line", "#FF0000"), "line");
  EXPECT_EQ(FormatSpeakerLine("Aki", "「はい」", ""), "Aki「はい」");
  EXPECT_EQ(FormatSpeakerLine("Aki", "<b>「はい」", ""), "Aki<b>「はい」");
  EXPECT_EQ(FormatSpeakerLine("Aki", "Hello", ""), "Aki\u3000Hello");
  EXPECT_EQ(FormatSpeakerLine("Aki", "(x)", "#00FF00"), "<color=#00FF00>Aki</color>(x)");
  EXPECT_FALSE(StartsWithOpeningBracket("<b「x"));
  EXPECT_FALSE(StartsWithOpeningBracket(""));
}

}  // namespace
}  // namespace torvex
