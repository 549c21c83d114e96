// The start the 3D renderer's benchmarks share: the event pump, an
// offscreen 1280x720 render core and the renderer with a target of the
// given size on the first Vulkan device. Says why on stderr when it fails.
#pragma once

#include <cstdio>
#include <string>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/dx12_renderer3d.h"

namespace torvex_bench {

inline bool StartRenderer3D(torvex::RenderCore* core, vk3d::Dx12Renderer3D* renderer, int width, int height) {
  std::string error;
  if (!torvex::InitPump(nullptr, nullptr, &error)) {
    std::fprintf(stderr, "no event pump: %s\n", error.c_str());
    return false;
  }
  if (!core->InitializeOffscreen(1280, 720) || !renderer->Initialize(core) || !renderer->CreateTarget(width, height)) {
    std::fprintf(stderr, "no 3D renderer on this machine\n");
    return false;
  }
  return true;
}

}  // namespace torvex_bench
