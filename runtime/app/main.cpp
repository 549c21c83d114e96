// Process entry of the torvex runtime.
#include <cstdio>
#include <exception>

#include "runtime/core/shell/engine_app.h"
#include "runtime/app/main_hooks.h"
#include "runtime/api/host/api_host_state.h"
#include "platform/gpu.h"
#include "platform/heap.h"

int main(int argc, char** argv) {
  torvex::TuneHeapForLargeBlocks();
  torvex::LimitSoftwareRasterThreads();
  try {
    // The API host's areas live as long as the program runs.
    torvex::ApiHostState api_host;
    torvex::InstallSubsystemHooks(api_host);
    return torvex::RunTorvex(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torvex: unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "torvex: unexpected failure\n");
  }
  return 1;
}
