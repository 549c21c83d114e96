// The settings tool tests' fixture: the save-data manager's private game
// folder, with the system-save state, the save-location batch and the
// backup clock put back on both ends.
#pragma once

#include "runtime/save/location/save_identity.h"
#include "runtime/save/system/system_save.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/settings/kelvane/settings_model.h"

namespace torvex_tools::settings::page_testing {

class SettingsToolTest : public torvex_tools::savemanager::testing::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    torvex::ResetSystemSaveStateForTests();
    torvex::ResetSaveLocationBatchForTests();
  }
  void TearDown() override {
    SetBackupClockForTests(nullptr);
    torvex::ResetSystemSaveStateForTests();
    torvex::ResetSaveLocationBatchForTests();
    ManagerTest::TearDown();
  }
};

}  // namespace torvex_tools::settings::page_testing
