// The torvex program with the system script hooks installed.
#include "runtime/core/shell/engine_app.h"
#include "runtime/script/system_script_startup.h"

int main(int argc, char** argv) {
  torvex::InstallSystemScriptHooks(torvex::EngineApp::Instance().hooks());
  return torvex::RunTorvex(argc, argv);
}
