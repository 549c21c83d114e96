// The window movie against the fake movie library copied into a scratch game
// folder as txmovie; a dummy host window of 1280x720.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "runtime/media/movie/movie_dll_binding.h"
#include "runtime/media/movie/packed_movie.h"
#include "runtime/plugins/plugin_loader.h"

namespace torvex::testing {

/// A host window of 1280x720 for the movie binding (the library needs one
/// to start a movie).
inline void UseDummyMovieHostWindow() {
  MovieDllBinding::Instance().SetHostWindowSource([](void** window, int* w, int* h) {
    static int dummy = 0;
    *window = &dummy;
    *w = 1280;
    *h = 720;
    return true;
  });
}

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Temporary movie files (and the leftover sweep) stay inside the scratch folder.
    const char* tmp = std::getenv("TMPDIR");
    m_old_tmp = tmp != nullptr ? tmp : "";
    m_temp.MakeDir("tmp");
    setenv("TMPDIR", m_temp.Sub("tmp").c_str(), 1);
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
    MovieDllBinding::Instance().ResetForTest();
    UseDummyMovieHostWindow();
    GetMovieTempFileState() = {};
  }
  void TearDown() override {
    MovieDllBinding::Instance().ResetForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest({});
    RemoveMovieTempFolder();
    GetMovieTempFileState() = {};
    if (m_old_tmp.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", m_old_tmp.c_str(), 1);
    }
  }
  void PutLibrary(const char* built, const std::string& name) {
    m_game.MakeDir("DLL");
    std::filesystem::copy_file(built, m_game.Sub("DLL/" + MapLibraryFileName(name)),
                               std::filesystem::copy_options::overwrite_existing);
  }
  template <typename Fn>
  Fn Fake(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddressSafe(MovieDllBinding::Instance().Module(), name));
  }
  ScratchDir m_temp;
  ScratchDir m_game;
  std::string m_old_tmp;
};

}  // namespace torvex::testing
