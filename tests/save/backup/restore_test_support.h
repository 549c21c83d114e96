// Shared by the restore tests: a temporary folder, folder snapshots and file
// operations that fail on request.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "runtime/save/backup/restore_file_ops.h"

namespace torvex::test {

/// Name -> content of the regular files directly in a folder.
using FolderFiles = std::map<std::string, std::string>;

inline FolderFiles ReadFolder(const std::string& folder) {
  FolderFiles files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string text;
    ReadWholeFileText(entry.path().string(), &text);
    files[entry.path().filename().string()] = text;
  }
  return files;
}

inline void WriteFolder(const std::string& folder, const FolderFiles& files) {
  std::filesystem::create_directories(folder);
  for (const auto& [name, text] : files) ASSERT_TRUE(WriteWholeFile(folder + "/" + name, text));
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvex_backup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  std::string m_root;
};

/// The real operations; the call numbered `fail_at` (from 1, every
/// operation counted) fails, and with `fail_rest` every later one too. A
/// failing ListFiles answers an empty list, a failing GetFreeDiskSpace -1.
class FaultyOps final : public saveload::RestoreFileOps {
 public:
  int calls = 0;
  int fail_at = 0;
  bool fail_rest = false;
  std::int64_t free_space = -2;  ///< -2 asks the real volume

  bool WriteFile(const std::string& p, const std::vector<std::uint8_t>& b) override {
    return !Fails() && m_real.WriteFile(p, b);
  }
  bool ReadFile(const std::string& p, std::vector<std::uint8_t>* b) override {
    if (Fails()) {
      b->clear();
      return false;
    }
    return m_real.ReadFile(p, b);
  }
  bool RemoveFile(const std::string& p) override { return !Fails() && m_real.RemoveFile(p); }
  bool MoveFile(const std::string& f, const std::string& t) override { return !Fails() && m_real.MoveFile(f, t); }
  bool CopyFile(const std::string& f, const std::string& t) override { return !Fails() && m_real.CopyFile(f, t); }
  bool CreateDirectory(const std::string& p) override { return !Fails() && m_real.CreateDirectory(p); }
  bool RemoveDirectory(const std::string& p) override { return !Fails() && m_real.RemoveDirectory(p); }
  bool Exists(const std::string& p) override { return !Fails() && m_real.Exists(p); }
  std::vector<std::string> ListFiles(const std::string& f) override {
    return Fails() ? std::vector<std::string>{} : m_real.ListFiles(f);
  }
  std::int64_t GetFreeDiskSpace(const std::string& f) override {
    if (Fails()) return -1;
    return free_space != -2 ? free_space : m_real.GetFreeDiskSpace(f);
  }

 private:
  bool Fails() {
    ++calls;
    return fail_at > 0 && (calls == fail_at || (fail_rest && calls > fail_at));
  }
  saveload::RestoreFileOpsReal m_real;
};

}  // namespace torvex::test
