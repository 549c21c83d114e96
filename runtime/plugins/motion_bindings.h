// The bound exports of the mesh motion library and the character animation
// library, with the runtime's instance tables and the motion render options.
// A library that is not bound leaves every pointer null; callers then do
// nothing. The plug-in host fills them when it loads a library. Main thread.
#pragma once

#include <map>

namespace torvex {

struct MotionLibraryExports {
  bool bound = false;
  bool bindTried = false;  ///< the library was looked for once
  void (*Init)(const void* drawCallbacks) = nullptr;
  void (*Shutdown)() = nullptr;
  int (*LoadModel)(const char* name, const char* path) = nullptr;
  int (*CreateInstance)(const char* name) = nullptr;
  void (*DestroyInstance)(int handle) = nullptr;
  int (*HasInstances)() = nullptr;
  int (*PlayMotion)(int handle, const char* motion, float fade) = nullptr;
  void (*SetAlpha)(int handle, float alpha) = nullptr;
  /// The mesh motion library only.
  int (*GetCanvasSize)(const char* name, int* width, int* height) = nullptr;
  void (*SetPosition)(int handle, float x, float y) = nullptr;
  void (*SetScale)(int handle, float sx, float sy) = nullptr;
  void (*SetVisible)(int handle, int visible) = nullptr;
  void (*SetWind)(int handle, float x, float y) = nullptr;
  void (*SetPart)(int handle, const char* part, int on) = nullptr;
  void (*SetPartOpacity)(int handle, const char* part, float opacity) = nullptr;
  void (*SetRenderLayer)(int handle, int layer) = nullptr;
  void (*RenderLayer)(int layer) = nullptr;
  /// The character animation library only.
  bool (*SetPartVisible)(int handle, const char* part, int visible) = nullptr;
  bool (*SetPartTexture)(int handle, const char* part, const char* texture) = nullptr;
};

/// The mesh motion library (Motion_*) and the character animation library (Anime_*).
MotionLibraryExports& MotionExports();
MotionLibraryExports& AnimeExports();
/// Instance handle -> render layer, as recorded by the render-layer requests.
std::map<int, int>& MotionInstanceLayers();
std::map<int, int>& AnimeInstanceLayers();

struct MotionRenderOptions {
  bool software = false;  ///< the library draws in software
};
/// Created on first use from TORVEX_MOTION_SOFTWARE; a distribution build
/// ignores the switch and says so once.
const MotionRenderOptions& GetMotionRenderOptions();
void ResetMotionRenderOptions();

/// Calls the library's shutdown when bound, empties its instance table and
/// forgets its exports and render options.
void ShutdownMotionLibrary(MotionLibraryExports& exports, std::map<int, int>& instances);

}  // namespace torvex
