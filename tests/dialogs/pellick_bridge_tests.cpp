// The system-information bridge against stand-in libraries copied into a
// fresh game folder: the allow list, the missing export, the budget and the
// reuse of one binding.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/window.h"
#include "runtime/dialogs/pellick_bridge.h"
#include "runtime/plugins/plugin_loader.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

// Runs the system-information bridge against small real libraries copied into a temporary game
// folder. SetUp clears the plugin registry and the bridge's host, points the plugin folder at the
// temporary one and catches box captions and texts in two parallel lists. A test installs a
// library, calls ShowPellick, then reads either the boxes or the counters that the loaded library
// exports. The host keeps its binding between calls, so it has to be reset wherever a test wants a
// first call again.
class PellickBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPluginRegistryForTest();
    ResetPellickHostForTest();
    SetPluginExeFolderForTest(m_game.path());
    SetDialogAnswerHook([this](const std::string& caption, const std::string& text) {
      m_captions.push_back(caption);
      m_texts.push_back(text);
      return 0;
    });
  }
  void TearDown() override {
    SetDialogAnswerHook(nullptr);
    ResetPellickHostForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
  }
  // Copies the library under the file name the loader derives from "Pellick.dll" on this platform,
  // replacing an earlier copy.
  std::string Install(const char* library) {
    const std::string path = m_game.File(MapLibraryFileName(NormalizePluginName("Pellick.dll")));
    std::filesystem::copy_file(library, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  template <typename T>
  T Probe(const char* name) {
    // Looks the name up in the module the host has bound, so it belongs after a successful
    // ShowPellick. T must be the export's real return type, as the cast cannot check it.
    return reinterpret_cast<T (*)()>(GetProcAddressSafe(PellickHost::Instance().module, name))();
  }

  testing::TempDir m_game;
  std::vector<std::string> m_captions;
  std::vector<std::string> m_texts;
};

TEST_F(PellickBridgeTest, DriveTimeoutIsClampedAndPassedOnlyOnceSet) {
  struct Case {
    int given, stored;
  };
  // The range is 100 to 30000 at both ends: 50 and -7 rise to 100, 45000 falls to 30000, and 2500
  // passes unchanged.
  for (const Case c : {Case{50, 100}, Case{45000, 30000}, Case{2500, 2500}, Case{-7, 100}}) {
    EXPECT_EQ(SetPellickDriveTimeout(c.given), c.stored) << c.given;
    EXPECT_EQ(GetPellickDriveTimeout(), c.stored);
  }
  // The loop above has set a timeout. Without this reset the first call would pass it on, and the
  // check for zero budget calls would fail.
  ResetPellickHostForTest();
  Install(TORVEX_PELLICK_TEST_LIBRARY);
  ASSERT_TRUE(ShowPellick(nullptr));
  EXPECT_EQ(Probe<int>("PellickTest_ShowCalls"), 1);
  EXPECT_EQ(Probe<unsigned>("PellickTest_BudgetCalls"), 0u);  // never set: not passed

  SetPellickDriveTimeout(2500);
  // Bound once: the library may even be gone from the folder now.
  std::filesystem::remove(m_game.File(MapLibraryFileName(NormalizePluginName("Pellick.dll"))));
  ASSERT_TRUE(ShowPellick(nullptr));
  // The count goes from 1 to 2, which shows that the second call reached the same loaded library
  // although its file is gone.
  EXPECT_EQ(Probe<int>("PellickTest_ShowCalls"), 2);
  EXPECT_EQ(Probe<unsigned>("PellickTest_LastBudget"), 2500u);
  EXPECT_TRUE(m_captions.empty());
}

TEST_F(PellickBridgeTest, ALibraryOffTheAllowListGivesBothBoxesEveryTime) {
  Install(TORVEX_PELLICK_TEST_LIBRARY);
  SetPluginAllowList({"other.dll"});
  const std::string hint =
      "Pellick.dll を読み込めません。\nInitialize.txt の setupPlugins() で setAllowedPlugins に \"Pellick.dll\" "
      "が入っているか確認してください。";
  // The second round shows that a refusal is reported again in full: attempt 0 fills entries 0 and
  // 1, attempt 1 entries 2 and 3.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(ShowPellick(nullptr));
    ASSERT_EQ(m_captions.size(), 2u * (attempt + 1));
    EXPECT_EQ(m_captions[2 * attempt], "Plugin Error");
    EXPECT_EQ(m_texts[2 * attempt], "DLL未ロード\nDLL名: Pellick.dll\n\n" + hint);
    EXPECT_EQ(m_captions[2 * attempt + 1], "System Info");
    EXPECT_EQ(m_texts[2 * attempt + 1], hint);
  }
  EXPECT_EQ(PellickHost::Instance().module, nullptr);
}

TEST_F(PellickBridgeTest, ALibraryWithoutTheDialogExportIsNotBound) {
  Install(TORVEX_PELLICK_TEST_NO_SHOW_LIBRARY);
  EXPECT_FALSE(ShowPellick(nullptr));
  ASSERT_EQ(m_captions.size(), 2u);
  EXPECT_EQ(m_captions[0], "Plugin Error");
  EXPECT_EQ(m_texts[0],
            "エクスポート関数不在\nDLL名: Pellick.dll\n関数名: ShowPellickDialog\nパス: ./Pellick/\n依存DLL: 要確認\n"
            "ShowPellickDialog エクスポートが見つかりません\nDLL名: Pellick.dll");
  EXPECT_EQ(m_texts[1], "ShowPellickDialog エクスポートが見つかりません\nDLL名: Pellick.dll");
  // A library that lacks the dialog's export must leave no entry behind that a later call could
  // jump to.
  EXPECT_EQ(PellickHost::Instance().showEntry, nullptr);
}

}  // namespace
}  // namespace torvex
