// The platform mode host over a stand-in of the host's services: map names
// and the files they read, the map test play and its hot reload, layer and
// tile requests, map conditions, the HUD values and the drawing into a
// batch that keeps what it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "draw_services_fake.h"
#include "game2d_log_capture.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"

namespace torvex {
namespace {

// Texts by path (every read noted), one 32 x 32 image for any picture path
// (texture 70 + image number), sprite 5 a 16 x 24 frame standing on its
// bottom centre, and the plain texture 9.
class PlatHostServices final : public IGame2DPlatformServices {
 public:
  std::map<std::string, std::string> texts;
  // A name is noted before it is looked up, so reads that fail are listed too. Tests compare the
  // whole list to prove which file was asked for, or that none was.
  std::vector<std::string> reads;
  bool ReadDataText(const std::string& name, std::string& text) override {
    reads.push_back(name);
    const auto found = texts.find(name);
    if (found == texts.end()) return false;
    text = found->second;
    return true;
  }
  // Makes the image number visible in what is drawn: image 3 comes out as texture 73.
  std::uint32_t SheetTexture(std::int32_t sheet) override { return 70 + static_cast<std::uint32_t>(sheet); }
  std::int32_t SheetGeneration() override { return 1; }
  float ShakeScale() override { return 1; }
  std::int32_t TextureGeneration() override { return 1; }
  bool ReadConfigInt(const std::string&, std::int32_t&) override { return false; }
  // Any path succeeds as image 1. At 32 x 32 it holds four tiles of the map's 16 x 16 grid, enough
  // for the tiles 1 and 2 that the map text uses.
  std::int32_t LoadMapImage(const std::string&, bool, std::int32_t* w, std::int32_t* h) override {
    *w = *h = 32;
    return 1;
  }
  std::int32_t FindSheetFrame(const std::string&) override { return 0; }
  // Any id but 5 answers false, and nothing is drawn for it. The pivot of (0.5, 1) makes x the
  // middle and y the bottom edge, so a picture placed at an actor's feet stands on them.
  bool ResolveSprite(std::int32_t id, double, float x, float y, float, float, vk2d::SpriteInstance2D* instance,
                     std::uint32_t* texture) override {
    if (id != 5) return false;
    instance->x = x, instance->y = y, instance->w = 16, instance->h = 24;
    instance->pivotX = 0.5f, instance->pivotY = 1.0f;
    *texture = 50;
    return true;
  }
  // The rectangle is a small patch in the middle of the texture, away from its edges. Texture 9 in
  // a drawn sprite marks a plain box and not a picture.
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return 9;
  }
};

using testing_fakes::DrawnSprite;
using PlatHostBatch = testing_fakes::KeepingBatch;

// 4 x 3 cells of 16 pixels: a floor, a back layer and a front layer on one
// tileset, the start and a checkpoint 32 wide at x 100.
std::string PlatHostMapText(const std::string& collision_top = "....", const std::string& back_top = "0,0,0,0",
                            bool extra_layer = false) {
  // The two arguments replace the top row of the collision layer and of the back layer, which lets
  // a test make a second text that differs in chosen cells. The floor is row 2, so its top edge is
  // y 32, where the player starts.
  std::string text =
      "tmap 1\nname \"t\"\nsize 4 3 tile 16 16\n\n[tileset ground]\nimage \"tiles.png\"\ngrid 16 16\n\n"
      "[layer back]\ntileset \"ground\"\ndata csv\n" +
      back_top + "\n0,0,0,0\n1,1,1,1\nend\n\n[layer front]\ntileset \"ground\"\nz front\ndata csv\n"
                 "0,0,0,0\n0,0,0,0\n2,2,2,2\nend\n\n";
  // A third layer changes the layer count and nothing else, which a reload has to refuse.
  if (extra_layer) text += "[layer more]\ntileset \"ground\"\ndata csv\n0,0,0,0\n0,0,0,0\n0,0,0,0\nend\n\n";
  // Tests rely on this order: player_start is the first object, and the "end" that closes the
  // objects is the last one in the text.
  text += "[collision]\ndata chars\n" + collision_top + "\n....\n####\nend\n\n[objects]\nplayer_start start 16 32\n"
          "checkpoint cp 100 16 32 16\nend\n";
  return text;
}

class PlatformModeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CaptureGame2DLog();
    host.SetGameState(&state);
    services.texts["game2d/map/t"] = PlatHostMapText();
  }
  void TearDown() override { ResetGame2DLogForTest(); }
  // Keeps the tests short: the error is thrown away unless the caller passes a string for it, and
  // without an entry name the map's own start is used.
  bool Load(const std::string& name, std::string* error = nullptr, const std::string& entry = "") {
    std::string ignored;
    return host.LoadMap(name, entry, services, error != nullptr ? error : &ignored);
  }
  // Looks for a part of a line among all the lines caught so far. A message from an earlier step
  // matches as well, so a loop over several cases has to clear the lines first.
  bool Logged(const std::string& text) const {
    for (const std::string& line : testing::CapturedGame2DLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The host is given a pointer to the state, so the state is declared before it and destroyed
  // after it.
  GameState state;
  PlatHostServices services;
  PlatformModeHost host;
  PlatHostBatch batch;
};

TEST_F(PlatformModeHostTest, MapNamesReadTheirFileOrFailWithoutReading) {
  services.texts["game2d/map/stage1"] = PlatHostMapText();
  services.texts["maps/stage1.txt"] = PlatHostMapText();
  // A bare name is looked up under game2d/map/, while a name with a folder is taken as a path,
  // with its spaces trimmed and its backslashes turned round. Names that climb with ".." or start
  // at the root are refused before any read, also when they are written with backslashes.
  struct Case {
    const char* name;
    const char* read;   // the one path read, "" none
    const char* error;  // "" success
  } cases[] = {
      {"stage1", "game2d/map/stage1", ""},
      {" maps\\stage1.txt ", "maps/stage1.txt", ""},
      {"   ", "", "マップの名前が要ります"},
      {"missing", "game2d/map/missing", "マップを読めません: game2d/map/missing"},
      {"../secret.txt", "", "マップの名前に使えない形です: ../secret.txt"},
      {"/etc/passwd", "", "マップの名前に使えない形です: /etc/passwd"},
      {"maps\\..\\..\\x", "", "マップの名前に使えない形です: maps\\..\\..\\x"},
  };
  for (const Case& c : cases) {
    services.reads.clear();
    std::string error;
    // An empty error text in the table stands for success, so one column gives both the expected
    // answer and the message.
    EXPECT_EQ(Load(c.name, &error), *c.error == '\0') << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(services.reads, *c.read ? std::vector<std::string>{c.read} : std::vector<std::string>{}) << c.name;
  }
  EXPECT_TRUE(host.mapLoaded) << "a failed load keeps the map before it";
  // The second case was the last to load, and the five failures after it left its map in place.
  // The kept name is trimmed but still has the backslash it was asked with.
  EXPECT_EQ(host.mapName, "maps\\stage1.txt");
}

TEST_F(PlatformModeHostTest, LoadedMapGivesTheCopyImagesBoundsAndItsSummary) {
  ASSERT_TRUE(Load("t"));
  // Back and front. The collision layer is kept apart and is not counted here or in the summary
  // line.
  EXPECT_EQ(host.map.layers.size(), 2u);
  ASSERT_EQ(host.tilesetImages.size(), 1u);
  EXPECT_EQ(host.tilesetImages[0].image, 1);
  EXPECT_EQ(host.areaNames.count("cp"), 0u) << "a checkpoint is a point kind";
  EXPECT_TRUE(Logged("マップ t: 4x3（16x16 px）層 2・物 2・タイルの組 1・背景の絵 0"));
  // The width is 0, so the height of 100 is not used either, and the camera gets the whole map: 4
  // x 16 is 64 and 3 x 16 is 48.
  host.SetCameraBounds(0, 0, 0, 100);
  EXPECT_FALSE(host.customBounds) << "a side of 0 returns the camera to the map's rectangle";
  EXPECT_EQ(host.world.camera.bounds.w, 64);
  EXPECT_EQ(host.world.camera.bounds.h, 48);
}

TEST_F(PlatformModeHostTest, LayerReferencesTileValuesAndLayerSettings) {
  ASSERT_TRUE(Load("t"));
  // -1 stands for the collision layer and -2 for no layer. The word collision is matched in any
  // case, but a layer's name is exact, so "Front" finds nothing. "01" is read as index 1, "0001"
  // is not accepted, and "2" is past the two layers.
  struct Ref {
    const char* text;
    std::int32_t want;
  } refs[] = {{"COLLISION", -1}, {"01", 1}, {"front", 1}, {"Front", -2}, {"0001", -2}, {"", -2}, {"2", -2}};
  for (const Ref& r : refs) EXPECT_EQ(host.ResolveLayerRef(r.text), r.want) << r.text;

  // The same text can mean different things: "H" is collision code 3, but for a tile layer it is a
  // mirror mark without a number and fails. The limits differ too, 255 for a collision code and
  // 65535 for a tile.
  struct Tile {
    const char* text;
    bool collision, ok;
    std::uint32_t value;
  } tiles[] = {{"#", true, true, 1},         {"7", true, true, 7},     {"300", true, false, 0},
               {"H", true, true, 3},         {"H", false, false, 0},   {" 12hv ", false, true, 12u | kTileFlipH | kTileFlipV},
               {"65536", false, false, 0},   {"12HH", false, false, 0}, {"", false, false, 0}};
  for (const Tile& t : tiles) {
    std::uint32_t value = 0;
    EXPECT_EQ(ParseTileValue(t.text, t.collision, value), t.ok) << t.text;
    if (t.ok) EXPECT_EQ(value, t.value) << t.text;
  }

  EXPECT_TRUE(host.SetLayerAlpha(0, 1.5f));
  EXPECT_EQ(host.map.layers[0].alpha, 1.0f);
  EXPECT_TRUE(host.SetLayerAlpha(0, -1));
  EXPECT_EQ(host.map.layers[0].alpha, 0.0f);
  // NaN compares false with both ends of the range, so it needs a rule of its own: the layer
  // becomes fully opaque.
  EXPECT_TRUE(host.SetLayerAlpha(0, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(host.map.layers[0].alpha, 1.0f);
  EXPECT_FALSE(host.SetLayerAlpha(2, 1));

  ASSERT_TRUE(host.SetTile(0, 1, 0, 7));
  EXPECT_EQ(host.map.CellAt(0, 1, 0), 7u) << "the drawn copy follows the world's edit";
  // After a reset, layer 0 no longer exists, so the calls that worked a moment ago have to be
  // refused and must not reach into an empty list.
  host.Reset();
  EXPECT_FALSE(host.SetLayerAlpha(0, 1)) << "no map after a reset";
  EXPECT_FALSE(host.SetTile(0, 1, 0, 7));
}

TEST_F(PlatformModeHostTest, TestPlayTakesTheTestTextForItsKeyOnly) {
  services.texts["game2d/map/stage10"] = PlatHostMapText();
  int test_reads = 0;
  // The key is the file's name in lower case, without its folders and its ending. The reader
  // counts its calls, which shows that each matching load asks for the text again.
  host.SetTestPlayMap("C:\\maps\\Stage1.txt", [&test_reads](std::string& text) {
    ++test_reads;
    text = PlatHostMapText();
    return true;
  });
  EXPECT_EQ(host.testPlayKey, "stage1");
  // The same map asked for in four ways, by case, folder and ending. All four have to reach the
  // test's reader, and none may read through the services.
  for (const char* name : {"stage1", "Stage1.TXT", "game2d/map/Stage1.TXT", "game2d/map/stage1.tsf"}) {
    services.reads.clear();
    EXPECT_TRUE(Load(name)) << name;
    EXPECT_TRUE(services.reads.empty()) << name;
  }
  EXPECT_EQ(test_reads, 4);
  EXPECT_TRUE(Logged("テストプレイ: マップ Stage1 を一時のファイルから読みます"));
  // "stage10" begins with the key "stage1" but is another map. The whole name is compared, so the
  // game's own file is read.
  services.reads.clear();
  EXPECT_TRUE(Load("stage10"));
  EXPECT_EQ(services.reads, std::vector<std::string>{"game2d/map/stage10"});

  // A path that ends in a separator gives an empty key. The reader passed along with it is
  // dropped, and the earlier one does not stay in use.
  host.SetTestPlayMap("C:\\maps\\", [](std::string&) { return true; });
  EXPECT_EQ(host.testPlayKey, "");
  EXPECT_FALSE(host.testPlayReader) << "a path without a file name takes no map from the test";

  host.SetTestPlayMap("t.txt", [](std::string&) { return false; });
  std::string error;
  EXPECT_FALSE(Load("t", &error));
  EXPECT_EQ(error, "テストプレイのマップを読めません: t") << "the game's file is not read instead";
}

TEST_F(PlatformModeHostTest, MapNameKeysDropOnlyTheMapEndings) {
  // The name keeps its case, while the ending is matched in any case. One ending is removed at
  // most, so "map.part.txt" becomes "map.part". A name that is nothing but ".txt" stays whole,
  // since cutting it would leave an empty key.
  const std::pair<const char*, const char*> cases[] = {{"game2d/map/Stage1.TXT", "Stage1"}, {"a\\b\\c.tsf", "c"},
                                                       {".txt", ".txt"},                    {"x.dat", "x.dat"},
                                                       {"map.part.txt", "map.part"},        {"dir/", ""}};
  for (const auto& [path, key] : cases) EXPECT_EQ(MapNameKey(path), key) << path;
}

TEST_F(PlatformModeHostTest, TestStartMovesOrAddsThePlayersStartUnlessAnEntryIsNamed) {
  // The test start is applied while a map loads, so it is set before Load.
  host.SetTestStart(true, 40, 32);
  ASSERT_TRUE(Load("t"));
  host.world.SetPlayer(0, 12, 24);
  host.world.PlacePlayer(host.world.startX, host.world.startY, 1);
  EXPECT_EQ(host.world.startX, 40);
  // This map has no player_start to move, so the loader has to add an object for the test start,
  // under the name looked up below.
  services.texts["game2d/map/bare"] = "tmap 1\nsize 4 3 tile 16 16\n[objects]\ncheckpoint cp 0 0 16 16\nend\n";
  ASSERT_TRUE(Load("bare"));
  const std::int32_t added = host.map.FindObject("player_start_test");
  ASSERT_GE(added, 0);
  EXPECT_EQ(host.map.objects[static_cast<std::size_t>(added)].x, 40);
  // Naming an entry switches the test start off for this load. The first object is the map's
  // player_start, still at x 16.
  ASSERT_TRUE(Load("t", nullptr, "cp"));
  EXPECT_EQ(host.map.objects[0].x, 16) << "an entry name keeps the map's own start";
}

TEST_F(PlatformModeHostTest, HotReloadChangesCellsInPlaceAtMostTwiceASecond) {
  ASSERT_TRUE(Load("t"));
  host.world.SetPlayer(0, 12, 24);
  host.world.PlacePlayer(24, 32, 1);
  int checks = 0;
  std::string saved;
  // Hands out a saved text once and then empties it, like a file that has changed since the last
  // look. With nothing saved it answers false, which means there is nothing to reload.
  host.SetHotReloadCheck([&checks, &saved](std::string& text) {
    ++checks;
    if (saved.empty()) return false;
    text = saved;
    saved.clear();
    return true;
  });
  // The first poll asks at once. The one at 1.3 comes 0.3 seconds later and is skipped, and the
  // one at 1.5 is exactly half a second after the first and asks again.
  host.PollHotReload(1.0);
  host.PollHotReload(1.3);
  EXPECT_EQ(checks, 1) << "the second poll in the same half second does not ask";
  // Three cells differ from the loaded text: the collision cell (0, 0), and the cells (0, 0) and
  // (2, 0) of the back layer. That is the 3 in the logged line.
  saved = PlatHostMapText("#...", "3,0,4,0");
  host.PollHotReload(1.5);
  EXPECT_EQ(checks, 2);
  EXPECT_TRUE(Logged("テストプレイ: 読み直し（変わったマス 3）"));
  EXPECT_EQ(host.map.CellAt(-1, 0, 0), 1u);
  EXPECT_EQ(host.map.CellAt(0, 2, 0), 4u) << "the drawn copy has the new tiles";
  EXPECT_EQ(host.world.PlayerPosition().x, 24) << "the player stays where it was";

  std::string error;
  // A reload writes cells into the running map, so the size and the number of layers have to
  // match. This text has one layer more and is refused before any cell is written.
  EXPECT_FALSE(host.ReloadMapTiles(PlatHostMapText("....", "0,0,0,0", true), &error));
  EXPECT_EQ(error, "大きさか層の数が変わったので読み直せません（テストプレイをやり直してください）");
  EXPECT_EQ(host.map.CellAt(-1, 0, 0), 1u) << "a refused reload changes nothing";
  EXPECT_FALSE(host.ReloadMapTiles("not a map", &error));
  // rfind with position 0 can match at the start alone, so this checks how the error begins and
  // leaves the parser's own text after it open.
  EXPECT_EQ(error.rfind("形が違います\n", 0), 0u);
}

TEST_F(PlatformModeHostTest, MapConditionsAndHudValuesReadTheGameVariables) {
  state.SetInteger("coins", 3);
  state.SetInteger("HP", 42);
  // A blank condition counts as true, so an object without a condition is not held back.
  EXPECT_TRUE(host.EvaluateMapCondition("  "));
  EXPECT_TRUE(host.EvaluateMapCondition("coins >= 3"));
  EXPECT_FALSE(host.EvaluateMapCondition("coins >= 4"));
  // A condition may be evaluated again and again while the map runs. One that cannot be read is
  // false each time but is reported once, or it would fill the log.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(host.EvaluateMapCondition("coins >="));
  int reports = 0;
  for (const std::string& line : testing::CapturedGame2DLines()) {
    if (line.find("マップの式を読めません（偽として扱います）: coins >=") != std::string::npos) ++reports;
  }
  EXPECT_EQ(reports, 1);

  host.world.SetPlayer(0, 12, 24);
  // The HUD shows whole seconds that have passed, so 2.9 is cut to 2 and not rounded to 3.
  host.world.time = 2.9;
  PlatformHudSource2D hud(host.world, [this](const std::string& name) { return state.GetInteger(name, 0); });
  EXPECT_EQ(hud.Value("time"), 2);
  EXPECT_EQ(hud.Value("coins"), 3);
  // "HP" in capitals is a game variable with the value 42. The lower-case "hp" below belongs to
  // the player and has a maximum, which "lives" does not.
  EXPECT_EQ(hud.Value("HP"), 42) << "keys keep their case";
  std::int64_t max = 0;
  EXPECT_TRUE(hud.MaxValue("hp", max));
  EXPECT_EQ(max, host.world.PlayerMaxHp());
  EXPECT_FALSE(hud.MaxValue("lives", max));
}

TEST_F(PlatformModeHostTest, ViewSnapsToWholePixelsFromPixelScaleTwo) {
  FollowCamera2D camera;
  // The previous and the current position are set alike, so the blend between two steps cannot
  // change the x that is checked.
  camera.position.x = camera.previousPosition.x = 10.4f;
  EXPECT_FLOAT_EQ(MakeDrawView(camera, 1, 1, 1, 0, 0).x, 10.4f);
  // At pixel scale 3 both the position and the shake are brought to whole pixels: 10.4 becomes 10,
  // and a shake of -0.5 becomes 0, not -1.
  const MapView2D snapped = MakeDrawView(camera, 1, 3, 1, -0.5f, 0);
  EXPECT_EQ(snapped.x, 10);
  EXPECT_EQ(snapped.shakeX, 0);
}

TEST_F(PlatformModeHostTest, BackgroundsRepeatFromTheirParallaxPosition) {
  // In the first case the parallax of 0.5 puts the picture at 1000 x 0.5 = 500. Copies 200 wide
  // are stepped on from there to 900, the last start not past the view's left edge, and five of
  // them reach beyond 1640. The second case does not repeat and stays at 500. The third repeats
  // both ways: 720 / 16 is 45 rows plus 2, while the count across stops at 64. The zoom of 0.01
  // gives the same five copies as a zoom of 1 would for 640 pixels.
  struct Case {
    std::int32_t repeat;
    float zoom, parallax;
    std::int32_t width, height, screen_w, screen_h;
    float view_x;
    std::size_t copies;
    float first_x;
  } cases[] = {
      {1, 1, 0.5f, 200, 50, 640, 360, 1000, 5, 900},
      {0, 1, 0.5f, 200, 50, 640, 360, 1000, 1, 500},
      {2, 1, 0, 16, 16, 1280, 720, 0, 64 * 47, 0},
      {1, 0.01f, 0, 200, 50, 640, 360, 0, 5, 0},
  };
  for (const Case& c : cases) {
    // Clears the slot and the drawn list, so the count belongs to this case alone.
    host.Reset();
    batch.drawn.clear();
    PlatformBackgroundSlot& slot = host.backgrounds[0];
    slot.enabled = true;
    slot.image = 3;
    slot.width = c.width;
    slot.height = c.height;
    slot.parallaxX = slot.parallaxY = c.parallax;
    slot.repeat = c.repeat;
    MapView2D view;
    view.x = c.view_x;
    view.zoom = c.zoom;
    host.DrawBackgrounds(batch, services, view, c.screen_w, c.screen_h, 0, 0);
    ASSERT_EQ(batch.drawn.size(), c.copies) << c.repeat;
    EXPECT_EQ(batch.drawn[0].layer, 0);
    EXPECT_EQ(batch.drawn[0].texture, 73);
    EXPECT_FLOAT_EQ(batch.drawn[0].instance.x, c.first_x) << c.repeat;
    // Neighbouring copies lie exactly one picture width apart. The fifth is checked against the
    // first, so a gap or an overlap would add up and show.
    if (c.copies == 5) EXPECT_FLOAT_EQ(batch.drawn[4].instance.x, c.first_x + 4 * static_cast<float>(c.width));
  }
}

TEST_F(PlatformModeHostTest, TileLayersGoToTheirDepthsHiddenOnesSkippedFadedOnesCopied) {
  ASSERT_TRUE(Load("t"));
  ASSERT_TRUE(host.SetLayerAlpha(0, 0.5f));
  MapView2D view;
  // The view starts at (0, 0) and is 64 x 48, the whole map, so no tile is left out for being off
  // the screen.
  host.DrawTileLayers(batch, services, view, 64, 48);
  ASSERT_EQ(batch.many.size(), 2u);
  EXPECT_EQ(batch.many[0].first.layer, 1);
  // The alpha is the top byte of the colour: 0.5 x 255 is 127.5, rounded to 128.
  EXPECT_EQ(batch.many[0].first.instance.colour >> 24, 128u) << "alpha 0.5 over quads of alpha 255";
  EXPECT_EQ(batch.many[1].first.layer, 10) << "a front layer is drawn above the player";
  // Four floor tiles in each of the two layers. Cells of 0 are empty and add no quad.
  EXPECT_EQ(host.tileQuadsDrawn, 8u);
  batch.many.clear();
  ASSERT_TRUE(host.SetLayerVisible(1, false));
  host.DrawTileLayers(batch, services, view, 64, 48);
  ASSERT_EQ(batch.many.size(), 1u);
  EXPECT_EQ(batch.many[0].first.layer, 1);
}

TEST_F(PlatformModeHostTest, ActorsBlinkMirrorAndStandOnTheirFeet) {
  ASSERT_TRUE(Load("t"));
  host.world.SetPlayer(5, 12, 24);
  host.world.PlacePlayer(24, 32, 1);
  PlatformActor* player = host.world.Player();
  ASSERT_NE(player, nullptr);
  // Nothing steps the world in this test, so the picture is put on the actor directly.
  player->image = 5;
  // While the player is invincible the picture alternates between faint and full as the time left
  // runs down: 0.15 falls in a faint part, with 89 of 255, and 0.25 in a full one. At 0 it is
  // always full.
  const std::pair<float, std::uint32_t> blinks[] = {{0.15f, 89u}, {0.25f, 255u}, {0.0f, 255u}};
  for (const auto& [invincible, alpha] : blinks) {
    batch.drawn.clear();
    player->invincible = invincible;
    host.DrawActors(batch, services, 1);
    ASSERT_EQ(batch.drawn.size(), 1u);
    EXPECT_EQ(batch.drawn[0].layer, 6);
    EXPECT_EQ(batch.drawn[0].instance.colour >> 24, alpha) << invincible;
  }
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.y, 32) << "a bottom pivot puts the picture's bottom at the feet";
  // The mirroring is a negative width, so the picture turns about its pivot and its feet stay in
  // place.
  player->body.facing = -1;
  batch.drawn.clear();
  host.DrawActors(batch, services, 1);
  EXPECT_EQ(batch.drawn[0].instance.w, -16) << "facing left is mirrored";

  player->image = 0;
  batch.drawn.clear();
  host.DrawActors(batch, services, 1);
  EXPECT_TRUE(batch.drawn.empty()) << "no picture and no placeholders";
  host.placeholders = true;
  host.DrawActors(batch, services, 1);
  ASSERT_EQ(batch.drawn.size(), 1u);
  EXPECT_EQ(batch.drawn[0].texture, 9);
  EXPECT_EQ(batch.drawn[0].instance.colour, 0xFF40D040u);
  // The box is the 12 x 24 body drawn from its top left corner. The actor's position is the middle
  // of its feet, so half the width and the whole height are taken off: 24 - 6 is 18 and 32 - 24 is
  // 8.
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.x, 24 - 6);
  EXPECT_FLOAT_EQ(batch.drawn[0].instance.y, 32 - 24);
}

TEST_F(PlatformModeHostTest, PlatformsAndZonesDrawOnLayerTwo) {
  ASSERT_TRUE(Load("t"));
  MovingPlatformDef def;
  def.width = 48;
  def.height = 16;
  def.path = {{0, 0}, {64, 0}};
  ASSERT_GT(host.world.AddPlatform(def), 0);
  MapView2D view;
  // The tiles are drawn in this call too, so the check looks at layer 2 alone and does not ask for
  // an empty batch.
  host.Draw(batch, services, view, 64, 48, 1, 0, 0);
  for (const DrawnSprite& d : batch.drawn) EXPECT_NE(d.layer, 2) << "no picture and no placeholders";
  host.placeholders = true;
  ASSERT_FALSE(host.world.zones.empty());
  // A reference into the world's list, so the picture set here is the one that Draw reads. The
  // platform has no picture and gets a coloured box, while the checkpoint now has sprite 5.
  PlatformZone& checkpoint = host.world.zones[0];
  checkpoint.image = 5;
  batch.drawn.clear();
  host.Draw(batch, services, view, 64, 48, 1, 0, 0);
  std::vector<DrawnSprite> props;
  for (const DrawnSprite& d : batch.drawn) {
    if (d.layer == 2) props.push_back(d);
  }
  // Platforms come before zones, and the checks below take the two by that order.
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props[0].instance.colour, 0xFF3070A0u);
  EXPECT_EQ(props[0].instance.w, 48);
  // 100 plus half of 32. The sprite's pivot is its bottom centre, so y is the zone's lower edge.
  EXPECT_FLOAT_EQ(props[1].instance.x, 116) << "a checkpoint 32 wide at x 100 centres its picture";
  EXPECT_FLOAT_EQ(props[1].instance.y, checkpoint.y + checkpoint.h);
}


// A platform the map gives a type is drawn with that type's picture,
// stretched over the platform, once the world has stepped.
TEST_F(PlatformModeHostTest, TypedMapPlatformShowsItsTypesPicture) {
  PlatformObjectDef lift;
  lift.name = "lift";
  lift.sprite = 5;
  ASSERT_GE(host.world.DefineObjectType(lift), 0);
  std::string text = PlatHostMapText();
  // The last "end" closes the objects block. Replacing it puts the new platform inside that block
  // and closes it again.
  text.replace(text.rfind("end\n"), 4, "platform deck 8 20 40 12 type=lift\nend\n");
  services.texts["game2d/map/t"] = text;
  ASSERT_TRUE(Load("t"));
  ASSERT_EQ(host.world.platforms.size(), 1u);
  Game2DInputFrame input;
  host.world.Step(input, 1.0f / 60);
  MapView2D view;
  host.Draw(batch, services, view, 64, 48, 1, 0, 0);
  std::vector<DrawnSprite> props;
  for (const DrawnSprite& d : batch.drawn) {
    if (d.layer == 2) props.push_back(d);
  }
  ASSERT_EQ(props.size(), 1u) << "the platform's picture, no placeholder";
  EXPECT_EQ(props[0].texture, 50);
  // The picture takes the platform's own rectangle, from (8, 20) and 40 x 12, and neither the
  // sprite's 16 x 24 nor its bottom-centre pivot.
  EXPECT_FLOAT_EQ(props[0].instance.x, 8);
  EXPECT_FLOAT_EQ(props[0].instance.y, 20);
  EXPECT_FLOAT_EQ(props[0].instance.w, 40);
  EXPECT_FLOAT_EQ(props[0].instance.h, 12);
}

// A save's state of the running map: what is kept (layer 255 for the
// collision layer, an edit outside 0..65535 left out) and what a host whose
// stage script set the map up again gets back.
TEST_F(PlatformModeHostTest, ResumeStateRoundTripsThroughItsBytes) {
  Game2DResumeState saved;
  // A state is filled when there is both a loaded map and the name of the script that runs it.
  // Either one missing gives false.
  EXPECT_FALSE(host.FillResumeState("Platform", saved)) << "no map yet";
  ASSERT_TRUE(Load("t"));
  host.world.SetPlayer(0, 12, 24);
  EXPECT_FALSE(host.FillResumeState("", saved)) << "not started by g2d_run";
  ASSERT_TRUE(host.world.SetCheckpoint("cp"));
  // Used objects are saved with the map's name in front, as "t/coin", so the same object name on
  // another map is a different key.
  host.world.ConsumeKey("coin");
  ASSERT_TRUE(host.SetTile(-1, 1, 1, 1));
  ASSERT_TRUE(host.SetTile(0, 2, 0, 7));
  // Put straight into the list, as a column this large is outside the map. The save has to leave
  // it out and still keep the two real edits.
  host.world.tileEdits.push_back(TileEdit{0, 70000, 0, 3});
  host.world.score = 250;
  host.world.SetLives(2);
  host.world.time = 12.5;
  host.world.generator.state = 0x1234;
  // The generator needs an odd increment, so the restore sets the lowest bit: 0x10 comes back as
  // 0x11.
  host.world.generator.increment = 0x10;  // even: a restore makes it odd
  host.world.SetHp(1);
  ASSERT_TRUE(host.FillResumeState("Platform", saved));
  EXPECT_EQ(saved.hp, 1);
  EXPECT_EQ(saved.mode, 1);
  EXPECT_EQ(saved.mapName, "t");
  EXPECT_EQ(saved.place, "cp");
  EXPECT_EQ(saved.usedObjects, std::vector<std::string>{"t/coin"});
  ASSERT_EQ(saved.tileEdits.size(), 2u) << "x 70000 is not stored";
  EXPECT_EQ(saved.tileEdits[0].layer, 255);
  EXPECT_EQ(saved.tileEdits[1].layer, 0);
  EXPECT_EQ(saved.tileEdits[1].value, 7u);

  const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(saved);
  Game2DResumeState read;
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &read));
  // A second host that has loaded the map itself, as a stage script would. The reads are cleared
  // just before the restore, so an empty list proves that the map was not loaded again.
  PlatformModeHost again;
  again.SetGameState(&state);
  std::string error;
  ASSERT_TRUE(again.LoadMap("t", "", services, &error)) << error;
  again.world.SetPlayer(0, 12, 24);
  services.reads.clear();
  ASSERT_TRUE(again.RestoreFromResume(read, services, &error)) << error;
  EXPECT_TRUE(services.reads.empty()) << "the map the script loaded is kept";
  EXPECT_EQ(again.world.checkpointName, "cp");
  EXPECT_TRUE(again.world.IsConsumed("coin"));
  EXPECT_EQ(again.world.map.CollisionAt(1, 1), 1) << "255 goes back to the collision layer";
  EXPECT_EQ(again.map.CellAt(0, 2, 0), 7u) << "the drawn copy follows";
  EXPECT_EQ(again.world.score, 250);
  EXPECT_EQ(again.world.lives, 2);
  // The order inside the restore matters: placing the player at the checkpoint fills the hit
  // points, so the saved 1 has to be written after that or it would be lost.
  EXPECT_EQ(again.world.PlayerHp(), 1) << "the saved hit points after the respawn's full ones";
  EXPECT_EQ(again.world.time, 12.5);
  EXPECT_EQ(again.world.generator.state, 0x1234u);
  EXPECT_EQ(again.world.generator.increment, 0x11u);
  EXPECT_NE(again.world.PlayerPosition().x, 16) << "the player stands at the checkpoint, not the start";
}

TEST_F(PlatformModeHostTest, ResumeStatesThatCannotBeRestored) {
  services.texts["game2d/map/u"] = PlatHostMapText();
  // The first four cases fail before anything is read. The last shows that a missing checkpoint
  // does not stop the restore: the map loads, the name is logged and the player starts at the
  // map's entry.
  struct Case {
    std::uint8_t mode;
    const char* map;
    const char* place;
    bool ok;
    const char* error;  // the error, or the line logged on success
    const char* read;   // the one path read, "" none
  } cases[] = {
      {4, "t", "", false, "アクションのブロックではありません", ""},
      {1, "", "", false, "マップの名前がありません", ""},
      {1, "../secret", "", false, "マップの名前に使えない形です: ../secret", ""},
      {1, "/etc/passwd", "", false, "マップの名前に使えない形です: /etc/passwd", ""},
      {1, "gone", "", false, "マップを読めません: game2d/map/gone", "game2d/map/gone"},
      {1, "u", "nowhere", true, "会話の間のセーブ: チェックポイントが見つかりません（入口から）: nowhere",
       "game2d/map/u"},
  };
  for (const Case& c : cases) {
    // A new host for each case with no map loaded, so a restore that gets as far as the map has to
    // read it through the services.
    PlatformModeHost fresh;
    Game2DResumeState saved;
    saved.mode = c.mode;
    saved.mapName = c.map;
    saved.place = c.place;
    services.reads.clear();
    // Logged searches all the lines that were caught, so the lines of the cases before are removed
    // first.
    testing::CapturedGame2DLines().clear();
    std::string error;
    EXPECT_EQ(fresh.RestoreFromResume(saved, services, &error), c.ok) << c.map;
    if (c.ok) {
      EXPECT_TRUE(Logged(c.error)) << c.map;
      EXPECT_EQ(fresh.world.checkpointName, "") << "the player starts at the entry";
    } else {
      EXPECT_EQ(error, c.error) << c.map;
    }
    EXPECT_EQ(services.reads, *c.read ? std::vector<std::string>{c.read} : std::vector<std::string>{}) << c.map;
  }
}

}  // namespace
}  // namespace torvex
