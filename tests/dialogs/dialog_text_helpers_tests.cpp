// The dialogs' text helpers and process-wide settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/markup_tags.h"

namespace torvex {
namespace {

// Checks the text helpers with tables of inputs and results, many of them malformed, and then the
// process-wide dialog settings. Bad input has a defined outcome: a colour falls back to the
// caller's value, broken UTF-8 is split into single bytes, and an unfinished tag stays as text.
TEST(DialogTextHelpers, ArgbColorText) {
  // Differs from each valid colour in the table, so a refusal cannot be mistaken for a parsed
  // value.
  constexpr std::uint32_t kFallback = 0x12345678u;
  const struct {
    const char* text;
    std::uint32_t want;
  } cases[] = {
      {"#80FF0000", 0x80FF0000u},  // as written, alpha kept
      {"#00ff00", 0xFF00FF00u},    // six digits: opaque
      {"#FFFFFFFF", 0xFFFFFFFFu},
      {"#000000", 0xFF000000u},
      {"FF0000", kFallback},      // no '#'
      {"red", kFallback},
      {"#12345G", kFallback},     // not hexadecimal
      {"#12345", kFallback},      // wrong length
      {"#1234567", kFallback},
      {" #FF0000", kFallback},    // not trimmed
      {"#FF0000 ", kFallback},
      {"", kFallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseArgbColorText(c.text, kFallback), c.want);
  }
}

TEST(DialogTextHelpers, SplitUtf8Characters) {
  // Joining the pieces gives the input back in each case, broken bytes included.
  const struct {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", {"a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80"}},
      // A three-byte character cut after its lead byte, or after two bytes.
      {"ab\xE3", {"a", "b", "\xE3"}},
      {"a\xE3\x81", {"a", "\xE3", "\x81"}},
      // Stray continuation byte; a four-byte lead with too little behind it.
      {"\x81x", {"\x81", "x"}},
      {"\xF0\x9F\x98", {"\xF0", "\x9F", "\x98"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitUtf8Characters(c.text), c.want);
  }
}

TEST(DialogTextHelpers, TruncateWithEllipsis) {
  const std::string nineteen = "あいうえおかきくけこさしすせそたちつて";  // 19 characters
  const std::string twenty_five = nineteen + "となにぬねの";
  EXPECT_EQ(TruncateWithEllipsis(nineteen, 19), nineteen);
  // The ellipsis counts towards the limit: 18 characters are kept and the mark is the 19th.
  // Characters are counted, not bytes; the 19 kana take 57 bytes.
  EXPECT_EQ(TruncateWithEllipsis(twenty_five, 19), "あいうえおかきくけこさしすせそたちつ…");
  // A limit of 0 means no limit, not an empty result.
  EXPECT_EQ(TruncateWithEllipsis(twenty_five, 0), twenty_five);
  EXPECT_EQ(TruncateWithEllipsis("abc", 1), "…");
  EXPECT_EQ(TruncateWithEllipsis("abcd", 3), "ab…");
}

TEST(DialogTextHelpers, StripMarkupTags) {
  // Puts the closing bracket so far from its opening that the text is not taken for a tag.
  const std::string long_gap(260, 'x');
  const struct {
    std::string text, want;
  } cases[] = {
      {"<color=#FF0000>Alice</color> says", "Alice says"},
      {"<b>bold</b>", "bold"},
      {"a < b, 1 <2", "a < b, 1 <2"},
      {"<br/>", "<br/>"},
      {"x<", "x<"},
      {"<color=" + long_gap + ">t", "<color=" + long_gap + ">t"},
      {"<color=red", "<color=red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StripMarkupTags(c.text), c.want);
  }
}

TEST(DialogSettings, LayoutAndAutoCursorTarget) {
  ResetConfirmSettingsForTests();
  EXPECT_EQ(GetImageDialogAutoCursorTarget(), 2);
  // A negative value leaves its setting alone: the gap stays 24 and the check box height 30, as
  // after the reset.
  SetConfirmLayout(-1, 40, -1);
  EXPECT_EQ(GetConfirmLayout().button_gap, 24);
  EXPECT_EQ(GetConfirmLayout().bottom_margin, 40);
  EXPECT_EQ(GetConfirmLayout().dont_ask_height, 30);
  SetImageDialogAutoCursorTarget("suspend");
  EXPECT_EQ(GetImageDialogAutoCursorTarget(), 3);
  // An unknown word keeps the target chosen before, 3, and does not return to the initial 2.
  SetImageDialogAutoCursorTarget("maybe");
  EXPECT_EQ(GetImageDialogAutoCursorTarget(), 3);
  // These tests have no fixture, so the shared settings are put back by hand.
  ResetConfirmSettingsForTests();
}

TEST(DialogSettings, ScriptVariablesWithoutEngineReadAsUnset) {
  EXPECT_EQ(GetScriptVarString("dialog.ink"), "");
  EXPECT_EQ(GetScriptVarColor("dialog.ink", 0xFF102030u), 0xFF102030u);
}

}  // namespace
}  // namespace torvex
