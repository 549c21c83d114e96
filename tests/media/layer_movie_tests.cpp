// Transparent movie pairs against the fake movie library: opaque and
// fall-back plays, pack ranges and their extraction fall-back, frame copies
// into textures, undecodable videos, the device reset, and the name
// candidates of the layer movies.
#include <pthread.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "media/movie_test_fixture.h"
#include "render/recording_frame_target.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/run_mode.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/core/user_config.h"
#include "runtime/effects/layers/scene_snapshot.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/media/movie/transparent_movie.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/fx_movie_draw.h"
#include "runtime/render/mask_layers.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

using SetFrameFn = void (*)(int, int, int);
using SetFn = void (*)(int);
using IntFn = int (*)();
using TextFn = const char* (*)();
using Int64Fn = std::int64_t (*)();

/// Counts texture work instead of touching a device.
class CountingTarget final : public MovieTextureTarget {
 public:
  int Create(const std::uint8_t*, int width, int height, int) override {
    ++creates;
    lastWidth = width;
    lastHeight = height;
    return failCreate ? 0 : ++nextId;
  }
  void Update(int slot, int, const std::uint8_t*, int, int, int) override {
    ++updates;
    lastSlot = slot;
  }
  void Release(int id) override { released.push_back(id); }
  int creates = 0, updates = 0, nextId = 100, lastSlot = -1, lastWidth = 0, lastHeight = 0;
  bool failCreate = false;
  std::vector<int> released;
};

class LayerMovieTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    ResetStorage();
    StorageResolver::Instance().SetBaseDir(m_game.path());
    SetKindExtension("movie", "");
    SetExtensionOfKind("movie", "");
    TransparentMovie::Instance().ResetForTest();
    MovieSurfaces::Instance().ResetForTest();
    BgMovieHost::Instance() = BgMovieHost();
    ResetMissingResourceNotices();  // a missing movie is told once a process
    SetMovieTextureTargetForTest(&m_target);
  }
  void TearDown() override {
    GetMovieLayers().onChanged = nullptr;
    MovieLayers::StopAll();
    GetMaskLayers() = MaskLayers{};
    for (int n = 1; n <= kMaskCount; ++n) GetMaskTexture(n) = MaskTexture{};
    GetMovieLayerDrawCache().fill(MovieLayerDraw{});
    TransparentMovie::Instance().ResetForTest();
    MovieSurfaces::Instance().ResetForTest();
    BgMovieHost::Instance() = BgMovieHost();
    GetPlayerVolumes() = PlayerVolumes();
    GetSoundSettings().movie_volume = 100;
    SetMovieTextureTargetForTest(nullptr);
    ResetStorage();
    SetKindExtension("movie", "");
    SetExtensionOfKind("movie", "");
    MovieTest::TearDown();
  }
  void UseLibrary(const char* built) {
    PutLibrary(built, "txmovie.dll");
    ASSERT_NE(EnsurePluginLoaded("txmovie.dll"), nullptr);
  }
  template <typename Fn>
  Fn Pair(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddressSafe(EnsurePluginLoaded("txmovie.dll"), name));
  }
  void PutMovie(const std::string& relative) {
    std::filesystem::create_directories(std::filesystem::path(m_game.Sub(relative)).parent_path());
    m_game.Put(relative, "movie");
  }
  /// Temporary files the layer players left in the private movie folder.
  std::vector<std::string> LayerTempFiles() {
    std::vector<std::string> out;
    const std::string& folder = GetMovieTempFileState().folder;
    if (folder.empty() || !std::filesystem::exists(folder)) return out;
    for (const auto& f : std::filesystem::directory_iterator(folder)) out.push_back(f.path().filename().string());
    return out;
  }
  TransparentMovie& Host() { return TransparentMovie::Instance(); }
  /// A background movie's start to its end; true when it plays.
  bool StartBg(const std::string& name) {
    BeginBgMovie(name, true);
    AwaitBgMovieStart();
    return BgMovieHost::Instance().player != nullptr;
  }
  CountingTarget m_target;
};

TEST_F(LayerMovieTest, MissingAlphaPlaysOpaqueAndMissingColourTakesTheFallback) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/petal.mp4");
  PutMovie("movie/plain.mp4");
  DebugCapture log;
  ASSERT_TRUE(Host().OpenPair(0, "movie/petal", "movie/petal_alpha", "", true));
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), "");
  EXPECT_NE(log.Text().find("[透過ムービー] α の動画が見つからない（不透明で出す）: movie/petal_alpha"), std::string::npos);
  EXPECT_NE(log.Text().find("[透過ムービー] 再生: movie/petal（不透明）"), std::string::npos);

  // The fallback is used without the alpha video, even one that exists.
  PutMovie("movie/gone_alpha.mp4");
  ASSERT_TRUE(Host().OpenPair(1, "movie/gone", "movie/gone_alpha", "movie/plain", false));
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Colour")()), m_game.Sub("movie/plain.mp4"));
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), "");
  EXPECT_NE(log.Text().find("[透過ムービー] 再生: movie/plain（不透明）"), std::string::npos);

  PutMovie("movie/both.mp4");
  PutMovie("movie/both_a.mp4");
  ASSERT_TRUE(Host().OpenPair(2, "movie/both", "movie/both_a", "", true));
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), m_game.Sub("movie/both_a.mp4"));
  EXPECT_NE(log.Text().find("[透過ムービー] 再生: movie/both（色＋α）"), std::string::npos);

  EXPECT_FALSE(Host().OpenPair(3, "movie/none", "", "movie/neither", true));
  EXPECT_NE(log.Text().find("[透過ムービー] 見つからない: movie/neither"), std::string::npos);
  EXPECT_EQ(Host().Entry(3).pair, nullptr);
}

TEST_F(LayerMovieTest, RawPackPairsOpenByRangeOrAreExtractedWithoutTheRangeFunction) {
  struct Case {
    const char* library;
    bool ranges;
  };
  for (const Case& c : {Case{TORVEX_FAKE_TXMOVIE, true}, Case{TORVEX_FAKE_TXMOVIE_NORANGE, false}}) {
    SCOPED_TRACE(c.library);
    Host().ResetForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
    UseLibrary(c.library);
    ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"movie/petal.mp4", std::vector<std::uint8_t>(700, 1)),
                                                BytesEntry(u"movie/petal_a.mp4", std::vector<std::uint8_t>(300, 2))}));
    StorageResolver::Instance().SetBaseDir(m_game.path());
    DebugCapture log;
    ASSERT_TRUE(Host().OpenPair(0, "movie/petal", "movie/petal_a", "", true));
    const TransparentMovieEntry& e = Host().Entry(0);
    if (c.ranges) {
      EXPECT_EQ(Pair<IntFn>("FakePair_RangeOpens")(), 1);
      EXPECT_EQ(Pair<Int64Fn>("FakePair_ColourLength")(), 700);
      EXPECT_EQ(Pair<Int64Fn>("FakePair_AlphaLength")(), 300);
      EXPECT_TRUE(e.colourTempFile.empty());
      EXPECT_TRUE(e.alphaTempFile.empty());
      EXPECT_TRUE(LayerTempFiles().empty());
      EXPECT_NE(log.Text().find("[透過ムービー] パックの中を直接読む（書き出しなし）"), std::string::npos);
    } else {
      EXPECT_EQ(Pair<IntFn>("FakePair_Opens")(), 1);
      ASSERT_FALSE(e.colourTempFile.empty());
      ASSERT_FALSE(e.alphaTempFile.empty());
      EXPECT_EQ(GetFileSizeOf(e.colourTempFile), 700);
      EXPECT_EQ(GetFileSizeOf(e.alphaTempFile), 300);
      EXPECT_EQ(GetFileName(e.colourTempFile).rfind("tfx", 0), 0u);
      EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Colour")()), e.colourTempFile);
      EXPECT_NE(log.Text().find("ので一時ファイルへ出す: movie/petal.mp4"), std::string::npos);
      const std::string colour = e.colourTempFile, alpha = e.alphaTempFile;
      Host().Close(0);
      EXPECT_FALSE(FileExists(colour));
      EXPECT_FALSE(FileExists(alpha));
      EXPECT_TRUE(LayerTempFiles().empty());
    }
    ResetStorage();
  }
}

TEST_F(LayerMovieTest, CopiesOnlyNewFramesAndRemakesTexturesOnGrowthAndAfterADeviceReset) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/petal.mp4");
  ASSERT_TRUE(Host().OpenPair(0, "movie/petal", "", "", true));
  const auto set_frame = Pair<SetFrameFn>("FakePair_SetFrame");
  const auto copies = Pair<IntFn>("FakePair_Copies");

  set_frame(8, 4, -1);
  EXPECT_FALSE(Host().CopyFrame(0, 7));  // nothing decoded yet
  set_frame(8, 4, 0);
  EXPECT_TRUE(Host().CopyFrame(0, 7));
  const int first = Host().Entry(0).textureId;
  EXPECT_NE(first, 0);
  EXPECT_EQ(copies(), 1);
  EXPECT_FALSE(Host().CopyFrame(0, 7));  // the same frame index: nothing copied
  EXPECT_EQ(copies(), 1);
  EXPECT_EQ(m_target.updates, 0);

  set_frame(8, 4, 1);
  EXPECT_FALSE(Host().CopyFrame(0, 7));  // same size: updated in place
  EXPECT_EQ(m_target.updates, 1);
  EXPECT_EQ(m_target.lastSlot, 7);
  EXPECT_EQ(Host().Entry(0).textureId, first);

  set_frame(16, 8, 2);
  EXPECT_TRUE(Host().CopyFrame(0, 7));  // larger: a new texture
  EXPECT_EQ(m_target.released, std::vector<int>{first});
  EXPECT_GE(Host().Entry(0).pixels.size(), 16u * 8u * 4u);

  // The device went away: the dead texture is forgotten, not released.
  Host().ForgetTextures();
  const int creates = m_target.creates;
  EXPECT_TRUE(Host().CopyFrame(0, 7));  // the same frame index, copied again
  EXPECT_EQ(m_target.creates, creates + 1);
  EXPECT_EQ(m_target.released.size(), 1u);

  m_target.failCreate = true;
  set_frame(4, 4, 3);
  EXPECT_FALSE(Host().CopyFrame(0, 7));
  EXPECT_EQ(Host().Entry(0).textureId, 0);
}

TEST_F(LayerMovieTest, AnUndecodableVideoClosesDeletesItsFilesAndIsNotReopenedForTheSameLayer) {
  UseLibrary(TORVEX_FAKE_TXMOVIE_NORANGE);
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"movie/bad.mp4", std::vector<std::uint8_t>(64, 1))}));
  StorageResolver::Instance().SetBaseDir(m_game.path());
  const MovieLayerDefinition layer{"movie/bad", "", "", true, 41};
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 0);
  EXPECT_TRUE(Host().UpdateLayer(0, &layer, 7));
  const std::string temp = Host().Entry(0).colourTempFile;
  ASSERT_TRUE(FileExists(temp));

  DebugCapture log;
  Pair<SetFn>("FakePair_SetState")(3);
  Host().UpdateLayer(0, &layer, 7);
  EXPECT_EQ(Host().Entry(0).pair, nullptr);
  EXPECT_TRUE(Host().Entry(0).closed);
  EXPECT_FALSE(FileExists(temp));
  EXPECT_EQ(Pair<IntFn>("FakePair_Closes")(), 1);
  EXPECT_NE(log.Text().find("[透過ムービー] 読めない動画だった（H.264 の .mp4 か確かめてください）"), std::string::npos);

  Pair<SetFn>("FakePair_SetState")(1);
  Host().UpdateLayer(0, &layer, 7);
  Host().UpdateLayer(0, &layer, 7);
  EXPECT_EQ(Pair<IntFn>("FakePair_Opens")(), 1);  // not reopened for the same layer

  const MovieLayerDefinition other{"movie/bad", "", "", true, 42};
  Host().UpdateLayer(0, &other, 7);
  EXPECT_EQ(Pair<IntFn>("FakePair_Opens")(), 2);  // a new layer tries again
  EXPECT_NE(Host().Entry(0).pair, nullptr);
  Host().UpdateLayer(0, nullptr, 7);  // the layer went away
  EXPECT_EQ(Host().Entry(0).pair, nullptr);
  EXPECT_TRUE(LayerTempFiles().empty());
}

// FX movie slot n plays through pair entry 7 + n: a new play serial opens
// its pair (the _rgb and _alpha videos of the name), its frames reach what
// the compositor draws, a move keeps the pair, and a stop closes it.
TEST_F(LayerMovieTest, FxMovieSlotsPlayTheirPairsUntilStopped) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/spark_rgb.mp4");
  PutMovie("movie/spark_alpha.mp4");
  FxMovieLayers& fx = FxMovieLayers::Instance();
  fx.ResetForTest();
  fx.onChanged = [] { SyncFxMoviePairs(); };
  const auto opens = Pair<IntFn>("FakePair_Opens");
  FxMovieOptions options;
  ApplyFxMovieOption(&options, "blend=screen");
  ApplyFxMovieOption(&options, "fade=100");
  ASSERT_TRUE(fx.Play(3, "movie/spark.mp4", options));
  const TransparentMovieEntry& e = Host().Entry(10);
  ASSERT_NE(e.pair, nullptr);
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Colour")()), m_game.Sub("movie/spark_rgb.mp4"));
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), m_game.Sub("movie/spark_alpha.mp4"));
  const FxMovieDraw& draw = GetFxMovieDrawCache()[2];
  EXPECT_FALSE(draw.shown);  // no frame yet

  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 0);
  EXPECT_TRUE(TickFxMovies(50));
  EXPECT_TRUE(draw.shown);
  EXPECT_EQ(draw.texture, e.textureId);
  EXPECT_EQ(draw.width, 8);
  EXPECT_EQ(draw.blend, kFxBlendScreen);
  EXPECT_FLOAT_EQ(draw.alpha, 0.5f);  // half way into its fade
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 1);
  TickFxMovies(16);
  EXPECT_EQ(m_target.lastSlot, 9);  // slot 3's own upload slot

  FxMovieOptions moved;
  ApplyFxMovieOption(&moved, "x=100");
  ASSERT_TRUE(fx.Play(3, "movie/spark", moved));
  EXPECT_EQ(opens(), 1);
  EXPECT_EQ(draw.x, 100.0f);
  const int texture = e.textureId;
  fx.Stop(3, 0);
  EXPECT_EQ(e.pair, nullptr);
  EXPECT_EQ(m_target.released, std::vector<int>{texture});
  EXPECT_FALSE(draw.shown);

  // A movie that is not there is looked for once per play.
  DebugCapture log;
  ASSERT_TRUE(fx.Play(4, "movie/none", FxMovieOptions{}));
  TickFxMovies(16);
  fx.Play(4, "movie/none", moved);
  EXPECT_EQ(Host().Entry(11).pair, nullptr);
  const std::string text = log.Text();
  const std::string missing = "[透過ムービー] 見つからない: movie/none";
  const std::size_t first = text.find(missing);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find(missing, first + 1), std::string::npos);
  EXPECT_EQ(opens(), 1);
  fx.onChanged = nullptr;
  fx.ResetForTest();
  GetFxMovieDrawCache().fill(FxMovieDraw{});
}

TEST_F(LayerMovieTest, PausedHostStartsNewPairsPausedAndAnOldLibraryNeverBinds) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/petal.mp4");
  PauseMediaOnInactive();
  ASSERT_TRUE(Host().OpenPair(0, "movie/petal", "", "", true));
  EXPECT_EQ(Pair<IntFn>("FakePair_Paused")(), 1);
  ResumeMediaOnActive();
  EXPECT_EQ(Pair<IntFn>("FakePair_Paused")(), 0);

  // A library without the pair functions is logged once and not retried.
  Host().ResetForTest();
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest(m_game.path());
  PutLibrary(TORVEX_FAKE_TXMOVIE_NOSTOP, "txmovie.dll");  // built without pairs either
  DebugCapture log;
  EXPECT_FALSE(Host().OpenPair(0, "movie/petal", "", "", true));
  EXPECT_FALSE(Host().OpenPair(0, "movie/petal", "", "", true));
  const std::string text = log.Text();
  const std::string line = "[透過ムービー] txmovie.dll に TXMovie_Pair* が無い（1.0.5 より前の txmovie.dll）";
  ASSERT_NE(text.find(line), std::string::npos);
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST_F(LayerMovieTest, LayerNamesWithoutExtensionTryMp4ThenTheSetting) {
  PutMovie("a.b/clip.webm");
  PutMovie("movie/op.webm");
  PutMovie("movie/ed.webm");
  PutMovie("movie/ed.mp4");
  std::string temp;
  struct Case {
    const char* setting;
    const char* name;
    bool pair_found;
    bool bg_found;
  };
  const Case cases[] = {
      {"webm", "movie/op", true, true},
      {"mp4", "movie/op", false, false},  // one candidate only: op.mp4
      {"webm", "a.b/clip", true, false},  // the folder's "." is no extension for a pair
      {"", "movie/op", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.name);
    SetKindExtension("movie", c.setting);
    SetExtensionOfKind("movie", c.setting);
    EXPECT_EQ(!ResolvePairMovieFile(true, c.name, &temp).path.empty(), c.pair_found);
    std::string path;
    PackedMovieRange range;
    EXPECT_EQ(ResolveBgMovieFile(true, c.name, &path, &range, &temp), c.bg_found);
  }
  SetKindExtension("movie", "webm");
  EXPECT_EQ(ResolvePairMovieFile(true, "movie/ed", &temp).path, m_game.Sub("movie/ed.mp4"));
}

TEST_F(LayerMovieTest, SurfaceVolumeFollowsTheMovieLevelsAndOnlyChangesReachTheLibrary) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/rain.mp4");
  GetPlayerVolumes().movie = 80;
  GetSoundSettings().movie_volume = 50;
  GetPlayerVolumes().master = 100;
  MaskLayerMovieEntry entries[MovieSurfaces::kCount];
  entries[1] = {"movie/rain", true, 50, 7};
  MovieSurfaces& surfaces = MovieSurfaces::Instance();
  surfaces.SyncWithMaskLayers(entries);
  ASSERT_NE(surfaces.Surface(1).player, nullptr);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Volume")(), 20);
  const int calls = Pair<IntFn>("FakePlayer_SetVolumeCalls")();
  surfaces.ApplyVolume(1, entries[1]);
  surfaces.SyncWithMaskLayers(entries);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_SetVolumeCalls")(), calls);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Created")(), 1);
  GetPlayerVolumes().master = 50;
  surfaces.ApplyVolume(1, entries[1]);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Volume")(), 10);
}

TEST_F(LayerMovieTest, AChangedEntryKeyReplacesTheSurfacePlayerInOneSync) {
  UseLibrary(TORVEX_FAKE_TXMOVIE_NORANGE);  // no TXMovie_Pause: surfaces still bind
  TestPackEntry packed = BytesEntry(u"movie/rain.mp4", std::vector<std::uint8_t>(90, 1));
  packed.compress = true;  // not readable in place: extracted
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {packed}));
  StorageResolver::Instance().SetBaseDir(m_game.path());
  PutMovie("movie/snow.mp4");
  MaskLayerMovieEntry entries[MovieSurfaces::kCount];
  entries[0] = {"movie/rain", true, 100, 1};
  MovieSurfaces& surfaces = MovieSurfaces::Instance();
  surfaces.SyncWithMaskLayers(entries);
  ASSERT_NE(surfaces.Surface(0).player, nullptr);
  const std::string temp = surfaces.Surface(0).tempFile;
  ASSERT_TRUE(FileExists(temp));
  EXPECT_EQ(GetFileName(temp).rfind("txp", 0), 0u);
  EXPECT_TRUE(surfaces.CopyFrame(0, 3));
  const int texture = surfaces.Surface(0).textureId;

  entries[0] = {"movie/snow", false, 100, 2};
  surfaces.SyncWithMaskLayers(entries);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), 1);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Created")(), 2);
  EXPECT_EQ(surfaces.Surface(0).entryKey, 2u);
  EXPECT_EQ(std::string(Pair<TextFn>("FakePlayer_Path")()), m_game.Sub("movie/snow.mp4"));
  EXPECT_EQ(m_target.released, std::vector<int>{texture});
  EXPECT_FALSE(FileExists(temp));

  entries[0] = {};
  surfaces.SyncWithMaskLayers(entries);
  EXPECT_EQ(surfaces.Surface(0).player, nullptr);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), 2);
}

TEST_F(LayerMovieTest, ADeviceChangeMakesEveryLayerTextureAnewWithoutReleasingTheDeadOnes) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/rain.mp4");
  PutMovie("movie/petal.mp4");
  MaskLayerMovieEntry entries[MovieSurfaces::kCount];
  entries[2] = {"movie/rain", true, 100, 9};
  MovieSurfaces& surfaces = MovieSurfaces::Instance();
  surfaces.ForgetTexturesAfterDeviceReset(1, 1);
  surfaces.SyncWithMaskLayers(entries);
  surfaces.TakeRedrawNeeded();
  ASSERT_TRUE(Host().OpenPair(4, "movie/petal", "", "", true));
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 0);
  EXPECT_TRUE(surfaces.CopyFrame(2, 3));
  EXPECT_FALSE(surfaces.CopyFrame(2, 3));  // same size: in place
  EXPECT_TRUE(Host().CopyFrame(4, 11));

  surfaces.ForgetTexturesAfterDeviceReset(1, 1);  // unchanged stamps: nothing
  EXPECT_FALSE(surfaces.TakeRedrawNeeded());
  EXPECT_NE(surfaces.Surface(2).textureId, 0);

  surfaces.ForgetTexturesAfterDeviceReset(2, 1);
  EXPECT_TRUE(surfaces.TakeRedrawNeeded());
  EXPECT_EQ(surfaces.Surface(2).textureId, 0);
  EXPECT_EQ(Host().Entry(4).textureId, 0);
  EXPECT_TRUE(surfaces.CopyFrame(2, 3));
  EXPECT_TRUE(Host().CopyFrame(4, 11));
  EXPECT_TRUE(m_target.released.empty());
}

TEST_F(LayerMovieTest, BindingsNeedTheirOwnFrameCopy) {
  // The old library has the plain copy but not the capped one.
  UseLibrary(TORVEX_FAKE_TXMOVIE_NOSTOP);
  DebugCapture log;
  EXPECT_TRUE(BindBgMovieDll(BgMovieHost::Instance()));
  EXPECT_FALSE(BindMovieSurfaceDll(MovieSurfaces::Instance()));
  EXPECT_NE(log.Text().find("[ムービーの面] txmovie.dll に TXMovie_* が無い"), std::string::npos);
  EXPECT_EQ(MovieSurfaces::Instance().Table().createPlayer, nullptr);
}

TEST_F(LayerMovieTest, BackgroundMovieInARawPackIsReadInPlace) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"movie/sky.mp4", std::vector<std::uint8_t>(120, 1))}));
  StorageResolver::Instance().SetBaseDir(m_game.path());
  BgMovieHost& host = BgMovieHost::Instance();
  ASSERT_TRUE(BindBgMovieDll(host));
  std::string path;
  ASSERT_TRUE(ResolveBgMovieFile(host.table.loadRange != nullptr, "movie/sky", &path, &host.range, &host.tempFile));
  EXPECT_EQ(host.range.length, 120u);
  EXPECT_EQ(host.range.extension, ".mp4");
  EXPECT_EQ(path, host.range.packPath);
  EXPECT_TRUE(host.tempFile.empty());
}

TEST_F(LayerMovieTest, BackgroundMoviePlaysIntoItsTextureAndStopsCleanly) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  TestPackEntry packed = BytesEntry(u"movie/sky.mp4", std::vector<std::uint8_t>(120, 1));
  packed.compress = true;
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {packed}));
  StorageResolver::Instance().SetBaseDir(m_game.path());
  DebugCapture log;
  // In debug mode a movie the game lacks is told as a missing picture is.
  SetRunMode("debug");
  EXPECT_FALSE(StartBg("movie/none"));
  EXPECT_NE(log.Text().find("[背景の動画] 見つからない: movie/none"), std::string::npos);
  EXPECT_NE(log.Text().find("[MissingResource] 見つかりません: movie/none\n"), std::string::npos) << log.Text();
  ASSERT_TRUE(StartBg("movie/sky"));
  SetRunMode("release");
  EXPECT_EQ(log.Text().find("[MissingResource] 見つかりません: movie/sky"), std::string::npos);
  BgMovieHost& host = BgMovieHost::Instance();
  const std::string temp = host.tempFile;
  EXPECT_EQ(GetFileName(temp).rfind("tbm", 0), 0u);
  EXPECT_TRUE(CopyBgMovieFrame());
  // The player hands over its current frame whenever asked: the same frame
  // is not put again, so the texture is not rewritten and nothing redraws.
  EXPECT_FALSE(CopyBgMovieFrame());
  EXPECT_EQ(m_target.updates, 0);
  Pair<SetFn>("FakePlayer_SetFill")(0x41);
  EXPECT_FALSE(CopyBgMovieFrame());  // a new frame, in place
  EXPECT_EQ(m_target.updates, 1);
  EXPECT_EQ(m_target.lastSlot, BgMovieHost::kUploadSlot);
  const int texture = host.textureId;
  StopBgMovie();
  EXPECT_EQ(host.player, nullptr);
  EXPECT_EQ(m_target.released, std::vector<int>{texture});
  EXPECT_TRUE(host.shown.pixels.empty());
  EXPECT_FALSE(FileExists(temp));
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), Pair<IntFn>("FakePlayer_Created")());
}

// A background movie's file is opened and its first frame decoded on the
// look-ahead's worker: the start goes on over the frames until the open has
// ended and only then tells it. Given up while it opens (a stop, another
// start), its player is destroyed and its file removed by the worker; the
// next start opens after it.
TEST_F(LayerMovieTest, ABackgroundMovieOpensOnTheWorkerAndAStartGivenUpLeavesNothing) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  TestPackEntry packed = BytesEntry(u"movie/sky.mp4", std::vector<std::uint8_t>(120, 1));
  packed.compress = true;  // read through a temporary file
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {packed, BytesEntry(u"movie/sea.mp4", std::vector<std::uint8_t>(90, 2))}));
  StorageResolver::Instance().SetBaseDir(m_game.path());
  const auto hold = Pair<SetFn>("FakePlayer_HoldPlay");
  BgMovieHost& host = BgMovieHost::Instance();
  DebugCapture log;

  hold(1);
  BeginBgMovie("movie/sky", true);
  EXPECT_TRUE(AdvanceBgMovieStart());
  EXPECT_EQ(host.player, nullptr);
  EXPECT_FALSE(log.Contains("[背景の動画] 再生: movie/sky"));
  hold(0);
  AwaitBgMovieStart();
  EXPECT_FALSE(AdvanceBgMovieStart());
  ASSERT_NE(host.player, nullptr);
  EXPECT_TRUE(log.Contains("[背景の動画] 再生: movie/sky"));
  EXPECT_NE(Pair<std::uint64_t (*)()>("FakePlayer_PlayThread")(), static_cast<std::uint64_t>(pthread_self()));
  EXPECT_TRUE(CopyBgMovieFrame());

  // A stop, then another start, while an open is held: the first start's
  // player goes and its file with it, the second plays.
  hold(1);
  BeginBgMovie("movie/sky", false);
  const std::string held_temp = host.tempFile;
  EXPECT_FALSE(held_temp.empty());
  StopBgMovie();
  EXPECT_FALSE(AdvanceBgMovieStart());
  BeginBgMovie("movie/sea", true);
  hold(0);
  AwaitBgMovieStart();
  SettleBgMovieOpenings();
  EXPECT_FALSE(FileExists(held_temp));
  ASSERT_NE(host.player, nullptr);
  EXPECT_EQ(log.Text().find("[背景の動画] 再生: movie/sky", log.Text().find("[背景の動画] 再生: movie/sky") + 1),
            std::string::npos);
  EXPECT_TRUE(log.Contains("[背景の動画] 再生: movie/sea"));
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Created")(), 3);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), 2);

  // Given up with nothing after it, at exit: nothing left playing.
  hold(1);
  BeginBgMovie("movie/sky", true);
  StopBgMovie();
  hold(0);
  SettleBgMovieOpenings();
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), Pair<IntFn>("FakePlayer_Created")());
  EXPECT_EQ(host.player, nullptr);
  EXPECT_TRUE(LayerTempFiles().empty());
}

// The movie layers play through the movie surfaces: a layer's serial is
// its surface's key, so the same movie again only takes the new volume and
// a restart replaces the player; each frame tick hands the compositor the
// frame texture and the layer's place.
TEST_F(LayerMovieTest, MovieLayersPlayThroughTheirSurfacesEveryFrame) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/rain.mp4");
  GetMovieLayers().onChanged = [] { SyncMovieLayerPlayers(); };
  ASSERT_TRUE(MovieLayers::Play("movie/rain", kMovieMask, 3, true, 50, 10, 20, 300, 200));
  ASSERT_NE(MovieSurfaces::Instance().Surface(0).player, nullptr);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Volume")(), 50);

  EXPECT_TRUE(TickLayerMovies());
  const MovieLayerDraw first = GetMovieLayerDrawCache()[0];
  EXPECT_NE(first.texture, 0);
  EXPECT_EQ(first.texture, MovieSurfaces::Instance().Surface(0).textureId);
  EXPECT_EQ(first.kind, kMovieMask);
  EXPECT_EQ(first.mask, 3);
  EXPECT_EQ(first.w, 300.0f);
  EXPECT_EQ(m_target.lastSlot, -1);
  TickLayerMovies();  // the same frame again: not put
  EXPECT_EQ(m_target.updates, 0);
  Pair<SetFn>("FakePlayer_SetFill")(0x41);
  EXPECT_FALSE(TickLayerMovies());  // the next frame is written in place
  EXPECT_EQ(m_target.updates, 1);
  EXPECT_NE(m_target.lastSlot, BgMovieHost::kUploadSlot);

  ASSERT_TRUE(MovieLayers::Play("movie/rain", kMovieMask, 3, true, 20, 0, 0, 0, 0));
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Created")(), 1);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Volume")(), 20);
  EXPECT_TRUE(TickLayerMovies());  // moved
  EXPECT_EQ(GetMovieLayerDrawCache()[0].w, 0.0f);

  ASSERT_TRUE(MovieLayers::Play("movie/rain", kMovieMask, 3, false, 20, 0, 0, 0, 0));  // a restart
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), 1);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Created")(), 2);
  EXPECT_EQ(m_target.released, std::vector<int>{first.texture});

  MovieLayers::Stop(kMovieMask, 3);
  EXPECT_EQ(MovieSurfaces::Instance().Surface(0).player, nullptr);
  EXPECT_EQ(Pair<IntFn>("FakePlayer_Destroyed")(), 2);
  TickLayerMovies();
  EXPECT_EQ(GetMovieLayerDrawCache()[0], MovieLayerDraw{});
}

// A video mask plays its source as a pair ("colour|alpha") in its own pair
// entry; the mask's texture is the pair's frame, borrowed, and goes with
// the mask.
TEST_F(LayerMovieTest, AVideoMaskTakesItsPairFrameAsItsTexture) {
  UseLibrary(TORVEX_FAKE_TXMOVIE);
  PutMovie("movie/wipe.mp4");
  PutMovie("movie/wipe_a.mp4");
  GetMaskLayers().SetVideo(2, "movie/wipe|movie/wipe_a", false, true, MaskGeometry{}, MaskLevel::Background);
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 0);
  EXPECT_TRUE(TickLayerMovies());
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), m_game.Sub("movie/wipe_a.mp4"));
  const TransparentMovieEntry& entry = Host().Entry(1);
  ASSERT_NE(entry.textureId, 0);
  EXPECT_EQ(GetMaskTexture(2).id, entry.textureId);
  EXPECT_TRUE(GetMaskTexture(2).borrowed);
  EXPECT_EQ(m_target.lastWidth, 8);
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 1);
  EXPECT_FALSE(TickLayerMovies());
  EXPECT_EQ(m_target.updates, 1);

  // A new source replaces the pair; clearing the mask closes it.
  GetMaskLayers().SetVideo(2, "movie/wipe", false, true, MaskGeometry{}, MaskLevel::Background);
  EXPECT_TRUE(TickLayerMovies());
  EXPECT_EQ(Pair<IntFn>("FakePair_Opens")(), 2);
  EXPECT_EQ(std::string(Pair<TextFn>("FakePair_Alpha")()), "");
  const int texture = GetMaskTexture(2).id;
  GetMaskLayers().Clear(2);
  EXPECT_TRUE(TickLayerMovies());
  EXPECT_EQ(Host().Entry(1).pair, nullptr);
  EXPECT_EQ(GetMaskTexture(2).id, 0);
  EXPECT_FALSE(GetMaskTexture(2).borrowed);
  EXPECT_EQ(m_target.released.back(), texture);
  EXPECT_EQ(Pair<IntFn>("FakePair_Closes")(), 2);
}

// The movie library itself, handed a colour video that is no movie: its
// reader fails on its own thread, the next copy logs the hint and leaves
// the layer empty, and the layer is not tried again.
TEST_F(LayerMovieTest, AColourVideoThatIsNoMovieLeavesAnEmptyLayer) {
  UseLibrary(TORVEX_TXMOVIE);
  m_game.Put("movie/notes.mp4", "these are words, not pictures");
  const MovieLayerDefinition layer{"movie/notes", "", "", true, 5};
  DebugCapture log;
  bool closed = false;
  // The reader gives up on its worker thread: poll, bounded, until it has.
  for (int i = 0; i < 2000 && !closed; ++i) {
    EXPECT_FALSE(Host().UpdateLayer(0, &layer, 7));
    closed = Host().Entry(0).pair == nullptr;
    if (!closed) SleepMs(5);
  }
  ASSERT_TRUE(closed);
  EXPECT_TRUE(Host().Entry(0).closed);
  EXPECT_EQ(Host().Entry(0).textureId, 0);
  EXPECT_EQ(m_target.creates, 0);
  EXPECT_NE(log.Text().find("[透過ムービー] 読めない動画だった（H.264 の .mp4 か確かめてください）"), std::string::npos);
  EXPECT_FALSE(Host().UpdateLayer(0, &layer, 7));
  EXPECT_EQ(Host().Entry(0).pair, nullptr);
}

// The transition movie masks the held snapshot with its frames until it
// ends, cannot be read or reaches the 20-second cut; its pair is closed and
// the snapshot dropped in every case. A fake clock stands in for the time.
class TransitionMovieTest : public LayerMovieTest {
 protected:
  void SetUp() override {
    LayerMovieTest::SetUp();
    SetRunMode("debug");  // the transition's log lines
    SetComposedFrameTargetForTest(&m_frames);
    UserConfig::Instance().gameAnim = true;
    GetHostScreen().surroundings.UseClock([this] {
      m_now += m_step;
      if (m_on_read) m_on_read(m_now - m_start);
      return m_now;
    });
    UseLibrary(TORVEX_FAKE_TXMOVIE);
    PutMovie("movie/wipe.mp4");
    Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, -1);
    Pair<SetFn>("FakePair_SetState")(1);
  }
  void TearDown() override {
    DropSceneSnapshot();
    GetHostScreen().surroundings.UseClock(nullptr);
    SetComposedFrameTargetForTest(nullptr);
    UserConfig::Instance().gameAnim = true;
    SetRunMode("release");
    LayerMovieTest::TearDown();
  }
  /// Takes a snapshot and plays the movie; the fake ms it took.
  double Play(const std::string& name, bool invert) {
    EXPECT_TRUE(TransitionBeginSnapshot());
    m_start = m_now;
    EXPECT_TRUE(TransitionMovie(name, invert));
    m_on_read = nullptr;
    return m_now - m_start;
  }
  RecordingFrameTarget m_frames;
  double m_now = 0, m_start = 0, m_step = 1.0;
  std::function<void(double)> m_on_read;
};

TEST_F(TransitionMovieTest, FramesMaskTheSnapshotUntilTheMovieEnds) {
  const auto set_frame = Pair<SetFrameFn>("FakePair_SetFrame");
  m_on_read = [&](double elapsed) {
    if (elapsed >= 100) {
      set_frame(8, 4, 2);  // the last frame arrives with the end
      Pair<SetFn>("FakePair_SetState")(2);
    } else {
      set_frame(8, 4, elapsed >= 50 ? 1 : 0);
    }
  };
  const double took = Play("movie/wipe", true);
  EXPECT_GE(took, 100.0);
  EXPECT_LT(took, 200.0);
  // Frames 0, 1 and 2 each masked the snapshot, inverted, through the
  // transition's own upload slot.
  ASSERT_EQ(m_frames.transitionMasks.size(), 3u);
  EXPECT_TRUE(m_frames.transitionMaskInvert);
  EXPECT_EQ(m_target.lastSlot, TransparentMovie::kTransitionUploadSlot);
  EXPECT_EQ(Pair<IntFn>("FakePair_Closes")(), 1);
  EXPECT_EQ(Host().Entry(TransparentMovie::kTransitionEntry).pair, nullptr);
  EXPECT_EQ(m_target.released, std::vector<int>{m_frames.transitionMasks.back()});
  EXPECT_EQ(m_frames.transitionMask, 0);
  EXPECT_FALSE(IsSnapshotHeld());
}

TEST_F(TransitionMovieTest, ANeverEndingMovieIsCutAfterTwentySeconds) {
  m_step = 50.0;
  Pair<SetFrameFn>("FakePair_SetFrame")(8, 4, 0);
  const double took = Play("movie/wipe", false);
  EXPECT_GE(took, kTransitionMovieLimitMs);
  EXPECT_LT(took, kTransitionMovieLimitMs + 200);
  EXPECT_FALSE(m_frames.transitionMaskInvert);
  EXPECT_EQ(Pair<IntFn>("FakePair_Closes")(), 1);
  EXPECT_FALSE(IsSnapshotHeld());
}

// Each of these switches at once: nothing opened, or nothing to show.
TEST_F(TransitionMovieTest, BadNamesMissingOrUnreadableMoviesAndNoAnimationsSwitchAtOnce) {
  struct Case {
    std::string name;
    bool anim;
    int state;
    int opens;
    const char* log;
  };
  const Case cases[] = {
      {"", true, 1, 0, "[場面切替] trans_movie: 使えない名前なので演出なしで替える: \n"},
      {"../wipe", true, 1, 0, "[場面切替] trans_movie: 使えない名前なので演出なしで替える: ../wipe\n"},
      {std::string(261, 'm'), true, 1, 0, "使えない名前なので演出なしで替える"},
      {"movie/none", true, 1, 0, "[透過ムービー] 見つからない: movie/none"},
      {"movie/wipe", false, 1, 0, ""},
      {"movie/wipe", true, 3, 1, ""},  // the library cannot read it
  };
  int opens = 0;
  for (const Case& c : cases) {
    UserConfig::Instance().gameAnim = c.anim;
    Pair<SetFn>("FakePair_SetState")(c.state);
    DebugCapture log;
    const double took = Play(c.name, false);
    EXPECT_LT(took, 20.0) << c.name;
    opens += c.opens;
    EXPECT_EQ(Pair<IntFn>("FakePair_Opens")(), opens) << c.name;
    EXPECT_NE(log.Text().find(c.log), std::string::npos) << c.name;
    EXPECT_TRUE(m_frames.transitionMasks.empty()) << c.name;
    EXPECT_FALSE(IsSnapshotHeld()) << c.name;
    EXPECT_EQ(Host().Entry(TransparentMovie::kTransitionEntry).pair, nullptr) << c.name;
  }
  DebugCapture log;
  EXPECT_FALSE(TransitionMovie("movie/wipe", false));
  EXPECT_NE(log.Text().find("[場面切替] trans_begin が無いので trans_movie は何もしない\n"), std::string::npos);
}

}  // namespace
}  // namespace torvex::testing
