// Process entry of the torvex runtime.
#include <cstdio>
#include <exception>

#include "runtime/core/app/engine_app.h"
#include "runtime/script/system_script_startup.h"

int main(int argc, char** argv) {
  try {
    torvex::InstallSystemScriptHooks(torvex::EngineApp::Instance().hooks());
    return torvex::RunTorvex(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torvex: unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "torvex: unexpected failure\n");
  }
  return 1;
}
