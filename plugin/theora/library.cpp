// Load and unload lines of the library, written to the debug output
// whatever the log level.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/debug_output.h"
#include "plugin/theora/core/library_log.h"

namespace {

__attribute__((constructor)) void OnLoad() {
  const auto runId = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  veltheora::CpuFeatures features;
  veltheora::DetectCpuFeatures(&features);
  torvex::DebugOut("veltheora DLL loaded. RunID=" + std::to_string(runId) + " SIMD=" +
                   veltheora::SimdName(features) + "\n");
}

__attribute__((destructor)) void OnUnload() { torvex::DebugOut("veltheora DLL unloaded.\n"); }

}  // namespace
