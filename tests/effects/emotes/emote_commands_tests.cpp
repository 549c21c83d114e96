// The emote commands, the emote tags of message texts, the Emote script
// object, emote tables in macro files and the saved emotes, against a
// counting host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "counting_emote_host.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/effects/emotes/emote_presets.h"
#include "runtime/effects/emotes/emote_script_object.h"
#include "runtime/effects/emotes/emote_show.h"
#include "runtime/effects/emotes/emote_state_chunk.h"
#include "runtime/effects/emotes/emote_tables.h"
#include "runtime/effects/text_emotes.h"
#include "tools/emo1_writer.h"

namespace torvex::emote {
namespace {

using Args = std::vector<std::string>;

// Base of the tests that touch the emote stores. The registry, the definition store and the
// character rectangles outlive a test, so SetUp and TearDown both reset them; without that, ids,
// definitions and anchors would leak from one test into the next.
class EmoteFamily : public ::testing::Test {
 protected:
  void SetUp() override { ResetEmoteStores(&host); }
  // Skip mode is not part of what ResetEmoteStores clears, so it is switched off here by hand. The
  // host is a member of the fixture and dies with it, so the registry must drop its pointer first.
  void TearDown() override {
    SetSkipMode(false);
    ResetEmoteStores(nullptr);
  }

  bool Run(const std::string& name, const Args& args, std::string* message) {
    return EmoteCommand(name, args, message);
  }
  // Drops the success flag; for checks where the message alone carries the answer, such as the
  // count in "emote_clear ok (1)".
  std::string Message(const std::string& name, const Args& args) {
    std::string message;
    Run(name, args, &message);
    return message;
  }
  // Shows an emote that stays until cleared.
  void ShowEndless(const std::string& id, const std::string& chara = "") {
    Args args{"heart", "id=" + id, "time=0"};
    if (!chara.empty()) args.push_back("chara=" + chara);
    std::string message;
    // A failed ASSERT in a helper leaves just the helper, so the calling test runs on without the
    // emote; the message tells why.
    ASSERT_TRUE(Run("emote", args, &message)) << message;
  }
  // Ids in the order of the registry's list, so a comparison checks the order of what is left as
  // well as its content.
  std::vector<std::string> ShownIds() const {
    std::vector<std::string> ids;
    for (const EmoteInstance& e : registry.shown) ids.push_back(e.id);
    return ids;
  }

  CountingEmoteHost host;
  EmoteRegistry& registry = EmoteRegistry::Instance();
  EmoteDefStore& store = EmoteDefStore::Instance();
};

TEST_F(EmoteFamily, NamesAndUnknownCommands) {
  for (const char* name : {"emote", "emote_clear", "emote_def", "emote_anchor"}) EXPECT_TRUE(IsEmoteCommand(name));
  EXPECT_FALSE(IsEmoteCommand("EMOTE"));  // the dispatcher lowers names first
  EXPECT_FALSE(IsEmoteCommand("emote_show"));
  std::string message;
  EXPECT_FALSE(Run("emote_show", {"heart"}, &message));
  EXPECT_EQ(message, "unknown emote command: emote_show");
  EXPECT_FALSE(Run("emote", {}, &message));
  EXPECT_EQ(message, "emote: emote requires a name");
  EXPECT_FALSE(Run("emote", {"nosuch"}, &message));
  EXPECT_EQ(message, "emote: unknown name: nosuch");
  // A name with no definition in the store still resolves to a built-in shape, and the answer
  // names that kind in brackets.
  EXPECT_TRUE(Run("emote", {"heart", "x=100"}, &message));
  EXPECT_EQ(message, "emote ok: heart (shape)");
}

// The four emotes differ in ways that tell the filters apart: "alice" and "Alice" differ in case
// alone, and "a", "x" and "y" share that character, so one filter by itself would not explain
// which of them goes.
TEST_F(EmoteFamily, ClearReportsHowManyWentAndReadsItsFilters) {
  EXPECT_EQ(Message("emote_clear", {}), "emote_clear ok (0)");
  ShowEndless("a", "alice");
  ShowEndless("Abc", "bob");
  ShowEndless("x", "Alice");
  ShowEndless("y", "alice");
  // ID=Abc: the prefix ignores case, the value keeps it.
  EXPECT_EQ(Message("emote_clear", {"ID=Abc"}), "emote_clear ok (1)");
  EXPECT_EQ(Message("emote_clear", {"abc"}), "emote_clear ok (0)");
  // Both filters at once; a later id replaces an earlier one.
  EXPECT_EQ(Message("emote_clear", {"chara=Alice", "id=y"}), "emote_clear ok (1)");
  // "y" went although it was shown for "alice" and the filter said "Alice", so the character is
  // compared without case. "a" and "x" match the character too but stay, so an emote must pass
  // both filters.
  EXPECT_EQ(ShownIds(), (std::vector<std::string>{"a", "x"}));
  // A bare word is an id filter like "id=". Here "a" comes later and replaces "x", so "a" goes and
  // "x" stays.
  EXPECT_EQ(Message("emote_clear", {"id=x", "a"}), "emote_clear ok (1)");
  EXPECT_EQ(ShownIds(), (std::vector<std::string>{"x"}));
  // The word is trimmed before it is read, so the blanks around it do not turn it into an id.
  EXPECT_EQ(Message("emote_clear", {" all "}), "emote_clear ok (1)");
  EXPECT_TRUE(registry.shown.empty());
  EXPECT_EQ(Message("emote_clear", {"all"}), "emote_clear ok (0)");
}

// The refused rows cover a number with a unit behind it, one number too few, and "nan". The
// accepted row ends with a surplus word, which is ignored.
TEST_F(EmoteFamily, AnchorTruncatesItsNumbersAndRefusesOthers) {
  std::string message;
  const struct {
    Args args;
    bool ok;
  } cases[] = {
      {{"chara/alice", "10px", "0", "100", "100"}, false},
      {{"chara/alice", "10", "20", "30"}, false},
      {{"chara/alice", "1", "2", "3", "nan"}, false},
      {{"chara/alice", "12.9", "-3.7", "200.5", "100", "extra"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run("emote_anchor", c.args, &message), c.ok) << c.args[1];
    EXPECT_EQ(message, c.ok ? "emote_anchor ok: chara/alice" : "emote_anchor requires folder x y w h");
  }
  // The count is checked before operator[] is used, because that operator inserts an empty
  // rectangle for a name it does not find.
  ASSERT_EQ(store.anchorRects.count("chara/alice"), 1u);
  const EmoteAnchorRect rect = store.anchorRects["chara/alice"];
  // Fractions are cut towards zero: 12.9 becomes 12 and -3.7 becomes -3, where rounding down would
  // give -4.
  EXPECT_EQ(rect.x, 12);
  EXPECT_EQ(rect.y, -3);
  EXPECT_EQ(rect.w, 200);
  EXPECT_EQ(rect.h, 100);
  // A width of 0 removes the rectangle and still answers ok; a huge number
  // is held at the 32-bit range.
  EXPECT_TRUE(Run("emote_anchor", {"chara/alice", "1e30", "0", "0", "10"}, &message));
  EXPECT_EQ(store.anchorRects.count("chara/alice"), 0u);
  EXPECT_TRUE(Run("emote_anchor", {"chara/bob", "1e30", "-1e30", "5", "5"}, &message));
  EXPECT_EQ(store.anchorRects["chara/bob"].x, 2147483647);
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value has
  // no plain literal.
  EXPECT_EQ(store.anchorRects["chara/bob"].y, -2147483647 - 1);
}

// The name is stored trimmed and in lower case, which is why "my_heart" finds it, while the answer
// repeats the argument as given, blanks included.
TEST_F(EmoteFamily, DefineEchoesItsFirstArgumentUnchanged) {
  std::string message;
  EXPECT_FALSE(Run("emote_def", {}, &message));
  EXPECT_EQ(message, "emote_def requires a name");
  EXPECT_TRUE(Run("emote_def", {" My_Heart ", "shape=heart", "time=0"}, &message)) << message;
  EXPECT_EQ(message, "emote_def ok:  My_Heart ");
  EXPECT_TRUE(Run("emote", {"my_heart"}, &message)) << message;
  EXPECT_FALSE(Run("emote_def", {"bad", "shape=heart", "wobble=1"}, &message));
  EXPECT_EQ(message, "emote_def: unknown key: wobble");
  // The shape in front of the unknown key was valid, yet nothing is stored: a definition is taken
  // whole or not at all.
  EXPECT_EQ(store.defs.count("bad"), 0u);
}

TEST_F(EmoteFamily, SkippingLeavesTimedEmotesOutButShowsEndlessOnes) {
  SetSkipMode(true);
  std::string message;
  // Leaving an emote out while skipping counts as success, so the message and the empty list are
  // what show that it did not appear.
  EXPECT_TRUE(Run("emote", {"heart", "time=1500"}, &message));
  EXPECT_EQ(message, "emote skipped (skip): heart");
  EXPECT_TRUE(registry.shown.empty());
  EXPECT_TRUE(Run("emote", {"heart", "time=0"}, &message)) << message;
  ASSERT_EQ(registry.shown.size(), 1u);
  EXPECT_TRUE(registry.shown[0].muted);
}

// Tag names match in any case, the items keep theirs, and quotes hold a value with blanks
// together: text="x y" becomes the single item "text=x y".
TEST(EmoteTextTags, TagsAreTakenOutAndCollected) {
  std::vector<TextEmote> tags;
  EXPECT_EQ(ExtractEmoteTags("おはよう。<emote=heart chara=alice>元気？", &tags), "おはよう。元気？");
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].before, "おはよう。");
  EXPECT_EQ(tags[0].items, (std::vector<std::string>{"heart", "chara=alice"}));

  EXPECT_EQ(ExtractEmoteTags("a<EMOTE=Sweat>b<emote=spark text=\"x y\">c", &tags), "abc");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].items, (std::vector<std::string>{"Sweat"}));
  EXPECT_EQ(tags[1].before, "ab") << "the text in front has the earlier tags removed";
  EXPECT_EQ(tags[1].items, (std::vector<std::string>{"spark", "text=x y"}));

  // 401 characters after the equals sign is one too many, so the tag stays in the text as it is.
  // The call with 400 further down is still taken out.
  const std::string long_tag = "<emote=" + std::string(401, 'h') + ">";
  const struct {
    std::string text;
    std::string out;
  } kept[] = {
      {"a" + long_tag + "b", "a" + long_tag + "b"},
      {"a<emote=heart and the rest", "a<emote=heart and the rest"},
      {"a<emote=", "a<emote="},
      {"<b>bold</b><wait=10>", "<b>bold</b><wait=10>"},
      {"a<emote=>b", "ab"},  // an empty tag goes and collects nothing
  };
  for (const auto& c : kept) {
    EXPECT_EQ(ExtractEmoteTags(c.text, &tags), c.out) << c.text;
    // The list held two tags from the call before the loop, so finding it empty also shows that a
    // call clears what an earlier one collected.
    EXPECT_TRUE(tags.empty()) << c.text;
  }
  // The list may be null when just the cleaned text is wanted.
  EXPECT_EQ(ExtractEmoteTags("a<emote=" + std::string(400, 'h') + ">b", nullptr), "ab");

  std::string many;
  // Seventeen tags, one more than are collected. All of them leave the text, but the list stops at
  // 16, so the last one kept is e15.
  for (int i = 0; i < 17; ++i) many += "<emote=e" + std::to_string(i) + ">.";
  EXPECT_EQ(ExtractEmoteTags(many, &tags), std::string(17, '.'));
  ASSERT_EQ(tags.size(), 16u);
  EXPECT_EQ(tags[15].items[0], "e15");
}

TEST_F(EmoteFamily, ATagShowsAnEmoteThatWaitsForTheText) {
  // The second argument is the delay in milliseconds between the creation of the emote and its
  // start.
  RunEmoteTextTag({"heart", "x=100"}, 300);
  ASSERT_EQ(registry.shown.size(), 1u);
  EXPECT_TRUE(registry.shown[0].waitText);
  EXPECT_DOUBLE_EQ(registry.shown[0].startAtMs - registry.shown[0].createdAtMs, 300.0);
  RunEmoteTextTag({"heart", "id=start"}, 0);
  ASSERT_EQ(registry.shown.size(), 2u);
  EXPECT_DOUBLE_EQ(registry.shown[1].startAtMs, registry.shown[1].createdAtMs) << "no delay item at the start";
  // A tag that fails adds nothing to the list; its error goes to the log with a prefix that says
  // it came from a message text.
  RunEmoteTextTag({"nosuch"}, 0);
  EXPECT_EQ(registry.shown.size(), 2u);
  ASSERT_FALSE(host.logs.empty());
  EXPECT_EQ(host.logs.back(), "[漫符] 本文のタグ: emote: unknown name: nosuch");
}

class EmoteObject : public EmoteFamily {
 protected:
  BuiltinValue Call(const std::string& method, const BuiltinArgs& args, bool* handled = nullptr) {
    // The result starts at -1, a value the methods tested here do not answer, so an untouched
    // result can be told from a 0.
    BuiltinValue result = BuiltinValue::Number(-1);
    const bool ok = EmoteScriptObject("Emote", method, args, &result);
    if (handled != nullptr) *handled = ok;
    return result;
  }
  static BuiltinValue T(const std::string& text) { return BuiltinValue::Text(text); }
  static BuiltinValue N(double number) { return BuiltinValue::Number(number); }
};

TEST_F(EmoteObject, MethodsRunTheCommandsAndAnswerTheirMessages) {
  BuiltinValue r = Call("show", {});
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(r.text, "emote: emote requires a name");
  // One script argument may carry several items; numbers read as "%g".
  r = Call("show", {T("heart"), T("id=h1 x=10"), N(2.5)});
  EXPECT_EQ(r.number, 0) << "2.5 is no item the show knows";
  EXPECT_EQ(r.text, "emote: bad argument: 2.5");
  r = Call("show", {T("heart"), T("id=h1 x=10"), T("time=0")});
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(r.text, "emote ok: heart (shape)");
  // One entry, not two: the show refused for "2.5" had the same valid id and position but left
  // nothing behind.
  ASSERT_EQ(registry.shown.size(), 1u);
  EXPECT_EQ(registry.shown[0].x, 10.0f);
  EXPECT_EQ(Call("isShown", {T("h1")}).number, 1);
  EXPECT_EQ(Call("isShown", {T("H1")}).number, 0);

  r = Call("anchor", {T("chara/alice"), N(10), N(20)});
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(r.text, "emote_anchor requires folder x y w h");
  EXPECT_EQ(Call("anchor", {T("chara/alice"), N(10), N(20), N(30), N(40)}).text, "emote_anchor ok: chara/alice");

  // Lists the definitions in the store, not the presets, so it is empty here although "heart" can
  // be shown. Further down the names come back sorted and in lower case, whatever the order and
  // case they were defined in.
  EXPECT_EQ(Call("names", {}).text, "");
  EXPECT_EQ(Call("define", {T("Zap"), T("shape=sparkle time=0")}).number, 1);
  EXPECT_EQ(Call("define", {T("bad"), T("shape=nothing")}).number, 0);
  EXPECT_EQ(host.logs.back(), "[漫符] Emote.define: unknown shape: nothing");
  EXPECT_EQ(Call("define", {T("aaa"), T("shape=heart")}).number, 1);
  r = Call("names", {});
  EXPECT_TRUE(r.isText);
  EXPECT_EQ(r.text, "aaa,zap");
  EXPECT_EQ(Call("has", {T("zap")}).number, 1);
  EXPECT_EQ(Call("has", {T("Surprise")}).number, 1) << "presets answer too";
  EXPECT_EQ(Call("has", {T("none")}).number, 0);

  r = Call("shapes", {});
  ASSERT_TRUE(r.isText);
  // The list is joined by commas, so the number of shapes is one more than the number of commas.
  EXPECT_EQ(std::count(r.text.begin(), r.text.end(), ',') + 1, 24);
  EXPECT_EQ(r.text.rfind(PresetNames().front() + ",", 0), 0u);

  for (int i = 0; i < 60; ++i) Call("show", {T("heart"), T("time=0 id=n" + std::to_string(i))});
  // "h1" is still shown, so 61 emotes were asked for and the list holds 48. The oldest 13 are
  // pushed out, "h1" and n0 to n11, which leaves n59 for the clear below to find.
  EXPECT_EQ(Call("count", {}).number, 48);
  r = Call("clear", {T("n59")});
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(Call("count", {}).number, 47);
  // An empty text sets no filter, so this clears the remaining 47 as a call without arguments
  // would.
  Call("clear", {T("")});
  EXPECT_EQ(Call("count", {}).number, 0);
  Call("show", {T("heart"), T("time=0")});
  Call("clearAll", {});
  EXPECT_EQ(Call("count", {}).number, 0);

  bool handled = true;
  r = Call("Show", {T("heart")}, &handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(r.number, -1) << "a method it does not take leaves the caller's result";
  BuiltinValue other = BuiltinValue::Number(7);
  // The object name is matched with its case as well, and a refusal leaves the 7 in place.
  EXPECT_FALSE(EmoteScriptObject("emote", "count", {}, &other));
  EXPECT_EQ(other.number, 7);
}

TEST(EmoteScriptArgs, FlattenSplitsEachArgumentUpToTheTwentyFourth) {
  BuiltinArgs args{BuiltinValue::Text("heart"), BuiltinValue::Text("chara=alice  x=10"),
                   BuiltinValue::Text("text=\"a b\""), BuiltinValue::Number(-3)};
  // The second parameter is the index of the first argument to read, so "heart" at 0 is left out.
  // The double blank yields no empty item.
  EXPECT_EQ(FlattenScriptArgs(args, 1), (std::vector<std::string>{"chara=alice", "x=10", "text=a b", "-3"}));
  BuiltinArgs thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(BuiltinValue::Number(i));
  const std::vector<std::string> items = FlattenScriptArgs(thirty, 1);
  // The limit counts arguments from the start of the list, including the skipped one: indexes 1 to
  // 23 are read, which makes 23 items ending in "23".
  ASSERT_EQ(items.size(), 23u);
  EXPECT_EQ(items.back(), "23");
}

TEST_F(EmoteFamily, TablesDefineEmotesAndAnchorsBetweenTheirMarkers) {
  // Long on purpose: the row is 221 characters, so the log line has to cut it to 120, while the
  // unknown key in the reason is given in full.
  const std::string bad_row = "broken shape=heart " + std::string(200, 'q') + "=1";
  const std::string text =
      "\xEF\xBB\xBF[Emote_Table]\r\n"
      "; a comment\n"
      "  // another\n"
      "# and another\n"
      "\n"
      "  spark_a shape=sparkle time=0\n"
      "@ANCHOR chara/alice 120 40 200 200\n"
      "@anchor chara/bob 1 2 3\n"
      "@anchor chara/carol 1 2 3 4 extra words\n"
      "@anchor chara/dave 1 2 x 4\n" +
      bad_row + "\n" +
      "after_bad shape=heart\n"
      "  [END_EMOTE_TABLE]  \n"
      "outside shape=heart\n"
      "@anchor chara/outside 1 2 3 4\n"
      "[emote_table]\n"
      "\t@anchor chara/alice 0 0 0 0\n"
      "last shape=tear\n";  // no closing marker: runs to the end
  // The six are spark_a, the anchors of alice and carol, after_bad, the row that removes alice
  // again, and last. A removal counts as a row; bob with three numbers, dave with a bad one and
  // the broken definition do not.
  EXPECT_EQ(ReadEmoteTables(&store, text), 6);
  EXPECT_EQ(ListEmoteDefNames(store), (std::vector<std::string>{"after_bad", "last", "spark_a"}));
  EXPECT_EQ(store.anchorRects.count("chara/alice"), 0u) << "removed by the second table";
  EXPECT_EQ(store.anchorRects.count("chara/bob"), 0u);
  EXPECT_EQ(store.anchorRects.count("chara/dave"), 0u);
  EXPECT_EQ(store.anchorRects.count("chara/outside"), 0u);
  ASSERT_EQ(store.anchorRects.count("chara/carol"), 1u);
  EXPECT_EQ(store.anchorRects["chara/carol"].h, 4);
  // Just the broken definition is logged. The two unusable anchor rows are passed over in silence.
  ASSERT_EQ(host.logs.size(), 1u);
  EXPECT_EQ(host.logs[0], "[漫符] 表の行を読めない: " + bad_row.substr(0, 120) + " (unknown key: " +
                              std::string(200, 'q') + ")");

  // An anchor declared in a table is there before a later table removes it.
  EXPECT_EQ(ReadEmoteTables(&store, "[emote_table]\n@anchor chara/alice 120 40 200 200\n[end_emote_table]\n"), 1);
  EXPECT_EQ(store.anchorRects["chara/alice"].x, 120);
  // Over-long lines are skipped without a message; nothing outside a table.
  const std::string long_line = "long shape=heart text=" + std::string(2100, 'z');
  EXPECT_EQ(ReadEmoteTables(&store, "[emote_table]\n" + long_line + "\n"), 0);
  // A closing marker with no table open is harmless, and the definition in front of it is not
  // read.
  EXPECT_EQ(ReadEmoteTables(&store, "spark_b shape=sparkle\n[end_emote_table]\n"), 0);
  EXPECT_EQ(host.logs.size(), 1u);
}

TEST_F(EmoteFamily, OnlyEndlessEmotesAreSavedAndComeBack) {
  std::string message;
  ASSERT_TRUE(Run("emote", {"heart", "time=1500", "id=timed"}, &message)) << message;
  ASSERT_TRUE(Run("emote", {"sweat", "time=0", "ID=Foo", "x=200", "silent"}, &message)) << message;
  EXPECT_TRUE(HasEmoteStateToSave());
  const std::vector<std::uint8_t> payload = SerializeEmoteState();
  torvex_test::Emo1Payload expected;
  // The id is kept in a field of its own and no longer appears among the arguments, which
  // otherwise keep their order. The timed emote has no entry.
  expected.entries.push_back({"sweat", "Foo", {"time=0", "x=200", "silent"}});
  EXPECT_EQ(payload, torvex_test::WriteEmo1(expected));

  ASSERT_TRUE(DeserializeEmoteState(payload.data(), payload.size(), 5000, true));
  // Loading replaces what is shown: the timed emote was still in the list before the call and is
  // gone after it.
  ASSERT_EQ(registry.shown.size(), 1u);
  const EmoteInstance& back = registry.shown[0];
  EXPECT_EQ(back.id, "Foo");
  EXPECT_EQ(back.x, 200.0f);
  EXPECT_TRUE(back.muted);
  EXPECT_FALSE(back.waitText);
  EXPECT_LT(back.startAtMs, 5000 - 1000) << "counts as started long ago";

  registry.Clear();
  EXPECT_FALSE(HasEmoteStateToSave());
  for (int i = 0; i < 50; ++i) ShowEndless("e" + std::to_string(i));
  const std::vector<std::uint8_t> full = SerializeEmoteState();
  ASSERT_GE(full.size(), 2u);
  // The first byte is the version and the second the number of entries. Of the 50 shown, e0 and e1
  // had already been pushed out, so 48 are written.
  EXPECT_EQ(full[1], 48);
  ASSERT_TRUE(DeserializeEmoteState(full.data(), full.size(), 0, true));
  ASSERT_EQ(registry.shown.size(), 48u);
  EXPECT_EQ(registry.shown.front().id, "e2") << "the list held the newest 48";
  EXPECT_EQ(registry.shown.back().id, "e49");
}

TEST_F(EmoteFamily, MalformedPayloadsShowNothing) {
  using torvex_test::Emo1Entry;
  using torvex_test::Emo1Payload;
  Emo1Payload version2;
  version2.version = 2;
  Emo1Payload count49;
  count49.count = 49;
  // The 49 entries are really there, so the payload is consistent in itself and fails for its
  // count, one above the 48 the list can hold.
  for (int i = 0; i < 49; ++i) count49.entries.push_back({"heart", "i" + std::to_string(i), {"time=0"}});
  Emo1Payload long_name;
  long_name.entries.push_back({std::string(1001, 'h'), "", {}});
  Emo1Payload trailing;
  // The entry itself is valid. That it is not shown either means a payload is accepted whole or
  // not at all.
  trailing.entries.push_back({"heart", "a", {"time=0"}});
  trailing.extra = "x";
  Emo1Payload too_many_args;
  too_many_args.entries.push_back({"heart", "a", std::vector<std::string>(41, "time=0")});
  Emo1Payload short_count;
  short_count.count = 2;
  short_count.entries.push_back({"heart", "a", {"time=0"}});
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"one byte", {1}},
      {"version 2", torvex_test::WriteEmo1(version2)},
      {"count 49", torvex_test::WriteEmo1(count49)},
      {"length 1001", torvex_test::WriteEmo1(long_name)},
      {"a trailing byte", torvex_test::WriteEmo1(trailing)},
      {"41 arguments", torvex_test::WriteEmo1(too_many_args)},
      {"fewer entries than counted", torvex_test::WriteEmo1(short_count)},
  };
  for (const auto& c : cases) {
    // Something is shown before each load, so the empty list afterwards proves that a refused
    // payload still clears the old emotes.
    ShowEndless("before");
    EXPECT_FALSE(DeserializeEmoteState(c.bytes.data(), c.bytes.size(), 0, true)) << c.what;
    EXPECT_TRUE(registry.shown.empty()) << c.what;
  }
  EXPECT_FALSE(DeserializeEmoteState(nullptr, 0, 0, true));

  // Count 0 is a valid empty list; an entry that no longer resolves is
  // dropped alone.
  const std::vector<std::uint8_t> empty{1, 0};
  ShowEndless("before");
  EXPECT_TRUE(DeserializeEmoteState(empty.data(), empty.size(), 0, true));
  EXPECT_TRUE(registry.shown.empty());
  Emo1Payload mixed;
  // This name resolves to neither a definition nor a preset. The load still succeeds and goes on
  // to the next entry.
  mixed.entries.push_back({"dropped_in_a_later_version", "a", {"time=0"}});
  mixed.entries.push_back({"heart", "", {"time=0"}});
  const std::vector<std::uint8_t> bytes = torvex_test::WriteEmo1(mixed);
  EXPECT_TRUE(DeserializeEmoteState(bytes.data(), bytes.size(), 0, true));
  ASSERT_EQ(registry.shown.size(), 1u);
  // The entry was saved without an id and gets a generated one. The other emotes shown in this
  // test named theirs, so this is number 1.
  EXPECT_EQ(registry.shown[0].id, "emote1");
}

}  // namespace
}  // namespace torvex::emote
