// The RTF subset of the document viewer: what is shown, what is skipped,
// and malformed documents that must not fail.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtf_text.h"

namespace torvex {
namespace {

// The HTML without the wrapping block.
std::string RtfBody(const std::string& rtf) {
  const std::string html = RtfToHtml(rtf);
  const std::string open = "<div style=\"white-space:pre-wrap\">";
  EXPECT_TRUE(html.starts_with(open) && html.ends_with("</div>")) << html;
  return html.substr(open.size(), html.size() - open.size() - 6);
}

TEST(RtfText, TheSubsetBecomesHtml) {
  struct Case {
    const char* rtf;
    const char* body;
  };
  const Case cases[] = {
      {R"({\rtf1\ansi Hello\par World})", "Hello<br/>World"},
      {R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;}\f0 Text})", "Text"},
      {R"({\rtf1{\*\generator Writer 1.0;}{\info{\title T}}shown})", "shown"},
      {R"({\rtf1 a\b bold\b0  b})", "a<span style=\"font-weight:bold;\">bold</span> b"},
      {R"({\rtf1 {\i it}{\ul u\ulnone n}})",
       "<span style=\"font-style:italic;\">it</span><span style=\"text-decoration:underline;\">u</span>n"},
      {R"({\rtf1 \u12496?\u-3? \uc2\u12354??x})", "\xE3\x83\x90\xEF\xBF\xBD \xE3\x81\x82x"},
      {R"({\rtf1 \u55357?\u56832?})", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {R"({\rtf1 caf\'e9 \{x\} a\\b\tab c})", "caf\xC3\xA9 {x} a\\b\tc"},
      {R"({\rtf1 <a href="x">&amp;</a>})", "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
      {R"({\rtf1 {\pict\pngblip 89504e47}after})", "after"},
      {R"({\rtf1 \trowd\cellx100 A\cell B\cell\row})", "A\tB\t<br/>"},
      {"{\\rtf1 \xE6\x97\xA5\xE6\x9C\xAC}", "\xE6\x97\xA5\xE6\x9C\xAC"},  // UTF-8 text as written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(RtfBody(c.rtf), c.body);
  }
}

// \'hh bytes are characters of the code page the document or its font
// names, as RTF writers store Japanese without \uN.
TEST(RtfText, HexBytesAreReadInTheDocumentsCodePage) {
  struct Case {
    const char* rtf;
    const char* body;
  };
  const Case cases[] = {
      {R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})", "あい"},
      {"{\\rtf1\\ansi\\ansicpg932 \\'82\r\n\\'a0}", "あ"},  // lead and trail across a line break
      {R"({\rtf1\ansicpg932 \'93\'fa\'96\'7b\'8c\'ea\'b1 A\'82})", "日本語ｱ A\xEF\xBF\xBD"},  // cut off
      {R"({\rtf1\ansicpg932 {\b \'82\'a0}\'82\'a2})", "<span style=\"font-weight:bold;\">あ</span>い"},
      {R"({\rtf1\ansicpg932\uc2\u12354\'82\'a0\'82\'a2})", "あい"},  // fallback bytes dropped
      {R"({\rtf1\ansi\ansicpg1252 \'80\'e9})", "€é"},
      {R"({\rtf1\ansi\ansicpg1251 \'c0\'e1})", "Аб"},
      {R"({\rtf1\ansi caf\'e9 \'80})", "café \xC2\x80"},  // none named: Latin-1
      {R"({\rtf1\ansicpg12345 \'e9})", "é"},                // unknown: Latin-1
      {R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset128 Gothic;}}\'e9{\f1 \'82\'a0}\'e9})",
       "éあé"},
      {R"({\rtf1\ansi\deff1{\fonttbl{\f0 Arial;}{\f1\fcharset128 Gothic;}}\'82\'a2\f0\'e9})", "いé"},
      // A trail byte of 0x40-0x7E as writers store it: the plain character.
      {R"({\rtf1\ansi\ansicpg932 \'83e\'83X\'83g})", "テスト"},
      {R"({\rtf1\ansi\ansicpg932 \'83\'65\'83X\'82\'a0ab})", "テスあab"},
      {"{\\rtf1\\ansicpg932 \\'83\r\ne}", "テ"},  // lead and plain trail across a line break
      {R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset128 Gothic;}}\'83J\'83i})", "カナ"},
      {R"({\rtf1\ansicpg932\uc2\u12486\'83e\'83X})", "テス"},  // the fallback's plain trail dropped too
      // A trail byte of 0x5C, 0x7B or 0x7D written as its control symbol.
      {R"({\rtf1\ansi\ansicpg932 \'83\\\'83\{\'83\}})", "ソボマ"},
      {R"({\rtf1\ansicpg932 \'93\'fa\'96\{\'8c\'ea\'95\\\'8e\'a6})", "日本語表示"},
      {R"({\rtf1\ansicpg950 \'a5\\ \\})", "功 \\"},
      {R"({\rtf1\ansicpg932 \'82\'a0\\\{\})", "あ\\{}"},  // after a whole character: the sign
      // A lead byte the group, a control word or another control symbol
      // cuts off has no trail; what follows is read as ever.
      {R"({\rtf1\ansicpg932 {\'83}e\'83\par e\'83{x}\'83\~y})",
       "\xEF\xBF\xBD" "e\xEF\xBF\xBD<br/>e\xEF\xBF\xBDx\xEF\xBF\xBD\xC2\xA0y"},
      // Single-byte code pages have no lead bytes.
      {R"({\rtf1\ansi\ansicpg1252 \'e9t\'e9})", "été"},
      {R"({\rtf1\ansi \'83e})", "\xC2\x83" "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    EXPECT_EQ(RtfBody(c.rtf), c.body);
  }
}

TEST(RtfText, MalformedDocumentsStillGiveText) {
  EXPECT_EQ(RtfBody(R"({\rtf1 open {group)"), "open group");
  EXPECT_EQ(RtfBody(R"(}}}{\rtf1 x}}})"), "x");
  EXPECT_EQ(RtfBody(R"({\rtf1 cut\)"), "cut");
  EXPECT_EQ(RtfBody(R"({\rtf1 \'4)"), "4");
  EXPECT_TRUE(RtfBody(R"({\rtf1 \u99999999999999999999? y})").ends_with(" y"));
  // Deep nesting is bounded and keeps the text.
  EXPECT_EQ(RtfBody(std::string(100000, '{') + "deep" + std::string(100000, '}')), "deep");
  EXPECT_EQ(RtfBody(std::string("{\\rtf1 ") + std::string(64, 'a') + "\\" + std::string(64, 'z') + " t}"),
            std::string(64, 'a') + std::string(32, 'z') + " t");
}

}  // namespace
}  // namespace torvex
