// The small accessors of the script API host: lip sync switch, 3D readiness,
// the scene-transition cover default, the bounding-box growth and the
// clipboard copy.
#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/pump.h"
#include "runtime/save/host/script_accessors.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "script/system/system_script_test_util.h"

namespace torvex {
namespace {

TEST(ScriptAccessors, BoundingBoxCoverAndSwitches) {
  BoundingBox3 box{0, 0, 0, 1, 1, 1};
  ExtendBoundingBox(&box, -1, 2, 0.5f);
  EXPECT_EQ(box.min_x, -1);
  EXPECT_EQ(box.min_y, 0);
  EXPECT_EQ(box.min_z, 0);
  EXPECT_EQ(box.max_x, 1);
  EXPECT_EQ(box.max_y, 2);
  EXPECT_EQ(box.max_z, 1);

  SceneTransCover cover{0, 5, 5, 7, 3.0f};
  InitSceneTransCover(&cover);
  EXPECT_EQ(cover.enabled, 1);
  EXPECT_EQ(cover.width, 1280);
  EXPECT_EQ(cover.height, 720);
  EXPECT_EQ(cover.image_id, -1);
  EXPECT_EQ(cover.scale, 1.0f);

  EXPECT_TRUE(GetLipSyncAutoEnabled());
  SetLipSyncAutoEnabled(false);
  EXPECT_FALSE(GetLipSyncAutoEnabled());
  SetLipSyncAutoEnabled(true);

  EXPECT_FALSE(IsScene3DReady()) << "no 3D renderer";
  GetScene3DView().renderer = nullptr;
  EXPECT_FALSE(IsScene3DReady()) << "no renderer at all";
  GetScene3DView().renderer = &GetScene3DView().ownRenderer;
}

// The pump this test starts goes with it: a screen shown by a later test
// waits for input only where a pump runs.
TEST(ScriptAccessors, ClipboardCopyUsesWindowsLineEnds) {
  const bool pump_before = IsPumpReady();
  testing::EnsureTestPump();
  EXPECT_TRUE(CopyTextToClipboard("a\nb\r\nc"));
  EXPECT_EQ(GetClipboardText(), u"a\r\nb\r\nc");
  if (!pump_before) ShutdownPump();
}

}  // namespace
}  // namespace torvex
