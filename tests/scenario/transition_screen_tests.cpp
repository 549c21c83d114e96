// A scene transition drawn by the render core offscreen, read back at two
// moments of its time line.
#include <gtest/gtest.h>

#include "runtime/api/host/host_screen.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/transitions/transition_pictures.h"
#include "runtime/scenario/transitions/transition_playback.h"

namespace torvex {
namespace {

std::array<int, 3> CentrePixel() {
  RenderCore& core = GetRenderCore();
  core.StepSystemUiForTest();
  core.DrawFrame();
  int w = 0, h = 0;
  std::vector<std::uint8_t> frame;
  EXPECT_TRUE(core.CaptureFrameBgra32(&w, &h, &frame));
  const std::size_t i = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
  return {frame[i + 2], frame[i + 1], frame[i]};
}

TEST(TransitionScreen, CoverShowsAtItsCoveredMoment) {
  RenderCore& core = GetRenderCore();
  if (!core.InitializeOffscreen(160, 90)) GTEST_SKIP() << "no Vulkan device";
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiFadeOutMs(0);
  SetCompositionSizeForTest(160, 90);  // no main window here
  SceneTransParams params;
  params.type = "fade";
  params.color = 0x3366CC;
  params.color_given = true;
  SceneTransDefinition def;
  std::string error;
  ASSERT_TRUE(ResolveSceneTransType(params, false, def, error)) << error;
  std::vector<std::string> fx, rules;
  ASSERT_TRUE(PrepareTransitionPictures(def, params, "__scenetrans_", fx, rules, error)) << error;
  def.Apply(fx, 0);  // fade starts invisible
  RefreshTransitionScreen();
  const auto before = CentrePixel();
  def.Apply(fx, def.cover);
  RefreshTransitionScreen();
  const auto covered = CentrePixel();
  EXPECT_NE(before, covered);
  EXPECT_NEAR(covered[0], 0x33, 6);
  EXPECT_NEAR(covered[1], 0x66, 6);
  EXPECT_NEAR(covered[2], 0xCC, 6);
  RemoveTransitionPictures(fx, rules);
  SetCompositionSizeForTest(0, 0);
  core.Finalize();
}

}  // namespace
}  // namespace torvex
