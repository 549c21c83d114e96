// What the story keeps between starts, played from the title of a small test
// game (tests/data/e2e/story_state) by the real torvex program, with
// synthetic steps and with real input on a private X server (without and
// under openbox): a scene replayed from the title after a play leaves the
// play's saved backlog alone, and the shared variable snapshots cleared at
// the title stay cleared however the program ends. The same game also
// shows the line for an encrypted start-up script it cannot open in the
// script debug log.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "runtime/save/slots/var_snap_blob.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"
#include "tools/envelope_writer.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "story_state";

using Input = e2e::PlayInput;

// One start of the game laid out in `work`/game (e2e::RunPlayWith).
int Start(const fs::path& work, const fs::path& steps, const std::string& output, Input input = Input::kSynthetic,
          std::function<void(pid_t)> poll = nullptr) {
  return e2e::RunPlayWith(work, steps, output, input, std::move(poll));
}

class StoryStateE2E : public e2e::PlayInputTest {};

std::string Read(const fs::path& file) {
  std::string text;
  ReadWholeFileText(file.string(), &text);
  return text;
}

SystemSaveData SystemSave(const fs::path& game) {
  SystemSaveData system;
  EXPECT_TRUE(LoadSystemDataFile((game / "save" / "systemdata.dat").string(), &system));
  return system;
}

std::vector<VarSnapEntry> SharedSnapshots(const fs::path& game) {
  const SystemSaveData system = SystemSave(game);
  std::vector<VarSnapEntry> entries;
  if (!system.VarSnapBlob.empty()) EXPECT_TRUE(DeserializeVarSnapEntries(system.VarSnapBlob, &entries));
  return entries;
}

// The first play: はじめから, three lines clicked through, the window closed
// on the fourth. The story's backlog and its shared snapshot "kept" are in
// the system save afterwards.
void PlayTheStory(const fs::path& work, Input input, std::vector<std::uint8_t>* backlog) {
  ASSERT_EQ(Start(work, kData / "steps_lines.txt", "lines.txt", input), 0)
      << e2e::TailOf((work / "lines.txt").string(), 4000);
  const SystemSaveData system = SystemSave(work / "game");
  ASSERT_FALSE(system.BacklogBlob.empty());
  *backlog = system.BacklogBlob;
  const std::vector<VarSnapEntry> snapshots = SharedSnapshots(work / "game");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].point, "kept");
}

// Started again, the title's 回想 replays the night scene as the gallery
// does and the window is closed on the replay's line: neither the resume
// point nor the backlog is written, so the story's backlog of the first
// play is still the saved one.
TEST_P(StoryStateE2E, AReplayFromTheTitleLeavesTheStorysBacklog) {
  const fs::path work = Work("story_state_replay");
  e2e::LayOutTestGame(work, {kData});
  std::vector<std::uint8_t> backlog;
  ASSERT_NO_FATAL_FAILURE(PlayTheStory(work, GetParam(), &backlog));
  ASSERT_EQ(Start(work, kData / "steps_replay.txt", "replay.txt", GetParam()), 0)
      << e2e::TailOf((work / "replay.txt").string(), 4000);
  const std::string log = Read(work / "replay.txt");
  e2e::ExpectInOrder(log, {"回想の夜の行です", "[QuickResume] SaveState: 回想中なので書かない",
                           "[Backlog] SaveToFile: 回想中なので書かない"});
  EXPECT_EQ(log.find("[Backlog] SaveToFile: 1 entries"), std::string::npos);
  EXPECT_EQ(SystemSave(work / "game").BacklogBlob, backlog);
}

// Started again, the title's 控えを消す clears the shared snapshots, and the
// program is ended by the title's 終了, by a close of the window, or killed
// 0.6 s after the clear: the next start finds none in the system save.
TEST_P(StoryStateE2E, SnapshotsClearedAtTheTitleStayCleared) {
  enum class End { kExitButton, kClose, kKill };
  for (const End end : {End::kExitButton, End::kClose, End::kKill}) {
    // On an X server the close asks its question in a window of its own,
    // which no step answers; the synthetic play answers it in its place.
    if (end == End::kClose && GetParam() != Input::kSynthetic) continue;
    SCOPED_TRACE(static_cast<int>(end));
    const fs::path work = Work("story_state_clear" + std::to_string(static_cast<int>(end)));
    e2e::LayOutTestGame(work, {kData});
    std::vector<std::uint8_t> backlog;
    ASSERT_NO_FATAL_FAILURE(PlayTheStory(work, GetParam(), &backlog));
    std::string steps = Read(kData / "steps_clear.txt");
    // The title's 終了 asks first (synthetic steps answer in its place).
    if (end == End::kExitButton) steps += "confirm 300 540 終了確認 yes\nwait-frames 600\n";
    if (end == End::kClose) steps += "close\n";
    // Killed, the program never reaches a step after the wait.
    if (end == End::kKill) steps += "wait-ms 60000\nquit\n";
    ASSERT_TRUE(WriteWholeFile((work / "steps.txt").string(), steps));
    std::optional<std::chrono::steady_clock::time_point> seen;
    const fs::path output = work / "clear.txt";
    auto kill = [&](pid_t pid) {
      if (end == End::kKill &&
          e2e::PastLineBy(output, "[タイトル] ハンドラ完了 id=clear", std::chrono::milliseconds(600), &seen)) {
        ::kill(pid, SIGKILL);
      }
    };
    const int code = Start(work, work / "steps.txt", "clear.txt", GetParam(), kill);
    EXPECT_EQ(code, end == End::kKill ? -1 : 0) << e2e::TailOf(output.string(), 4000);
    EXPECT_NE(Read(output).find("[タイトル] ハンドラ完了 id=clear"), std::string::npos);
    EXPECT_TRUE(SharedSnapshots(work / "game").empty());
  }
}

// A start-up script enciphered with a work key the game does not have: the
// line that names it reaches the script debug log.
TEST(StoryStateLockedE2E, AnUnreadableEncryptedScriptIsNamedInTheScriptDebugLog) {
  const fs::path work = fs::path(TORVEX_E2E_WORK_DIR) / "story_state_locked";
  const fs::path game = e2e::LayOutTestGame(work, {kData});
  testing::TestEnvelopeOptions locked;
  locked.version = 2;
  locked.work_key.fill(5);
  const std::string body = "// @torvex\nSystem.log(\"locked script ran\");\n";
  const std::vector<std::uint8_t> envelope =
      testing::BuildTestEnvelope(locked, std::vector<std::uint8_t>(body.begin(), body.end()));
  ASSERT_TRUE(WriteWholeFile((game / "script/system/Initialize.tsf").string(), envelope.data(), envelope.size()));
  ASSERT_TRUE(WriteWholeFile((work / "steps.txt").string(), std::string("wait-log [Title] Show() 開始\nquit\n")));
  ASSERT_EQ(Start(work, work / "steps.txt", "locked.txt"), 0) << e2e::TailOf((work / "locked.txt").string(), 4000);
  const std::string line = "[WorkKey] .tsf（版 2）を開けません: ";
  const std::string debug_log = Read(game / "torvex_debug.log");
  const std::size_t at = debug_log.find(line);
  ASSERT_NE(at, std::string::npos) << debug_log.substr(0, 4000);
  EXPECT_NE(debug_log.find("Initialize.tsf", at), std::string::npos) << e2e::LineAt(debug_log, at);
  EXPECT_EQ(Read(work / "locked.txt").find("locked script ran"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, StoryStateE2E,
                         ::testing::Values(Input::kSynthetic, Input::kX11, Input::kX11Openbox), e2e::PlayInputName);

}  // namespace
}  // namespace torvex
