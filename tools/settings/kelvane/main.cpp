// The settings tool's program: writes the save-data ID report and exits
// (--saveid-report=<file>), or runs the main dialog until it is closed.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/dev_switches.h"
#include "tools/settings/file_picker.h"
#include "tools/settings/kelvane/main_dialog.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/saveid_report_option.h"

int main(int argc, char** argv) {
  using namespace torvex_tools;
  const std::vector<std::string> args(argv, argv + argc);
  if (const std::optional<std::string> report_path = FindSaveIdReportOption(args)) {
    if (report_path->empty()) return kReportNoFileName;
    settings::SettingsModel model;
    model.LoadAll();
    settings::ScanSaveIds(&model);
    return WriteSaveIdReportText(*report_path, torvex::WideToUtf8(settings::BuildSaveIdReport(model, true)));
  }
  if (!torvex::PrepareToolkitStart("Kelvane", argc, argv)) return 1;
  QApplication app(argc, argv);
  // Test runs choose the file of "load from file" ahead (ignored in a
  // distribution build).
  if (const auto choice = torvex::GetDeveloperEnv("TORVEX_TEST_FILE_CHOICE")) {
    const std::u16string path = torvex::Utf8ToWide(*choice);
    SetFilePickerChooserForTests([path](const FilePickerView&, std::u16string* chosen, std::uint32_t* type) {
      *chosen = path;
      *type = 3;
      return true;
    });
  }
  settings::SettingsModel model;
  {
    settings::MainDialog dialog(&model);
    dialog.Initialise();
    dialog.exec();
  }
  return 0;
}
