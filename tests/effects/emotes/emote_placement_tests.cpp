// Anchor rectangles, the character table, the texture cache, placement on
// stands, the per-layer collection and the draw state at fixed times,
// against a counting host.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "counting_emote_host.h"
#include "runtime/effects/emotes/emote_draw_state.h"
#include "runtime/effects/emotes/emote_show.h"

namespace torvex::emote {
namespace {

class EmotePlacement : public ::testing::Test {
 protected:
  // The stores are process-wide and keep a pointer to the host. Each test starts with them empty
  // and bound to its own host, and TearDown unbinds them before the fixture destroys that host.
  void SetUp() override { ResetEmoteStores(&host); }
  void TearDown() override { ResetEmoteStores(nullptr); }

  // Runs the same two steps as a real request, parsing the words and then showing the result. The
  // returned reference points into registry.shown, so it ends when that instance is removed.
  EmoteInstance& Show(const std::vector<std::string>& args, double now = 0) {
    EmoteShowArgs request;
    std::string message;
    EXPECT_TRUE(ParseEmoteShowArgs(args, &request, &message)) << message;
    EXPECT_TRUE(ShowEmote(registry, request, now, false, false, &message)) << message;
    return registry.shown.back();
  }
  // Writes to the store directly and so skips the name folding and checks of DefineEmote; pass the
  // name in the lower-case form that lookups use. The time of 0 means that the emote does not run
  // out by itself.
  void DefineImage(const std::string& name, std::vector<std::string> images) {
    EmoteDef def;
    def.name = name;
    def.kind = EmoteSourceKind::Image;
    def.images = std::move(images);
    def.timeMs = 0;
    EmoteDefStore::Instance().defs[name] = def;
  }

  CountingEmoteHost host;
  EmoteRegistry& registry = EmoteRegistry::Instance();
};

// Keys and names are trimmed and case-folded. A key matches when the name is equal to it or goes
// on with a slash or an underscore: "chara" covers "chara/bob_smile" but not "charab/x", and
// "alice" does not cover "alicia". Among matching keys the longest wins, so "chara/alice_smile"
// gets 2, not 1.
TEST_F(EmotePlacement, AnchorRectanglesTakeTheLongestFolderOrNamePrefix) {
  EmoteDefStore& store = EmoteDefStore::Instance();
  store.SetAnchorRect(" Chara ", 1, 1, 10, 10);
  store.SetAnchorRect("chara/alice", 2, 2, 20, 20);
  store.SetAnchorRect("alice", 3, 3, 30, 30);
  struct Case {
    const char* name;
    int x;  // 0: none
  } cases[] = {
      {"chara/alice_smile", 2}, {"CHARA/ALICE/smile", 2}, {"chara/bob_smile", 1}, {"charab/x", 0},
      {"chara", 1},             {"alice_angry", 3},       {"alicia", 0},          {"chara/alice", 2},
  };
  for (const Case& c : cases) {
    EmoteAnchorRect rect;
    EXPECT_EQ(store.LookupAnchorRect(c.name, &rect), c.x != 0) << c.name;
    if (c.x != 0) {
      EXPECT_EQ(rect.x, c.x) << c.name;
    }
  }
  // w 0 removes; the lookup falls back to the shorter key.
  store.SetAnchorRect("chara/alice", 0, 0, 0, 5);
  EmoteAnchorRect rect;
  ASSERT_TRUE(store.LookupAnchorRect("chara/alice_smile", &rect));
  EXPECT_EQ(rect.x, 1);

  // 256 keys: a new one is ignored, a declared one still changes.
  store.anchorRects.clear();
  // The x of each entry is its number, so k7 starts with 7 and the later 77 proves that it was
  // overwritten in the full table.
  for (int i = 0; i < 256; ++i) store.SetAnchorRect("k" + std::to_string(i), i, 0, 5, 5);
  store.SetAnchorRect("new", 1, 1, 5, 5);
  EXPECT_FALSE(store.LookupAnchorRect("new", &rect));
  store.SetAnchorRect("k7", 77, 0, 5, 5);
  ASSERT_TRUE(store.LookupAnchorRect("k7", &rect));
  EXPECT_EQ(rect.x, 77);
  EXPECT_EQ(store.anchorRects.size(), 256u);
  store.SetAnchorRect(std::string(129, 'a'), 1, 1, 5, 5);
  EXPECT_EQ(store.anchorRects.size(), 256u);
}

// A stand is found by the last part of its picture path, either in full or up to an underscore or
// hyphen. "Stand\ALICE_01" therefore answers to "alice" and "alice_01", and "chara/carol-2" to
// "carol", but "ali" stops in the middle of a word. Both kinds of slash separate folders.
TEST_F(EmotePlacement, CharaTableFindsStandsByPictureName) {
  CharaRectTable& table = CharaRectTable::Instance();
  table.SetSlot(4, 0, 0, 100, 0, 10, 10, "bob_01");  // zero height: not recorded
  // Slots run from 0 to 63, so 64 is ignored instead of being written past the end.
  table.SetSlot(64, 0, 0, 100, 100, 10, 10, "bob_01");
  EXPECT_EQ(table.FindSlotByName("bob"), -1);
  table.SetSlot(5, 10, 20, 100, 200, 0, -3, "Stand\\ALICE_01");
  // Picture sizes of 0 and -3 are raised to 1. Anchor points are scaled by drawn size over picture
  // size, so a zero here would become a divisor.
  EXPECT_EQ(table.slots[5].imageW, 1);
  EXPECT_EQ(table.slots[5].imageH, 1);
  table.SetSlot(7, 10, 20, 100, 200, 50, 50, "chara/carol-2");
  EXPECT_EQ(table.FindSlotByName(" Alice "), 5);
  EXPECT_EQ(table.FindSlotByName("alice_01"), 5);
  EXPECT_EQ(table.FindSlotByName("carol"), 7);
  EXPECT_EQ(table.FindSlotByName("ali"), -1);
  EXPECT_EQ(table.FindSlotByName(""), -1);
  table.BeginFrame();  // not drawn this frame: not found
  EXPECT_EQ(table.FindSlotByName("alice"), -1);
}

TEST_F(EmotePlacement, ImagesLoadOnceAndUnsafeNamesNeverReachTheHost) {
  DefineImage("face", {"emote/face.png"});
  const std::uint32_t first = Show({"face"}).texture;
  // The second show has to find the texture in the cache: the same id comes back and the host has
  // seen a single load.
  EXPECT_EQ(Show({"face"}).texture, first);
  EXPECT_EQ(host.loads, (std::vector<std::string>{"emote/face.png"}));

  host.loads.clear();
  std::int32_t w = 0, h = 0;
  // Refused are parent folders anywhere in the path, drive letters, a leading slash of either
  // kind, control characters and the empty name. The empty load list afterwards shows that they
  // are stopped before the host is asked, not by a failed load.
  for (const char* name : {"../a.png", "c:/x.png", "/abs.png", "\\abs.png", "a\tb.png", "a/../b.png", ""}) {
    EXPECT_EQ(registry.GetImageTexture(name, &w, &h), 0u) << name;
  }
  EXPECT_TRUE(host.loads.empty());
  // Bytes above the ASCII range are ordinary in UTF-8 names and must not be taken for control
  // characters.
  EXPECT_NE(registry.GetImageTexture("emote/ハート.png", &w, &h), 0u);
  EXPECT_EQ(host.loads, (std::vector<std::string>{"emote/ハート.png"}));
  // A failed load caches nothing and is asked again.
  EXPECT_EQ(registry.GetImageTexture("missing.png", &w, &h), 0u);
  EXPECT_EQ(registry.GetImageTexture("missing.png", &w, &h), 0u);
  // One load for the Japanese name and two for the missing one, since a failure is not remembered.
  EXPECT_EQ(host.loads.size(), 3u);

  // Shapes: one texture per shape, colours, outline and side.
  const std::uint32_t a = registry.GetShapeTexture("heart", 0, 0, false, 64, &w, &h);
  EXPECT_EQ(registry.GetShapeTexture("heart", 0, 0, false, 64, &w, &h), a);
  EXPECT_NE(registry.GetShapeTexture("heart", 0, 0xFF000000u, false, 64, &w, &h), a);
  EXPECT_NE(registry.GetShapeTexture("heart", 0, 0, false, 128, &w, &h), a);
  EXPECT_EQ(w, 128);
  // Four requests above, but the second repeats the first, so three textures are made.
  EXPECT_EQ(host.creates, 3);
  // The key spells out the request: shape, main colour and edge colour as eight hex digits, the
  // no-edge flag and the side. An argument that changes the picture has to be part of it, or two
  // different pictures would share one texture.
  EXPECT_TRUE(registry.textureCache.count("s|heart|00000000|FF000000|0|64"));
  EXPECT_EQ(registry.GetShapeTexture("nosuchshape", 0, 0, false, 64, &w, &h), 0u);
}

// The cache is trimmed when an insertion finds 96 entries in it. Textures held by shown emotes
// must survive, and so must those of an emote still being put together, which is not in the shown
// list yet.
TEST_F(EmotePlacement, TrimKeepsTexturesInUseAndThoseOfTheShowUnderWay) {
  // 96 cached images, 10 of them used by shown emotes.
  std::int32_t w = 0, h = 0;
  for (int i = 0; i < 96; ++i) {
    char name[16];
    // Two digits with a leading zero make the text order of the keys the same as the number order.
    std::snprintf(name, sizeof name, "img%02d.png", i);
    registry.GetImageTexture(name, &w, &h);
  }
  ASSERT_EQ(registry.textureCache.size(), 96u);
  std::set<std::uint32_t> in_use;
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "img%02d.png", 86 + i);  // the last in key order
    DefineImage("e" + std::to_string(i), {name});
    // Emote e0 uses img86 and e9 uses img95, so the ids collected here are the last ten of the
    // first 96 images.
    in_use.insert(Show({"e" + std::to_string(i)}).texture);
  }
  EXPECT_EQ(registry.textureCache.size(), 96u);  // all served from the cache
  registry.GetImageTexture("zz.png", &w, &h);
  // The trim releases 49 of the 96 and leaves 47; the new image makes 48.
  EXPECT_EQ(registry.textureCache.size(), 48u);  // 47 kept, then the new one
  EXPECT_EQ(host.released.size(), 49u);
  for (const std::uint32_t id : in_use) EXPECT_TRUE(host.live.count(id)) << id;
  for (const std::uint32_t id : host.released) EXPECT_FALSE(in_use.count(id));

  // A 3-frame image emote shown into a full cache that already holds its
  // first image (first in key order, used by no shown emote): the trim run
  // by the second image's insertion must not release the first.
  registry.GetImageTexture("a1.png", &w, &h);
  // The cache size is part of the name and grows with each load, so the names do not repeat and
  // the loop ends at 96.
  while (registry.textureCache.size() < 96) {
    registry.GetImageTexture("pad" + std::to_string(registry.textureCache.size()) + ".png", &w, &h);
  }
  DefineImage("seq", {"a1.png", "a2.png", "a3.png"});
  const EmoteInstance& seq = Show({"seq"});
  // The first frame is in texture and the list holds those after it, hence 2 for three images.
  ASSERT_EQ(seq.frameTextures.size(), 2u);
  EXPECT_TRUE(host.live.count(seq.texture));
  for (const std::uint32_t id : seq.frameTextures) EXPECT_TRUE(host.live.count(id)) << id;
  for (const std::uint32_t id : in_use) EXPECT_TRUE(host.live.count(id)) << id;
}

// Losing the device empties the cache and makes the ids held by the instances worthless. Until
// Update has fetched new textures there is nothing to collect, which is better than drawing with
// dead ids. A time of 0 keeps both emotes alive until 5000.
TEST_F(EmotePlacement, DeviceLossDrawsAgainAfterOneUpdate) {
  DefineImage("face", {"emote/face.png"});
  Show({"face", "time=0"});
  Show({"heart", "time=0", "layer=front"});
  const double now = 5000;
  registry.Update(now, true, 1.0f);
  std::vector<EmoteDrawItem> before;
  registry.CollectDrawItems(EmoteLayer::Front, now, true, 1.0f, &before);
  ASSERT_EQ(before.size(), 2u);

  registry.ReloadAfterDeviceLoss();
  EXPECT_TRUE(registry.textureCache.empty());
  EXPECT_TRUE(host.released.empty());  // the device took them
  std::vector<EmoteDrawItem> lost;
  registry.CollectDrawItems(EmoteLayer::Front, now, true, 1.0f, &lost);
  EXPECT_TRUE(lost.empty());
  registry.Update(now + 16, true, 1.0f);
  std::vector<EmoteDrawItem> after;
  registry.CollectDrawItems(EmoteLayer::Front, now + 16, true, 1.0f, &after);
  ASSERT_EQ(after.size(), 2u);
  // A different id shows that the instance itself was given the new texture, not merely the cache.
  EXPECT_NE(after[0].texture, before[0].texture);
  EXPECT_NE(after[1].texture, before[1].texture);
  // The image was loaded once before the loss and once after. The heart does not count here,
  // because shapes are created from pixels and not loaded.
  EXPECT_EQ(host.loads.size(), 2u);
}

// When no image loads, an emote whose name is also a shape is drawn as that shape and the host
// gets one log line. "myface" names no shape, so showing it fails with a message.
TEST_F(EmotePlacement, ImageFallbackAndShapeSides) {
  DefineImage("sweat", {"missing.png"});
  EmoteInstance& sweat = Show({"sweat"});
  EXPECT_EQ(sweat.sourceKind, EmoteSourceKind::Shape);
  EXPECT_EQ(sweat.def.shape, "sweat");
  ASSERT_EQ(host.logs.size(), 1u);
  EXPECT_EQ(host.logs[0], "[漫符] sweat: 絵が見つからないので shape:sweat で出す");

  DefineImage("myface", {"missing.png"});
  EmoteShowArgs request;
  std::string message;
  ASSERT_TRUE(ParseEmoteShowArgs({"myface"}, &request, &message));
  EXPECT_FALSE(ShowEmote(registry, request, 0, false, false, &message));
  EXPECT_EQ(message, "emote: cannot draw myface (image not found)");

  struct Case {
    const char* size;
    const char* scale;
    // The side is twice size times scale, kept between 32 and 512. 96 gives 192, 8 at 0.05 would
    // be under 1 and gives 32, 512 at 8 is capped, and 50 gives 100, which becomes 104, the next
    // multiple of 8.
    int side;
  } cases[] = {{"96", "1", 192}, {"8", "0.05", 32}, {"512", "8", 512}, {"50", "1", 104}};
  for (const Case& c : cases) {
    EXPECT_EQ(Show({"heart", std::string("size=") + c.size, std::string("scale=") + c.scale}).textureW, c.side)
        << c.size;
  }
}

TEST_F(EmotePlacement, StandAnchorsAndTheReapingOfLostStands) {
  CharaRectTable& table = CharaRectTable::Instance();
  table.SetSlot(2, 100, 50, 200, 400, 100, 200, "alice_01");  // drawn at twice the picture size
  EmoteInstance& head = Show({"heart", "chara=2", "time=0", "at=head"});
  float x = 0, y = 0, alpha = 0;
  // Anchor points are worked out in picture pixels, multiplied by the drawn scale of 2 and moved
  // by the stand's corner at (100, 50).
  ASSERT_TRUE(registry.ComputeAnchorPoint(head, &x, &y, &alpha));
  // Default rectangle 30x30 at (35, 10): head point (50, 1) in the picture.
  EXPECT_NEAR(x, 50 * 2 + 100, 1e-3);
  EXPECT_NEAR(y, 1 * 2 + 50, 1e-3);
  // Center uses the middle of the whole picture, (50, 100), so the small rectangle declared on the
  // next line has no effect on it.
  head.def.anchor = EmoteAnchor::Center;
  EmoteDefStore::Instance().SetAnchorRect("alice", 0, 0, 10, 10);
  ASSERT_TRUE(registry.ComputeAnchorPoint(head, &x, &y, &alpha));
  EXPECT_NEAR(x, 50 * 2 + 100, 1e-3);
  EXPECT_NEAR(y, 100 * 2 + 50, 1e-3);
  // The middle of the declared 10 by 10 rectangle is (5, 5), which lands on (110, 60).
  head.def.anchor = EmoteAnchor::Face;  // the declared rectangle now applies
  ASSERT_TRUE(registry.ComputeAnchorPoint(head, &x, &y, &alpha));
  EXPECT_NEAR(x, 5 * 2 + 100, 1e-3);
  EXPECT_NEAR(y, 5 * 2 + 50, 1e-3);

  // A 150 ms gap is survived, a 200 ms one is not.
  registry.ReapCharaEmotes(1000);
  EXPECT_TRUE(head.seenWithChara);
  table.BeginFrame();
  registry.ReapCharaEmotes(1016);
  registry.ReapCharaEmotes(1166);
  table.SetSlot(2, 100, 50, 200, 400, 100, 200, "alice_01");
  // The stand is back 166 ms after the pass at 1016 first missed it, so the count of missing time
  // starts again from nothing.
  registry.ReapCharaEmotes(1182);
  ASSERT_EQ(registry.shown.size(), 1u);
  table.BeginFrame();
  // Missing time counts from the first pass that does not find the stand, not from the last that
  // did. The stand was last seen at 1182, yet the emote survives 2000 and also 2190, which is 190
  // ms on. At 2210 the gap is 210 ms and the emote goes, after which head must not be used.
  registry.ReapCharaEmotes(2000);
  registry.ReapCharaEmotes(2190);
  EXPECT_EQ(registry.shown.size(), 1u);
  registry.ReapCharaEmotes(2210);
  EXPECT_TRUE(registry.shown.empty());

  // A stand that was never drawn is left to the update.
  Show({"heart", "chara=9"});
  registry.ReapCharaEmotes(3000);
  registry.ReapCharaEmotes(9000);
  EXPECT_EQ(registry.shown.size(), 1u);
}

TEST_F(EmotePlacement, FaceWindowAndCutinTargetsNeedTheirTarget) {
  EmoteInstance& face = Show({"heart", "chara=FaceWindow"});
  // The copy can be aimed at another target without changing the instance in the registry.
  EmoteInstance copy = face;
  float x = 0, y = 0, alpha = 0;
  EXPECT_FALSE(registry.ComputeAnchorPoint(copy, &x, &y, &alpha));  // the base host has no face window
  copy.targetKind = EmoteTargetKind::Cutin;
  copy.cutinNumber = 3;
  EXPECT_FALSE(registry.ComputeAnchorPoint(copy, &x, &y, &alpha));  // an empty cut-in slot
}

// A target matches by the slot it leads to, not by how it was written: "2" removes the emote given
// slot 2 and also the one given "bob", because bob stands in that slot. The emotes on slot 3 and
// without a character remain. An empty id and target together match whatever is left.
TEST_F(EmotePlacement, RemoveMatchingByIdAndTarget) {
  CharaRectTable::Instance().SetSlot(2, 0, 0, 100, 100, 100, 100, "bob_01");
  Show({"heart", "id=a", "chara=2"});
  Show({"heart", "id=b", "chara=bob"});
  Show({"heart", "id=c", "chara=3"});
  Show({"heart", "id=a2"});
  EXPECT_EQ(registry.RemoveMatching("", "2"), 2);
  ASSERT_EQ(registry.shown.size(), 2u);
  EXPECT_EQ(registry.shown[0].id, "c");
  EXPECT_EQ(registry.RemoveMatching("A2", ""), 0);  // ids are case-sensitive
  EXPECT_EQ(registry.RemoveMatching("", ""), 2);
}

// The pose and draw item at fixed times of the freeze-aware clock.
TEST_F(EmotePlacement, DrawStateAtFixedTimes) {
  // Each definition is copied from an earlier one and changed in few fields, so an edit to pop
  // also reaches the others. With the default loop of 1, pop plays once and rests at scale 1, as
  // the row for 700 shows.
  EmoteDef pop;
  pop.anims = {EmoteAnimKind::Pop, EmoteAnimKind::None, EmoteAnimKind::None};
  pop.animCount = 1;
  pop.periodMs = 600;
  EmoteDef none = pop;
  none.anims[0] = EmoteAnimKind::None;
  EmoteDef blink = none;
  blink.anims[0] = EmoteAnimKind::Blink;
  // With no period of its own the blink runs at the default for its kind, and a loop of 0 repeats
  // it without end: it is dim at 300 and again at 800.
  blink.periodMs = 0;
  blink.loop = 0;
  // With a second animation the pop gets half of its 600 ms period, so its peak at 60 % falls at
  // 180. The bounce starts counting there, which makes 480 the middle of its first hop: 300 of 600
  // ms. A negative dy points up.
  EmoteDef pop_bounce = pop;
  pop_bounce.anims[1] = EmoteAnimKind::Bounce;
  pop_bounce.animCount = 2;
  pop_bounce.loop = 0;
  struct Case {
    const EmoteDef* def;
    double t;
    // A life above 0 adds a fade at both ends. With 1000, alpha rises over the first 120 ms, so 60
    // gives 0.5, and falls over the last 200 ms, so 900 gives 0.5. Past the end it stays at 0. A
    // life of 0 has no fades, and the pop row at time 0 keeps alpha 1.
    std::int32_t life;
    float flash;
    float scale, alpha, dy;
  } cases[] = {
      {&pop, 0, 0, 1, 0.0f, 1, 0},          {&pop, 360, 0, 1, 1.25f, 1, 0},  // the peak at 60 %
      {&pop, 300, 0, 1, 1.2074f, 1, 0},  {&pop, 599, 0, 1, 1.001f, 1, 0},        {&pop, 700, 0, 1, 1.0f, 1, 0},
      {&none, 800, 1000, 1, 1, 1.0f, 0},    {&none, 900, 1000, 1, 1, 0.5f, 0},
      {&none, 1000, 1000, 1, 1, 0.0f, 0},   {&none, 1200, 1000, 1, 1, 0.0f, 0},
      {&none, 60, 1000, 1, 1, 0.5f, 0},     {&blink, 200, 0, 1, 1, 1.0f, 0},
      {&blink, 300, 0, 1, 1, 0.15f, 0},     {&blink, 600, 0, 1, 1, 1.0f, 0},
      {&blink, 800, 0, 1, 1, 0.15f, 0},     {&blink, 300, 0, 0, 1, 1.0f, 0},  // flashing off: no dimming
      {&pop_bounce, 180, 0, 1, 1.25f, 1, 0},  // pop over 300 ms; the bounce waits for its peak
      {&pop_bounce, 480, 0, 1, 1, 1, -18},  // half of a 600 ms hop: 0.18 of 100
  };
  for (const Case& c : cases) {
    const EmoteAnimPose pose = EvaluateEmoteAnim(*c.def, c.t, c.life, 100.0f, true, c.flash);
    EXPECT_NEAR(pose.scale, c.scale, 1e-3) << c.t;
    EXPECT_NEAR(pose.alpha, c.alpha, 1e-3) << c.t;
    EXPECT_NEAR(pose.dy, c.dy, 1e-3) << c.t;
  }
  // Switched off: neutral from the first frame to the last.
  for (const double t : {0.0, 50.0, 999.0}) {
    // At 0 and 999 of 1000 the fades would make the emote nearly invisible, so alpha 1 shows that
    // the switch turns those off along with the animation.
    const EmoteAnimPose pose = EvaluateEmoteAnim(pop, t, 1000, 100.0f, false, 1.0f);
    EXPECT_EQ(pose.scale, 1.0f);
    EXPECT_EQ(pose.alpha, 1.0f);
  }

  // Two calls at one time give identical items, tremble included; image
  // frames cycle every frameMs.
  DefineImage("seq", {"a1.png", "a2.png", "a3.png"});
  EmoteInstance& seq = Show({"seq", "anim=tremble", "frame_ms=100"});
  // No Update runs in this test, so the flag is set by hand; an instance that has not started
  // gives no draw item, as the last check shows.
  seq.started = true;
  // The loop samples the middle of each 100 ms frame: 50, 150 and 250 show the three images, and
  // 350 is frame 3 of 3, which wraps to the first.
  const std::vector<std::uint32_t> ids = {seq.texture, seq.frameTextures[0], seq.frameTextures[1], seq.texture};
  for (int i = 0; i < 4; ++i) {
    EmoteDrawItem a, b;
    float fa = 0, fb = 0;
    ASSERT_TRUE(registry.ComputeDrawItem(seq, 50.0 + 100.0 * i, true, 1.0f, &a, &fa));
    ASSERT_TRUE(registry.ComputeDrawItem(seq, 50.0 + 100.0 * i, true, 1.0f, &b, &fb));
    EXPECT_EQ(a.texture, ids[static_cast<std::size_t>(i)]) << i;
    // Exact equality is intended. The tremble has to follow from the time alone, so a generator
    // that moves on with each call would fail here.
    EXPECT_EQ(std::tie(a.texture, a.x, a.y, a.w, a.h, a.rotation, a.alpha),
              std::tie(b.texture, b.x, b.y, b.w, b.h, b.rotation, b.alpha));
  }
  EmoteDrawItem item;
  float factor = 0;
  seq.started = false;
  EXPECT_FALSE(registry.ComputeDrawItem(seq, 500, true, 1.0f, &item, &factor));
}

}  // namespace
}  // namespace torvex::emote
