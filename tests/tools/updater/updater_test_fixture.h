// A private temporary game folder for the updater's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"

namespace torvex::update::testing {

// Creates the folder before each test and deletes it afterwards. The base class needs the leading
// ::, since plain testing is this namespace.
class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-upd-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_root = m_dir.string() + "/";
    InvalidatePathCache();
  }
  void TearDown() override {
    // Passing an error code keeps a failed clean-up from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
    InvalidatePathCache();
  }
  void Put(const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = m_dir / relative;
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the cache is cleared.
    std::ofstream(path, std::ios::binary) << bytes;
    InvalidatePathCache();
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(m_dir / relative, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Has(const std::string& relative) const {
    std::error_code ignored;
    // Looks at the entry itself, so a dangling link counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(m_dir / relative, ignored));
  }

  std::filesystem::path m_dir;
  std::string m_root;  ///< the game folder, ending with '/'
};

}  // namespace torvex::update::testing
