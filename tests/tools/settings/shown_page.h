// One settings page on a parent widget, loaded from a model, for the page
// tests; the pages share the test binary's one application.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QWidget>

#include <memory>
#include <string>

#include "tools/settings/kelvane/page_base.h"
#include "tools/settings/kelvane/pages_display.h"

namespace torvex_tools::settings::page_testing {

// The pages share the binary's one application with the dialog tests.
inline void DisplayPagesApp() {
  static int argc = 1;
  static char name[] = "display_pages_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// One page on a parent widget, loaded from `model`.
struct ShownPage {
  ShownPage(int template_id, SettingsModel* model) {
    page = CreatePage(template_id);
    page->model = model;
    page->CreatePageWindow(&parent);
  }
  template <typename T>
  T* Get(int id) const {
    auto* control = qobject_cast<T*>(page->Control(id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
  }
  bool Checked(int id) const { return Get<QRadioButton>(id)->isChecked(); }
  std::string Description() const { return Get<QPlainTextEdit>(kPageDescriptionId)->toPlainText().toStdString(); }

  bool appReady = (DisplayPagesApp(), true);  // before the first widget
  QWidget parent;
  std::unique_ptr<PageBase> page;
};

}  // namespace torvex_tools::settings::page_testing
