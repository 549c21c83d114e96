// A 2D platform for the host's tests that plays a list of frames and hands
// out batches that record what they are asked to draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::testing {

// A driver that plays a list of frames: each poll hands the next frame's
// input (or, past the list, ends the loop), after running that frame's
// action; the clock moves 1/64 s a poll (exact in binary).
class ScriptedDriver final : public IGame2DFrameDriver {
 public:
  // An empty action is allowed and skipped.
  struct Frame {
    Game2DRawInput input;
    std::function<void()> action;
  };
  std::vector<Frame> frames;
  std::size_t polls = 0;
  int presents = 0, begins = 0, ends = 0;
  // The start is not 0, so code that takes the clock's value for elapsed time shows up.
  double now = 10.0;
  double tick = 1.0 / 64.0;
  std::uint32_t generation = 0;
  // The platform's view of the driver it made last: its poll count outlives
  // it, and the pointer to it does not.
  ScriptedDriver** registered = nullptr;
  std::size_t* polls_at_end = nullptr;

  // The poll count is handed over here because the driver is about to go. The platform's pointer
  // is cleared only while it still names this driver: if a newer one was made first, the pointer
  // is already that one's and must stay.
  ~ScriptedDriver() override {
    if (polls_at_end != nullptr) *polls_at_end = polls;
    if (registered != nullptr && *registered == this) *registered = nullptr;
  }

  void BeginRun() override { ++begins; }
  bool PollInput(Game2DRawInput& input) override {
    // The clock moves before the check for the end, so the poll that ends the loop takes time too.
    // With two frames the third poll returns false, now has gone from 10.0 to 10.046875, and polls
    // stays at 2.
    now += tick;
    if (polls >= frames.size()) return false;
    // This is a reference into frames, so an action must not add or remove frames while it runs.
    // It may change its own frame's input, which is copied only afterwards.
    Frame& frame = frames[polls++];
    if (frame.action) frame.action();
    input = frame.input;
    return true;
  }
  void PresentFrame() override { ++presents; }
  void EndRun() override { ++ends; }
  // This driver never asks to quit; a run ends on its side when PollInput returns false.
  bool QuitRequested() override { return false; }
  // Reading the clock does not move it, so all reads between two polls agree.
  double NowSeconds() override { return now; }
  std::uint32_t DisplayGeneration() override { return generation; }
};

// A batch that draws nothing; `ready` tells whether its device lives.
class ScriptedBatch final : public vk2d::ISpriteBatch2D {
 public:
  bool ready = true;
  int width = 0, height = 0, textures_dropped = 0;
  std::uint32_t generation = 1;
  bool IsReady() const override { return ready; }
  // Only the size is noted. With the scale fixed at 1, the output size below is the same as the
  // target size.
  bool SetTargetSize(int w, int h) override {
    width = w;
    height = h;
    return true;
  }
  int GetWidth() const override { return width; }
  int GetHeight() const override { return height; }
  void SetMaxSprites(int) override {}
  bool SetScale(int) override { return true; }
  int GetScale() const override { return 1; }
  int GetOutputWidth() const override { return width; }
  int GetOutputHeight() const override { return height; }
  // Ids count up from 100 and are never reused, so an id in the records means one texture. The
  // pixels are not kept. The events list holds creations and destructions together, which lets a
  // test check their order.
  int CreateTexture(const std::uint8_t*, int w, int h, bool point) override {
    created.push_back({next_texture, w, h, point});
    events.push_back("create " + std::to_string(next_texture));
    return next_texture++;
  }
  // The entry in created stays, so that list tells what was ever made and not what still exists.
  void DestroyTexture(int id) override { events.push_back("destroy " + std::to_string(id)); }
  struct Made {
    int id, width, height;
    bool point;
  };
  std::vector<Made> created;
  std::vector<std::string> events;
  int next_texture = 100;
  // Adds to the counter only; events gets no line for it.
  void DestroyAllTextures() override { ++textures_dropped; }
  void Begin(std::uint32_t) override {}
  void SetView(const vk2d::SpriteView2D&) override {}
  struct Drawn {
    int layer, texture;
    std::uint8_t blend;
    vk2d::SpriteInstance2D instance;
  };
  std::vector<Drawn> drawn;
  // The instance is copied, so the record stays true if the caller reuses its own.
  bool Draw(int layer, int texture, std::uint8_t blend, const vk2d::SpriteInstance2D& instance) override {
    drawn.push_back({layer, texture, blend, instance});
    return true;
  }
  // Sprites sent this way leave no entry in drawn.
  void DrawMany(int, int, std::uint8_t, const vk2d::SpriteInstance2D*, int) override {}
  void End() override {}
  int GetOutputTextureId() override { return output; }
  // Left at 0, this id makes ScriptedPlatform::AttachLayer answer false; a test that wants a layer
  // attached sets another value.
  int output = 0;
  std::uint32_t GetDeviceGeneration() const override { return generation; }
  vk2d::SpriteBatchStats2D GetStats() const override { return {}; }
};

class ScriptedPlatform : public PicturePlatformStub {
 public:
  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override {
    // Stands for a platform that cannot make a batch.
    if (!make_batches) return nullptr;
    auto batch = std::make_unique<ScriptedBatch>();
    batch->ready = next_batch_ready;
    // The raw pointer stays usable after the caller takes ownership, provided the batch comes back
    // through DestroySpriteBatch, which keeps it alive.
    batches.push_back(batch.get());
    return batch;
  }
  void DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D> batch) override {
    // The cast relies on the batch having come from CreateSpriteBatch, which makes no other type.
    released.push_back(static_cast<ScriptedBatch*>(batch.get()));
    kept.push_back(std::move(batch));  // kept so that a test can still look at it
  }
  std::vector<std::unique_ptr<vk2d::ISpriteBatch2D>> kept;
  bool make_batches = true, next_batch_ready = true;
  std::vector<ScriptedBatch*> batches, released;
  // Pictures by name (width, height); every read is noted.
  bool LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override {
    // Noted before the lookup, so failed reads are in the list as well. ReadTextFile does the
    // same.
    reads.push_back("image " + name);
    const auto it = images.find(name);
    if (it == images.end()) return false;
    *width = it->second.first;
    *height = it->second.second;
    // Four bytes a pixel, all 0xFF: opaque white. A picture of 2 by 3 gives 24 bytes.
    pixels->assign(static_cast<std::size_t>(*width * *height * 4), 0xFF);
    return true;
  }
  bool ReadTextFile(const std::string& name, std::string* text) override {
    reads.push_back("file " + name);
    const auto it = files.find(name);
    if (it == files.end()) return false;
    *text = it->second;
    return true;
  }
  std::map<std::string, std::pair<int, int>> images;
  std::vector<std::string> reads;
  bool RasterizeText(const std::string& text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                     std::int32_t* width, std::int32_t* height) override {
    ++rasterised;
    // Without a callback no text can be drawn, though the attempt has been counted. A callback
    // that returns true must have set both sizes, since the buffer is sized from them.
    if (!rasterize || !rasterize(text, size, width, height)) return false;
    pixels->assign(static_cast<std::size_t>(*width * *height * 4), 0xFF);
    return true;
  }
  std::function<bool(const std::string&, std::int32_t, std::int32_t*, std::int32_t*)> rasterize;
  int rasterised = 0;
  bool AttachLayer(std::int32_t layer, std::int32_t texture, std::int32_t, std::int32_t) override {
    // The attempt is noted even when texture 0 makes it fail. Detaching goes to a list of its own,
    // so the order between the two is not recorded.
    layers.push_back("attach " + std::to_string(layer) + " " + std::to_string(texture));
    return texture != 0;
  }
  void DetachLayer(std::int32_t layer) override { detached.push_back(layer); }
  void RefreshLayer(std::int32_t layer) override { layers.push_back("refresh " + std::to_string(layer)); }
  std::vector<std::string> layers;
  void SystemUiOff() override { ui.push_back("off"); }
  void SystemUiOn() override { ui.push_back("on"); }
  std::int32_t ShowScreen(const std::string& name) override { return show_screen ? show_screen(name) : 0; }
  std::function<std::int32_t(const std::string&)> show_screen;
  std::vector<int> detached;
  std::vector<std::string> ui;
  std::unique_ptr<IGame2DFrameDriver> CreateFrameDriver() override {
    ++created;
    auto driver = std::make_unique<ScriptedDriver>();
    // The driver gets a copy: later changes to next_frames reach only the next driver made.
    driver->frames = next_frames;
    driver->tick = next_tick;
    // The driver's destructor writes through both pointers, so the platform must outlive it.
    // last_polls is set only when a driver is destroyed; until then the count is read through
    // last.
    driver->registered = &last;
    driver->polls_at_end = &last_polls;
    last = driver.get();
    return driver;
  }
  std::vector<ScriptedDriver::Frame> next_frames;
  double next_tick = 1.0 / 64.0;
  ScriptedDriver* last = nullptr;
  std::size_t last_polls = 0;
  int created = 0;
};

}  // namespace torvex::testing
