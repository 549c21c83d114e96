// The Game2D methods that hand the action modes their content: enemy
// tables, spawn schedules and movement programs. A failure is logged with
// the method's name and answers 0.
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

// The count, or 0 with the error logged.
bool ContentCount(const std::string& method, std::int32_t count, const std::string& error, ContentValue& out) {
  // A count of 0 or more can still come with an error text; it is then logged and the count is
  // answered all the same.
  if (count < 0 || !error.empty()) Game2DLog(method + ": " + error);
  // The host reports failure as -1, which scripts see as 0.
  out = ContentValue::Number(count < 0 ? 0 : count);
  return true;
}

bool Game2DDefineEnemiesFromTableMethod(const std::string& /*fullName*/, const std::vector<ContentValue>& args, ContentValue& out) {
  std::string error;
  const std::int32_t count = Game2DHost::Instance().DefineEnemiesFromTable(HostArgText(args, 0), &error);
  // The error text is passed on only for a failed load, so a successful one logs nothing here.
  return ContentCount("Game2D.defineEnemiesFromTable", count, count < 0 ? error : std::string(), out);
}

bool Game2DLoadTimelineMethod(const std::string& fullName, const std::vector<ContentValue>& args, ContentValue& out) {
  Game2DHost& host = Game2DHost::Instance();
  // The platform mode is turned away before the host is asked, so the current timetable stays
  // untouched.
  if (host.Mode() == kGame2DPlatform) return Game2DScriptBinding::ModeGuard(fullName, false, out, false);
  std::string error;
  const std::int32_t count = host.LoadTimeline(HostArgText(args, 0), &error);
  return ContentCount("Game2D.loadTimeline", count, count < 0 ? error : std::string(), out);
}

bool Game2DLoadMovesMethod(const std::string& /*fullName*/, const std::vector<ContentValue>& args, ContentValue& out) {
  std::string error;
  const std::int32_t count = Game2DHost::Instance().LoadMoves(HostArgText(args, 0), &error);
  // The text is passed on even when the load succeeded, because LoadMoves can return a count
  // together with the problems it found: 3 programs and a problem text log the text and answer 3.
  return ContentCount("Game2D.loadMoves", count, error, out);
}

}  // namespace

std::span<const Game2DMethodRow> Game2DContentRows() {
  // The rows are static because the returned span only points at them. Names stand without
  // "Game2D.", and a row is registered only if kCoreNames lists its name too.
  static constexpr Game2DMethodRow kRows[] = {
    {"defineEnemiesFromTable", &Game2DDefineEnemiesFromTableMethod},
    {"loadTimeline", &Game2DLoadTimelineMethod},
    {"loadMoves", &Game2DLoadMovesMethod},
  };
  return kRows;
}

}  // namespace torvex
