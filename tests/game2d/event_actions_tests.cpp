// Event-action lists: the segment parser, its messages and sound arguments.
#include <gtest/gtest.h>

#include <string>

#include "runtime/game2d/worlds/event_actions.h"

namespace torvex {
namespace {

// Feeds short action texts to ParseEventActionList and checks what lands in the map from event
// name to action list, together with the return value and the error text. Good segments are kept
// even when others in the same text fail. The sound test then hands the stored text to
// SplitSoundArgs, so parser and splitter must agree on the tab-separated form.
TEST(EventActions, SegmentsWordsAndDefaults) {
  EventActionMap map;
  std::string errors;
  // Five segments, two of them blank, leave three actions. "Score" matches in spite of its
  // capital, while the argument "Coin" keeps its case.
  EXPECT_TRUE(ParseEventActionList(map, "kill", "Score 10;;  ; drop Coin,0.5; shake", errors));
  EXPECT_TRUE(errors.empty());
  const auto& list = map.at("kill");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, kEventScore);
  EXPECT_FLOAT_EQ(list[0].valueA, 10.0f);
  EXPECT_EQ(list[1].kind, kEventDrop);
  EXPECT_EQ(list[1].text, "Coin");
  EXPECT_FLOAT_EQ(list[1].valueA, 0.5f);
  EXPECT_EQ(list[2].kind, kEventShake);
  // A bare shake takes its defaults, 300 and 8.
  EXPECT_FLOAT_EQ(list[2].valueA, 300.0f);
  EXPECT_FLOAT_EQ(list[2].valueB, 8.0f);

  EventActionMap a;
  EventActionMap b;
  // A comma separates arguments just as a space does.
  ASSERT_TRUE(ParseEventActionList(a, "e", "drop gem,0.5", errors));
  ASSERT_TRUE(ParseEventActionList(b, "e", "drop gem 0.5", errors));
  EXPECT_EQ(a["e"][0].text, b["e"][0].text);
  EXPECT_EQ(a["e"][0].valueA, b["e"][0].valueA);

  // Blank text is a success that still creates the list, and event names are case-sensitive keys.
  EXPECT_TRUE(ParseEventActionList(map, "Boss", "  ", errors));
  EXPECT_TRUE(map.at("Boss").empty());
  EXPECT_EQ(map.count("boss"), 0u);
  ASSERT_TRUE(ParseEventActionList(map, "kill", "heal; return", errors));
  EXPECT_EQ(map.at("kill").size(), 5u) << "a second call adds to the list";
  EXPECT_FLOAT_EQ(map.at("kill")[3].valueA, 1.0f);
  ClearEventActions(map);
  EXPECT_TRUE(map.empty());
}

TEST(EventActions, BadActionsAreReportedAndGoodOnesKept) {
  const char* bad[] = {"sound hit loud",         "hitstop 0",          "slow 0.5 0",
                       "shake 100 2 3",          "tile ground 3 4 12HH", "tile ground 3 4 65536",
                       "tile ground -1 4 1",     "tile ground 3 4 h12", "tile ground 2147483648 4 1",
                       "tile ground 3 99999999999 1", "scor 10",       "return now",
                       "particle a b",           "score",             "flag x y"};
  // The valid "score 1" after each bad segment shows that parsing goes on past a failure.
  for (const char* segment : bad) {
    EventActionMap map;
    std::string errors;
    EXPECT_FALSE(ParseEventActionList(map, "e", std::string(segment) + "; score 1", errors));
    EXPECT_EQ(errors, std::string("bad action: ") + segment);
    ASSERT_EQ(map.at("e").size(), 1u) << segment;
  }
  EventActionMap map;
  std::string errors;
  // Messages quote the trimmed segment and are joined with "; ".
  EXPECT_FALSE(ParseEventActionList(map, "e", " scor 10 ;slow 0 100", errors));
  EXPECT_EQ(errors, "bad action: scor 10; bad action: slow 0 100");
  EXPECT_TRUE(map.at("e").empty()) << "the list exists even when nothing parsed";
  errors.clear();
  EXPECT_FALSE(ParseEventActionList(map, " \t", "score 1", errors));
  EXPECT_EQ(errors, "empty event name");
  EXPECT_EQ(map.size(), 1u);
  errors.clear();
  // The padding is only spaces, so the length alone, one byte over the limit, causes the refusal.
  std::string huge = "score 1;";
  huge.resize(kMaxEventActionTextBytes + 1, ' ');
  EXPECT_FALSE(ParseEventActionList(map, "big", huge, errors));
  EXPECT_EQ(map.count("big"), 0u) << "an oversized text adds nothing";
}

TEST(EventActions, TileAndSoundArguments) {
  EventActionMap map;
  std::string errors;
  ASSERT_TRUE(ParseEventActionList(
      map, "e", "tile ground 3 4 12hv; tile ground 0 0 65535; sound hit; se hit 0.5 -1; sound x 2",
      errors))
      << errors;
  const auto& list = map.at("e");
  // The flip letters are or-ed into the same value as the tile number.
  EXPECT_EQ(list[0].tileValue, 12u | kEventTileFlipH | kEventTileFlipV);
  EXPECT_FLOAT_EQ(list[0].valueA, 3.0f);
  EXPECT_FLOAT_EQ(list[0].valueB, 4.0f);
  EXPECT_EQ(list[1].tileValue, 65535u);

  struct Case {
    std::size_t index;
    const char* text;
    float volume;
    float pan;
    bool has_volume;
    bool has_pan;
  };
  const Case cases[] = {{2, "hit", 1.0f, 0.0f, false, false},
                        {3, "hit\t0.5\t-1", 0.5f, -1.0f, true, true},
                        {4, "x\t2", 2.0f, 0.0f, true, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(list[c.index].kind, kEventSound);
    EXPECT_EQ(list[c.index].text, c.text);
    std::string name;
    // The outputs start at values no case expects, so a default that SplitSoundArgs failed to
    // write would show.
    float volume = -5.0f;
    float pan = -5.0f;
    bool has_volume = true;
    bool has_pan = true;
    SplitSoundArgs(list[c.index].text, name, volume, pan, has_volume, has_pan);
    // Without a tab, find gives npos and substr returns the whole text.
    EXPECT_EQ(name, list[c.index].text.substr(0, list[c.index].text.find('\t')));
    EXPECT_FLOAT_EQ(volume, c.volume) << c.text;
    EXPECT_FLOAT_EQ(pan, c.pan) << c.text;
    EXPECT_EQ(has_volume, c.has_volume) << c.text;
    EXPECT_EQ(has_pan, c.has_pan) << c.text;
  }
  // The numbers are stored in valueA and valueB as well as in the text.
  EXPECT_FLOAT_EQ(list[3].valueA, 0.5f);
  EXPECT_FLOAT_EQ(list[3].valueB, -1.0f);
}

TEST(EventActions, EveryPrefixParses) {
  const std::string text = "score 1e2; drop Gem,0.5;sound hit\t0.5 -1; tile g 3 4 12hv; slow 0.5 100";
  for (std::size_t n = 0; n <= text.size(); ++n) {
    EventActionMap map;
    std::string errors;
    // The result is ignored because many cuts, such as "sco", are bad actions; the list must exist
    // regardless.
    ParseEventActionList(map, "e", text.substr(0, n), errors);
    EXPECT_EQ(map.size(), 1u);
  }
}

}  // namespace
}  // namespace torvex
