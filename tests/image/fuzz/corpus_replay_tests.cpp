// Replays a fuzz target's corpus (FuzzCorpusDir(), which each corpus program
// defines) through its entry point: every file must pass without a crash or a
// broken invariant.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace torvex::testing {
const char* FuzzCorpusDir();
}  // namespace torvex::testing

namespace {

TEST(FuzzCorpus, EveryFileReplaysCleanly) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(torvex::testing::FuzzCorpusDir())) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(torvex::ReadWholeFile(file.string(), &bytes) || std::filesystem::file_size(file) == 0);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
