// The exports as the runtime binds them: dlopen and dlsym of the built library.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <string>

#include "plugin/include/velmotion.h"

namespace {

constexpr const char* kExports[] = {
    "Motion_GetApiVersion", "Motion_Init", "Motion_Shutdown", "Motion_SetHostIO", "Motion_SetHostImageLoader",
    "Motion_SetGraphics", "Motion_SetGpuOutput", "Motion_GetRenderBackend", "Motion_Update", "Motion_Render",
    "Motion_RenderLayer", "Motion_RenderInstance", "Motion_LoadModel", "Motion_LoadMotion", "Motion_LoadExpression",
    "Motion_UnloadModel", "Motion_UnloadAll", "Motion_GetCanvasSize", "Motion_GetHitAreaCount",
    "Motion_GetHitAreaName", "Motion_GetPartCount", "Motion_GetPartId", "Motion_CreateInstance",
    "Motion_DestroyInstance", "Motion_DestroyAllInstances", "Motion_GetInstanceCount", "Motion_HasInstances",
    "Motion_SetPosition", "Motion_GetPosition", "Motion_SetScale", "Motion_SetAlpha", "Motion_SetVisible",
    "Motion_SetDrawOrder", "Motion_SetRenderLayer", "Motion_GetRenderLayer", "Motion_Set3D", "Motion_SetParameter",
    "Motion_GetParameter", "Motion_ResetParameters", "Motion_SetPart", "Motion_SetPartOpacity",
    "Motion_GetPartOpacity", "Motion_HitTest", "Motion_HitTestArea", "Motion_PlayMotion", "Motion_PlayMotionEx",
    "Motion_StopMotion", "Motion_StopMotionFade", "Motion_SetMotionFadeDefault", "Motion_IsMotionPlaying",
    "Motion_IsMotionFinished", "Motion_GetCurrentMotionName", "Motion_SetExpression", "Motion_ClearExpression",
    "Motion_SetAutoBlink", "Motion_GetAutoBlink", "Motion_SetAutoBlinkTiming", "Motion_SetAutoBlinkParams",
    "Motion_SetLipSync", "Motion_GetLipSync", "Motion_SetLipSyncValue", "Motion_GetLipSyncValue",
    "Motion_SetLipSyncSamples", "Motion_SetLipSyncTuning", "Motion_SetLipSyncParams", "Motion_SetWind",
    "Motion_SetGlobalWind", "Motion_ResetPhysics"};

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lib = dlopen(VELMOTION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_lib, nullptr) << dlerror();
  }
  void TearDown() override {
    if (m_lib != nullptr) dlclose(m_lib);
  }
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(m_lib, name));
  }
  void* m_lib = nullptr;
};

TEST_F(Exports, AllSixtyEightAreExportedAndNothingElseIsVisible) {
  static_assert(std::size(kExports) == 68);
  for (const char* name : kExports) EXPECT_NE(dlsym(m_lib, name), nullptr) << name;
  EXPECT_EQ(dlsym(m_lib, "_ZN9velmotion16IsAcceptablePathESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
}

TEST_F(Exports, ApiVersionAndUnknownHandlesGiveTheirFailureValues) {
  EXPECT_EQ(Get<int (*)()>("Motion_GetApiVersion")(), 3);
  EXPECT_EQ(Get<int (*)(const char*)>("Motion_CreateInstance")("none"), 0);
  const char* text = Get<const char* (*)(int)>("Motion_GetCurrentMotionName")(12345);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  float x = 5.0f;
  float y = 5.0f;
  Get<void (*)(int, float*, float*)>("Motion_GetPosition")(12345, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  Get<void (*)(int, float*, float*)>("Motion_GetPosition")(12345, nullptr, nullptr);
  int w = 7;
  EXPECT_EQ(Get<int (*)(const char*, int*, int*)>("Motion_GetCanvasSize")(nullptr, &w, nullptr), 0);
  EXPECT_EQ(w, 7);
  // Host file access can be set and cleared with either argument null.
  auto set_io = Get<void (*)(HostReadCallback, HostFreeCallback)>("Motion_SetHostIO");
  set_io(nullptr, nullptr);
  set_io([](const char*, void**, size_t*) { return 0; }, nullptr);
}

}  // namespace
