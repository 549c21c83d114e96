// Rating levels: the level in effect, the tag filter and asset alternates.
#include <gtest/gtest.h>

#include <string>

#include "runtime/screens/rating_settings.h"

namespace torvex {
namespace {

// Checks how a chosen level, a maximum and a lock combine into one level in effect, and how that
// level then decides which tagged text stays and which assets are replaced. The settings are one
// global object, so the fixture puts the defaults back before and after a test. Some steps go
// through the script call and some straight to the object, and both act on the same state.
class RatingTest : public ::testing::Test {
 protected:
  void SetUp() override { GetRatingSettings() = RatingSettings{}; }
  void TearDown() override { GetRatingSettings() = RatingSettings{}; }

  static BuiltinValue Call(std::string_view method, BuiltinArgs args = {}) {
    // Starts as 1, so that an untouched result does not look like a 0.
    BuiltinValue result = BuiltinValue::Number(1);
    EXPECT_TRUE(CallRatingMethod("Rating", method, args, &result)) << method;
    return result;
  }
  static double Number(std::string_view method) { return Call(method).number; }
  static BuiltinValue N(double n) { return BuiltinValue::Number(n); }
  static BuiltinValue T(std::string t) { return BuiltinValue::Text(std::move(t)); }
};

TEST_F(RatingTest, LevelInEffectFollowsChoiceMaximumAndLock) {
  // With no choice made the highest level applies: three levels, so index 2.
  EXPECT_EQ(Number("getLevel"), 2);
  EXPECT_EQ(Number("getCount"), 3);
  EXPECT_EQ(Call("getName", {N(1)}).text, "標準");
  EXPECT_EQ(Call("getName", {N(-1)}).text, "");
  EXPECT_EQ(Call("getName", {N(3)}).text, "");

  Call("setLevel", {N(0)});
  Call("lock", {N(1)});
  EXPECT_EQ(Number("getLevel"), 1);  // the lock wins over the choice
  EXPECT_EQ(Number("isLocked"), 1);
  Call("unlock");
  // The choice of 0 was kept while the lock was on and applies again once it is gone.
  EXPECT_EQ(Number("getLevel"), 0);
  // A lock above the top level is held to it, so 9 acts as 2. A negative one takes the lock off.
  Call("lock", {N(9)});
  EXPECT_EQ(Number("getLevel"), 2);
  Call("lock", {N(-1)});
  EXPECT_EQ(Number("isLocked"), 0);
  // Without an argument the choice is cleared. It is stored as -1, and the level in effect is the
  // highest again.
  Call("setLevel");
  EXPECT_EQ(GetRatingSettings().GetLevel(), -1);
  EXPECT_EQ(Number("getLevel"), 2);

  Call("setMax", {N(1)});
  // A number is accepted as a name and becomes the text "5". The maximum of 1 stays, as it still
  // fits five levels. In the next call the empty name is dropped, so one level is left and the
  // maximum falls to 0. No names at all bring back the three defaults.
  Call("setLevels", {T("a"), T("b"), T("c"), T("d"), N(5)});
  EXPECT_EQ(Number("getMax"), 1);
  EXPECT_EQ(Call("getName", {N(4)}).text, "5");
  Call("setLevels", {T("only"), T("")});
  EXPECT_EQ(Number("getMax"), 0);
  EXPECT_EQ(Number("getCount"), 1);
  Call("setLevels");
  EXPECT_EQ(Number("getCount"), 3);

  BuiltinValue unused;
  EXPECT_FALSE(CallRatingMethod("Rating", "nosuch", {}, &unused));
  EXPECT_FALSE(CallRatingMethod("Tips", "getLevel", {}, &unused));
}

TEST_F(RatingTest, TagsKeepOrDropPassagesByLevel) {
  // A passage stays when its number is not above the level in effect; -1 means no choice, which is
  // 2 here. Blanks around the digits are allowed, but a sign, no digits or more than six digits
  // drop the passage. Tags match in lower case, a stray closing tag vanishes, and an opening tag
  // without its ">" stays as text.
  struct Case {
    int level;
    const char* in;
    const char* out;
  } cases[] = {
      {-1, "a<rating=2>B</rating>c<rating=3>D</rating>e", "aBce"},
      {0, "a<rating=1>B</rating>c", "ac"},
      {1, "<rating= \t1\t >x</rating>", "x"},
      {2, "<rating=+1>x</rating>y", "y"},
      {2, "<rating=>x</rating>y", "y"},
      {2, "<rating=0000001>x</rating>y", "y"},
      {2, "<rating=000001>x</rating>y", "xy"},
      {2, "a</rating>b", "ab"},
      {2, "a<rating=1 and no close", "a<rating=1 and no close"},
      {2, "a<rating=1>open to the end", "aopen to the end"},
      {1, "<rating=1>A<rating=2>B</rating>C</rating>D", "ACD"},
      {2, "<rating=1>A<rating=2>B</rating>C</rating>D", "ABCD"},
      {2, "<RATING=1>x</RATING>", "<RATING=1>x</RATING>"},
      {2, "no tags at all", "no tags at all"},
  };
  for (const Case& c : cases) {
    GetRatingSettings().SetLevel(c.level);
    EXPECT_EQ(FilterRatingTags(c.in), c.out) << c.in << " at " << c.level;
  }

  // Nesting works to 32 levels. The 33rd opening tag drops its passage even though level 0 would
  // let it through.
  std::string deep32;
  std::string deep33;
  for (int i = 0; i < 32; ++i) deep32 += "<rating=0>";
  deep33 = deep32 + "<rating=0>";
  std::string close32;
  for (int i = 0; i < 32; ++i) close32 += "</rating>";
  EXPECT_EQ(FilterRatingTags(deep32 + "core" + close32), "core");
  EXPECT_EQ(FilterRatingTags(deep33 + "core" + close32 + "</rating>"), "");
}

TEST_F(RatingTest, AlternatesReplaceAssetsBelowTheirLevel) {
  RatingSettings& r = GetRatingSettings();
  // Alternates are kept by stem, and the result takes the extension of the asset asked for: the
  // .jpg here still gives night_safe.png.
  r.AddAlternate("bg/night.png", 2, "bg/night_safe.jpg");
  r.AddAlternate("night2", 2, "night2_safe");
  r.AddAlternate("", 2, "x");
  r.AddAlternate("y", 2, "");
  r.SetLevel(1);
  // Matching ignores case and treats a backslash as a slash. A stem also matches at the end of a
  // longer path, but just from a slash on: chara/bg/night matches and xbg/night does not.
  EXPECT_EQ(ResolveRatingAlternate("BG\\Night.png"), "bg/night_safe.png");
  EXPECT_EQ(ResolveRatingAlternate("chara/bg/night.png"), "chara/bg/night_safe.png");
  EXPECT_EQ(ResolveRatingAlternate("xbg/night.png"), "xbg/night.png");
  EXPECT_EQ(ResolveRatingAlternate("bg\\night"), "bg/night_safe");
  EXPECT_EQ(ResolveRatingAlternate("event/night2.png"), "event/night2_safe.png");
  EXPECT_EQ(ResolveRatingAlternate("event/xnight2.png"), "event/xnight2.png");
  EXPECT_EQ(ResolveRatingAlternate("x"), "x");
  r.SetLevel(2);
  // At the alternate's own level the name comes back untouched, with its capitals and its
  // backslash.
  EXPECT_EQ(ResolveRatingAlternate("BG\\Night.png"), "BG\\Night.png");
  // A second alternate for the same stem replaces the first.
  r.AddAlternate("bg/night.bmp", 3, "bg/day");
  EXPECT_EQ(ResolveRatingAlternate("bg/night.png"), "bg/day.png");
  r.ClearAlternates();
  EXPECT_EQ(ResolveRatingAlternate("bg/night.png"), "bg/night.png");

  // A dot in a folder name starts no extension, and of several dots in the file name the last one
  // counts. Backslashes come out as slashes.
  EXPECT_EQ(SplitStemExtension("a.b/c"), std::make_pair(std::string("a.b/c"), std::string()));
  EXPECT_EQ(SplitStemExtension("a\\b.c.d"), std::make_pair(std::string("a/b.c"), std::string(".d")));
}

}  // namespace
}  // namespace torvex
