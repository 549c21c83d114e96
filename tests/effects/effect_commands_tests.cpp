#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/effects/effect_commands.h"
#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

struct FilterRun {
  bool ok = false;
  std::string text;
  int wait = -1;
};

FilterRun RunFilterWords(const std::string& name, std::vector<std::string> words, double now = 1000.0,
                         bool instant = false) {
  FilterRun r;
  r.ok = RunEffectCommand(name, words, &r.text, &r.wait, now, instant);
  return r;
}

class EffectFilterCommands : public ::testing::Test {
 protected:
  void SetUp() override { GetFilterState() = FilterSlotState{}; }
  void TearDown() override { GetFilterState() = FilterSlotState{}; }
};

TEST_F(EffectFilterCommands, RepliesAndErrors) {
  struct Case { std::vector<std::string> words; bool ok; std::string text; };
  const std::string targetError = "filter: target は scene・screen・bg・sprite[:番号]・chara[:番号]・cg・cutin[:番号] です";
  const Case cases[] = {
      {{}, true, "filter 1 target=scene blur=0.0 chroma=0.0 glitch=0.0 ms=0"},
      {{"1", "blur=100"}, true, "filter 1 target=scene blur=64.0 chroma=0.0 glitch=0.0 ms=0"},
      {{"2.9", "target=CUTIN:63", "glitch=5"}, true, "filter 2 target=cutin:63 blur=0.0 chroma=0.0 glitch=5.0 ms=0"},
      {{"3", "target=all", "ms=90000"}, true, "filter 3 target=screen blur=0.0 chroma=0.0 glitch=0.0 ms=90000"},
      {{"1", "blur=abc"}, false, "filter: blur は数で書きます"},
      {{"1", "dark="}, false, "filter: dark は数で書きます"},
      {{"5"}, false, "filter: 番号は 1〜4 です"},
      {{"all"}, false, "filter: 番号は 1〜4 です"},
      {{"two"}, false, "filter: 番号は 1〜4 です"},
      {{"1", "target=bg:2"}, false, targetError},
      {{"1", "target=cg:0"}, false, targetError},
      {{"1", "target=cutin:64"}, false, targetError},
      {{"1", "target=sprite:+1"}, false, targetError},
      {{"1", "preset=sunny"}, false, "filter: preset は flashback・dream・broken・old・mono・none です"},
      {{"1", "tint=yellow"}, false, "filter: tint は #RRGGBB で書きます"},
      {{"1", "tint_amount=x"}, false, "filter: tint_amount は % の数で書きます"},
      {{"1", "glow=#12"}, false, "filter: glow は #RRGGBB で書きます"},
      {{"1", "glow_size=?"}, false, "filter: glow_size は数で書きます"},
      {{"1", "glow_strength=?"}, false, "filter: glow_strength は % の数で書きます"},
      {{"1", "ms=inf"}, false, "filter: ms は数で書きます"},
      {{"1", "ms=1e400"}, false, "filter: ms は数で書きます"},
      {{"1", "ms=5", "time=nan"}, false, "filter: time は数で書きます"},
  };
  for (const Case& c : cases) {
    GetFilterState() = FilterSlotState{};
    const FilterRun r = RunFilterWords("filter", c.words);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.wait, 0);
    if (!c.ok) EXPECT_EQ(GetFilterState().changes, 0u) << c.text;
  }
  const struct { std::vector<std::string> words; bool ok; std::string text; } clears[] = {
      {{}, true, "filter_clear all"}, {{"ALL"}, true, "filter_clear all"}, {{"0"}, true, "filter_clear all"},
      {{"3"}, true, "filter_clear 3"}, {{"7"}, false, "filter_clear: 番号は 1〜4 か all です"},
      {{"1", "ms=x"}, false, "filter_clear: ms は数で書きます"},
  };
  for (const auto& c : clears) {
    const FilterRun r = RunFilterWords("filter_clear", c.words);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.text, c.text);
  }
  FilterRun other = RunFilterWords("cutin_zoom", {});
  EXPECT_FALSE(other.ok);
  EXPECT_TRUE(other.text.empty());
}

TEST_F(EffectFilterCommands, PresetsColoursAndKeptValues) {
  ASSERT_TRUE(RunFilterWords("filter", {"1", "preset=Glitch"}).ok);
  const FilterParams glitch = GetFilterParams(GetFilterState(), 1);
  ASSERT_TRUE(RunFilterWords("filter", {"1", "preset=broken"}).ok);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 1), glitch);
  EXPECT_EQ(glitch[5], 40.0f);
  EXPECT_EQ(glitch[7], 180.0f);

  ASSERT_TRUE(RunFilterWords("filter", {"1", "reset=1", "tint=#ff0000"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[17], 0.5f);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 1)[15], 0.0f);
  ASSERT_TRUE(RunFilterWords("filter", {"1", "reset=1", "tint=#ff0000", "tint_amount=20"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[17], 0.2f);
  ASSERT_TRUE(RunFilterWords("filter", {"1", "reset=1", "glow=white"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[22], 0.8f);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[21], 8.0f);

  ASSERT_TRUE(RunFilterWords("filter", {"2", "target=sprite:3", "blur=4", "ms=500"}).ok);
  ASSERT_TRUE(RunFilterWords("filter", {"2", "dark=30"}).ok);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 4.0f);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 2)[9], 0.3f);
  ASSERT_TRUE(RunFilterWords("filter", {"2", "target=sprite", "dark=30"}).ok);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 0.0f);
  // A refused command leaves the slot as it was.
  const auto before = GetFilterState().changes;
  EXPECT_FALSE(RunFilterWords("filter", {"2", "blur=9", "glow=nope"}).ok);
  EXPECT_EQ(GetFilterState().changes, before);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 0.0f);
}

TEST_F(EffectFilterCommands, DurationsWaitsAndInstantMode) {
  struct Case { std::vector<std::string> words; bool instant; int wait; float storedMs; };
  const Case cases[] = {
      {{"1", "ms=500", "time=1000", "wait=1"}, false, 1000, 1000.0f},
      {{"1", "ms=90000", "wait=1"}, false, 90000, 60000.0f},
      {{"1", "ms=800", "wait=no"}, false, 0, 800.0f},
      {{"1", "ms=800", "wait=0"}, false, 0, 800.0f},
      {{"1", "ms=800", "wait"}, false, 0, 800.0f},
      {{"1", "ms=800", "wait="}, false, 800, 800.0f},
      {{"1", "blur=4", "ms=800", "wait=1"}, true, 0, 0.0f},
  };
  for (const Case& c : cases) {
    GetFilterState() = FilterSlotState{};
    const FilterRun r = RunFilterWords("filter", c.words, 1000.0, c.instant);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.wait, c.wait) << r.text;
    EXPECT_EQ(GetFilterState().slots[0].fadeDurationMs, c.storedMs) << r.text;
  }
  EXPECT_EQ(EvaluateFilterParams(GetFilterState().slots[0], 1000.0)[0], 4.0f);

  GetFilterState() = FilterSlotState{};
  ASSERT_TRUE(RunFilterWords("filter", {"2", "dark=80"}, 0.0).ok);
  const FilterRun clear = RunFilterWords("filter_clear", {"2", "ms=400", "wait=1", "ease=linear"}, 100.0);
  EXPECT_EQ(clear.wait, 400);
  EXPECT_NEAR(EvaluateFilterParams(GetFilterState().slots[1], 300.0)[9], 0.4f, 1e-5f);
  FinishFiltersAndCutins(300.0);
  EXPECT_FALSE(GetFilterState().slots[1].enabled);
}

TEST(EffectCommandArgs, WordsOptionsAndReaders) {
  const CommandArgs a = ParseEffectCommandArgs({"Blur=3", "=3", "a=b=c", "", "wait", "EASE=EaseIn", "k="});
  ASSERT_EQ(a.keys, (std::vector<std::string>{"blur", "a", "ease", "k"}));
  EXPECT_EQ(a.values[1], "b=c");
  EXPECT_EQ(a.positional, (std::vector<std::string>{"=3", "wait"}));
  EXPECT_FALSE(a.ReadFlag("wait"));
  EXPECT_TRUE(a.ReadFlag("k"));
  EXPECT_EQ(a.ReadEase(3), 1u);
  const struct { const char* word; unsigned ease; } eases[] = {{"ease=smooth", 3}, {"ease=", 0}, {"ease=NONE", 0}, {"ease=out", 2}};
  for (const auto& e : eases) EXPECT_EQ(ParseEffectCommandArgs({e.word}).ReadEase(0), e.ease) << e.word;
  int slot = 7;
  EXPECT_TRUE(ParseEffectCommandArgs({}).ReadSlot(0, &slot, false));
  EXPECT_EQ(slot, 7);
  EXPECT_TRUE(ParseEffectCommandArgs({"2.9"}).ReadSlot(0, &slot, false));
  EXPECT_EQ(slot, 2);
  EXPECT_FALSE(ParseEffectCommandArgs({"all"}).ReadSlot(0, &slot, false));
  EXPECT_FALSE(ParseEffectCommandArgs({"two"}).ReadSlot(0, &slot, true));
}

TEST(EffectCommandArgs, ColourTextsAndIntLists) {
  const struct { const char* text; bool ok; std::uint32_t rgb; } colours[] = {
      {"#FFcc00", true, 0xFFCC00}, {"ffcc00", true, 0xFFCC00}, {"0xffcc00", true, 0xFFCC00},
      {"WHITE", true, 0xFFFFFF}, {"black", true, 0}, {"#fc0", false, 0}, {"yellow", false, 0},
      {"#ffcc0g", false, 0}, {"0x", false, 0}};
  for (const auto& c : colours) {
    std::uint32_t rgb = 0x123456;
    EXPECT_EQ(ParseColorText(c.text, &rgb), c.ok) << c.text;
    EXPECT_EQ(rgb, c.ok ? c.rgb : 0x123456u) << c.text;
  }
  std::vector<int> items;
  EXPECT_EQ(ParseIntList("10,20,30,40,50", 4, &items), 4);
  EXPECT_EQ(items, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(ParseIntList("-7.9,3", 4, &items), 2);
  EXPECT_EQ(items, (std::vector<int>{-7, 3}));
  for (const auto& [text, n] : std::vector<std::pair<const char*, int>>{{"10,,20", 4}, {"10,200000", 2}, {"10,", 4}, {"x", 1}}) {
    EXPECT_EQ(ParseIntList(text, n, &items), -1) << text;
  }
}

}  // namespace
}  // namespace torvex
