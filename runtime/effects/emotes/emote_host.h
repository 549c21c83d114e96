// How the emote code reaches the rest of the engine: textures, sounds, the
// model libraries, the face window and the message text, through one host
// object that EmoteRegistry points to. EmoteHost gives the neutral answers
// (no models, no sound, no face window); EmoteEngineHost implements the
// engine side; the process-wide EmoteHostWin of the plug-in hosts
// (runtime/plugins/engine_emote_host.h) adds the texture and log operations.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/effects/emotes/emote_model.h"

namespace torvex::emote {

class EmoteHost {
 public:
  virtual ~EmoteHost() = default;
  /// A texture of the BGRA pixels; 0 when it cannot be made.
  virtual std::uint32_t CreateTextureFromBgra32(const std::uint8_t* pixels, int width, int height) = 0;
  /// A texture of a game image; 0 when missing or undecodable.
  virtual std::uint32_t LoadImageTexture(const std::string& path, int* width, int* height) = 0;
  virtual void ReleaseTexture(std::uint32_t id) = 0;
  virtual void Log(const std::string& line) = 0;

  virtual void PlaySe(const std::string& /*name*/) {}
  virtual bool LoadModel(bool /*isAnime*/, const std::string& /*model*/, const std::string& /*path*/) {
    return false;
  }
  /// The new instance's id; 0 or less when none was made.
  virtual std::int32_t CreateModelInstance(bool /*isAnime*/, const std::string& /*model*/) { return 0; }
  virtual void DestroyModelInstance(bool /*isAnime*/, std::int32_t /*id*/) {}
  virtual void PlayModelMotion(bool /*isAnime*/, std::int32_t /*id*/, const std::string& /*motion*/) {}
  /// (x, y) is the centre of the picture on the design screen.
  virtual void SetModelTransform(bool /*isAnime*/, std::int32_t /*id*/, float /*x*/, float /*y*/, float /*scale*/,
                                 float /*alpha*/, bool /*visible*/) {}
  virtual bool SetModelRenderLayer(bool /*isAnime*/, std::int32_t /*id*/, EmoteLayer /*layer*/) { return false; }
  virtual bool GetFaceWindowRect(int* /*x*/, int* /*y*/, int* /*w*/, int* /*h*/) { return false; }
  virtual bool GetAnchorRect(const std::string& /*name*/, int* /*x*/, int* /*y*/, int* /*w*/, int* /*h*/) {
    return false;
  }
  virtual bool IsTextComplete() { return false; }
};

/// The engine side: sound effects, model instances of both libraries, the
/// face window, anchor rectangles and text completion.
class EmoteEngineHost : public EmoteHost {
 public:
  void PlaySe(const std::string& name) override;
  bool LoadModel(bool isAnime, const std::string& model, const std::string& path) override;
  std::int32_t CreateModelInstance(bool isAnime, const std::string& model) override;
  void DestroyModelInstance(bool isAnime, std::int32_t id) override;
  void PlayModelMotion(bool isAnime, std::int32_t id, const std::string& motion) override;
  void SetModelTransform(bool isAnime, std::int32_t id, float x, float y, float scale, float alpha,
                         bool visible) override;
  bool SetModelRenderLayer(bool isAnime, std::int32_t id, EmoteLayer layer) override;
  bool GetFaceWindowRect(int* x, int* y, int* w, int* h) override;
  bool GetAnchorRect(const std::string& name, int* x, int* y, int* w, int* h) override;
  bool IsTextComplete() override;

 private:
  /// Motion-library instance -> half width and half height of its canvas;
  /// that library places an instance by its canvas's top-left corner.
  std::map<std::int32_t, std::pair<float, float>> m_motion_half_sizes;
};

/// The player's game-animation switch (on by default).
bool IsGameAnimEnabled();
/// The flash setting as 0..1.
float GetFlashStrength();

}  // namespace torvex::emote
