/*
 * Answers the sim commands with fixed results. Operations with an error argument fail through
 * NotLoaded or, in Load, with a message naming the file; the others return a constant, do nothing
 * or clear the caller's string. The scenario variables are neither read nor written, so the calls
 * need no particular order.
 */
#include "runtime/genres/sim_game.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {
namespace {

constexpr const char* kNotLoaded = "先に sim_load で設定ファイルを読んでください";

// Returns false in every case so that callers can return it directly; a null error just drops the
// message.
bool NotLoaded(std::string* error) {
  if (error != nullptr) *error = kNotLoaded;
  return false;
}

}  // namespace

SimGame& SimGame::Instance() {
  static SimGame game;
  return game;
}

bool SimGame::EnsureLoaded(SimVars& /*vars*/, std::string* error) { return NotLoaded(error); }

bool SimGame::Load(const std::string& file, std::string* error) {
  LogStandInOnce("SimGame::Load");
  if (error != nullptr) *error = "シミュレーションの設定を読む仕組みがまだありません: " + file;
  return false;
}

void SimGame::RememberFileInVars(SimVars& /*vars*/) {}
void SimGame::Begin(SimVars& /*vars*/) {}
int SimGame::RunWeekPlanner(SimVars& /*vars*/) { return 0; }
// True lets a caller that advances until the sim ends stop at once.
bool SimGame::Advance(SimVars& /*vars*/) { return true; }
void SimGame::ShowStatus(SimVars& /*vars*/) {}
// Clearing keeps text left from an earlier call from passing as a new message; the pointer must
// not be null.
void SimGame::NextMessage(std::string* text, SimVars& /*vars*/) { text->clear(); }
void SimGame::NextEventTarget(std::string* target, SimVars& /*vars*/) { target->clear(); }
void SimGame::EndingTarget(std::string* target, SimVars& /*vars*/) { target->clear(); }

bool SimGame::SetValue(SimVars& /*vars*/, const std::string& /*name*/, std::int32_t /*value*/, bool /*add*/,
                       std::string* error) {
  return NotLoaded(error);
}

bool SimGame::GetValue(SimVars& /*vars*/, const std::string& /*name*/, std::int32_t* /*value*/) { return false; }
bool SimGame::Meet(SimVars& /*vars*/, const std::string& /*id*/, std::string* error) { return NotLoaded(error); }
bool SimGame::Contact(SimVars& /*vars*/, const std::string& /*id*/, std::string* error) { return NotLoaded(error); }

// Sets truth to false even though the call fails, so the caller never reads an unset result.
bool SimGame::Evaluate(SimVars& /*vars*/, const std::string& /*formula*/, bool* truth, std::string* error,
                       int /*mode*/) {
  *truth = false;
  return NotLoaded(error);
}

}  // namespace torvex
