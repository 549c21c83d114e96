// Recorded and replayed 2D runs: the recorder's switches, file names and
// messages, and the game hashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "game2d/game2d_log_capture.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_recorder.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/worlds/replay_log.h"
#include "tests/game2d/call_by_full_name.h"
#include "tests/game2d/game2d_test_sources.h"

namespace torvex {
namespace {

// Frames of fixed length; `keys` are held in the frames listed.
class RecFramesDriver final : public testing::ClockedFrameDriver {
 public:
  RecFramesDriver() : ClockedFrameDriver(1.0) {}
  int frames = 0;
  std::vector<int> held_in;  // frame numbers with the right arrow down
  int polls = 0;
  bool PollInput(Game2DRawInput& input) override {
    if (polls >= frames) return false;
    input = Game2DRawInput{};
    input.focus = 1;
    for (int f : held_in) {
      if (f == polls) input.keys[0x27] = 1;
    }
    ++polls;
    now += 1.0 / 60.0;
    return true;
  }
};

class RecPlatform final : public testing::PicturePlatformStub {
 public:
  int frames = 10;
  std::vector<int> held_in;
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override {
    auto driver = std::make_unique<RecFramesDriver>();
    driver->frames = frames;
    driver->held_in = held_in;
    return driver;
  }
};

bool RecGateYes() { return true; }
bool RecGateNo() { return false; }

std::string RecReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteRecTestLog(const std::string& path, const ReplayLog2D& log) {
  std::string text;
  WriteReplayLog(log, text);
  std::ofstream(path, std::ios::binary) << text;
}

class Game2DRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::CaptureGame2DLog();
    m_dir = std::filesystem::path(::testing::TempDir()) /
            ("g2d_rec_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    unsetenv("TORVEX_G2D_RECORD");
    unsetenv("TORVEX_G2D_REPLAY");
    // The recorder a fresh process has: no runs recorded or replayed yet.
    host().SetRecorder(nullptr);
    host().Recorder() = Game2DRecorder{};
  }
  void TearDown() override {
    unsetenv("TORVEX_G2D_RECORD");
    unsetenv("TORVEX_G2D_REPLAY");
    host().End();
    host().SetPlatform(nullptr);
    ResetGame2DLogForTest();
    std::filesystem::remove_all(m_dir);
  }
  static Game2DHost& host() { return Game2DHost::Instance(); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  // Lines that begin with `prefix`.
  static std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : testing::CapturedGame2DLines()) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // One free-mode run of the host on a fresh recorder-carrying game.
  std::string PlayFreeRun(std::uint64_t seed, int frames, std::vector<int> held_in) {
    m_platform.frames = frames;
    m_platform.held_in = std::move(held_in);
    host().SetPlatform(&m_platform);
    EXPECT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
    host().InstallModeSteps();
    host().SetSeed(seed);
    const std::string word = host().Run(0);
    host().End();
    return word;
  }
  static ReplayLog2D Header(std::uint64_t seed) {
    ReplayLog2D header;
    header.world = "free";
    header.seed = seed;
    header.width = 320;
    header.height = 180;
    return header;
  }

  std::filesystem::path m_dir;
  RecPlatform m_platform;
};

TEST(Game2DRecorderNamesTest, RecordPathsPutTheNumberBeforeTheExtension) {
  struct Case {
    const char* path;
    int n;
    const char* want;
  };
  const Case cases[] = {
      {"out/run.txt", 0, "out/run.txt"},   {"out/run.txt", 1, "out/run_1.txt"}, {"out/run", 1, "out/run_1"},
      {"logs/.rec", 1, "logs/.rec_1"},     {"a.b/c", 2, "a.b/c_2"},             {".rec", 3, ".rec_3"},
      {"a\\b.c.log", 4, "a\\b.c_4.log"},   {"x.y\\z", 5, "x.y\\z_5"},           {"run.txt", -1, "run.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeRecordPath(c.path, c.n), c.want) << c.path << " " << c.n;
  EXPECT_EQ(FormatHash16(0xABCull), "0000000000000abc");
}

TEST(Game2DRecorderHashTest, NegativeZeroMixesAsZeroAndEveryValueCounts) {
  const std::uint64_t base = MixPlatformGameHash(10, 3, 5, 0.0f, 5.0f, 2.0);
  EXPECT_EQ(MixPlatformGameHash(10, 3, 5, -0.0f, 5.0f, 2.0), base);
  EXPECT_NE(MixPlatformGameHash(10, 3, 5, 1.0f, 5.0f, 2.0), base);
  EXPECT_NE(MixPlatformGameHash(10, 3, 5, 0.0f, 5.0f, 2.002), base) << "a 600th of a second counts";
  EXPECT_EQ(MixPlatformGameHash(10, 3, 5, 0.0f, 5.0f, 2.001), base) << "less than a 600th does not";
  EXPECT_NE(MixPlatformGameHash(-10, 3, 5, 0.0f, 5.0f, 2.0), base);
  // FNV-1a over eight bytes, lowest first, from this engine's basis.
  std::uint64_t want = kReplayHashBasis;
  for (int i = 0; i < 8; ++i) {
    want ^= i == 0 ? 0x01u : 0u;
    want *= kReplayHashPrime;
  }
  EXPECT_EQ(FnvMixU64(kReplayHashBasis, 1), want);
}

TEST_F(Game2DRecorderTest, AReplayedRunWritesNothingAndTheNextRunRecordsUnderTheNextName) {
  host().Recorder().SetGate(&RecGateYes);
  const std::string record = Path("run.txt");
  setenv("TORVEX_G2D_RECORD", record.c_str(), 1);
  // A recorded run with the right arrow held in some frames.
  PlayFreeRun(7, 12, {3, 4, 5, 9});
  ASSERT_EQ(host().Recorder().LastWrittenPath(), record);
  const std::uint64_t recorded_steps = host().Recorder().LastStepCount();
  const std::uint64_t recorded_hash = host().Recorder().LastGameHash();
  EXPECT_GT(recorded_steps, 0u);
  ASSERT_EQ(Lines("記録: 書きました（" + record + "・ステップ " + std::to_string(recorded_steps)).size(), 1u);
  const std::string written = RecReadFile(record);

  // Both switches: the log is replayed (the player's keys do nothing) and
  // no file is written; the replay ends when the log runs out.
  setenv("TORVEX_G2D_REPLAY", record.c_str(), 1);
  testing::CapturedGame2DLines().clear();
  EXPECT_EQ(PlayFreeRun(7, 40, {0, 1, 2, 3, 4, 5, 6}), "replay:end");
  EXPECT_EQ(host().Recorder().LastWrittenPath(), "");
  EXPECT_EQ(host().Recorder().LastStepCount(), recorded_steps);
  EXPECT_EQ(host().Recorder().LastGameHash(), recorded_hash);
  ASSERT_EQ(Lines("再生: 記録を流します（" + record + "・ステップ " + std::to_string(recorded_steps)).size(), 1u);
  ASSERT_EQ(Lines("再生: 終わりました（流したステップ " + std::to_string(recorded_steps) + "/").size(), 1u);
  EXPECT_EQ(RecReadFile(record), written);
  EXPECT_FALSE(std::filesystem::exists(Path("run_1.txt")));

  // A log is replayed once per process: the next run records, after the
  // earlier recording under "_1".
  PlayFreeRun(7, 5, {});
  EXPECT_EQ(host().Recorder().LastWrittenPath(), Path("run_1.txt"));
  EXPECT_TRUE(std::filesystem::exists(Path("run_1.txt")));
}

TEST_F(Game2DRecorderTest, AMismatchingOrBrokenLogIsReportedAndTheRunPlaysLive) {
  Game2DRecorder recorder;
  recorder.SetGate(&RecGateYes);
  ReplayLog2D log = Header(12345678901234ULL);
  Game2DInputFrame recorded;
  recorded.moveX = 1;
  AppendReplayStep(log, recorded);
  const std::string path = Path("seed.txt");
  WriteRecTestLog(path, log);
  setenv("TORVEX_G2D_REPLAY", path.c_str(), 1);
  setenv("TORVEX_G2D_RECORD", Path("live.txt").c_str(), 1);

  recorder.BeginRun(Header(42));
  EXPECT_FALSE(recorder.Replaying());
  EXPECT_TRUE(recorder.Recording()) << "the mismatch is played live and recorded";
  ASSERT_EQ(testing::CapturedGame2DLines().size(), 1u);
  EXPECT_EQ(testing::CapturedGame2DLines()[0],
            "再生: 記録の頭が今の run と違うので流しません（記録 world=free seed=12345678901234 hz=60・今 world=free "
            "seed=42 hz=60）");
  Game2DInputFrame live;
  live.moveX = -1;
  EXPECT_TRUE(recorder.Step(&live));
  EXPECT_EQ(live.moveX, -1.0f);
  recorder.EndRun(0);

  // Unreadable and broken logs: the run is live too, and the same log is
  // still replayed by a later run that matches.
  { std::ofstream(Path("broken.txt"), std::ios::binary) << "#torvex-g2d-replay\nworld=free\n"; }
  const struct {
    std::string path, want_start;
  } bad[] = {{Path("missing.txt"), "再生: 記録が読めません（" + Path("missing.txt") + "）。この run は流しません"},
             {Path("broken.txt"), "再生: 記録が壊れています（" + Path("broken.txt") + "・"}};
  for (const auto& c : bad) {
    testing::CapturedGame2DLines().clear();
    setenv("TORVEX_G2D_REPLAY", c.path.c_str(), 1);
    recorder.BeginRun(Header(42));
    EXPECT_FALSE(recorder.Replaying()) << c.path;
    ASSERT_FALSE(testing::CapturedGame2DLines().empty()) << c.path;
    EXPECT_EQ(testing::CapturedGame2DLines()[0].rfind(c.want_start, 0), 0u) << testing::CapturedGame2DLines()[0];
    recorder.EndRun(0);
  }
  setenv("TORVEX_G2D_REPLAY", path.c_str(), 1);
  recorder.BeginRun(Header(12345678901234ULL));
  ASSERT_TRUE(recorder.Replaying());
  EXPECT_FALSE(recorder.Recording());
  EXPECT_TRUE(recorder.Step(&live));
  EXPECT_EQ(live.moveX, 1.0f) << "the live input is replaced";
}

// Two runs of one process with the same header, told apart by the state
// they start from: a log of the second run is not taken by the first (that
// one plays live and says why) but by the second. A log written before the
// start was kept goes to the first run whose header matches, as it did.
TEST_F(Game2DRecorderTest, ALogIsReplayedByTheRunThatStartsWhereItsRunStarted) {
  const auto header = [](std::uint64_t start) {
    ReplayLog2D h = Header(9);
    h.start = start;
    return h;
  };
  constexpr std::uint64_t kFirst = 0x1111, kSecond = 0xABCDEF0123456789ULL;
  setenv("TORVEX_G2D_RECORD", Path("run.txt").c_str(), 1);
  {
    Game2DRecorder recording;
    recording.SetGate(&RecGateYes);
    for (const std::uint64_t start : {kFirst, kSecond}) {
      recording.BeginRun(header(start));
      Game2DInputFrame frame;
      frame.moveX = start == kFirst ? -1.0f : 0.5f;
      for (int i = 0; i < 3; ++i) recording.Step(&frame);
      recording.EndRun(start + 1);
    }
  }
  unsetenv("TORVEX_G2D_RECORD");
  const std::string second = RecReadFile(Path("run_1.txt"));
  ASSERT_NE(second.find("\nscript=\nstart=abcdef0123456789\n# steps=3\n"), std::string::npos) << second;

  const std::string old_form = Path("old.txt");
  {
    std::string text = second;
    text.erase(text.find("start="), std::string("start=abcdef0123456789\n").size());
    std::ofstream(old_form, std::ios::binary) << text;
  }
  const struct {
    std::string path;
    int replayed_run;  // 0 or 1
  } cases[] = {{Path("run_1.txt"), 1}, {old_form, 0}};
  for (const auto& c : cases) {
    testing::CapturedGame2DLines().clear();
    setenv("TORVEX_G2D_REPLAY", c.path.c_str(), 1);
    Game2DRecorder replaying;
    replaying.SetGate(&RecGateYes);
    for (const int run : {0, 1}) {
      replaying.BeginRun(header(run == 0 ? kFirst : kSecond));
      ASSERT_EQ(replaying.Replaying(), run == c.replayed_run) << c.path << " run " << run;
      Game2DInputFrame frame;
      frame.moveX = -0.25f;
      EXPECT_TRUE(replaying.Step(&frame));
      EXPECT_EQ(frame.moveX, run == c.replayed_run ? 0.5f : -0.25f) << c.path << " run " << run;
      replaying.EndRun(0);
    }
    EXPECT_EQ(Lines("再生: 記録を流します（" + c.path + "・ステップ 3・").size(), 1u) << c.path;
    const std::vector<std::string> waited = Lines("再生: 記録の run とは始まりの状態が違うので流しません");
    if (c.replayed_run == 1) {
      ASSERT_EQ(waited.size(), 1u);
      EXPECT_EQ(waited[0],
                "再生: 記録の run とは始まりの状態が違うので流しません（記録 start=abcdef0123456789・今 "
                "start=0000000000001111）");
    } else {
      EXPECT_TRUE(waited.empty());
    }
  }
}

// In the host, the start of a run is the game hash of the state it starts
// from: a free-mode run played on after another (the game left open) starts
// where that one ended, a run of a new game where a new game starts.
TEST_F(Game2DRecorderTest, TheHostStartsEachRunFromTheGameHashOfItsState) {
  host().Recorder().SetGate(&RecGateYes);
  setenv("TORVEX_G2D_RECORD", Path("free.txt").c_str(), 1);
  const auto start_of = [](const std::string& path) {
    ReplayLog2D log;
    std::string error;
    EXPECT_TRUE(ReadReplayLog(log, RecReadFile(path), error)) << error;
    return log.start;
  };
  m_platform.frames = 6;
  m_platform.held_in = {1, 2};
  host().SetPlatform(&m_platform);
  ASSERT_TRUE(host().BeginMode(320, 180, 60, kGame2DFree));
  host().InstallModeSteps();
  const std::uint64_t fresh = host().GameHash();
  host().Run(0);
  const std::string first = host().Recorder().LastWrittenPath();
  const std::uint64_t first_end = host().Recorder().LastGameHash();
  host().Run(0);
  const std::string second = host().Recorder().LastWrittenPath();
  host().End();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(start_of(first), std::optional<std::uint64_t>(fresh));
  EXPECT_EQ(start_of(second), std::optional<std::uint64_t>(first_end));
  EXPECT_NE(first_end, fresh) << "the first run's steps moved the game on";
}

// A platform run on a floor 30 cells wide, the right arrow held in the
// frames listed and the world's pilot on when asked, recorded or replayed
// as the switches say: its game hash.
std::uint64_t PlatformRunHash(RecPlatform& platform, std::vector<int> held_in, bool pilot = false) {
  testing::MapTextSource texts;
  texts.texts["game2d/map/floor"] =
      "tmap 1\nname \"floor\"\nsize 30 4 tile 16 16\n[collision]\ndata chars\n" +
      std::string(30, '.') + "\n" + std::string(30, '.') + "\n" +
      std::string(30, '.') + "\n" + std::string(30, '#') + "\nend\n[objects]\nplayer_start start 24 48\nend\n";
  Game2DHost& host = Game2DHost::Instance();
  host.SetTextSource(&texts);
  platform.frames = 40;
  platform.held_in = std::move(held_in);
  host.SetPlatform(&platform);
  EXPECT_TRUE(host.BeginMode(320, 180, 60, kGame2DPlatform));
  host.InstallModeSteps();
  host.SetSeed(5);
  bool called = false;
  CallWithScriptArgs("Game2D.setPlatformPlayer", {Game2DTestArg(""), Game2DTestArg(12), Game2DTestArg(24)}, &called);
  std::string error;
  EXPECT_TRUE(host.LoadMap("floor", "", &error)) << error;
  // The platform world keeps its pilot switch from game to game.
  CallWithScriptArgs("Game2D.setAutoPilot", {Game2DTestArg(pilot ? 1 : 0)}, &called);
  host.Run(0);
  host.End();
  host.SetTextSource(nullptr);
  return host.Recorder().LastGameHash();
}

std::uint64_t RecordedPlatformHash(RecPlatform& platform, const std::string& record, std::vector<int> held_in,
                                   bool pilot = false) {
  setenv("TORVEX_G2D_RECORD", record.c_str(), 1);
  const std::uint64_t hash = PlatformRunHash(platform, std::move(held_in), pilot);
  const std::string written = Game2DHost::Instance().Recorder().LastWrittenPath();
  EXPECT_EQ(written.substr(0, record.size() - 4), record.substr(0, record.size() - 4));
  return hash;
}

TEST_F(Game2DRecorderTest, APlatformRunsHashFollowsWhereThePlayerRan) {
  host().Recorder().SetGate(&RecGateYes);
  std::vector<int> all(40);
  for (int i = 0; i < 40; ++i) all[static_cast<std::size_t>(i)] = i;
  const std::uint64_t idle = RecordedPlatformHash(m_platform, Path("idle.txt"), {});
  EXPECT_EQ(RecordedPlatformHash(m_platform, Path("again.txt"), {}), idle) << "the same play";
  EXPECT_NE(RecordedPlatformHash(m_platform, Path("ran.txt"), all), idle) << "the player ran right";
  EXPECT_NE(RecordedPlatformHash(m_platform, Path("late.txt"), {30, 31, 32, 33}), idle);
}

// A run the world's pilot plays, the player's keys untouched: the log holds
// the frames the world played, and the replay of it, the pilot off, plays
// the same game.
TEST_F(Game2DRecorderTest, APilotedRunLogsThePilotsFramesAndItsReplayPlaysTheSame) {
  host().Recorder().SetGate(&RecGateYes);
  const std::uint64_t idle = RecordedPlatformHash(m_platform, Path("idle.txt"), {});
  const std::uint64_t piloted = RecordedPlatformHash(m_platform, Path("piloted.txt"), {}, true);
  EXPECT_NE(piloted, idle) << "the pilot ran";
  const std::string record = host().Recorder().LastWrittenPath();
  ReplayLog2D log;
  std::string error;
  ASSERT_TRUE(ReadReplayLog(log, RecReadFile(record), error)) << error;
  ASSERT_FALSE(log.steps.empty());
  int steered = 0;
  for (const Game2DInputFrame& step : log.steps) steered += step.moveX > 0 ? 1 : 0;
  EXPECT_GT(steered, 0) << "the log holds the pilot's frames, not the idle keys";

  unsetenv("TORVEX_G2D_RECORD");
  setenv("TORVEX_G2D_REPLAY", record.c_str(), 1);
  testing::CapturedGame2DLines().clear();
  EXPECT_EQ(PlatformRunHash(m_platform, {}), piloted);
  ASSERT_EQ(Lines("再生: 記録を流します（" + record).size(), 1u);
}

TEST_F(Game2DRecorderTest, AnEmptyLogEndsTheRunAtItsFirstStep) {
  host().Recorder().SetGate(&RecGateYes);
  const std::string path = Path("empty.txt");
  WriteRecTestLog(path, Header(3));
  setenv("TORVEX_G2D_REPLAY", path.c_str(), 1);
  // A fresh process would replay it: this one may have replayed already,
  // so a recorder of its own stands for the process.
  Game2DRecorder recorder;
  recorder.SetGate(&RecGateYes);
  recorder.BeginRun(Header(3));
  ASSERT_TRUE(recorder.Replaying());
  Game2DInputFrame frame;
  EXPECT_FALSE(recorder.Step(&frame));
  recorder.EndRun(0x1234);
  EXPECT_EQ(testing::CapturedGame2DLines().back(), "再生: 終わりました（流したステップ 0/0・ゲームのハッシュ値 0000000000001234）");
}

TEST_F(Game2DRecorderTest, AClosedGateGivesNoMessageAndNoFile) {
  for (const Game2DRecorder::Gate gate : {&RecGateNo, static_cast<Game2DRecorder::Gate>(nullptr)}) {
    Game2DRecorder recorder;
    recorder.SetGate(gate);
    setenv("TORVEX_G2D_RECORD", Path("gated.txt").c_str(), 1);
    setenv("TORVEX_G2D_REPLAY", Path("none.txt").c_str(), 1);
    recorder.BeginRun(Header(1));
    EXPECT_FALSE(recorder.Active());
    Game2DInputFrame frame;
    frame.moveX = 0.33333f;
    EXPECT_TRUE(recorder.Step(&frame));
    EXPECT_EQ(frame.moveX, 0.33333f) << "an idle recorder leaves the frame alone";
    recorder.EndRun(0);
  }
  EXPECT_TRUE(testing::CapturedGame2DLines().empty());
  EXPECT_FALSE(std::filesystem::exists(Path("gated.txt")));
}

TEST_F(Game2DRecorderTest, AFileThatCannotBeWrittenIsReported) {
  Game2DRecorder recorder;
  recorder.SetGate(&RecGateYes);
  const std::string path = (m_dir / "no_such_folder" / "run.txt").string();
  setenv("TORVEX_G2D_RECORD", path.c_str(), 1);
  recorder.BeginRun(Header(1));
  Game2DInputFrame frame;
  recorder.Step(&frame);
  recorder.EndRun(0);
  EXPECT_EQ(testing::CapturedGame2DLines().back(), "記録: 書けませんでした（" + path + "）");
  EXPECT_EQ(recorder.LastWrittenPath(), "");
}

}  // namespace
}  // namespace torvex
