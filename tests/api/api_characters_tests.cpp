// Part-composed pictures (the character and event CG loaders), the character
// layers' cross-fade and registrations, the event CG's edge cases and the
// cut-in pictures.
// Pictures are flat-colour PNGs in the temporary game folder.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "runtime/api/host/character_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/run_mode.h"
#include "runtime/media/media_folders.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/cutin_images.h"
#include "runtime/screens/part_image_loader.h"

namespace torvex::testing {
namespace {

struct Bgra {
  std::uint8_t b, g, r, a;
  bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

class PartLoaderTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    GetCharacterImageLoader().ResetForTest();
    GetCgImageLoader().ResetForTest();
  }
  void TearDown() override {
    GetCharacterImageLoader().ResetForTest();
    GetCgImageLoader().ResetForTest();
    HostTest::TearDown();
  }
  void Picture(const std::string& relative, int w, int h, Bgra c) {
    const std::vector<std::uint8_t> png = SolidPng(w, h, c.b, c.g, c.r, c.a);
    Write(relative, std::string(png.begin(), png.end()));
  }
  // Loads through the character loader; false when it refuses.
  bool Load(const std::string& name) {
    m_pixels.clear();
    return GetCharacterImageLoader().LoadPixels(name, "Show", &m_pixels, &m_w, &m_h, &m_stride, &m_folder);
  }
  Bgra At(int x, int y) const {
    const std::uint8_t* p = m_pixels.data() + static_cast<std::size_t>(y) * m_stride + x * 4;
    return Bgra{p[0], p[1], p[2], p[3]};
  }
  std::vector<std::uint8_t> m_pixels;
  int m_w = 0, m_h = 0, m_stride = 0;
  std::string m_folder;
};

constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kHalfWhite{255, 255, 255, 128};

TEST_F(PartLoaderTest, ComposesPiecesOverTheBase) {
  Picture("chara/alice/body.png", 8, 8, kRed);
  Picture("chara/alice/face.png", 4, 4, kBlue);
  Picture("chara/alice/big.png", 16, 16, kGreen);
  Picture("chara/alice/half.png", 8, 8, kHalfWhite);
  Picture("chara/alice/alice_smile.png", 2, 2, kGreen);
  struct Case {
    const char* name;
    bool ok;
    int w, h;
    Bgra top_left, bottom_right;
    const char* folder;
  } cases[] = {
      {"chara/alice/body + chara/alice/face", true, 8, 8, kBlue, kRed, "alice"},
      {"chara/alice/body+chara/alice/face", true, 8, 8, kBlue, kRed, "alice"},
      // A part larger than the base is clipped to the base.
      {"chara/alice/body+chara/alice/big", true, 8, 8, kGreen, kGreen, "alice"},
      // A missing part leaves the rest composed.
      {"chara/alice/body+chara/alice/nope+chara/alice/face", true, 8, 8, kBlue, kRed, "alice"},
      // Alpha 128 over 255: (128*255 + 255*127 + 127) / 255 = 255; each
      // colour (255*128*255 + c*255*127) / (128*255 + 255*127).
      {"chara/alice/body+chara/alice/half", true, 8, 8, Bgra{128, 128, 255, 255}, Bgra{128, 128, 255, 255},
       "alice"},
      {"chara/alice/alice,smile", true, 2, 2, kGreen, kGreen, "alice"},
      // The first piece missing fails even when the parts exist.
      {"chara/alice/nope+chara/alice/face", false, 0, 0, {}, {}, "alice"},
      {"+", false, 0, 0, {}, {}, ""},
      {" \t ", false, 0, 0, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.name), c.ok);
    EXPECT_EQ(m_w, c.w);
    EXPECT_EQ(m_h, c.h);
    EXPECT_EQ(m_folder, c.folder);
    if (!c.ok) {
      EXPECT_TRUE(m_pixels.empty());
      continue;
    }
    EXPECT_EQ(At(0, 0), c.top_left);
    EXPECT_EQ(At(m_w - 1, m_h - 1), c.bottom_right);
  }
}

TEST_F(PartLoaderTest, MessagesNameTheLoaderTheCallerAndThePiece) {
  Picture("a/body.png", 4, 4, kRed);
  DebugCapture capture;
  EXPECT_FALSE(Load("a/none+a/body"));
  EXPECT_TRUE(Load("a/body+a/lost"));
  EXPECT_FALSE(Load("+"));
  std::string folder;
  std::int32_t id = 0, w = 0, h = 0;
  EXPECT_FALSE(GetCgImageLoader().LoadTexture("ev/none", "load", &id, &w, &h, &folder));
  // The loaders' own lines, among the resolver's and the notice's.
  std::string own;
  const std::string text = capture.Text();
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.rfind("[Character]", 0) == 0 || line.rfind("[EventCG]", 0) == 0) own += line + "\n";
  }
  EXPECT_EQ(own,
            "[Character] Show: not found: a/none\n"
            "[Character] Show: part not found: a/lost\n"
            "[EventCG] load: not found: ev/none\n");
}

TEST_F(PartLoaderTest, BasePartsAndSearchFolders) {
  Picture("alice/body.png", 8, 8, kRed);
  Picture("alice/smile.png", 4, 4, kBlue);
  Picture("body.png", 8, 8, kGreen);
  PartImageLoader& loader = GetCharacterImageLoader();
  loader.SetBasePart("Alice", "body");
  EXPECT_EQ(loader.PrependBasePart("alice/body", "alice"), (std::vector<std::string>{"alice/body"}));
  EXPECT_EQ(loader.PrependBasePart("alice/smile", "alice"), (std::vector<std::string>{"body", "alice/smile"}));
  EXPECT_EQ(loader.PrependBasePart("alice/a+alice/b", "alice").size(), 2u);
  // The bare base "body" is found as given first (the green one at the top).
  ASSERT_TRUE(Load("alice/smile"));
  EXPECT_EQ(At(7, 7), kGreen);
  EXPECT_EQ(At(0, 0), kBlue);

  // A bare name is tried as given, then in the search folders in order; a
  // name with a folder is never searched.
  Picture("bob/wave.png", 2, 2, kRed);
  EXPECT_FALSE(Load("wave"));
  Call("Character", "setFitPercent", {Arg("Bob"), Num("150")});
  EXPECT_EQ(GetHostScreen().fitPercent["bob"], 100);
  ASSERT_TRUE(Load("wave"));
  EXPECT_EQ(m_folder, "bob");
  EXPECT_FALSE(Load("carol/wave"));
  EXPECT_EQ(PartFolderOf("data/Alice/smile"), "alice");
  EXPECT_EQ(PartFolderOf("/smile"), "");

  // The CG loader keeps its own registrations.
  Picture("ev/base.png", 8, 8, kRed);
  Picture("ev/diff.png", 4, 4, kBlue);
  EXPECT_TRUE(Call("EventCG", "setBase", {Arg("EV"), Arg("base")}));
  EXPECT_EQ(GetCgImageLoader().SearchFolders(), (std::vector<std::string>{"ev"}));
  EXPECT_EQ(loader.SearchFolders(), (std::vector<std::string>{"bob"}));
  std::int32_t id = 0, w = 0, h = 0;
  std::string folder;
  ASSERT_TRUE(GetCgImageLoader().LoadTexture("ev/diff", "load", &id, &w, &h, &folder));
  EXPECT_EQ(w, 8);  // composed over the folder's base
}

TEST_F(PartLoaderTest, PreloadQueuesThePiecesOfCharacterAndCgNames) {
  const std::vector<std::string> files{"alice/body.png", "alice/smile.png", "alice/tears.png", "ev/base.png",
                                       "ev/diff.png"};
  for (const std::string& file : files) {
    const bool base = file.find("/b") != std::string::npos;
    Picture(file, base ? 8 : 4, base ? 8 : 4, base ? kRed : kBlue);
  }
  GetCharacterImageLoader().AddSearchFolder("alice");
  GetCharacterImageLoader().SetBasePart("alice", "body");
  EXPECT_TRUE(Call("EventCG", "setBase", {Arg("ev"), Arg("base")}));
  InstallPreloadPartExpander();
  Preload::SetEnabled(true);
  Preload::Clear();
  // A one-piece name brings its folder's base; a composed name its pieces.
  EXPECT_EQ(Preload::Images({"alice/smile"}), 2);
  EXPECT_EQ(Preload::Images({"alice/smile+alice/tears"}), 2);
  EXPECT_EQ(Preload::Images({"ev/diff"}), 2);
  preload::ImagePreloadStore& store = WinImagePreload::Store();
  ASSERT_TRUE(store.WaitIdle(5000));
  for (const std::string& name : files) {
    std::string path;
    ASSERT_TRUE(StorageResolver::Instance().ResolvePath(name, &path)) << name;
    EXPECT_NE(store.StateOf(PreloadCacheKey(path)), preload::ImagePreloadStore::EntryState::kNone) << name;
  }
  // The character then comes decoded from the store.
  ASSERT_TRUE(Load("alice/smile"));
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(7, 7), kRed);
  Preload::Clear();
}

TEST_F(PartLoaderTest, BaseCacheKeepsTheFourLatestBases) {
  PartImageLoader& loader = GetCharacterImageLoader();
  for (int i = 0; i < 5; ++i) Picture("b" + std::to_string(i) + ".png", 2, 2, kRed);
  Picture("p.png", 1, 1, kBlue);
  for (int i : {0, 1, 2, 3, 0}) ASSERT_TRUE(Load("b" + std::to_string(i) + "+p"));
  std::vector<std::string> paths = loader.CachedBasePaths();
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_NE(paths[0].find("b0.png"), std::string::npos);  // a hit does not reorder
  ASSERT_TRUE(Load("b4+p"));
  paths = loader.CachedBasePaths();
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_NE(paths[0].find("b1.png"), std::string::npos);
  EXPECT_NE(paths[3].find("b4.png"), std::string::npos);
  loader.SetBasePart("x", "y");
  EXPECT_TRUE(loader.CachedBasePaths().empty());
}

class CharacterLayerTest : public PartLoaderTest {
 protected:
  CharacterSlot& Slot(int layer) { return GetHostScreen().characters[static_cast<std::size_t>(layer)]; }
};

TEST_F(CharacterLayerTest, ChangeCrossFadesOverTheFullyVisibleOldPicture) {
  Picture("hero/a.png", 8, 16, kRed);
  Picture("hero/b.png", 8, 16, kBlue);
  Picture("hero/c.png", 8, 16, kGreen);
  ASSERT_TRUE(ShowCharacter(0, "hero/a", "center", 0));
  CharacterSlot& c = Slot(0);
  const std::int32_t old_texture = c.texture;
  ASSERT_TRUE(Call("Chara", "change", {Num("0"), Arg("hero/b"), Num("30")}));
  EXPECT_EQ(c.prevTexture, old_texture);
  EXPECT_FLOAT_EQ(c.prevAlpha, 1.0f);
  EXPECT_FLOAT_EQ(c.alpha, 0.0f);
  EXPECT_NEAR(c.fadeDurationMs, 500.0f, 0.01f);
  TickAnimations(250);
  EXPECT_NEAR(c.alpha, 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(c.prevAlpha, 1.0f);
  EXPECT_TRUE(m_sink.live.count(old_texture));

  // A second change drops the oldest picture at once and fades in over the
  // partly shown one, held at full opacity.
  const std::int32_t half_shown = c.texture;
  ASSERT_TRUE(ChangeCharacterLayer(0, "hero/c", 30));
  EXPECT_FALSE(m_sink.live.count(old_texture));
  EXPECT_EQ(c.prevTexture, half_shown);
  EXPECT_FLOAT_EQ(c.prevAlpha, 1.0f);
  TickAnimations(499);
  EXPECT_TRUE(m_sink.live.count(half_shown));
  TickAnimations(1);
  EXPECT_EQ(c.fading, 0);
  EXPECT_EQ(c.prevTexture, 0);
  EXPECT_FALSE(m_sink.live.count(half_shown));
  EXPECT_TRUE(m_sink.live.count(c.texture));

  // A picture that does not load leaves the slot as it was.
  const std::int32_t shown = c.texture;
  EXPECT_FALSE(ChangeCharacterLayer(0, "hero/none", 30));
  EXPECT_EQ(c.texture, shown);
  EXPECT_EQ(c.spec, "hero/c");
  EXPECT_FALSE(ChangeCharacterLayer(10, "hero/a", 0));
}

TEST_F(CharacterLayerTest, FrameSyncWithoutAVoiceIsDroppedAndItsClockStartsWithTheList) {
  Picture("hero/a.png", 8, 16, kRed);
  Picture("hero/b.png", 8, 16, kBlue);
  ASSERT_TRUE(ShowCharacter(0, "hero/a", "center", 0));
  EXPECT_FALSE(AddVoiceSync(1, 30, "hero/b", true));  // hidden layer
  Slot(0).timedFaceElapsedMs = 80.0f;                  // left from an earlier list
  ASSERT_TRUE(AddVoiceSync(0, 30, "hero/b", true));
  EXPECT_FLOAT_EQ(Slot(0).timedFaceElapsedMs, 0.0f);
  TickAnimations(60);
  ASSERT_TRUE(AddVoiceSync(0, 40, "hero/b", true));  // a non-empty list keeps its clock
  EXPECT_FLOAT_EQ(Slot(0).timedFaceElapsedMs, 60.0f);
  TickAnimations(50);  // past 100 ms with no voice: the whole list goes
  EXPECT_TRUE(Slot(0).timedFaces.empty());
  TickAnimations(500);
  EXPECT_EQ(Slot(0).spec, "hero/a");
}

TEST_F(CharacterLayerTest, FitPercentFollowsThePictureFolder) {
  Picture("hero/a.png", 8, 16, kRed);
  Picture("guide/a.png", 8, 16, kRed);
  SetCharacterFitPercent("Guide", 40);
  ASSERT_TRUE(ShowCharacter(0, "hero/a", "center", 0));
  EXPECT_EQ(Slot(0).visiblePercent, 100);
  EXPECT_EQ(Slot(0).folder, "hero");
  ASSERT_TRUE(ChangeCharacterLayer(0, "guide/a", 0));
  EXPECT_EQ(Slot(0).visiblePercent, 40);
  EXPECT_EQ(Slot(0).id, "guide/a");
  SetCharacterFitPercent("guide", 70);
  ASSERT_TRUE(ChangeCharacterLayer(0, "guide/a", 0));  // same folder: kept
  EXPECT_EQ(Slot(0).visiblePercent, 40);
  EXPECT_EQ(CharacterIdOf("alice,smile"), "alice");
  EXPECT_FALSE(ParseCharacterPosition("up").valid);
  const CharacterPosition p = ParseCharacterPosition("100,-20");
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(p.kind, 0);
  EXPECT_EQ(p.y, -20);
}

TEST_F(PartLoaderTest, EventCgRefusalsClampsAndHide) {
  Picture("ev/base.png", 64, 36, kRed);
  Picture("ev/diff.png", 32, 18, kBlue);
  {
    DebugCapture capture;
    EXPECT_FALSE(Call("EventCG", "change", {Arg("ev/diff"), Num("100")}));
    EXPECT_FALSE(Call("EventCG", "layer", {Arg("ev/base"), Arg("ev/diff"), Num("4"), Num("255"), Num("0")}));
    EXPECT_FALSE(Call("EventCG", "layer", {Arg("ev/base"), Arg("ev/diff"), Num("-1"), Num("255"), Num("0")}));
    EXPECT_EQ(capture.Text(),
              "[EventCG] Change: no base CG is showing\n"
              "[EventCG] Layer: layer index out of range (0-3)\n"
              "[EventCG] Layer: layer index out of range (0-3)\n");
  }
  const EventCgState& cg = GetHostScreen().eventCg;
  EXPECT_FALSE(cg.shown);
  ASSERT_TRUE(Call("EventCG", "show", {Arg("ev/base")}));
  ASSERT_TRUE(Call("EventCG", "move", {Num("0"), Num("0"), Num("5"), Num("0")}));
  EXPECT_NEAR(cg.zoom, 0.1, 1e-6);
  ASSERT_TRUE(Call("EventCG", "move", {Num("0"), Num("0"), Num("5000"), Num("0")}));
  EXPECT_NEAR(cg.zoom, 10.0, 1e-6);
  {
    // A timed move clamps its target the same way and logs the percent given.
    const std::string mode = GetRunMode();
    SetRunMode("debug");
    DebugCapture capture;
    ASSERT_TRUE(Call("EventCG", "move", {Num("10"), Num("20"), Num("5"), Num("400")}));
    SetRunMode(mode);
    EXPECT_TRUE(capture.Contains("[EventCG] Move: dst=(10,20) zoom=5% duration=400ms")) << capture.Text();
    EXPECT_NEAR(cg.zoom, 10.0, 1e-6);  // the move starts from the view shown
    TickAnimations(200);
    EXPECT_TRUE(Call("EventCG", "isAnimating"));
    EXPECT_EQ(m_result, "[Line 1] 1");
    TickAnimations(200);
    EXPECT_NEAR(cg.zoom, 0.1, 1e-6);
    EXPECT_FLOAT_EQ(cg.viewX, 10.0f);
    EXPECT_FALSE(cg.moving);
  }
  ASSERT_TRUE(Call("EventCG", "layer", {Arg("x"), Arg("ev/diff"), Num("1"), Num("510"), Num("0")}));
  EXPECT_FLOAT_EQ(cg.overlays[1].alpha, 1.0f);
  ASSERT_TRUE(Call("EventCG", "layer", {Arg("x"), Arg("ev/diff"), Num("2"), Num("-5"), Num("0")}));
  EXPECT_FLOAT_EQ(cg.overlays[2].alpha, 0.0f);
  EXPECT_EQ(cg.baseName, "ev/base");  // a showing base is kept

  const std::vector<std::int32_t> pictures{cg.texture, cg.overlays[1].texture, cg.overlays[2].texture};
  // The script's duration is milliseconds.
  ASSERT_TRUE(Call("EventCG", "hide", {Num("500")}));
  EXPECT_EQ(m_result, "[Line 1] EventCG.hide ok");
  for (double step : {250.0, 249.0}) {
    TickAnimations(step);
    EXPECT_TRUE(Call("EventCG", "isAnimating"));
    EXPECT_EQ(m_result, "[Line 1] 1");
  }
  TickAnimations(1);
  EXPECT_TRUE(Call("EventCG", "isAnimating"));
  EXPECT_EQ(m_result, "[Line 1] 0");
  EXPECT_FALSE(cg.shown);
  for (std::int32_t id : pictures) EXPECT_FALSE(m_sink.live.count(id)) << id;
}

TEST_F(PartLoaderTest, MotionVoiceLipSyncSelectsTheModel) {
  EXPECT_FALSE(Call("Motion", "setVoiceLipSync"));
  EXPECT_EQ(m_result, "[Line 1] Motion.setVoiceLipSync requires handle (0 to clear)");
  EXPECT_TRUE(Call("Motion", "setVoiceLipSync", {Num("0")}));
  EXPECT_EQ(m_result, "[Line 1] Motion.setVoiceLipSync ok");
}

// Cut-in pictures: the name as given, then the character, background and
// event CG folders (the cut-in's words chara, bg, cg and evcg read the
// settings stand, bgimage and eventcg) and the image folder, each with the
// image extension unless the name has a dot. The widths tell which file
// was loaded.
TEST_F(HostTest, CutinPicturesAreLookedUpAsGivenThenInTheKindFolders) {
  SetExtensionOfKind("image", "png");
  for (const char* kind : {"stand", "bgimage", "eventcg", "image"}) SetFolderOfKind(kind, kind);
  WritePng("stand/hero.png", 3);
  WritePng("bgimage/hill.png", 5);
  WritePng("eventcg/sunset.png", 7);
  WritePng("image/logo.png", 9);
  WritePng("face.png", 11);
  WritePng("cut.jpg.png", 2);
  WritePng("both.png", 13);
  WritePng("stand/both.png", 15);
  const struct {
    const char* name;
    int width;
  } cases[] = {{"hero", 3},    {"hill", 5}, {"sunset", 7},     {"logo", 9}, {"face.png", 11},
               {"cut.jpg", 0}, {"both", 13}, {"stand/hero", 3}, {"none", 0}};
  for (const auto& c : cases) {
    DebugCapture capture;
    int width = -1, height = -1;
    std::int32_t texture = LoadCutinImage(c.name, &width, &height);
    EXPECT_EQ(texture != 0, c.width != 0) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(capture.Contains(std::string("[カットイン] 絵が見つからない: ") + c.name), c.width == 0) << c.name;
    if (texture != 0) ReleaseHostTexture(&texture);
  }
  ResetMediaFolders();
}

}  // namespace
}  // namespace torvex::testing
