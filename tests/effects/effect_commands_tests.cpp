/*
 * Runs the filter and cut-in text commands and checks the reply, the wait time and the state they
 * leave behind. RunEffectWords passes a command name and its words to RunEffectCommand, together
 * with a time in milliseconds and the instant flag. The results are then read from the shared
 * filter and cut-in states, either as stored fields or as the look computed for a given time.
 * Because that state outlives a test, the two fixtures reset it before and after each one. The
 * argument, colour and number list readers are also tested directly, without any shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/effects/effect_commands.h"
#include "runtime/render/cutin_composition.h"
#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

// The wait starts at -1, a value no test expects, so a command that failed to write it would be
// noticed.
struct EffectRun {
  bool ok = false;
  std::string text;
  int wait = -1;
};

// Without an explicit time the command runs at 1000 ms, so an effect that lasts 200 ms is over at
// 1200.
EffectRun RunEffectWords(const std::string& name, const std::vector<std::string>& words, double now = 1000.0,
                         bool instant = false) {
  EffectRun r;
  r.ok = RunEffectCommand(name, words, &r.text, &r.wait, now, instant);
  return r;
}

class EffectFilterCommands : public ::testing::Test {
 protected:
  // Assigning a fresh state also sets the change counter back to 0, which the refusal checks rely
  // on.
  void SetUp() override { GetFilterState() = FilterSlotState{}; }
  void TearDown() override { GetFilterState() = FilterSlotState{}; }
};

TEST_F(EffectFilterCommands, RepliesAndErrors) {
  struct Case { std::vector<std::string> words; bool ok; std::string text; };
  const std::string targetError = "filter: target は scene・screen・bg・sprite[:番号]・chara[:番号]・cg・cutin[:番号] です";
  // The accepted cases show the defaults and limits: no slot number means slot 1, 2.9 is cut to 2,
  // blur stops at 64 and target=all is reported as screen. Cut-in targets go up to 63. The reply
  // repeats ms=90000 as written, although the stored fade is shorter.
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
    const EffectRun r = RunEffectWords("filter", c.words);
    EXPECT_EQ(r.ok, c.ok) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.wait, 0);
    // A counter of 0 shows that the refusal came before anything was written to the state.
    if (!c.ok) EXPECT_EQ(GetFilterState().changes, 0u) << c.text;
  }
  // No word, "all" in any letter case and 0 each clear every slot.
  const struct { std::vector<std::string> words; bool ok; std::string text; } clears[] = {
      {{}, true, "filter_clear all"}, {{"ALL"}, true, "filter_clear all"}, {{"0"}, true, "filter_clear all"},
      {{"3"}, true, "filter_clear 3"}, {{"7"}, false, "filter_clear: 番号は 1〜4 か all です"},
      {{"1", "ms=x"}, false, "filter_clear: ms は数で書きます"},
  };
  for (const auto& c : clears) {
    const EffectRun r = RunEffectWords("filter_clear", c.words);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.text, c.text);
  }
  // A name that this function does not handle gives false with an empty text, which a caller can
  // tell apart from a refused command with its error message.
  EffectRun other = RunEffectWords("cutin_zoom", {});
  EXPECT_FALSE(other.ok);
  EXPECT_TRUE(other.text.empty());
}

TEST_F(EffectFilterCommands, PresetsColoursAndKeptValues) {
  ASSERT_TRUE(RunEffectWords("filter", {"1", "preset=Glitch"}).ok);
  const FilterParams glitch = GetFilterParams(GetFilterState(), 1);
  ASSERT_TRUE(RunEffectWords("filter", {"1", "preset=broken"}).ok);
  // Glitch and broken must give the same parameters. Equality alone would also hold if neither
  // changed anything, so two of the values are checked as numbers as well.
  EXPECT_EQ(GetFilterParams(GetFilterState(), 1), glitch);
  EXPECT_EQ(glitch[5], 40.0f);
  EXPECT_EQ(glitch[7], 180.0f);

  // reset=1 drops what earlier commands left in the slot. A tint without tint_amount gets the
  // strength 0.5, while tint_amount=20 is a percentage and is stored as 0.2.
  ASSERT_TRUE(RunEffectWords("filter", {"1", "reset=1", "tint=#ff0000"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[17], 0.5f);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 1)[15], 0.0f);
  ASSERT_TRUE(RunEffectWords("filter", {"1", "reset=1", "tint=#ff0000", "tint_amount=20"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[17], 0.2f);
  // Giving just a colour for the glow fills in the strength 0.8 and the size 8.
  ASSERT_TRUE(RunEffectWords("filter", {"1", "reset=1", "glow=white"}).ok);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[22], 0.8f);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 1)[21], 8.0f);

  ASSERT_TRUE(RunEffectWords("filter", {"2", "target=sprite:3", "blur=4", "ms=500"}).ok);
  // With no target named, the slot keeps its earlier values, so blur stays at 4 while dark is
  // added. Naming sprite after sprite:3 is a change of target and starts from neutral values,
  // which puts blur back to 0.
  ASSERT_TRUE(RunEffectWords("filter", {"2", "dark=30"}).ok);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 4.0f);
  EXPECT_FLOAT_EQ(GetFilterParams(GetFilterState(), 2)[9], 0.3f);
  ASSERT_TRUE(RunEffectWords("filter", {"2", "target=sprite", "dark=30"}).ok);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 0.0f);
  // A refused command leaves the slot as it was.
  const auto before = GetFilterState().changes;
  // blur=9 is valid and comes first, but the bad glow refuses the whole command, so blur must
  // still read 0 afterwards.
  EXPECT_FALSE(RunEffectWords("filter", {"2", "blur=9", "glow=nope"}).ok);
  EXPECT_EQ(GetFilterState().changes, before);
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 0.0f);
}

TEST_F(EffectFilterCommands, DurationsWaitsAndInstantMode) {
  struct Case { std::vector<std::string> words; bool instant; int wait; float storedMs; };
  // time wins over ms when both are given. The stored fade is capped at 60000 ms while the
  // returned wait stays at 90000. "wait=" with nothing after it switches waiting on, whereas the
  // bare word wait does not.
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
    const EffectRun r = RunEffectWords("filter", c.words, 1000.0, c.instant);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.wait, c.wait) << r.text;
    EXPECT_EQ(GetFilterState().slots[0].fadeDurationMs, c.storedMs) << r.text;
  }
  // The state of the last case is still in place here: in instant mode blur has its full value at
  // the very time of the command.
  EXPECT_EQ(EvaluateFilterParams(GetFilterState().slots[0], 1000.0)[0], 4.0f);

  GetFilterState() = FilterSlotState{};
  ASSERT_TRUE(RunEffectWords("filter", {"2", "dark=80"}, 0.0).ok);
  // The clear starts at 100 ms and lasts 400, so at 300 ms it is halfway and the linear fade has
  // brought dark from 0.8 to 0.4.
  const EffectRun clear = RunEffectWords("filter_clear", {"2", "ms=400", "wait=1", "ease=linear"}, 100.0);
  EXPECT_EQ(clear.wait, 400);
  EXPECT_NEAR(EvaluateFilterParams(GetFilterState().slots[1], 300.0)[9], 0.4f, 1e-5f);
  // Finishing at 300 ms cuts off the remaining 200 ms of the fade and leaves the slot disabled.
  FinishFiltersAndCutins(300.0);
  EXPECT_FALSE(GetFilterState().slots[1].enabled);
}

TEST(EffectCommandArgs, WordsOptionsAndReaders) {
  // A word is split at its first "=", so a=b=c gives the value b=c. "=3" has an empty key and
  // counts as positional, and the empty word vanishes. Keys are lowercased.
  const CommandArgs a = ParseEffectCommandArgs({"Blur=3", "=3", "a=b=c", "", "wait", "EASE=EaseIn", "k="});
  ASSERT_EQ(a.keys, (std::vector<std::string>{"blur", "a", "ease", "k"}));
  EXPECT_EQ(a.values[1], "b=c");
  EXPECT_EQ(a.positional, (std::vector<std::string>{"=3", "wait"}));
  // A flag needs its "=": the bare word wait is merely positional, while "k=" with an empty value
  // reads as on.
  EXPECT_FALSE(a.ReadFlag("wait"));
  EXPECT_TRUE(a.ReadFlag("k"));
  EXPECT_EQ(a.ReadEase(3), 1u);
  const struct { const char* word; unsigned ease; } eases[] = {{"ease=smooth", 3}, {"ease=", 0}, {"ease=NONE", 0}, {"ease=out", 2}};
  for (const auto& e : eases) EXPECT_EQ(ParseEffectCommandArgs({e.word}).ReadEase(0), e.ease) << e.word;
  // With no positional word the call succeeds and leaves the 7 alone, which lets a caller set its
  // default slot beforehand.
  int slot = 7;
  EXPECT_TRUE(ParseEffectCommandArgs({}).ReadSlot(0, &slot, false));
  EXPECT_EQ(slot, 7);
  EXPECT_TRUE(ParseEffectCommandArgs({"2.9"}).ReadSlot(0, &slot, false));
  EXPECT_EQ(slot, 2);
  // With the last argument false the word all is refused. The word two is refused even when that
  // argument is true.
  EXPECT_FALSE(ParseEffectCommandArgs({"all"}).ReadSlot(0, &slot, false));
  EXPECT_FALSE(ParseEffectCommandArgs({"two"}).ReadSlot(0, &slot, true));
}

TEST(EffectCommandArgs, ColourTextsAndIntLists) {
  // Exactly six hex digits are needed, with "#", "0x" or nothing in front. Of the colour words
  // listed, white and black are known and yellow is not.
  const struct { const char* text; bool ok; std::uint32_t rgb; } colours[] = {
      {"#FFcc00", true, 0xFFCC00}, {"ffcc00", true, 0xFFCC00}, {"0xffcc00", true, 0xFFCC00},
      {"WHITE", true, 0xFFFFFF}, {"black", true, 0}, {"#fc0", false, 0}, {"yellow", false, 0},
      {"#ffcc0g", false, 0}, {"0x", false, 0}};
  for (const auto& c : colours) {
    // The value set beforehand shows that a failed parse leaves the output untouched.
    std::uint32_t rgb = 0x123456;
    EXPECT_EQ(ParseColorText(c.text, &rgb), c.ok) << c.text;
    EXPECT_EQ(rgb, c.ok ? c.rgb : 0x123456u) << c.text;
  }
  std::vector<int> items;
  // The second argument limits the number of items: the fifth number is ignored and the result is
  // still 4. Fractions are cut towards zero, so -7.9 becomes -7.
  EXPECT_EQ(ParseIntList("10,20,30,40,50", 4, &items), 4);
  EXPECT_EQ(items, (std::vector<int>{10, 20, 30, 40}));
  EXPECT_EQ(ParseIntList("-7.9,3", 4, &items), 2);
  EXPECT_EQ(items, (std::vector<int>{-7, 3}));
  // An empty item, a number as large as 200000 or a word makes the whole list fail with -1, even
  // if the items before it were good.
  for (const auto& [text, n] : std::vector<std::pair<const char*, int>>{{"10,,20", 4}, {"10,200000", 2}, {"10,", 4}, {"x", 1}}) {
    EXPECT_EQ(ParseIntList(text, n, &items), -1) << text;
  }
}

class EffectCutinCommands : public ::testing::Test {
 protected:
  void SetUp() override { GetCutInState() = CutInState{}; }
  void TearDown() override { GetCutInState() = CutInState{}; }
  // Commands number their slots from 1 and the array starts at 0, so n must be at least 1. The
  // reference points into the live state and shows whatever the latest command left there.
  static const CutInSlot& Slot(int n) { return GetCutInState().slots[static_cast<std::size_t>(n - 1)]; }
  static const CutInSplitEntry& Line(int n) { return GetCutInState().splits[static_cast<std::size_t>(n - 1)]; }
};

TEST_F(EffectCutinCommands, RepliesAndRefusals) {
  const std::string nameError = "cutin: 絵の名前が書いていないか、使えない名前です";
  struct Case { std::string name; std::vector<std::string> words; bool ok; std::string text; };
  // A file name alone is read as the slot number and refused, while image=face.png leaves the
  // number free to default to 1. Names that start with a slash or a drive letter, or that climb
  // with "..", are refused.
  const Case cases[] = {
      {"cutin", {"2", "face.png"}, true, "cutin 2 face.png"},
      {"cutin", {"image=face.png"}, true, "cutin 1 face.png"},
      {"cutin", {"face.png"}, false, "cutin: 番号は 1〜8 です"},
      {"cutin", {"9", "face.png"}, false, "cutin: 番号は 1〜8 です"},
      {"cutin", {"1"}, false, nameError},
      {"cutin", {"1", "../x.png"}, false, nameError},
      {"cutin", {"1", "C:\\x.png"}, false, nameError},
      {"cutin", {"1", "/x.png"}, false, nameError},
      {"cutin", {"1", "a.png", "pos=100,50,400"}, false, "cutin: pos=x,y か pos=x,y,幅,高さ で書きます"},
      {"cutin", {"1", "a.png", "crop=1,2,3"}, false, "cutin: crop=x,y,幅,高さ で書きます"},
      {"cutin", {"1", "a.png", "border=pink"}, false, "cutin: border=#RRGGBB で書きます"},
      {"cutin", {"1", "a.png", "in=sideways"}, false,
       "cutin: in は none・fade・slide_left・slide_right・slide_up・slide_down です"},
      {"cutin", {"1", "a.png", "out="}, false,
       "cutin: out は none・fade・slide_left・slide_right・slide_up・slide_down です"},
      {"cutin", {"1", "a.png", "zoom=abc"}, false, "cutin: zoom は % の数で書きます"},
      {"cutin", {"1", "a.png", "back=grey"}, false, "cutin: back=#RRGGBB で書きます"},
      {"cutin", {"1", "a.png", "pan=1"}, false, "cutin: pan=x,y で書きます"},
      {"cutin", {"1", "a.png", "drift=1,2,3"}, false, "cutin: drift=dx,dy,倍率%,ms で書きます"},
      {"cutin_clear", {}, true, "cutin_clear all"},
      {"cutin_clear", {"3", "out=none"}, true, "cutin_clear 3"},
      {"cutin_clear", {"9"}, false, "cutin_clear: 番号は 1〜8 か all です"},
      {"cutin_clear", {"1", "out=x"}, false,
       "cutin_clear: out は none・fade・slide_left・slide_right・slide_up・slide_down です"},
      {"cutin_clear", {"1", "ms=soon"}, false, "cutin_clear: ms は数で書きます"},
  };
  for (const Case& c : cases) {
    GetCutInState() = CutInState{};
    // Slot 4 is filled first, so that a refused command can be seen to leave an unrelated cut-in
    // alone. The copy taken afterwards holds the counter and the state to compare with.
    RunEffectWords("cutin", {"4", "keep.png"});
    const CutInState before = GetCutInState();
    const EffectRun r = RunEffectWords(c.name, c.words);
    EXPECT_EQ(r.ok, c.ok) << c.name << " " << c.text;
    EXPECT_EQ(r.text, c.text);
    if (!c.ok) {
      EXPECT_EQ(GetCutInState().changes, before.changes) << c.text;
      EXPECT_TRUE(Slot(4).active);
      EXPECT_EQ(Slot(4).state, before.slots[3].state);
    }
  }
}

TEST_F(EffectCutinCommands, OptionsReachTheSlot) {
  ASSERT_TRUE(RunEffectWords("cutin", {"2", "face.png"}).ok);
  // These are the defaults of a plain cut-in: entry kind 1, 300 ms and ease 2, with state 0 while
  // it is still entering.
  EXPECT_EQ(Slot(2).state, 0);
  EXPECT_EQ(Slot(2).in_kind, 1);
  EXPECT_EQ(Slot(2).in_ms, 300);
  EXPECT_EQ(Slot(2).ease, 2);

  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "border=red"}).ok);
  // A border colour alone gives the width 4. A given width wins, even 0, and is capped at 32.
  EXPECT_EQ(Slot(1).border_w, 4);
  EXPECT_EQ(Slot(1).border_color, 0xFF0000u);
  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "border=red", "border_w=10"}).ok);
  EXPECT_EQ(Slot(1).border_w, 10);
  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "border=red", "border_w=1e30"}).ok);
  EXPECT_EQ(Slot(1).border_w, 32);
  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "border=#ffffff", "border_w=0"}).ok);
  EXPECT_EQ(Slot(1).border_w, 0);

  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "pos=0,0,640,360", "w=320", "opacity=150", "z=-2000"}).ok);
  // w=320 replaces the width from pos, while the height of 360 stays. Opacity is capped at 100 and
  // z is held at -1000.
  EXPECT_EQ(Slot(1).pos_w, 320);
  EXPECT_EQ(Slot(1).pos_h, 360);
  EXPECT_EQ(Slot(1).opacity, 100);
  EXPECT_EQ(Slot(1).z, -1000);

  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "in=left", "ms=200", "out_ms=50", "zoom=150", "back=none"}).ok);
  EXPECT_EQ(Slot(1).in_kind, 2);
  // ms sets the length of the entry and out_ms that of the exit, each on its own. Zoom is written
  // in percent and stored as a factor, so 150 becomes 1.5.
  EXPECT_EQ(Slot(1).in_ms, 200);
  EXPECT_EQ(Slot(1).out_ms, 50);
  EXPECT_FLOAT_EQ(Slot(1).zoom, 1.5f);
  EXPECT_FALSE(Slot(1).background);
  // Entering from the left: 120 px left of its place at the start.
  EXPECT_NEAR(ComputeCutinState(1, 1000.0).offsetX, -120.0f, 1e-4);
  EXPECT_NEAR(ComputeCutinState(1, 1200.0).offsetX, 0.0f, 1e-4);
}

TEST_F(EffectCutinCommands, WaitsCoverDelayAndEveryMovingCutin) {
  const EffectRun delayed = RunEffectWords("cutin", {"1", "a.png", "delay=500", "wait=1"});
  // The wait is the delay of 500 plus the default entry of 300.
  EXPECT_EQ(delayed.wait, 800);
  EXPECT_EQ(RunEffectWords("cutin", {"2", "b.png", "in=none", "wait"}).wait, 0);
  // Cut-in 2 has no entry of its own to wait for. The 800 ms come from cut-in 1, which is still in
  // its delay at the same time of 1000. The line before gives 0 because its bare word wait is no
  // flag.
  EXPECT_EQ(RunEffectWords("cutin", {"2", "b.png", "in=none", "wait="}).wait, 800);
  // Instant mode: this cut-in shows at once, the wait covers the other one.
  const EffectRun instant = RunEffectWords("cutin", {"3", "c.png", "delay=500", "wait=1"}, 1000.0, true);
  EXPECT_EQ(instant.wait, 800);
  EXPECT_EQ(Slot(3).state, 1);
  EXPECT_FLOAT_EQ(ComputeCutinState(3, 1000.0).opacity, 1.0f);
  // An instant clear has nothing left to wait for and removes even the cut-in that had not
  // appeared yet.
  EXPECT_EQ(RunEffectWords("cutin_clear", {"all", "wait=1"}, 1000.0, true).wait, 0);
  EXPECT_FALSE(Slot(1).active);
}

TEST_F(EffectCutinCommands, DriftAndItsInstantForm) {
  // The four numbers of drift are the shift in x and y, the zoom in percent and the length, so at
  // 3000 ms the picture has moved by 40 and grown to 1.2.
  ASSERT_TRUE(RunEffectWords("cutin", {"1", "a.png", "drift=40,0,120,3000"}, 0.0).ok);
  const CutinLook end = ComputeCutinState(1, 3000.0);
  EXPECT_NEAR(end.panX, 40.0f, 1e-4);
  EXPECT_NEAR(end.zoom, 1.2f, 1e-5);
  // Instant mode puts the end of the drift in place at once. The two zooms multiply: 200% times
  // 120% gives 2.4.
  ASSERT_TRUE(RunEffectWords("cutin", {"2", "a.png", "drift=40,0,120,3000", "zoom=200"}, 0.0, true).ok);
  const CutinLook now = ComputeCutinState(2, 0.0);
  EXPECT_NEAR(now.panX, 40.0f, 1e-4);
  EXPECT_NEAR(now.zoom, 2.4f, 1e-5);
  EXPECT_FLOAT_EQ(now.opacity, 1.0f);
}

TEST_F(EffectCutinCommands, ClearKeepsOrReplacesTheOutSettings) {
  RunEffectWords("cutin", {"1", "a.png", "in=none", "out=left", "out_ms=200"});
  RunEffectWords("cutin", {"2", "b.png", "in=none"});
  RunEffectWords("cutin", {"3", "c.png", "in=none"});
  // out=none on the clear leaves nothing to play, so the slot is free at once instead of passing
  // through the leaving state.
  ASSERT_TRUE(RunEffectWords("cutin_clear", {"3", "out=none"}, 2000.0).ok);
  EXPECT_FALSE(Slot(3).active);
  // Cut-in 1 keeps its own exit to the left with 200 ms, and cut-in 2 has the default of 300. The
  // negative ms does not shorten it, and the wait is the longer of the two exits.
  const EffectRun all = RunEffectWords("cutin_clear", {"wait=1", "ms=-5"}, 2000.0);
  EXPECT_EQ(all.wait, 300);
  EXPECT_EQ(Slot(1).out_kind, 2);
  EXPECT_EQ(Slot(1).state, 2);
  EXPECT_EQ(Slot(2).out_ms, 300);
  ASSERT_TRUE(RunEffectWords("cutin_clear", {"2", "ms=20000"}, 2000.0).ok);
  // An exit time given with the clear replaces the slot's own and is capped at 10000 ms.
  EXPECT_EQ(Slot(2).out_ms, 10000);
}

TEST_F(EffectCutinCommands, SplitGeometryLinesAndRefusals) {
  const EffectRun r = RunEffectWords("cutin_split", {"1", "a.png", "b.png"}, 0.0);
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "cutin_split 1 2 枚");
  EXPECT_EQ(Slot(1).pos_x, 0);
  // The divider crosses the middle of the 1280 wide screen at 640 and leans by 12 degrees, which
  // moves its ends by about 76.5 px. The left box must reach 716.5, rounded up to 717, and the
  // right box starts at 563.5, rounded down to 563. The boxes overlap, and the clip edge cuts each
  // panel along the divider.
  EXPECT_EQ(Slot(1).pos_x + Slot(1).pos_w, 717);
  EXPECT_EQ(Slot(2).pos_x, 563);
  EXPECT_EQ(Slot(2).pos_x + Slot(2).pos_w, 1280);
  EXPECT_EQ(Slot(1).pos_h, 720);
  EXPECT_TRUE(Slot(1).flag_a);
  EXPECT_EQ(Slot(1).clip_count, 1);
  EXPECT_EQ(Slot(2).clip_count, 1);
  EXPECT_EQ(Slot(1).in_kind, 6);
  EXPECT_EQ(Slot(1).in_ms, 400);
  // L is half the sideways run of the divider: the tangent of the angle times half the height of
  // 720.
  const double L = std::tan(12.0 * 3.14159265358979323846 / 180.0) * 360.0;
  const CutInSplitEntry& line = Line(1);
  EXPECT_TRUE(line.active);
  // Two panels share one divider, so the second line stays unused.
  EXPECT_FALSE(Line(2).active);
  EXPECT_EQ(line.color, 0u);
  EXPECT_FLOAT_EQ(line.width, 12.0f);
  EXPECT_EQ(line.line_ms, 250);
  EXPECT_NEAR(line.x0, 640.0 + L, 1e-3);
  EXPECT_NEAR(line.x1, 640.0 - L, 1e-3);
  EXPECT_NEAR(line.y1, 720.0, 1e-3);
  // The left panel keeps the left of the divider: the edge runs top to bottom.
  EXPECT_NEAR(Slot(1).clips[0].x0, 640.0 + L, 1e-3);
  EXPECT_NEAR(Slot(1).clips[0].y0, 0.0, 1e-3);
  // The panels start away from their place, along the divider.
  EXPECT_LT(Slot(1).extra_a, 0.0f);
  EXPECT_GT(Slot(2).extra_a, 0.0f);
  EXPECT_EQ(r.wait, 0);
  // The wait covers the 400 ms entry of the panels.
  EXPECT_EQ(RunEffectWords("cutin_split", {"1", "a.png", "b.png", "wait=1"}, 0.0).wait, 400);

  struct Case { std::vector<std::string> words; std::string text; };
  // Three pictures starting at slot 7 would need slot 9, since 7 + 3 - 1 = 9. The area needs four
  // numbers and a width above 0.
  const Case refusals[] = {
      {{"7", "a.png", "b.png", "c.png"}, "cutin_split: 番号 + 枚数 - 1 が 8 を超えます"},
      {{"1", "a.png"}, "cutin_split: 絵を 2 枚か 3 枚書きます"},
      {{"0", "a.png", "b.png"}, "cutin_split: 番号は 1〜8 です"},
      {{"1", "a.png", "../b.png"}, "cutin_split: 使えない絵の名前です"},
      {{"1", "a.png", "b.png", "line=#ffffff,abc"}, "cutin_split: line=#色,太さ で書きます"},
      {{"1", "a.png", "b.png", "line=blue"}, "cutin_split: line の色は #RRGGBB で書きます"},
      {{"1", "a.png", "b.png", "area=0,0,0,720"}, "cutin_split: area の大きさが使えません"},
      {{"1", "a.png", "b.png", "area=0,0,720"}, "cutin_split: area=x,y,幅,高さ で書きます"},
      {{"1", "a.png", "b.png", "angle=steep"}, "cutin_split: angle は度の数で書きます"},
      {{"1", "a.png", "b.png", "in=wipe"}, "cutin_split: in は slide・line・fade・none です"},
      {{"1", "a.png", "b.png", "out=wipe"}, "cutin_split: out は none・fade・slide などです"},
  };
  for (const Case& c : refusals) {
    GetCutInState() = CutInState{};
    const EffectRun f = RunEffectWords("cutin_split", c.words);
    EXPECT_FALSE(f.ok) << c.text;
    EXPECT_EQ(f.text, c.text);
    // These mistakes are found before the first panel is placed, so the state has not changed at
    // all.
    EXPECT_EQ(GetCutInState().changes, 0u) << c.text;
  }
}

TEST_F(EffectCutinCommands, SplitOptions) {
  ASSERT_TRUE(RunEffectWords("cutin_split", {"7", "a.png", "b.png", "angle=90", "in=line", "zoom=120", "zoom2=150"}).ok);
  // An angle of 90 is limited to 60 degrees. The tangent of 90 degrees would send the ends of the
  // divider off to infinity.
  const double L = std::tan(60.0 * 3.14159265358979323846 / 180.0) * 360.0;
  EXPECT_NEAR(Line(7).x0, 640.0 + L, 1e-2);
  // With in=line the panels wait 250 ms, the time the line takes to be drawn.
  EXPECT_EQ(Slot(7).delay, 250);
  EXPECT_FLOAT_EQ(Slot(7).zoom, 1.2f);
  // zoom applies to both panels, and zoom2 replaces it for the second one.
  EXPECT_FLOAT_EQ(Slot(8).zoom, 1.5f);

  GetCutInState() = CutInState{};
  ASSERT_TRUE(RunEffectWords("cutin_split", {"1", "a.png", "b.png", "c.png", "d.png", "angle=0", "line=none", "area=0,0,1200,720"}).ok);
  EXPECT_FALSE(Line(1).active);
  EXPECT_FALSE(Line(2).active);
  // A fourth picture is ignored, because a split has at most three panels.
  EXPECT_FALSE(Slot(4).active);
  EXPECT_EQ(Slot(1).pos_x + Slot(1).pos_w, Slot(2).pos_x);  // dividers upright: the boxes meet
  // The middle panel is cut on both sides, so it has two clip edges.
  EXPECT_EQ(Slot(2).clip_count, 2);

  GetCutInState() = CutInState{};
  ASSERT_TRUE(RunEffectWords("cutin_split", {"1", "a.png", "b.png", "line=#ffffff,0"}).ok);
  EXPECT_FALSE(Line(1).active);
  ASSERT_TRUE(RunEffectWords("cutin_split", {"1", "a.png", "b.png", "dir=H", "line=white,3"}).ok);
  // With dir=h the divider runs across the screen, so each panel has the full width and the first
  // one is at the top.
  EXPECT_EQ(Slot(1).pos_w, 1280);
  EXPECT_EQ(Slot(1).pos_y, 0);
  EXPECT_FLOAT_EQ(Line(1).width, 3.0f);
  EXPECT_EQ(Line(1).color, 0xFFFFFFu);

  // Instant mode: every panel and line shows at once.
  GetCutInState() = CutInState{};
  ASSERT_TRUE(RunEffectWords("cutin_split", {"1", "a.png", "b.png", "in=line", "delay=300"}, 1000.0, true).ok);
  // Neither the delay of 300 nor the drawing of the line is left to wait for.
  EXPECT_EQ(CutinRemainingMs(GetCutInState(), 1000.0), 0);
  EXPECT_EQ(Line(1).state, 1);

  // A refused panel option after the first panel keeps that panel only.
  GetCutInState() = CutInState{};
  // zoom2 is read when the second panel is placed, and by then the first one is already in the
  // state. That is also why the message starts with "cutin:" and not with "cutin_split:".
  const EffectRun bad = RunEffectWords("cutin_split", {"1", "a.png", "b.png", "zoom2=big"});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.text, "cutin: zoom2 は % の数で書きます");
  EXPECT_TRUE(Slot(1).active);
  EXPECT_FALSE(Slot(2).active);
  EXPECT_FALSE(Line(1).active);
}

TEST_F(EffectCutinCommands, FinishEndsFiltersAndCutins) {
  RunEffectWords("cutin", {"1", "a.png", "delay=500"}, 0.0);
  RunEffectWords("cutin", {"2", "b.png", "in=none"}, 0.0);
  RunEffectWords("cutin_clear", {"2"}, 0.0);
  // At 10 ms cut-in 1 is still in its delay and goes straight to the shown state, while cut-in 2
  // is already leaving and is removed.
  FinishFiltersAndCutins(10.0);
  EXPECT_EQ(Slot(1).state, 1);
  EXPECT_FALSE(Slot(2).active);
}

}  // namespace
}  // namespace torvex
