// Stand-in for the Direct3D 12 output of the player: a context that cannot
// be created and a presenter that draws nothing, until the real presenter
// over the Vulkan layer replaces their bodies.
#pragma once

namespace veltheora {

class DibSurface;

class Dx12Context final {
 public:
  bool Create(void* /*window*/, int /*width*/, int /*height*/) { return false; }
  bool BeginFrame() { return false; }
  bool EndFrame() { return true; }
  void Present() {}
  bool Resize(int /*width*/, int /*height*/) { return false; }
  void Destroy() {}
};

class Dx12Presenter final {
 public:
  bool Create() { return false; }
  bool EnsureTextureFrom(const DibSurface* /*surface*/) { return false; }
  bool TryEnsureTextureWithRecovery(const DibSurface* /*surface*/) { return false; }
  void SetScaleMode(int mode) { scaleMode_ = mode; }
  void Draw(int /*width*/, int /*height*/) {}
  void Destroy() {}

 private:
  int scaleMode_ = 1;
};

}  // namespace veltheora
