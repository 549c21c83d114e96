// The font settings dialog under the offscreen platform, driven through its
// controls: confirming saves, cancelling changes nothing; the licence viewer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "api_test_util.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/script/font_dialog.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/font_families.h"
#include "runtime/text/font_settings.h"

namespace torvex::testing {


namespace {

// Runs `drive` on the first modal dialog of that object name once it shows.
void WhenDialogShows(const char* name, std::function<void(QDialog*)> drive) {
  // The dialog runs modally and blocks its caller, so the driving code has to be queued before the
  // dialog opens. This timer fires inside the dialog's own event loop.
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, [poll, name, drive] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(w);
      // A dialog that exists but is not visible yet is passed over; the timer looks again 10 ms
      // later. Matching by object name lets two of these polls wait at the same time without
      // taking each other's dialog.
      if (dialog == nullptr || !dialog->isVisible() || dialog->objectName() != QLatin1String(name)) continue;
      // Stopped before `drive` runs, because `drive` may open a second modal dialog whose event
      // loop would fire this timer again. It is deleted later since its own signal is still being
      // handled here.
      poll->stop();
      poll->deleteLater();
      drive(dialog);
      return;
    }
  });
  poll->start(10);
}

template <typename T>
T* Child(QDialog* dialog, const char* name) {
  // A missing control is reported with its name and null is returned; a fatal gtest assertion
  // cannot be used in a function that returns a value.
  T* child = dialog->findChild<T*>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

class FontDialogTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    EnsureTestPump();
    // The font settings are shared by the whole process, so the previous ones are kept here and
    // put back in TearDown.
    m_saved = GetFontSettings();
    FontSettings start;
    start.FontFamily = "IPAGothic";
    start.Quality = 7;
    start.StyleColor = "#102030";
    SetFontSettings(start);
    RefreshFontFamilies();
  }
  void TearDown() override {
    SetFontSettings(m_saved);
    // The hook of the licence test captures that test's locals by reference, so it must not
    // outlive the test.
    SetDialogAnswerHook(nullptr);
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ApiTest::TearDown();
  }
  FontSettings m_saved;
};

TEST_F(FontDialogTest, ConfirmAppliesAndSaves) {
  ASSERT_GT(GetFontFamilyCount(), 0);
  std::string quality_text;
  WhenDialogShows("fontSettings", [&](QDialog* d) {
    // Writing to locals by reference works because the modal call below returns only after this
    // code has run.
    quality_text = Child<QComboBox>(d, "quality")->currentText().toStdString();
    Child<QCheckBox>(d, "bold")->setChecked(true);
    Child<QCheckBox>(d, "outline")->setChecked(true);
    Child<QCheckBox>(d, "dropShadow")->setChecked(false);
    Child<QPushButton>(d, "confirm")->click();
  });
  EXPECT_TRUE(Call("System.font", "showDialog"));
  EXPECT_EQ(m_result, "[Line 1] System.font.showDialog");
  // Quality starts at 7, is listed as the 8 sample entry and comes back as 6 after confirming, so
  // an odd value does not survive a confirm.
  EXPECT_EQ(quality_text, "8サンプリング");

  FontSettings loaded;
  ASSERT_TRUE(LoadFontSettings(&loaded));
  // The live settings and the ones read back from the save must both match. The casts give the
  // list one pointer type.
  for (const FontSettings* s : {static_cast<const FontSettings*>(&GetFontSettings()), static_cast<const FontSettings*>(&loaded)}) {
    EXPECT_EQ(s->Quality, 6);
    EXPECT_TRUE(s->Bold);
    EXPECT_TRUE(s->Outline);
    EXPECT_FALSE(s->DropShadow);
    EXPECT_EQ(s->StyleColor, "#102030");
    EXPECT_EQ(AsciiToLower(s->FontFamily), "ipagothic");
  }
}

TEST_F(FontDialogTest, CancelAfterChangingEverythingKeepsSettingsAndSave) {
  FontSettings before_save;
  // A save may or may not exist beforehand; cancelling must leave its existence as it was.
  const bool had_save = LoadFontSettings(&before_save);
  const FontSettings before = GetFontSettings();
  WhenDialogShows("fontSettings", [](QDialog* d) {
    for (const char* name : {"bold", "dropShadow", "outline", "outlineEmphasis"}) {
      auto* box = Child<QCheckBox>(d, name);
      box->setChecked(!box->isChecked());
    }
    Child<QComboBox>(d, "quality")->setCurrentIndex(0);
    auto* family = Child<QComboBox>(d, "family");
    // The remainder wraps from the last family to the first. With a single family the index stays
    // at 0.
    family->setCurrentIndex((family->currentIndex() + 1) % family->count());
    Child<QPushButton>(d, "cancel")->click();
  });
  EXPECT_FALSE(ShowFontSettingsDialog(nullptr));
  const FontSettings& after = GetFontSettings();
  EXPECT_EQ(after.FontFamily, before.FontFamily);
  EXPECT_EQ(after.Quality, before.Quality);
  EXPECT_EQ(after.Bold, before.Bold);
  EXPECT_EQ(after.DropShadow, before.DropShadow);
  EXPECT_EQ(after.Outline, before.Outline);
  EXPECT_EQ(after.OutlineEmphasis, before.OutlineEmphasis);
  FontSettings after_save;
  EXPECT_EQ(LoadFontSettings(&after_save), had_save);
  if (had_save) {
    EXPECT_EQ(after_save.Quality, before_save.Quality);
  }
}

TEST_F(FontDialogTest, LicenceButtonAndViewer) {
  Write("licence/ipa.txt", "IPA Font License\nline two\n");
  StorageResolver::SetExeDirectoryForTesting(m_dir);
  StorageResolver::Instance().Reset();
  const std::string family = GetFontSettings().FontFamily;
  std::string viewer_title, viewer_text, viewer_footer;
  bool button_enabled = true;
  std::string box;
  SetDialogAnswerHook([&](const std::string& caption, const std::string& text) {
    box = caption + ": " + text;
    return 0;
  });

  // No licence registered: the button stays off and the viewer answers with
  // a message box.
  WhenDialogShows("fontSettings", [&](QDialog* d) {
    button_enabled = Child<QPushButton>(d, "licence")->isEnabled();
    Child<QPushButton>(d, "cancel")->click();
  });
  ShowFontSettingsDialog(nullptr);
  EXPECT_FALSE(button_enabled);
  ShowFontLicence(nullptr, family);
  EXPECT_EQ(box, "ライセンス: ライセンス情報が見つかりません。");

  EXPECT_TRUE(Call("System.font", "setLicence", {Arg(family), Arg("licence/ipa.txt")}));
  // Registered before the settings dialog is opened, since the viewer appears while the settings
  // dialog is still being driven.
  WhenDialogShows("fontLicence", [&](QDialog* d) {
    viewer_title = d->windowTitle().toStdString();
    viewer_text = Child<QPlainTextEdit>(d, "licenceText")->toPlainText().toStdString();
    Child<QPushButton>(d, "close")->click();
  });
  WhenDialogShows("fontSettings", [&](QDialog* d) {
    button_enabled = Child<QPushButton>(d, "licence")->isEnabled();
    // The click returns only when the viewer has been closed by the other poll, and then the
    // settings dialog is cancelled.
    Child<QPushButton>(d, "licence")->click();
    Child<QPushButton>(d, "cancel")->click();
  });
  ShowFontSettingsDialog(nullptr);
  EXPECT_TRUE(button_enabled);
  EXPECT_EQ(viewer_title, "「" + family + "」のライセンス");
  EXPECT_EQ(viewer_text, "IPA Font License\nline two\n");
}

TEST(FontDialogTexts, TitleAndColours) {
  const std::string long_name(70, 'F');
  // 70 characters are cut to 64 and followed by three dots; a short name is kept whole.
  EXPECT_EQ(FontLicenceTitle(long_name), "「" + std::string(64, 'F') + "...」のライセンス");
  EXPECT_EQ(FontLicenceTitle("ゴシック"), "「ゴシック」のライセンス");
  EXPECT_EQ(ParseColorText("#A0b1C2"), 0xA0B1C2u);
  EXPECT_EQ(ParseColorText("A0b1C2"), 0xA0B1C2u);
  // Eight digits are not accepted as a colour and give 0, while the leading # is optional.
  EXPECT_EQ(ParseColorText("#80A0B1C2"), 0u);
  EXPECT_EQ(FormatColorText(0x0A0B0C), "#0A0B0C");
}

TEST_F(FontDialogTest, LicenceTextDropsTheByteOrderMark) {
  // The last hex escape ends before the L because L is no hex digit. A text beginning with A to F
  // would be swallowed by the escape.
  Write("licence/bom.txt", "\xEF\xBB\xBFLicence\n");
  StorageResolver::SetExeDirectoryForTesting(m_dir);
  StorageResolver::Instance().Reset();
  EXPECT_EQ(ReadFontLicenceText("BomFont"), "") << "nothing registered";
  ASSERT_TRUE(Call("System.font", "setLicence", {Arg("BomFont"), Arg("licence/bom.txt")}));
  EXPECT_EQ(ReadFontLicenceText("BomFont"), "Licence\n");
}

}  // namespace
}  // namespace torvex::testing
