// The visual-state blob: its layout for an empty screen, a whole scene
// written, read and restored through a recording screen, and the load's
// handling of old, cut and hostile blobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fake_visual_host.h"
#include "platform/debug_output.h"
#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/genres/rpg/rpg_save_hooks.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tactics_save_hooks.h"
#include "runtime/genres/tactics/tactics_state_block.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/save_blob_writer.h"

namespace torvex::test {
namespace {

// Front part of an empty screen: header 6, layers 1 + 20 x 32, characters
// 1 + 10 x 18, sprites 1 + 8 x 15, event CG 24 + 4 x 7, window flag 1, audio
// and text block 26, shown image 3, Live2D length 4.
constexpr std::size_t kEmptyFront = 6 + 641 + 181 + 121 + 52 + 1 + 26 + 3 + 4;
constexpr std::size_t kEndOfEventCg = 6 + 641 + 181 + 121 + 52;

std::vector<std::string> ChunkTags(const std::vector<std::uint8_t>& blob, std::size_t at) {
  std::vector<std::string> tags;
  while (at + 8 <= blob.size()) {
    std::uint32_t length = 0;
    std::memcpy(&length, blob.data() + at + 4, 4);
    tags.emplace_back(reinterpret_cast<const char*>(blob.data() + at), 4);
    at += 8 + length;
  }
  EXPECT_EQ(at, blob.size());
  return tags;
}

class VisualStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetVisualRecords(); }
  void TearDown() override { ResetVisualRecords(); }
  DebugCapture m_log;
};

TEST_F(VisualStateTest, EmptyScreenHoldsEveryRecordAndTheAlwaysWrittenChunks) {
  FakeVisualHost host;
  const std::vector<std::uint8_t> blob = VisualState::Serialize();
  ASSERT_GT(blob.size(), kEmptyFront);
  EXPECT_EQ(0, std::memcmp(blob.data(), "VSNP\x04\x00\x14", 7));  // magic, version 4, 20 layers
  EXPECT_EQ(blob[6 + 641], 10);
  EXPECT_EQ(blob[6 + 641 + 181], 8);
  EXPECT_EQ(blob[kEndOfEventCg - 4 * 7 - 1], 4);  // event-CG sub-layer count
  EXPECT_EQ(ChunkTags(blob, kEmptyFront), (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "RDS1"}));
}

// A scene with something in every record the load restores.
void BuildScene(FakeVisualHost* host) {
  ScreenSnapshot& s = host->screen;
  s.layers[0] = {true, 0, "bg/room.png", 0, 0, 1.0f, false, 0, 0, 0, 0};
  s.layers[2] = {true, 0, "bg/sky.png", 10, -20, 0.5f, true, 1.5f, -2.0f, 30, 40};
  s.characters[1].shown = true;
  s.characters[1].spec = "alice,smile";
  s.characters[1].image_path = "chara/alice_smile.png";
  s.characters[1].position_code = 2;
  s.characters[1].opacity = 0.75f;
  s.characters[4].shown = true;
  s.characters[4].spec = "bob";
  s.characters[4].position_code = 0;
  s.characters[4].x = 120;
  s.characters[4].y = -40;
  s.sprites[3] = {true, "ui/star.png", 5, 6, 0.25f};
  s.event_cg.shown = true;
  s.event_cg.base = "ev/sunset.png";
  s.event_cg.view_x = 12;
  s.event_cg.zoom = 1.5f;
  s.event_cg.opacity = 0.9f;
  s.event_cg.layers[1] = {true, "ev/sunset_bird.png", 0.6f, 0, 1.0f};
  s.message_window_visible = true;
  s.bgm_name = "bgm/theme.ogg|loop=1";
  s.bgm_loop = false;
  s.message_text = "こんにちは";
  s.speaker_name = "Alice";
  s.auto_skip = {true, false, 2500, 40, true, 1};
  host->context = {1, 2, 3};
  host->game_state = {9, 9};

  GetSoundSettings().bgm_volume = 70;
  GetSoundSettings().voices["alice"] = {55, true};
  GetSpeakerFocus().on = true;
  GetSpeakerFocus().dim_percent = 40;
  GetSpeakerFocus().speaker = "alice";
  GetSpeakerFocus().speaker_set = true;
  GetStandMotion(1).current[0] = 30;
  GetStandMotion(1).trailBase.count = 3;
  FilterState& filter = GetFilterState().slots[1];
  filter.enabled = 1;
  filter.targetKind = 2;
  filter.to[10] = 1.0f;  // mono
  CutInSlot& cutin = GetCutInState().slots[0];
  cutin.active = true;
  cutin.image = "cutin/face.png";
  cutin.pos_w = 400;
  cutin.pos_h = 200;
  GetThumbnailOverride().image = "thumb/custom.png";
  host->fx_items = {"glow"};
  GetFxRecordState().live.items.push_back({"glow", {{"fx_circle", {"glow", "640", "360"}, {0, 1, 1}}}});
  ModelInstanceRecord model;
  model.saved_id = 7;
  model.create = {"animecreate", {"alice_model", "hero"}, {}};
  model.follow_ups.push_back({"animepos", {"animepos", {"7", "100", "200"}, {}}});
  GetAnimeMotionState().live.instances.push_back(model);
}

TEST_F(VisualStateTest, SceneRoundTripsThroughWriteReadAndRestore) {
  FakeVisualHost before;
  BuildScene(&before);
  const std::vector<std::uint8_t> blob = VisualState::Serialize();
  const std::string bytes(blob.begin(), blob.end());
  EXPECT_EQ(ChunkTags(blob, bytes.find("NVL1")),
            (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "STH1", "RDS1", "AMS1", "FXS1", "CMV1",
                                      "SPF1", "SFC1"}));
  const SoundSettings sound = GetSoundSettings();
  const StandMotion transform = GetStandMotion(1);
  const FilterState filter = GetFilterState().slots[1];
  const CutInSlot cutin = GetCutInState().slots[0];
  const ScreenSnapshot expected = before.screen;
  const FxRecordPart fx = GetFxRecordState().live;
  ResetVisualRecords();

  FakeVisualHost after;
  after.screen.layers[7].in_use = true;  // an old layer the load must hide
  after.screen.characters[6].shown = true;
  ASSERT_TRUE(VisualState::Deserialize(blob));

  const ScreenSnapshot& s = after.screen;
  EXPECT_EQ(s.layers[0].image, "bg/room.png");
  EXPECT_TRUE(s.layers[2].scrolling);
  EXPECT_EQ(s.layers[2].x, 10);
  EXPECT_FLOAT_EQ(s.layers[2].opacity, 0.5f);
  EXPECT_FLOAT_EQ(s.layers[2].speed_y, -2.0f);
  EXPECT_EQ(s.layers[2].offset_x, 0.0f);  // the scroll starts again
  EXPECT_FALSE(s.layers[7].in_use);
  EXPECT_EQ(s.characters[1].spec, "alice");
  EXPECT_EQ(s.characters[1].position_code, 2);
  EXPECT_FLOAT_EQ(s.characters[1].opacity, 0.75f);
  EXPECT_TRUE(after.Called("ShowCharacter 4 bob 120,-40 0"));
  EXPECT_FALSE(s.characters[6].shown);
  EXPECT_EQ(s.sprites[3].image, "ui/star.png");
  EXPECT_FLOAT_EQ(s.sprites[3].opacity, 0.25f);
  EXPECT_EQ(s.event_cg.base, "ev/sunset.png");
  EXPECT_FLOAT_EQ(s.event_cg.zoom, 1.5f);
  EXPECT_TRUE(after.Called("SetEventCgLayer 1 ev/sunset_bird.png 153"));
  EXPECT_TRUE(s.message_window_visible);
  EXPECT_EQ(s.bgm_name, expected.bgm_name);
  EXPECT_FALSE(s.bgm_loop);
  EXPECT_EQ(s.message_text, "こんにちは");
  EXPECT_EQ(s.speaker_name, "Alice");
  EXPECT_EQ(s.auto_skip.auto_delay, 2500);
  EXPECT_TRUE(s.auto_skip.turbo);
  EXPECT_EQ(after.context, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(after.game_state, (std::vector<std::uint8_t>{9, 9}));

  EXPECT_EQ(GetSoundSettings().bgm_volume, sound.bgm_volume);
  EXPECT_EQ(GetSoundSettings().voices.at("alice").volume, 55);
  EXPECT_TRUE(GetSoundSettings().voices.at("alice").muted);
  EXPECT_EQ(GetSpeakerFocus().speaker, "alice");
  EXPECT_EQ(GetSpeakerFocus().dim_percent, 40);
  EXPECT_FLOAT_EQ(GetStandMotion(1).current[0], transform.current[0]);
  EXPECT_EQ(GetStandMotion(1).trailBase.count, 3);
  EXPECT_EQ(GetFilterState().slots[1].enabled, 1);
  EXPECT_EQ(GetFilterState().slots[1].from, filter.to);
  EXPECT_EQ(GetCutInState().slots[0].image, cutin.image);
  EXPECT_EQ(GetCutInState().slots[0].pos_w, 400);
  EXPECT_EQ(GetThumbnailOverride().image, "thumb/custom.png");
  EXPECT_EQ(GetCutinDrawState().restored, 1);
  // Script-made state waits for the scenario engine's replay.
  ASSERT_TRUE(GetFxRecordState().pending_flag);
  EXPECT_EQ(GetFxRecordState().pending.items[0].commands[0].args, fx.items[0].commands[0].args);
  ASSERT_TRUE(GetAnimeMotionState().pending_flag);
  EXPECT_EQ(GetAnimeMotionState().pending.instances[0].saved_id, 7);
  const ResumeTextRecord& resume = GetResumeTextRecord();
  EXPECT_TRUE(resume.pending);
  EXPECT_TRUE(resume.language_present);
  EXPECT_EQ(resume.message_text, "こんにちは");
  ResumeTextRecord taken;
  ASSERT_TRUE(TakeResumeTextRecord(GetResumeTextRecord(), &taken));
  EXPECT_EQ(taken.speaker_name, "Alice");
  EXPECT_FALSE(TakeResumeTextRecord(GetResumeTextRecord(), &taken));

  // Once the replay has recorded the commands again, the restored state
  // writes the same chunks.
  GetFxRecordState().live = GetFxRecordState().pending;
  after.fx_items = {"glow"};
  GetAnimeMotionState().live = GetAnimeMotionState().pending;
  const std::vector<std::uint8_t> again = VisualState::Serialize();
  const std::string again_bytes(again.begin(), again.end());
  EXPECT_EQ(ChunkTags(again, again_bytes.find("NVL1")), ChunkTags(blob, bytes.find("NVL1")));
}

TEST_F(VisualStateTest, WriterShowsTheEndStateOfFadesAndTheWindowBeforeTheSaveScreen) {
  FakeVisualHost host;
  host.screen.layers[0] = {true, 2, "out.png", 0, 0, 0.3f, false, 0, 0, 0, 0};
  host.screen.layers[1] = {true, 1, "in.png", 0, 0, 0.3f, false, 0, 0, 0, 0};
  host.screen.characters[0].shown = true;
  host.screen.characters[0].model_index = 0;
  host.screen.characters[0].model_spec = "hero,idle";
  host.screen.message_window_visible = false;
  host.screen.window_hidden_for_a_while = true;
  host.screen.message_window_visible_before = true;
  const std::vector<std::uint8_t> blob = VisualState::Serialize();
  EXPECT_EQ(blob[7], 0);  // layer 0 fading out: not visible
  const std::size_t layer1 = 7 + 32 + 7;
  EXPECT_EQ(blob[layer1], 1);
  float opacity = 0;
  std::memcpy(&opacity, blob.data() + layer1 + 1 + 2 + 6 + 8, 4);
  EXPECT_FLOAT_EQ(opacity, 1.0f);
  const std::string text(blob.begin(), blob.end());
  EXPECT_NE(text.find(std::string("\x04\x00hero\x09\x00hero,idle", 17)), std::string::npos);
  FakeVisualHost reader;
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_TRUE(reader.Called("SetMessageWindowVisible 1"));
  EXPECT_TRUE(reader.Called("ShowBgLayer 1 in.png"));
  EXPECT_TRUE(reader.Called("ShowCharacter 0 hero center 0"));
}

TEST_F(VisualStateTest, UnsafeNamesFromTheBlobAreLoggedAndNeverShown) {
  const char* const kNames[] = {"../secret.png", "/etc/passwd", "C:\\game\\bg.png", "bg\\..\\..\\x.png",
                                "a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> blob;
    {
      FakeVisualHost writer;
      writer.screen.layers[0] = {true, 0, name, 0, 0, 1.0f, false, 0, 0, 0, 0};
      writer.screen.sprites[0] = {true, name, 0, 0, 1.0f};
      blob = VisualState::Serialize();
    }
    FakeVisualHost reader;
    m_log.Clear();
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_FALSE(reader.Called("ShowBgLayer"));
    EXPECT_FALSE(reader.Called("ShowSprite"));
    EXPECT_FALSE(reader.Called("SetScenarioBackground"));
    EXPECT_TRUE(m_log.Contains("[VisualState] 素材の名前の決まりに合わないので戻しません: " + std::string(name)));
  }
  // Sixteen pieces and a BGM loop option are fine.
  FakeVisualHost writer;
  writer.screen.layers[3] = {true, 0, "a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+@stand/p", 0, 0, 1.0f, false, 0, 0, 0, 0};
  writer.screen.bgm_name = "bgm/a.ogg|loop=../../x";
  const std::vector<std::uint8_t> blob = VisualState::Serialize();
  FakeVisualHost reader;
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_TRUE(reader.Called("ShowBgLayer 3 a+b+c"));
  EXPECT_TRUE(reader.Called("PlayBgm bgm/a.ogg|loop=../../x"));
  FakeVisualHost bad_bgm_writer;
  bad_bgm_writer.screen.bgm_name = "../bgm.ogg|loop=1";
  const std::vector<std::uint8_t> bad = VisualState::Serialize();
  FakeVisualHost bad_bgm_reader;
  bad_bgm_reader.screen.bgm_name = "old.ogg";
  ASSERT_TRUE(VisualState::Deserialize(bad));
  EXPECT_TRUE(bad_bgm_reader.Called("StopBgm"));
  EXPECT_TRUE(m_log.Contains("[VisualState] BGM の名前が決まりに合わないので戻しません: ../bgm.ogg|loop=1"));
}

// The program's own host: a scene saved in silence and loaded while other
// music plays (the title's, played before the resume point's load) stops
// that music and forgets its name, so that a save made there and the resume
// point written at the next close name no music either.
TEST_F(VisualStateTest, ASilentSceneLoadedUnderMusicStopsItAndForgetsItsName) {
  std::vector<std::uint8_t> silent;
  {
    FakeVisualHost writer;
    silent = VisualState::Serialize();
  }
  ResetSoundChannelsForTesting();
  GetSoundChannels().currentBgmName = "sound/bgm/title.ogg";
  ASSERT_TRUE(VisualState::Deserialize(silent));
  EXPECT_EQ(GetCurrentBgmName(), "");
  ResetVisualRecords();
  const std::vector<std::uint8_t> saved_there = VisualState::Serialize();
  FakeVisualHost reader;
  reader.screen.bgm_name = "sound/bgm/title.ogg";
  ASSERT_TRUE(VisualState::Deserialize(saved_there));
  EXPECT_TRUE(reader.Called("StopBgm"));
  EXPECT_FALSE(reader.Called("PlayBgm"));
  ResetSoundChannelsForTesting();
}

// The message context that a load looks up before it applies the blob:
// the SCX1 frame right after the NVL1 frame, each within the blob.
TEST_F(VisualStateTest, MessageContextIsFoundOnlyInWholeFrames) {
  std::vector<std::uint8_t> written;
  {
    FakeVisualHost writer;
    writer.context = {7, 8, 9};
    written = VisualState::Serialize();
  }
  const auto frame = [](const char* tag, const std::string& payload) {
    std::string out(tag, 4);
    const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return out + payload;
  };
  const std::string head("VSNP\x04\x00", 6);
  const std::string pair = frame("NVL1", "page") + frame("SCX1", "ctx");
  const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> blob;
    const char* context;  ///< null: none found
  };
  const std::string whole = head + "front" + pair;
  const std::vector<Case> cases = {
      {"written", written, "\x07\x08\x09"},
      {"whole", bytes(whole), "ctx"},
      {"empty context at the end", bytes(head + frame("NVL1", "") + frame("SCX1", "")), ""},
      // The tag's letters in a text of the front, with a length that leads
      // nowhere, before the real frames.
      {"tag in the front", bytes(head + std::string("NVL1\x02\x00\x00\x00", 8) + "xx" + pair), "ctx"},
      {"context cut by one", bytes(whole.substr(0, whole.size() - 1)), nullptr},
      {"page longer than the blob", bytes(head + "NVL1\xff\xff\xff\xff" + frame("SCX1", "ctx")), nullptr},
      {"no context after the page", bytes(head + frame("NVL1", "page") + frame("SVOL", "ctx")), nullptr},
      {"context length past the end", bytes(head + frame("NVL1", "") + std::string("SCX1\x09\x00\x00\x00", 8) + "abc"), nullptr},
      {"no page", bytes(head + frame("SCX1", "ctx") + "padding!"), nullptr},
      {"header only", bytes(head), nullptr},
      {"short header", bytes(head.substr(0, 5)), nullptr},
      {"other magic", bytes("VSNX" + whole.substr(4)), nullptr},
      {"empty", {}, nullptr},
  };
  for (const Case& c : cases) {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const bool found = VisualState::FindMessageContext(c.blob, &data, &size);
    ASSERT_EQ(found, c.context != nullptr) << c.name;
    if (!found) continue;
    ASSERT_GE(data, c.blob.data()) << c.name;
    ASSERT_LE(data + size, c.blob.data() + c.blob.size()) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), c.context) << c.name;
  }
}

TEST_F(VisualStateTest, OldAndCutBlobs) {
  std::vector<std::uint8_t> empty;
  {
    FakeVisualHost writer;
    empty = VisualState::Serialize();
  }
  // Version 1 ending after the event CG: accepted, window untouched,
  // Live2D removed, chunk-owned state reset.
  std::vector<std::uint8_t> v1(empty.begin(), empty.begin() + kEndOfEventCg);
  v1[4] = 1;
  GetSpeakerFocus().speaker = "old";
  GetStandMotion(3).current[2] = 2.0f;
  GetSoundSettings().se_volume = 10;
  {
    FakeVisualHost reader;
    ASSERT_TRUE(VisualState::Deserialize(v1));
    EXPECT_FALSE(reader.Called("SetMessageWindowVisible"));
    EXPECT_TRUE(reader.Called("RestoreLive2DState 0"));
    EXPECT_TRUE(reader.Called("ResetMessageContext"));
    EXPECT_TRUE(reader.Called("ClearGameState"));
    EXPECT_TRUE(GetSpeakerFocus().speaker.empty());
    EXPECT_FLOAT_EQ(GetStandMotion(3).current[2], 1.0f);
    EXPECT_EQ(GetSoundSettings().se_volume, 100);
    EXPECT_TRUE(GetResumeTextRecord().message_window_shown);
  }
  // Refused headers change nothing.
  for (std::vector<std::uint8_t> bad : {std::vector<std::uint8_t>(empty.begin(), empty.begin() + 5),
                                        std::vector<std::uint8_t>{'V', 'S', 'N', 'X', 4, 0}, [&] {
                                          auto b = empty;
                                          b[4] = 5;
                                          return b;
                                        }()}) {
    FakeVisualHost reader;
    EXPECT_FALSE(VisualState::Deserialize(bad));
    EXPECT_TRUE(reader.calls.empty());
  }
  // Cut inside the speaker name: false, with the BGM already switched.
  std::vector<std::uint8_t> scene;
  {
    FakeVisualHost writer;
    writer.screen.bgm_name = "bgm/new.ogg";
    writer.screen.speaker_name = "Speaker";
    scene = VisualState::Serialize();
  }
  const std::string text(scene.begin(), scene.end());
  const std::size_t at = text.find("Speaker");
  ASSERT_NE(at, std::string::npos);
  FakeVisualHost reader;
  EXPECT_FALSE(VisualState::Deserialize(std::vector<std::uint8_t>(scene.begin(), scene.begin() + at + 3)));
  EXPECT_TRUE(reader.Called("PlayBgm bgm/new.ogg"));
  EXPECT_FALSE(reader.Called("RestoreLive2DState"));  // nothing after the cut is touched
  // A layer count of 3 hides layers 3..19.
  std::vector<std::uint8_t> three(empty.begin(), empty.begin() + 7 + 3 * 32);
  three[6] = 3;
  three.insert(three.end(), empty.begin() + 7 + 20 * 32, empty.end());
  FakeVisualHost hider;
  for (auto& layer : hider.screen.layers) layer.in_use = true;
  ASSERT_TRUE(VisualState::Deserialize(three));
  EXPECT_TRUE(hider.Called("HideBackgroundLayer 19"));
  EXPECT_TRUE(hider.Called("HideBackgroundLayer 3"));
}

std::vector<std::uint8_t> Chunk(const char* tag, std::vector<std::uint8_t> payload) {
  std::vector<std::uint8_t> out;
  AppendChunk(out, tag, payload);
  return out;
}

// The front records of an empty screen.
std::vector<std::uint8_t> EmptyFront() {
  FakeVisualHost writer;
  std::vector<std::uint8_t> front = VisualState::Serialize();
  front.resize(kEmptyFront);
  return front;
}

// The payload of an NVL1 chunk: a page in NVL mode holding one line.
std::vector<std::uint8_t> OneLinePage() {
  std::vector<std::uint8_t> nvl = {1, 1, 0, 0, 0};
  AppendText32(nvl, "line");
  return nvl;
}

// The calls of `host` that read a picture or lay out text, each of which must
// be followed by an offer of a frame before the next one starts.
std::vector<std::string> StepsWithoutAFrameAfter(const FakeVisualHost& host) {
  std::vector<std::string> missing;
  const std::vector<std::string>& calls = host.calls;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string& c = calls[i];
    if (c.rfind("Show", 0) != 0 && c.rfind("SetEventCgLayer", 0) != 0 && c.rfind("SetNameBoxText", 0) != 0 &&
        c != "CompleteMessageText" && c.rfind("RestoreNvlPage", 0) != 0 && c.rfind("PlayBgm", 0) != 0) {
      continue;
    }
    std::size_t next = calls.size();
    for (std::size_t j = i + 1; j < calls.size() && next == calls.size(); ++j) {
      const std::string& d = calls[j];
      if (d.rfind("Show", 0) == 0 || d.rfind("SetNameBoxText", 0) == 0 || d == "CompleteMessageText" ||
          d.rfind("RestoreNvlPage", 0) == 0) {
        next = j;
      }
    }
    const bool offered = std::any_of(host.frame_offers.begin(), host.frame_offers.end(),
                                     [&](std::size_t at) { return at > i && at <= next; });
    if (!offered) missing.push_back(c);
  }
  return missing;
}

// A load under the load's black offers the screen a frame after each
// picture, the music, the name and the text, so that no frame of it waits
// for them all.
TEST_F(VisualStateTest, TheLoadOffersAFrameAfterEachSlowStep) {
  FakeVisualHost before;
  BuildScene(&before);
  std::vector<std::uint8_t> blob = VisualState::Serialize();
  ResetVisualRecords();
  {
    FakeVisualHost after;
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_TRUE(after.Called("ShowCharacter 1") && after.Called("SetEventCgLayer") && after.Called("PlayBgm") &&
                after.Called("SetNameBoxText Alice") && after.Called("CompleteMessageText"));
    EXPECT_EQ(StepsWithoutAFrameAfter(after), std::vector<std::string>{});
  }
  // An NVL page is laid out last, and a frame may follow it too.
  std::vector<std::uint8_t> front = EmptyFront();
  const std::vector<std::uint8_t> page = Chunk("NVL1", OneLinePage());
  front.insert(front.end(), page.begin(), page.end());
  FakeVisualHost reader;
  ASSERT_TRUE(VisualState::Deserialize(front));
  ASSERT_TRUE(reader.Called("RestoreNvlPage 1"));
  EXPECT_EQ(StepsWithoutAFrameAfter(reader), std::vector<std::string>{});
}

TEST_F(VisualStateTest, ChunkOrderAndGenreBlocks) {
  const std::vector<std::uint8_t> front = EmptyFront();
  const std::vector<std::uint8_t> nvl = OneLinePage();
  // NVL1 after SCX1 is not read.
  {
    std::vector<std::uint8_t> blob = front;
    for (auto c : {Chunk("SCX1", {5}), Chunk("NVL1", nvl)}) blob.insert(blob.end(), c.begin(), c.end());
    FakeVisualHost reader;
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_FALSE(reader.Called("RestoreNvlPage"));
  }
  // First it is; two RPG1 chunks hand over the later; an unknown tag and a
  // frame longer than the rest are ignored.
  std::vector<std::uint8_t> blob = front;
  for (auto c : {Chunk("NVL1", nvl), Chunk("RPG1", {'a'}), Chunk("ZZZ9", {1, 2}), Chunk("RPG1", {'b'}),
                 Chunk("TAC1", {'t'}), Chunk("CRD1", {'c'})}) {
    blob.insert(blob.end(), c.begin(), c.end());
  }
  blob.insert(blob.end(), {'S', 'V', 'O', 'L', 99, 0, 0, 0, 1});
  FakeVisualHost reader;
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_TRUE(reader.Called("RestoreNvlPage 1"));
  EXPECT_TRUE(reader.Called("ReadGenreBlock RPG1 b"));
  EXPECT_TRUE(reader.Called("ReadGenreBlock PZL1 none"));
  std::vector<std::uint8_t> kept;
  EXPECT_FALSE(GetPendingGenreChunk(GenreChunkTagOf("RPG1"), &kept));  // no owner registered: dropped
  EXPECT_FALSE(GetPendingGenreChunk(GenreChunkTagOf("TAC1"), &kept));
  // Registered, but the genre plug-in is not loaded: the bytes are kept.
  ASSERT_TRUE(GetPendingGenreChunk(GenreChunkTagOf("CRD1"), &kept));
  EXPECT_EQ(kept, std::vector<std::uint8_t>{'c'});
  // The next save writes the kept bytes back in their place.
  const std::vector<std::uint8_t> next = VisualState::Serialize();
  const std::vector<std::string> tags = ChunkTags(next, kEmptyFront);
  EXPECT_EQ(tags, (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "CRD1", "RDS1"}));
}

// The payload of the first chunk with that tag, or "(none)".
std::string ChunkPayload(const std::vector<std::uint8_t>& blob, std::size_t at, const char* tag) {
  while (at + 8 <= blob.size()) {
    std::uint32_t length = 0;
    std::memcpy(&length, blob.data() + at + 4, 4);
    if (std::memcmp(blob.data() + at, tag, 4) == 0) {
      return std::string(reinterpret_cast<const char*>(blob.data() + at + 8), length);
    }
    at += 8 + length;
  }
  return "(none)";
}

// The genre chunks as the running program treats them: with the genre
// plug-in absent they are held and written back byte for byte.
TEST_F(VisualStateTest, GenreChunksWithoutThePluginAreWrittenBackUnchanged) {
  std::vector<std::uint8_t> front;
  {
    FakeVisualHost writer;
    front = VisualState::Serialize();
  }
  front.resize(kEmptyFront);
  const std::string crd("c\0\xff\x01rd", 6);
  std::vector<std::uint8_t> blob = front;
  for (auto c : {Chunk("CRD1", {crd.begin(), crd.end()}), Chunk("PHY1", {'p', 0}), Chunk("DGN1", {}),
                 Chunk("RPG1", {'r'})}) {
    blob.insert(blob.end(), c.begin(), c.end());
  }
  // A last chunk cut short is refused; what came before still loads.
  blob.insert(blob.end(), {'P', 'Z', 'L', '1', 50, 0, 0, 0, 1, 2});
  FakeVisualHost host;
  host.genre_defaults = true;
  ASSERT_TRUE(VisualState::Deserialize(blob));
  for (int round = 0; round < 2; ++round) {
    const std::vector<std::uint8_t> next = VisualState::Serialize();
    EXPECT_EQ(ChunkTags(next, kEmptyFront),
              (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "CRD1", "DGN1", "PHY1", "RDS1"}));
    EXPECT_EQ(ChunkPayload(next, kEmptyFront, "CRD1"), crd);
    EXPECT_EQ(ChunkPayload(next, kEmptyFront, "PHY1"), std::string("p\0", 2));
    EXPECT_EQ(ChunkPayload(next, kEmptyFront, "DGN1"), "");
    ASSERT_TRUE(VisualState::Deserialize(next));
  }
  // A save without them erases what was held.
  ASSERT_TRUE(VisualState::Deserialize(front));
  EXPECT_EQ(ChunkTags(VisualState::Serialize(), kEmptyFront),
            (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "RDS1"}));
}

// A free 2D game open while the save is made (a conversation between two
// runs) travels in G2R1, after GST1 and before the genre chunks; the load
// holds it until the stage script is run again.
TEST_F(VisualStateTest, AnOpenFreeGameTravelsInItsChunkAfterTheGameVariables) {
  Game2DHost& game = Game2DHost::Instance();
  ASSERT_TRUE(game.BeginMode(320, 180, 60, kGame2DFree));
  game.SetStageScript("walk");
  game.Objects().SetScore(12);
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    blob = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkTags(blob, kEmptyFront), (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "G2R1", "RDS1"}));
  game.End();
  {
    FakeVisualHost reader;
    reader.genre_defaults = true;
    ASSERT_TRUE(VisualState::Deserialize(blob));
  }
  EXPECT_TRUE(game.HasPendingResume());
  const std::string payload = ChunkPayload(blob, kEmptyFront, "G2R1");
  Game2DResumeState state;
  ASSERT_TRUE(DecodeGame2DResumeState(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), &state));
  EXPECT_EQ(state.mode, 4);
  EXPECT_EQ(state.stageScript, "walk");
  EXPECT_EQ(state.score, 12);
  game.ResetForLoad();
  EXPECT_FALSE(game.HasPendingResume());
}

// A G2R1 chunk that cannot be read is skipped with its log line: the rest
// of the save loads and no game waits to be built again.
std::vector<std::string>& ResumeChunkLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(VisualStateTest, ABrokenResumeChunkIsSkippedAndTheRestLoads) {
  std::vector<std::string>& lines = ResumeChunkLogLines();
  lines.clear();
  SetGame2DLogSink([](const char* line) { ResumeChunkLogLines().emplace_back(line); });
  GameState& state = GameState::Instance();
  state.Clear();
  state.SetInteger("coins", 3);
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.real_game_state = true;
    blob = VisualState::Serialize();
  }
  const std::vector<std::uint8_t> broken = Chunk("G2R1", {1, 0, 1, 200, 0, 0, 0});
  blob.insert(blob.end(), broken.begin(), broken.end());
  state.Clear();
  {
    FakeVisualHost reader;
    reader.real_game_state = true;
    reader.genre_defaults = true;
    ASSERT_TRUE(VisualState::Deserialize(blob));
  }
  EXPECT_EQ(state.GetInteger("coins", 0), 3);
  EXPECT_FALSE(Game2DHost::Instance().HasPendingResume());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[Game2D] 会話の間のセーブ: ブロック G2R1 を読めません（飛ばします）\n"),
            lines.end());
  ResetGame2DLogForTest();
}

// The game variables travel in the GST1 chunk: a load brings back every
// kind and drops what was there; a refused chunk, or none, empties them.
TEST_F(VisualStateTest, GameVariablesTravelInTheirChunk) {
  GameState& state = GameState::Instance();
  state.Clear();
  state.SetInteger("coins", 3);
  state.SetNumber("rate", 0.5);
  state.SetString("who", "Alice");
  const std::vector<std::uint8_t> payload = state.Save();
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.real_game_state = true;
    blob = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(blob, kEmptyFront, "GST1"), std::string(payload.begin(), payload.end()));
  std::vector<std::uint8_t> front = blob;
  front.resize(kEmptyFront);
  std::vector<std::uint8_t> refused = front;
  const std::vector<std::uint8_t> no_seed_flag = Chunk("GST1", {1, 0, 0, 0, 0, 0});
  refused.insert(refused.end(), no_seed_flag.begin(), no_seed_flag.end());

  FakeVisualHost reader;
  reader.real_game_state = true;
  state.Clear();
  state.SetInteger("stale", 1);
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_FALSE(state.Has("stale"));
  EXPECT_EQ(state.GetInteger("coins", 0), 3);
  EXPECT_EQ(state.GetText("rate", ""), "0.5");
  EXPECT_EQ(state.GetText("who", ""), "Alice");
  for (const std::vector<std::uint8_t>* without : {&refused, &front}) {
    state.SetInteger("coins", 3);
    ASSERT_TRUE(VisualState::Deserialize(*without));
    EXPECT_TRUE(state.Values().empty());
  }
}

// The boards and lists travel in the GRD1 chunk; a blob without it (as
// saved before boards were kept) loads with an empty store.
TEST_F(VisualStateTest, BoardsTravelInTheirChunk) {
  game2d::Game2DBoardStore& boards = game2d::Game2DBoardStore::Instance();
  boards.Reset();
  std::string error;
  ASSERT_TRUE(boards.CreateBoard("a", 1, 1, 7, &error));
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(boards.WriteBlock(&block));
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    blob = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(blob, kEmptyFront, "GRD1"), std::string(block.begin(), block.end()));
  std::vector<std::uint8_t> before = blob;
  before.resize(kEmptyFront);

  FakeVisualHost reader;
  reader.genre_defaults = true;
  boards.FindBoard("a")->Set(0, 0, 9);
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_EQ(boards.FindBoard("a")->Get(0, 0, 0), 7);
  ASSERT_TRUE(VisualState::Deserialize(before));
  EXPECT_EQ(boards.BoardCount(), 0u);
  boards.Reset();
}

TEST_F(VisualStateTest, AutoDelayStaysTheSameOverSavesAndLoads) {
  FakeVisualHost host;
  host.screen.auto_skip = {true, false, 3000, 20, true, 3};
  for (int round = 0; round < 3; ++round) {
    const std::vector<std::uint8_t> blob = VisualState::Serialize();
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_EQ(host.screen.auto_skip.auto_delay, 3000);
    EXPECT_EQ(host.screen.auto_skip.speed_level, 3);
  }
}

}  // namespace
namespace {

std::vector<std::string>& RpgChunkLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

}  // namespace

// The RPG game travels in the RPG1 chunk (the game's own block bytes): a
// load gives the same game back, a save without the chunk empties the one in
// memory, a chunk that does not read is logged and empties it, and an empty
// game writes no chunk.
TEST_F(VisualStateTest, TheRpgGameTravelsInItsChunk) {
  RpgChunkLogLines().clear();
  SetGame2DLogSink([](const char* line) { RpgChunkLogLines().emplace_back(line); });
  rpg::RpgState& game = rpg::RpgState::Instance();
  game.Clear();
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(game2d::WriteRpg1Block(&bytes));
  std::vector<std::uint8_t> front;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    front = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(front, kEmptyFront, "RPG1"), "(none)") << "an empty game writes no chunk";
  EXPECT_EQ(game2d::Rpg1BlockTag(), 0x31475052u);

  game.mapName = "town";
  game.gold = 150;
  game.actors.push_back(rpg::RpgActorState{});
  game.actors.back().id = "hero";
  game.party = {"hero"};
  game.MarkDone("town.chest");
  const rpg::RpgState saved = game;
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(rpg::RpgState::WriteBlock(game, &block));
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    blob = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(blob, kEmptyFront, "RPG1"), std::string(block.begin(), block.end()));

  FakeVisualHost reader;
  reader.genre_defaults = true;
  game.Clear();
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_TRUE(game == saved);
  EXPECT_EQ(RpgChunkLogLines().back(), "[Game2D] RPG の進み具合を読みました（マップ town・仲間 1 人）\n");
  ASSERT_TRUE(VisualState::Deserialize(front));
  EXPECT_TRUE(game.party.empty()) << "a save without the chunk empties the party";

  const std::string kBroken = "[Game2D] RPG の進み具合: ブロック RPG1 を読めません（空にします）: RPG1: ";
  const struct {
    const char* what;
    std::vector<std::uint8_t> body;
  } corruptions[] = {
      {"too small", {1}},
      {"version 0", {0, 0, 0, 0}},
      {"cut short", std::vector<std::uint8_t>(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2))},
  };
  for (const auto& c : corruptions) {
    game = saved;
    RpgChunkLogLines().clear();
    game2d::ReadRpg1Block(c.body.data(), c.body.size());
    EXPECT_TRUE(game.IsEmpty()) << c.what;
    ASSERT_EQ(RpgChunkLogLines().size(), 1u) << c.what;
    EXPECT_EQ(RpgChunkLogLines()[0].rfind(kBroken, 0), 0u) << RpgChunkLogLines()[0];
  }
  game.Clear();
  SetGame2DLogSink(nullptr);
  ResetGame2DLogForTest();
}

// The tactics battle of the 2D host travels in the TAC1 chunk, after RPG1:
// its body is the battle state's, a load reads it back with its line, and a
// save without the chunk empties the battle state.
TEST_F(VisualStateTest, TheTacticsBattleTravelsInItsChunk) {
  RpgChunkLogLines().clear();
  SetGame2DLogSink([](const char* line) { RpgChunkLogLines().emplace_back(line); });
  GenreHostSet genres;
  Game2DHost::Instance().AttachGenreHosts(&genres.rpg, &genres.tactics);
  tac::TacticsBattleState& battle = genres.tactics.BattleState();
  std::vector<std::uint8_t> front;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    front = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(front, kEmptyFront, "TAC1"), "(none)") << "no battle, no chunk";

  battle.battle = "b1";
  battle.turn = 2;
  battle.units.resize(3);
  rpg::RpgState::Instance().mapName = "town";
  std::vector<std::uint8_t> body;
  ASSERT_TRUE(tac::WriteTacticsStateBlock(battle, &body));
  std::vector<std::uint8_t> blob;
  {
    FakeVisualHost writer;
    writer.genre_defaults = true;
    blob = VisualState::Serialize();
  }
  EXPECT_EQ(ChunkPayload(blob, kEmptyFront, "TAC1"), std::string(body.begin(), body.end()));
  EXPECT_EQ(ChunkTags(blob, kEmptyFront), (std::vector<std::string>{"NVL1", "SCX1", "SVOL", "GST1", "RPG1", "TAC1",
                                                                     "RDS1"}));
  {
    FakeVisualHost reader;
    reader.genre_defaults = true;
    battle.Reset();
    ASSERT_TRUE(VisualState::Deserialize(blob));
    EXPECT_EQ(battle.battle, "b1");
    EXPECT_EQ(battle.units.size(), 3u);
    EXPECT_EQ(RpgChunkLogLines().back(), "[Game2D] 戦略の戦いの様子を読みました（戦い b1・ターン 2・ユニット 3）\n");
    ASSERT_TRUE(VisualState::Deserialize(front));
    EXPECT_TRUE(battle.battle.empty()) << "a save without the chunk empties the battle";
  }
  Game2DHost::Instance().AttachGenreHosts(nullptr, nullptr);
  rpg::RpgState::Instance().Clear();
  SetGame2DLogSink(nullptr);
  ResetGame2DLogForTest();
}

}  // namespace torvex::test
