#include "runtime/genres/genre_script_handlers.h"

#include <span>
#include <string_view>

#include "runtime/core/stand_in_log.h"
#include "runtime/game2d/host/game2d_host.h"

namespace torvex {
namespace {

using GenreScriptValue = Game2DScriptBinding::Value;

bool BeginGenreMode(Game2DModeKind kind, const char* refusal, const std::string& fullName,
                    const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  const bool begun =
      Game2DHost::Instance().BeginMode(Game2DScriptBinding::ArgInt(args, 0, 1280), Game2DScriptBinding::ArgInt(args, 1, 720),
                                       Game2DScriptBinding::ArgInt(args, 2, 60), kind);
  if (!begun) Game2DScriptBinding::Log(fullName, refusal);
  return out.SetBool(begun);
}

bool ServesName(std::span<const std::string_view> names, std::string_view name) {
  for (std::string_view served : names) {
    if (served == name) return true;
  }
  return false;
}

// A served name: setSavePolicy takes the code, the others answer 0.
bool AnswerServedName(std::string_view shortName, const std::string& fullName, GenreScriptValue& out) {
  LogStandInOnce(fullName);
  return out.SetNumber(shortName == "setSavePolicy" ? 1 : 0);
}

constexpr std::string_view kTacticsForwards[] = {"mapWidth",   "mapHeight", "tileWidth",
                                                 "tileHeight", "mapName",   "setSavePolicy"};

}  // namespace

namespace TacticsScriptHandlers {

bool Begin(const std::string& fullName, const std::vector<GenreScriptValue>& args, GenreScriptValue& out) {
  return BeginGenreMode(kGame2DTactics, "戦略のモードを始められません", fullName, args, out);
}

bool Forward(const char* shortName, const std::string& fullName, const std::vector<GenreScriptValue>& /*args*/,
             GenreScriptValue& out) {
  if (!ServesName(kTacticsForwards, shortName)) {
    out.SetNumber(0);
    return false;
  }
  return AnswerServedName(shortName, fullName, out);
}

}  // namespace TacticsScriptHandlers

}  // namespace torvex
