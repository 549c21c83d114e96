// The about box, the licence viewer and the version information dialog:
// their texts and defaults, the files they read, and the windows as placed
// (the shown-dialog seam builds each window without running it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/info_windows.h"
#include "platform/os_version.h"
#include "platform/pump.h"
#include "runtime/core/exe_folder.h"
#include "runtime/dialogs/about_box.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/dialogs/licence_viewer.h"
#include "runtime/dialogs/version_info_dialog.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using testing::TempDir;

// Runs the about box, the licence viewer and the version dialog with nobody there to answer them.
// The fixture's answer hook stores each message box in m_boxes and answers 0, and its shown hook
// stores each built window in m_windows, so a test tells which path ran by which list grew. The
// files a test writes go to a temporary folder set as the program's directory. The hooks, the
// folder and the configured version live outside the fixture, so SetUp sets them before each test
// and TearDown clears them again.
struct AskedBox {
  std::string caption;
  std::string text;
};

// Every information window and message box of one test, captured.
class InfoDialogsTest : public ::testing::Test {
 protected:
  // When the pump cannot start, the skip leaves the rest of SetUp undone, yet GoogleTest still
  // calls TearDown, which therefore has to cope with hooks and a folder that were not set.
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    testing::ResetStorage();
    SetScriptExeDirectoryForTesting(m_exe.path());
    SetConfiguredAppVersionW(nullptr);
    SetDialogAnswerHook([this](const std::string& caption, const std::string& text) {
      m_boxes.push_back({caption, text});
      return 0;
    });
    SetDialogShownHook([this](const ShownDialog& shown) { m_windows.push_back(shown); });
  }
  // Both hooks hold a plain pointer to this fixture, so they must be gone before the fixture and
  // its vectors are destroyed.
  void TearDown() override {
    SetDialogAnswerHook(nullptr);
    SetDialogShownHook(nullptr);
    SetScriptExeDirectoryForTesting("");
    SetConfiguredAppVersionW(nullptr);
    testing::ResetStorage();
  }
  // The text of the window's item with that role (the first one).
  static std::string ItemText(const ShownDialog& shown, const std::string& role) {
    for (const ShownDialogItem& item : shown.items) {
      if (item.role == role) return item.text;
    }
    // The marker keeps a missing role apart from an item whose text is empty, so a comparison
    // cannot pass by accident.
    return "<none>";
  }
  // Starts with one empty line, so "" gives one entry and "a\n" gives "a" and "". A carriage
  // return stays in its line, which makes a comparison with plain letters fail if the window's
  // text still holds one.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
      if (c == '\n') {
        lines.emplace_back();
      } else {
        lines.back() += c;
      }
    }
    return lines;
  }

  TempDir m_exe;
  std::vector<AskedBox> m_boxes;
  std::vector<ShownDialog> m_windows;
};

TEST_F(InfoDialogsTest, AboutBoxFallsBackToTheBuiltInTextWithTheConfiguredVersion) {
  EXPECT_TRUE(ShowAboutBox(nullptr));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, "バージョン情報");
  EXPECT_EQ(m_boxes[0].text, "RAR Urod Uzaror\nバージョン: 1.0.0\n\nBuild: N/A\nCommit: N/A");

  // The version is the one the program exports by name, as the
  // system-information library reads it.
  SetConfiguredAppVersionW(u"2.3.4");
  using GetVersionFn = const char16_t* (*)();
  // The lookup goes through the process's global symbols, as a separate library would do it, so it
  // fails if the function is no longer exported under this plain name.
  auto get_version = reinterpret_cast<GetVersionFn>(dlsym(RTLD_DEFAULT, "GetConfiguredAppVersionW"));
  ASSERT_NE(get_version, nullptr);
  ASSERT_NE(get_version(), nullptr);
  EXPECT_EQ(std::u16string(get_version()), u"2.3.4");
  EXPECT_TRUE(ShowAboutBox(nullptr));
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[1].text, "RAR Urod Uzaror\nバージョン: 2.3.4\n\nBuild: N/A\nCommit: N/A");
  // An empty version counts as no version: the getter then gives null and not a pointer to an
  // empty string.
  SetConfiguredAppVersionW(u"");
  EXPECT_EQ(get_version(), nullptr);
  EXPECT_TRUE(m_windows.empty());
}

TEST_F(InfoDialogsTest, AboutMarkdownIsShownAsStoredAndBuildInfoIsReadAsJson) {
  // The byte order mark and the CRLF are in the file on purpose: the box's text must still hold
  // both, with the build lines appended after a blank line.
  m_exe.Write("docs/about.md", std::string("\xEF\xBB\xBF# Work\r\nline"));
  m_exe.Write("build_info.json", std::string(R"({"buildNumber": "42", "commitHash": "dead\"beef"})"));
  EXPECT_TRUE(ShowAboutBox(nullptr));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "\xEF\xBB\xBF# Work\r\nline\n\nBuild: 42\nCommit: dead\"beef");

  struct Case {
    const char* json;
    const char* build;
    const char* commit;
  };
  // Only a string or a number gives a text. An empty string, null, an object, a missing field and
  // an array at the top all end as "N/A", and a document that breaks off loses even the complete
  // "7" before the break.
  const Case cases[] = {
      {R"({"buildNumber": 42, "commitHash": "abc"})", "42", "abc"},  // a number gives its own text
      {R"({"buildNumber": "", "commitHash": null})", "N/A", "N/A"},
      {R"({"buildNumber": {"n": "1"}})", "N/A", "N/A"},
      {R"({"buildNumber": "7", )", "N/A", "N/A"},  // not a document
      {R"(["buildNumber", "7"])", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(ReadJsonStringField(c.json, "buildNumber"), c.build);
    EXPECT_EQ(ReadJsonStringField(c.json, "commitHash"), c.commit);
  }
}

TEST_F(InfoDialogsTest, AboutRtfOpensTheViewerAndAnEmptyOneFallsBackToTheBox) {
  // The file exists but has no bytes. It must not open an empty viewer, so the message box is
  // expected in its place.
  m_exe.Write("docs/about.rtf", std::string());
  EXPECT_TRUE(ShowAboutBox(nullptr));
  EXPECT_TRUE(m_windows.empty());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, "バージョン情報");

  // The answer seam would take the document's bytes in place of the
  // viewer; without it the viewer is built and placed.
  SetDialogAnswerHook(nullptr);
  m_exe.Write("docs/about.rtf", std::string(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\b Torvex\b0\par \u12496?ージョン})"));
  EXPECT_TRUE(ShowAboutBox(nullptr));
  ASSERT_EQ(m_windows.size(), 1u);
  EXPECT_EQ(m_windows[0].caption, "バージョン情報");
  EXPECT_EQ(m_windows[0].geometry, (DesktopRect{40, 40, 700, 520}));
  EXPECT_EQ(ItemText(m_windows[0], "text"), "Torvex\nバージョン");
}

TEST_F(InfoDialogsTest, LicenceTextsShowOneLinePerBreakUnderTheirTitle) {
  // The first text mixes all three kinds of line break. ItemText gives the first item of a role,
  // so the checks below see the first page and its tab.
  EXPECT_TRUE(ShowLicenseEmbedded("", "terms", "a\nb\rc\r\nd", "notices", "x\r\r\ny"));
  ASSERT_EQ(m_windows.size(), 1u);
  const ShownDialog& shown = m_windows[0];
  EXPECT_EQ(shown.caption, "ライセンス");
  EXPECT_EQ(shown.geometry.width, 760);
  EXPECT_EQ(shown.geometry.height, 540);
  EXPECT_EQ(ItemText(shown, "tab"), "terms");
  EXPECT_EQ(Lines(ItemText(shown, "text")), (std::vector<std::string>{"a", "b", "c", "d"}));
  const ShownDialogItem* button = nullptr;
  for (const ShownDialogItem& item : shown.items) {
    if (item.role == "button") button = &item;
  }
  ASSERT_NE(button, nullptr);
  // The button is at 660, 502 and measures 90 x 28, so it ends at 750 and 530: 10 pixels from the
  // right and the bottom edge.
  EXPECT_EQ(button->rect, (DesktopRect{760 - 100, 540 - 38, 90, 28}));

  // A carriage return followed by CRLF is two breaks: the lone one becomes a CRLF of its own and
  // the pair stays one.
  EXPECT_EQ(NormalizeLineBreaks("x\r\r\ny\n"), "x\r\n\r\ny\r\n");
  EXPECT_EQ(NormalizeLineBreaks("\n\n"), "\r\n\r\n");
  EXPECT_EQ(NormalizeLineBreaks("no break"), "no break");
}

TEST_F(InfoDialogsTest, LicenceFilesComeFromPacksFirstAndAMissingOneOnlyWarns) {
  m_exe.Write("second.txt", std::string("second page"));
  // The second file can be read, but the unreadable first one is enough to refuse the whole
  // window; the warning takes the given title as its caption.
  EXPECT_FALSE(ShowLicenseFromFile("Terms", "one", "missing.txt", "two", "second.txt"));
  EXPECT_TRUE(m_windows.empty());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, "Terms");
  EXPECT_EQ(m_boxes[0].text, "ライセンスファイルを開けませんでした。\n\n" + m_exe.path() + "/missing.txt");

  m_exe.Write("docs/licence.txt", std::string("from the disk"));
  TempDir packs;
  // The pack's entry is spelled with a backslash and asked for with a slash, and must still win
  // over the disk file of that name. Its leading byte order mark must not reach the shown text.
  ASSERT_TRUE(testing::MountPack(packs.path(), {testing::BytesEntry(u"docs\\licence.txt",
                                                                    {0xEF, 0xBB, 0xBF, 'p', 'a', 'c', 'k'})}));
  EXPECT_TRUE(ShowLicenseFromFile("", "one", "docs/licence.txt", "", ""));
  ASSERT_EQ(m_windows.size(), 1u);
  EXPECT_EQ(ItemText(m_windows[0], "text"), "pack");
  // The empty second path gives the system page under the name "system".
  ASSERT_GE(m_windows[0].items.size(), 2u);
  EXPECT_EQ(m_windows[0].items[1].role, "tab");
  EXPECT_EQ(m_windows[0].items[1].text, "system");
  // With no version configured the page leaves the version line out and does not fall back to
  // "1.0.0".
  EXPECT_EQ(BuildLicenceSystemPage(), "TORVEX\r\n\r\n" + GetOsName() + "\r\n" + GetOsRelease() + "\r\n");
  SetConfiguredAppVersionW(u"2.3.4");
  EXPECT_EQ(BuildLicenceSystemPage(), "TORVEX\r\n2.3.4\r\n\r\n" + GetOsName() + "\r\n" + GetOsRelease() + "\r\n");
}

TEST_F(InfoDialogsTest, VersionInfoDefaultsAndLayoutScaleWithTheDpi) {
  EXPECT_TRUE(ShowVersionInfo({}));
  ASSERT_EQ(m_windows.size(), 1u);
  const ShownDialog& shown = m_windows[0];
  EXPECT_EQ(shown.caption, "バージョン情報");
  ASSERT_EQ(shown.items.size(), 11u);
  EXPECT_EQ(shown.items[1].text, "TORVEX");
  EXPECT_EQ(shown.items[2].text, "1.0.0");
  EXPECT_EQ(shown.items[3].text, "");
  EXPECT_EQ(shown.items[5].text, "");
  EXPECT_EQ(shown.items[8].text, GetOsName() + "\u3000\u3000" + GetOsRelease());
  EXPECT_EQ(shown.items[9].text, "");

  VersionInfoTexts given = {"P", "9", "c", "id", "System", "", "end"};
  const VersionInfoLayout seven = LayOutVersionInfo(96, {0, 0, 1920, 1080}, ApplyVersionInfoDefaults(given));
  // The release in given[5] is empty here, yet it is not filled in, because a system name was
  // given. Clearing the name below makes both defaults appear.
  EXPECT_EQ(seven.controls[8].text, "System");
  given[4].clear();
  EXPECT_EQ(ApplyVersionInfoDefaults(given)[4], GetOsName());
  EXPECT_EQ(ApplyVersionInfoDefaults(given)[5], GetOsRelease());

  const VersionInfoLayout hidpi = LayOutVersionInfo(144, {0, 0, 1920, 1080}, ApplyVersionInfoDefaults({}));
  // 144 dpi is one and a half times 96, so 1140 x 570 stands for 760 x 380, centred at 390, 255.
  EXPECT_EQ(hidpi.frame, (DesktopRect{(1920 - 1140) / 2, (1080 - 570) / 2, 1140, 570}));
  const FixedDialogControl& ok = hidpi.controls.back();
  EXPECT_EQ(ok.kind, FixedDialogControl::Kind::kOkButton);
  EXPECT_EQ(ok.rect, (DesktopRect{1140 - 135 - 24, 450, 135, 42}));
  EXPECT_EQ(hidpi.controls[0].rect, (DesktopRect{24, 24, 72, 72}));
  EXPECT_EQ(hidpi.controls[6].rect, (DesktopRect{24, 216, 1140 - 48, 1}));  // the separator stays 1 high

  // A work area smaller than the dialog keeps its top-left corner inside.
  const VersionInfoLayout small = LayOutVersionInfo(144, {100, 50, 800, 400}, ApplyVersionInfoDefaults({}));
  // Plain centring would give x = 100 + (800 - 1140) / 2 = -70 and y = 50 + (400 - 570) / 2 = -35,
  // both outside the work area.
  EXPECT_EQ(small.frame.x, 100);
  EXPECT_EQ(small.frame.y, 50);
}

}  // namespace
}  // namespace torvex
