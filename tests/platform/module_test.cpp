// Run-time library loading: Windows-style names, paths, missing libraries
// and exports.
#include "platform/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace torvex {
namespace {

using AddFn = int (*)(int, int);
using CountFn = int (*)();

std::string TestDirectory() {
  char buffer[4096];
  const ssize_t len = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, len > 0 ? static_cast<std::size_t>(len) : 0);
  return path.substr(0, path.find_last_of('/'));
}

TEST(ModuleTest, MapsWindowsNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"velaudio.dll", "libvelaudio.so"},
      {"VelAudio.DLL", "libVelAudio.so"},
      {"velaudio", "libvelaudio.so"},
      {"libfoo.so", "libfoo.so"},
      {"libfoo.so.1", "libfoo.so.1"},
      {"plugins\\txmovie.dll", "libtxmovie.so"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(MapLibraryFileName(name), expected) << name;
}

TEST(ModuleTest, LoadsByWindowsNameBesideExecutable) {
  const std::string dir = TestDirectory();
  const std::string names[] = {
      "TorvexTestMod.dll", "torvextestmod", "TORVEXTESTMOD.DLL", "torvextestmod.dll",
      dir + "/libtorvextestmod.so",         // a path is loaded as that path
      dir + "/TorvexTestMod.dll",           // a Windows name in a named folder
      dir + "\\torvextestmod.dll",          // Windows separator
  };
  ModuleHandle first = nullptr;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ModuleHandle module = LoadLibraryUtf8(name);
    ASSERT_NE(module, nullptr) << LastModuleError();
    if (first == nullptr) first = module;
    EXPECT_EQ(module, first);  // one loaded instance
    auto add = reinterpret_cast<AddFn>(GetProcAddressSafe(module, "TorvexTestModAdd"));
    ASSERT_NE(add, nullptr) << LastModuleError();
    EXPECT_EQ(add(2, 40), 42);
  }
  auto count = reinterpret_cast<CountFn>(GetProcAddressSafe(first, "TorvexTestModNextCount"));
  ASSERT_NE(count, nullptr);
  const int before = count();
  EXPECT_EQ(count(), before + 1);
  for (std::size_t i = 0; i < std::size(names); ++i) FreeModule(first);
}

TEST(ModuleTest, MissingExportAndLibraryAreReported) {
  ModuleHandle module = LoadLibraryUtf8("TorvexTestMod.dll");
  ASSERT_NE(module, nullptr) << LastModuleError();
  EXPECT_EQ(GetProcAddressSafe(module, "NoSuchExport"), nullptr);
  EXPECT_NE(LastModuleError().find("NoSuchExport"), std::string::npos) << LastModuleError();
  EXPECT_EQ(GetProcAddressSafe(module, nullptr), nullptr);
  EXPECT_EQ(GetProcAddressSafe(nullptr, "TorvexTestModAdd"), nullptr);
  FreeModule(module);
  FreeModule(nullptr);

  EXPECT_EQ(LoadLibraryUtf8("NoSuchModule.dll"), nullptr);
  EXPECT_NE(LastModuleError().find("libNoSuchModule.so"), std::string::npos) << LastModuleError();
  EXPECT_EQ(LoadLibraryUtf8(TestDirectory() + "/missing/libtorvextestmod.so"), nullptr);
  EXPECT_FALSE(LastModuleError().empty());
  EXPECT_EQ(LoadLibraryUtf8(""), nullptr);
  EXPECT_FALSE(LastModuleError().empty());
}

TEST(ModuleTest, BareNamesNeverReachTheSystemSearch) {
  // Present system-wide, absent beside the executable.
  EXPECT_EQ(LoadLibraryUtf8("z"), nullptr);
  EXPECT_EQ(LoadLibraryUtf8("libz.so.1"), nullptr);
  EXPECT_EQ(LoadLibraryUtf8("crypto.dll"), nullptr);
}

TEST(ModuleTest, SystemLibrariesLoadByTheirFileName) {
  ModuleHandle zlib = LoadSystemLibrary("libz.so.1");
  ASSERT_NE(zlib, nullptr) << LastModuleError();
  using VersionFn = const char* (*)();
  VersionFn version = nullptr;
  ASSERT_TRUE(ResolveProc(zlib, "zlibVersion", &version));
  EXPECT_NE(version(), nullptr);
  EXPECT_FALSE(ResolveProc(zlib, "NoSuchExport", &version));
  EXPECT_EQ(version, nullptr);
  FreeModule(zlib);

  EXPECT_EQ(LoadSystemLibrary("libtorvex-no-such-library.so.1"), nullptr);
  EXPECT_NE(LastModuleError().find("libtorvex-no-such-library.so.1"), std::string::npos) << LastModuleError();
}

TEST(ModuleTest, GetLoadedModuleNeverLoads) {
  EXPECT_EQ(GetLoadedModule("TorvexTestMod.dll"), nullptr);
  ModuleHandle module = LoadLibraryUtf8("torvextestmod.dll");
  ASSERT_NE(module, nullptr) << LastModuleError();
  EXPECT_EQ(GetLoadedModule("TorvexTestMod.dll"), module);
  EXPECT_EQ(GetLoadedModule("torvextestmod"), module);
  EXPECT_EQ(GetLoadedModule("libtorvextestmod.so"), module);
  // Asking adds no reference: one free unloads it.
  FreeModule(module);
  EXPECT_EQ(GetLoadedModule("TorvexTestMod.dll"), nullptr);
  EXPECT_EQ(GetLoadedModule(""), nullptr);
}

}  // namespace
}  // namespace torvex
