// The byte form of a 2D game saved during a conversation: the decoder's
// limits on payloads the tests build byte by byte, what the encoder cuts
// and keeps, and the RPG party's tail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/state/resume_state.h"

namespace torvex {
namespace {

// Describes a payload field by field. Counts are kept apart from the bytes that follow them, so a
// payload can claim more than it holds, which the encoder's own output could not show.
struct PayloadSpec {
  std::uint16_t version = 1;
  std::string stage = "walk";
  std::int64_t stageCount = -1;  // -1: the text's own length
  std::uint32_t listCount = 0, editCount = 0;
  std::size_t listBytes = 0, editBytes = 0;  // zero bytes after each count
  double elapsed = 2.5;
  std::size_t extra = 0;
};

template <typename T>
void PutTestValue(std::vector<std::uint8_t>* out, T value) {
  // Writes the lowest byte first, so the bytes do not depend on the machine's own order. It works
  // by shifting and therefore takes integers only.
  for (std::size_t i = 0; i < sizeof(T); ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The order of the writes is the format itself: version, mode, counted texts, three numbers, the
// list, the edits, the time and the two random values. A change here must follow the decoder's
// order.
std::vector<std::uint8_t> BuildPayload(const PayloadSpec& spec) {
  std::vector<std::uint8_t> out;
  PutTestValue(&out, spec.version);
  PutTestValue<std::uint8_t>(&out, 4);
  PutTestValue(&out, static_cast<std::uint32_t>(spec.stageCount < 0 ? spec.stage.size() : spec.stageCount));
  out.insert(out.end(), spec.stage.begin(), spec.stage.end());
  PutTestValue<std::uint32_t>(&out, 0);  // map
  PutTestValue<std::uint32_t>(&out, 0);  // place
  // The decoder gives the 3 back as the lives and the 700 as the score.
  for (std::int32_t value : {10, 3, 700}) PutTestValue(&out, static_cast<std::uint32_t>(value));
  PutTestValue(&out, spec.listCount);
  out.resize(out.size() + spec.listBytes, 0);
  PutTestValue(&out, spec.editCount);
  out.resize(out.size() + spec.editBytes, 0);
  std::uint64_t bits = 0;
  // A double cannot be shifted, so its bits are copied into an integer first; this also carries
  // NaN and -0.0 over unchanged.
  std::memcpy(&bits, &spec.elapsed, sizeof bits);
  PutTestValue(&out, bits);
  PutTestValue<std::uint64_t>(&out, 0x1234);
  PutTestValue<std::uint64_t>(&out, 0x55);
  out.resize(out.size() + spec.extra, 0xEE);
  return out;
}

TEST(Game2DResumeState, DecoderLimits) {
  struct Case {
    const char* what;
    PayloadSpec spec;
    bool accepted;
  };
  const std::string long_stage(4097, 's');
  PayloadSpec base;
  // For the count limits the bytes are supplied as well, 4 zero bytes for each empty string and 9
  // for each edit, so that a refusal comes from the limit and not from running out of data. -0.0
  // passes because it is not less than zero. Extra bytes at the end are accepted.
  std::vector<Case> cases = {
      {"a plain payload", base, true},
      {"version 2", [&] { PayloadSpec s = base; s.version = 2; return s; }(), false},
      {"a string of 4097 bytes", [&] { PayloadSpec s = base; s.stage = long_stage; return s; }(), false},
      {"a string count beyond the bytes", [&] { PayloadSpec s = base; s.stageCount = 400; return s; }(), false},
      {"65536 list strings",
       [&] { PayloadSpec s = base; s.listCount = 65536; s.listBytes = 4 * 65536; return s; }(), true},
      {"65537 list strings with their bytes",
       [&] { PayloadSpec s = base; s.listCount = 65537; s.listBytes = 4 * 65537; return s; }(), false},
      {"a list count beyond the bytes", [&] { PayloadSpec s = base; s.listCount = 40; return s; }(), false},
      {"1048577 edits with their bytes",
       [&] { PayloadSpec s = base; s.editCount = 1048577; s.editBytes = 9 * 1048577; return s; }(), false},
      {"an elapsed time that is NaN",
       [&] { PayloadSpec s = base; s.elapsed = std::numeric_limits<double>::quiet_NaN(); return s; }(), false},
      {"an infinite elapsed time",
       [&] { PayloadSpec s = base; s.elapsed = std::numeric_limits<double>::infinity(); return s; }(), false},
      {"a negative elapsed time", [&] { PayloadSpec s = base; s.elapsed = -0.5; return s; }(), false},
      {"-0.0", [&] { PayloadSpec s = base; s.elapsed = -0.0; return s; }(), true},
      {"bytes after the last field", [&] { PayloadSpec s = base; s.extra = 7; return s; }(), true},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = BuildPayload(c.spec);
    Game2DResumeState state;
    // The marker shows that a refused payload leaves the caller's state as it was, with no
    // half-read fields.
    state.stageScript = "untouched";
    EXPECT_EQ(DecodeGame2DResumeState(bytes.data(), bytes.size(), &state), c.accepted) << c.what;
    if (!c.accepted) EXPECT_EQ(state.stageScript, "untouched") << c.what;
  }
  const std::vector<std::uint8_t> full = BuildPayload(base);
  Game2DResumeState state;
  // The bytes are version 1, low byte first, and mode 4; the stage's count is missing.
  const std::uint8_t three[] = {1, 0, 4};
  EXPECT_FALSE(DecodeGame2DResumeState(three, sizeof three, &state)) << "version 1 alone";
  EXPECT_FALSE(DecodeGame2DResumeState(full.data(), full.size() - 1, &state)) << "the last u64 cut";
  ASSERT_TRUE(DecodeGame2DResumeState(full.data(), full.size(), &state));
  EXPECT_EQ(state.mode, 4);
  EXPECT_EQ(state.stageScript, "walk");
  EXPECT_EQ(state.score, 700);
  EXPECT_EQ(state.lives, 3);
  EXPECT_EQ(state.elapsedSeconds, 2.5);
  EXPECT_EQ(state.randomState, 0x1234u);
  EXPECT_EQ(state.randomIncrement, 0x55u);
}

TEST(Game2DResumeState, EncoderCutsLongTextsAndKeepsTheCollisionLayer) {
  Game2DResumeState state;
  state.mode = 2;
  // The decoder refuses texts over 4096 bytes, so the encoder has to shorten this one or the save
  // could not be read again.
  state.stageScript = std::string(5000, 'q');
  state.mapName = "field";
  state.usedObjects = {"field/chest", ""};
  // The collision layer -1 is stored as the byte 255. That leaves 0 to 254 for ordinary layers,
  // and 255 must be refused because it would come back as -1. Coordinates have 16 bits, so 65535
  // is the last one accepted.
  EXPECT_TRUE(state.AddTileEdit(-1, 3, 65535, 9));
  EXPECT_TRUE(state.AddTileEdit(254, 0, 0, 0xFFFFFFFFu));
  EXPECT_FALSE(state.AddTileEdit(255, 0, 0, 1)) << "no such layer";
  EXPECT_FALSE(state.AddTileEdit(0, 65536, 0, 1));
  EXPECT_FALSE(state.AddTileEdit(0, 0, -1, 1));
  state.elapsedSeconds = 61.25;
  const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(state);
  // The count starts at byte 3, after two bytes of version and one of mode. The text starts at
  // byte 7, so the map's count is at 7 + 4096, and "field" has 5 letters.
  EXPECT_EQ(bytes[3] | bytes[4] << 8 | bytes[5] << 16 | bytes[6] << 24, 4096) << "the count written";
  EXPECT_EQ(bytes[7 + 4096], 5) << "then the map's count";

  Game2DResumeState back;
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.stageScript, std::string(4096, 'q'));
  EXPECT_EQ(back.mapName, "field");
  EXPECT_EQ(back.usedObjects, state.usedObjects);
  ASSERT_EQ(back.tileEdits.size(), 2u);
  EXPECT_EQ(back.tileEdits[0].layer, 255);
  EXPECT_EQ(WorldLayerOf(back.tileEdits[0]), -1);
  EXPECT_EQ(back.tileEdits[0].y, 65535);
  EXPECT_EQ(WorldLayerOf(back.tileEdits[1]), 254);
  EXPECT_EQ(back.tileEdits[1].value, 0xFFFFFFFFu);
  EXPECT_EQ(back.elapsedSeconds, 61.25);
}

// The RPG party behind the player travels in a tail that a payload without
// it (an older save, another mode) simply lacks; a tail that does not read
// leaves the followers out and keeps the rest.
TEST(Game2DResumeState, TheFollowersTailRoundTripsAndIsLeftOutWhenItDoesNotRead) {
  Game2DResumeState state;
  state.mode = 2;
  state.mapName = "field";
  // Five points go in, and the last, at x = 8, must be the one cut.
  state.trail = {{40, 32}, {24, 32}, {24, 32}, {24, 32}, {8, 32}};
  state.followers = {{{40, 32}, 2}};
  const std::vector<std::uint8_t> bytes = EncodeGame2DResumeState(state);
  Game2DResumeState back;
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size(), &back));
  ASSERT_EQ(back.trail.size(), 4u) << "cut to four points";
  EXPECT_EQ(back.trail[0].x, 40.0f);
  EXPECT_EQ(back.trail[3].x, 24.0f);
  ASSERT_EQ(back.followers.size(), 1u);
  EXPECT_EQ(back.followers[0].at.x, 40.0f);
  EXPECT_EQ(back.followers[0].at.y, 32.0f);
  EXPECT_EQ(back.followers[0].facing, 2);

  // A count byte, four points of two 4-byte floats, a count byte, and one follower of 9 bytes, its
  // point and a facing byte: 1 + 32 + 1 + 9 = 43.
  const std::size_t tail = 1 + 4 * 8 + 1 + 9;
  Game2DResumeState alone = state;
  alone.trail.clear();
  alone.followers.clear();
  EXPECT_EQ(bytes.size(), EncodeGame2DResumeState(alone).size() + tail) << "no tail without a party";
  struct Case {
    const char* what;
    std::size_t at;  // from the tail's start
    std::uint8_t byte;
  };
  // The offsets follow that layout: 0 is the trail's count, 33 the followers' count, 33 + 9 the
  // last byte with the facing, and 1 + 3 the high byte of the first x.
  const Case cases[] = {
      {"five trail points", 0, 5},
      {"four followers", 33, 4},
      {"a facing of 4", 33 + 9, 4},
      {"a point that is NaN", 1 + 3, 0x7F},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = bytes;
    const std::size_t start = bytes.size() - tail;
    bad[start + c.at] = c.byte;
    if (c.at == 1 + 3) bad[start + c.at - 1] = 0xC0;  // 0x7FC0.... : a quiet NaN
    Game2DResumeState read;
    ASSERT_TRUE(DecodeGame2DResumeState(bad.data(), bad.size(), &read)) << c.what;
    EXPECT_EQ(read.mapName, "field") << c.what;
    // A fault in the followers drops the trail too; the party comes back whole or not at all.
    EXPECT_TRUE(read.trail.empty()) << c.what;
    EXPECT_TRUE(read.followers.empty()) << c.what;
  }
  Game2DResumeState cut;
  // One byte short is harmless here but refuses a payload without a tail, because there the cut
  // falls in a required field.
  ASSERT_TRUE(DecodeGame2DResumeState(bytes.data(), bytes.size() - 1, &cut)) << "a tail cut short";
  EXPECT_TRUE(cut.followers.empty());
}

}  // namespace
}  // namespace torvex
