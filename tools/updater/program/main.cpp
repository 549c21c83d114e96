// Brannock: replaces a game's files with a signed update while the game is
// not running, rolls back an interrupted update, or checks itself.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/pump.h"
#include "tools/updater/program/progress_window_qt.h"
#include "tools/updater/updater_files.h"
#include "tools/updater/updater_program.h"

int main(int argc, char** argv) {
  if (!torvex::PrepareToolkitStart("Brannock", argc, argv)) return torvex::update::kExitFailed;
  QApplication app(argc, argv);
  torvex::update::InstallQtNoticePresenter();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return torvex::update::RunUpdater(args, [] { return torvex::update::MakeQtApplyWindow(); });
}
