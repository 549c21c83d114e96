// The RPG field's images: walking sprites assembled from image names (the
// single image, a down-only set, a right-only set mirrored to the left),
// followers, NPCs by actor or set, the map objects' built-in images, the
// lazy rebuild on a new image generation, a script's sprite text, and the
// layer, opacity and camera-bound operations of the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_field_sprites.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "tests/genres/rpg_host_test_services.h"

namespace torvex::game2d {
namespace {

using FieldSpriteIds = std::array<std::int32_t, 4>;

// Gives each test an empty game state, fake services and a loaded actor table. The map is left to
// LoadRoom, since the character set test needs none.
class RpgFieldSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rpg::RpgState::Instance().Clear();
    SetGame2DLogSink(&QuietLog);
    // hero walks with a down-only set, mage with a right-only one; the
    // others share a single image.
    services.files["table/rpg_actor"] =
        "id!,name!,class:ref(rpg_class)!,lv:int[1..99],equip,face,walk,battle\n"
        "hero,H,fighter,1,,,solo,\nmage,M,wizard,1,,,side,\nc,C,fighter,1,,,lone,\nd,D,fighter,1,,,lone,\n"
        "e,E,fighter,1,,,lone,\n";
    // Maps image names to ids. The gaps are deliberate: "solo" has no walking image, "side" has
    // nothing for down or up, "big" has no right or down, and "crate" has no open form.
    services.frames = {{"solo_down", 1},     {"side_right", 2}, {"side_walk_right", 3}, {"lone", 4},
                       {"chest", 5},         {"chest_open", 6}, {"door", 7},            {"save", 8},
                       {"crate", 9},         {"big_up", 10},    {"big_left", 11},       {"big_walk_left", 12}};
    host.SetServices(&services);
    host.Begin(1280, 720);
    host.LoadDatabase("rpg");
    // "e" is the last row, so finding it shows the table was read to its end.
    ASSERT_NE(host.database.FindActor("e"), nullptr);
  }
  void TearDown() override {
    SetGame2DLogSink(nullptr);
    ResetGame2DLogForTest();
    rpg::RpgState::Instance().Clear();
  }
  static void QuietLog(const char*) {}

  // Three tile layers ("ground", "1234", "roof") over a 6 x 3 room, NPCs by
  // actor and by set, a chest, a door, a save point and an object with its
  // own image.
  void LoadRoom() {
    std::string layers = "[tileset t]\nimage t.png\nend\n";
    // The middle layer's name is all digits so that LayerIndex can be tested on a name that also
    // reads as a number.
    for (const char* name : {"ground", "1234", "roof"}) {
      layers += std::string("[layer ") + name + "]\ntileset t\ndata csv\n";
      for (int row = 0; row < 3; ++row) layers += "1,1,1,1,1,1\n";
      layers += "end\n";
    }
    std::string text = "tmap 1\nsize 6 3\n" + layers + "[collision]\ndata csv\n";
    // Only the middle row is open, in columns 1 to 4; a test that places the player has to stay
    // there.
    for (int row = 0; row < 3; ++row) text += row == 1 ? "1,0,0,0,0,1\n" : "1,1,1,1,1,1\n";
    // "pal" names an actor and "odd" names a set, yet both lead to the same images. The two chests
    // differ in that only crate_box brings its own image. The order of the objects matters to the
    // refresh test, which compares them by position.
    text +=
        "end\n[objects]\nplayer_start 24 24\nnpc pal 56 24 sprite=mage\nnpc odd 72 24 sprite=side\n"
        "chest box 40 8\ndoor gate 80 0 16 16\nsave_point rest 8 40\nchest crate_box 24 40 sprite=crate\nend\n";
    std::string error;
    ASSERT_TRUE(host.LoadMapText("room", text, {}, &error)) << error;
  }

  // Declared before the host, which keeps a pointer to it, so the host is destroyed first.
  rpghost_test::FakeRpgServices services;
  Game2DRpgHost host;
};

TEST_F(RpgFieldSpritesTest, CharacterSetsFillTheirGapsFromDownSingleOrMirroredRight) {
  // The four ids run down, left, right, up, and 0 means no image. In "big" the walking row shows a
  // fallback per direction: left has its own image 12, while up has none and reuses the standing
  // 10.
  const struct {
    const char* base;
    FieldSpriteIds standing, walking;
    bool mirror_left, present;
  } cases[] = {
      {"solo", {1, 1, 1, 1}, {1, 1, 1, 1}, false, true},         // only "_down": everywhere, walking too
      {"side", {0, 2, 2, 0}, {0, 3, 3, 0}, true, true},          // only right: left mirrored, walking included
      {" lone ", {4, 4, 4, 4}, {4, 4, 4, 4}, false, true},       // the single image
      {"big", {0, 11, 0, 10}, {0, 12, 0, 10}, false, true},      // a left set of its own is not mirrored
      {"nobody", {0, 0, 0, 0}, {0, 0, 0, 0}, false, false},
      {"", {0, 0, 0, 0}, {0, 0, 0, 0}, false, false},
  };
  for (const auto& c : cases) {
    const CharacterSprite sprite = LoadCharacterSprite(&services, c.base);
    EXPECT_EQ(sprite.standing, c.standing) << c.base;
    EXPECT_EQ(sprite.walking, c.walking) << c.base;
    // Index 1 is left, the one direction that can borrow the right image.
    EXPECT_EQ(sprite.mirror[1], c.mirror_left) << c.base;
    // One usable image is enough to be present: "side" counts although its down and up stay 0.
    EXPECT_EQ(sprite.present, c.present) << c.base;
  }
  EXPECT_FALSE(LoadCharacterSprite(nullptr, "solo").present);
}

TEST_F(RpgFieldSpritesTest, RefreshBuildsPlayerFollowersNpcsAndObjectsAndRebuildsOnANewGeneration) {
  LoadRoom();
  // The first member is the player and the next three follow, so "e" in fifth place gets no
  // sprite.
  rpg::RpgState::Instance().party = {"hero", "mage", "c", "d", "e"};
  host.RefreshSprites();
  EXPECT_EQ(host.playerSprite.standing, (FieldSpriteIds{1, 1, 1, 1})) << "the first member's set";
  ASSERT_EQ(host.followerSprites.size(), 3u) << "a party of five has three followers";
  EXPECT_TRUE(host.followerSprites[0].mirror[1]);
  // Follower 2 is party member 3, "d", because the list starts after the leader.
  EXPECT_EQ(host.followerSprites[2].standing, (FieldSpriteIds{4, 4, 4, 4}));
  ASSERT_EQ(host.npcSprites.size(), 2u);
  EXPECT_EQ(host.npcSprites[0].standing, (FieldSpriteIds{0, 2, 2, 0})) << "an actor id takes that actor's set";
  EXPECT_EQ(host.npcSprites[1].walking, (FieldSpriteIds{0, 3, 3, 0})) << "any other text names a set";

  // Spots in map order: the chest, the door, the save point, the crate.
  ASSERT_EQ(host.objectSpriteIds.size(), host.world.spots.size());
  // The id lists run parallel to world.spots. The player start takes up a slot there too, so it is
  // skipped by kind and not by position.
  std::vector<std::pair<std::int32_t, std::int32_t>> objects;
  for (std::size_t i = 0; i < host.world.spots.size(); ++i) {
    if (host.world.spots[i].kind == rpg::kFieldKindPlayerStart) continue;
    objects.emplace_back(host.objectSpriteIds[i], host.objectOpenIds[i]);
  }
  // Each pair is the closed and the open image, with 0 where there is no open one.
  EXPECT_EQ(objects, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 6}, {7, 0}, {8, 0}, {9, 0}}))
      << "a chest without an image uses chest and chest_open; its own image has no _open";

  // The fake counts each image name asked for, so an unchanged count proves that the refresh did
  // no lookup at all.
  const std::int32_t lookups = services.frameLookups;
  host.RefreshSprites();
  EXPECT_EQ(services.frameLookups, lookups) << "nothing changed: the images are reused";
  services.sheetGeneration = 1032;  // images reloaded
  host.RefreshSprites();
  EXPECT_GT(services.frameLookups, lookups);
  // The count is taken afresh after each rebuild, so that each cause, new images, a new device or
  // a new party, is tested alone.
  const std::int32_t reloaded = services.frameLookups;
  services.textureGeneration = 5;  // the device rebuilt
  host.RefreshSprites();
  EXPECT_GT(services.frameLookups, reloaded);
  const std::int32_t rebuilt = services.frameLookups;
  rpg::RpgState::Instance().party = {"mage"};
  host.RefreshSprites();
  EXPECT_GT(services.frameLookups, rebuilt) << "a changed party";
  EXPECT_TRUE(host.followerSprites.empty());
  EXPECT_TRUE(host.playerSprite.mirror[1]);
}

TEST_F(RpgFieldSpritesTest, TheDrawnPlayerFacesLeftWithTheRightImageMirrored) {
  LoadRoom();
  rpg::RpgState::Instance().party = {"mage"};
  // Column 2, row 1 is an open cell, and the last 1 is the facing, left.
  ASSERT_TRUE(host.world.TeleportPlayer(2, 1, 1));
  // No RefreshSprites call comes first: drawing a frame has to pick up the new party by itself.
  host.DrawFrame(services.draw.batch, 1, 1, 1, 0, 0);
  bool found = false;
  for (const testing_fakes::DrawnSprite& d : services.draw.batch.drawn) {
    if (d.layer != 4 || d.texture != 12) continue;  // image 2 (side_right) + 10
    found = true;
    // A negative width is how the batch is told to flip the image.
    EXPECT_LT(d.instance.w, 0) << "mirrored";
  }
  // Without this the loop could match nothing and the test would pass unchecked.
  EXPECT_TRUE(found);
}

TEST_F(RpgFieldSpritesTest, ASpriteTextSetsThePlayerAndListsWhatItCannotRead) {
  LoadRoom();
  rpg::RpgState::Instance().party = {"hero"};
  std::string problems;
  // Keys are trimmed and read in any case. The result counts entries with a known key, so "Right"
  // counts and "fly" does not; the unknown entry is reported whole.
  EXPECT_EQ(host.SetPlayerSprite(" Right = side_right ; fly=crate", &problems), 1);
  EXPECT_EQ(problems, "fly=crate");
  EXPECT_EQ(host.playerSprite.standing, (FieldSpriteIds{0, 2, 2, 0}));
  EXPECT_TRUE(host.playerSprite.mirror[1]);
  host.RefreshSprites();
  EXPECT_EQ(host.playerSprite.standing, (FieldSpriteIds{0, 2, 2, 0})) << "the script's look stays over refreshes";

  // All three known keys count, even though only "down" finds an image: "missing" is reported by
  // its name and "up" by its empty value, joined as "missing, ". The empty parts after the last
  // semicolons are ignored, and the text left from the previous call is replaced.
  EXPECT_EQ(host.SetPlayerSprite("down=lone;walk_down=missing;up;;", &problems), 3);
  EXPECT_EQ(problems, "missing, ") << "an image not found and a key without a value";
  EXPECT_EQ(host.playerSprite.standing, (FieldSpriteIds{4, 4, 4, 4}));
  // The walking image was not found, so walking falls back to the standing image 4.
  EXPECT_EQ(host.playerSprite.walking, (FieldSpriteIds{4, 4, 4, 4}));

  EXPECT_EQ(host.SetPlayerSprite("", &problems), 0);
  EXPECT_FALSE(host.playerSprite.present);
  // With the script's look gone, the refresh goes back to the party's first member, hero, whose
  // set is "solo".
  host.RefreshSprites();
  EXPECT_EQ(host.playerSprite.standing, (FieldSpriteIds{1, 1, 1, 1})) << "back to the actor's look";

  EXPECT_FALSE(host.SetPlayerActor("ghost"));
  EXPECT_EQ(host.playerActor, "ghost") << "kept anyway";
  // The id is trimmed before the lookup, and the chosen actor then wins over the party's leader,
  // who is still hero.
  EXPECT_TRUE(host.SetPlayerActor(" mage "));
  host.RefreshSprites();
  EXPECT_TRUE(host.playerSprite.mirror[1]);
}

TEST_F(RpgFieldSpritesTest, LayersByNameOrNumberOpacityAndCameraBounds) {
  LoadRoom();
  // A layer's name is tried before its number, so "1234" is layer 1 and not out of range. Numbers
  // count from 0 and may have leading zeros. Names are trimmed but case matters, unlike for the
  // collision layer, which answers -1; -2 means no such layer.
  const struct {
    const char* name;
    std::int32_t index;
  } names[] = {{"1234", 1}, {"2", 2}, {"002", 2}, {"3", -2}, {"12", -2}, {" Collision ", -1},
               {"ROOF", -2}, {" roof ", 2}, {"", -2}};
  for (const auto& row : names) EXPECT_EQ(host.LayerIndex(row.name), row.index) << "'" << row.name << "'";

  // Out of range opacity is clamped to 0..1 and still reported as success; only a bad index fails.
  EXPECT_TRUE(host.SetLayerAlpha(0, 1.5f));
  EXPECT_FLOAT_EQ(host.map.layers[0].alpha, 1.0f);
  EXPECT_TRUE(host.SetLayerAlpha(2, -0.5f));
  EXPECT_FLOAT_EQ(host.map.layers[2].alpha, 0.0f);
  // -1 is what LayerIndex returns for the collision layer, which therefore can be neither faded
  // nor hidden here.
  EXPECT_FALSE(host.SetLayerAlpha(-1, 0.5f));
  EXPECT_FALSE(host.SetLayerAlpha(3, 0.5f));
  EXPECT_FALSE(host.SetLayerVisible(-1, false));
  EXPECT_TRUE(host.SetLayerVisible(1, false));
  EXPECT_FALSE(host.map.layers[1].visible);

  // The third value is 0, so the numbers are stored but the bounds stay off; with 30 in its place
  // they take effect.
  host.SetCameraBounds(10, 20, 0, 50);
  EXPECT_EQ(host.cameraBounds, (std::array<float, 4>{10, 20, 0, 50}));
  EXPECT_FALSE(host.cameraBoundsSet);
  host.SetCameraBounds(10, 20, 30, 50);
  EXPECT_TRUE(host.cameraBoundsSet);
}

}  // namespace
}  // namespace torvex::game2d
