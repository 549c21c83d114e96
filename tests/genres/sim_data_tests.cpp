// The sim definition's defaults, the value readers, the data-file reader
// with its checks after reading, and the sample file read through storage.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/exe_folder.h"
#include "runtime/genres/sim/sim_data_file.h"
#include "runtime/genres/sim/sim_values.h"
#include "runtime/script/system_script_files.h"
#include "runtime/storage/pack_archive.h"
#include "genre_test_util.h"
#include "tools/pack_writer.h"

namespace torvex {
namespace {

constexpr const char* kMinimal = "[stat power]\n[command study]\n";

// Returns the message for the caller to compare. It uses EXPECT because gtest's ASSERT macros
// return without a value and so cannot stand in a function that returns one.
std::string SimParseError(const std::string& text) {
  SimData data;
  std::string error;
  EXPECT_FALSE(ParseSimDataText(data, text, error)) << text;
  return error;
}

// Counterpart of SimParseError for texts that must parse; the parser's own message is printed on
// failure, so the rule that refused the text is visible.
SimData SimParseOk(const std::string& text) {
  SimData data;
  std::string error;
  EXPECT_TRUE(ParseSimDataText(data, text, error)) << error;
  return data;
}

TEST(SimValues, IntRangeAndColor) {
  struct IntCase { const char* text; bool ok; std::int32_t value; };
  // The limit is plus or minus 1000000000, so 1000000001 fails although 32 bits could hold it, and
  // a longer number fails instead of wrapping. One literal is split before the 7 because a hex
  // escape would take that digit as its own.
  for (const IntCase& c : std::vector<IntCase>{
           {"12", true, 12}, {"+12", true, 12}, {"-0", true, 0}, {" \xE3\x80\x80" "7 ", true, 7},
           {"1000000000", true, 1000000000}, {"-1000000000", true, -1000000000},
           {"1000000001", false, 0}, {"99999999999999999999", false, 0}, {"1.5", false, 0},
           {"12a", false, 0}, {"", false, 0}, {"+ 5", false, 0}, {"0x10", false, 0}, {"+", false, 0}}) {
    // Compared on success alone, so these cases promise nothing about the value after a failed
    // read.
    std::int32_t value = -77;
    EXPECT_EQ(ParseSimInt(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  struct RangeCase { const char* text; bool ok; std::int32_t lo; std::int32_t hi; };
  // A single number gives equal ends, and reversed ends are put in order: "7~3" reads as 3 to 7.
  // Both sides of "~" must be present.
  for (const RangeCase& c : std::vector<RangeCase>{{"5", true, 5, 5}, {"7~3", true, 3, 7},
                                                   {"2 ~ 4", true, 2, 4}, {"-3~1", true, -3, 1},
                                                   {"~3", false, 0, 0}, {"3~", false, 0, 0}}) {
    SimRange range;
    EXPECT_EQ(ParseSimRange(c.text, range), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(range.lo, c.lo) << c.text;
    }
    if (c.ok) {
      EXPECT_EQ(range.hi, c.hi) << c.text;
    }
  }
  struct ColorCase { const char* text; bool ok; std::uint32_t argb; };
  // Six digits get full alpha; eight carry their own alpha first, so a leading 00 stays 00. The
  // "#" may be left out but not doubled.
  for (const ColorCase& c : std::vector<ColorCase>{{"FF7EB0", true, 0xFFFF7EB0u},
                                                   {"#ff7eb0", true, 0xFFFF7EB0u},
                                                   {"#00FF7EB0", true, 0x00FF7EB0u},
                                                   {"#FFF", false, 0}, {"#GG0000", false, 0},
                                                   {"##FF7EB0", false, 0}}) {
    std::uint32_t argb = 1;
    EXPECT_EQ(ParseSimColor(c.text, argb), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(argb, c.argb) << c.text;
    }
  }
}

TEST(SimValues, ListsEffectsAndSpotReactions) {
  std::vector<SimMonthWeek> dates;
  ASSERT_TRUE(ParseMonthWeekList("4/1, 4/3", dates));
  ASSERT_EQ(dates.size(), 2u);
  EXPECT_EQ(dates[1].month, 4);
  EXPECT_EQ(dates[1].week, 3);
  // The list is replaced, not extended: two dates become one, and the trailing comma adds none.
  ASSERT_TRUE(ParseMonthWeekList("4/1,", dates));
  EXPECT_EQ(dates.size(), 1u);
  // Text that holds separators and blanks alone is an error, not an empty list.
  for (const char* bad : {"4", "4/x", "", " , "}) EXPECT_FALSE(ParseMonthWeekList(bad, dates)) << bad;

  // Pieces that are empty after trimming are dropped, so neither the double comma nor the trailing
  // blank yields an entry.
  EXPECT_EQ(SplitTrimmed(" a,,b ,\xE3\x80\x80", ','), (std::vector<std::string>{"a", "b"}));

  std::vector<SimEffect> effects;
  std::string error;
  // The first sign is the operator and the number after it may have its own, so "power+-2" is '+'
  // with -2. The range of "study-1~3" stays 1 to 3, with the '-' kept apart in `op`.
  ASSERT_TRUE(ParseSimEffects("power+2, study-1~3, power+-2", effects, error));
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effects[1].target, "study");
  EXPECT_EQ(effects[1].op, '-');
  EXPECT_EQ(effects[1].lo, 1);
  EXPECT_EQ(effects[1].hi, 3);
  EXPECT_EQ(effects[2].lo, -2);
  struct Bad { const char* text; const char* error; };
  // The message quotes the piece that failed, trimmed, not the whole list. A missing target or
  // operator gives one wording, a bad number the other.
  for (const Bad& c : std::vector<Bad>{{"+2", "増減の書き方が正しくありません: +2"},
                                       {"power", "増減の書き方が正しくありません: power"},
                                       {"power+", "数の書き方が正しくありません: power+"},
                                       {"a+1, power+2~", "数の書き方が正しくありません: power+2~"}}) {
    EXPECT_FALSE(ParseSimEffects(c.text, effects, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }

  // A marker entry: the good "park+3" before the bad "x" must not reach the list either.
  std::vector<SimSpotReaction> spots{{"keep", 1, 1}};
  EXPECT_FALSE(ParseSpotReactions("park+3, x", spots, error));
  ASSERT_EQ(spots.size(), 1u);  // a failed read leaves the old list
  EXPECT_EQ(spots[0].spot, "keep");
  ASSERT_TRUE(ParseSpotReactions("park+3, cafe-1~2, mall=2", spots, error));
  ASSERT_EQ(spots.size(), 3u);
  // Unlike effects, spot reactions have no separate operator, so the sign is folded into the
  // range: "-1~2" becomes -2 to -1, with the ends swapped to keep lo below hi.
  EXPECT_EQ((std::vector<std::int32_t>{spots[0].lo, spots[0].hi, spots[1].lo, spots[1].hi,
                                       spots[2].lo, spots[2].hi}),
            (std::vector<std::int32_t>{3, 3, -2, -1, 2, 2}));
}

TEST(SimDataFile, MinimalFileKeepsDefaults) {
  // Empty text lacks a stat and a command; the stat is reported first.
  EXPECT_EQ(SimParseError(""), "[stat] が 1 つもありません");
  const SimData data = SimParseOk(kMinimal);
  EXPECT_EQ(data.weeks, 48);
  EXPECT_EQ(data.weeks_per_month, 4);
  EXPECT_EQ(data.months_per_year, 12);
  EXPECT_EQ(data.start_month, 4);
  EXPECT_EQ(data.start_year, 1);
  // A stat without a name line shows its id.
  EXPECT_EQ(data.stats[0].name, "power");
  EXPECT_EQ(data.stats[0].color, 0xff5fa8d3u);
  // The phone stays off until a [phone] heading appears; the next test turns it on with the bare
  // heading.
  EXPECT_FALSE(data.phone_enabled);
  EXPECT_EQ(data.phone_label, "*phone");
  EXPECT_FALSE(data.calendar_extended);
}

TEST(SimDataFile, ReadsSectionsKeysAndComments) {
  // One text for many reading rules: a byte order mark, both line endings, three comment marks,
  // headings and keys in any case, and a word after the id that is ignored. The character names
  // its spots before they are declared, which works because references are checked after the whole
  // text is read.
  const SimData data = SimParseOk(
      "\xEF\xBB\xBF[calendar]\r\nWeeks = 10 // ten weeks\n// comment\n# note\nweeks = 12\n"
      "[ui] ; x\nup_color = #ff7eb0\ntext_color = FF7EB0\ntitle =\n"
      "[Stat  Power  extra]\ninit = 500\nstress = 1\n[stat low]\nmin = 0\ninit = -5\n"
      "[command study]\neffect = Power+1, aff.nobody+1\n"
      "[character ann]\nspots = park-1~3, cafe=5\nheart_weekly = 1\nspot_default = 5~1\n"
      "[spot park]\n[spot cafe]\n"
      "[event fest]\nweek = 1, 2\nweek =\nweek = 2\ndate = 4/1\ndate = 5/2, 6/3\n"
      "[phone]\n");
  // A repeated key overwrites, so the later 12 replaces 10.
  EXPECT_EQ(data.weeks, 12);
  // This colour is kept as written text, while text_color is converted to a number.
  EXPECT_EQ(data.up_color, "#ff7eb0");
  EXPECT_EQ(data.text_color, 0xFFFF7EB0u);
  // An empty value is a value: the title becomes empty.
  EXPECT_EQ(data.title, "");
  ASSERT_EQ(data.stats.size(), 2u);
  EXPECT_EQ(data.stats[0].id, "Power");
  // The starting value is clamped to the stat's range: 500 falls to the default maximum of 100,
  // and -5 below rises to the minimum of 0.
  EXPECT_EQ(data.stats[0].init, 100);
  EXPECT_TRUE(data.stats[0].stress);
  EXPECT_EQ(data.stats[1].init, 0);
  const SimCharacter& ann = data.characters[0];
  // No heart value is written; heart_weekly alone is enough to give the character one, starting at
  // 0.
  EXPECT_TRUE(ann.has_heart);
  EXPECT_EQ(ann.heart, 0);
  EXPECT_EQ(ann.heart_max, 100);
  // The same sign folding as in ParseSpotReactions: "-1~3" is stored as -3 to -1.
  EXPECT_EQ(ann.spots[0].lo, -3);
  EXPECT_EQ(ann.spots[0].hi, -1);
  EXPECT_EQ(ann.spots[1].lo, 5);
  EXPECT_EQ(ann.spot_default.lo, 1);
  EXPECT_EQ(ann.spot_default.hi, 5);
  // `week` lines add up, unlike most repeated keys here: 1 and 2, nothing from the blank line,
  // then 2 again, kept as a duplicate.
  EXPECT_EQ(data.events[0].weeks, (std::vector<std::int32_t>{1, 2, 2}));
  // `date` lines replace instead, so 4/1 is gone and the last line's two dates remain.
  ASSERT_EQ(data.events[0].dates.size(), 2u);
  EXPECT_EQ(data.events[0].dates[0].month, 5);
  EXPECT_TRUE(data.phone_enabled);
  // Find functions count from 1 so that 0 can mean not found; "cafe" is the second spot. Ids match
  // by exact case, so "Ann" finds nothing.
  EXPECT_EQ(data.FindSpot("cafe"), 2);
  EXPECT_EQ(data.FindCharacter("ann"), 1);
  EXPECT_EQ(data.FindCharacter("Ann"), 0);
  // Lookup gives a pointer into the vector itself, not a position.
  EXPECT_EQ(data.LookupStat("low"), &data.stats[1]);
}

TEST(SimDataFile, ReadingErrorsNameTheLine) {
  const std::string base = kMinimal;
  struct Case { std::string text; std::string error; };
  // Reading stops at the first faulty line, counted from 1. The shape of a line is checked before
  // its place, so "weeks: 20" gets the "name = value" message although it also lacks a heading.
  // Messages quote headings and keys in lower case but ids and values as written. Ids of 33
  // characters are refused.
  for (const Case& c : std::vector<Case>{
           {"weeks: 20", "設定ファイル 1 行目: 「名前 = 値」の形で書いてください: weeks: 20"},
           {"weeks = 3", "設定ファイル 1 行目: 最初に [calendar] などの見出しを書いてください"},
           {"[calendar]\nweeks = 3\nturns = 4",
            "設定ファイル 3 行目: weeks と turns は同じ意味です。片方だけ書いてください"},
           {"[calendar\n", "設定ファイル 1 行目: 見出しの「]」がありません"},
           {"[]\n", "設定ファイル 1 行目: 知らない見出しです: []"},
           {"[Stats x]\n", "設定ファイル 1 行目: 知らない見出しです: [stats]"},
           {"[stat]\n", "設定ファイル 1 行目: ID は英数字と _ で書いてください: [stat ]"},
           {"[stat " + std::string(33, 'a') + "]",
            "設定ファイル 1 行目: ID は英数字と _ で書いてください: [stat " + std::string(33, 'a') + "]"},
           {"[stat \xC3\xA9]", "設定ファイル 1 行目: ID は英数字と _ で書いてください: [stat \xC3\xA9]"},
           {base + "[stat power]\n", "設定ファイル 3 行目: 同じ ID が 2 回あります: power"},
           {base + "[stat p]\nstress = yes", "設定ファイル 4 行目: 数を書いてください: stress = yes"},
           {base + "[stat p]\nmax =", "設定ファイル 4 行目: 数を書いてください: max = "},
           {base + "[stat p]\nColour = 1", "設定ファイル 4 行目: [stat] に無い項目です: colour"},
           {base + "[phone]\naff = x", "設定ファイル 4 行目: 数か幅（例 +2~4）を書いてください: aff = x"},
           {base + "[ui]\nup_color = FF7EB0", "設定ファイル 4 行目: 色は #RRGGBB で書いてください: FF7EB0"},
           {base + "[event e]\ndate =", "設定ファイル 4 行目: date は「月/週」を「,」で区切って書いてください: "},
           {base + "[calendar]\nperiods = ,", "設定ファイル 4 行目: periods は時間帯の名前を「,」で区切って 1〜12 個書いてください: ,"},
           {base + "[command c]\neffect = power+", "設定ファイル 4 行目: 数の書き方が正しくありません: power+"},
           {"[stat p]\nname = ok\nname = \xE3\x81", "設定ファイル 3 行目: UTF-8 として読めない文字があります"}}) {
    EXPECT_EQ(SimParseError(c.text), c.error) << c.text;
  }
  // A stat and a command may share an ID; a repeated key of a pair is fine.
  EXPECT_EQ(SimParseOk("[calendar]\nweeks = 3\nweeks = 5\n[stat a]\n[command a]").weeks, 5);
}

TEST(SimDataFile, ChecksAfterReading) {
  const std::string base = kMinimal;
  struct Case { std::string text; std::string error; };
  // These faults need the finished data: a limit that depends on another key, or a name that may
  // be declared further down. An effect target starting with "aff." is looked up among characters,
  // a bare one among stats.
  for (const Case& c : std::vector<Case>{
           {"[calendar]\nweeks = 5001\n" + base, "[calendar] weeks は 1〜5000 にしてください"},
           {"[calendar]\nstart_month = 13\n" + base, "[calendar] start_month が範囲外です"},
           {"[stat a]", "[command] が 1 つもありません"},
           {base + "[stat b]\nmax = 0", "[stat b] max は min より大きくしてください"},
           {base + "[character x]\nwalk = *w", "[character x] walk を書いたときは walk_chance（起きる確率 %）も書いてください"},
           {base + "[character x]\nwalk = *w\nwalk_chance = 101", "[character x] walk_chance は 0〜100 にしてください"},
           {base + "[character x]\nspots = park+1", "[character x] spots に無いデート先があります: park"},
           {base + "[event e]\ndate = 13/1", "[event e] date の月か週が暦の外です: 13/1"},
           {base + "[command c]\neffect = luck+1", "[command c] effect に無い能力があります: luck"},
           {base + "[date]\neffect = aff.nobody+1", "[date] effect に無い人物があります: aff.nobody"},
           {base + "[date]\neffect = luck+1", "[date] effect に無い能力があります: luck"},
           {base + "[calendar]\ndays_per_week = 7\nweekday_names = a,b,c,d,e",
            "[calendar] weekday_names の数が days_per_week と違います"},
           {base + "[calendar]\ntick = week", "[calendar] tick = week は days_per_week（曜日）を書いたときだけ使えます"}}) {
    EXPECT_EQ(SimParseError(c.text), c.error) << c.text;
  }
  std::string many = base;
  // kMinimal already has one stat, so ten more make 11, one past the limit.
  for (int i = 0; i < 10; ++i) many += "[stat s" + std::to_string(i) + "]\n";
  EXPECT_EQ(SimParseError(many), "[stat] は 10 個までです");

  // Seven weekday names without days_per_week set it to 7, which in turn allows the weekly tick.
  // The tick value is stored in lower case.
  const SimData week = SimParseOk(base + "[calendar]\nweekday_names = a,b,c,d,e,f,g\ntick = WEEK");
  EXPECT_EQ(week.days_per_week, 7);
  EXPECT_EQ(week.tick, "week");
  EXPECT_TRUE(week.calendar_extended);
  EXPECT_TRUE(SimParseOk(base + "[calendar]\nformula = v1").calendar_extended);
  // Targets starting with "var." need no declaration, so "var.x" passes beside the declared stat.
  EXPECT_TRUE(SimParseOk(base + "[date]\neffect = var.x+1, power-1").date_effects.size() == 2);
}

// The sample's data file read as the engine reads it, from a loose file and
// from a pack.
TEST(SimDataFile, SampleDemoParsesLooseAndPacked) {
  std::ifstream file(std::string(TORVEX_SAMPLE_SIM_DIR) + "/demo.txt", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::stringstream bytes;
  bytes << file.rdbuf();
  const testing::GenreGameFolder folder("sim-sample");
  ASSERT_FALSE(folder.dir.empty());
  const std::string& dir = folder.dir;

  // The loose pass must come first: the packed pass removes the file written by it, so that its
  // text can come from the pack alone.
  for (const bool packed : {false, true}) {
    const std::string loose = dir + "/script/sim/demo.txt";
    if (packed) {
      ASSERT_TRUE(RemoveFile(loose));
      ASSERT_TRUE(testing::WriteTestPack(dir + "/data1.taf", testing::TestPackOptions{},
                                         {testing::MakeEntry(u"script/sim/demo.txt", bytes.str(), true)}));
      ASSERT_EQ(PackArchive::Instance().Init(dir, u"", false), 1);
    } else {
      ASSERT_TRUE(CreateDirectoryTree(dir + "/script/sim"));
      ASSERT_TRUE(WriteWholeFile(loose, bytes.str()));
    }
    // The same path was just created or moved into the pack; without this, a remembered lookup
    // could answer for the earlier layout.
    InvalidatePathCache();
    std::string text;
    // Asked for without folder prefix or extension; the loader has to find script/sim/demo.txt by
    // itself.
    ASSERT_TRUE(LoadScriptFileText("sim/demo", text)) << packed;
    const SimData demo = SimParseOk(text);
    EXPECT_EQ(demo.weeks, 4) << packed;
    EXPECT_EQ(demo.stats.size(), 2u);
    EXPECT_EQ(demo.commands.size(), 2u);
    EXPECT_EQ(demo.characters.size(), 1u);
    EXPECT_EQ(demo.spots.size(), 1u);
    EXPECT_EQ(demo.endings.size(), 2u);
  }
}

// Texts that stress a UTF-8 decoder: overlong forms, surrogates, code points
// past U+10FFFF, lone and missing continuation bytes, bytes never used.
std::vector<std::string> SimUtf8StressLines() {
  std::vector<std::string> lines = {
      "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF",
      "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\x80", "\xBF\x80", "\xC3", "\xE3\x81",
      "\xF0\x9F\x98", "\xFE", "\xFF"};
  // Adds 128 lines, one per byte from 0x80 up. An ASCII letter follows, so neither a continuation
  // byte nor a lead byte can be part of a complete sequence.
  for (int b = 0x80; b <= 0xFF; ++b) lines.push_back(std::string(1, static_cast<char>(b)) + "a");
  return lines;
}

TEST(SimDataFile, HostileBytesFailWithALineNumber) {
  for (const std::string& bad : SimUtf8StressLines()) {
    // The bad bytes are tried as a value, as an id and as a bare line, since the parser handles
    // these differently.
    for (const std::string& place : {std::string("name = "), std::string("[stat "), std::string()}) {
      const std::string error = SimParseError("[stat p]\n[command c]\n" + place + bad + "\n");
      // rfind with position 0 tests for a prefix; the rest of the message may differ by place, but
      // the line must be 3.
      EXPECT_EQ(error.rfind("設定ファイル 3 行目: ", 0), 0u) << error;
    }
  }
  // A fixed seed repeats the same texts on each run. The raw output of mt19937 is set by the C++
  // standard, whereas distribution classes may differ between libraries.
  std::mt19937 random(221);
  for (int round = 0; round < 2000; ++round) {
    std::string text = "[stat p]\n";
    const int size = static_cast<int>(random() % 200);
    for (int i = 0; i < size; ++i) text += static_cast<char>(random() % 256);
    SimData data;
    std::string error;
    // Either outcome is accepted, since random bytes could form a valid text; a refusal must still
    // give a reason.
    if (!ParseSimDataText(data, text, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
  SimData data;
  std::string error;
  EXPECT_FALSE(ParseSimDataText(data, std::string(kSimDataMaxBytes + 1, '#'), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace torvex
