// The 2D host's sprite drawing: 10,000 bullets a frame with sprites from
// three sheets, once through the host's draw path (each live slot's type,
// its sprite id resolved against its sheet into an instance, the layer by
// owner) and once as the same instances handed straight to the batch. The batch sorts and
// groups what it is given as the real one does on the CPU (no GPU work).
// "ratio" is the host's time over the straight time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/worlds/bullet_pool.h"
#include "runtime/render/sprite_batch_2d.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kFrames = 60;

// A batch whose frame is the CPU side of the real one: queued draws sorted
// by layer and cut into runs.
class BuilderBatch final : public vk2d::ISpriteBatch2D {
 public:
  vk2d::SpriteBatchBuilder2D builder;
  int next_texture = 1;
  bool IsReady() const override { return true; }
  bool SetTargetSize(int, int) override { return true; }
  int GetWidth() const override { return 1280; }
  int GetHeight() const override { return 720; }
  void SetMaxSprites(int) override {}
  bool SetScale(int) override { return true; }
  int GetScale() const override { return 1; }
  int GetOutputWidth() const override { return 1280; }
  int GetOutputHeight() const override { return 720; }
  int CreateTexture(const std::uint8_t*, int, int, bool) override { return next_texture++; }
  void DestroyTexture(int) override {}
  void DestroyAllTextures() override {}
  void Begin(std::uint32_t) override { builder.draws.clear(); }
  void SetView(const vk2d::SpriteView2D&) override {}
  bool Draw(int layer, int texture, std::uint8_t blend, const vk2d::SpriteInstance2D& instance) override {
    builder.draws.push_back({instance, texture, blend, static_cast<std::uint8_t>(layer)});
    return true;
  }
  void DrawMany(int layer, int texture, std::uint8_t blend, const vk2d::SpriteInstance2D* instances,
                int count) override {
    for (int i = 0; i < count; ++i) Draw(layer, texture, blend, instances[i]);
  }
  void End() override { builder.Build(); }
  int GetOutputTextureId() override { return 0; }
  std::uint32_t GetDeviceGeneration() const override { return 1; }
  vk2d::SpriteBatchStats2D GetStats() const override { return {}; }
};

void BM_HostDrawPathAgainstStraightToTheBatch(benchmark::State& state) {
  // Three 256 x 256 sheets of 64 frames each.
  torvex::testing::PicturePlatformStub platform;
  for (const char* name : {"a", "b", "c"}) {
    platform.pictures[std::string(name) + ".png"] = {256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 0xFF)};
    platform.files[std::string(name) + ".png.txt"] = "grid f 0 0 32 32 64 cols 8\n";
  }
  BuilderBatch batch;
  torvex::Game2DSheetList sheets;
  sheets.SetSources(&platform, nullptr);
  std::string error;
  for (const char* name : {"a", "b", "c"}) sheets.LoadAtlas(name, std::string(name) + ".png", "", &batch, &error);
  torvex::BulletPool2D pool(kSprites);
  for (int sheet = 0; sheet < 3; ++sheet) {
    for (int frame = 0; frame < 4; ++frame) {
      torvex::BulletType2D type;
      type.name = "t" + std::to_string(sheet * 4 + frame);
      type.picture = static_cast<std::uint32_t>(torvex::MakeFrameHandle(sheet, frame * 16));
      type.blend = frame % 2 == 0 ? 1 : 0;
      pool.DefineType(type);
    }
  }
  torvex::Pcg32 rng;
  for (int i = 0; i < kSprites; ++i) {
    torvex::BulletSpawn2D spawn;
    spawn.typeIndex = static_cast<std::int32_t>(rng.NextUniform() * 12.0f) % 12;
    spawn.x = rng.NextUniform() * 1280.0f;
    spawn.y = rng.NextUniform() * 720.0f;
    spawn.angle = rng.NextUniform() * 360.0f - 180.0f;
    spawn.owner = i % 5 == 0 ? 1 : 2;
    pool.Spawn(spawn);
  }
  // The straight form: the instances the host made, in its order.
  const torvex::DrawTools2D tools{&batch, &sheets, 0};
  batch.Begin(0);
  torvex::DrawBullets2D(tools, pool);
  const std::vector<vk2d::SpriteDraw2D> made = batch.builder.draws;
  if (made.size() != static_cast<std::size_t>(kSprites)) {
    state.SkipWithError("not every sprite was drawn");
    return;
  }
  double host_seconds = 0, straight_seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      batch.Begin(0);
      torvex::DrawBullets2D(tools, pool);
      batch.End();
    }
    host_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      batch.Begin(0);
      for (const vk2d::SpriteDraw2D& draw : made) batch.Draw(draw.layer, draw.textureId, draw.blend, draw.instance);
      batch.End();
    }
    straight_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(batch.builder.runs.size());
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["host_ms_per_frame"] = host_seconds / frames * 1e3;
  state.counters["straight_ms_per_frame"] = straight_seconds / frames * 1e3;
  state.counters["ratio"] = host_seconds / straight_seconds;
}
BENCHMARK(BM_HostDrawPathAgainstStraightToTheBatch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
