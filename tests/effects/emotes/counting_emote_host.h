// An emote host that counts what the emote engine asks of it: texture
// loads, creations and releases (with the set of live ids), log lines,
// sounds and model calls. Images whose name starts with "missing" do not
// load.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "runtime/effects/emotes/emote_host.h"
#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

class CountingEmoteHost final : public EmoteHost {
 public:
  std::uint32_t CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) override {
    if (pixels == nullptr || width <= 0 || height <= 0) return 0;
    ++creates;
    live.insert(++next_id);
    return next_id;
  }
  std::uint32_t LoadImageTexture(const std::string& path, int* width, int* height) override {
    loads.push_back(path);
    if (path.rfind("missing", 0) == 0) return 0;
    *width = 40;
    *height = 20;
    live.insert(++next_id);
    return next_id;
  }
  void ReleaseTexture(std::uint32_t id) override {
    live.erase(id);
    released.push_back(id);
  }
  void Log(const std::string& line) override { logs.push_back(line); }
  void PlaySe(const std::string& name) override { sounds.push_back(name); }
  bool LoadModel(bool, const std::string& model, const std::string&) override {
    ++model_loads;
    return model.rfind("good", 0) == 0;
  }
  std::int32_t CreateModelInstance(bool, const std::string&) override { return ++next_model; }
  void DestroyModelInstance(bool, std::int32_t id) override { destroyed_models.push_back(id); }
  void SetModelTransform(bool, std::int32_t id, float x, float y, float scale, float alpha, bool visible) override {
    transforms.push_back({id, x, y, scale, alpha, visible});
  }

  struct Transform {
    std::int32_t id;
    float x, y, scale, alpha;
    bool visible;
  };

  std::uint32_t next_id = 100;
  std::int32_t next_model = 0;
  int creates = 0;
  int model_loads = 0;
  std::set<std::uint32_t> live;
  std::vector<std::string> loads, logs, sounds;
  std::vector<std::uint32_t> released;
  std::vector<std::int32_t> destroyed_models;
  std::vector<Transform> transforms;
};

/// Empties the process-wide emote stores and attaches `host`.
inline void ResetEmoteStores(EmoteHost* host) {
  EmoteRegistry& registry = EmoteRegistry::Instance();
  registry.host = nullptr;
  registry.Clear();
  registry.textureCache.clear();
  registry.modelCache.clear();
  registry.idCounter = 0;
  registry.host = host;
  EmoteDefStore::Instance().defs.clear();
  EmoteDefStore::Instance().anchorRects.clear();
  CharaRectTable::Instance().BeginFrame();
  for (CharaRect& slot : CharaRectTable::Instance().slots) slot = CharaRect{};
}

}  // namespace torvex::emote
