/*
 * Carries the engine's calls on two model families, anime and motion, to the function tables that
 * motion_bindings.cpp fills from the libraries. Loading and creating run through shared helpers
 * that first bind and initialise the library. The other forwarders only look at the table: they
 * test that the library is bound and that the wanted export exists, then call it, so they never
 * start a library themselves. Destroying also keeps two things outside the library in step with
 * it: the family's table of instance layers and its model draw lists.
 */
#include "runtime/plugins/model_libraries.h"

#include <algorithm>
#include <string>

#include "platform/text.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/motion_bindings.h"
#include "runtime/storage/path_forms.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex {

namespace {

// The family's exports while the library is bound; null otherwise, so a
// forwarder does nothing.
const MotionLibraryExports* Bound(bool anime) {
  // The table is a function-local static, so the pointer returned below stays valid, but the
  // shutdown functions reset its contents in place. Forwarders therefore fetch it again on each
  // call and do not keep it. A bound library has only its required exports for certain, which is
  // why a second test for the single function follows in the forwarders.
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  return e.bound ? &e : nullptr;
}
// Reads the table without loading anything: a forwarder called before the first load or create
// finds no bound library and returns at once.
const MotionLibraryExports* AnimeLib() { return Bound(true); }
const MotionLibraryExports* MotionLib() { return Bound(false); }

// Building a std::string from a null pointer is undefined, so a null answer becomes the empty
// text. The characters are copied, so the result does not depend on how long the library keeps its
// buffer.
std::string TextOrEmpty(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Selects both the export that LoadThrough calls and the label used when a path is refused.
enum class LoadKind { kModel, kMotion, kExpression };

// Used only when a path is refused. The switch covers each enumerator, so the last return is
// reached only by a value outside the enum.
const char* RefusalLabel(bool anime, LoadKind kind) {
  switch (kind) {
    case LoadKind::kModel: return anime ? "部品アニメのモデル" : "モーションのモデル";
    case LoadKind::kMotion: return anime ? "部品アニメの動き" : "モーションの動き";
    case LoadKind::kExpression: return anime ? "部品アニメの表情" : "モーションの表情";
  }
  return "";
}

// A path must stay inside the game (a safe relative path or an allowed
// path); it is resolved before the library sees it, and passed as given
// when it does not resolve (the library then reports it missing).
bool LoadThrough(bool anime, LoadKind kind, const std::string& name, const std::string& path) {
  // This has to come before the table is read: on first use it resolves the exports and calls
  // Init, and until then the pointers are null.
  if (!(anime ? EnsureAnimeReady() : EnsureMotionReady())) return false;
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  // LoadModel is one of the exports a bound library must have, but LoadMotion and LoadExpression
  // are optional. The null test below turns a missing one into a failed load.
  int (*fn)(const char*, const char*) = kind == LoadKind::kModel    ? e.LoadModel
                                        : kind == LoadKind::kMotion ? e.LoadMotion
                                                                    : e.LoadExpression;
  if (fn == nullptr) return false;
  StorageResolver& resolver = StorageResolver::Instance();
  // The test is made on the path as given, before it is resolved, and passing either half is
  // enough. A refused path returns here and never reaches the resolver or the library.
  if (!IsSafeRelativePath(path) && !resolver.IsPathAllowed(path)) {
    ReportRefusedAssetName(RefusalLabel(anime, kind), path);
    return false;
  }
  std::string resolved;
  // A resolver that fails and one that succeeds with an empty result are treated alike: the given
  // path is used.
  if (!resolver.ResolvePath(path, &resolved) || resolved.empty()) resolved = path;
  const bool ok = fn(name.c_str(), resolved.c_str()) != 0;
  // Runs after the library's load has returned, whether or not it succeeded, and for anime models
  // only. The result is kept in ok first so that it is still the load's own answer that is
  // returned.
  if (anime && kind == LoadKind::kModel) ReportMissingPartsAnimeImages();
  return ok;
}

// Readies the library like LoadThrough, then folds the failure answers into one: a library answer
// of -3 becomes 0, while handle 5 stays 5. Callers can therefore treat 0 as "no instance".
int CreateInstanceThrough(bool anime, const std::string& name) {
  if (!(anime ? EnsureAnimeReady() : EnsureMotionReady())) return 0;
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.CreateInstance == nullptr) return 0;
  return std::max(0, e.CreateInstance(name.c_str()));
}

// When no instance is left, what the family still shows goes.
void DropListsWhenEmpty(bool anime) {
  // A library without HasInstances counts as empty here, so its lists are cleared after each
  // destroy.
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.HasInstances != nullptr && e.HasInstances() != 0) return;
  // The flag is true for the motion family, the reverse of the anime flag used in this file.
  // ReleaseModelDrawTarget in the shutdown functions takes its flag the same way round.
  ClearModelDrawLists(!anime);
}

// The order matters: the library drops the instance first, so that HasInstances in
// DropListsWhenEmpty sees the state without it. The layer entry is removed even when the library
// has no DestroyInstance, so a handle that is reused later does not inherit an old layer.
void DestroyInstanceThrough(bool anime, int handle) {
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.DestroyInstance != nullptr) e.DestroyInstance(handle);
  LayerTableRemove(anime ? AnimeInstanceLayers() : MotionInstanceLayers(), handle);
  DropListsWhenEmpty(anime);
}

// Nothing can be left afterwards, so the lists are cleared without asking HasInstances. The layer
// table and the lists are emptied even when the export is missing.
void DestroyAllThrough(bool anime) {
  const MotionLibraryExports& e = anime ? AnimeExports() : MotionExports();
  if (e.DestroyAllInstances != nullptr) e.DestroyAllInstances();
  (anime ? AnimeInstanceLayers() : MotionInstanceLayers()).clear();
  ClearModelDrawLists(!anime);
}

}  // namespace

// Compares the whole lowered name: "AboveCG" becomes "abovecg" and gives 1, and the digit "2"
// gives 2. Blanks are not trimmed and numbers are not parsed, so " cg" and "02" both give -1.
int ParseModelStage(std::string_view name) {
  const std::string w = AsciiToLower(name);
  if (w == "chara" || w == "character" || w == "default" || w == "0") return 0;
  if (w == "cg" || w == "abovecg" || w == "aboveeventcg" || w == "1") return 1;
  if (w == "front" || w == "2") return 2;
  return -1;
}

// ---- Anime

bool AnimeLoadModel(const std::string& name, const std::string& path) {
  return LoadThrough(true, LoadKind::kModel, name, path);
}
bool AnimeLoadMotion(const std::string& model, const std::string& path) {
  return LoadThrough(true, LoadKind::kMotion, model, path);
}
bool AnimeLoadExpression(const std::string& model, const std::string& path) {
  return LoadThrough(true, LoadKind::kExpression, model, path);
}
// Leaves the layer table and the draw lists alone; only the destroy functions and AnimeUnloadAll
// touch the layer entries from this family's side here.
void AnimeUnloadModel(const std::string& name) {
  if (auto e = AnimeLib(); e && e->UnloadModel) e->UnloadModel(name.c_str());
}
void AnimeUnloadAll() {
  if (auto e = AnimeLib(); e && e->UnloadAll) e->UnloadAll();
  // Stands outside the test above, so the table is emptied even when the library is not bound or
  // has no UnloadAll.
  AnimeInstanceLayers().clear();
}
int AnimeCreateInstance(const std::string& name) { return CreateInstanceThrough(true, name); }
void AnimeDestroyInstance(int handle) { DestroyInstanceThrough(true, handle); }
void AnimeDestroyAll() { DestroyAllThrough(true); }
// False covers three cases that the caller cannot tell apart: no bound library, no such export, or
// a 0 answer from the library. The tests short-circuit from left to right, so the pointer is never
// called while null.
bool AnimePlayMotion(int handle, const std::string& motion, float fade) {
  auto e = AnimeLib();
  return e && e->PlayMotion && e->PlayMotion(handle, motion.c_str(), fade) != 0;
}
void AnimeStopMotion(int handle) {
  if (auto e = AnimeLib(); e && e->StopMotion) e->StopMotion(handle);
}
bool AnimeSetExpression(int handle, const std::string& expression) {
  auto e = AnimeLib();
  return e && e->SetExpression && e->SetExpression(handle, expression.c_str()) != 0;
}
void AnimeSetPosition(int handle, float x, float y) {
  if (auto e = AnimeLib(); e && e->SetPosition) e->SetPosition(handle, x, y);
}
void AnimeSetScale(int handle, float sx, float sy) {
  if (auto e = AnimeLib(); e && e->SetScale) e->SetScale(handle, sx, sy);
}
void AnimeSetAlpha(int handle, float alpha) {
  if (auto e = AnimeLib(); e && e->SetAlpha) e->SetAlpha(handle, alpha);
}
// Booleans cross into the library as the integers 1 and 0, here and in the other on/off setters.
void AnimeSetVisible(int handle, bool visible) {
  if (auto e = AnimeLib(); e && e->SetVisible) e->SetVisible(handle, visible ? 1 : 0);
}
void AnimeSetWind(int handle, float wx, float wy) {
  if (auto e = AnimeLib(); e && e->SetWind) e->SetWind(handle, wx, wy);
}
void AnimeSetDrawOrder(int handle, int order) {
  if (auto e = AnimeLib(); e && e->SetDrawOrder) e->SetDrawOrder(handle, order);
}
bool AnimePlayOverlay(int handle, const std::string& motion, float a, float b) {
  auto e = AnimeLib();
  return e && e->PlayOverlay && e->PlayOverlay(handle, motion.c_str(), a, b) != 0;
}
void AnimeStopOverlay(int handle, const std::string& motion) {
  if (auto e = AnimeLib(); e && e->StopOverlay) e->StopOverlay(handle, motion.c_str());
}
void AnimeStopAllOverlays(int handle) {
  if (auto e = AnimeLib(); e && e->StopAllOverlays) e->StopAllOverlays(handle);
}
void AnimeClearExpression(int handle) {
  if (auto e = AnimeLib(); e && e->ClearExpression) e->ClearExpression(handle);
}
void AnimeResetPhysics(int handle) {
  if (auto e = AnimeLib(); e && e->ResetPhysics) e->ResetPhysics(handle);
}
// The array length in the parameter is not checked by the compiler, since it becomes a plain
// pointer. The caller must supply at least five floats, because n[0] to n[4] are read whenever the
// export exists.
void AnimeSet3DSetup(int handle, bool enabled, const float n[5]) {
  if (auto e = AnimeLib(); e && e->Set3DSetup) e->Set3DSetup(handle, enabled ? 1 : 0, n[0], n[1], n[2], n[3], n[4]);
}
void AnimeSet3DAngles(int handle, float a, float b, float c) {
  if (auto e = AnimeLib(); e && e->Set3DAngles) e->Set3DAngles(handle, a, b, c);
}
void AnimeSet3DStrength(int handle, float a, float b) {
  if (auto e = AnimeLib(); e && e->Set3DStrength) e->Set3DStrength(handle, a, b);
}
bool AnimeIsPlaying(int handle) {
  auto e = AnimeLib();
  return e && e->IsMotionPlaying && e->IsMotionPlaying(handle) != 0;
}
// Asked of the library separately from AnimeIsPlaying, not derived from it. Without a library both
// answer false, so "not playing" must not be read as "finished".
bool AnimeIsFinished(int handle) {
  auto e = AnimeLib();
  return e && e->IsMotionFinished && e->IsMotionFinished(handle) != 0;
}
// Passes the library's number on unchanged; 0 also stands for a library that is not bound.
int AnimeGetInstanceCount() {
  auto e = AnimeLib();
  return e && e->GetInstanceCount ? e->GetInstanceCount() : 0;
}
bool AnimeHasInstances() {
  auto e = AnimeLib();
  return e && e->HasInstances && e->HasInstances() != 0;
}

// ---- Motion

bool MotionLoadModel(const std::string& name, const std::string& path) {
  return LoadThrough(false, LoadKind::kModel, name, path);
}
bool MotionLoadMotion(const std::string& model, const std::string& path) {
  return LoadThrough(false, LoadKind::kMotion, model, path);
}
bool MotionLoadExpression(const std::string& model, const std::string& path) {
  return LoadThrough(false, LoadKind::kExpression, model, path);
}
void MotionUnloadModel(const std::string& name) {
  if (auto e = MotionLib(); e && e->UnloadModel) e->UnloadModel(name.c_str());
}
void MotionUnloadAll() {
  if (auto e = MotionLib(); e && e->UnloadAll) e->UnloadAll();
  // Emptied whether or not the library took the call, as in AnimeUnloadAll.
  MotionInstanceLayers().clear();
}
int MotionCreateInstance(const std::string& name) { return CreateInstanceThrough(false, name); }

void MotionGetCanvasSize(const std::string& name, int* width, int* height) {
  auto e = MotionLib();
  // The library writes into these locals and the caller's variables are set only after a nonzero
  // answer, so a failed call cannot leave one of them half updated. On success width and height
  // are both written, so neither may be null.
  int w = 0, h = 0;
  if (!e || e->GetCanvasSize == nullptr || e->GetCanvasSize(name.c_str(), &w, &h) == 0) return;
  *width = w;
  *height = h;
}

void MotionDestroyInstance(int handle) { DestroyInstanceThrough(false, handle); }
void MotionDestroyAll() { DestroyAllThrough(false); }
void MotionSetParameter(int handle, const std::string& param, float value) {
  if (auto e = MotionLib(); e && e->SetParameter) e->SetParameter(handle, param.c_str(), value);
}
// A 0.0 answer may be the parameter's real value or mean that the library or the export is absent.
float MotionGetParameter(int handle, const std::string& param) {
  auto e = MotionLib();
  return e && e->GetParameter ? e->GetParameter(handle, param.c_str()) : 0.0f;
}
void MotionResetParameters(int handle) {
  if (auto e = MotionLib(); e && e->ResetParameters) e->ResetParameters(handle);
}
bool MotionPlayMotion(int handle, const std::string& motion, float fade) {
  auto e = MotionLib();
  return e && e->PlayMotion && e->PlayMotion(handle, motion.c_str(), fade) != 0;
}
bool MotionPlayMotionEx(int handle, const std::string& motion, float p1, float p2, float p3, int p4) {
  auto e = MotionLib();
  if (!e) return false;
  // The fallback depends on the export being absent, not on its answer: a 0 from PlayMotionEx is
  // returned as false and no second play is tried. With the values 200, 300, 1 and 2 the fallback
  // plays with 200 as its fade and drops the other three.
  if (e->PlayMotionEx != nullptr) return e->PlayMotionEx(handle, motion.c_str(), p1, p2, p3, p4) != 0;
  return MotionPlayMotion(handle, motion, p1);
}
void MotionStopMotion(int handle) {
  if (auto e = MotionLib(); e && e->StopMotion) e->StopMotion(handle);
}
void MotionStopMotionFade(int handle, float fade_ms) {
  auto e = MotionLib();
  if (!e) return;
  if (e->StopMotionFade != nullptr) {
    e->StopMotionFade(handle, fade_ms);
  } else {
    // The fade time is dropped here. MotionStopMotion makes its own null test, so a library with
    // neither export simply does nothing.
    MotionStopMotion(handle);
  }
}
void MotionSetMotionFade(int handle, float fade_ms) {
  if (auto e = MotionLib(); e && e->SetMotionFadeDefault) e->SetMotionFadeDefault(handle, fade_ms);
}
bool MotionSetExpression(int handle, const std::string& expression) {
  auto e = MotionLib();
  return e && e->SetExpression && e->SetExpression(handle, expression.c_str()) != 0;
}
void MotionClearExpression(int handle) {
  if (auto e = MotionLib(); e && e->ClearExpression) e->ClearExpression(handle);
}
void MotionSetPosition(int handle, float x, float y) {
  if (auto e = MotionLib(); e && e->SetPosition) e->SetPosition(handle, x, y);
}
void MotionSetScale(int handle, float sx, float sy) {
  if (auto e = MotionLib(); e && e->SetScale) e->SetScale(handle, sx, sy);
}
void MotionSetAlpha(int handle, float alpha) {
  if (auto e = MotionLib(); e && e->SetAlpha) e->SetAlpha(handle, alpha);
}
void MotionSetVisible(int handle, bool visible) {
  if (auto e = MotionLib(); e && e->SetVisible) e->SetVisible(handle, visible ? 1 : 0);
}
void MotionSetDrawOrder(int handle, int order) {
  if (auto e = MotionLib(); e && e->SetDrawOrder) e->SetDrawOrder(handle, order);
}
void MotionSetWind(int handle, float wx, float wy) {
  if (auto e = MotionLib(); e && e->SetWind) e->SetWind(handle, wx, wy);
}
void MotionResetPhysics(int handle) {
  if (auto e = MotionLib(); e && e->ResetPhysics) e->ResetPhysics(handle);
}
// Takes no instance handle, unlike the per-instance MotionSetWind. Both tables have a slot for
// this export, but only the motion family forwards it here.
void MotionSetGlobalWind(float wx, float wy) {
  if (auto e = MotionLib(); e && e->SetGlobalWind) e->SetGlobalWind(wx, wy);
}
void MotionSet3D(int handle, float depth, float perspective) {
  if (auto e = MotionLib(); e && e->Set3D) e->Set3D(handle, depth, perspective);
}
void MotionSetAutoBlink(int handle, bool on) {
  if (auto e = MotionLib(); e && e->SetAutoBlink) e->SetAutoBlink(handle, on ? 1 : 0);
}
void MotionSetAutoBlinkTiming(int handle, float min_ms, float max_ms, float a, float b, float c) {
  if (auto e = MotionLib(); e && e->SetAutoBlinkTiming) e->SetAutoBlinkTiming(handle, min_ms, max_ms, a, b, c);
}
// The list is handed over as one text; it is neither split nor checked on this side.
void MotionSetAutoBlinkParams(int handle, const std::string& csv) {
  if (auto e = MotionLib(); e && e->SetAutoBlinkParams) e->SetAutoBlinkParams(handle, csv.c_str());
}
void MotionSetLipSync(int handle, bool on) {
  if (auto e = MotionLib(); e && e->SetLipSync) e->SetLipSync(handle, on ? 1 : 0);
}
void MotionSetLipSyncValue(int handle, float level) {
  if (auto e = MotionLib(); e && e->SetLipSyncValue) e->SetLipSyncValue(handle, level);
}
void MotionSetLipSyncTuning(int handle, float gain, float a, float b) {
  if (auto e = MotionLib(); e && e->SetLipSyncTuning) e->SetLipSyncTuning(handle, gain, a, b);
}
void MotionSetLipSyncParams(int handle, const std::string& csv) {
  if (auto e = MotionLib(); e && e->SetLipSyncParams) e->SetLipSyncParams(handle, csv.c_str());
}
void MotionSetPart(int handle, const std::string& part, bool on) {
  if (auto e = MotionLib(); e && e->SetPart) e->SetPart(handle, part.c_str(), on ? 1 : 0);
}
void MotionSetPartOpacity(int handle, const std::string& part, float opacity) {
  if (auto e = MotionLib(); e && e->SetPartOpacity) e->SetPartOpacity(handle, part.c_str(), opacity);
}
bool MotionIsPlaying(int handle) {
  auto e = MotionLib();
  return e && e->IsMotionPlaying && e->IsMotionPlaying(handle) != 0;
}
bool MotionIsFinished(int handle) {
  auto e = MotionLib();
  return e && e->IsMotionFinished && e->IsMotionFinished(handle) != 0;
}
int MotionGetInstanceCount() {
  auto e = MotionLib();
  return e && e->GetInstanceCount ? e->GetInstanceCount() : 0;
}
bool MotionHasInstances() {
  auto e = MotionLib();
  return e && e->HasInstances && e->HasInstances() != 0;
}
// An empty text stands for a null answer from the library as well as for a missing library or
// export.
std::string MotionGetCurrentMotionName(int handle) {
  auto e = MotionLib();
  return e && e->GetCurrentMotionName ? TextOrEmpty(e->GetCurrentMotionName(handle)) : std::string();
}
bool MotionGetAutoBlink(int handle) {
  auto e = MotionLib();
  return e && e->GetAutoBlink && e->GetAutoBlink(handle) != 0;
}
bool MotionGetLipSync(int handle) {
  auto e = MotionLib();
  return e && e->GetLipSync && e->GetLipSync(handle) != 0;
}
float MotionGetLipSyncValue(int handle) {
  auto e = MotionLib();
  return e && e->GetLipSyncValue ? e->GetLipSyncValue(handle) : 0.0f;
}
float MotionGetPartOpacity(int handle, const std::string& part) {
  auto e = MotionLib();
  return e && e->GetPartOpacity ? e->GetPartOpacity(handle, part.c_str()) : 0.0f;
}
int MotionGetPartCount(const std::string& model) {
  auto e = MotionLib();
  return e && e->GetPartCount ? e->GetPartCount(model.c_str()) : 0;
}
// The index goes to the library unchecked; MotionGetPartCount for the same model gives the
// library's count.
std::string MotionGetPartId(const std::string& model, int index) {
  auto e = MotionLib();
  return e && e->GetPartId ? TextOrEmpty(e->GetPartId(model.c_str(), index)) : std::string();
}
// Answers with the library's text for the point, while MotionHitTestArea asks about one named area
// and gives yes or no.
std::string MotionHitTest(int handle, float x, float y) {
  auto e = MotionLib();
  return e && e->HitTest ? TextOrEmpty(e->HitTest(handle, x, y)) : std::string();
}
bool MotionHitTestArea(int handle, const std::string& area, float x, float y) {
  auto e = MotionLib();
  return e && e->HitTestArea && e->HitTestArea(handle, area.c_str(), x, y) != 0;
}
int MotionGetHitAreaCount(const std::string& model) {
  auto e = MotionLib();
  return e && e->GetHitAreaCount ? e->GetHitAreaCount(model.c_str()) : 0;
}
// Pairs with MotionGetHitAreaCount in the way MotionGetPartId pairs with MotionGetPartCount: same
// model name, index passed on unchecked.
std::string MotionGetHitAreaName(const std::string& model, int index) {
  auto e = MotionLib();
  return e && e->GetHitAreaName ? TextOrEmpty(e->GetHitAreaName(model.c_str(), index)) : std::string();
}

}  // namespace torvex
