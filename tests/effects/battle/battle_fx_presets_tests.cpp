// Battle effect preset blocks in macro text and the expansion of a preset
// into run lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/text/reading_settings.h"

namespace torvex::battle {
namespace {

std::string Lines(int count, const std::string& prefix) {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

TEST(BattleFxPresets, HeadersNamesAndLookup) {
  // This table is shared by the whole process, so it is cleared before and after the test. Presets
  // left by another test would change Names(), and ours would leak into later tests.
  BattleFxPresetTable& table = BattleFxPresetTable::Get();
  table.ClearForTesting();
  const std::string text =
      "[BattleFX Name=Hit]\r\n"
      "  quake 400 12  \r\n"
      "// comment\n"
      "; comment\n"
      "\n"
      "se_play hit1 // kept\n"
      "[battlefx name=inner]\n"
      "[EndBattleFX]\n"
      "[end_battlefx]\n"  // outside a block: ignored
      "[battlefx name=1st]\nline_a\n[end_battlefx]\n"
      "[battlefx name=a-b]\nline_b\n[end_battlefx]\n"
      "[battlefx]\nline_c\n[end_battlefx]\n"
      "[battlefx name=]\nline_d\n[end_battlefx]\n"
      "[battlefxfoo name=foo]\nline_e\n[end_battlefx]\n"
      "[battlefx\tname=tab]\nline_f\n[end_battlefx]\n"
      "[battlefx name=Slash always=1 power=2 label='big hit' Power=3 loose]\nx\n[endbattlefx]\n"
      "[battlefx name=open]\nnever closed\n";
  // Two blocks are stored, hit and slash. The inner header counts as an ordinary line because hit
  // is still open. The names 1st and a-b, the empty or absent names, battlefxfoo, the tab after
  // battlefx and the block that is never closed all store nothing.
  EXPECT_EQ(ReadBattleFxBlocks(table, text), 2);
  EXPECT_EQ(table.Names(), (std::vector<std::string>{"hit", "slash"}));

  // The lookup trims blanks and line ends and ignores case, so each of these spellings reaches the
  // preset stored as "hit".
  for (const char* name : {"HIT", " hit ", "\thit\r\n"}) {
    const BattleFxPreset* hit = FindBattleFxPreset(name);
    ASSERT_NE(hit, nullptr) << name;
    EXPECT_EQ(hit->lines, (std::vector<std::string>{"quake 400 12", "se_play hit1 // kept", "[battlefx name=inner]"}));
  }
  const BattleFxPreset* slash = FindBattleFxPreset("slash");
  ASSERT_NE(slash, nullptr);
  // Keys are lowercased, so Power=3 overwrites power=2. The word loose has no "=" and is dropped,
  // and name is kept apart from the attributes.
  EXPECT_EQ(slash->attributes, (std::map<std::string, std::string>{{"always", "1"}, {"power", "3"}, {"label", "big hit"}}));
  EXPECT_EQ(FindBattleFxPreset("open"), nullptr);
  EXPECT_EQ(FindBattleFxPreset("tab"), nullptr);

  // Oversized keys and values are dropped; a name of 49 bytes starts nothing.
  BattleFxPreset header;
  // The quote opened in w= is never closed, so its value runs to the end of the text and takes the
  // "]" with it. The dropped key and value do not stop the reading of the words after them.
  EXPECT_TRUE(ReadBattleFxHeader("[battlefx " + std::string(49, 'k') + "=1 v=" + std::string(257, 'x') +
                                     " name=ok w='open value ]",
                                 header));
  EXPECT_EQ(header.name, "ok");
  EXPECT_EQ(header.attributes, (std::map<std::string, std::string>{{"w", "open value ]"}}));
  BattleFxPreset long_name;
  // The refused header must leave the output preset without a name, which the next check confirms.
  EXPECT_FALSE(ReadBattleFxHeader("[battlefx name=" + std::string(49, 'n') + "]", long_name));
  EXPECT_TRUE(long_name.name.empty());
  table.ClearForTesting();
}

TEST(BattleFxPresets, LineAndTableCaps) {
  // A local table keeps this test apart from the shared one, so no clearing is needed.
  BattleFxPresetTable table;
  const std::string too_long(1025, 'a');
  const std::string just_fits(1024, 'b');
  ReadBattleFxBlocks(table, "[battlefx name=many]\n" + Lines(130, "line ") + "[end_battlefx]\n" +
                                "[battlefx name=wide]\n" + too_long + "\n" + just_fits + "\nnext\n[end_battlefx]\n");
  const BattleFxPreset* many = table.Find("many");
  ASSERT_NE(many, nullptr);
  ASSERT_EQ(many->lines.size(), 128u);
  EXPECT_EQ(many->lines.back(), "line 127");
  // A line over 1024 bytes is dropped whole, not cut short, and the lines after it are still read.
  EXPECT_EQ(table.Find("wide")->lines, (std::vector<std::string>{just_fits, "next"}));

  std::string blocks;
  // Counting from 2 to 255 gives 254 new names, which together with many and wide fill the table
  // to exactly 256.
  for (int i = 2; i < 256; ++i) blocks += "[battlefx name=p" + std::to_string(i) + "]\nold\n[end_battlefx]\n";
  EXPECT_EQ(ReadBattleFxBlocks(table, blocks), 254);
  ASSERT_EQ(table.Count(), 256u);
  // The 257th name is dropped; redefining a stored name replaces it whole.
  EXPECT_EQ(ReadBattleFxBlocks(table, "[battlefx name=extra]\nx\n[end_battlefx]\n"
                                      "[battlefx name=p7 power=2]\nnew\n[end_battlefx]\n"),
            1);
  // The 1 returned above counts the replacement of p7. Replacing needs no free entry, so it works
  // on a full table.
  EXPECT_EQ(table.Count(), 256u);
  EXPECT_EQ(table.Find("extra"), nullptr);
  EXPECT_EQ(table.Find("p7")->lines, (std::vector<std::string>{"new"}));
  EXPECT_EQ(table.Find("p7")->attributes.at("power"), "2");
}

// Expands a throwaway preset with the fixed seed 7 and writes "<skip>" for a skipped line, so that
// one comparison covers both the text and the skip flag of each line.
std::vector<std::string> Expand(const std::vector<std::string>& lines, const std::vector<std::string>& args = {},
                                std::map<std::string, std::string> attributes = {}) {
  BattleFxPreset preset{"t", std::move(attributes), lines};
  std::vector<std::string> out;
  for (const BattleFxRunLine& line : ExpandBattleFxPreset(preset, args, 7)) {
    out.push_back(line.skip ? "<skip>" : line.text);
  }
  return out;
}

TEST(BattleFxExpansion, BraceExpressions) {
  // The value of id is not a number: alone it comes back as text, but in id+1 it counts as 0. The
  // square of big leaves the range of a double and gives 0, whereas the finite 1e12 is clamped to
  // 1000000000.
  const BattleFxVariables vars{{"x", "640"}, {"power", "2"}, {"id", "hit1"}, {"big", "1e300"}};
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"10/4", "2.5"},         {"-(-3)", "3"},          {"2.0004", "2"},       {"0.0006", "0.001"},
      {"1e12", "1000000000"},  {"-1e12", "-1000000000"}, {"missing", "0"},     {"1/0", "0"},
      {"2*(3", "0"},           {"", "0"},               {"  ", "0"},           {"power*1.5", "3"},
      {"x/3", "213.333"},      {"-0.7", "-0.7"},        {"1.250", "1.25"},     {"id", "hit1"},
      {" ID ", "hit1"},        {"id+1", "1"},           {"2 3", "0"},          {"3 - - 2", "5"},
      {"0x10", "16"},          {"big*big", "0"},        {"+-+4", "-4"},        {"4*", "0"},
      {"(1+2)*3 \t", "9"},     {"x-", "0"},             {"$", "0"},            {"1/0*5+2", "2"},
  };
  // Results are rounded to three decimals and lose trailing zeros: 640/3 gives 213.333 and 0.0006
  // gives 0.001. A malformed text such as "4*" gives 0 as a whole, but a division by zero is 0
  // just for that step, so 1/0*5+2 is 0*5+2 = 2.
  for (const auto& c : cases) EXPECT_EQ(EvaluateBraceText(c.text, vars), c.expected) << c.text;

  const std::string sixteen = std::string(16, '(') + "1" + std::string(16, ')');
  const std::string seventeen = std::string(17, '(') + "1" + std::string(17, ')');
  // Sixteen open parentheses are the deepest nesting accepted; the seventeenth turns the whole
  // result into 0.
  EXPECT_EQ(EvaluateBraceText(sixteen, vars), "1");
  EXPECT_EQ(EvaluateBraceText(seventeen, vars), "0");
  EXPECT_EQ(EvaluateBraceText("(1)+(((((((((((((((2)))))))))))))))", vars), "3");  // depth falls again
}

TEST(BattleFxExpansion, VariablesConditionsAndBraces) {
  // Without arguments x and y are 640 and 360 and power is 1, so power*1.5 gives 1.5.
  EXPECT_EQ(Expand({"{x},{y}", "{power*1.5}"}), (std::vector<std::string>{"640,360", "1.5"}));
  // Words without a key fill x, y and power in that order, and the named id=hit1 decides {id}.
  EXPECT_EQ(Expand({"{x} {y} {power} {id}_a"}, {"100", "200", "3", "4", "id=hit1"}),
            (std::vector<std::string>{"100 200 3 hit1_a"}));
  // "=5" is positional, "9lives=1" and an oversized value are ignored.
  EXPECT_EQ(Expand({"{x} {9lives} {v}"}, {"=5", "9lives=1", "v=" + std::string(257, 'z')}),
            (std::vector<std::string>{"=5 0 0"}));
  // Header attributes give defaults; arguments win; quotes and control bytes go.
  EXPECT_EQ(Expand({"{power} {label}"}, {"label=a\"b\x01" "c"}, {{"power", "2"}, {"label", "x"}}),
            (std::vector<std::string>{"2 abc"}));

  // The settings object is shared, so both values are saved and put back. The settings are
  // percentages, 50 giving 0.5, and they win over arguments named flash and shake.
  ReadingSettings& settings = ReadingSettings::Instance();
  const auto saved_flash = settings.fxFlash, saved_shake = settings.fxShake;
  settings.fxFlash = 50;
  settings.fxShake = 100;
  EXPECT_EQ(Expand({"{flash} {shake}"}, {"flash=9", "shake=9"}), (std::vector<std::string>{"0.5 1"}));
  settings.fxFlash = saved_flash;
  settings.fxShake = saved_shake;

  // A brace text of 127 characters is still evaluated, and being blank it gives 0. With 128
  // characters it stays in the line as written, as does a brace that is never closed.
  const std::string far = "{" + std::string(128, ' ') + "}";
  EXPECT_EQ(Expand({"a{b", "{" + std::string(127, ' ') + "}", far, "{id}"}, {"id={x}"}),
            (std::vector<std::string>{"a{b", "0", far, "{x}"}));  // substitutions are not scanned again

  // "?name rest" yields the rest when the variable is on. A condition with nothing after it and an
  // empty line are skipped even then.
  const std::vector<std::string> conditional = {"?crit quake 500 20", "?crit", "?CRIT  shake  ", "?none x", ""};
  EXPECT_EQ(Expand(conditional), (std::vector<std::string>{"<skip>", "<skip>", "<skip>", "<skip>", "<skip>"}));
  for (const char* off : {"crit=0", "crit=false", "crit=off", "crit= "}) {
    EXPECT_EQ(Expand({"?crit quake 500 20"}, {off}), (std::vector<std::string>{"<skip>"})) << off;
  }
  // The variable name after "?" ignores case, but the off words do not: "false" is off while
  // "FALSE" counts as on.
  for (const char* on : {"crit=1", "crit=FALSE", "crit=yes"}) {
    EXPECT_EQ(Expand(conditional, {on}),
              (std::vector<std::string>{"quake 500 20", "<skip>", "shake", "<skip>", "<skip>"}))
        << on;
  }
}

TEST(BattleFxExpansion, RandomAndNumbers) {
  BattleFxPreset preset{"r", {}, {"{rand}"}};
  BattleFxVariables vars;
  // The fourth parameter hands back the variables that were used. The argument rand=5 must not
  // replace the generated number.
  ExpandBattleFxPreset(preset, {"rand=5"}, 0, &vars);
  // Seed 0 stands for 0x9E3779B9; one xorshift step of it.
  std::uint32_t s = 0x9E3779B9u;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  char expected[16];
  std::snprintf(expected, sizeof expected, "%.3f", static_cast<double>(s & 0xFFFFu) / 65535.0);
  EXPECT_EQ(vars.at("rand"), expected);
  // From seed 1 the left shift by 13 gives 0x2001, the right shift by 17 changes nothing, and the
  // left shift by 5 gives 0x42021.
  ExpandBattleFxPreset(preset, {}, 1, &vars);
  EXPECT_EQ(vars.at("rand"), "0.126");  // 0x42021: 0x2021 / 65535

  double v = 0;
  EXPECT_TRUE(ParseFxNumber(" -2.5e1\t", &v));
  EXPECT_EQ(v, -25.0);
  EXPECT_TRUE(ParseFxNumber("0x1p4", &v));
  EXPECT_EQ(v, 16.0);
  // The last text has 33 digits and is refused although its value lies within the range of a
  // double. 1e400 is refused because it does not.
  for (const char* bad : {"", "  ", "inf", "nan", "1e400", "12abc", "1 2", "123456789012345678901234567890123"}) {
    EXPECT_FALSE(ParseFxNumber(bad, &v)) << bad;
  }
  // The length of 10 counts the raw bytes. The quote, 0x7f, 0x1f and the tab go, while the three
  // UTF-8 bytes from 0x80 up stay.
  EXPECT_EQ(SanitizeFxArgValue(std::string("a\"b\x7f\x1f\tc\xe3\x81\x82", 10)), "abc\xe3\x81\x82");
}

}  // namespace
}  // namespace torvex::battle
