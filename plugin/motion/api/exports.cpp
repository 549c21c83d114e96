// The exported C functions. Each takes the manager's lock for its whole body
// and lets no exception out.
#include <algorithm>
#include <exception>
#include <mutex>
#include <string>

#include "plugin/include/velmotion.h"
#include "plugin/motion/api/exports.h"
#include "plugin/motion/io/host_files.h"
#include "plugin/motion/manager/motion_manager.h"
#include "plugin/motion/render/texture_image.h"

namespace {

using velmotion::MotionInstance;
using velmotion::MotionManager;

// This is what Motion_GetApiVersion reports; it has to move together with the version named in
// velmotion.h, because that is the number a host can compare at run time.
constexpr int kApiVersion = 3;

// Runs `body` under the manager's lock; an exception gives the failure value.
template <typename Body>
auto Locked(Body body) -> decltype(body(MotionManager::Get())) {
  using Result = decltype(body(MotionManager::Get()));
  // The manager is fetched inside the try, so a failure while obtaining it is caught just like one
  // thrown by the body. Nothing may unwind into the C caller.
  try {
    MotionManager& manager = MotionManager::Get();
    // The mutex is a plain std::mutex and not recursive: a body that called another exported
    // function, or Locked again, would lock it twice on one thread. Bodies therefore use the
    // manager's methods directly. The guard is destroyed during unwinding, so the lock is already
    // released when the catch block runs.
    std::lock_guard<std::mutex> lock(manager.Mutex());
    return body(manager);
  } catch (...) {
    // The value-initialized result is 0 for int and 0.0f for float, and void() makes the same line
    // valid for bodies that return nothing. The fallback of OnInstance plays no part here; both
    // agree only because the callers pass zero fallbacks.
    return Result();
  }
}

// Runs `body` on the live instance `handle`, else answers `fallback`.
template <typename Result, typename Body>
Result OnInstance(int handle, Result fallback, Body body) {
  // Result is deduced from the fallback, not from the body, so the fallback's type matters: with 0
  // in place of 0.0f, a part opacity of 0.5 would be converted to int and come back as 0.
  return Locked([&](MotionManager& m) -> Result {
    MotionInstance* instance = m.FindInstance(handle);
    // The instance pointer is looked up and used under one hold of the lock, so no other export
    // can destroy the instance in between. It must not be kept after the body ends.
    return instance != nullptr ? body(m, instance) : fallback;
  });
}

// The form for setters: it has no fallback, so a call with a dead handle does nothing and the
// caller gets no sign of it.
template <typename Body>
void OnInstance(int handle, Body body) {
  Locked([&](MotionManager& m) {
    if (MotionInstance* instance = m.FindInstance(handle)) body(m, instance);
  });
}

// Runs `body` with the live instance and its model, else answers `fallback`.
template <typename Result, typename Body>
Result OnModelInstance(int handle, Result fallback, Body body) {
  // Builds on OnInstance, so the lock is taken once and covers both lookups. A dead handle and an
  // instance without a model give the same fallback, and the body may rely on both the model and
  // the instance being there.
  return OnInstance(handle, fallback, [&](MotionManager& m, MotionInstance* i) -> Result {
    const velmotion::MotionModel* model = m.ModelOf(*i);
    return model != nullptr ? body(*model, i) : fallback;
  });
}

// A text result, kept in the manager's result buffer.
const char* ResultText(MotionManager& m, std::string text) { return m.SetResultText(std::move(text)); }

}  // namespace

extern "C" {

VELMOTION_EXPORT int Motion_GetApiVersion() { return kApiVersion; }

VELMOTION_EXPORT void Motion_Init(const MotionHostDrawCallbacks* callbacks) {
  Locked([&](MotionManager& m) {
    velmotion::DrawCallbacks record;
    // The three pointers are copied one by one, so the host's struct need not outlive this call.
    // With null callbacks the record keeps its defaults, and Init still receives a valid pointer
    // to it. That record is a local, so the pointer holds only until Init returns.
    if (callbacks != nullptr) record = {callbacks->uploadTexture, callbacks->releaseTexture, callbacks->drawTexture};
    m.Init(&record);
  });
}

VELMOTION_EXPORT void Motion_Shutdown() {
  Locked([](MotionManager& m) { m.Shutdown(); });
}

VELMOTION_EXPORT void Motion_SetHostIO(HostReadCallback read, HostFreeCallback release) {
  // Goes straight to the host IO code without Locked, so the manager's mutex is not held for this
  // call.
  velmotion::SetHostIo(read, release);
}

VELMOTION_EXPORT void Motion_SetHostImageLoader(HostImageLoader loader) {
  velmotion::SetHostImageLoaderCallback(loader);
}

VELMOTION_EXPORT int Motion_SetGraphics(const MotionGraphicsDesc* desc) {
  return Locked([&](MotionManager& m) { return m.SetGraphics(desc) ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_SetGpuOutput(GpuOutputCallback callback) {
  Locked([&](MotionManager& m) { m.SetGpuOutput(callback); });
}

VELMOTION_EXPORT int Motion_GetRenderBackend() {
  return Locked([](MotionManager& m) { return static_cast<int>(m.GetRenderBackend()); });
}

VELMOTION_EXPORT void Motion_Update(float deltaMs) {
  Locked([&](MotionManager& m) { m.Update(deltaMs); });
}

VELMOTION_EXPORT void Motion_Render() {
  // Render takes a layer and a handle, and 0 stands for no choice in either place. The two exports
  // below each fill in one of them.
  Locked([](MotionManager& m) { m.Render(0, 0); });
}

VELMOTION_EXPORT void Motion_RenderLayer(int layer) {
  // Layer 0 must stop here: passed on, it would become Render(0, 0), the very call Motion_Render
  // makes. Instances in layer 0 therefore cannot be picked out by layer.
  if (layer <= 0) return;
  Locked([&](MotionManager& m) { m.Render(layer, 0); });
}

VELMOTION_EXPORT void Motion_RenderInstance(int handle) {
  // Handles start above 0. Without this test, handle 0 would turn a request for one instance into
  // Render(0, 0).
  if (handle <= 0) return;
  Locked([&](MotionManager& m) { m.Render(0, handle); });
}

VELMOTION_EXPORT int Motion_LoadModel(const char* name, const char* path) {
  return Locked([&](MotionManager& m) { return m.LoadModel(name, path) ? 1 : 0; });
}

VELMOTION_EXPORT int Motion_LoadMotion(const char* modelName, const char* path) {
  return Locked([&](MotionManager& m) { return m.LoadMotion(modelName, path) ? 1 : 0; });
}

VELMOTION_EXPORT int Motion_LoadExpression(const char* modelName, const char* path) {
  return Locked([&](MotionManager& m) { return m.LoadExpression(modelName, path) ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_UnloadModel(const char* name) {
  Locked([&](MotionManager& m) { m.UnloadModel(name); });
}

VELMOTION_EXPORT void Motion_UnloadAll() {
  Locked([](MotionManager& m) { m.UnloadAll(); });
}

VELMOTION_EXPORT int Motion_GetCanvasSize(const char* modelName, int* width, int* height) {
  return Locked([&](MotionManager& m) {
    const velmotion::MotionModel* model = m.FindModel(modelName);
    // For an unknown model the outputs stay untouched, so the caller must check the result before
    // reading them. For a known one either pointer may be null, and the result is still 1.
    if (model == nullptr) return 0;
    if (width != nullptr) *width = model->width;
    if (height != nullptr) *height = model->height;
    return 1;
  });
}

VELMOTION_EXPORT int Motion_GetHitAreaCount(const char* modelName) {
  return Locked([&](MotionManager& m) {
    const velmotion::MotionModel* model = m.FindModel(modelName);
    // An unknown model and a model without hit areas both answer 0.
    return model != nullptr ? static_cast<int>(model->hitAreas.size()) : 0;
  });
}

VELMOTION_EXPORT const char* Motion_GetHitAreaName(const char* modelName, int index) {
  return Locked([&](MotionManager& m) {
    const velmotion::MotionModel* model = m.FindModel(modelName);
    // The order of the tests matters: the null check protects the access to hitAreas, and the sign
    // check must precede the cast, since -1 as a size_t would be a huge number. With 3 areas,
    // indices 0 to 2 pass, and 3 or -1 give an empty text.
    const bool found = model != nullptr && index >= 0 && static_cast<std::size_t>(index) < model->hitAreas.size();
    // A miss also goes through the result buffer, so the caller gets an empty text. Either way the
    // buffer's earlier text is replaced, and a host that needs a name for longer must copy it
    // before the next text call.
    return ResultText(m, found ? model->hitAreas[static_cast<std::size_t>(index)].name : std::string());
  });
}

VELMOTION_EXPORT int Motion_GetPartCount(const char* modelName) {
  return Locked([&](MotionManager& m) {
    const velmotion::MotionModel* model = m.FindModel(modelName);
    return model != nullptr ? static_cast<int>(MotionManager::PartIds(*model).size()) : 0;
  });
}

VELMOTION_EXPORT const char* Motion_GetPartId(const char* modelName, int index) {
  return Locked([&](MotionManager& m) {
    const velmotion::MotionModel* model = m.FindModel(modelName);
    std::string id;
    if (model != nullptr && index >= 0) {
      // The list is asked for again on each call. Walking n parts takes n + 1 PartIds calls,
      // counting the one in Motion_GetPartCount, so hosts should read the ids once and keep them.
      const auto ids = MotionManager::PartIds(*model);
      if (static_cast<std::size_t>(index) < ids.size()) id = ids[static_cast<std::size_t>(index)];
    }
    return ResultText(m, std::move(id));
  });
}

VELMOTION_EXPORT int Motion_CreateInstance(const char* modelName) {
  // If creation throws, Locked answers 0, which is also the handle that names no instance, so the
  // host needs only one test for failure.
  return Locked([&](MotionManager& m) { return m.CreateInstance(modelName); });
}

VELMOTION_EXPORT void Motion_DestroyInstance(int handle) {
  Locked([&](MotionManager& m) { m.DestroyInstance(handle); });
}

VELMOTION_EXPORT void Motion_DestroyAllInstances() {
  Locked([](MotionManager& m) { m.DestroyAllInstances(); });
}

VELMOTION_EXPORT int Motion_GetInstanceCount() {
  return Locked([](MotionManager& m) { return static_cast<int>(m.InstanceCount()); });
}

VELMOTION_EXPORT int Motion_HasInstances() {
  return Locked([](MotionManager& m) { return m.InstanceCount() != 0 ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_SetPosition(int handle, float x, float y) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    i->x = x;
    i->y = y;
  });
}

VELMOTION_EXPORT void Motion_GetPosition(int handle, float* x, float* y) {
  // The defaults live outside the body so that the outputs are written even for a dead handle. The
  // caller then reads 0, 0, which looks the same as an instance placed at the origin.
  float px = 0.0f;
  float py = 0.0f;
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    px = i->x;
    py = i->y;
  });
  if (x != nullptr) *x = px;
  if (y != nullptr) *y = py;
}

VELMOTION_EXPORT void Motion_SetScale(int handle, float sx, float sy) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    i->scaleX = sx;
    i->scaleY = sy;
  });
}

VELMOTION_EXPORT void Motion_SetAlpha(int handle, float alpha) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { i->alpha = std::clamp(alpha, 0.0f, 1.0f); });
}

VELMOTION_EXPORT void Motion_SetVisible(int handle, int visible) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { i->visible = visible != 0; });
}

VELMOTION_EXPORT void Motion_SetDrawOrder(int handle, int order) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { i->drawOrder = order; });
}

VELMOTION_EXPORT void Motion_SetRenderLayer(int handle, int layer) {
  // Out-of-range layers are moved to the nearest end: 20 is stored as 15 and -3 as 0.
  // Motion_GetRenderLayer returns the stored value, not the one passed in.
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { i->renderLayer = std::clamp(layer, 0, 15); });
}

VELMOTION_EXPORT int Motion_GetRenderLayer(int handle) {
  return OnInstance(handle, 0, [](MotionManager&, MotionInstance* i) { return i->renderLayer; });
}

VELMOTION_EXPORT void Motion_Set3D(int handle, float depth, float perspective) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    // Both values are clamped silently, so a depth of 12 is stored as 10 and a perspective of -1
    // as 0.
    i->depth = std::clamp(depth, 0.0f, 10.0f);
    i->perspective = std::clamp(perspective, 0.0f, 4.0f);
  });
}

VELMOTION_EXPORT void Motion_SetParameter(int handle, const char* id, float value) {
  OnInstance(handle, [&](MotionManager& m, MotionInstance* i) { m.SetParameter(i, id, value); });
}

VELMOTION_EXPORT float Motion_GetParameter(int handle, const char* id) {
  return OnInstance(handle, 0.0f, [&](MotionManager&, MotionInstance* i) {
    if (id == nullptr) return 0.0f;
    // Uses find rather than operator[], so asking for an unknown id does not add it to the
    // instance. An unknown id reads as 0, the same as a parameter whose value is 0.
    const auto it = i->parameters.find(id);
    return it == i->parameters.end() ? 0.0f : it->second;
  });
}

VELMOTION_EXPORT void Motion_ResetParameters(int handle) {
  OnInstance(handle, [](MotionManager& m, MotionInstance* i) {
    // The defaults belong to the model, so an instance whose model cannot be found keeps its
    // current parameters.
    if (const velmotion::MotionModel* model = m.ModelOf(*i)) m.ResetParametersToDefaults(i, *model);
  });
}

VELMOTION_EXPORT void Motion_SetPart(int handle, const char* partId, int visible) {
  OnInstance(handle, [&](MotionManager& m, MotionInstance* i) { m.SetPart(i, partId, visible != 0); });
}

VELMOTION_EXPORT void Motion_SetPartOpacity(int handle, const char* partId, float opacity) {
  OnInstance(handle,
             [&](MotionManager&, MotionInstance* i) { MotionManager::SetPartOpacity(i, partId, opacity); });
}

VELMOTION_EXPORT float Motion_GetPartOpacity(int handle, const char* partId) {
  return OnInstance(handle, 0.0f,
                    [&](MotionManager&, MotionInstance* i) { return MotionManager::GetPartOpacity(*i, partId); });
}

VELMOTION_EXPORT const char* Motion_HitTest(int handle, float x, float y) {
  // HitTest takes the handle itself, so this goes through Locked and not OnInstance.
  return Locked([&](MotionManager& m) { return ResultText(m, m.HitTest(handle, x, y)); });
}

VELMOTION_EXPORT int Motion_HitTestArea(int handle, const char* area, float x, float y) {
  // An empty area would compare equal to an empty hit result, so it is refused before the test.
  if (area == nullptr || *area == '\0') return 0;
  // Compares the text by content, as a whole and case-sensitively, with the one name HitTest
  // gives. The name passes through the shared result buffer, so this call also overwrites the text
  // of an earlier text result although it returns an int.
  return Locked([&](MotionManager& m) { return ResultText(m, m.HitTest(handle, x, y)) == std::string(area) ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_SetGlobalWind(float x, float y) {
  Locked([&](MotionManager& m) { m.SetGlobalWind(x, y); });
}

VELMOTION_EXPORT int Motion_PlayMotion(int handle, const char* name, float speed) {
  return OnModelInstance(handle, 0, [&](const velmotion::MotionModel& model, MotionInstance* i) {
    // The playback state belongs to the instance while the motion is looked up in the model, hence
    // OnModelInstance. A 0 can mean a dead handle, no model or a refused motion.
    return velmotion::PlayMotion(&i->playback, model, name, speed) ? 1 : 0;
  });
}

VELMOTION_EXPORT int Motion_PlayMotionEx(int handle, const char* name, float speed, float fadeInMs, float fadeOutMs,
                                         int loop) {
  return OnModelInstance(handle, 0, [&](const velmotion::MotionModel& model, MotionInstance* i) {
    return velmotion::PlayMotionEx(&i->playback, model, name, speed, fadeInMs, fadeOutMs, loop) ? 1 : 0;
  });
}

VELMOTION_EXPORT void Motion_StopMotion(int handle) {
  // Stopping needs only the playback state, so it also works when the instance's model cannot be
  // found.
  OnInstance(handle, [](MotionManager&, MotionInstance* i) { velmotion::StopMotion(&i->playback); });
}

VELMOTION_EXPORT void Motion_StopMotionFade(int handle, float fadeMs) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { velmotion::StopMotionFade(&i->playback, fadeMs); });
}

VELMOTION_EXPORT void Motion_SetMotionFadeDefault(int handle, float fadeMs) {
  // Limits the default to between 0 and 10 seconds: -5 is stored as 0 and 20000 as 10000.
  OnInstance(handle,
             [&](MotionManager&, MotionInstance* i) { i->playback.defaultFadeMs = std::clamp(fadeMs, 0.0f, 10000.0f); });
}

VELMOTION_EXPORT int Motion_IsMotionPlaying(int handle) {
  return OnInstance(handle, 0, [](MotionManager&, MotionInstance* i) { return i->playback.current.playing ? 1 : 0; });
}

VELMOTION_EXPORT int Motion_IsMotionFinished(int handle) {
  // Playing and finished are separate flags. A dead handle answers 0 to both, so "not playing"
  // must not be read as "finished".
  return OnInstance(handle, 0, [](MotionManager&, MotionInstance* i) { return i->playback.current.finished ? 1 : 0; });
}

VELMOTION_EXPORT const char* Motion_GetCurrentMotionName(int handle) {
  // Uses Locked with its own lookups because the answer for a dead handle must also be stored
  // through ResultText, to give an empty text rather than a null fallback.
  return Locked([&](MotionManager& m) {
    std::string name;
    MotionInstance* i = m.FindInstance(handle);
    const velmotion::MotionModel* model = i != nullptr ? m.ModelOf(*i) : nullptr;
    // The playback keeps the motion as an index into the model's list, so it is checked against
    // that list's present size before use. The sign test comes before the cast for the same reason
    // as in Motion_GetHitAreaName.
    if (model != nullptr && i->playback.current.playing && i->playback.current.motion >= 0 &&
        static_cast<std::size_t>(i->playback.current.motion) < model->motions.size()) {
      name = model->motions[static_cast<std::size_t>(i->playback.current.motion)].name;
    }
    return ResultText(m, std::move(name));
  });
}

VELMOTION_EXPORT int Motion_SetExpression(int handle, const char* name) {
  return OnModelInstance(handle, 0, [&](const velmotion::MotionModel& model, MotionInstance* i) {
    return velmotion::SetExpression(&i->playback, model, name) ? 1 : 0;
  });
}

VELMOTION_EXPORT void Motion_ClearExpression(int handle) {
  // Only the target is set to 0; the rest of the playback state, including a running motion, stays
  // as it is.
  OnInstance(handle, [](MotionManager&, MotionInstance* i) { i->playback.expressionTarget = 0.0f; });
}

VELMOTION_EXPORT void Motion_SetAutoBlink(int handle, int on) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { velmotion::SetAutoBlink(&i->blink, handle, on != 0); });
}

VELMOTION_EXPORT int Motion_GetAutoBlink(int handle) {
  return OnInstance(handle, 0, [](MotionManager&, MotionInstance* i) { return i->blink.autoBlink ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_SetAutoBlinkTiming(int handle, float minIntervalMs, float maxIntervalMs, float closeMs,
                                                float closedMs, float openMs) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    velmotion::SetAutoBlinkTiming(&i->blink, minIntervalMs, maxIntervalMs, closeMs, closedMs, openMs);
  });
}

VELMOTION_EXPORT void Motion_SetAutoBlinkParams(int handle, const char* ids) {
  // Replaces the whole list, so a caller that wants to add one id has to pass the earlier ones
  // again.
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) { i->blink.blinkParams = velmotion::SplitParamList(ids); });
}

VELMOTION_EXPORT void Motion_SetLipSync(int handle, int on) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    i->lipSync.lipSync = on != 0;
    // Switching off clears the driving level and the mouth value together, so
    // Motion_GetLipSyncValue reads 0 at once and no old level is left when lip sync is switched on
    // again. Switching on changes neither.
    if (on == 0) i->lipSync.level = i->lipSync.mouth = 0.0f;
  });
}

VELMOTION_EXPORT int Motion_GetLipSync(int handle) {
  return OnInstance(handle, 0, [](MotionManager&, MotionInstance* i) { return i->lipSync.lipSync ? 1 : 0; });
}

VELMOTION_EXPORT void Motion_SetLipSyncValue(int handle, float level) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    i->lipSync.level = std::clamp(level, 0.0f, 1.0f);
    // A new level restarts the silence count, even when the level is 0. The level is stored
    // whether or not lip sync is on.
    i->lipSync.silence = 0.0f;
  });
}

VELMOTION_EXPORT float Motion_GetLipSyncValue(int handle) {
  // Returns the mouth value, not the level last set. After Motion_SetLipSyncValue(handle, 0.8f)
  // this still gives the earlier mouth value, since that call writes only the level.
  return OnInstance(handle, 0.0f, [](MotionManager&, MotionInstance* i) { return i->lipSync.mouth; });
}

VELMOTION_EXPORT void Motion_SetLipSyncSamples(int handle, const int16_t* samples, int count, int channels) {
  // The level is worked out before the lock is taken, so other exports do not wait while the
  // samples are read. The sample buffer is not kept here.
  const float level = velmotion::LipSyncLevel(samples, count, channels);
  // A negative level means the samples gave none. Returning here keeps the previous level and lets
  // the silence count run on, where storing it would put the level below its range.
  if (level < 0.0f) return;
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    i->lipSync.level = level;
    i->lipSync.silence = 0.0f;
  });
}

VELMOTION_EXPORT void Motion_SetLipSyncTuning(int handle, float gain, float attack, float releasePerSecond) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    velmotion::SetLipSyncTuning(&i->lipSync, gain, attack, releasePerSecond);
  });
}

VELMOTION_EXPORT void Motion_SetLipSyncParams(int handle, const char* ids) {
  OnInstance(handle,
             [&](MotionManager&, MotionInstance* i) { i->lipSync.lipSyncParams = velmotion::SplitParamList(ids); });
}

VELMOTION_EXPORT void Motion_SetWind(int handle, float x, float y) {
  OnInstance(handle, [&](MotionManager&, MotionInstance* i) {
    // This wind belongs to one instance and is stored unclamped, apart from the manager's wind set
    // by Motion_SetGlobalWind.
    i->windX = x;
    i->windY = y;
  });
}

VELMOTION_EXPORT void Motion_ResetPhysics(int handle) {
  OnInstance(handle, [](MotionManager&, MotionInstance* i) { velmotion::ResetPhysics(&i->physics); });
}

}  // extern "C"
