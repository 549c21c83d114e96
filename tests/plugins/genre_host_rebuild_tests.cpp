// The genre plug-in asks through its host table (entry 40) whether a stage
// script is being run again to build a game saved during a conversation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/plugins/genre_host_callbacks.h"

namespace torvex {
namespace {

std::int32_t RebuildPendingEntry() {
  using Fn = std::int32_t (*)();
  return reinterpret_cast<Fn>(const_cast<void*>(GenreHostCallbackTable().entries[40]))();
}

TEST(GenreHostRebuildEntry, AnswersOneOnlyWhileTheStageScriptRunsAgain) {
  Game2DHost& host = Game2DHost::Instance();
  host.ResetForLoad();
  Game2DResumeState state;
  state.mode = 4;
  state.stageScript = "walk";
  host.HoldPendingResume(state);
  EXPECT_EQ(RebuildPendingEntry(), 0) << "held, not yet running";
  std::int32_t during = -1;
  host.RebuildFromSave([&during](const std::string&) {
    during = RebuildPendingEntry();
    return false;
  });
  EXPECT_EQ(during, 1);
  EXPECT_EQ(RebuildPendingEntry(), 0);
  host.ResetForLoad();
}

}  // namespace
}  // namespace torvex
