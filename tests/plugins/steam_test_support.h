// The test Steam bridge in a scratch game: the library copied in as
// DLL/dunsteam with a stand-in client library beside it, the executable's
// folder pointed at the game, and the call log of the bound library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/scratch_dir.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/steam_bridge.h"

namespace torvex::testing {

/// The library as DLL/dunsteam and, unless `with_client` is false, a file
/// standing for the Steam client library beside it.
inline void PutSteamTestBridge(const ScratchDir& game, const char* library_file, bool with_client = true) {
  game.MakeDir("DLL");
  std::filesystem::copy_file(library_file, game.Sub("DLL/" + MapLibraryFileName("dunsteam.dll")),
                             std::filesystem::copy_options::overwrite_existing);
  if (with_client) game.Put("DLL/" + MapLibraryFileName("steam_api64.dll"), "client");
}

/// An export of the loaded test bridge, or null.
template <typename Fn>
Fn SteamTestExport(const char* name) {
  auto it = PluginRegistry::Instance().modules.find("dunsteam.dll");
  if (it == PluginRegistry::Instance().modules.end()) return nullptr;
  return reinterpret_cast<Fn>(GetProcAddressSafe(it->second, name));
}

/// The calls the loaded test bridge logged since the last take; empty when
/// it is not loaded.
inline std::string TakeSteamTestLog() {
  auto take = SteamTestExport<const char* (*)()>("SteamTest_TakeLog");
  return take != nullptr ? std::string(take()) : std::string();
}

/// A fresh game folder as the executable's folder, with a fresh plug-in
/// registry and Steam record; both are reset again at the end. The loader's
/// lines are kept off the terminal (a test's own capture still sees them).
class SteamGameFixture {
 public:
  SteamGameFixture() {
    ResetSteamBridgeForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_game.path());
  }
  ~SteamGameFixture() {
    ResetSteamBridgeForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest("");
  }
  SteamGameFixture(const SteamGameFixture&) = delete;
  SteamGameFixture& operator=(const SteamGameFixture&) = delete;
  const ScratchDir& game() const { return m_game; }

 private:
  DebugCapture m_quiet;
  ScratchDir m_game;
};

}  // namespace torvex::testing
