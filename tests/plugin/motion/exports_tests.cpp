// The exports as the runtime binds them: dlopen and dlsym of the built library.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu.h"

#include "plugin/include/velmotion.h"
#include "tests/plugin/motion/png_writer.h"
#include "tests/plugin/motion/test_host.h"

namespace {

// Opens the built library anew for each test, looks functions up by name and drives them through
// their C signatures alone. The basic fixture owns the library handle; the derived one adds host
// files held in memory and draw callbacks that record into a global, then loads a small model.
// From there a test creates an instance, changes it, updates or renders, and reads back either
// return values or what the callbacks saw. The last test renders one model in software and on a
// GPU device and compares the pixels.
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
    // RTLD_NOW resolves every function reference at load time, so an unresolved one fails here and
    // not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of the global scope,
    // so lookups have to go through m_lib.
    m_lib = dlopen(VELMOTION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_lib, nullptr) << dlerror();
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when there may be no library
    // to close.
    if (m_lib != nullptr) dlclose(m_lib);
  }
  // The cast is unchecked: F has to repeat the export's C signature exactly, because a mismatch
  // still compiles and only goes wrong at the call.
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(m_lib, name));
  }
  void* m_lib = nullptr;
};

TEST_F(Exports, AllSixtyEightAreExportedAndNothingElseIsVisible) {
  // Ties the list to the number in the test's name: an added or dropped export does not compile
  // until both agree.
  static_assert(std::size(kExports) == 68);
  for (const char* name : kExports) EXPECT_NE(dlsym(m_lib, name), nullptr) << name;
  // An internal C++ function, looked up by its mangled name, serves as the sample for symbols that
  // must stay hidden.
  EXPECT_EQ(dlsym(m_lib, "_ZN9velmotion16IsAcceptablePathESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
}

// No instance exists in this test, so 12345 is an unknown handle. Calls on it have to return a
// neutral value, and text results have to be an empty string, not null, so a host can use them
// unchecked.
TEST_F(Exports, ApiVersionAndUnknownHandlesGiveTheirFailureValues) {
  EXPECT_EQ(Get<int (*)()>("Motion_GetApiVersion")(), 3);
  EXPECT_EQ(Get<int (*)(const char*)>("Motion_CreateInstance")("none"), 0);
  const char* text = Get<const char* (*)(int)>("Motion_GetCurrentMotionName")(12345);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  // Starting from 5 shows that the call really writes zeros for an unknown handle and does not
  // just leave the outputs alone.
  float x = 5.0f;
  float y = 5.0f;
  Get<void (*)(int, float*, float*)>("Motion_GetPosition")(12345, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  // Both output pointers may be null.
  Get<void (*)(int, float*, float*)>("Motion_GetPosition")(12345, nullptr, nullptr);
  EXPECT_EQ(Get<int (*)(int)>("Motion_GetRenderLayer")(12345), 0);
  EXPECT_EQ(Get<float (*)(int, const char*)>("Motion_GetPartOpacity")(12345, "p"), 0.0f);
  EXPECT_STREQ(Get<const char* (*)(int, float, float)>("Motion_HitTest")(12345, 0, 0), "");
  // The opposite rule to the position: a failed size query returns 0 and leaves the output as it
  // was, here 7.
  int w = 7;
  EXPECT_EQ(Get<int (*)(const char*, int*, int*)>("Motion_GetCanvasSize")(nullptr, &w, nullptr), 0);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadModel")(nullptr, "a.json"), 0);
  EXPECT_EQ(Get<int (*)(const MotionGraphicsDesc*)>("Motion_SetGraphics")(nullptr), 0);
  EXPECT_EQ(Get<int (*)()>("Motion_GetRenderBackend")(), 0);
}

// A model of a 4 x 4 canvas: one opaque red square over the whole canvas,
// parameter A (-1..1), a pose group P1..P3 and two overlapping hit areas.
constexpr const char* kModel = R"({
  "canvas": {"width": 4, "height": 4},
  "textures": [{"name": "t", "path": "red.png"}],
  "parameters": [{"name": "A", "default": 0.5}],
  "drawables": [{"name": "q", "texture": "t", "part": "P1",
                 "vertices": [{"x": 0, "y": 0}, {"x": 4, "y": 0, "u": 1}, {"x": 4, "y": 4, "u": 1, "v": 1},
                              {"x": 0, "y": 4, "v": 1}],
                 "triangles": [[0, 1, 2], [0, 2, 3]]}],
  "poseGroups": [{"parts": ["P1", "P2", "P3"], "fadeMs": 100}],
  "hitAreas": [{"name": "Body", "polygon": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 4, "y": 4}, {"x": 0, "y": 4}]},
               {"name": "Head", "drawable": "q"}]
})";

// What the host callbacks saw since the last SetUp. Counters show how often each was called; the
// other fields hold the arguments of the latest call.
struct Calls {
  int uploads = 0;
  int draws = 0;
  int releases = 0;
  int last_previous = 0;
  int width = 0;
  int stride = 0;
  std::uint8_t first_pixel[4] = {};
  float draw_args[5] = {};
  // A full copy, because the callback's pointer is only borrowed for the call and the GPU test
  // compares these bytes later.
  std::vector<std::uint8_t> pixels;  ///< the last upload, R, G, B, A
};
// Global because the callbacks are plain function pointers, made from lambdas that cannot capture
// the fixture.
Calls g_calls;

// Adds a loaded model named m to the open library. Both the recorder and the host's file table are
// shared by all tests of the program, so SetUp empties them before it fills in the files.
class Instances : public Exports {
 protected:
  void SetUp() override {
    Exports::SetUp();
    g_calls = {};
    velmotion_test::Host() = {};
    velmotion_test::Host().files["pack:///m/model.json"] = kModel;
    velmotion_test::Host().files["pack:///m/red.png"] = velmotion_test::WritePng(1, 1, {255, 0, 0, 255});
    Get<void (*)(HostReadCallback, HostFreeCallback)>("Motion_SetHostIO")(&velmotion_test::HostRead,
                                                                          &velmotion_test::HostFree);
    // Static, so the table outlives SetUp and stays valid even if the library holds on to the
    // pointer.
    static const MotionHostDrawCallbacks callbacks = {
        [](int previous, const uint8_t* rgba, int width, int height, int stride) {
          ++g_calls.uploads;
          g_calls.last_previous = previous;
          g_calls.width = width;
          g_calls.stride = stride;
          std::copy(rgba, rgba + 4, g_calls.first_pixel);
          // Stride counts bytes per row, so stride times height covers the whole picture.
          g_calls.pixels.assign(rgba, rgba + static_cast<std::size_t>(stride) * height);
          // The texture handle the library has to remember: the next upload for the same instance
          // must pass it back as previous, and -1 stands for no earlier texture.
          return 7;
        },
        [](int) { ++g_calls.releases; },
        [](int, float x, float y, float w, float h, float alpha) {
          ++g_calls.draws;
          const float args[5] = {x, y, w, h, alpha};
          std::copy(args, args + 5, g_calls.draw_args);
        }};
    // Closing a library does not guarantee that it is unloaded, so state of an earlier test could
    // survive. Clearing it before Motion_Init gives each test the same start. The host IO set
    // above has to outlast this call, since the load below reads through it.
    Get<void (*)()>("Motion_Shutdown")();
    Get<void (*)(const MotionHostDrawCallbacks*)>("Motion_Init")(&callbacks);
    ASSERT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadModel")("m", "pack:///m/model.json"), 1);
  }
  void TearDown() override {
    // Shutdown comes first, while the host callbacks are still installed and the library is still
    // open. Get needs m_lib, so the base fixture closes it last.
    Get<void (*)()>("Motion_Shutdown")();
    Get<void (*)(HostReadCallback, HostFreeCallback)>("Motion_SetHostIO")(nullptr, nullptr);
    Exports::TearDown();
  }
  int Create() { return Get<int (*)(const char*)>("Motion_CreateInstance")("m"); }
};

TEST_F(Instances, HandlesCountOnUntilEverythingIsUnloaded) {
  // Each buffer handed out by the host's read callback has to be given back through its free
  // callback.
  EXPECT_EQ(velmotion_test::Host().frees, 2);  // the model and its texture
  EXPECT_EQ(Create(), 1);
  // A failed creation uses up no number: the next instance gets 2.
  EXPECT_EQ(Get<int (*)(const char*)>("Motion_CreateInstance")("other"), 0);
  EXPECT_EQ(Create(), 2);
  Get<void (*)()>("Motion_DestroyAllInstances")();
  EXPECT_EQ(Get<int (*)()>("Motion_HasInstances")(), 0);
  // Destroying the instances does not restart the numbering, so an old handle cannot come to mean
  // a new instance. Only after Motion_UnloadAll does it begin at 1 again.
  EXPECT_EQ(Create(), 3);
  EXPECT_EQ(Get<int (*)()>("Motion_GetInstanceCount")(), 1);
  Get<void (*)()>("Motion_UnloadAll")();
  ASSERT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadModel")("m", "pack:///m/model.json"), 1);
  EXPECT_EQ(Create(), 1);
  // Reloading under the name with a bad path leaves neither model nor instance.
  EXPECT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadModel")("m", "pack:///m/none.json"), 0);
  // The old model goes before the new one is read, and its instance goes with it, so a failed
  // reload does not fall back to the earlier content.
  EXPECT_EQ(Get<int (*)()>("Motion_GetInstanceCount")(), 0);
  EXPECT_EQ(Get<int (*)(const char*, int*, int*)>("Motion_GetCanvasSize")("m", nullptr, nullptr), 0);
}

TEST_F(Instances, SoftwareRenderUploadsOnceAndPlacesOnce) {
  const int h = Create();
  Get<void (*)(int, float, float)>("Motion_SetPosition")(h, 10, 20);
  Get<void (*)(int, float, float)>("Motion_SetScale")(h, 2, 3);
  Get<void (*)(int, float)>("Motion_SetAlpha")(h, 0.5f);
  // Neither call may draw: a fresh instance is left to Motion_Render, not to layer 0 by number,
  // and 0 is the value a failed creation returns.
  Get<void (*)(int)>("Motion_RenderLayer")(0);
  Get<void (*)(int)>("Motion_RenderInstance")(0);
  EXPECT_EQ(g_calls.uploads, 0);
  Get<void (*)()>("Motion_Render")();
  EXPECT_EQ(g_calls.uploads, 1);
  EXPECT_EQ(g_calls.last_previous, -1);
  EXPECT_EQ(g_calls.width, 4);
  // Four pixels of four bytes, with no padding at the row ends.
  EXPECT_EQ(g_calls.stride, 16);
  EXPECT_EQ(g_calls.first_pixel[0], 255);
  EXPECT_EQ(g_calls.first_pixel[3], 255);
  ASSERT_EQ(g_calls.draws, 1);
  // The 4 x 4 canvas at scale 2 by 3 becomes 8 by 12 at the set position. The uploaded picture
  // stays 4 wide: position, scale and alpha reach the host only as arguments of the draw call.
  const float expected[5] = {10, 20, 8, 12, 0.5f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_calls.draw_args[i], expected[i]) << i;
  Get<void (*)()>("Motion_Render")();
  EXPECT_EQ(g_calls.last_previous, 7);
  Get<void (*)(int, int)>("Motion_SetRenderLayer")(h, 99);
  // Layers are limited to 0 to 15, so 99 is stored as 15 and -3 as 0.
  EXPECT_EQ(Get<int (*)(int)>("Motion_GetRenderLayer")(h), 15);
  Get<void (*)(int, int)>("Motion_SetRenderLayer")(h, -3);
  EXPECT_EQ(Get<int (*)(int)>("Motion_GetRenderLayer")(h), 0);
  Get<void (*)(int, float)>("Motion_SetAlpha")(h, 0.0005f);
  Get<void (*)()>("Motion_Render")();
  // An instance this close to transparent is skipped entirely, so the count stays at the two
  // earlier renders.
  EXPECT_EQ(g_calls.uploads, 2);
  Get<void (*)(int)>("Motion_DestroyInstance")(h);
  // Three renders and two uploads used one host texture, so there is one release.
  EXPECT_EQ(g_calls.releases, 1);
}

TEST_F(Instances, ParametersPartsAndHitTests) {
  const int h = Create();
  auto set = Get<void (*)(int, const char*, float)>("Motion_SetParameter");
  auto get = Get<float (*)(int, const char*)>("Motion_GetParameter");
  EXPECT_EQ(get(h, "A"), 0.5f);
  set(h, "A", 5);
  set(h, "B", 5);
  // A is limited to its range, which ends at 1. B is not declared by the model, so it has no range
  // and keeps 5; the reset then forgets it, and it reads as 0.
  EXPECT_EQ(get(h, "A"), 1.0f);
  EXPECT_EQ(get(h, "B"), 5.0f);
  Get<void (*)(int)>("Motion_ResetParameters")(h);
  EXPECT_EQ(get(h, "B"), 0.0f);
  EXPECT_EQ(get(h, "A"), 0.5f);

  auto opacity = Get<float (*)(int, const char*)>("Motion_GetPartOpacity");
  auto update = Get<void (*)(float)>("Motion_Update");
  update(16);
  // The first part of a pose group starts visible and the others hidden.
  EXPECT_EQ(opacity(h, "P1"), 1.0f);
  EXPECT_EQ(opacity(h, "P3"), 0.0f);
  Get<void (*)(int, const char*, int)>("Motion_SetPart")(h, "P3", 1);
  update(50);
  // The group fades over 100 ms, so 50 ms bring the old and the new part to one half each.
  EXPECT_FLOAT_EQ(opacity(h, "P1"), 0.5f);
  EXPECT_FLOAT_EQ(opacity(h, "P3"), 0.5f);
  update(50);
  EXPECT_EQ(opacity(h, "P3"), 1.0f);
  EXPECT_EQ(opacity(h, ""), 1.0f);
  EXPECT_EQ(opacity(h, nullptr), 0.0f);
  // Part P1 is hidden now, so the square is not drawn: the upload is transparent.
  Get<void (*)()>("Motion_Render")();
  // An upload still takes place with nothing to draw, so the host's earlier picture is replaced by
  // an empty one.
  EXPECT_EQ(g_calls.first_pixel[3], 0);

  auto hit = Get<const char* (*)(int, float, float)>("Motion_HitTest");
  auto hit_area = Get<int (*)(int, const char*, float, float)>("Motion_HitTestArea");
  // A scale of 0 must not break the way from screen to canvas: (2, 2) still hits and (9, 9) still
  // misses the 4 x 4 square. Head follows the shape of q and is hit although its part has faded
  // out.
  Get<void (*)(int, float, float)>("Motion_SetScale")(h, 0, 0);
  const char* first = hit(h, 2, 2);
  EXPECT_STREQ(first, "Head");  // the later area wins
  // The point does lie inside Body, but the area query answers for the winning area only, the same
  // one Motion_HitTest names.
  EXPECT_EQ(hit_area(h, "Body", 2, 2), 0);
  EXPECT_EQ(hit_area(h, "Head", 2, 2), 1);
  EXPECT_STREQ(hit(h, 9, 9), "");
  // The pointer from the first hit now shows the text of the later call, so a host must copy a
  // text result before it asks for the next one.
  EXPECT_STREQ(first, "");  // one buffer behind every text result
  EXPECT_STREQ(Get<const char* (*)(const char*, int)>("Motion_GetPartId")("m", 0), "P1");
  EXPECT_EQ(Get<int (*)(const char*)>("Motion_GetHitAreaCount")("m"), 2);
  EXPECT_STREQ(Get<const char* (*)(const char*, int)>("Motion_GetHitAreaName")("m", 1), "Head");
}

TEST_F(Instances, UpdateDrivesLipSyncAndBlinking) {
  const int h = Create();
  Get<void (*)(int, int)>("Motion_SetLipSync")(h, 1);
  Get<void (*)(int, float)>("Motion_SetLipSyncValue")(h, 0.5f);
  Get<void (*)(int, int)>("Motion_SetAutoBlink")(h, 1);
  // Blinking is pointed at A in place of the default eye parameters, and the blanks around the
  // name are trimmed.
  Get<void (*)(int, const char*)>("Motion_SetAutoBlinkParams")(h, " A ");
  EXPECT_EQ(Get<int (*)(int)>("Motion_GetAutoBlink")(h), 1);
  Get<void (*)(float)>("Motion_Update")(16);
  // One update moves the mouth 0.35 of the way to its target of 1, and the same number arrives in
  // the mouth parameter.
  EXPECT_FLOAT_EQ(Get<float (*)(int)>("Motion_GetLipSyncValue")(h), 0.35f);
  EXPECT_FLOAT_EQ(Get<float (*)(int, const char*)>("Motion_GetParameter")(h, "ParamMouthOpenY"), 0.35f);
  EXPECT_EQ(Get<float (*)(int, const char*)>("Motion_GetParameter")(h, "A"), 0.5f);  // open eyes keep their value
  Get<void (*)(int, int)>("Motion_SetLipSync")(h, 0);
  // Switching lip-sync off drops the mouth value at once, without waiting for an update.
  EXPECT_EQ(Get<float (*)(int)>("Motion_GetLipSyncValue")(h), 0.0f);
  const std::int16_t samples[4] = {16384, 16384, 16384, 16384};
  // Samples for an unknown handle are ignored without an error.
  Get<void (*)(int, const std::int16_t*, int, int)>("Motion_SetLipSyncSamples")(12345, samples, 4, 1);
  EXPECT_EQ(Get<int (*)(int)>("Motion_GetLipSync")(12345), 0);
}

TEST_F(Instances, MotionsPlayFromLoadedFiles) {
  velmotion_test::Host().files["pack:///m/idle.json"] =
      R"({"name": "idle", "duration": 1000, "curves": [{"param": "A", "keyframes": [{"time": 0, "value": -1}]}]})";
  const int h = Create();
  EXPECT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadMotion")("m", "pack:///m/idle.json"), 1);
  EXPECT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadMotion")("none", "pack:///m/idle.json"), 0);
  EXPECT_EQ(Get<int (*)(int, const char*, float)>("Motion_PlayMotion")(h, "nothing", 1), 0);
  // The last argument is the speed. At 2, five updates of 100 ms cover the whole 1000 ms of the
  // motion, which is why the loop below needs only four more.
  EXPECT_EQ(Get<int (*)(int, const char*, float)>("Motion_PlayMotion")(h, "idle", 2), 1);
  EXPECT_STREQ(Get<const char* (*)(int)>("Motion_GetCurrentMotionName")(h), "idle");
  auto update = Get<void (*)(float)>("Motion_Update");
  update(100);
  // The value is fully there after the first update, since this motion has no fade-in.
  EXPECT_EQ(Get<float (*)(int, const char*)>("Motion_GetParameter")(h, "A"), -1.0f);
  for (int i = 0; i < 4; ++i) update(100);
  EXPECT_EQ(Get<int (*)(int)>("Motion_IsMotionFinished")(h), 1);
  EXPECT_EQ(Get<int (*)(int)>("Motion_IsMotionPlaying")(h), 0);
  // A finished motion gives up its name as well as its playing state.
  EXPECT_STREQ(Get<const char* (*)(int)>("Motion_GetCurrentMotionName")(h), "");
}

// A 32 x 32 canvas: a gradient background, a half-transparent tinted square
// clipped by a hidden mask triangle, and an added glow.
constexpr const char* kCompareModel = R"({
  "canvas": {"width": 32, "height": 32},
  "textures": [{"name": "grad", "path": "grad.png"}, {"name": "half", "path": "half.png"}],
  "drawables": [
    {"name": "bg", "texture": "grad", "drawOrder": 0,
     "vertices": [{"x": 0, "y": 0}, {"x": 32, "y": 0, "u": 1}, {"x": 32, "y": 32, "u": 1, "v": 1},
                  {"x": 0, "y": 32, "v": 1}], "triangles": [[0, 1, 2], [0, 2, 3]]},
    {"name": "mk", "texture": "grad", "visible": false,
     "vertices": [{"x": 2, "y": 2}, {"x": 30.3, "y": 2}, {"x": 2, "y": 29.6}], "triangles": [[0, 1, 2]]},
    {"name": "fg", "texture": "half", "drawOrder": 1, "masks": ["mk"], "multiplyColor": -8323200,
     "vertices": [{"x": 6, "y": 6}, {"x": 26, "y": 6, "u": 1}, {"x": 26, "y": 25.3, "u": 1, "v": 1},
                  {"x": 6, "y": 25.3, "v": 1}], "triangles": [[0, 1, 2], [0, 2, 3]]},
    {"name": "glow", "texture": "half", "drawOrder": 2, "blend": "add", "alpha": 0.5,
     "vertices": [{"x": 20, "y": 0}, {"x": 32, "y": 0, "u": 1}, {"x": 32, "y": 12.7, "u": 1, "v": 1},
                  {"x": 20, "y": 12.7, "v": 1}], "triangles": [[0, 1, 2], [0, 2, 3]]}]
})";

// Filled by the GPU output callback, which cannot capture locals. The pointer is borrowed: the
// texture belongs to the library and is read back while graphics are still on.
void* g_gpu_output = nullptr;
int g_gpu_width = 0;

TEST_F(Instances, GpuRenderMatchesTheSoftwareCanvasOnLavapipe) {
  std::vector<std::uint8_t> grad;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // An opaque gradient, different in every texel, so a flipped, shifted or swapped axis would
      // show up in the comparison.
      grad.insert(grad.end(), {static_cast<std::uint8_t>(x * 32), static_cast<std::uint8_t>(y * 32), 90, 255});
    }
  }
  velmotion_test::Host().files["pack:///c/model.json"] = kCompareModel;
  velmotion_test::Host().files["pack:///c/grad.png"] = velmotion_test::WritePng(8, 8, grad);
  velmotion_test::Host().files["pack:///c/half.png"] =
      velmotion_test::WritePng(2, 2, {250, 200, 40, 128, 30, 220, 250, 200, 255, 255, 255, 160, 10, 90, 60, 255});
  ASSERT_EQ(Get<int (*)(const char*, const char*)>("Motion_LoadModel")("c", "pack:///c/model.json"), 1);
  const int h = Get<int (*)(const char*)>("Motion_CreateInstance")("c");
  auto render = Get<void (*)(int)>("Motion_RenderInstance");
  render(h);
  ASSERT_EQ(g_calls.pixels.size(), 32u * 32 * 4);
  // Copied before the switch to the GPU, because later software uploads overwrite the recorder's
  // pixels.
  const std::vector<std::uint8_t> software = g_calls.pixels;

  std::unique_ptr<torvex::GpuFactory> factory;
  ASSERT_FALSE(torvex::GpuFailed(torvex::CreateGpuFactory(false, &factory)));
  torvex::GpuAdapterDesc adapter;
  // A software adapter lets the comparison run on machines without a graphics card.
  ASSERT_FALSE(torvex::GpuFailed(factory->EnumWarpAdapter(&adapter)));
  std::unique_ptr<torvex::GpuDevice> device;
  ASSERT_FALSE(torvex::GpuFailed(factory->CreateDevice(adapter, &device)));
  auto setGraphics = Get<int (*)(const MotionGraphicsDesc*)>("Motion_SetGraphics");
  auto backend = Get<int (*)()>("Motion_GetRenderBackend");
  auto setOutput = Get<void (*)(GpuOutputCallback)>("Motion_SetGpuOutput");
  const MotionGraphicsDesc desc{1, device.get(), device.get()};
  ASSERT_EQ(setGraphics(&desc), 1);
  // The device alone does not switch rendering over. The backend changes to 1 only once an output
  // callback is set too, since the finished texture would otherwise have nowhere to go.
  EXPECT_EQ(backend(), 0);
  setOutput([](int, void* resource, int width, int) {
    g_gpu_output = resource;
    g_gpu_width = width;
    return 11;
  });
  EXPECT_EQ(backend(), 1);
  const int uploads = g_calls.uploads;
  render(h);
  // The GPU path hands the texture to the output callback, so nothing is uploaded from memory.
  EXPECT_EQ(g_calls.uploads, uploads);
  ASSERT_NE(g_gpu_output, nullptr);
  EXPECT_EQ(g_gpu_width, 32);
  std::vector<std::uint8_t> gpu;
  ASSERT_FALSE(torvex::GpuFailed(device->ReadTexture(static_cast<torvex::GpuTexture*>(g_gpu_output),
                                                     torvex::GpuState::kShaderResource, &gpu)));
  ASSERT_EQ(gpu.size(), software.size());
  // The GPU output is B, G, R, A. The edges of the shapes avoid pixel
  // centres (where the software rasteriser draws shared edges twice); its
  // soft edge band still lets a few pixels differ further.
  int far = 0;
  int worst = 0;
  for (std::size_t i = 0; i < software.size(); i += 4) {
    int diff = std::abs(gpu[i + 3] - software[i + 3]);
    // Colour counts only where the software picture has some coverage; under zero alpha it cannot
    // be seen and may differ freely.
    if (software[i + 3] > 0) {
      // The index 2 - c turns the B, G, R order around: red, c = 0, is compared with byte 2 of the
      // GPU pixel.
      for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(gpu[i + 2 - c] - software[i + c]));
    }
    worst = std::max(worst, diff);
    if (diff > 4) ++far;
  }
  // At most 8 of the 1024 pixels may be off by more than 4 steps, which leaves room for the edges
  // but not for a missing shape or a wrong blend.
  EXPECT_LE(far, 8) << "worst difference " << worst;
  // One draw for each of the two renders: the host places the picture the same way whichever
  // backend made it.
  EXPECT_EQ(g_calls.draws, 2);
  EXPECT_EQ(g_calls.draw_args[2], 32.0f);

  // Switching off releases the instance's host texture; drawing goes back to software.
  const int released = g_calls.releases;
  // This has to happen while the device is alive: it is destroyed at the end of the test body,
  // before TearDown calls Motion_Shutdown.
  EXPECT_EQ(setGraphics(nullptr), 0);
  EXPECT_EQ(g_calls.releases, released + 1);
  EXPECT_EQ(backend(), 0);
  render(h);
  EXPECT_EQ(g_calls.uploads, uploads + 1);
  // The released handle must not come back as the previous texture, so the first software upload
  // after the switch starts with -1.
  EXPECT_EQ(g_calls.last_previous, -1);
  EXPECT_EQ(device->ValidationMessageCount(), 0u);
}

}  // namespace
