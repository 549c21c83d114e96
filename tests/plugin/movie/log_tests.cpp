// The library log file beside the executable, switched by TXMOVIE_LOG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "plugin/movie/movie_log.h"

namespace txmovie {
namespace {

std::string LogPath() { return torvex::GetExeDirectory() + "/txmovie.log"; }

std::string ReadLog() {
  std::ifstream in(LogPath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MovieLogTest, FileOnlyWhileTheSwitchIsOn) {
  // A log left by an earlier run would make the checks for a missing file fail.
  std::remove(LogPath().c_str());
  for (const char* off : {"0", "0yes"}) {
    ::setenv("TXMOVIE_LOG", off, 1);
    // The switch is read once and remembered, so each new value needs a reset before it counts.
    ResetMovieLogForTest();
    MovieLog("[Quenmovie] off\n");
    EXPECT_FALSE(std::ifstream(LogPath()).good()) << off;
  }
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // log starts and has to replace it.
  std::ofstream(LogPath()) << "old contents\n";
  ::setenv("TXMOVIE_LOG", "1", 1);
  ResetMovieLogForTest();
  MovieLog("[Quenmovie] first\n");
  ::setenv("TXMOVIE_LOG", "0", 1);  // decided once: later changes do nothing
  MovieLogf(256, "[Quenmovie] n=%d\n", 7);
  // Read without a reset first, so the lines must already have reached the file.
  const std::string text = ReadLog();
  EXPECT_EQ(text.find("old contents"), std::string::npos);
  // The times differ from run to run, so the zeros just hold their place and the length is
  // compared.
  ASSERT_EQ(text.size(), std::string("[00:00:00.000] [Quenmovie] first\n[00:00:00.000] [Quenmovie] n=7\n").size());
  EXPECT_EQ(text[0], '[');
  EXPECT_EQ(text[3], ':');
  EXPECT_EQ(text[9], '.');
  // The time stamp and its space take 15 characters; the first message is 18 long with its
  // newline.
  EXPECT_EQ(text.substr(15, 18), "[Quenmovie] first\n");
  ResetMovieLogForTest();
  ::unsetenv("TXMOVIE_LOG");
  std::remove(LogPath().c_str());
}

}  // namespace
}  // namespace txmovie
