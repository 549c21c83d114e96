// What a script sees of the player, played from the title of a small test
// game (tests/data/e2e/key_loop_title) by the real torvex program, with
// synthetic steps and with real input on a private X server (without and
// under openbox): the key loop an author runs after a line, a choice or a
// pick on the author's own screen sees no press until the player makes a
// new one, whichever press (Return, Space, a click) ended the line or made
// the pick; and the title's own load screen, shown over the title, finds
// the title shown and leaves it behind when it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/x11_input_driver.h"
#include "platform/files.h"
#include "platform/image_codec.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TORVEX_E2E_DATA_DIR) / "key_loop_title";

using Input = e2e::PlayInput;

// One start of the game laid out in `work`/game playing `steps` (a file of
// the test data) with the input given; its terminal output, empty after a
// failure.
std::string Play(const fs::path& work, const char* steps, Input input) {
  const std::string output = std::string(steps) + ".out";
  EXPECT_EQ(e2e::RunPlayWith(work, kData / steps, output, input), 0) << e2e::TailOf((work / output).string(), 4000);
  std::string log;
  EXPECT_TRUE(ReadWholeFileText((work / output).string(), &log));
  EXPECT_EQ(log.find("[TestSteps] 失敗"), std::string::npos) << e2e::TailOf((work / output).string(), 4000);
  return log;
}

class KeyLoopTitleE2E : public e2e::PlayInputTest {};

// Each line is ended, each choice and the author's screen picked, by its
// own press, and the key loop the story runs next sees nothing on its first
// turn nor on any turn before the steps' new press (made after the
// checkpoint fresh-N): loops 1 to 3 follow the lines (Return, Space, a
// click), 4 to 6 the choices (Return, Space, a click), 7 and 8 the screen
// (Return, a click). Return answers select and advance, Space and a click advance
// only. Each loop ends once.
TEST_P(KeyLoopTitleE2E, AKeyLoopAfterALineOrAPickSeesOnlyANewPress) {
  const fs::path work = Work("key_loop");
  e2e::LayOutTestGame(work, {kData});
  const std::string log = Play(work, "steps_story.txt", GetParam());
  ASSERT_FALSE(log.empty());
  const struct {
    const char* loop;
    const char* pressed;
  } loops[] = {{"1", "select 1 advance 1"}, {"2", "select 0 advance 1"}, {"3", "select 0 advance 1"},
               {"4", "select 1 advance 1"}, {"5", "select 0 advance 1"}, {"6", "select 0 advance 1"},
               {"7", "select 1 advance 1"}, {"8", "select 0 advance 1"}};
  std::size_t from = 0;
  for (const auto& l : loops) {
    SCOPED_TRACE(std::string("loop ") + l.loop);
    const std::string name = std::string("KeyLoop ") + l.loop;
    from = e2e::ExpectInOrder(log,
                              {name + " first select 0 advance 0", std::string("[TestSteps] チェックポイント fresh-") + l.loop,
                               name + " pressed " + l.pressed + " after "},
                              from);
    if (from == std::string::npos) return;
    EXPECT_EQ(e2e::CountOf(log, name + " pressed"), 1u);
  }
}

// Started again after that play, the title's つづきから runs the author's
// load screen: Title.isVisible answers the number 1 before and after the
// screen, as the title is drawn, and the load from the screen's slot hides
// the title, so the loaded line shows the very picture the story showed at
// it (saved-line), with no title over it. The line's text is left out: it
// is drawn in the colour of a line read before, as it was.
TEST_P(KeyLoopTitleE2E, ALoadFromTheAuthorsScreenOverTheTitleLeavesNoTitle) {
  const fs::path work = Work("title_load");
  e2e::LayOutTestGame(work, {kData});
  ASSERT_FALSE(Play(work, "steps_story.txt", GetParam()).empty());
  const std::string log = Play(work, "steps_load.txt", GetParam());
  ASSERT_FALSE(log.empty());
  e2e::ExpectInOrder(log, {"loads: title visible before 1 number", "loads: picked slot:0, title visible after 1",
                           "[TestSteps] チェックポイント loaded-line"});
  const ImageBgra saved = e2e::LoadCapture(work / "captures", "saved-line");
  const ImageBgra loaded = e2e::LoadCapture(work / "captures", "loaded-line");
  ASSERT_GT(saved.height, 0);
  // Everything above the line's text: the room, the window and its name.
  EXPECT_EQ(e2e::CountUnlikePixels(saved, loaded, 570, 8), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeyLoopTitleE2E,
                         ::testing::Values(Input::kSynthetic, Input::kX11, Input::kX11Openbox), e2e::PlayInputName);

}  // namespace
}  // namespace torvex
