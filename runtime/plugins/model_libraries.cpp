#include "runtime/plugins/model_libraries.h"

#include <algorithm>
#include <string>

#include "platform/module.h"
#include "platform/text.h"
#include "runtime/core/stand_in_log.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {

namespace {

template <typename Fn>
void BindExport(ModuleHandle module, const std::string& prefix, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddressSafe(module, (prefix + name).c_str()));
}

// Loads the library through the plug-in host the first time it is needed and
// takes its exports; a missing library is looked for once per run.
MotionLibraryExports& BoundLibrary(bool anime) {
  MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.bound || e.bindTried) return e;
  e.bindTried = true;
  ModuleHandle module = EnsurePluginLoaded(anime ? "velanime.dll" : "velmotion.dll");
  if (module == nullptr) return e;
  const std::string prefix = anime ? "Anime_" : "Motion_";
  BindExport(module, prefix, "Init", &e.Init);
  BindExport(module, prefix, "Shutdown", &e.Shutdown);
  BindExport(module, prefix, "LoadModel", &e.LoadModel);
  BindExport(module, prefix, "CreateInstance", &e.CreateInstance);
  BindExport(module, prefix, "DestroyInstance", &e.DestroyInstance);
  BindExport(module, prefix, "HasInstances", &e.HasInstances);
  BindExport(module, prefix, "PlayMotion", &e.PlayMotion);
  BindExport(module, prefix, "SetAlpha", &e.SetAlpha);
  BindExport(module, prefix, "SetPosition", &e.SetPosition);
  BindExport(module, prefix, "SetScale", &e.SetScale);
  BindExport(module, prefix, "SetVisible", &e.SetVisible);
  BindExport(module, prefix, "SetWind", &e.SetWind);
  BindExport(module, prefix, "SetRenderLayer", &e.SetRenderLayer);
  BindExport(module, prefix, "RenderLayer", &e.RenderLayer);
  if (anime) {
    BindExport(module, prefix, "SetPartVisible", &e.SetPartVisible);
    BindExport(module, prefix, "SetPartTexture", &e.SetPartTexture);
  } else {
    BindExport(module, prefix, "GetCanvasSize", &e.GetCanvasSize);
    BindExport(module, prefix, "SetPart", &e.SetPart);
    BindExport(module, prefix, "SetPartOpacity", &e.SetPartOpacity);
  }
  if (e.Init != nullptr) e.Init(nullptr);
  e.bound = true;
  return e;
}

// A model path must stay inside the game: a safe relative path or a pack
// entry, resolved before the library sees it.
bool LoadModelThrough(bool anime, const std::string& name, const std::string& path) {
  MotionLibraryExports& e = BoundLibrary(anime);
  if (e.LoadModel == nullptr || name.empty()) return false;
  std::u16string rest;
  const bool pack = StorageResolver::StripPackScheme(Utf8ToWide(path), &rest);
  if (!pack && !IsSafeRelativePath(path)) {
    ReportRefusedAssetName("モデル", path);
    return false;
  }
  std::string resolved;
  if (!StorageResolver::Instance().ResolvePath(path, &resolved) || resolved.empty()) return false;
  return e.LoadModel(name.c_str(), resolved.c_str()) != 0;
}

int CreateInstanceThrough(bool anime, const std::string& name) {
  MotionLibraryExports& e = BoundLibrary(anime);
  if (e.CreateInstance == nullptr || name.empty()) return 0;
  return std::max(0, e.CreateInstance(name.c_str()));
}

void DestroyInstanceThrough(bool anime, int handle) {
  MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (handle <= 0 || e.DestroyInstance == nullptr) return;
  e.DestroyInstance(handle);
  std::map<int, int>& layers = anime ? AnimeInstanceLayers() : MotionInstanceLayers();
  layers.erase(handle);
  if (e.HasInstances != nullptr && e.HasInstances() == 0) layers.clear();
}

bool PlayMotionThrough(bool anime, int handle, const std::string& motion, float fade) {
  MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  return handle > 0 && e.PlayMotion != nullptr && e.PlayMotion(handle, motion.c_str(), fade) != 0;
}

void SetAlphaThrough(bool anime, int handle, float alpha) {
  MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.SetAlpha != nullptr) e.SetAlpha(handle, alpha);
}

}  // namespace

bool AnimeLoadModel(const std::string& name, const std::string& path) {
  return LoadModelThrough(true, name, path);
}

int AnimeCreateInstance(const std::string& name) { return CreateInstanceThrough(true, name); }

void AnimeDestroyInstance(int handle) { DestroyInstanceThrough(true, handle); }

void AnimeDestroyAll() { LogStandInOnce("AnimeDestroyAll"); }

bool AnimePlayMotion(int handle, const std::string& motion, float fade) {
  return PlayMotionThrough(true, handle, motion, fade);
}

void AnimeStopMotion(int /*handle*/) { LogStandInOnce("AnimeStopMotion"); }

bool AnimeSetExpression(int /*handle*/, const std::string& /*expression*/) {
  LogStandInOnce("AnimeSetExpression");
  return false;
}

void AnimeSetPosition(int id, float x, float y) {
  if (auto fn = AnimeExports().SetPosition) fn(id, x, y);
}

void AnimeSetScale(int id, float sx, float sy) {
  if (auto fn = AnimeExports().SetScale) fn(id, sx, sy);
}

void AnimeSetAlpha(int handle, float alpha) { SetAlphaThrough(true, handle, alpha); }

void AnimeSetVisible(int id, bool visible) {
  if (auto fn = AnimeExports().SetVisible) fn(id, visible ? 1 : 0);
}

void AnimeSetWind(int id, float x, float y) {
  if (auto fn = AnimeExports().SetWind) fn(id, x, y);
}

bool MotionLoadModel(const std::string& name, const std::string& path) {
  return LoadModelThrough(false, name, path);
}

int MotionCreateInstance(const std::string& name) { return CreateInstanceThrough(false, name); }

void MotionGetCanvasSize(const std::string& name, int* width, int* height) {
  MotionLibraryExports& e = BoundLibrary(false);
  int w = 0, h = 0;
  if (e.GetCanvasSize == nullptr || e.GetCanvasSize(name.c_str(), &w, &h) == 0) return;
  *width = w;
  *height = h;
}

void MotionDestroyInstance(int handle) { DestroyInstanceThrough(false, handle); }

void MotionDestroyAll() { LogStandInOnce("MotionDestroyAll"); }

void MotionSetParameter(int /*handle*/, const std::string& /*param*/, float /*value*/) {
  LogStandInOnce("MotionSetParameter");
}

void MotionResetParameters(int /*handle*/) { LogStandInOnce("MotionResetParameters"); }

bool MotionPlayMotion(int handle, const std::string& motion, float fade) {
  return PlayMotionThrough(false, handle, motion, fade);
}

bool MotionPlayMotionEx(int /*handle*/, const std::string& /*motion*/, float /*fade_in*/, float /*fade_out*/,
                        float /*loop*/, int /*priority*/) {
  LogStandInOnce("MotionPlayMotionEx");
  return false;
}

void MotionStopMotion(int /*handle*/) { LogStandInOnce("MotionStopMotion"); }

void MotionStopMotionFade(int /*handle*/, float /*fade_ms*/) { LogStandInOnce("MotionStopMotionFade"); }

void MotionSetMotionFade(int /*handle*/, float /*fade_ms*/) { LogStandInOnce("MotionSetMotionFade"); }

bool MotionSetExpression(int /*handle*/, const std::string& /*expression*/) {
  LogStandInOnce("MotionSetExpression");
  return false;
}

void MotionSetPosition(int id, float x, float y) {
  if (auto fn = MotionExports().SetPosition) fn(id, x, y);
}

void MotionSetScale(int id, float sx, float sy) {
  if (auto fn = MotionExports().SetScale) fn(id, sx, sy);
}

void MotionSetAlpha(int handle, float alpha) { SetAlphaThrough(false, handle, alpha); }

void MotionSetVisible(int id, bool visible) {
  if (auto fn = MotionExports().SetVisible) fn(id, visible ? 1 : 0);
}

void MotionSetWind(int id, float x, float y) {
  if (auto fn = MotionExports().SetWind) fn(id, x, y);
}

void MotionSetAutoBlink(int /*handle*/, bool /*on*/) { LogStandInOnce("MotionSetAutoBlink"); }

void MotionSetAutoBlinkTiming(int /*handle*/, float /*min_ms*/, float /*max_ms*/, float /*a*/, float /*b*/,
                              float /*c*/) {
  LogStandInOnce("MotionSetAutoBlinkTiming");
}

void MotionSetAutoBlinkParams(int /*handle*/, const std::string& /*csv*/) {
  LogStandInOnce("MotionSetAutoBlinkParams");
}

void MotionSetLipSync(int /*handle*/, bool /*on*/) { LogStandInOnce("MotionSetLipSync"); }

void MotionSetLipSyncValue(int /*handle*/, float /*level*/) { LogStandInOnce("MotionSetLipSyncValue"); }

void MotionSetLipSyncTuning(int /*handle*/, float /*gain*/, float /*a*/, float /*b*/) {
  LogStandInOnce("MotionSetLipSyncTuning");
}

void MotionSetLipSyncParams(int /*handle*/, const std::string& /*csv*/) { LogStandInOnce("MotionSetLipSyncParams"); }

void MotionSetPart(int id, const std::string& part, bool on) {
  if (auto fn = MotionExports().SetPart) fn(id, part.c_str(), on ? 1 : 0);
}

void MotionSetPartOpacity(int id, const std::string& part, float opacity) {
  if (auto fn = MotionExports().SetPartOpacity) fn(id, part.c_str(), opacity);
}

}  // namespace torvex
