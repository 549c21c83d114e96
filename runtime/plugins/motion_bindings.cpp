#include "runtime/plugins/motion_bindings.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/debug_output.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

std::optional<MotionRenderOptions>& Options() {
  static std::optional<MotionRenderOptions> options;
  return options;
}

// Set, 1 to 7 characters and not starting with "0".
bool SwitchSet(const char* value) {
  if (value == nullptr) return false;
  const std::size_t length = std::strlen(value);
  return length >= 1 && length <= 7 && value[0] != '0';
}

}  // namespace

MotionLibraryExports& MotionExports() {
  static MotionLibraryExports exports;
  return exports;
}

MotionLibraryExports& AnimeExports() {
  static MotionLibraryExports exports;
  return exports;
}

std::map<int, int>& MotionInstanceLayers() {
  static std::map<int, int> layers;
  return layers;
}

std::map<int, int>& AnimeInstanceLayers() {
  static std::map<int, int> layers;
  return layers;
}

const MotionRenderOptions& GetMotionRenderOptions() {
  if (!Options()) {
    MotionRenderOptions options;
    const char* value = std::getenv("TORVEX_MOTION_SOFTWARE");
    if (IsDistributionBuild()) {
      static bool said = false;
      if (value != nullptr && !said) {
        said = true;
        DebugOut(std::string("[WorkKey] 配布物のため ") + "環境変数 TORVEX_MOTION_SOFTWARE（動く絵をソフトで描く）" +
                 " を無視します\n");
      }
    } else {
      options.software = SwitchSet(value);
    }
    Options() = options;
  }
  return *Options();
}

void ResetMotionRenderOptions() { Options().reset(); }

void ShutdownMotionLibrary(MotionLibraryExports& exports, std::map<int, int>& instances) {
  if (exports.bound && exports.Shutdown != nullptr) exports.Shutdown();
  instances.clear();
  ResetMotionRenderOptions();
  // A library that was looked for is not looked for again after shut-down.
  const bool tried = exports.bindTried;
  exports = MotionLibraryExports{};
  exports.bindTried = tried;
}

}  // namespace torvex
