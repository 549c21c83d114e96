// Replays the visual-state fuzz corpus through the fuzz entry in every normal build.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"

// Feeds each regular file of the corpus folder to the fuzz entry, so that inputs kept from fuzzing
// also run without a fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(VisualStateFuzzCorpus, EveryCorpusFileRunsCleanly) {
  const std::filesystem::path corpus = TORVEX_VISUAL_STATE_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(corpus));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::vector<std::uint8_t> bytes;
    // An empty corpus file is a valid input, so a failed read is accepted when the size is zero.
    ASSERT_TRUE(torvex::ReadWholeFile(entry.path().string(), &bytes) || entry.file_size() == 0);
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
