// The torvex program with the system script hooks installed.
#include "runtime/api/host/api_host_state.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/script/system_script_startup.h"

int main(int argc, char** argv) {
  torvex::ApiHostState api_host;
  torvex::InstallApiHostState(&api_host);
  torvex::InstallSystemScriptHooks(torvex::EngineApp::Instance().hooks());
  return torvex::RunTorvex(argc, argv);
}
