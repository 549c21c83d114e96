// A move of the save data that every moment leaves the game a whole set:
// the copy is made and verified, then the redirect is written or removed
// (the game's view switches in one step), and only then is the source
// emptied. A record in the default folder, "ostrel_move.txt", names the move
// while it runs, so the next start of the manager finishes a move that a
// kill cut short, or undoes it when its copy cannot be made again. Dialog
// thread only.
//
//   OSTREL-MOVE 1
//   From=<source folder>/
//   To=<target folder>/
//   Redirect=none | write | remove
//   Keep=<top-level name left in the source>      (any number)
//   State=committed                               (once the view switched)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools::savemanager {

inline constexpr const char* kMoveRecordName = "ostrel_move.txt";

/// What tells the game where its data is after the copy: nothing (the
/// folders are found by their place), a stub in the default folder naming
/// the target, or the removal of the stub the default folder holds.
enum class RedirectStep { kNone, kWriteStub, kRemoveStub };

struct SaveMovePlan {
  std::string source;
  std::string target;
  std::string defaultFolder;
  RedirectStep redirect = RedirectStep::kNone;
  bool overwriteApproved = false;
  std::vector<std::string> keepNames;
};

enum class SaveMoveResult {
  kRefused,         ///< nothing changed; the message says why
  kRedirectFailed,  ///< the redirect could not be changed; the copy was undone
  kMoved,
  kMovedSourceLeft,  ///< moved and switched; the source could not be emptied (message)
};

/// Moves as the header says.
SaveMoveResult MoveSaveData(const SaveMovePlan& plan, std::string* message);

/// At the manager's start: when the default folder holds a move record,
/// finishes that move (or undoes it), removes the temporary files the kill
/// left in both folders and the record. True when there was one; `report`
/// says what was done, for the status line.
bool FinishInterruptedMove(std::string_view default_folder, std::string* report);

}  // namespace torvex_tools::savemanager
