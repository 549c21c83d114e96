// The argument kit of the API methods: accessors, list and keyword parsers,
// colour texts and the shortest float text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/script/api_args.h"

namespace torvex {
namespace {

ScriptArg Plain(std::string text) { return ScriptArg{false, std::move(text), {}}; }
ScriptArg Quoted(std::string text) { return ScriptArg{true, std::move(text), {}}; }

TEST(ApiArgs, TextKeepsQuotedValuesAndUnquotesWrittenOnes) {
  const ApiArgs args{Quoted("  a  "), Plain(" 'a\\tb' "), Plain("\"x\\\\y\\q\"")};
  EXPECT_EQ(ApiArgText(args, 0), "  a  ");
  EXPECT_EQ(ApiArgText(args, 1), "a\tb");
  EXPECT_EQ(ApiArgText(args, 2), "x\\yq");
  EXPECT_EQ(ApiArgText(args, 3), "");
  EXPECT_EQ(ApiArgRawText(args, 1), " 'a\\tb' ");
  EXPECT_EQ(UnescapeText("ab\\"), "ab\\");
  EXPECT_EQ(ApiArgInt(args, 7, -4), -4);
  EXPECT_TRUE(ApiArgBool(args, 9, true));
}

TEST(ApiArgs, ListArguments) {
  struct Case {
    ScriptArg arg;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {Plain(R"([ "x,y" , 'z' ])"), {"x,y", "z"}},
      {Plain("[   ]"), {}},
      {Plain("[a,,b]"), {"a", "b"}},
      {Plain(R"(["a\"b,c"])"), {"a\"b,c"}},
      {Plain("  plain  "), {"plain"}},
      {Quoted(" keep "), {" keep "}},
      {Plain(""), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseArgList(c.arg), c.items) << c.arg.text;
}

TEST(ApiArgs, ColourAccessors) {
  struct Case {
    std::string text;
    std::int32_t general;  // ApiArgColor, default 7
    std::int32_t opaque;   // ApiArgOpaqueColor, default 7
  };
  const Case cases[] = {
      {"#80FF0000", static_cast<std::int32_t>(0x80FF0000u), static_cast<std::int32_t>(0x80FF0000u)},
      {"#FF0000", 0x00FF0000, static_cast<std::int32_t>(0xFFFF0000u)},
      {"#xyz", 7, 7},
      {"0x1234", 0x1234, 0x1234},
      {"0x", 7, 7},
      {"16711680", 16711680, 16711680},
      {"0", 7, 7},
      {"", 7, 7},
  };
  for (const Case& c : cases) {
    const ApiArgs args{Plain(c.text)};
    EXPECT_EQ(ApiArgColor(args, 0, 7), c.general) << c.text;
    EXPECT_EQ(ApiArgOpaqueColor(args, 0, 7), c.opaque) << c.text;
  }
  EXPECT_EQ(ApiArgColor({}, 0, 9), 9);
}

TEST(ApiArgs, ColourTexts) {
  EXPECT_EQ(ParseColorString("#GG0000", 5), 0xFF);
  EXPECT_EQ(ParseColorString("112233", 5), static_cast<std::int32_t>(0xFF112233u));
  EXPECT_EQ(ParseColorString("#80112233", 5), static_cast<std::int32_t>(0x80112233u));
  EXPECT_EQ(ParseColorString("#1234", 5), 5);
  EXPECT_EQ(ParseColorString("", 5), 5);

  struct Case {
    std::string text;
    bool hash_ok;
    bool prefixed_ok;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"#112233", true, true, 0xFF112233u},
      {"#80112233", true, true, 0x80112233u},
      {"0x112233", false, true, 0xFF112233u},
      {"0X80112233", false, true, 0x80112233u},
      {"#11223G", false, false, 0},
      {"#1234", false, false, 0},
      {"0x", false, false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t hash = 1, prefixed = 1;
    EXPECT_EQ(ParseHashColor(c.text, &hash), c.hash_ok) << c.text;
    EXPECT_EQ(hash, c.hash_ok ? c.value : 1u) << c.text;
    EXPECT_EQ(ParsePrefixedColor(c.text, &prefixed), c.prefixed_ok) << c.text;
    EXPECT_EQ(prefixed, c.prefixed_ok ? c.value : 1u) << c.text;
  }
}

TEST(ApiArgs, TitleColourArgument) {
  struct Case {
    std::string text;
    std::int32_t fallback;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"255", 255, 0x000000FFu},
      {"#FF0000", 0, 0xFFFF0000u},
      {"#80FF0000", 0, 0x80FF0000u},
      {"#abc", 0, 0xFF000ABCu},
      {"#zz", 0, 0xFF000000u},
      {"#zz345678", 0, 0u},
      {"#12zz", 0, 0xFF000012u},
      {"#123456789A", 0, 0x3456789Au},
      {"#1234567", 0, 0x01234567u},
      {"", 42, 42u},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseColorArgument(c.text, c.fallback), c.value) << c.text;
}

TEST(ApiArgs, KeywordArguments) {
  int mode = 9;
  EXPECT_TRUE(ParseReadKeyMode(" Li ne\t", &mode));
  EXPECT_EQ(mode, 1);
  EXPECT_TRUE(ParseReadKeyMode("TEXT", &mode));
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(ParseReadKeyMode("page", &mode));
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ReadKeyModeName(1), "line");
  EXPECT_EQ(ReadKeyModeName(5), "text");

  EXPECT_EQ(ParseTextAlign("  Cen tre "), 1);
  EXPECT_EQ(ParseTextAlign("RIGHT"), 2);
  EXPECT_EQ(ParseTextAlign("0"), 0);
  EXPECT_EQ(ParseTextAlign("justify"), -1);

  const std::pair<const char*, int> dialog_types[] = {
      {"Image", 3}, {"7", 7}, {"x", 0}, {" rc ", 2}, {"win32", 1}, {"", 0}, {"99999999999", 0}, {"-2", -2},
  };
  for (const auto& [text, type] : dialog_types) EXPECT_EQ(ParseDialogType(text), type) << text;
}

TEST(ApiArgs, ReplyBuilders) {
  std::string text;
  EXPECT_FALSE(Live2DReply("load", false, &text));
  EXPECT_EQ(text, "Live2D.load failed");
  EXPECT_TRUE(SteamReply("setStat", false, &text));
  EXPECT_EQ(text, "Steam.setStat failed");
}

TEST(ApiArgs, ShortestFloatText) {
  EXPECT_EQ(FormatFloatShortest(0.5f), "0.5");
  EXPECT_EQ(FormatFloatShortest(1.0f), "1");
  EXPECT_EQ(FormatFloatShortest(0.1f), "0.1");
  EXPECT_EQ(FormatFloatShortest(-2.25f), "-2.25");
  EXPECT_EQ(FormatFloatShortest(1e-10f), "1.00000001e-10");
}

}  // namespace
}  // namespace torvex
