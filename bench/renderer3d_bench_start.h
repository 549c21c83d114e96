// The start the 3D renderer's benchmarks share: the event pump, an
// offscreen 1280x720 render core and the renderer with a target of the
// given size on the first Vulkan device. Says why on stderr when it fails.
// Without a display the pump starts offscreen, as the tests run it, unless
// the caller chose a platform.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pump.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/gpu_renderer3d.h"

namespace torvex_bench {

inline bool StartRenderer3D(torvex::RenderCore* core, vk3d::Dx12Renderer3D* renderer, int width, int height) {
  const auto unset = [](const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr || *value == '\0';
  };
  if (unset("DISPLAY") && unset("WAYLAND_DISPLAY") && unset("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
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
