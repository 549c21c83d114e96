// Input recordings: the states, the 136-byte header of a recording made
// here, framed files written by the test's own writer, and a save that
// fails half-way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/scratch_dir.h"
#include "runtime/input/input_recorder.h"

namespace torvex {
namespace {

using ::torvex::testing::ScratchDir;

// Bytes are joined lowest first. Each goes through uint8_t because plain char may be signed, and a
// byte of 0x80 or more would then set all the higher bits. The caller must have eight bytes from
// `at` on.
std::uint64_t ReadLe64(std::string_view bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

// An INPR file claiming `claimed` frames, followed by `frames` frames whose
// bytes all hold the frame's number, then `trailing` extra bytes.
std::string InprFile(std::uint64_t claimed, int frames, std::uint32_t version = 1, int trailing = 0) {
  // Header fields that stay zero here are the ones no caller varies. The version goes in at 4 as
  // four bytes and the frame count at 16 as eight, both lowest byte first.
  std::string out(136, '\0');
  out.replace(0, 4, "INPR");
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>(version >> (8 * i));
  for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<char>(claimed >> (8 * i));
  out[40] = 'n';  // a name byte, carried over
  // Frame f is 48 bytes of f + 1, so in an untruncated file the last byte of the last frame equals
  // the number of frames.
  for (int f = 0; f < frames; ++f) out.append(48, static_cast<char>(f + 1));
  out.append(static_cast<std::size_t>(trailing), '\x7f');
  return out;
}

TEST(InputRecorder, StatesFollowTheirTable) {
  InputRecorder r;
  EXPECT_FALSE(r.StartPlayback()) << "no frames";
  EXPECT_TRUE(r.Start(5));
  EXPECT_TRUE(r.IsRecording());
  EXPECT_FALSE(r.Start(6));
  EXPECT_FALSE(r.StartPlayback());
  r.StopPlayback();  // ends a recording too
  EXPECT_FALSE(r.IsRecording());
  EXPECT_EQ(r.state(), InputRecorder::kIdle);
  EXPECT_TRUE(r.Start(0));
  r.Stop();
  EXPECT_FALSE(r.StartPlayback()) << "a recording made here has no frames";
  r.Stop();  // idle: nothing
  EXPECT_EQ(r.state(), InputRecorder::kIdle);
}

TEST(InputRecorder, ARecordingMadeHereSavesAsABareHeader) {
  ScratchDir dir;
  InputRecorder r;
  ASSERT_TRUE(r.Start(-2));
  r.Stop();
  ASSERT_TRUE(r.Save(dir.Sub("rec.inpr")));
  const std::string bytes = dir.Get("rec.inpr");
  ASSERT_EQ(bytes.size(), 136u);
  EXPECT_EQ(bytes.substr(0, 4), "INPR");
  // Eight bytes are read from 4 on, and the mask keeps the low four, which hold the version.
  EXPECT_EQ(ReadLe64(bytes, 4) & 0xFFFFFFFFu, 1u);
  EXPECT_EQ(ReadLe64(bytes, 16), 0u);
  EXPECT_EQ(static_cast<std::int64_t>(ReadLe64(bytes, 32)), -2) << "the user value, sign-extended";
  EXPECT_EQ(bytes.substr(40), std::string(96, '\0'));
  EXPECT_EQ(dir.Names(), "rec.inpr\n") << "no temporary file stays behind";
}

TEST(InputRecorder, FrameCountsAreCheckedAgainstTheFileSize) {
  ScratchDir dir;
  // A file must hold 136 + 48 * claimed bytes: four claimed need 328 but three present give 280,
  // so that row is refused. The 47 trailing bytes are one short of another frame and do not raise
  // the count.
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
    int frames;
  } cases[] = {
      {"four claimed, three present", InprFile(4, 3), false, 0},
      {"three claimed, three present", InprFile(3, 3), true, 3},
      {"trailing bytes after the frames", InprFile(3, 3, 1, 47), true, 3},
      {"version 7", InprFile(1, 1, 7), true, 1},
      {"135 bytes", InprFile(0, 0).substr(0, 135), false, 0},
      {"wrong magic", "INPQ" + InprFile(0, 0).substr(4), false, 0},
      {"more than 2^24 frames", InprFile(16777217, 0), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Put("in.inpr", c.bytes);
    InputRecorder r;
    // Recording first makes both outcomes visible: a refused load leaves this state alone, a good
    // one ends it in idle.
    ASSERT_TRUE(r.Start(9));
    EXPECT_EQ(r.Load(dir.Sub("in.inpr")), c.loads);
    EXPECT_EQ(static_cast<int>(r.frames().size()), c.frames);
    if (!c.loads) {
      EXPECT_TRUE(r.IsRecording()) << "a refused header leaves the recorder as it was";
      continue;
    }
    EXPECT_EQ(r.state(), InputRecorder::kIdle);
    EXPECT_EQ(r.frames().back()[47], static_cast<std::uint8_t>(c.frames));
    // Frames and header go back out unchanged (without the trailing bytes).
    ASSERT_TRUE(r.Save(dir.Sub("out.inpr")));
    // For three frames the cut is at 136 + 144 = 280 bytes. Comparing whole files also shows that
    // version 7 and the name byte survive the round trip.
    EXPECT_EQ(dir.Get("out.inpr"), c.bytes.substr(0, 136 + 48 * static_cast<std::size_t>(c.frames)));
    EXPECT_TRUE(r.StartPlayback());
    EXPECT_TRUE(r.IsPlayingBack());
  }
  InputRecorder r;
  EXPECT_FALSE(r.Load(dir.Sub("missing.inpr")));
}

// The hook's arguments carry only the step being tried, so the step to fail is kept here and set
// before each save. The hook answers false for that step and true for the others.
FileStep g_recording_fail_step = FileStep::kWrite;
bool FailRecordingStep(FileStep step, std::string_view) { return step != g_recording_fail_step; }

TEST(InputRecorder, ASaveThatFailsHalfWayLeavesThePreviousFileWhole) {
  ScratchDir dir;
  // Two frames make this file 232 bytes, while the save tried below would write a bare header, so
  // the old content cannot be mistaken for the new.
  const std::string previous = InprFile(2, 2);
  for (FileStep step : {FileStep::kCreateTemp, FileStep::kWrite, FileStep::kFlush, FileStep::kRename}) {
    SCOPED_TRACE(static_cast<int>(step));
    dir.Put("rec.inpr", previous);
    InputRecorder r;
    ASSERT_TRUE(r.Start(1));
    r.Stop();
    g_recording_fail_step = step;
    SetFileFaultHook(&FailRecordingStep);
    EXPECT_FALSE(r.Save(dir.Sub("rec.inpr")));
    // The hook is taken off right after the save, before the directory is read and the next round
    // puts its file.
    SetFileFaultHook(nullptr);
    EXPECT_EQ(dir.Get("rec.inpr"), previous);
    EXPECT_EQ(dir.Names(), "rec.inpr\n");
  }
}

}  // namespace
}  // namespace torvex
