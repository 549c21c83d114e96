/*
 * Pins how emote text becomes data: words go through the parsers to enum values, preset aliases to
 * one stored name, and a name plus key=value items through DefineEmote into an EmoteDefStore. Most
 * cases build their own store, so a definition made in one cannot satisfy another; the frame test
 * instead touches the process-wide character table. Failures are checked by their exact message as
 * well as by the false result, so rewording an error breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/effects/emotes/emote_model.h"
#include "runtime/effects/emotes/emote_presets.h"

namespace torvex::emote {
namespace {

using Items = std::vector<std::string>;

// The parsers trim blanks and fold case before comparing the whole word, and -1 stands for no
// match. " HEAD_R " therefore gives 2, while "drops" gives -1 because nothing is matched by part
// of a word. Empty text is a miss too, not a default.
TEST(EmoteModel, NameTablesIgnoreCaseAndBlanks) {
  struct Case {
    // The result is a plain int so that -1 can stand beside the enum values, which also lets the
    // three parsers share one table.
    int (*parse)(std::string_view);
    const char* text;
    int value;
  };
  const Case cases[] = {
      {ParseEmoteAnchor, " HEAD_R ", 2},   {ParseEmoteAnchor, "CHEEKS", 5},   {ParseEmoteAnchor, "eye", 4},
      {ParseEmoteAnchor, "center", 11},    {ParseEmoteAnchor, "", -1},        {ParseEmoteAnchor, "nose", -1},
      {ParseEmoteAnimKind, "jump", 2},     {ParseEmoteAnimKind, "up", 6},     {ParseEmoteAnimKind, "spin", 7},
      {ParseEmoteAnimKind, "fall", 11},    {ParseEmoteAnimKind, "drops", -1}, {ParseEmoteAnimKind, "None", 0},
      {ParseEmoteSourceKind, "picture", 1}, {ParseEmoteSourceKind, "velmotion", 3},
      {ParseEmoteSourceKind, "engine", 0}, {ParseEmoteSourceKind, "model", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.parse(c.text), c.value) << c.text;
  EXPECT_EQ(DefaultAnimPeriodMs(EmoteAnimKind::Drop), 1100);
  EXPECT_EQ(DefaultAnimPeriodMs(EmoteAnimKind::Fade), 0);
  EXPECT_EQ(DefaultAnimPeriodMs(EmoteAnimKind::Float), 1400);
  // A value cast in from outside the kinds used above must still get an answer, and it is 0, the
  // same as for Fade.
  EXPECT_EQ(DefaultAnimPeriodMs(static_cast<EmoteAnimKind>(40)), 0);
}

TEST(EmoteModel, AFreshDefinitionAndTheCharaTableFrame) {
  const EmoteDef def;
  EXPECT_EQ(def.kind, EmoteSourceKind::Shape);
  EXPECT_TRUE(def.shape.empty());
  EXPECT_EQ(def.size, 96.0f);
  EXPECT_EQ(def.scale, 1.0f);
  EXPECT_EQ(def.anchor, EmoteAnchor::Head);
  EXPECT_EQ(def.anims[0], EmoteAnimKind::Pop);
  EXPECT_EQ(def.animCount, 1);
  EXPECT_EQ(def.loop, 1);
  EXPECT_EQ(def.timeMs, 1500);
  EXPECT_EQ(def.layer, EmoteLayer::Front);

  // The table is one shared object, so the two flags set here would outlast the test if BeginFrame
  // left them. Slot 63 is the highest index accepted, which makes a loop that stops one short show
  // up.
  CharaRectTable& table = CharaRectTable::Instance();
  table.slots[3].shown = true;
  table.slots[63].shown = true;
  table.BeginFrame();
  for (const CharaRect& slot : table.slots) EXPECT_FALSE(slot.shown);
  EXPECT_EQ(&EmoteRegistry::Instance(), &EmoteRegistry::Instance());
}

// An empty result means no such preset. Aliases, full-width marks among them, lead to the stored
// name, but "sparkles" does not shorten to "sparkle". FindPresetRow does no such folding: "Heart"
// misses, so callers have to normalise first.
TEST(EmotePresets, NamesAndAliasesNormalise) {
  EXPECT_EQ(NormalizePresetName("Kira"), "sparkle");
  EXPECT_EQ(NormalizePresetName("！？"), "surprise_q");
  EXPECT_EQ(NormalizePresetName("…"), "dots");
  EXPECT_EQ(NormalizePresetName(" HEART "), "heart");
  EXPECT_EQ(NormalizePresetName("puff"), "angry_puff");
  EXPECT_EQ(NormalizePresetName(""), "");
  EXPECT_EQ(NormalizePresetName("sparkles"), "");
  EXPECT_EQ(FindPresetRow("Heart"), nullptr);
  const std::vector<std::string>& names = PresetNames();
  // The size has to hold before the indexed reads below. They pin the order of the list as well as
  // its content.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "surprise");
  EXPECT_EQ(names[11], "gloom");
  EXPECT_EQ(names.back(), "angry_puff");
  for (const std::string& name : names) EXPECT_NE(FindPresetRow(name), nullptr) << name;
}

TEST(EmoteDefine, APresetNameCopiesThePreset) {
  EmoteDefStore store;
  std::string error;
  // With no items the name itself must be a preset. It is stored in normalised form, so "Heart" is
  // found under "heart".
  ASSERT_TRUE(DefineEmote(&store, "Heart", {}, &error)) << error;
  const EmoteDef& def = store.defs.at("heart");
  EXPECT_EQ(def.name, "heart");
  EXPECT_EQ(def.kind, EmoteSourceKind::Shape);
  EXPECT_EQ(def.shape, "heart");
  EXPECT_EQ(def.anchor, EmoteAnchor::HeadR);
  EXPECT_EQ(def.anims[0], EmoteAnimKind::Pop);
  EXPECT_EQ(def.anims[1], EmoteAnimKind::Pulse);
  EXPECT_EQ(def.animCount, 2);
  EXPECT_EQ(def.loop, 0);
  EXPECT_EQ(def.timeMs, 1800);
  EXPECT_EQ(def.size, 96.0f);
  // Colours are packed as alpha, red, green, blue: FF opaque, then FF, 5C and 8A.
  EXPECT_EQ(def.color, 0xFFFF5C8Au);
  EXPECT_TRUE(def.hasEdge);
}

// A name must hold something other than blanks, contain no equals sign and be at most 64
// characters long: 64 passes and 65 fails. The store holds at most 512 definitions.
TEST(EmoteDefine, NamesAndTheStoreLimit) {
  EmoteDefStore store;
  std::string error;
  for (const char* bad : {"", "   ", "a=b"}) {
    EXPECT_FALSE(DefineEmote(&store, bad, {"shape=heart"}, &error)) << bad;
    EXPECT_EQ(error, "bad name");
  }
  EXPECT_FALSE(DefineEmote(&store, std::string(65, 'n'), {"shape=heart"}, &error));
  EXPECT_EQ(error, "bad name");
  EXPECT_TRUE(DefineEmote(&store, std::string(64, 'n'), {"shape=heart"}, &error));
  // The 64-character name above is the first entry, so e1 to e511 add 511 more and fill the store
  // exactly.
  for (int i = 1; i < 512; ++i) ASSERT_TRUE(DefineEmote(&store, "e" + std::to_string(i), {"shape=dots"}, &error));
  ASSERT_EQ(store.defs.size(), 512u);
  EXPECT_FALSE(DefineEmote(&store, "one_more", {"shape=dots"}, &error));
  EXPECT_EQ(error, "too many emotes");
  // "E7" folds to the existing key e7, so this replaces an entry instead of adding one and is
  // allowed although the store is full.
  EXPECT_TRUE(DefineEmote(&store, "E7", {"shape=heart"}, &error)) << error;
  EXPECT_EQ(store.defs.at("e7").shape, "heart");
  EXPECT_EQ(store.defs.size(), 512u);
}

TEST(EmoteDefine, ShapeItemsComeFirstAndFailuresLeaveTheStoreAlone) {
  EmoteDefStore store;
  std::string error;
  ASSERT_TRUE(DefineEmote(&store, "red", {"color=#ff0000", "shape=heart"}, &error)) << error;
  // The shape item brings the preset's own colour with it. It is applied before the other items,
  // so the red written ahead of it in the list still wins over the heart's FF5C8A.
  EXPECT_EQ(store.defs.at("red").color, 0xFFFF0000u);
  ASSERT_TRUE(DefineEmote(&store, "two", {"shape=gloom", "shape=heart"}, &error)) << error;
  // Shape items apply in turn and the last one names the shape. The heart preset leaves the size
  // alone, so 150 is what the gloom item left behind; the default would be 96.
  EXPECT_EQ(store.defs.at("two").size, 150.0f);
  EXPECT_EQ(store.defs.at("two").shape, "heart");

  struct Case {
    Items items;
    const char* message;
  };
  // Messages quote the item as it was written. Four animations are one too many, and a trailing
  // plus sign counts as an empty, unknown animation. The last rows have no bad item in them: they
  // fail because the chosen source kind is left without its shape, picture or model.
  const Case failures[] = {
      {{"shape=xyz"}, "unknown shape: xyz"},
      {{"shape=heart", "size"}, "bad item: size"},
      {{"shape=heart", "=5"}, "bad item: =5"},
      {{"shape=heart", "foo=1"}, "unknown key: foo"},
      {{"shape=heart", "time=abc"}, "bad value: time=abc"},
      {{"shape=heart", "anim=pop+spin+fade+drop"}, "bad value: anim=pop+spin+fade+drop"},
      {{"shape=heart", "anim=pop+"}, "bad value: anim=pop+"},
      {{"shape=heart", "anim=pop+wiggle"}, "bad value: anim=pop+wiggle"},
      {{"images=../x.png"}, "bad value: images=../x.png"},
      {{"images=c:x.png"}, "bad value: images=c:x.png"},
      {{"kind=anime", "model=m"}, "no model/path for bad"},
      {{"size=20"}, "no shape for bad"},
      {{"kind=image"}, "no img for bad"},
  };
  for (const Case& c : failures) {
    EXPECT_FALSE(DefineEmote(&store, "bad", c.items, &error)) << c.message;
    EXPECT_EQ(error, c.message);
  }
  // The failing rows share one name, so a half-built definition stored by one of them would show
  // here.
  EXPECT_EQ(store.defs.count("bad"), 0u);
}

TEST(EmoteDefine, KeysClampAndConvert) {
  struct Case {
    const char* item;
    // Lambdas without captures convert to this pointer type, which lets each row carry its own
    // check.
    bool (*check)(const EmoteDef&);
  };
  // Numbers out of range are pulled to the nearest limit instead of failing. Scale reads large
  // values as per cent: 150 becomes 1.5, whereas 10 is taken as a factor and capped at 8, and 0
  // rises to 0.05. A time of 0 means no end.
  const Case cases[] = {
      {"scale=150", [](const EmoteDef& d) { return d.scale == 1.5f; }},
      {"scale=10", [](const EmoteDef& d) { return d.scale == 8.0f; }},
      {"scale=0", [](const EmoteDef& d) { return d.scale == 0.05f; }},
      {"time=Forever", [](const EmoteDef& d) { return d.timeMs == 0; }},
      {"time=700000", [](const EmoteDef& d) { return d.timeMs == 600000; }},
      {" Size = 20 ", [](const EmoteDef& d) { return d.size == 20.0f; }},
      {"size=1", [](const EmoteDef& d) { return d.size == 8.0f; }},
      {"frame_ms=3.9", [](const EmoteDef& d) { return d.frameMs == 16; }},
      {"anim=pop+spin+fade",
       [](const EmoteDef& d) {
         return d.animCount == 3 && d.anims[1] == EmoteAnimKind::Spin && d.anims[2] == EmoteAnimKind::Fade;
       }},
      {"images=a.png, ,b.png",
       [](const EmoteDef& d) { return d.kind == EmoteSourceKind::Image && d.images.size() == 2 && d.images[1] == "b.png"; }},
      {"edge=NONE", [](const EmoteDef& d) { return d.hasEdge && d.edge == 0; }},
      {"edge=0", [](const EmoteDef& d) { return d.hasEdge && d.edge == 0; }},
      {"layer=top", [](const EmoteDef& d) { return d.layer == EmoteLayer::Top; }},
      {"dx=-5000", [](const EmoteDef& d) { return d.dx == -2000.0f; }},
      {"se=none", [](const EmoteDef& d) { return d.se.empty(); }},
  };
  for (const Case& c : cases) {
    // A new store for each row keeps a key set by one row from helping the next.
    EmoteDefStore store;
    std::string error;
    ASSERT_TRUE(DefineEmote(&store, "k", {"shape=heart", c.item}, &error)) << c.item << ": " << error;
    EXPECT_TRUE(c.check(store.defs.at("k"))) << c.item;
  }
  EmoteDef def;
  std::string error;
  // "0" and "none" are accepted as an edge without colour, but "00" is neither of these nor a
  // colour, so it is refused.
  EXPECT_FALSE(def.SetKey("edge", "00", &error));
  EXPECT_EQ(error, "bad value: edge=00");
  std::string twenty;
  // The trailing comma leaves an empty part, which is skipped. Names past the sixteenth are
  // dropped without an error, so f0 to f15 remain.
  for (int i = 0; i < 20; ++i) twenty += "f" + std::to_string(i) + ".png,";
  ASSERT_TRUE(def.SetKey("img", twenty, &error));
  EXPECT_EQ(def.images.size(), 16u);
  EXPECT_EQ(def.images.back(), "f15.png");
}

}  // namespace
}  // namespace torvex::emote
