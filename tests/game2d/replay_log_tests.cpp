// Replay logs: the file's reader with its messages and limits, the writer's
// number forms and run-length lines, step normalisation and the fingerprint.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "runtime/game2d/worlds/replay_log.h"

namespace torvex {
namespace {

const std::string kReplayTestHead = "#torvex-g2d-replay 1\nworld=shmup\nseed=12345\n";

// Sets the first and the sixth column of a step line; the other fields keep their defaults, which
// print as 0.
Game2DInputFrame ReplayTestStep(float move_x, float pointer_x) {
  Game2DInputFrame step;
  step.moveX = move_x;
  step.touchX = pointer_x;
  return step;
}

TEST(ReplayLogReadTest, TheWritersExampleAndLenientFormsRead) {
  // A step line has nine columns, among them the two moves, the held and pressed bits, the
  // pointer's x and y, its down flag and the finger count. The closing "*1" repeats the line
  // before it once more, so two step lines and a repeat make three steps.
  const std::string text =
      "#torvex-g2d-replay 1\nworld=shmup\nseed=12345\nhz=60\nwidth=1280\nheight=720\nscript=stage1\n# steps=3\n---\n"
      "0 0 0 0 0 640 360 0 0\n0.017 -1 1 1 0 640 360 0 0\n*1\n";
  ReplayLog2D log;
  std::string error;
  ASSERT_TRUE(ReadReplayLog(log, text, error)) << error;
  EXPECT_EQ(log.world, "shmup");
  EXPECT_EQ(log.seed, 12345u);
  EXPECT_EQ(log.script, "stage1");
  ASSERT_EQ(log.steps.size(), 3u);
  EXPECT_FLOAT_EQ(log.steps[1].moveX, 0.017f);
  EXPECT_EQ(log.steps[1].moveY, -1.0f);
  // This step comes from the "*1" and must be a full copy of the step before it.
  EXPECT_EQ(log.steps[2].held, 1u);
  EXPECT_EQ(log.steps[2].touchY, 360.0f);
  std::string written;
  WriteReplayLog(log, written);
  EXPECT_EQ(written, text) << "the writer's own text reads back to itself";

  // A byte order mark, CR LF, blanks around the version and the items, an
  // unknown key, comments and no step at all.
  const std::string lenient =
      "\xEF\xBB\xBF#torvex-g2d-replay  1 \r\n\r\n  # a note\r\n speed=3\r\n\thz = 30 \r\n"
      "world= platform\r\nseed=18446744073709551615\r\n---\r\n   \r\n";
  // The same log is read into again, so leftovers would show: the script must fall back from
  // "stage1" to empty, and the three steps must be gone.
  ASSERT_TRUE(ReadReplayLog(log, lenient, error)) << error;
  EXPECT_EQ(log.hz, 30);
  EXPECT_EQ(log.world, "platform");
  // 2^64 - 1 is the largest seed that fits; the fault table has the next number, which must be
  // refused instead of wrapping to 0.
  EXPECT_EQ(log.seed, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(log.width, 1280) << "keys not given keep their defaults";
  EXPECT_EQ(log.script, "");
  EXPECT_TRUE(log.steps.empty());
}

// The game hash a run started from: written after the script as 16 hex
// digits, read in either case with fewer digits too, and part of the
// fingerprint; a log without it writes no such line.
TEST(ReplayLogReadTest, TheStartOfTheRunReadsBackAndCountsInTheFingerprint) {
  ReplayLog2D log;
  log.world = "shmup";
  log.start = 0xABCull;
  std::string text;
  WriteReplayLog(log, text);
  // 0xABC is padded with zeros to 16 digits. The empty script still gets its line, and start
  // follows it.
  EXPECT_NE(text.find("\nscript=\nstart=0000000000000abc\n# steps=0\n---\n"), std::string::npos) << text;
  ReplayLog2D read;
  std::string error;
  ASSERT_TRUE(ReadReplayLog(read, text, error)) << error;
  EXPECT_EQ(read.start, std::optional<std::uint64_t>(0xABCull));
  EXPECT_EQ(ReplayLogHash(read), ReplayLogHash(log));
  // Sixteen digits of mixed case fill all 64 bits; a seventeenth digit is a fault.
  ASSERT_TRUE(ReadReplayLog(read, kReplayTestHead + "start=FfFfFfFfFfFfFfFf\n---\n", error)) << error;
  EXPECT_EQ(read.start, std::optional<std::uint64_t>(~0ull));
  ReplayLog2D without = log;
  // The start is optional, so "not recorded" differs from the value 0. The hash has to cover
  // whether it is there as well as its value, or these two logs would look the same.
  without.start.reset();
  EXPECT_NE(ReplayLogHash(without), ReplayLogHash(log));
  ReplayLog2D zero = log;
  zero.start = 0;
  EXPECT_NE(ReplayLogHash(zero), ReplayLogHash(without)) << "a start of 0 is still a start";
  text.clear();
  WriteReplayLog(without, text);
  EXPECT_EQ(text.find("start="), std::string::npos);
}

TEST(ReplayLogReadTest, EachFaultNamesItsLineAndLeavesTheLogAlone) {
  const std::string step = "0 0 0 0 0 0 0 0 0\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "行 1: 記録の頭（#torvex-g2d-replay）がありません"},
      {"#torvex-g2d-replay\n---\n", "行 1: 記録の頭（#torvex-g2d-replay）がありません"},
      {"#torvex-g2d-replay1\n---\n", "行 1: 記録の頭（#torvex-g2d-replay）がありません"},
      {"#torvex-g2d-replay 2\n---\n", "行 1: 知らない版です（2）"},
      {"#torvex-g2d-replay x\n---\n", "行 1: 版が読めません"},
      {"#torvex-g2d-replay 1000001\n---\n", "行 1: 版が読めません"},
      {kReplayTestHead + "world shmup\n---\n", "行 4: 頭の項目が key=value の形ではありません"},
      {kReplayTestHead + "hz=0\n---\n", "行 4: hz が読めません"},
      {kReplayTestHead + "\nhz=100001\n---\n", "行 5: hz が読めません"},
      {kReplayTestHead + "width=-5\n---\n", "行 4: width が読めません"},
      {kReplayTestHead + "start=12345678901234567\n---\n", "行 4: start が読めません"},
      {kReplayTestHead + "start=0x12\n---\n", "行 4: start が読めません"},
      {kReplayTestHead + "start=\n---\n", "行 4: start が読めません"},
      {"#torvex-g2d-replay 1\nseed=18446744073709551616\n---\n", "行 2: seed が読めません"},
      {kReplayTestHead + "---\n*3\n", "行 5: くり返し（*N）が読めません"},
      {kReplayTestHead + "---\n" + step + "*0\n", "行 6: くり返し（*N）が読めません"},
      {kReplayTestHead + "---\n" + step + "*x\n", "行 6: くり返し（*N）が読めません"},
      {kReplayTestHead + "---\n0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n0.0005 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n1e3 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n.5 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n5. 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n+1 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n1000000.001 0 0 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n0 0 123456789 0 0 0 0 0 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n0 0 0 0 0 0 0 2 0\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n0 0 0 0 0 0 0 0 11\n", "行 5: ステップの行が読めません"},
      {kReplayTestHead + "---\n" + step + "---\n", "行 6: ステップの行が読めません"},
      {kReplayTestHead + "hz=30\n", "ステップの始まり（---）がありません"},
  };
  for (const Case& c : cases) {
    ReplayLog2D log;
    // A world and two steps are put in first, so a reader that filled the log before finding the
    // fault would be caught.
    log.world = "kept";
    log.steps.resize(2);
    std::string error;
    EXPECT_FALSE(ReadReplayLog(log, c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(log.world, "kept") << c.text;
    EXPECT_EQ(log.steps.size(), 2u) << c.text;
  }
}

TEST(ReplayLogReadTest, AnHourOfStepsReadsAndOneMoreDoesNot) {
  // One step and 215999 repeats make 216000, which is 60 x 60 x 60: an hour at 60 steps a second.
  const std::string full = kReplayTestHead + "---\n0 0 0 0 0 0 0 0 0\n*215999\n";
  ReplayLog2D log;
  std::string error;
  ASSERT_TRUE(ReadReplayLog(log, full, error)) << error;
  EXPECT_EQ(log.steps.size(), kReplayMaxSteps);
  EXPECT_FALSE(ReadReplayLog(log, full + "1 0 0 0 0 0 0 0 0\n", error));
  EXPECT_EQ(error, "行 7: ステップが多すぎます");
  // One step and 215998 repeats leave room for one more, and "*2" asks for two. The whole read
  // fails; it does not fill up to the limit.
  EXPECT_FALSE(ReadReplayLog(log, kReplayTestHead + "---\n0 0 0 0 0 0 0 0 0\n*215998\n*2\n", error));
  EXPECT_EQ(error, "行 7: ステップが多すぎます");

  // The log still holds the full hour from the first read, since both failed reads left it alone.
  // A full log refuses the step and keeps its size.
  EXPECT_FALSE(AppendReplayStep(log, Game2DInputFrame{}));
  EXPECT_EQ(log.steps.size(), kReplayMaxSteps);
  log.steps.pop_back();
  EXPECT_TRUE(AppendReplayStep(log, Game2DInputFrame{}));
}

TEST(ReplayLogWriteTest, StepLinesPrintThousandthsAndLowerCaseBits) {
  struct Case {
    float moveX, pointerX;
    const char* line;
  };
  // Values are rounded to thousandths and lose their trailing zeros: 640.0004 prints as 640, and
  // 0.0005 goes up to 0.001 just as -0.0005 goes down to -0.001.
  const Case cases[] = {
      {16.667f, 0.5f, "16.667 0 0 0 0 0.5 0 0 0"},
      {-1.5f, 2.0f, "-1.5 0 0 0 0 2 0 0 0"},
      {0.0005f, 640.0004f, "0.001 0 0 0 0 640 0 0 0"},
      {-0.0005f, -0.04f, "-0.001 0 0 0 0 -0.04 0 0 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReplayStepLine(ReplayTestStep(c.moveX, c.pointerX)), c.line);
  Game2DInputFrame bits;
  bits.held = 0xABCDEF01u;
  bits.pressed = 0x10u;
  bits.touchDown = 1;
  bits.fingerCount = 10;
  // The two "10" are different numbers: the fourth column is hex for 0x10, the last is decimal for
  // ten fingers.
  EXPECT_EQ(FormatReplayStepLine(bits), "0 0 abcdef01 10 0 0 0 1 10");
}

TEST(ReplayLogWriteTest, EqualStepsShareOneLineAndReadBackWhole) {
  ReplayLog2D log;
  log.world = "shmup";
  // The 99 steps at 10.0001 and the one at 1.0002 all round to 1 and 10, so 100 equal steps are
  // written as one line and "*99". The step with -1 ends the run.
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(AppendReplayStep(log, ReplayTestStep(1, 10.0001f)));
  // Equal in thousandths is equal: the next step differs below that.
  ASSERT_TRUE(AppendReplayStep(log, ReplayTestStep(1.0002f, 10)));
  ASSERT_TRUE(AppendReplayStep(log, ReplayTestStep(-1, 10)));
  std::string text;
  WriteReplayLog(log, text);
  EXPECT_NE(text.find("# steps=101\n---\n1 0 0 0 0 10 0 0 0\n*99\n-1 0 0 0 0 10 0 0 0\n"), std::string::npos) << text;
  ReplayLog2D read;
  std::string error;
  ASSERT_TRUE(ReadReplayLog(read, text, error)) << error;
  ASSERT_EQ(read.steps.size(), 101u);
  // Comparing bytes works only because appended steps are stored already rounded; had 10.0001 been
  // kept in the log, the 10 read back would differ.
  EXPECT_EQ(std::memcmp(read.steps.data(), log.steps.data(), sizeof(Game2DInputFrame) * 101), 0);
  EXPECT_EQ(ReplayLogHash(read), ReplayLogHash(log));
}

TEST(ReplayLogStepTest, NormalisingRoundsLimitsAndDropsWhatTheLogDoesNotCarry) {
  Game2DInputFrame in;
  in.moveX = 0.12345f;
  in.moveY = -0.0005f;  // halves go away from zero
  // Positions are limited to one million either way of the log's range, so 3e12 becomes 1000000.
  // NaN has no nearest value and becomes 0.
  in.touchX = 3e12f;
  in.touchY = std::numeric_limits<float>::quiet_NaN();
  // Any nonzero flag becomes 1, the finger count is held to 0 to 10, and touchState and
  // pointerFlags are cleared because a step line has no column for them.
  in.touchDown = 7;
  in.touchState[1] = 9;
  in.fingerCount = 12;
  in.pointerFlags = 1;
  const Game2DInputFrame out = NormalizeReplayStep(in);
  EXPECT_FLOAT_EQ(out.moveX, 0.123f);
  EXPECT_FLOAT_EQ(out.moveY, -0.001f);
  EXPECT_EQ(out.touchX, 1000000.0f);
  EXPECT_EQ(out.touchY, 0.0f);
  EXPECT_EQ(out.touchDown, 1);
  EXPECT_EQ(out.touchState[1], 0);
  EXPECT_EQ(out.pointerFlags, 0u);
  EXPECT_EQ(out.fingerCount, 10);
  in.fingerCount = -3;
  EXPECT_EQ(NormalizeReplayStep(in).fingerCount, 0);
  // A step that is written, read and normalised again must stay the same to the byte, or equal
  // runs would get different fingerprints.
  const Game2DInputFrame again = NormalizeReplayStep(out);
  EXPECT_EQ(std::memcmp(&out, &again, sizeof out), 0) << "normalising twice changes nothing";
}

TEST(ReplayLogHashTest, TheCoreIsFnv1aAndTheLogHashSeesEveryField) {
  constexpr std::uint64_t kStandardBasis = 0xcbf29ce484222325ULL;
  // The basis is passed in, so a hash can be continued from an earlier result; no bytes at all
  // give the basis back unchanged.
  EXPECT_EQ(FnvMixBytes(kStandardBasis, ""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(FnvMixBytes(kStandardBasis, "a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(FnvMixBytes(kStandardBasis, "foobar"), 0x85944171f73967e8ULL);

  ReplayLog2D base;
  base.world = "ab";
  AppendReplayStep(base, ReplayTestStep(0.5f, 3));
  const std::uint64_t hash = ReplayLogHash(base);
  ReplayLog2D moved = base;
  // "ab" with an empty script and "a" with script "b" are the same letters in a row. Without the
  // lengths they would hash alike.
  moved.world = "a";
  moved.script = "b";
  EXPECT_NE(ReplayLogHash(moved), hash) << "texts are hashed with their length";
  moved = base;
  moved.steps[0].moveX = -0.5f;
  EXPECT_NE(ReplayLogHash(moved), hash);
  moved = base;
  moved.steps[0].fingerCount = 1;
  EXPECT_NE(ReplayLogHash(moved), hash);
  moved = base;
  // The value is set directly, past the rounding in AppendReplayStep, so the hash must round for
  // itself.
  moved.steps[0].touchX = 3.0001f;
  EXPECT_EQ(ReplayLogHash(moved), hash) << "below a thousandth is the same step";
}

}  // namespace
}  // namespace torvex
