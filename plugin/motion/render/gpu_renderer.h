// The GPU renderer: draws the meshes of one instance into an offscreen
// canvas on the host's GPU device (clipping masks, three blend modes) and
// leaves the finished canvas, straight alpha, in an output texture the host
// samples. No lock of its own: the manager calls it under its mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/embedded_spirv.h"
#include "plugin/include/velmotion.h"

namespace velmotion {

/// x and y in canvas pixels (origin top left, y downwards), then u and v.
struct GpuVertex {
  float x = 0.0f;
  float y = 0.0f;
  float u = 0.0f;
  float v = 0.0f;
};

/// One mesh to draw.
struct GpuDrawItem {
  const GpuVertex* vertices = nullptr;
  std::uint64_t vertexCount = 0;  ///< 1..65535 for a draw to happen
  const std::uint16_t* indices = nullptr;
  std::uint64_t indexCount = 0;  ///< triangle list, at least 3
  void* texture = nullptr;       ///< from CreateTexture; null draws nothing
  float mulColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};  ///< straight tint and opacity
  std::int32_t blend = 0;                        ///< 0 normal, 1 multiply, 2 add
  bool useMask = false;
  bool maskInverted = false;
};

class IMotionGpuRenderer {
 public:
  virtual ~IMotionGpuRenderer() = default;
  virtual bool IsReady() const = 0;
  virtual std::int32_t GetBackend() const = 0;
  /// An immutable RGBA texture (straight alpha); null on failure.
  virtual void* CreateTexture(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                              std::int32_t stride) = 0;
  virtual void ReleaseTexture(void* texture) = 0;
  /// A positive id, or 0; ids are never handed out twice.
  virtual std::int32_t CreateTarget(std::int32_t width, std::int32_t height) = 0;
  virtual void DestroyTarget(std::int32_t id) = 0;
  /// The output texture (a torvex::GpuTexture in the sampled state), or null.
  virtual void* GetTargetOutput(std::int32_t id) = 0;
  virtual bool GetTargetSize(std::int32_t id, std::int32_t* width, std::int32_t* height) = 0;
  virtual void BeginTarget(std::int32_t id) = 0;
  virtual void BeginMask() = 0;
  virtual void DrawMask(const GpuDrawItem& item) = 0;
  virtual void EndMask() = 0;
  virtual void DrawMesh(const GpuDrawItem& item) = 0;
  virtual void EndTarget() = 0;
};

/// A ready renderer for the record, or null (nothing reported).
std::unique_ptr<IMotionGpuRenderer> CreateGpuRenderer(const MotionGraphicsDesc& desc);

/// The renderer's entry points of render/velmotion.hlsl, compiled when the
/// library is built.
const torvex::EmbeddedSpirv* GetVelmotionSpirv(std::size_t* count);

}  // namespace velmotion
