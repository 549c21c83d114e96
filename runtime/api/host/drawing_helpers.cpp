#include "runtime/api/host/drawing_helpers.h"

#include <cmath>
#include <utility>

#include "runtime/api/host/host_images.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {
namespace {

int g_texture_filter = 1;
float g_last_uv[4] = {0, 0, 0, 0};

}  // namespace

bool DrawSpriteSheetCell(const std::string& path, const SheetCell& cell) {
  if (cell.srcW < 1 || cell.srcH < 1 || cell.dstW < 1 || cell.dstH < 1) return false;
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(path, &resolved)) {
    ShowMissingResourceNotice(path);
    return false;
  }
  HostImage image;
  if (!LoadResolvedImage(resolved, &image) || image.width < 1 || image.height < 1) return false;
  std::int32_t texture = CreateHostTexture(image.pixels.data(), image.width, image.height, image.stride);
  if (texture == 0) return false;
  const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
  g_last_uv[0] = static_cast<float>(cell.srcX) / w;
  g_last_uv[1] = static_cast<float>(cell.srcY) / h;
  g_last_uv[2] = static_cast<float>(cell.srcW) / w;
  g_last_uv[3] = static_cast<float>(cell.srcH) / h;
  // The immediate sprite draw of the graphics manager draws nothing.
  ReleaseHostTexture(&texture);
  return true;
}

void GetLastSheetCellUv(float uv[4]) {
  for (int i = 0; i < 4; ++i) uv[i] = g_last_uv[i];
}

void SetTextureFilterMode(int mode) { g_texture_filter = mode == 0 || mode == 2 ? mode : 1; }
int GetTextureFilterMode() { return g_texture_filter; }

bool FindEasingCurve(std::string_view name, EasingCurve* curve) {
  static constexpr std::pair<std::string_view, EasingCurve> kNames[] = {
      {"linear", EasingCurve::kLinear},          {"easeInQuad", EasingCurve::kInQuad},
      {"easeOutQuad", EasingCurve::kOutQuad},    {"easeInOutQuad", EasingCurve::kInOutQuad},
      {"easeInCubic", EasingCurve::kInCubic},    {"easeOutCubic", EasingCurve::kOutCubic},
      {"easeInOutCubic", EasingCurve::kInOutCubic}, {"easeOutBounce", EasingCurve::kOutBounce},
      {"easeOutElastic", EasingCurve::kOutElastic}, {"easeOutBack", EasingCurve::kOutBack},
  };
  for (const auto& [n, c] : kNames) {
    if (n == name) {
      *curve = c;
      return true;
    }
  }
  return false;
}

float EvaluateEasing(EasingCurve curve, float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  switch (curve) {
    case EasingCurve::kLinear:
      return t;
    case EasingCurve::kInQuad:
      return t * t;
    case EasingCurve::kOutQuad:
      return t * (2.0f - t);
    case EasingCurve::kInOutQuad:
      return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    case EasingCurve::kInCubic:
      return t * t * t;
    case EasingCurve::kOutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case EasingCurve::kInOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float v = 2.0f * t - 2.0f;
      return (t - 1.0f) * v * v + 1.0f;
    }
    case EasingCurve::kOutBounce: {
      constexpr float k = 7.5625f;
      if (t < 0.36363637f) return k * t * t;
      if (t < 0.72727275f) {
        const float u = t - 0.54545456f;
        return k * u * u + 0.75f;
      }
      if (t < 0.90909094f) {
        const float u = t - 0.8181818f;
        return k * u * u + 0.9375f;
      }
      const float u = t - 0.95454544f;
      return k * u * u + 0.984375f;
    }
    case EasingCurve::kOutElastic:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return std::exp2f(-10.0f * t) * std::sin((t - 0.075f) * 6.283185f / 0.3f) + 1.0f;
    case EasingCurve::kOutBack: {
      const float u = t - 1.0f;
      return u * u * (2.70158f * u + 1.70158f) + 1.0f;
    }
  }
  return t;
}

}  // namespace torvex
