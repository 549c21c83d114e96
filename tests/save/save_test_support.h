// Shared fixture of the system save tests: a private temporary home (HOME
// and XDG folders), a fake program folder, fresh process-wide state and a
// capture of the debug output.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex::test {

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvex_save_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_home = m_root + "/home";
    m_program = m_root + "/game";
    std::filesystem::create_directories(m_home);
    std::filesystem::create_directories(m_program);
    setenv("HOME", m_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_home + "/.local/share").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_program);
    ResetSystemSaveStateForTests();
    SetFileFaultHook(nullptr);
    DiagLog::SetEnabled(false);
    DiagLog::SetDirectory(m_root);
    m_capture = std::make_unique<DebugCapture>();
  }

  void TearDown() override {
    m_capture.reset();
    DiagLog::SetEnabled(false);
    SetFileFaultHook(nullptr);
    ResetSystemSaveStateForTests();
    ResetSaveLocationForTests();
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }

  std::string SavePath() const { return GetSystemDataPath(); }
  bool Logged(std::string_view text) const { return m_capture->Contains(text); }
  std::string Log() const { return m_capture->Text(); }
  void ClearLog() { m_capture->Clear(); }

  std::vector<std::uint8_t> ReadBytes(const std::string& path) const {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
  }
  void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) const {
    ASSERT_TRUE(WriteWholeFile(path, bytes.data(), bytes.size()));
  }
  void WriteText(const std::string& path, std::string_view text) const {
    ASSERT_TRUE(WriteWholeFile(path, text.data(), text.size()));
  }
  /// Files of the save folder whose names start with `prefix`.
  std::vector<std::string> FilesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(GetSaveFolderPath())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }

  std::string m_root;
  std::string m_home;
  std::string m_program;
  std::unique_ptr<DebugCapture> m_capture;
};

}  // namespace torvex::test
