// The eight particle slots: selection by number or name, definition files
// (found under particle/, parsed once, bad ones refused), play, colour,
// fade-out, holding under the title and the texture upload of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/debug_output.h"
#include "render/recording_frame_target.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

namespace fs = std::filesystem;

class ParticleSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("torvex_particles_" + std::to_string(::getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir / "particle");
    for (const auto& entry : fs::directory_iterator(fs::path(TORVEX_TEST_DATA_DIR) / "particles")) {
      fs::copy_file(entry.path(), m_dir / "particle" / entry.path().filename());
    }
    StorageResolver::SetExeDirectoryForTesting(m_dir.string());
    StorageResolver::Instance().Reset();
    SetComposedFrameTargetForTest(&m_target);
    ResetParticlesForTest();
    SetParticleHooks({[this] { ++m_recomposes; }, nullptr});
  }
  void TearDown() override {
    ResetParticlesForTest();
    SetParticleHooks({});
    SetComposedFrameTargetForTest(nullptr);
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    fs::remove_all(m_dir);
  }
  void WriteFile(const std::string& relative, const std::string& text) {
    std::ofstream(m_dir / relative, std::ios::binary) << text;
  }

  fs::path m_dir;
  RecordingFrameTarget m_target;
  int m_recomposes = 0;
};

TEST_F(ParticleSlots, SlotSpecs) {
  struct Case {
    const char* spec;
    int mode;
    int slot;
  } cases[] = {
      {"3", 1, 3},   {" 7\t", 1, 7}, {"8", 1, -1},       {"003", 1, -1}, {"", 1, 0},
      {"a b", 1, -1}, {"x.y", 1, -1}, {"Snow-1", 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PickParticleSlot(c.spec, c.mode), c.slot) << c.spec;
  EXPECT_EQ(PickParticleSlot(std::string(33, 'a'), 1), -1);
  // A new name takes the first free slot; any letter case finds it again.
  EXPECT_EQ(PickParticleSlot("Snow-1", 1), 1);
  EXPECT_EQ(PickParticleSlot("snow-1", 0), 1);
  EXPECT_EQ(PickParticleSlot("petals", 1), 2);
  for (int i = 3; i <= 7; ++i) EXPECT_EQ(PickParticleSlot("n" + std::to_string(i), 1), i);
  EXPECT_EQ(PickParticleSlot("one-more", 1), -1);
  // Stopping a named idle slot frees its name.
  StopParticleSlot(PickParticleSlot("snow-1", 0), 0);
  EXPECT_EQ(PickParticleSlot("snow-1", 0), -1);
  EXPECT_EQ(PickParticleSlot("one-more", 1), 1);
}

TEST_F(ParticleSlots, ColourClampsAndFadeKeepsTheFirstTiming) {
  SetParticleColor(300, -5, 128, -1);
  const ParticleEmitter& e = GetParticleSlot(0).emitter;
  EXPECT_EQ(e.r, 255);
  EXPECT_EQ(e.g, 0);
  EXPECT_EQ(e.b, 128);
  EXPECT_EQ(e.a, 0);
  EXPECT_TRUE(e.colorOverride);

  StartWeatherParticles(0, 20);
  FadeOutParticles(500);
  TickParticles(100);
  FadeOutParticles(500);
  EXPECT_EQ(e.fadeLength, 500);
  EXPECT_EQ(e.fadeElapsed, 100);
  TickParticles(100);
  EXPECT_FLOAT_EQ(e.fadeFactor, 0.6f);
  for (int i = 0; i < 3; ++i) TickParticles(100);
  EXPECT_FALSE(IsAnyParticleActive());
  // Fade 0 stops at once.
  StartWeatherParticles(1, 20);
  FadeOutParticles(0);
  EXPECT_FALSE(IsAnyParticleActive());
}

TEST_F(ParticleSlots, LoadsDefinitionsOnceAndPlaysThem) {
  EXPECT_FALSE(ParticlePlay(-1));  // nothing loaded
  // "rain_def" is found as particle/rain_def.json.
  ASSERT_TRUE(ParticleLoad("rain_def"));
  EXPECT_EQ(GetParticleLoadedName(), "Rainy");
  // Later loads use the parsed copy, even after the file changed.
  WriteFile("particle/rain_def.json", "not json");
  ASSERT_TRUE(ParticleLoad("rain_def"));
  ASSERT_TRUE(ParticlePlay(0));
  const ParticleSlot& slot = GetParticleSlot(0);
  EXPECT_TRUE(slot.active);
  EXPECT_EQ(slot.emitter.particles.size(), 30u);
  EXPECT_EQ(slot.emitter.preset, 1);
  EXPECT_EQ(slot.layer, 1);
  EXPECT_EQ(slot.blend, 1);
  EXPECT_EQ(GetParticleLayerName(), "aboveBackground");
  EXPECT_NE(slot.textureId, 0);
  EXPECT_GT(m_recomposes, 0);
  ASSERT_TRUE(ParticlePlay(12));
  EXPECT_EQ(slot.emitter.particles.size(), 12u);

  // A definition without a layer plays on the layer the script chose.
  ASSERT_TRUE(SetParticleLayer("CG"));
  EXPECT_FALSE(SetParticleLayer("middle"));
  ASSERT_TRUE(ParticlePlayAsset("empty", -1));
  EXPECT_EQ(slot.layer, 4);
  EXPECT_EQ(slot.emitter.particles.size(), 100u);
  EXPECT_EQ(GetParticleLoadedName(), "empty");
  // A byte-order mark changes nothing.
  ASSERT_TRUE(ParticleLoad("bom_sakura.json"));
  EXPECT_EQ(slot.loaded.preset, 2);
  EXPECT_EQ(slot.loaded.minSize, 10);
  // A name with a full stop is never given a .json suffix.
  WriteFile("particle/alt.x.json", "{}");
  EXPECT_FALSE(ParticleLoad("alt.x"));
  EXPECT_TRUE(ParticleLoad("alt.x.json"));
}

TEST_F(ParticleSlots, BadFilesFailAndLeaveTheSlotAsItWas) {
  ASSERT_TRUE(ParticleLoad("rain_def"));
  struct Case {
    const char* asset;
    const char* message;
  } cases[] = {
      {"not_json", "[Particle] not_json: particle json is not valid JSON: "},
      {"trailing", "[Particle] trailing: particle json is not valid JSON: 位置 13: 末尾に余分な文字がある\n"},
      {"array_root", "[Particle] array_root: particle json is not valid JSON: \n"},
      {"bad_layer", "[Particle] bad_layer: unknown layer in particle.json: middle\n"},
      {"bad_blend", "[Particle] bad_blend: unknown blend in particle.json: multiply\n"},
  };
  for (const Case& c : cases) {
    DebugCapture capture;
    EXPECT_FALSE(ParticleLoad(c.asset)) << c.asset;
    EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    EXPECT_EQ(GetParticleLoadedName(), "Rainy") << c.asset;
    EXPECT_EQ(GetParticleSlot(0).loaded.preset, 1) << c.asset;
  }
  EXPECT_FALSE(ParticleLoad("missing"));
  EXPECT_FALSE(ParticleLoad("  "));
}

TEST_F(ParticleSlots, ADefinitionOfMillionsOfValuesIsRefused) {
  // Just under the definition file-size limit, one small number after another:
  // refused by the reader's value limit before it builds them all.
  std::string text = "{\"a\":[0";
  text.reserve(16u * 1024u * 1024u);
  while (text.size() < 16u * 1024u * 1024u - 8u) text += ",0";
  text += "]}";
  WriteFile("particle/many.json", text);
  DebugCapture capture;
  EXPECT_FALSE(ParticleLoad("many"));
  // The object and the array are the first two values, so the element that
  // goes past the limit is number kMaxValues - 2 (from 0), at 6 + 2 * that.
  EXPECT_TRUE(capture.Contains("[Particle] many: particle json is not valid JSON: 位置 2097154: 値が多すぎる"))
      << capture.Text();
  EXPECT_FALSE(GetParticleSlot(0).isLoaded);
}

TEST_F(ParticleSlots, HeldSlotsNeitherMoveNorAppear) {
  StartWeatherParticles(0, 10);
  TickParticles(16);
  const std::vector<ParticleState> before = GetParticleSlot(0).emitter.particles;
  HoldParticlesForTitle();
  for (int i = 0; i < 10; ++i) TickParticles(16);
  FadeOutParticles(500);
  StopNonHeldParticles();
  const ParticleSlot& slot = GetParticleSlot(0);
  ASSERT_TRUE(slot.active);
  EXPECT_FALSE(slot.emitter.fading);
  ASSERT_EQ(slot.emitter.particles.size(), before.size());
  EXPECT_EQ(slot.emitter.particles[0].y, before[0].y);
  ResumeHeldParticles();
  TickParticles(16);
  EXPECT_NE(slot.emitter.particles[0].y, before[0].y);
}

// A hit stop holds the particles still with the rest of the picture, their
// fade-out included; they move on once it is over.
TEST_F(ParticleSlots, AHitStopHoldsTheParticlesStill) {
  battle::ResetHitStopForTesting();
  StartWeatherParticles(0, 10);
  TickParticles(16);
  FadeOutParticles(200);
  const ParticleSlot& slot = GetParticleSlot(0);
  const std::vector<ParticleState> before = slot.emitter.particles;
  battle::HitStop(2000, nullptr);
  ASSERT_TRUE(battle::IsHitStopFrozen());
  for (int i = 0; i < 20; ++i) TickParticles(16);
  ASSERT_TRUE(slot.active) << "the fade-out waits for the freeze";
  ASSERT_EQ(slot.emitter.particles.size(), before.size());
  EXPECT_EQ(slot.emitter.particles[0].x, before[0].x);
  EXPECT_EQ(slot.emitter.particles[0].y, before[0].y);
  EXPECT_EQ(slot.emitter.fadeElapsed, 0.0f);
  battle::EndHitStopNow();
  TickParticles(16);
  EXPECT_NE(slot.emitter.particles[0].y, before[0].y);
  EXPECT_GT(slot.emitter.fadeElapsed, 0.0f);
  battle::ResetHitStopForTesting();
}

TEST_F(ParticleSlots, HugeParticlesKeepFramesWithinTheBudget) {
  // Every value is within its clamps, yet each petal would cover the whole
  // canvas many times over: frames go on, drawing what the budget allows,
  // and say so once per play.
  WriteFile("particle/heavy.json",
            R"({"preset":"sakura","count":500,"size":[256,256],"scaleOverLife":[20,20],"alphaOverLife":[1,1]})");
  DebugCapture capture;
  ASSERT_TRUE(ParticlePlayAsset("heavy", -1));
  for (int i = 0; i < 3; ++i) TickParticles(16);
  const ParticleSlot& slot = GetParticleSlot(0);
  EXPECT_EQ(slot.emitter.particles.size(), 500u);
  const std::string text = capture.Text();
  const std::string line = "[粒] 描き込みが 1 回の上限 921600 画素を超えた（番号=0 定義=heavy 描かない粒=";
  const std::size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
  // Something is drawn all the same.
  EXPECT_TRUE(std::any_of(slot.canvas.pixels.begin(), slot.canvas.pixels.end(), [](std::uint8_t b) { return b != 0; }));
  // A new play reports again.
  capture.Clear();
  ASSERT_TRUE(ParticlePlay(-1));
  EXPECT_TRUE(capture.Contains(line));
}

TEST_F(ParticleSlots, FramesRewriteOneTexture) {
  StartWeatherParticles(0, 50);
  const int texture = GetParticleSlot(0).textureId;
  ASSERT_NE(texture, 0);
  const int updates = m_target.updates;
  EXPECT_FALSE(RenderParticleSlot(0));
  EXPECT_EQ(m_target.updates, updates + 1);
  EXPECT_EQ(GetParticleSlot(0).textureId, texture);
  // A busy upload slot skips the frame without a new texture.
  m_target.busyUploads = 1;
  EXPECT_FALSE(RenderParticleSlot(0));
  EXPECT_EQ(GetParticleSlot(0).textureId, texture);
  // After a device loss the next render creates a fresh one.
  ForgetParticleTextures();
  EXPECT_TRUE(RenderParticleSlot(0));
  StopAllParticles();
  EXPECT_EQ(GetParticleSlot(0).textureId, 0);
}

}  // namespace
}  // namespace torvex::testing
