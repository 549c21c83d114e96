/*
 * Takes the save-data manager from its arguments to its exit code. A report request is served
 * first and returns before this function creates an application object or takes the lock.
 * Otherwise the application object comes next, since the messages and the dialog need it, then the
 * lock, and last the state and the dialog.
 */
#include <QApplication>

#include <memory>

#include "platform/pump.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/savemanager/manager_program.h"
#include "tools/savemanager/saveid_check.h"
#include "tools/settings/saveid_report_option.h"
#include "tools/settings/single_instance.h"
#include "tools/settings/tool_asker.h"

namespace torvex_tools::savemanager {

int RunManagerProgram(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  if (const std::optional<std::string> report = FindSaveIdReportOption(arguments)) {
    return WriteSaveIdReportFile(*report);
  }
  std::unique_ptr<QApplication> own_application;
  if (QCoreApplication::instance() == nullptr) {
    if (!torvex::PrepareToolkitStart("Ostrel", argc, argv)) return 1;
    own_application = std::make_unique<QApplication>(argc, argv);
  }

  SingleInstanceLock lock;
  switch (AcquireToolLock(lock, kSingleInstanceName)) {
    case SingleInstanceResult::kAcquired:
      break;
    // A failed check does not stop the program; the user is told and the start continues.
    case SingleInstanceResult::kUnavailable:
      Tell(nullptr, "セーブデータ管理ツール", "二重起動チェックの初期化に失敗しました (続行します)。", AskIcon::kInformation);
      break;
    case SingleInstanceResult::kAlreadyRunning:
      Tell(nullptr, "セーブデータ管理ツール: 二重起動の検出",
           "Ostrel は既に起動しています。\n先に開いているウィンドウをご確認ください。\n\n"
           "複数同時に起動するとセーブデータが破損する可能性があるため\n起動を中止しました。",
           AskIcon::kWarning);
      return 1;
  }
  ManagerState state;
  InitManagerState(&state);
  {
    // The dialog holds a pointer to the state, so the state is declared first and outlives it.
    MainDialog dialog(&state);
    dialog.exec();
  }
  return 0;
}

}  // namespace torvex_tools::savemanager
