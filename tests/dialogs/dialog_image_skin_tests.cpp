// The dialog image skin: the folder and its data-root variant, the default
// pictures following the folder, per-kind settings, the image extension,
// the pack fallback and the missing-picture lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/dialog_test_pictures.h"
#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/media/media_folders.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using testing::BytesEntry;
using testing::TempDir;

// Sets a skin folder and per-kind pictures, then checks the paths that PrepareAssets puts into a
// confirm request or that the resolve calls return. Small generated PNGs in temporary folders or a
// mounted pack stand for the skins, so the expected paths can be written out exactly. The settings
// live for the whole process, which is why the fixture resets them before and after each test. The
// order of calls matters in several tests: a later folder or asset call changes what an earlier
// one left.
std::vector<std::uint8_t> SkinPng(int width, int height) { return testing::SolidPngBytes(width, height, 0x80); }

std::string ExeFolder() { return GetExeDirectory() + "/"; }

class DialogImageSkinTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    if (!m_exe_scratch.empty()) std::filesystem::remove_all(m_exe_scratch);
  }
  // Clears the confirm settings, media folders, host settings and storage together, since the
  // tests change the data root, the image extension and the mounted packs besides the skin itself.
  static void Reset() {
    ResetConfirmSettingsForTests();
    ResetMediaFolders();
    ResetApiHostSettings();
    testing::ResetStorage();
  }
  // A folder beside the test program, removed afterwards.
  std::string ExeScratch() {
    // Makes the name alone, not the directory; the data-root test needs it absent at first. The
    // process id keeps test programs running at the same time apart.
    m_exe_scratch = ExeFolder() + "skin_test_" + std::to_string(::getpid());
    return m_exe_scratch;
  }
  // Writes the three pictures without which PrepareAssets refuses: the background and the normal
  // picture of each button.
  void WriteDefaultSkin(const TempDir& dir, const std::string& sub) const {
    dir.Write(sub + "/dialog_end.png", SkinPng(64, 32));
    dir.Write(sub + "/btn_yes_off.png", SkinPng(16, 8));
    dir.Write(sub + "/btn_no_off.png", SkinPng(12, 8));
  }
  std::string m_exe_scratch;
};

TEST_F(DialogImageSkinTest, FolderNames) {
  // The bare name system, in either case and with or without a separator at its end, means
  // system/dialog beside the program. Other relative names are kept below the program's folder, an
  // absolute path stays where it is, and the results end in one slash.
  const struct {
    const char* text;
    std::string folder;
  } cases[] = {
      {"System\\", ExeFolder() + "system/dialog/"},
      {"system", ExeFolder() + "system/dialog/"},
      {"SYSTEM/", ExeFolder() + "system/dialog/"},
      {"skin/dialog", ExeFolder() + "skin/dialog/"},
      {"skin\\dialog\\", ExeFolder() + "skin/dialog/"},
      {"/abs/skin", "/abs/skin/"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Another folder is set first, so each case has to replace a value; for the empty text this
    // proves that it clears the folder.
    SetDialogImageDirectory("elsewhere");
    SetDialogImageDirectory(c.text);
    EXPECT_EQ(GetDialogImageDirectory(), c.folder);
  }
}

TEST_F(DialogImageSkinTest, DataRootVariantWinsOnlyWhenItExists) {
  // The data root is given as a bare name, which is looked up beside the program.
  const std::string root = GetFileName(ExeScratch());
  SetDataRoot(root);
  SetDialogImageDirectory("skin/dialog");
  EXPECT_EQ(GetDialogImageDirectory(), ExeFolder() + "skin/dialog/");
  ASSERT_TRUE(CreateDirectoryTree(m_exe_scratch + "/skin/dialog"));
  // The same text as before, set again now that the directory exists, gives the data-root variant.
  SetDialogImageDirectory("skin/dialog");
  EXPECT_EQ(GetDialogImageDirectory(), m_exe_scratch + "/skin/dialog/");
}

TEST_F(DialogImageSkinTest, DefaultPicturesFollowTheFolderUnlessGivenWhole) {
  TempDir dir;
  WriteDefaultSkin(dir, "a");
  WriteDefaultSkin(dir, "b");
  dir.Write("a/own.png", SkinPng(40, 20));
  SetDialogImageDirectory(dir.path() + "/a");
  // Slot 0 is the normal picture; the empty slots are filled from it, as yesPaths[3] shows below.
  const std::string yes[4] = {"own.png", "", "", ""};
  const std::string no[4] = {"own.png", "", "", ""};
  // The save kind gets its background and both buttons here, so it keeps the paths found in folder
  // a. The load kind gets just a panel and a layout, so its default pictures move to folder b.
  SetDialogImageAssets("save", "own.png", yes, no);
  SetDialogImagePanel("load", "own.png");
  SetDialogImageLayout("load", 1, 2, 3, 4);
  SetDialogImageDirectory(dir.path() + "/b");

  ImageConfirmRequest save, load;
  ASSERT_TRUE(PrepareAssets("save", &save));
  EXPECT_EQ(save.backgroundPath, dir.path() + "/a/own.png");
  EXPECT_EQ(save.yesPaths[3], dir.path() + "/a/own.png");
  ASSERT_TRUE(PrepareAssets("load", &load));
  EXPECT_EQ(load.backgroundPath, dir.path() + "/b/dialog_end.png");
  EXPECT_EQ(load.noPaths[0], dir.path() + "/b/btn_no_off.png");
  EXPECT_TRUE(load.panelPath.empty());  // dropped by the folder change
  EXPECT_TRUE(load.customLayout);
  // The layout outlives the folder change although the panel does not; the last of 1, 2, 3, 4 is
  // the second coordinate of no.
  EXPECT_EQ(load.noPos[1], 4);
}

TEST_F(DialogImageSkinTest, AssetsAfterLayoutDiscardTheLayoutAndAnimationIsClamped) {
  const std::string yes[4] = {"y.png", "", "", ""};
  const std::string no[4] = {"n.png", "", "", ""};
  // No pictures exist here: these settings are stored without looking for the files.
  SetDialogImageDirectory("/skin");
  SetDialogImageLayout("save", 1, 2, 3, 4);
  // A custom layout has to be set after the assets, because this call drops the one set before it.
  SetDialogImageAssets("save", "bg.png", yes, no);
  EXPECT_FALSE(FindDialogImageSkin("save")->assets.customLayout);
  SetDialogImageLayout("save", 1, 2, 3, 4);
  EXPECT_TRUE(FindDialogImageSkin("save")->assets.customLayout);
  // The animation is held in 0 to 3: 9 becomes 3 and, below, -1 becomes 0.
  SetDialogImageAnimation("save", 9);
  EXPECT_EQ(FindDialogImageSkin("save")->assets.animation, 3);
  SetDialogImageAnimation("save", -1);
  EXPECT_EQ(FindDialogImageSkin("save")->assets.animation, 0);
}

TEST_F(DialogImageSkinTest, AliasBorrowsThePanelButNotTheMessage) {
  TempDir dir;
  WriteDefaultSkin(dir, "s");
  dir.Write("s/panel.png", SkinPng(8, 8));
  dir.Write("s/msg.png", SkinPng(8, 8));
  SetDialogImageDirectory(dir.path() + "/s");
  SetDialogImagePanel("sceneJump", "panel.png");
  // The source has a message of its own, so the empty one in the result means it was not
  // inherited.
  SetDialogImageMessage("sceneJump", "msg.png");
  DialogImageSkin::Instance().InheritAlias("backlogJump", "sceneJump");
  ImageConfirmRequest request;
  ASSERT_TRUE(PrepareAssets("backlogJump", &request));
  EXPECT_EQ(request.panelPath, dir.path() + "/s/panel.png");
  EXPECT_TRUE(request.messagePath.empty());
}

TEST_F(DialogImageSkinTest, MissingPicturesAreReportedInOrder) {
  TempDir dir;
  SetDialogImageDirectory(dir.path());
  ImageConfirmRequest request;
  DebugCapture log;
  // The check stops at the first missing picture, so one line is logged although all three are
  // absent.
  EXPECT_FALSE(PrepareAssets("save", &request));
  EXPECT_EQ(log.Text(), "[Dialog][Image] missing background: " + dir.path() + "/dialog_end.png\n");
  dir.Write("dialog_end.png", SkinPng(8, 8));
  log.Clear();
  EXPECT_FALSE(PrepareAssets("save", &request));  // a picture that appeared is found
  EXPECT_EQ(log.Text(), "[Dialog][Image] missing yes.normal: " + dir.path() + "/btn_yes_off.png\n");
  dir.Write("btn_yes_off.png", SkinPng(8, 8));
  log.Clear();
  EXPECT_FALSE(PrepareAssets("save", &request));
  EXPECT_EQ(log.Text(), "[Dialog][Image] missing no.normal: " + dir.path() + "/btn_no_off.png\n");
}

TEST_F(DialogImageSkinTest, ConfiguredImageExtensionFindsTheVkcFile) {
  TempDir dir;
  // One byte that is no picture: the path is resolved without decoding the file.
  dir.Write("btn_yes_off.vkc", std::string("x"));
  SetKindExtension("image", "vkc");
  EXPECT_EQ(ResolveSkinImagePath(dir.path() + "/btn_yes_off.png"), dir.path() + "/btn_yes_off.vkc");
  SetKindExtension("image", "");
  // No such PNG exists, yet the path comes back as it was given.
  EXPECT_EQ(ResolveSkinImagePath(dir.path() + "/btn_yes_off.png"), dir.path() + "/btn_yes_off.png");
}

TEST_F(DialogImageSkinTest, PackedSkinIsFoundAsPackPath) {
  TempDir dir;
  ASSERT_TRUE(testing::MountPack(dir.path(), {BytesEntry(u"system/dialog/dialog_end.png", SkinPng(8, 8)),
                                              BytesEntry(u"system/dialog/part.png", SkinPng(8, 8))}));
  SetDialogImageDirectory("system");
  const std::string& folder = DialogImageSkin::Instance().Folder();
  EXPECT_EQ(ResolveSkinImagePath(folder + "dialog_end.png"), "pack:///system/dialog/dialog_end.png");
  // A name without an extension finds the packed PNG.
  EXPECT_EQ(ResolveSkinImagePath(folder + "part"), "pack:///system/dialog/part.png");
  EXPECT_TRUE(SkinFileExists("pack:///system/dialog/dialog_end.png"));
  EXPECT_FALSE(SkinFileExists("pack:///system/dialog/none.png"));
  EXPECT_EQ(ResolveSkinImagePath(folder + "none.png"), folder + "none.png");
  EXPECT_EQ(DialogImageSkin::Instance().ResolveRelative("part.png"), "pack:///system/dialog/part.png");
  // Here a miss gives an empty string, while ResolveSkinImagePath above hands its input back.
  EXPECT_EQ(DialogImageSkin::Instance().ResolveRelative("none.png"), "");
}

TEST_F(DialogImageSkinTest, ResolveRelativeRefusesEscapingNames) {
  TempDir dir;
  dir.Write("skin/inner.png", SkinPng(4, 4));
  // This file does exist, so the empty results for both spellings of its path come from refusing
  // the step out of the folder, not from a missing picture.
  dir.Write("outer.png", SkinPng(4, 4));
  SetDialogImageDirectory(dir.path() + "/skin");
  const DialogImageSkin& skin = DialogImageSkin::Instance();
  EXPECT_EQ(skin.ResolveRelative("inner.png"), dir.path() + "/skin/inner.png");
  EXPECT_EQ(skin.ResolveRelative("../outer.png"), "");
  EXPECT_EQ(skin.ResolveRelative("..\\outer.png"), "");
  EXPECT_EQ(skin.ResolveRelative("c:inner.png"), "");
  EXPECT_EQ(skin.ResolveRelative(""), "");
}

}  // namespace
}  // namespace torvex
