// Process entry of the torvex runtime: joins the subsystems to the start-up
// sequence, then runs it.
#include <cstdio>
#include <exception>

#include "runtime/core/app/engine_app.h"
#include "runtime/core/command_line.h"
#include "runtime/save/save_startup.h"
#include "runtime/script/system_script_startup.h"

namespace {

void InstallSubsystemHooks() {
  torvex::EngineHooks& hooks = torvex::EngineApp::Instance().hooks();
  hooks.smoke_test_systemdata = [](const torvex::CommandLineOptions& options) {
    return torvex::RunSystemSaveSmokeTestForStartup(options.systemsave_mode);
  };
  hooks.load_system_save = [] { return torvex::LoadSystemSaveForStartup(); };
  torvex::InstallSystemScriptHooks(hooks);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    InstallSubsystemHooks();
    return torvex::RunTorvex(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "torvex: unexpected failure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "torvex: unexpected failure\n");
  }
  return 1;
}
