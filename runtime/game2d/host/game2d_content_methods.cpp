// The Game2D methods that hand the action modes their content: enemy
// tables, spawn schedules, movement programs and maps. A failure is logged
// with the method's name and answers 0; a method called in a mode it does
// not serve says so once per program run and answers 0.
#include <set>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_method_rows.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/host/host_method_args.h"

namespace torvex {
namespace {

using ContentValue = Game2DScriptBinding::Value;

// Logs once per method that it does not serve this mode; answers 0.
bool ContentWrongMode(const std::string& method, const char* hint, ContentValue& out) {
  static std::set<std::string> warned;
  if (warned.insert(method).second) Game2DLog(method + ": この 2D のモードでは使えません（" + hint + "）");
  out = ContentValue::Number(0);
  return true;
}

// The count, or 0 with the error logged.
bool ContentCount(const std::string& method, std::int32_t count, const std::string& error, ContentValue& out) {
  if (count < 0 || !error.empty()) Game2DLog(method + ": " + error);
  out = ContentValue::Number(count < 0 ? 0 : count);
  return true;
}

bool Game2DDefineEnemiesFromTableMethod(const std::string& /*fullName*/, const std::vector<ContentValue>& args, ContentValue& out) {
  std::string error;
  const std::int32_t count = Game2DHost::Instance().DefineEnemiesFromTable(HostArgText(args, 0), &error);
  return ContentCount("Game2D.defineEnemiesFromTable", count, count < 0 ? error : std::string(), out);
}

bool Game2DLoadTimelineMethod(const std::string& fullName, const std::vector<ContentValue>& args, ContentValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  if (host.Mode() == kGame2DPlatform) return Game2DScriptBinding::ModeGuard(fullName, false, out, false);
  std::string error;
  const std::int32_t count = host.LoadTimeline(HostArgText(args, 0), &error);
  return ContentCount("Game2D.loadTimeline", count, count < 0 ? error : std::string(), out);
}

bool Game2DLoadMovesMethod(const std::string& /*fullName*/, const std::vector<ContentValue>& args, ContentValue& out) {
  std::string error;
  const std::int32_t count = Game2DHost::Instance().LoadMoves(HostArgText(args, 0), &error);
  return ContentCount("Game2D.loadMoves", count, error, out);
}

bool Game2DLoadMapMethod(const std::string& /*fullName*/, const std::vector<ContentValue>& args, ContentValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  const Game2DModeKind mode = host.Mode();
  if (host.IsActive() && mode != kGame2DPlatform && mode != kGame2DRpg && mode != kGame2DTactics) {
    return ContentWrongMode("Game2D.loadMap", "アクション・RPG・戦略のモードの関数", out);
  }
  std::string error;
  const bool loaded = host.LoadMap(HostArgText(args, 0), HostArgText(args, 1), &error);
  if (!loaded) Game2DLog("Game2D.loadMap: " + error);
  out = ContentValue::Number(loaded ? 1 : 0);
  return true;
}

}  // namespace

std::span<const Game2DMethodRow> Game2DContentRows() {
  static constexpr Game2DMethodRow kRows[] = {
    {"defineEnemiesFromTable", &Game2DDefineEnemiesFromTableMethod},
    {"loadTimeline", &Game2DLoadTimelineMethod},
    {"loadMoves", &Game2DLoadMovesMethod},
    {"loadMap", &Game2DLoadMapMethod},
  };
  return kRows;
}

}  // namespace torvex
