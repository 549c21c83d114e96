// Named images and textures, the graphics manager and the system graphics
// backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "image/image_test_util.h"
#include "image/recording_texture_sink.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/texture_registry.h"
#include "runtime/render/image/graphics_manager.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/image/system_graphics.h"
#include "runtime/scene3d/scene3d_textures.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/screens/part_image_loader.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/message_face.h"
#include "storage/storage_test_util.h"
#include "tools/vkc_writer.h"
#include "runtime/text/face_bitmap.h"

namespace torvex {
namespace {

using testing::BytesEntry;
using testing::RecordingTextureSink;
using testing::TempDir;

// The seed is fixed, so equal sizes give equal files. The expected BGRA bytes are reordered from
// the source pixels and never pass through the decoder, which makes them an independent check on
// it.
std::vector<std::uint8_t> Vkc(int w, int h, std::vector<std::uint8_t>* bgra = nullptr) {
  auto rgb = testing::MakeTestPixels(w, h, 4, 11);
  testing::VkcWriteOptions o;
  o.width = w;
  o.height = h;
  o.channels = 4;
  o.compression = 2;
  if (bgra != nullptr) *bgra = testing::ToBgra(rgb, 4);
  return testing::WriteVkc(o, rgb);
}

std::string Png(const std::string& name) { return testing::TestDataDir() + "/pngsuite/" + name; }

// Fixture for tests that go through the process-wide resolver, extension settings and texture
// sink. Each test gets its own base folder and a fresh recording sink, so ids and counters start
// over.
class NamedImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
    SetRunMode("debug");
    StorageResolver::Instance().SetBaseDir(dir.path());
    SetImageTextureSink(&sink);
  }
  void TearDown() override {
    // The global sink pointer is cleared here, while the member it points to still exists; the
    // fixture's members are destroyed only after TearDown.
    SetImageTextureSink(nullptr);
    SetRunMode("release");
    testing::ResetStorage();
    ResetExtensionsOfKinds();
  }
  TempDir dir;
  RecordingTextureSink sink;
};

TEST_F(NamedImagesTest, TaggedTextureUploadsAndTracks) {
  std::vector<std::uint8_t> bgra;
  dir.Write("fx/spark.vkc", Vkc(3, 2, &bgra));
  // The name passed below has no extension; this setting is what leads it to spark.vkc instead of
  // a png.
  SetExtensionOfKind("image", "vkc");
  DebugCapture capture;
  int id = 0, w = 0, h = 0;
  ASSERT_TRUE(LoadTaggedTexture("fx/spark", "FX image", true, &id, &w, &h));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(sink.textures[1].pixels, bgra);
  EXPECT_TRUE(capture.Contains("[FX image] OK: fx/spark texId=1 3x2\n"));
  EXPECT_EQ(GetTrackedTextures()[1].name, "fx/spark");

  std::vector<std::uint8_t> pixels;
  int stride = 0;
  ASSERT_TRUE(LoadTaggedPixels("fx/spark", "Cutin", &pixels, &w, &h, &stride));
  EXPECT_EQ(pixels, bgra);
}

TEST_F(NamedImagesTest, TaggedFailuresWriteOneLineEach) {
  dir.Write("bad.png", std::vector<std::uint8_t>{1, 2, 3});
  dir.Write("ok.png", testing::ReadTestFile(Png("basn0g08.png")));
  std::vector<std::string> reported;
  // The callback holds a reference to a local vector, so it has to be removed before this test
  // returns.
  SetMissingImageReporter([&reported](std::string_view name) { reported.emplace_back(name); });
  DebugCapture capture;
  // Non-zero start values show that a failed load overwrites the id instead of leaving the
  // caller's old one.
  int id = 7, w = 7, h = 7;
  EXPECT_FALSE(LoadTaggedTexture("nothing", "Emote", false, &id, &w, &h));
  EXPECT_EQ(id, 0);
  EXPECT_TRUE(capture.Contains("[Emote] FAILED: リソースが見つかりません: nothing\n"));
  EXPECT_EQ(reported, std::vector<std::string>{"nothing"});
  EXPECT_EQ(sink.create_count, 0);
  EXPECT_FALSE(LoadTaggedTexture("bad", "terrain", false, &id, &w, &h));
  EXPECT_TRUE(capture.Contains("[terrain] FAILED: ビットマップ読み込み失敗: bad\n"));
  // The picture itself is sound, as the 32x32 in the expected line shows; only the creation of the
  // texture fails.
  sink.fail_creates = true;
  EXPECT_FALSE(LoadTaggedTexture("ok", "Game2D", false, &id, &w, &h));
  EXPECT_TRUE(capture.Contains("[Game2D] FAILED: テクスチャ作成失敗: ok (32x32)\n"));
  const std::string text = capture.Text();
  // First and last position are equal only when the text occurs once, so the missing file wrote a
  // single line and the two later failures added none of that kind.
  EXPECT_EQ(text.find("リソースが見つかりません"), text.rfind("リソースが見つかりません"));
  SetMissingImageReporter(nullptr);
  EXPECT_EQ(reported.size(), 1u);  // a broken or unusable file is no missing resource
}

// A picture refused for its size is told once a load, with its size, the
// limit it passes and its name as the game has it: to the reporter that
// start-up installs when it takes it, else as a line of its own. A picture
// broken otherwise is not.
TEST_F(NamedImagesTest, APictureTooLargeToDecodeIsToldWithItsSizeAndName) {
  // The two files pass different limits: 20000 is over the side limit of 16384, while 8000 x 8000
  // keeps both sides in range but makes 64000000 pixels, over 44739242.
  dir.Write("bg/wide.png", testing::TinyPng(20000, 300));
  dir.Write("bg/many.png", testing::TinyPng(8000, 8000));
  dir.Write("bg/bad.png", std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_TRUE(testing::MountPack(dir.path() + "/packs", {BytesEntry(u"cg\\huge.png", testing::TinyPng(30000, 30000))}));
  const struct {
    const char* name;
    const char* told;  // empty: nothing
  } cases[] = {
      {"bg/wide", "画像が大きすぎます: 20000x300（一辺は 16384 まで）: bg/wide.png"},
      {"bg/many", "画像が大きすぎます: 8000x8000 は 64000000 画素（44739242 画素まで）: bg/many.png"},
      {"cg/huge", "画像が大きすぎます: 30000x30000（一辺は 16384 まで）: cg/huge.png"},
      {"bg/bad", ""},
  };
  std::vector<std::string> reported;
  bool takes = false;
  SetOversizeImageReporter([&](const std::string& text) {
    reported.push_back(text);
    return takes;
  });
  // Runs every case twice, first with a reporter that declines the message and then with one that
  // takes it. The reporter is called in both passes; the debug line is expected only in the first.
  for (const bool taken : {false, true}) {
    takes = taken;
    for (const auto& c : cases) {
      reported.clear();
      std::string resolved;
      ASSERT_TRUE(ResolveScriptImageName(c.name, &resolved)) << c.name;
      // A new capture for each case, so that a line written by an earlier case cannot satisfy or
      // spoil this one's checks.
      DebugCapture capture;
      std::vector<std::uint8_t> pixels;
      int w = 0, h = 0, stride = 0;
      EXPECT_FALSE(LoadImageCachedBgra32(resolved, &pixels, &w, &h, &stride));
      const bool told = c.told[0] != '\0';
      EXPECT_EQ(reported, told ? std::vector<std::string>{c.told} : std::vector<std::string>{}) << c.name;
      const std::string line = std::string("[画像] ") + c.told + "\n";
      EXPECT_EQ(capture.Contains(line), told && !taken) << capture.Text();
      if (!told || taken) EXPECT_FALSE(capture.Contains("大きすぎます")) << capture.Text();
    }
  }
  // Drops the callback before the locals it refers to, reported and takes, go out of scope.
  SetOversizeImageReporter(nullptr);
}

TEST_F(NamedImagesTest, EmbeddedModelImages) {
  std::vector<std::uint8_t> bgra;
  int w = 0, h = 0;
  // Input too short to be a picture gives 0, the same answer as any other failure; ids of real
  // textures are above 0.
  std::vector<std::uint8_t> fifteen(15, 0);
  EXPECT_EQ(CreateEmbeddedImageTexture(fifteen.data(), fifteen.size(), &w, &h), 0);
  auto vkc = Vkc(4, 4, &bgra);
  const int id = CreateEmbeddedImageTexture(vkc.data(), vkc.size(), &w, &h);
  ASSERT_GT(id, 0);
  EXPECT_EQ(sink.textures[id].pixels, bgra);
  EXPECT_EQ(GetTrackedTextures()[id].name, "<glb embedded>");
  // Besides being tracked under a fixed name, the new texture is appended to the view's list of
  // scene textures.
  EXPECT_EQ(GetScene3DView().sceneTextures.back(), id);
  auto png = testing::ReadTestFile(Png("basn6a08.png"));
  EXPECT_GT(CreateEmbeddedImageTexture(png.data(), png.size(), &w, &h), 0);
  EXPECT_EQ(w, 32);
  // A VKC header never goes to the common decoders, even when broken.
  auto broken = vkc;
  // The first twenty bytes keep the mark at the start of the file, so it is still recognised as
  // VKC and has to fail there.
  broken.resize(20);
  EXPECT_EQ(CreateEmbeddedImageTexture(broken.data(), broken.size(), &w, &h), 0);
}

// A character loader that answers one picture whose byte at (x, y) is
// x + y * 7 in every channel, with padded rows.
class FakeCharacterLoader final : public PartImageLoader {
 public:
  // Rows are 1216 bytes apart but hold 1200 bytes of pixels. A reader that ignored the stride
  // would drift by 16 bytes a row and meet the 0xEE filler.
  int width = 300, height = 400, stride = 300 * 4 + 16;
  std::string last_kind;
  FakeCharacterLoader() : PartImageLoader("Character") {}
  bool LoadPixels(const std::string& name, const std::string& kind, std::vector<std::uint8_t>* pixels, int* w,
                  int* h, int* s, std::string*) override {
    last_kind = kind;
    if (name == "missing") return false;
    // Room for the last row even when the stride is shorter than a row.
    pixels->assign(std::max(static_cast<std::size_t>(stride) * height,
                            static_cast<std::size_t>(stride) * (height - 1) + static_cast<std::size_t>(width) * 4),
                   0xEE);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = pixels->data() + static_cast<std::size_t>(y) * stride + x * 4;
        // The value wraps at 256: (299, 399) gives 299 + 2793 = 3092, stored as 20. Equal channels
        // let a test check a position through any of a pixel's four bytes.
        p[0] = p[1] = p[2] = p[3] = static_cast<std::uint8_t>(x + y * 7);
      }
    }
    *w = width;
    *h = height;
    *s = stride;
    return true;
  }
};

// Puts the fake loader and a crop table in place of the process-wide ones. Both refer to members
// of the fixture, so TearDown has to remove them before the object goes away.
class FaceImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCharacterImageLoader(&loader);
    // A name absent from the table answers false and leaves the crop untouched, which is how a
    // test asks for the case without a crop.
    SetStandCropLookup([this](const std::string& base, StandCrop* crop) {
      const auto it = crops.find(base);
      if (it == crops.end()) return false;
      *crop = it->second;
      return true;
    });
  }
  void TearDown() override {
    SetCharacterImageLoader(nullptr);
    SetStandCropLookup(nullptr);
  }
  // Repeats the fake loader's formula, including its wrap at 256; the two must be changed
  // together.
  static std::uint8_t Expected(int x, int y) { return static_cast<std::uint8_t>(x + y * 7); }
  FakeCharacterLoader loader;
  std::map<std::string, StandCrop> crops;
};

TEST_F(FaceImageTest, FacePixelsComeInTightRows) {
  std::vector<std::uint8_t> px{1, 2, 3};
  int w = -1, h = -1;
  ASSERT_TRUE(LoadFaceImageBgra32("chara/face01", &px, &w, &h));
  EXPECT_EQ(loader.last_kind, "Face");
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 400);
  ASSERT_EQ(px.size(), 300u * 400u * 4u);
  // Indexed with 300 pixels to a row, so the value matches only if the 16 padding bytes were
  // dropped from each row.
  EXPECT_EQ(px[(399u * 300u + 299u) * 4u], Expected(299, 399));
  // 1196 bytes cannot hold 300 pixels of 4 bytes. The load is refused, and the pixels and width
  // left by the successful call above must be cleared.
  loader.stride = 299 * 4;  // shorter than a row
  EXPECT_FALSE(LoadFaceImageBgra32("chara/face01", &px, &w, &h));
  EXPECT_TRUE(px.empty());
  EXPECT_EQ(w, 0);
}

TEST_F(FaceImageTest, CroppedFaceUsesTheCropOrTheTopSquare) {
  struct Case {
    const char* what;
    bool set_crop;
    StandCrop crop;
    int x, y, w, h;
  };
  // The expected rectangles follow from the 300 x 400 picture. A crop at -10 of width 100 ends at
  // 90, so 90 columns remain from 0; one at 250 keeps 300 - 250 = 50 columns, and one at row 380
  // keeps 20 rows.
  const Case cases[] = {
      {"no crop: the top square", false, {}, 0, 0, 300, 300},
      {"crop inside", true, {10, 20, 100, 50}, 10, 20, 100, 50},
      {"negative corner moves in and shrinks", true, {-10, -5, 100, 50}, 0, 0, 90, 45},
      {"clipped to the picture", true, {250, 380, 100, 50}, 250, 380, 50, 20},
      {"empty crop falls back to the square", true, {5, 5, 0, 10}, 0, 0, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    crops.clear();
    // The crop is stored under the bare stem while the load below passes a folder, a backslash and
    // an extension, so the lookup has to work on the name stripped of these.
    if (c.set_crop) crops["face01"] = c.crop;
    FaceBitmap face;
    ASSERT_TRUE(face.LoadCroppedFaceBitmap("chara\\face01.png"));
    ASSERT_EQ(face.width, c.w);
    ASSERT_EQ(face.height, c.h);
    ASSERT_EQ(face.pixels.size(), static_cast<std::size_t>(c.w) * c.h * 4);
    EXPECT_EQ(face.pixels[0], Expected(c.x, c.y));
    // The last byte belongs to the bottom right pixel of the crop. Together with the first byte
    // and the size it pins down the whole rectangle.
    EXPECT_EQ(face.pixels.back(), Expected(c.x + c.w - 1, c.y + c.h - 1));
  }
  // A crop wholly outside the picture, or a missing face, keeps the holder.
  FaceBitmap face;
  // The table still holds the empty crop of the last case, so this loads the 300 x 300 top square,
  // the content that must survive the two failures below.
  ASSERT_TRUE(face.LoadCroppedFaceBitmap("face01"));
  crops["face01"] = StandCrop{400, 0, 10, 10};
  EXPECT_FALSE(face.LoadCroppedFaceBitmap("face01"));
  EXPECT_FALSE(face.LoadCroppedFaceBitmap("missing"));
  EXPECT_EQ(face.width, 300);
  EXPECT_EQ(face.height, 300);
}

TEST(ImageNames, CandidatesAndExtensions) {
  using V = std::vector<std::string>;
  // The order is the order of preference: the name as written, then its stem with vkc, then the
  // bare stem. A name that would occur twice is listed once, as the next cases show.
  EXPECT_EQ(ImageCandidateNames("a/b.png", ""), (V{"a/b.png", "a/b.vkc", "a/b"}));
  EXPECT_EQ(ImageCandidateNames("a/b", ""), (V{"a/b", "a/b.vkc"}));
  EXPECT_EQ(ImageCandidateNames("a/b.vkc", ".vkc"), (V{"a/b.vkc", "a/b"}));
  EXPECT_EQ(ImageCandidateNames("", ".png"), V{});
  EXPECT_TRUE(HasFileExtension("x.png"));
  EXPECT_FALSE(HasFileExtension("x."));
  // A dot counts only after the last separator, be it a slash or a backslash, and only with
  // something behind it.
  EXPECT_FALSE(HasFileExtension("v1.0/x"));
  EXPECT_TRUE(HasFileExtension("v1.0\\x.y"));
}

TEST_F(NamedImagesTest, MotionAndOverlayNames) {
  dir.Write("motion/face.png", testing::ReadTestFile(Png("basn0g08.png")));
  std::string path;
  ASSERT_TRUE(ResolveMotionImagePath("motion/face", &path));
  EXPECT_EQ(GetFileName(path), "face.png");
  DebugCapture capture;
  // A name that climbs out of the folder with ".." is refused and logged.
  EXPECT_FALSE(ResolveMotionImagePath("../secret", &path));
  EXPECT_TRUE(capture.Contains("モーションの絵"));

  EXPECT_FALSE(ResolveOverlayImage("title", &path));  // no overlay set
  dir.Write("lang_en/title.png", testing::ReadTestFile(Png("basn0g08.png")));
  dir.Write("lang_en/logo.vkc", Vkc(2, 2));
  StorageResolver::Instance().SetOverlayDir("lang_en");
  ASSERT_TRUE(ResolveOverlayImage("title", &path));
  EXPECT_EQ(GetFileName(path), "title.png");
  SetExtensionOfKind("image", "vkc");
  ASSERT_TRUE(ResolveOverlayImage("logo", &path));
  EXPECT_EQ(GetFileName(path), "logo.vkc");
  // A written extension is kept: logo.vkc exists and vkc is the current setting, yet logo.png does
  // not lead to it. The path found just before is cleared.
  EXPECT_FALSE(ResolveOverlayImage("logo.png", &path));
  EXPECT_TRUE(path.empty());
}

// The manager is a singleton that keeps using the sink given to Initialize, so Shutdown has to run
// in TearDown, before the sink member is destroyed. Tests that need textures call Initialize
// themselves.
class GraphicsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetStorage(); }
  void TearDown() override {
    GraphicsManager::Instance().Shutdown();
    testing::ResetStorage();
  }
  TempDir dir;
  RecordingTextureSink sink;
};

TEST_F(GraphicsManagerTest, UninitialisedAnswers) {
  EXPECT_EQ(GraphicsManager_LoadTexture(dir.Write("a.vkc", Vkc(2, 2))), 0);
  int w = 5, h = 5;
  // Before Initialize the answer is -3; an initialised manager answers -1 for an id it does not
  // know. The sizes are zeroed here too.
  EXPECT_EQ(GraphicsManager_GetTextureSize(1, &w, &h), -3);
  EXPECT_EQ(w, 0);
  // These two calls have no result to check; the test passes them if they return without a manager
  // behind them.
  GraphicsManager_ReleaseTexture(1);
  GraphicsManager_DrawSprite(nullptr);
  // Without a manager the last argument comes back unchanged.
  EXPECT_EQ(GraphicsManager_DrawSpriteAt(1, 0, 0, 1, 1, 0, 1, 0x123), 0x123);
  // 5 is not kept and the mode reads back as 1, whereas 2 below is stored as given.
  GraphicsManager_SetFilterMode(5);
  EXPECT_EQ(GraphicsManager::Instance().FilterMode(), 1);
  GraphicsManager_SetFilterMode(2);
  EXPECT_EQ(GraphicsManager::Instance().FilterMode(), 2);
}

TEST_F(GraphicsManagerTest, SharedTexturesAreReferenceCounted) {
  GraphicsManager::Instance().Initialize(&sink);
  const std::string vkc = dir.Write("a.vkc", Vkc(2, 2));
  const int id = GraphicsManager_LoadTexture(vkc);
  ASSERT_GT(id, 0);
  // The second load of the same path returns the same id and adds a reference instead of an
  // upload, so it takes two releases before the sink sees one.
  EXPECT_EQ(GraphicsManager_LoadTexture(vkc), id);
  EXPECT_EQ(sink.create_count, 1);
  GraphicsManager_ReleaseTexture(id);
  EXPECT_TRUE(sink.released.empty());
  GraphicsManager_ReleaseTexture(id);
  EXPECT_EQ(sink.released, std::vector<int>{id});
  EXPECT_NE(GraphicsManager_LoadTexture(vkc), id);  // forgotten: a new upload

  ASSERT_TRUE(testing::MountPack(dir.path() + "/packs", {BytesEntry(u"ui\\b.png", testing::ReadTestFile(Png("basn2c08.png")))}));
  EXPECT_GT(GraphicsManager_LoadTexture("pack:///ui\\b.png"), 0);
  int w = 0, h = 0;
  // The id was fully released above, so its size can no longer be asked for.
  EXPECT_EQ(GraphicsManager_GetTextureSize(id, &w, &h), -1);
  DebugCapture capture;
  EXPECT_EQ(GraphicsManager_LoadTexture("pack:///ui\\none.png"), 0);
  EXPECT_TRUE(capture.Contains("[GraphicsManager] PackArchive: file not found: ui\\none.png\n"));
  EXPECT_EQ(GraphicsManager_LoadTexture(dir.File("none.vkc")), 0);
  EXPECT_TRUE(capture.Contains("[GraphicsManager] VKC load failed (disk+pack): "));
  EXPECT_EQ(GraphicsManager_LoadTexture(dir.File("none.png")), 0);
  EXPECT_TRUE(capture.Contains("[GraphicsManager] CreateTextureFromFile failed (disk+pack): "));
}

class SystemGraphicsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, because the pump is handed pointers to these and goes on running after this function
    // returns. The check below avoids a second start when the pump is already up.
    static int argc = 1;
    static char name[] = "image_tests";
    static char* argv[] = {name, nullptr};
    if (!IsPumpReady()) InitPump(&argc, argv);
  }
  sysgfx::ISystemGraphicsBackend& backend = sysgfx::GetSystemGraphicsBackend();
};

TEST_F(SystemGraphicsTest, DecodesToStraightRgba) {
  EXPECT_EQ(std::string(backend.Name()), "gdiplus");
  sysgfx::SystemImage image;
  EXPECT_FALSE(backend.DecodeMemory(nullptr, 0, image));
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
  // basn2c08: 24-bit; the top-left pixel is white.
  ASSERT_TRUE(backend.DecodeFile(Png("basn2c08.png"), image));
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.pixels.size(), 32u * 32 * 4);
  auto png = testing::ReadTestFile(Png("basn2c08.png"));
  sysgfx::SystemImage mem;
  ASSERT_TRUE(backend.DecodeMemory(png.data(), png.size(), mem));
  EXPECT_EQ(mem.pixels, image.pixels);
  std::vector<std::uint8_t> bgra;
  int w = 0, h = 0, stride = 0;
  ASSERT_TRUE(LoadBitmapBgra32(Png("basn2c08.png"), &bgra, &w, &h, &stride));
  // The two results differ only in channel order, so red and blue are compared crosswise. The
  // picture has no transparency, hence alpha 255 throughout.
  for (std::size_t i = 0; i < bgra.size(); i += 4) {
    ASSERT_EQ(image.pixels[i], bgra[i + 2]);
    ASSERT_EQ(image.pixels[i + 2], bgra[i]);
    ASSERT_EQ(image.pixels[i + 3], 255);
  }
  // The image still holds the earlier picture of width 32; a failed decode must reset it.
  EXPECT_FALSE(backend.DecodeFile("/nonexistent.png", image));
  EXPECT_EQ(image.width, 0);
}

TEST_F(SystemGraphicsTest, TextMarginsColoursAndFallbackFont) {
  ASSERT_TRUE(CanRasterText()) << "no GUI application (QT_QPA_PLATFORM=offscreen)";
  sysgfx::SystemTextStyle style;
  style.size = 24;
  style.colour = 0xFF000080u;  // red at half opacity
  int w = 0, h = 0;
  ASSERT_TRUE(backend.MeasureText(style, u"", w, h));
  EXPECT_GE(w, 1);
  EXPECT_GE(h, 1);
  sysgfx::SystemImage empty;
  ASSERT_TRUE(backend.RenderText(style, u"", empty));
  EXPECT_GE(empty.width, 3);
  // Empty text still yields a picture, at least one measured pixel plus a margin on both sides,
  // and every pixel of it is transparent.
  for (std::size_t i = 3; i < empty.pixels.size(); i += 4) ASSERT_EQ(empty.pixels[i], 0);

  sysgfx::SystemImage text;
  ASSERT_TRUE(backend.MeasureText(style, u"■", w, h));
  ASSERT_TRUE(backend.RenderText(style, u"■", text));
  // One pixel of margin on each side: w + 2 and h + 2.
  EXPECT_EQ(text.width, w + 2);
  EXPECT_EQ(text.height, h + 2);
  std::uint8_t max_alpha = 0;
  for (std::size_t i = 0; i < text.pixels.size(); i += 4) {
    if (text.pixels[i + 3] > max_alpha) {
      max_alpha = text.pixels[i + 3];
      // At half opacity, premultiplied red would be near 128; a value of 250 or more shows that
      // colour is stored independently of alpha.
      EXPECT_GE(text.pixels[i], 250);  // straight red
      EXPECT_LE(text.pixels[i + 1], 5);
    }
  }
  // The low byte of the colour, 0x80, is its alpha of 128. A fully covered pixel must reach it,
  // which also proves that something was drawn.
  EXPECT_NEAR(max_alpha, 128, 3);

  // Shadow (-4, 2): margin 4 on every side.
  style.shadow = true;
  style.shadowX = -4;
  style.shadowY = 2;
  int cw = 0, ch = 0;
  ASSERT_TRUE(backend.RenderTextChecked(style, u"■", 0, 0, text, cw, ch));
  // The shadow's margin of 4 adds to the usual 1, so each side grows by 5 and the size by 10.
  EXPECT_EQ(cw, w + 10);
  EXPECT_EQ(ch, h + 10);
  // Outline width 0 still draws a one-pixel outline.
  style.shadow = false;
  style.outline = true;
  style.outlineWidth = 0;
  ASSERT_TRUE(backend.RenderText(style, u"■", text));
  // Margin 1 plus an outline of 1 on each side makes w + 4; the shadow was switched off above so
  // that it adds nothing.
  EXPECT_EQ(text.width, w + 4);

  // A face that does not exist falls back and still renders.
  style.face = u"No Such Face 123";
  ASSERT_TRUE(backend.RenderText(style, u"あ", text));
  EXPECT_GT(text.width, 2);
}

}  // namespace
}  // namespace torvex
