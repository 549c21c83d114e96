// The System rows of the save location and the system save's write mode.
#include <gtest/gtest.h>

#include <string>

#include "api/api_test_util.h"
#include "platform/debug_output.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"

namespace torvex::testing {
namespace {

// Checks the answers of the System rows together with the state they leave in the save location
// and the system save. The write mode is shared by the whole process, so TearDown sets it back
// through the empty string, the word that gives mode 0.
class SaveLocationRowsTest : public ApiTest {
 protected:
  void TearDown() override {
    SetSaveDataModeFromString("");
    ApiTest::TearDown();
  }
};

TEST_F(SaveLocationRowsTest, ModeRootIdAndRedirect) {
  // An upper-case letter is accepted although the error text lists lower-case ones, and the answer
  // quotes the word as it was written.
  ASSERT_TRUE(Call("System", "setSaveDataMode", {Arg("Z")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSaveDataMode ok: \"Z\"");
  EXPECT_NE(GetSystemSaveWriteMode(), 0);
  EXPECT_FALSE(Call("System", "setSaveDataMode", {Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSaveDataMode invalid mode: \"x\" (expected: \"\" | \"c\" | \"z\")");
  ASSERT_TRUE(Call("System", "setSaveDataMode", {Arg("")}));
  EXPECT_EQ(GetSystemSaveWriteMode(), 0);

  EXPECT_FALSE(Call("System", "setSaveRoot", {Arg("desktop")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSaveRoot invalid kind: desktop");
  // A long word is quoted in part, in the answer and on the debug output.
  {
    // The capture lives only in this block, so it covers just the refused call.
    DebugCapture capture;
    EXPECT_FALSE(Call("System", "setSaveRoot", {Arg(std::string(5000, 'k'))}));
    EXPECT_EQ(m_result, "[Line 1] System.setSaveRoot invalid kind: " + std::string(64, 'k') + "…");
    EXPECT_TRUE(capture.Contains("invalid value: \"" + std::string(64, 'k') + "…\"\n")) << capture.Text().size();
    // A run of 65 letters would mean that more than the quoted 64 got through somewhere in the
    // output.
    EXPECT_FALSE(capture.Contains(std::string(65, 'k')));
  }
  ASSERT_TRUE(Call("System", "setSaveProduct", {Arg("Maker"), Arg("Game")}));
  EXPECT_EQ(GetSaveBrandName(), u"Maker");

  const std::u16string id = GetSaveDataId();
  // A refused ID still lets the call succeed: the refusal stands in the answer, with the length in
  // bytes, and the ID read before the call stays in force.
  ASSERT_TRUE(Call("System", "setSaveDataID", {Arg(std::string(2000, 'i'))}));
  EXPECT_TRUE(m_result.starts_with("[Line 1] System.setSaveDataId refused: ID が長すぎます（2000 バイト")) << m_result;
  EXPECT_EQ(GetSaveDataId(), id);

  // While a redirect is active the root and folder rows succeed but change nothing, so the path
  // taken here must still be the same after both calls.
  SetSaveRedirect(true, m_dir + "/moved/");
  const std::string folder = GetSaveFolderPath();
  ASSERT_TRUE(Call("System", "setSaveRoot", {Arg("AppData")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSaveRoot skipped (redirect active)");
  ASSERT_TRUE(Call("System", "setSaveFolder", {Arg("other")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSaveFolder skipped (redirect active)");
  EXPECT_EQ(GetSaveFolderPath(), folder);
  // This class's TearDown puts back the write mode only, so the redirect is ended here.
  SetSaveRedirect(false, "");
}

}  // namespace
}  // namespace torvex::testing
