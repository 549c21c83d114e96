// The plain-data chunks of a load: sound settings, speaker focus, character
// transforms, screen filters and cut-ins, and the cut-in image cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_visual_host.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/save_blob_writer.h"
#include "runtime/save/visual/visual_restore.h"

namespace torvex::test {
namespace {

class ChunkRestoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetVisualRecords(); }
  void TearDown() override { ResetVisualRecords(); }
};

std::vector<std::uint8_t> Svol(std::uint8_t version, std::int32_t entries,
                               const std::vector<std::pair<std::string, std::int32_t>>& list) {
  std::vector<std::uint8_t> p = {version};
  for (std::int32_t v : {50, 60, 70}) AppendU32LE(p, static_cast<std::uint32_t>(v));
  if (version == 2) AppendU32LE(p, 80);
  AppendU32LE(p, static_cast<std::uint32_t>(entries));
  for (const auto& [id, volume] : list) {
    AppendU16LE(p, static_cast<std::uint16_t>(id.size()));
    p.insert(p.end(), id.begin(), id.end());
    AppendU32LE(p, static_cast<std::uint32_t>(volume));
    AppendU8(p, 1);
  }
  return p;
}

TEST_F(ChunkRestoreTest, SoundSettings) {
  SoundSettings s;
  auto p = Svol(1, 0, {});
  ASSERT_TRUE(RestoreSoundSettings(s, p.data(), p.size(), 5));
  EXPECT_EQ(s.movie_volume, 100);
  EXPECT_EQ(s.voice_volume, 70);
  EXPECT_DOUBLE_EQ(s.bgm_fade.level, 0.5);
  for (std::uint8_t bad : {0, 3}) {
    s.se_volume = 1;
    p = Svol(bad, 0, {});
    EXPECT_FALSE(RestoreSoundSettings(s, p.data(), p.size(), 0));
    EXPECT_EQ(s.se_volume, 100);
  }
  p = Svol(2, 2, {{"Alice", 300}, {"ALICE", -5}});
  ASSERT_TRUE(RestoreSoundSettings(s, p.data(), p.size(), 0));
  ASSERT_EQ(s.voices.size(), 1u);
  EXPECT_EQ(s.voices.at("alice").volume, 0);
  std::vector<std::pair<std::string, std::int32_t>> many(4100, {"x", 1});
  for (std::size_t i = 0; i < many.size(); ++i) many[i].first = "c" + std::to_string(i);
  p = Svol(2, 5000, many);
  ASSERT_TRUE(RestoreSoundSettings(s, p.data(), p.size(), 0));
  EXPECT_EQ(s.voices.size(), 4096u);
  p = Svol(2, 1, {{"bob", 50}});
  p.resize(p.size() - 6);  // name runs past the end
  EXPECT_FALSE(RestoreSoundSettings(s, p.data(), p.size(), 0));
  EXPECT_TRUE(s.voices.empty());
  EXPECT_EQ(s.bgm_volume, 100);
}

TEST_F(ChunkRestoreTest, SpeakerFocus) {
  SpeakerFocusState f;
  std::vector<std::uint8_t> p = {1, 1, 250, 0xFF, 0xFF, 1, 3};
  AppendU16LE(p, 5);
  p.insert(p.end(), {'B', 'o', '\t', 'b', '!'});
  ASSERT_TRUE(RestoreSpeakerFocus(f, p.data(), p.size()));
  EXPECT_TRUE(f.on);
  EXPECT_EQ(f.dim_percent, 100);
  EXPECT_EQ(f.fade_ms, 2000);
  EXPECT_TRUE(f.keep_speaker && f.speaker_set && f.speaker_named && f.dirty);
  EXPECT_TRUE(f.speaker.empty());
  p[9 + 2] = 'o';
  ASSERT_TRUE(RestoreSpeakerFocus(f, p.data(), p.size()));
  EXPECT_EQ(f.speaker, "boob!");
  p.pop_back();
  f.on = false;
  EXPECT_FALSE(RestoreSpeakerFocus(f, p.data(), p.size()));
  EXPECT_FALSE(f.on);

  // Without SPF1 a load keeps the settings and clears the speaker.
  GetSpeakerFocus().on = true;
  GetSpeakerFocus().dim_percent = 30;
  GetSpeakerFocus().speaker = "alice";
  FakeVisualHost host;
  ASSERT_TRUE(VisualState::Deserialize(VisualState::Serialize()));  // on: the chunk is written and restored
  EXPECT_EQ(GetSpeakerFocus().speaker, "alice");
  GetSpeakerFocus().on = false;
  GetSpeakerFocus().speaker_set = false;
  const auto blob = VisualState::Serialize();
  GetSpeakerFocus().on = true;
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_TRUE(GetSpeakerFocus().on);
  EXPECT_EQ(GetSpeakerFocus().dim_percent, 30);
  EXPECT_TRUE(GetSpeakerFocus().speaker.empty());
}

std::vector<std::uint8_t> Cmv(std::uint8_t version, std::uint8_t layer, float scale, float alpha, float ox) {
  std::vector<std::uint8_t> p = {version, 1, layer};
  AppendF32LE(p, ox);
  AppendF32LE(p, 0);
  AppendF32LE(p, scale);
  AppendF32LE(p, alpha);
  return p;
}

TEST_F(ChunkRestoreTest, CharacterTransforms) {
  StandMotionArray t{};
  t[5].current[0] = 9;
  t[5].tweens[0].active = true;
  auto p = Cmv(1, 2, 0.0f, 1.5f, -20000);
  ASSERT_TRUE(RestoreCharacterTransforms(t, p.data(), p.size()));
  EXPECT_FLOAT_EQ(t[2].current[2], 0.01f);
  EXPECT_FLOAT_EQ(t[2].current[3], 1.0f);
  EXPECT_FLOAT_EQ(t[2].current[0], -10000);
  EXPECT_FLOAT_EQ(t[5].current[0], 0);  // not named: back to the default
  EXPECT_FALSE(t[5].tweens[0].active);
  for (const auto& bad : {Cmv(1, 16, 1, 1, 0), Cmv(1, 0, std::numeric_limits<float>::quiet_NaN(), 1, 0)}) {
    EXPECT_FALSE(RestoreCharacterTransforms(t, bad.data(), bad.size()));
    EXPECT_FLOAT_EQ(t[2].current[2], 0.01f);  // unchanged
  }
  // Version 2 trails: layer 20 is skipped, the rest applies; a cut section is ignored.
  p = Cmv(2, 0, 1, 1, 5);
  p.insert(p.end(), {2, 20, 3, 50, 0, 40, 2, 50, 1, 9, 0xF4, 0x01, 250, 2, 150});
  ASSERT_TRUE(RestoreCharacterTransforms(t, p.data(), p.size()));
  EXPECT_EQ(t[1].trailBase.count, 8);
  EXPECT_EQ(t[1].trailBase.spacingMs, 200);
  EXPECT_FLOAT_EQ(t[1].trailBase.alpha, 1.0f);
  EXPECT_EQ(t[1].trailBase.blend, 2);
  p.resize(p.size() - 3);
  ASSERT_TRUE(RestoreCharacterTransforms(t, p.data(), p.size()));
  EXPECT_EQ(t[1].trailBase.count, 0);
  EXPECT_FLOAT_EQ(t[0].current[0], 5);
  p = Cmv(1, 0, 1, 1, 5);
  p.insert(p.end(), {1, 1, 3, 50, 0, 40, 2, 50});
  ASSERT_TRUE(RestoreCharacterTransforms(t, p.data(), p.size()));
  EXPECT_EQ(t[1].trailBase.count, 0);  // version 1 has no trails
}

// Both payloads survive a write and read; a cut or oversized one is refused
// and leaves the live state as it was.
TEST_F(ChunkRestoreTest, TransitionAndTransformPayloadsRoundTripAndRefuseDamage) {
  SceneTransitionState transition;
  transition.definition = "wipe";
  transition.params = {"time=500", "dir=left"};
  std::vector<std::uint8_t> str = WriteSceneTransition(transition);
  SceneTransitionState read;
  ASSERT_TRUE(RestoreSceneTransition(read, str.data(), str.size()));
  EXPECT_EQ(read.pending_definition, "wipe");
  EXPECT_EQ(read.pending_params, transition.params);
  for (std::size_t cut = 1; cut < str.size(); ++cut) {
    EXPECT_FALSE(RestoreSceneTransition(read, str.data(), cut)) << cut;
  }
  EXPECT_EQ(read.pending_params, transition.params) << "a refused payload changes nothing";
  transition.params.assign(32, "k=" + std::string(300, 'v'));
  EXPECT_EQ(WriteSceneTransition(transition), std::vector<std::uint8_t>{1}) << "over 4096 bytes: the version alone";

  StandMotionArray live{};
  live[3].current[0] = 12;
  live[3].current[2] = 1.5f;
  live[7].trailBase.count = 4;
  live[7].trailBase.spacingMs = 60;
  live[7].trailBase.alpha = 0.25f;
  live[7].trailBase.blend = 2;
  live[7].trailBase.fade = 0.5f;
  std::vector<std::uint8_t> cmv = WriteCharacterTransforms(live);
  StandMotionArray back{};
  ASSERT_TRUE(RestoreCharacterTransforms(back, cmv.data(), cmv.size()));
  EXPECT_FLOAT_EQ(back[3].current[0], 12);
  EXPECT_FLOAT_EQ(back[3].current[2], 1.5f);
  EXPECT_EQ(back[7].trailBase.count, 4);
  EXPECT_EQ(back[7].trailBase.spacingMs, 60);
  EXPECT_FLOAT_EQ(back[7].trailBase.alpha, 0.25f);
  EXPECT_EQ(back[7].trailBase.blend, 2);
  EXPECT_FLOAT_EQ(back[7].trailBase.fade, 0.5f);
  StandMotionArray kept{};
  kept[1].current[1] = 5;
  EXPECT_FALSE(RestoreCharacterTransforms(kept, cmv.data(), 10)) << "cut inside a layer record";
  EXPECT_FLOAT_EQ(kept[1].current[1], 5);
  EXPECT_EQ(WriteCharacterTransforms(StandMotionArray{}), (std::vector<std::uint8_t>{1, 0}));
}

std::vector<std::uint8_t> Sfc(const FilterSlotState& filters, const CutInState& cutins) {
  std::vector<std::uint8_t> p = {1};
  for (const auto& part : {WriteFilterSlots(filters), WriteCutInState(cutins)}) p.insert(p.end(), part.begin(), part.end());
  return p;
}

bool ApplySfc(const std::vector<std::uint8_t>& p) {
  const std::uint8_t* pos = p.data() + 1;
  const std::uint8_t* end = p.data() + p.size();
  return RestoreFilterSlots(GetFilterState(), pos, end, 1000.0) && RestoreCutIns(GetCutInState(), pos, end);
}

TEST_F(ChunkRestoreTest, FiltersAreReplacedAsAWhole) {
  GetFilterState().slots[0].enabled = 1;
  FilterSlotState saved;
  saved.slots[1].enabled = 1;
  saved.slots[1].targetIndex = -1;
  saved.slots[1].to[0] = 100;
  saved.slots[1].to[7] = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(ApplySfc(Sfc(saved, CutInState{})));
  EXPECT_EQ(GetFilterState().slots[0].enabled, 0);
  const FilterState& s = GetFilterState().slots[1];
  EXPECT_EQ(s.enabled, 1);
  EXPECT_FLOAT_EQ(s.from[0], 64);
  EXPECT_FLOAT_EQ(s.to[7], 16);
  EXPECT_EQ(s.seed, 2u * 7919u + 17u);
  EXPECT_EQ(s.easing, 3);
  EXPECT_DOUBLE_EQ(s.fadeStartMs, 1000.0);

  // 14 values: the rest keep their defaults; 30 values: the first 23 are used.
  for (std::uint8_t n : {14, 30}) {
    std::vector<std::uint8_t> p = {1, 1, 1, 0, 0xFF, n};
    for (std::uint8_t i = 0; i < n; ++i) AppendF32LE(p, 0.5f);
    p.insert(p.end(), {0, 0});
    ASSERT_TRUE(ApplySfc(p)) << int(n);
    EXPECT_FLOAT_EQ(GetFilterState().slots[0].from[14], n == 14 ? 1.0f : 0.5f);
  }
  for (const std::vector<std::uint8_t>& bad : std::vector<std::vector<std::uint8_t>>{
           {1, 1, 1, 7, 0xFF, 14}, {1, 1, 1, 0, 64, 14}, {1, 1, 5, 0, 0xFF, 14}, {1, 5}}) {
    std::vector<std::uint8_t> p = bad;
    for (int i = 0; i < 14; ++i) AppendF32LE(p, 0);
    p.insert(p.end(), {0, 0});
    EXPECT_FALSE(ApplySfc(p));
  }
}

TEST_F(ChunkRestoreTest, CutInsAreCheckedAndShownAtOnce) {
  CutInState saved;
  CutInSlot& c = saved.slots[2];
  c.active = true;
  c.image = "cutin/顔.png";
  c.opacity = 250;
  c.in_kind = 9;
  c.delay = 500;
  c.clip_count = 2;
  c.clips[0] = {0, 0, 100, 100};
  c.clips[1] = {5, 5, 5, 5};
  saved.splits[0].active = true;
  saved.splits[0].width = 100;
  ASSERT_TRUE(ApplySfc(Sfc(FilterSlotState{}, saved)));
  const CutInSlot& r = GetCutInState().slots[2];
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.state, 1) << "shown, without its in-transition";
  EXPECT_EQ(r.opacity, 100);
  EXPECT_EQ(r.in_kind, 1);
  EXPECT_EQ(r.delay, 0);
  EXPECT_EQ(r.clip_count, 1);
  EXPECT_FLOAT_EQ(GetCutInState().splits[0].width, 64);

  for (const char* name : {"\\abs.png", "c:x.png", "a/../b.png", "tab\there.png"}) {
    CutInState bad = saved;
    bad.slots[2].image = name;
    GetFilterState().slots[3].enabled = 1;
    FakeVisualHost host;
    std::vector<std::uint8_t> blob = VisualState::Serialize();
    AppendChunk(blob, "SFC1", Sfc(FilterSlotState{}, bad));
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_FALSE(GetCutInState().slots[2].active) << name;
    EXPECT_EQ(GetFilterState().slots[3].enabled, 0) << name;  // a half-valid chunk leaves neither
  }
  CutInState three = saved;
  three.slots[2].clip_count = 2;
  std::vector<std::uint8_t> p = Sfc(FilterSlotState{}, three);
  // Patch the clip count byte (after the name and 45 fixed bytes) to 3.
  const std::size_t clip_at = 1 + 1 + 1 + 1 + 2 + three.slots[2].image.size() + 45;
  ASSERT_EQ(p[clip_at], 2);
  p[clip_at] = 3;
  EXPECT_FALSE(ApplySfc(p));
}

TEST_F(ChunkRestoreTest, LongCutInNameIsCutAndACutChunkIsRefused) {
  const auto has_chunk = [] {
    FakeVisualHost host;
    const std::vector<std::uint8_t> blob = VisualState::Serialize();
    return std::string(blob.begin(), blob.end()).find("SFC1") != std::string::npos;
  };
  EXPECT_FALSE(has_chunk());  // nothing in use
  GetCutInState().splits[7].active = true;
  EXPECT_TRUE(has_chunk());
  GetCutInState().splits[7].active = false;

  CutInState saved;
  saved.slots[4].active = true;
  saved.slots[4].image = std::string(300, 'n');
  FilterSlotState filters;
  filters.slots[2].enabled = 1;
  filters.slots[2].targetKind = 4;
  filters.slots[2].targetIndex = -1;
  const std::vector<std::uint8_t> p = Sfc(filters, saved);
  ASSERT_TRUE(ApplySfc(p));
  EXPECT_EQ(GetCutInState().slots[4].image, std::string(260, 'n'));
  EXPECT_EQ(GetFilterState().slots[2].targetIndex, -1);
  EXPECT_EQ(GetFilterState().slots[2].targetKind, 4);

  // Cut anywhere: the part that is cut answers false and changes nothing.
  const std::size_t filter_end = 1 + WriteFilterSlots(filters).size();
  for (std::size_t n = 1; n < p.size(); ++n) {
    GetFilterState().slots[0].enabled = 1;
    GetFilterState().slots[0].targetIndex = 9;
    GetCutInState().slots[0].active = true;
    GetCutInState().slots[0].image = "live.png";
    const std::vector<std::uint8_t> cut(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n));
    const std::uint8_t* pos = cut.data() + 1;
    const std::uint8_t* end = cut.data() + cut.size();
    if (n < filter_end) {
      EXPECT_FALSE(RestoreFilterSlots(GetFilterState(), pos, end, 0.0)) << n;
      EXPECT_EQ(GetFilterState().slots[0].targetIndex, 9) << n;
    } else {
      ASSERT_TRUE(RestoreFilterSlots(GetFilterState(), pos, end, 0.0)) << n;
      EXPECT_FALSE(RestoreCutIns(GetCutInState(), pos, end)) << n;
    }
    EXPECT_EQ(GetCutInState().slots[0].image, "live.png") << n;
  }
}

TEST_F(ChunkRestoreTest, CutInCacheKeepsOnlyWhatTheSlotsStillShow) {
  FakeVisualHost host;
  CutinDrawState& draw = GetCutinDrawState();
  for (int i = 0; i < 8; ++i) draw.cache[i] = {"img" + std::to_string(i), 100 + i, 10, 10};
  draw.cache[7].texture = 0;
  GetCutInState().slots[1].active = true;
  GetCutInState().slots[1].image = "img1";
  GetCutInState().slots[7].active = true;
  GetCutInState().slots[7].image = "other";
  for (int pass = 0; pass < 3; ++pass) PruneCutInImageCache(draw);
  EXPECT_EQ(draw.cache[1].texture, 101);
  EXPECT_EQ(draw.cache[7].image, "img7");  // id 0: untouched
  EXPECT_EQ(host.released, (std::vector<std::int32_t>{100, 102, 103, 104, 105, 106}));
  EXPECT_TRUE(draw.cache[0].image.empty());
  // After a load without cut-ins the next pass releases the rest.
  const std::vector<std::uint8_t> blob = [] {
    CutInState live = GetCutInState();
    GetCutInState() = CutInState{};
    auto b = VisualState::Serialize();
    GetCutInState() = live;
    return b;
  }();
  ASSERT_TRUE(VisualState::Deserialize(blob));
  ASSERT_FALSE(GetCutInState().slots[1].active);
  EXPECT_EQ(draw.restored, 1);
  PruneCutInImageCache(draw);
  EXPECT_EQ(host.released.back(), 101);
}

}  // namespace
}  // namespace torvex::test
