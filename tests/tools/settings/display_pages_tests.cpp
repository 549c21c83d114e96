/*
 * Drives the settings pages through their controls and checks what they write back. A test fills
 * model.Edit, builds a ShownPage for a page id so that the controls take their values from the
 * model, works the controls by id, calls StoreControls and compares the model. The model must be
 * filled before the page is built and must outlive it. Much of the checking concerns stored values
 * a control cannot show: some pages keep them until the user changes something, others write back
 * the clamped or respelled value. The adapter tests also replace a process-wide adapter lister,
 * which the fixture puts back.
 */
#include "tools/settings/kelvane/pages_display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tools/settings/kelvane/page_vsync.h"
#include "tools/settings/kelvane/page_game_vars.h"
#include "tools/settings/kelvane/settings_model.h"
#include "tools/settings/shown_page.h"

using namespace torvex_tools::settings;
using torvex_tools::settings::page_testing::ShownPage;

namespace {

TEST(DisplayPages, EveryDisplayPageIsBuiltWithItsTemplateAndDescription) {
  SettingsModel model;
  // Pages 210, 245 and 246 are not in this list; the tests further down build them with the
  // adapters or game variables they need.
  for (int id : {205, 206, 208, 209, 229, 235, 236, 237, 238, 240, 241}) {
    ShownPage shown(id, &model);
    EXPECT_EQ(shown.page->TemplateId(), id);
    EXPECT_FALSE(shown.Description().empty()) << id;
  }
}

// The spins keep a stored value the control cannot show unless the user
// moves them.
TEST(DisplayPages, SpinsStoreOnlyWhatTheUserChanged) {
  // The stored number goes into the model before the page is built, shown is what the spin makes
  // of it, and expected is read back after StoreControls. A CoreCount of 12 shows as 8: left alone
  // the model keeps 12, moved to 7 it becomes 7.
  struct Case {
    int page;
    int spin;
    // A pointer to member lets one loop check different fields, as long as they share this type.
    std::int32_t SettingsRecord::*field;
    std::int32_t stored;
    int shown;
    // Because -1 means untouched, a row cannot ask for a negative value.
    int set_to;  // -1: untouched
    std::int32_t expected;
  };
  // The rows lie outside the range of their spin, above it or below it, so the shown number
  // differs from the stored one. ClientWidth 100 shows as 320, and ClientHeight 9000 as 4320.
  const Case cases[] = {
      {209, 2044, &SettingsRecord::CoreCount, 12, 8, -1, 12},
      {209, 2044, &SettingsRecord::CoreCount, 12, 8, 7, 7},
      {209, 2044, &SettingsRecord::CoreCount, 0, 1, -1, 0},
      {235, 2312, &SettingsRecord::ClientWidth, 100, 320, -1, 100},
      {235, 2312, &SettingsRecord::ClientWidth, 100, 320, 960, 960},
      {235, 2315, &SettingsRecord::ClientHeight, 9000, 4320, -1, 9000},
      {236, 2322, &SettingsRecord::TargetMonitorIndex, -3, 0, 2, 2},
      {236, 2322, &SettingsRecord::TargetMonitorIndex, -3, 0, -1, -3},
      {238, 2344, &SettingsRecord::Quality, 9, 6, -1, 9},
      {238, 2344, &SettingsRecord::Quality, 9, 6, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " spin " << c.spin << " stored " << c.stored);
    SettingsModel model;
    model.Edit.*c.field = c.stored;
    ShownPage shown(c.page, &model);
    auto* spin = shown.Get<QSpinBox>(c.spin);
    EXPECT_EQ(spin->value(), c.shown);
    // Untouched rows must skip this call, because moving the spin is what makes the page store its
    // number.
    if (c.set_to >= 0) spin->setValue(c.set_to);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.*c.field, c.expected);
  }
}

TEST(DisplayPages, ScreenModeRadiosKeepAnUnknownOrOddlyCasedText) {
  // The stored text is matched without regard to case, and empty text falls to radio 2020. The
  // text is kept exactly as it was unless another radio is chosen; then the page writes its own
  // spelling, so "directx12" with 2020 chosen becomes "FALSE".
  struct Case {
    const char* stored;
    int shown_radio;
    int choose;  // 0: leave
    const char* expected;
  };
  const Case cases[] = {
      {"win32", 2024, 0, "win32"},         {"TRUE", 2020, 0, "TRUE"},
      {"TRUE", 2020, 2021, "DirectX12"},   {"directx12", 2021, 2020, "FALSE"},
      {"DirectX12", 2021, 2024, "Win32"},  {"", 2020, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SettingsModel model;
    model.Edit.ScreenMode = c.stored;
    ShownPage shown(206, &model);
    // Looks at all three radios, so a second checked one fails as well as a wrong one.
    for (int id : {2020, 2021, 2024}) EXPECT_EQ(shown.Checked(id), id == c.shown_radio) << id;
    if (c.choose) shown.Get<QRadioButton>(c.choose)->setChecked(true);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.ScreenMode, c.expected);
  }
}

TEST(DisplayPages, RenderSizeAddsTheStoredPairAndKeepsIt) {
  SettingsModel model;
  model.Edit.RenderWidth = 2560;
  model.Edit.RenderHeight = 1440;
  {
    ShownPage shown(206, &model);
    auto* combo = shown.Get<QComboBox>(2476);
    // Five fixed sizes plus one entry for the stored 2560x1440, which is not among them and is
    // added at the end, at index 5.
    ASSERT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->currentIndex(), 5);
    EXPECT_EQ(combo->currentText().toStdString(), "2560x1440（いまの値）");
    // Storing with the added entry still selected must leave the pair as it was.
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.RenderWidth, 2560);
    EXPECT_EQ(model.Edit.RenderHeight, 1440);
    combo->setCurrentIndex(3);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.RenderWidth, 1366);
    EXPECT_EQ(model.Edit.RenderHeight, 768);
  }
  // The stored size is now the fixed entry 3, so a newly built page adds nothing and the count is
  // back to five.
  ShownPage again(206, &model);
  EXPECT_EQ(again.Get<QComboBox>(2476)->count(), 5);
  EXPECT_EQ(again.Get<QComboBox>(2476)->currentIndex(), 3);
  // The first entry stands for no fixed size and stores zero for both width and height.
  again.Get<QComboBox>(2476)->setCurrentIndex(0);
  again.page->StoreControls();
  EXPECT_EQ(model.Edit.RenderWidth, 0);
  EXPECT_EQ(model.Edit.RenderHeight, 0);
}

TEST(DisplayPages, FilterPageClampsLobesAndStrengthAndEnablesTheChosenFilter) {
  SettingsModel model;
  model.Edit.WindowMode = "cubic";
  model.Edit.LanczosLobes = 6;
  // The strength is a fraction in the model and a percentage in the spin. 1.5 would be 150, is
  // clamped to 100 and goes back as 1.0.
  model.Edit.CubicStrength = 1.5;
  ShownPage shown(205, &model);
  auto* combo = shown.Get<QComboBox>(2015);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(shown.Get<QSpinBox>(2479)->value(), 100);
  EXPECT_EQ(shown.Get<QSpinBox>(2482)->value(), 4);
  EXPECT_TRUE(shown.page->Control(2479)->isEnabled());
  EXPECT_FALSE(shown.page->Control(2482)->isEnabled());
  // Unlike the spins tested above, this page writes the clamped numbers back even when nothing was
  // touched: lobes 6 become 4. The filter name gets its standard spelling too.
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.WindowMode, "Cubic");
  EXPECT_EQ(model.Edit.LanczosLobes, 4);
  EXPECT_DOUBLE_EQ(model.Edit.CubicStrength, 1.0);

  // Choosing another entry switches the enabled controls at once, before anything is stored.
  combo->setCurrentIndex(3);
  EXPECT_FALSE(shown.page->Control(2479)->isEnabled());
  EXPECT_TRUE(shown.page->Control(2482)->isEnabled());
  model.Edit.CubicStrength = 0.8;
  // 80 in the spin is the same strength as 0.8 in the model.
  shown.Get<QSpinBox>(2479)->setValue(80);
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.WindowMode, "Lanczos");
  EXPECT_DOUBLE_EQ(model.Edit.CubicStrength, 0.8);
}

TEST(DisplayPages, MultiCoreControlsFollowTheRadios) {
  SettingsModel model;
  model.Edit.MultiCore = 0;
  ShownPage shown(209, &model);
  EXPECT_TRUE(shown.Checked(2041));
  EXPECT_FALSE(shown.page->Control(2044)->isEnabled());
  // The two radios exclude each other, and the core count spin is enabled as soon as this one is
  // checked, without waiting for StoreControls.
  shown.Get<QRadioButton>(2040)->setChecked(true);
  EXPECT_FALSE(shown.Checked(2041));
  EXPECT_TRUE(shown.page->Control(2044)->isEnabled());
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.MultiCore, 1);
}

TEST(DisplayPages, RadioPagesMapTheirValues) {
  SettingsModel model;
  // The values are deliberately odd: a different letter case, a ScaleMode out of range and a
  // TopMost that is neither 0 nor 1. The blocks below show which of them survive a store.
  model.Edit.MenuBarMode = "alwayshide";
  model.Edit.ScaleMode = 7;
  model.Edit.ContentAspectMode = 2;
  model.Edit.TopMost = 5;
  model.Edit.StartupDialog = 0;
  {
    ShownPage menu(241, &model);
    EXPECT_TRUE(menu.Checked(2382));
    menu.page->StoreControls();
    EXPECT_EQ(model.Edit.MenuBarMode, "AlwaysHide");
  }
  {
    ShownPage scale(240, &model);
    EXPECT_TRUE(scale.Checked(2370));  // out of range shows the first
    EXPECT_TRUE(scale.Checked(2484));
    scale.page->StoreControls();
    // The first radio is shown for 7, but storing without a choice keeps the 7.
    EXPECT_EQ(model.Edit.ScaleMode, 7);
    EXPECT_EQ(model.Edit.ContentAspectMode, 2);
    // The page holds two separate radio groups. Checking 2483 releases 2484 and checking 2373
    // releases 2370, so one choice does not disturb the other.
    scale.Get<QRadioButton>(2483)->setChecked(true);
    scale.Get<QRadioButton>(2373)->setChecked(true);
    EXPECT_TRUE(scale.Checked(2484) == false && scale.Checked(2370) == false);
    scale.page->StoreControls();
    EXPECT_EQ(model.Edit.ScaleMode, 3);
    EXPECT_EQ(model.Edit.ContentAspectMode, 0);
  }
  {
    ShownPage top(229, &model);
    EXPECT_TRUE(top.Checked(2240));
    top.page->StoreControls();
    // Any difference from ScaleMode matters here: 5 shows as the on radio and is stored as plain
    // 1, not kept.
    EXPECT_EQ(model.Edit.TopMost, 1);
    ShownPage startup(237, &model);
    EXPECT_TRUE(startup.Checked(2331));
    startup.Get<QRadioButton>(2330)->setChecked(true);
    startup.page->StoreControls();
    EXPECT_EQ(model.Edit.StartupDialog, 1);
  }
}

TEST(DisplayPages, FontPageStoresTextsAndTellsWhenNoFontIsSaved) {
  SettingsModel model;
  model.Edit.FontFamily = "Noto Sans CJK JP";
  model.Edit.Bold = 1;
  model.Edit.DropShadow = 0;
  model.FontSaved = false;
  ShownPage shown(238, &model);
  EXPECT_EQ(shown.Get<QComboBox>(2341)->currentText().toStdString(), "Noto Sans CJK JP");
  // Searching backwards from position 0 can match only at the start, so this tests that the
  // description begins with the notice.
  EXPECT_EQ(shown.Description().rfind("※ まだ書体が保存されていません。", 0), 0u);
  // Longer than the field allows; the store below cuts the 300 characters to 255.
  shown.Get<QComboBox>(2341)->setEditText(QString(300, QChar('a')));
  shown.Get<QLineEdit>(2346)->setText("red");
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.FontFamily, std::string(255, 'a'));
  EXPECT_EQ(model.Edit.StyleColor, "red");
  EXPECT_EQ(model.Edit.Bold, 1);
  EXPECT_EQ(model.Edit.DropShadow, 0);

  // The page is built again after the flag changes, and its description no longer carries the
  // notice.
  model.FontSaved = true;
  ShownPage saved(238, &model);
  EXPECT_EQ(saved.Description().find("まだ書体が"), std::string::npos);
}

TEST(DisplayPages, FpsPageStoresThePositionAndHidesTheInactiveRate) {
  SettingsModel model;
  model.Edit.FPS = 5000;
  ShownPage shown(208, &model);
  EXPECT_EQ(shown.Get<QSpinBox>(2032)->value(), 1000);
  // isHidden asks about this control's own state, while isVisible would also be false when a
  // parent is not shown.
  EXPECT_TRUE(shown.page->Control(2036)->isHidden());
  shown.page->StoreControls();
  // The rate was not touched, yet the clamped 1000 replaces the stored 5000.
  EXPECT_EQ(model.Edit.FPS, 1000);
}

}  // namespace

namespace {

// The first two names differ only in case and must end up as one entry in the list.
std::vector<std::string> TwoVSyncAdapters() { return {"GPU One", "gpu one", "GPU Two"}; }

struct VSyncPageTest : testing::Test {
  void SetUp() override { SetGpuAdapterListerForTests(&TwoVSyncAdapters); }
  // The lister outlives a single test, so it is reset here to keep the made-up names out of the
  // tests that follow.
  void TearDown() override { SetGpuAdapterListerForTests(nullptr); }
};

TEST_F(VSyncPageTest, ListsEachAdapterOnceAndKeepsAMissingOne) {
  // Each row gives the stored preference and adapter, the text the list should show, an optional
  // choice, and what the store should leave. A missing "Old GPU" stays in the model until
  // something else is chosen, and even choosing entry 0 changes only the preference. Preference 3
  // without a name, or an unknown 7, becomes 0. "gpu two" finds its adapter despite the case and
  // is stored as "GPU Two".
  struct Case {
    std::int32_t preference;
    const char* adapter;
    const char* shown;
    int choose;  // -1: leave
    std::int32_t stored_preference;
    const char* stored_adapter;
  };
  const Case cases[] = {
      {3, "Old GPU", "Old GPU（この PC に無い→自動）", -1, 3, "Old GPU"},
      {3, "Old GPU", "Old GPU（この PC に無い→自動）", 0, 0, "Old GPU"},
      {3, "", "自動（高性能の GPU を選ぶ）", -1, 0, ""},
      {7, "", "自動（高性能の GPU を選ぶ）", -1, 0, ""},
      {2, "", "省電力", -1, 2, ""},
      {3, "gpu two", "GPU Two", -1, 3, "GPU Two"},
      {0, "", "自動（高性能の GPU を選ぶ）", 3, 3, "GPU One"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preference << " " << c.adapter);
    SettingsModel model;
    model.Edit.GpuPreference = c.preference;
    model.Edit.GpuAdapter = c.adapter;
    ShownPage shown(210, &model);
    auto* list = shown.Get<QComboBox>(2485);
    // Entries 0 to 2 are fixed choices, so adapters start at 3. With the duplicate dropped, "GPU
    // Two" follows directly at 4.
    EXPECT_EQ(list->itemText(3).toStdString(), "GPU One");
    EXPECT_EQ(list->itemText(4).toStdString(), "GPU Two");
    EXPECT_EQ(list->currentText().toStdString(), c.shown);
    if (c.choose >= 0) list->setCurrentIndex(c.choose);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.GpuPreference, c.stored_preference);
    EXPECT_EQ(model.Edit.GpuAdapter, c.stored_adapter);
  }
}

TEST_F(VSyncPageTest, VSyncRadios) {
  SettingsModel model;
  model.Edit.VSync = 0;
  ShownPage shown(210, &model);
  EXPECT_TRUE(shown.Checked(2050));
  EXPECT_FALSE(shown.Checked(2052));
  shown.Get<QRadioButton>(2052)->setChecked(true);
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.VSync, 1);
}

// With lavapipe as the only device this machine lists no adapter.
TEST(VSyncPageMachine, SoftwareDevicesAreNeverListed) {
  // Drops any replacement, so the names below come from the machine itself.
  SetGpuAdapterListerForTests(nullptr);
  for (const std::string& name : EnumerateGpuAdapters()) {
    EXPECT_EQ(name.find("llvmpipe"), std::string::npos) << name;
  }
}

}  // namespace

namespace {

// Replaces the whole variable list. The tests read variables back by position, so the order given
// here is the order of the indexes they use.
void SetGameVars(SettingsModel* model, std::vector<torvex::SavedVar> vars, bool loaded = true) {
  model->GameConfigLoaded = loaded;
  model->Edit.GameConfigVars = std::move(vars);
}

std::string LabelText(const ShownPage& shown, int id) { return shown.Get<QLabel>(id)->text().toStdString(); }

TEST(GameVarsPages, SlidersShowStepsAndStoreOnlyWhatMoved) {
  SettingsModel model;
  // config.initialized is 1 here because the pages refuse changes without it.
  SetGameVars(&model, {{"config.initialized", 1},
                       {"config.msgWindowOpacity", 75},
                       {"config.textSpeed", 10},
                       {"config.autoPlaySpeed", 3}});
  ShownPage shown(246, &model);
  auto* opacity = shown.Get<QSlider>(2465);
  // The slider has ten-percent steps and rounds down, so 75 sits at step 7 and the label reads
  // 70%.
  EXPECT_EQ(opacity->value(), 7);
  EXPECT_EQ(LabelText(shown, 2468), "70%");
  EXPECT_EQ(LabelText(shown, 2466), "10（一度に表示）");
  EXPECT_EQ(LabelText(shown, 2467), "3（待ち 4.0 秒）");
  shown.page->StoreControls();
  // The slider was not moved, so the exact 75 stays and is not flattened to 70.
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 75);

  // The label follows the slider at once; the model changes only in StoreControls.
  shown.Get<QSlider>(2463)->setValue(3);
  EXPECT_EQ(LabelText(shown, 2466), "3（1 文字 70 ミリ秒）");
  opacity->setValue(8);
  EXPECT_EQ(LabelText(shown, 2468), "80%");
  shown.page->StoreControls();
  // Step 8 is stored as 80, while the text speed below is stored as the step itself.
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 80);
  EXPECT_EQ(model.Edit.GameConfigVars[2].value, 3);
  EXPECT_EQ(model.Edit.GameConfigVars[3].value, 3);
  EXPECT_EQ(model.Edit.GameConfigVars.size(), 4u);  // nothing added
}

TEST(GameVarsPages, UnwrittenVariablesAreGreyAndNeverAdded) {
  SettingsModel model;
  // Only the master volume is present, so the other sliders on this page have no variable behind
  // them.
  SetGameVars(&model, {{"config.initialized", 1}, {"config.vol.master", 4}});
  ShownPage shown(245, &model);
  EXPECT_EQ(LabelText(shown, 2456), "-");
  EXPECT_FALSE(shown.page->Control(2446)->isEnabled());
  EXPECT_FALSE(shown.page->Control(2436)->isEnabled());
  EXPECT_TRUE(shown.page->Control(2440)->isEnabled());
  EXPECT_EQ(LabelText(shown, 2450), "4（40%）");
  // Setting a value from code works even on a disabled control. The store therefore has to skip
  // the variables that are absent, and may not rely on the greyed state.
  shown.Get<QSlider>(2446)->setValue(9);
  shown.Get<QCheckBox>(2457)->setChecked(true);
  shown.page->StoreControls();
  ASSERT_EQ(model.Edit.GameConfigVars.size(), 2u);
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 4);
}

TEST(GameVarsPages, NothingChangesBeforeTheGameSavedOnce) {
  struct Case {
    bool loaded;
    std::int32_t initialized;
  };
  // Each row breaks one condition: a variable that is 0, a config that was not loaded, and a
  // variable that is 2. Changes need a loaded config and exactly 1.
  for (const Case c : {Case{true, 0}, Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(testing::Message() << c.loaded << " " << c.initialized);
    SettingsModel model;
    SetGameVars(&model, {{"config.initialized", c.initialized}, {"config.vol.bgm", 5}, {"config.masterMute", 0}},
                c.loaded);
    ShownPage shown(245, &model);
    EXPECT_FALSE(shown.page->Control(2441)->isEnabled());
    EXPECT_FALSE(shown.page->Control(2457)->isEnabled());
    EXPECT_EQ(shown.Description().rfind("※ いまは変えられません。", 0), 0u);
    // The controls are moved although they are disabled, which shows that the store itself ignores
    // them.
    shown.Get<QSlider>(2441)->setValue(9);
    shown.Get<QCheckBox>(2457)->setChecked(true);
    shown.page->StoreControls();
    EXPECT_EQ(model.Edit.GameConfigVars[1].value, 5);
    EXPECT_EQ(model.Edit.GameConfigVars[2].value, 0);
  }
}

TEST(GameVarsPages, ListsAddAValueTheyDoNotKnowAndKeepIt) {
  SettingsModel model;
  model.Languages = {{"ja", "日本語"}, {"en", "English"}, {"zh", "中文"}};
  SetGameVars(&model, {{"config.initialized", 1}, {"config.language", 9}, {"config.wheelUp", 20},
                       {"config.wheelDown", 2}});
  ShownPage shown(246, &model);
  auto* language = shown.Get<QComboBox>(2474);
  // One entry comes before the three languages and one is added for the unknown 9, which makes
  // five. A language's position is also its stored value, so "ja" is 1.
  EXPECT_EQ(language->count(), 5);
  EXPECT_EQ(language->itemText(1).toStdString(), "日本語 (ja)");
  EXPECT_EQ(language->currentText().toStdString(), "9 番目（一覧に無い）");
  EXPECT_EQ(shown.Get<QComboBox>(2488)->currentText().toStdString(), "20 番（一覧に無い）");
  EXPECT_EQ(shown.Get<QComboBox>(2490)->currentText().toStdString(), "文字送り");
  // Storing without a choice keeps both unknown numbers, 9 and 20.
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 9);
  EXPECT_EQ(model.Edit.GameConfigVars[2].value, 20);
  language->setCurrentIndex(2);
  shown.Get<QComboBox>(2490)->setCurrentIndex(1);
  shown.page->StoreControls();
  EXPECT_EQ(model.Edit.GameConfigVars[1].value, 2);
  EXPECT_EQ(model.Edit.GameConfigVars[3].value, 1);
}

}  // namespace
