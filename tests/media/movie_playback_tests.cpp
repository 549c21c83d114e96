// Window movie playback and packed movies against the fake movie library:
// name completion and fall-back, refusal, the frames of a synchronous start,
// the seek hold, cancel input, the viewport animation, in-place ranges,
// extraction and its reuse, and the retry list of temporary files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/dialog_test_window.h"
#include "image/image_test_util.h"
#include "media/movie_test_fixture.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/startup_prefetch.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_format.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

using SetPlayFn = void (*)(int, int);
using SetFn = void (*)(int);
using SetPosFn = void (*)(std::int64_t);
using TextFn = const char* (*)();
using Int64Fn = std::int64_t (*)();

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class MoviePlaybackTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
    ResetStorage();
    StorageResolver::Instance().SetBaseDir(m_game.path());
    SetExtensionOfKind("movie", "mp4");
  }
  void TearDown() override {
    StopMovie();
    SetMovieCancelMode(0);
    SetMovieAnimationStepForTest(nullptr);
    ResetStorage();
    SetExtensionOfKind("movie", "");
    MovieTest::TearDown();
  }
  std::string LastPath() { return Fake<TextFn>("FakeMovie_LastPath")(); }
};

TEST_F(MoviePlaybackTest, NamesWithoutAnyDotTakeTheMovieExtension) {
  struct Case {
    const char* name;
    const char* file;
  };
  for (const Case& c : {Case{"op", "op.mp4"}, Case{"movie/op", "movie/op.mp4"}, Case{"movie.old/op", "movie.old/op"}}) {
    SCOPED_TRACE(c.name);
    m_game.Put(c.file, "movie");
    EXPECT_TRUE(Movie::Play(c.name, 0, 0, -1, false));
    EXPECT_TRUE(EndsWith(LastPath(), std::string("/") + c.file)) << LastPath();
    EXPECT_EQ(GetCurrentMovieName(), c.name);
  }
}

TEST_F(MoviePlaybackTest, AMissingMp4PlaysTheWmvBesideItUnderTheGivenName) {
  m_game.Put("op.wmv", "movie");
  EXPECT_TRUE(Movie::Play("op.mp4", 0, 0, -1, false));
  EXPECT_TRUE(EndsWith(LastPath(), "/op.wmv")) << LastPath();
  EXPECT_EQ(GetCurrentMovieName(), "op.mp4");
  EXPECT_TRUE(PollQuenmoviePlaying());
  EXPECT_FALSE(Movie::Play("ed.mp4", 0, 0, -1, false)) << "no file under any extension";
  EXPECT_EQ(GetCurrentMovieName(), "");
}

// A logo movie played while the start is recorded is read ahead on the next
// start, like the scripts and pictures of the start.
TEST_F(MoviePlaybackTest, AMoviePlayedDuringTheRecordedStartIsOnTheNextStartsList) {
  ResetStartupPrefetchForTests();
  SetStartupPrefetchDirectory(m_game.path());
  m_game.Put("movie/logo.mp4", "movie");
  StartStartupPrefetch();
  EXPECT_TRUE(Movie::Play("movie/logo", 0, 0, -1, false));
  StopMovie();
  EndStartupPrefetchRecording("first frame");
  ResetStartupPrefetchForTests();
  SetStartupPrefetchDirectory(m_game.path());
  StartStartupPrefetch();
  const std::vector<std::string> list = GetPrefetchListOfPreviousStart();
  JoinStartupPrefetch();
  ResetStartupPrefetchForTests();
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const std::string& path) {
    return EndsWith(path, "/movie/logo.mp4");
  })) << "list of " << list.size();
}

TEST_F(MoviePlaybackTest, APathLeavingTheGameIsRefusedBeforeTheLibraryIsBound) {
  m_game.Put("../outside.mp4", "movie");
  EXPECT_FALSE(Movie::Play("../outside.mp4", 0, 0, -1, false));
  EXPECT_EQ(MovieDllBinding::Instance().Module(), nullptr);
  std::filesystem::remove(m_game.Sub("../outside.mp4"));
}

TEST_F(MoviePlaybackTest, ASeekHoldsThePositionForAtMost1500Ms) {
  m_game.Put("op.mp4", "movie");
  ASSERT_TRUE(Movie::Play("op", 0, 0, -1, false));
  ManualClock clock;
  auto position = Fake<SetPosFn>("FakeMovie_SetPosition");
  position(0);
  ASSERT_TRUE(SeekMovie(30000));
  EXPECT_EQ(GetMoviePositionMs(), 30000u) << "the library still reports the old position";
  position(10000);
  clock.AdvanceMs(1499);
  EXPECT_EQ(GetMoviePositionMs(), 30000u);
  clock.AdvanceMs(1);
  EXPECT_EQ(GetMoviePositionMs(), 10000u) << "the hold ends at its deadline";

  ASSERT_TRUE(SeekMovie(30000));
  position(29000);
  EXPECT_EQ(GetMoviePositionMs(), 29000u) << "a near position ends the hold early";
  position(0);
  EXPECT_EQ(GetMoviePositionMs(), 0u);
}

// The fake movie lasts 6000 ms. A movie that brings no picture for its
// length and a second more (the library opened a damaged file it cannot
// decode), or no new one after its last (decoding failed while it played),
// ends as at its end; time paused does not count.
TEST_F(MoviePlaybackTest, AMovieWithoutNewPicturesForItsLengthEndsAsAtItsEnd) {
  using SetFrameFn = void (*)(std::int64_t, int, int);
  MovieDllBinding::Instance().SetDllName("txmovie.dll");
  ASSERT_TRUE(MovieDllBinding::Instance().Bind());
  auto set_frame = Fake<SetFrameFn>("FakeMovie_SetFrame");
  ASSERT_NE(set_frame, nullptr);
  m_game.Put("op.mp4", "movie");
  ManualClock clock;
  struct Case {
    const char* name;
    std::int64_t first_index;  // -1: none decoded
    bool pause;
  };
  for (const Case& c : {Case{"no picture at all", -1, false}, Case{"pictures stopped", 4, false},
                        Case{"paused meanwhile", -1, true}}) {
    SCOPED_TRACE(c.name);
    set_frame(c.first_index, 64, 36);
    ASSERT_TRUE(Movie::Play("op", 0, 0, -1, false));
    EXPECT_TRUE(PollQuenmoviePlaying());
    if (c.first_index >= 0) {
      clock.AdvanceMs(3000);
      set_frame(c.first_index + 1, 64, 36);  // a new picture 3 s in
      EXPECT_TRUE(PollQuenmoviePlaying());
    }
    if (c.pause) {
      ASSERT_TRUE(PauseMovie());
      clock.AdvanceMs(60000);
      EXPECT_TRUE(PollQuenmoviePlaying()) << "a paused movie waits";
      ASSERT_TRUE(ResumeMovie());
    }
    DebugCapture log;
    clock.AdvanceMs(6999);
    EXPECT_TRUE(PollQuenmoviePlaying());
    clock.AdvanceMs(1);
    EXPECT_FALSE(PollQuenmoviePlaying());
    EXPECT_TRUE(log.Contains("絵が出ないので、終わったものとして止めます: op")) << log.Text();
    EXPECT_FALSE(MovieDllBinding::Instance().IsMoviePlaying()) << "the library was stopped";
  }
  set_frame(0, 64, 36);
  ASSERT_TRUE(Movie::Play("op", 0, 0, -1, false));
  for (int second = 1; second <= 20; ++second) {
    clock.AdvanceMs(1000);
    set_frame(second, 64, 36);
    ASSERT_TRUE(PollQuenmoviePlaying()) << "pictures keep coming (a looping movie): " << second;
  }
  set_frame(0, 64, 36);
}

TEST_F(MoviePlaybackTest, CancelModesAreClampedAndChooseWhichInputStops) {
  for (const auto& [given, stored] : std::vector<std::pair<int, int>>{{7, 3}, {-2, 0}, {2, 2}}) {
    SetMovieCancelMode(given);
    EXPECT_EQ(GetMovieCancelMode(), stored) << given;
    EXPECT_EQ(GetMovieWaitCancelMode(), stored) << given;
  }
  m_game.Put("op.mp4", "movie");
  struct Case {
    MovieInput input;
    int key;
    bool stops;
  };
  for (const Case& c : {Case{MovieInput::kLeftButtonDown, 0, false}, Case{MovieInput::kKeyDown, 'A', false},
                        Case{MovieInput::kRightButtonDown, 0, true}, Case{MovieInput::kKeyDown, kVkEscape, true}}) {
    SCOPED_TRACE(static_cast<int>(c.input));
    ASSERT_TRUE(Movie::Play("op", 0, 0, -1, false));
    EXPECT_EQ(HandleMovieCancelInput(c.input, c.key), c.stops);
    EXPECT_EQ(PollQuenmoviePlaying(), !c.stops);
  }
  SetMovieCancelMode(0);
  EXPECT_FALSE(HandleMovieCancelInput(MovieInput::kKeyDown, kVkEscape)) << "mode 0 cannot be skipped";
}

// A synchronous start waits for the library while it drains the window
// messages. Under the frame clock of test runs it draws no frame meanwhile,
// not even at the animation timer's ticks, so the clock stands still until
// the movie has started: whether the movie's first picture came before the
// script's next line would else follow how long the library took (and a
// play waiting for that picture after the line never saw it). Outside the
// frame clock the picture goes on during the start.
TEST_F(MoviePlaybackTest, ASynchronousStartDrawsNoFrameUnderTheFrameClock) {
  std::string error;
  if (!IsPumpReady()) ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
  MainWindow window;
  ASSERT_TRUE(ShowDialogTestMainWindow(&window, "movie start", &error)) << error;
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  int drawn = 0;
  FrameDrawHooks draw;
  draw.draw_frame = [&drawn] {
    ++drawn;
    return true;
  };
  draw.present = [] { return true; };
  SetFrameDrawHooks(draw);
  MovieDllBinding::Instance().SetDllName("txmovie.dll");
  ASSERT_TRUE(MovieDllBinding::Instance().Bind());
  m_game.Put("op.mp4", "movie");
  // The library takes 150 ms to start: the timer ticks every 16 ms meanwhile.
  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 150);
  // The real clock first: the frame clock's time lies ahead of it, and a
  // frame drawn at that time would leave the next ones too soon on it.
  for (const bool frame_clock : {false, true}) {
    SCOPED_TRACE(frame_clock ? "frame clock" : "real clock");
    StartFrameClock(frame_clock ? 16 : 0);
    drawn = 0;
    const std::uint64_t before = NowUs();
    ASSERT_TRUE(Movie::Play("op", 0, 0, -1, false));
    if (frame_clock) {
      EXPECT_EQ(drawn, 0);
      EXPECT_EQ(NowUs(), before) << "the frame clock moved during the start";
    } else {
      EXPECT_GE(drawn, 1);
    }
    StopMovie();
  }
  StartFrameClock(0);
  // A frame on the real clock, so that the next test's frames are spaced
  // from it.
  KeepAliveIfStalled();
  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 0);
  SetFrameDrawHooks({});
  SetKeepAliveProbes({});
  CloseDialogTestMainWindow(&window);
  while (PumpPendingMessages() > 0) {
  }
}

ManualClock* g_anim_clock = nullptr;
int g_anim_steps = 0;
void AdvanceOneSecond() {
  ++g_anim_steps;
  g_anim_clock->AdvanceMs(1000);
}

TEST_F(MoviePlaybackTest, AViewportAnimationEndsAfterTenSecondsAtTheTarget) {
  ManualClock clock;
  g_anim_clock = &clock;
  g_anim_steps = 0;
  SetMovieAnimationStepForTest(&AdvanceOneSecond);
  AnimateMovieViewport(100, 50, 640, 360, 60000);
  EXPECT_EQ(g_anim_steps, 0) << "from the whole window the viewport jumps";
  SetMovieViewport(0, 0, 1280, 720);
  AnimateMovieViewport(100, 50, 640, 360, 60000);
  EXPECT_EQ(g_anim_steps, 10);
  const MovieViewport v = GetMovieViewport();
  EXPECT_EQ(std::vector<int>({v.x, v.y, v.width, v.height}), std::vector<int>({100, 50, 640, 360}));
}

// Packs: a raw entry reaches the library as its byte range; a compressed
// one is extracted once and reused.
TEST_F(MoviePlaybackTest, RawEntriesPlayInPlaceAndCompressedOnesAreExtractedOnce) {
  const std::vector<std::uint8_t> bytes(4096, 7);
  TestPackEntry packed = BytesEntry(u"movie/ed.mp4", bytes);
  packed.compress = true;
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"movie/op.mp4", bytes), packed}));
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());

  std::string pack;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  ASSERT_TRUE(PackArchive::Instance().LocateEntry(u"movie/op.mp4", &pack, &offset, &length, false));
  std::string path = "pack:///movie/op.mp4";
  std::string entry;
  DebugCapture log;
  PreparePackedMovie(&path, &entry, true);
  EXPECT_EQ(path, pack);
  EXPECT_EQ(entry, "movie/op.mp4");
  ASSERT_TRUE(binding.PlayMovie(path, 0, 0, false));
  EXPECT_EQ(Fake<Int64Fn>("FakeMovie_OffsetAtPlay")(), static_cast<std::int64_t>(offset));
  EXPECT_EQ(Fake<Int64Fn>("FakeMovie_LengthAtPlay")(), 4096);
  EXPECT_TRUE(log.Contains("[Movie] パックの中を直接"));

  std::string first = "pack:///movie/ed.mp4";
  PreparePackedMovie(&first, &entry, true);
  EXPECT_EQ(entry, "");
  EXPECT_EQ(GetFileName(first).rfind(kWindowMovieTempPrefix, 0), 0u) << first;
  EXPECT_TRUE(EndsWith(first, ".mp4"));
  EXPECT_EQ(GetFileSizeOf(first), 4096);
  log.Clear();
  std::string second = "pack:///movie/ed.mp4";
  PreparePackedMovie(&second, &entry, false);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(log.Contains("[Movie] 取り出し済みを使い回す"));
  CleanupMovieTempFiles();
  EXPECT_FALSE(FileExists(first));
}

// An entry stored raw in an encrypted pack holds cipher text: the library
// gets a decrypted copy, never the pack's bytes.
TEST_F(MoviePlaybackTest, AnEncryptedPackIsExtractedThoughTheLibraryReadsRanges) {
  std::vector<std::uint8_t> bytes(4096);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  TestPackOptions options;
  options.flags = kPackFlagEncrypted;
  options.pass_phrase = u"movie key";
  const std::string folder = m_game.Sub("packs");
  ASSERT_TRUE(CreateDirectoryTree(folder));
  ASSERT_TRUE(WriteTestPack(folder + "/data1.taf", options, {BytesEntry(u"movie/op.mp4", bytes)}));
  ASSERT_EQ(PackArchive::Instance().Init(folder, u"movie key", false), 1);
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.CanPlayRange(u".mp4"));

  std::string path = "pack:///movie/op.mp4";
  std::string entry;
  PreparePackedMovie(&path, &entry, true);
  EXPECT_EQ(entry, "") << "no range";
  EXPECT_EQ(GetFileName(path).rfind(kWindowMovieTempPrefix, 0), 0u) << path;
  std::vector<std::uint8_t> copy;
  ASSERT_TRUE(ReadWholeFile(path, &copy));
  EXPECT_EQ(copy, bytes);
  ASSERT_TRUE(binding.PlayMovie(path, 0, 0, false));
  EXPECT_EQ(Fake<Int64Fn>("FakeMovie_LengthAtPlay")(), 0);
  EXPECT_EQ(LastPath(), path);
}

// Extracted copies (decrypted ones too) go to a folder of this process that
// nobody else may enter, and the folder goes at exit.
TEST_F(MoviePlaybackTest, ExtractedMoviesLiveInAPrivateFolderRemovedAtExit) {
  TestPackEntry packed = BytesEntry(u"movie/ed.mp4", std::vector<std::uint8_t>(2048, 3));
  packed.compress = true;
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {packed}));
  std::string path;
  ASSERT_TRUE(ExtractPackedMovie("movie/ed.mp4", &path));
  const std::string folder = GetParentPath(path);
  EXPECT_EQ(GetParentPath(folder), m_temp.Sub("tmp"));
  EXPECT_EQ(GetFileName(folder).rfind("torvexmv-" + std::to_string(::getpid()) + "-", 0), 0u) << folder;
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(GetFileSizeOf(path), 2048);
  m_temp.Put("tmp/" + GetFileName(folder) + "/stray.bin", "x");
  RemoveMovieTempFolder();
  EXPECT_FALSE(FileExists(path));
  EXPECT_FALSE(FileExists(folder));
}

// The sweep of leftovers takes only private folders of this user whose
// process is gone; files of other running players in the shared temporary
// folder, live processes' folders, open folders and links stay.
TEST_F(MoviePlaybackTest, LeftoverSweepTakesOnlyOwnFoldersOfEndedProcesses) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string dead = std::to_string(child);
  const std::string live = std::to_string(::getppid());
  const std::string tmp = m_temp.Sub("tmp");
  auto private_folder = [&](const std::string& name, mode_t mode) {
    m_temp.Put("tmp/" + name + "/torvexmv_1.mp4", "movie");
    ASSERT_EQ(::chmod((tmp + "/" + name).c_str(), mode), 0);
  };
  private_folder("torvexmv-" + dead + "-gone", 0700);
  private_folder("torvexmv-" + live + "-running", 0700);
  private_folder("torvexmv-" + dead + "-open", 0755);
  private_folder("elsewhere", 0700);
  ASSERT_EQ(::symlink((tmp + "/elsewhere").c_str(), (tmp + "/torvexmv-" + dead + "-link").c_str()), 0);
  for (const char* loose : {"tfx1.mp4", "tbm2.mp4", "txp3.mp4", "torvexmv_4.mp4"}) m_temp.Put(std::string("tmp/") + loose, "x");

  DebugCapture log;
  EXPECT_EQ(RemoveLeftoverMovieTempFolders(), 1);
  EXPECT_TRUE(log.Contains("[Movie] 前回の置き土産を片付けました: 1 件"));
  EXPECT_FALSE(FileExists(tmp + "/torvexmv-" + dead + "-gone"));
  EXPECT_TRUE(FileExists(tmp + "/torvexmv-" + live + "-running/torvexmv_1.mp4"));
  EXPECT_TRUE(FileExists(tmp + "/torvexmv-" + dead + "-open/torvexmv_1.mp4"));
  EXPECT_TRUE(FileExists(tmp + "/elsewhere/torvexmv_1.mp4"));
  for (const char* loose : {"tfx1.mp4", "tbm2.mp4", "txp3.mp4", "torvexmv_4.mp4"}) {
    EXPECT_TRUE(FileExists(tmp + "/" + loose)) << loose;
  }
  EXPECT_EQ(RemoveLeftoverMovieTempFolders(), 0);
}

TEST_F(MoviePlaybackTest, OgvIsReadInPlaceOnlyWhileTheTheoraLibraryIsLoaded) {
  ASSERT_TRUE(MountPack(m_game.Sub("packs"), {BytesEntry(u"movie/op.ogv", std::vector<std::uint8_t>(512, 1))}));
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  std::string path = "pack:///movie/op.ogv";
  std::string entry;
  PreparePackedMovie(&path, &entry, true);
  EXPECT_EQ(entry, "") << "without veltheora the entry is extracted";
  // Any library copied as veltheora marks it loaded for the movie library.
  PutLibrary(TORVEX_FAKE_TXMOVIE_NOSTOP, "veltheora.dll");
  ASSERT_NE(EnsurePluginLoaded("veltheora.dll"), nullptr);
  path = "pack:///movie/op.ogv";
  PreparePackedMovie(&path, &entry, true);
  EXPECT_EQ(entry, "movie/op.ogv");
}

TEST_F(MoviePlaybackTest, AFileStillHeldWaitsInTheRetryListUntilTheNextCleanup) {
  // A folder in the file's place cannot be unlinked, as a held file on
  // systems that refuse to delete open files.
  const std::string held = m_temp.Sub("tmp/torvexmv_held.mp4");
  std::filesystem::create_directories(held + "/x");
  MovieTempFileState& state = GetMovieTempFileState();
  state.currentFile = held;
  state.currentEntry = "movie/op.mp4";
  CleanupMovieTempFiles();
  EXPECT_EQ(state.retryList, std::vector<std::string>{held});
  EXPECT_TRUE(state.currentFile.empty());
  CleanupMovieTempFiles();
  EXPECT_EQ(state.retryList.size(), 1u) << "still held: kept once";
  std::filesystem::remove_all(held);
  m_temp.Put("tmp/torvexmv_held.mp4", "movie");
  CleanupMovieTempFiles();
  EXPECT_TRUE(state.retryList.empty());
  EXPECT_FALSE(FileExists(held));
}

}  // namespace
}  // namespace torvex::testing
