// The Game2D method of the debug overlay, as a row of the 2D script
// methods' registry.
#include <span>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/host_method_args.h"
#include "runtime/game2d/tools/debug_overlay.h"

namespace torvex {
namespace {

// Game2D.watch(names): the overlay's watch list; 1.
bool Game2DWatchMethod(const std::string& /*fullName*/, const std::vector<Game2DScriptBinding::Value>& args,
                       Game2DScriptBinding::Value& out) {
  Game2DHost::Instance().DebugOverlay().SetWatchList(HostArgText(args, 0, ""));
  return out.SetNumber(1);
}

constexpr Game2DMethodRow kGame2DDebugRows[] = {{"watch", &Game2DWatchMethod}};

}  // namespace

std::span<const Game2DMethodRow> Game2DDebugRows() { return kGame2DDebugRows; }

}  // namespace torvex
