// Streamed models of the action host on a stand-in renderer: the entries'
// defaults, the distances that request, place and drop a model, the files
// that cannot be read or parsed, one placement a frame, a reset while the
// loader thread works and a loader thread that cannot start. The program
// also runs under ThreadSanitizer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/storage_resolver.h"
#include "tests/scene3d/fake_renderer3d.h"
#include "tests/scene3d/model_test_files.h"
#include "tests/scene3d/scene3d_rows.h"
#include "tests/tools/gltf_writer.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

// Plays the frames of model streaming by hand: a test adds entries, moves the player and calls
// UpdateStreaming once per frame. That call asks for models in range, and a loader thread parses
// them and leaves results in a queue guarded by queueLock. An update on the test's thread then
// uploads and places them. Since the loader may finish early or late, tests wait with
// WaitUntilLoaded and accept a model already placed by the requesting call. Entry ids count from
// 1, while the host's lists count from 0.
std::size_t StreamLogCount(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// View and host are process-wide and keep their state between tests, so SetUp and TearDown both
// reset the host.
class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = fs::temp_directory_path() / ("torvex_scene3d_streaming_" + std::to_string(::getpid()));
    fs::remove_all(m_base);
    test::WriteModelFile(m_base / "strip.glb", torvex_test::WriteGlbModel(torvex_test::SkinnedStripModel()));
    const std::string box = torvex_test::WriteEmbeddedGltf(torvex_test::TexturedBoxModel());
    test::WriteModelFile(m_base / "box.gltf", test::TextBytes(box));
    // This model keeps its buffer in separate files beside it. loadModel can follow them, while
    // the streaming loader gets the bytes of the model file alone.
    std::map<std::string, torvex_test::Bytes> files;
    const std::string outside = torvex_test::WriteExternalGltf(torvex_test::TexturedBoxModel(), "outside", &files);
    test::WriteModelFile(m_base / "outside.gltf", test::TextBytes(outside));
    for (const auto& [name, bytes] : files) test::WriteModelFile(m_base / name, bytes);
    StorageResolver::Instance().Reset();
    StorageResolver::Instance().SetBaseDir(m_base.string() + "/");
    m_view.renderer = &m_fake;
    m_fake.initializeSucceeds = m_fake.meshesSucceed = m_fake.texturesSucceed = true;
    ASSERT_TRUE(m_view.Begin(64, 64));
    m_host.Reset();
  }
  void TearDown() override {
    // A test may have put in a thread starter that throws; null brings back the host's own.
    m_host.startThread = nullptr;
    // Reset comes before End: it stops the loader and empties the entries, so no load is under way
    // when the view ends, the renderer is swapped back and the files are deleted.
    m_host.Reset();
    m_view.End();
    m_view.renderer = &m_view.ownRenderer;
    StorageResolver::Instance().Reset();
    fs::remove_all(m_base);
  }
  // The height comes last, after z: PlayerAt(0, 59, 500) stands at z 59 and 500 up.
  void PlayerAt(float x, float z, float y = 0) { m_host.world.player.position = vk3d::Vec3{x, y, z}; }
  // Waits until each of the models is no longer loading or its parsed
  // result waits to be taken (at most 20 s). A load can finish within the
  // very call that asks for it (the loader may run before that call looks
  // for results, on a busy machine), and that call then takes it at once.
  bool WaitUntilLoaded(std::initializer_list<int> ids) {
    // 10000 rounds of 2 ms make the 20 s.
    for (int i = 0; i < 10000; ++i) {
      {
        // The lock ends with this block, before the sleep, so that the loader can put its result
        // in between two looks.
        std::lock_guard<std::mutex> lock(m_host.queueLock);
        // An entry whose result still waits is in state Loading, so it is counted once, through
        // the queue. With one model placed and one result waiting the sum is 1 + 1 = 2. Results of
        // entries that were not named count too, so a caller names the models that are still
        // loading. A failed model counts as done.
        std::size_t done = m_host.results.size();
        for (int id : ids) done += State(id) != StreamState::Loading ? 1 : 0;
        if (done >= ids.size()) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // A braced argument prefers the initializer_list overload, so this does not call itself.
  bool WaitUntilLoaded(int id) { return WaitUntilLoaded({id}); }
  // at() throws for id 0 or an id past the end instead of reading outside the list.
  StreamState State(int id) const { return m_host.streamedModels.at(static_cast<std::size_t>(id - 1)).state; }
  int Add(const std::string& path, double x = 0, double z = 0, double radius = 60, bool collider = false) {
    // The leading 0 is the placeholder that the path replaces. After it come x, y, z, the turn,
    // the scale, the radius and the collider flag. By default the model stands at the origin, so
    // tests that never move the player count on a start within 60 m of it.
    return static_cast<int>(test::Scene3DQuery("addStreamedModel", {0, x, 0, z, 0, 1, radius, collider ? 1.0 : 0.0},
                                               path, 0));
  }

  fs::path m_base;
  Scene3DView& m_view = GetScene3DView();
  Scene3DActionHost& m_host = GetScene3DActionHost();
  test::FakeRenderer3D m_fake;
};

TEST_F(StreamingTest, EntriesTakeTheirDefaultsAndCountFromOne) {
  EXPECT_EQ(test::Scene3DCall("addStreamedModel", {"strip.glb", "1", "2", "3", "90", "0", "1"}),
            "Scene3D.addStreamedModel ok");
  EXPECT_EQ(test::Scene3DQuery("addStreamedModel", {0, 0, 0, 0, 0, -2, 0.5}, "strip.glb", 0), 2);
  // 1.5 is just above the limit of 1 and is kept, where 0.5 above falls back to 60.
  EXPECT_EQ(test::Scene3DQuery("addStreamedModel", {0, 0, 0, 0, 0, 2, 1.5}, "strip.glb", 0), 3);
  EXPECT_EQ(test::Scene3DQuery("addStreamedModel", {0}, "", 0), 0) << "an empty path adds nothing";
  ASSERT_EQ(m_host.streamedModels.size(), 3u);
  const StreamedModel& first = m_host.streamedModels[0];
  EXPECT_EQ(first.radius, 60) << "a radius of 1 or less";
  EXPECT_EQ(first.scale.x, 1) << "a scale of 0";
  EXPECT_EQ((std::vector<float>{first.position.x, first.position.y, first.position.z}), (std::vector<float>{1, 2, 3}));
  // A turn of 90 degrees about y has sin 45 in y and cos 45 in w, both sqrt(0.5).
  EXPECT_NEAR(first.rotation.y, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(first.rotation.w, std::sqrt(0.5f), 1e-6);
  EXPECT_EQ(m_host.streamedModels[1].radius, 60);
  EXPECT_EQ(m_host.streamedModels[1].scale.z, 1) << "a negative scale";
  EXPECT_EQ(m_host.streamedModels[2].radius, 1.5f);
  EXPECT_EQ(m_host.streamedModels[2].scale.y, 2);
  EXPECT_EQ(test::Scene3DQuery("streamedLoadedCount"), 0);
  EXPECT_EQ(test::Scene3DQuery("streamedModelHandle", {1}), 0) << "not placed";
  EXPECT_EQ(test::Scene3DQuery("streamedModelHandle", {4}), 0) << "out of range";
}

TEST_F(StreamingTest, ModelsAreRequestedWithinTheRadiusAndDroppedBeyondOneAndAHalf) {
  const int id = Add("box.gltf", 0, 0, 60, true);
  DebugCapture capture;
  PlayerAt(61, 0);
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Idle) << "61 m is outside";
  PlayerAt(0, 59, 500);
  m_host.UpdateStreaming();
  // Not compared with Loading, because a quick load can already be placed when the call returns.
  EXPECT_NE(State(id), StreamState::Idle) << "59 m is inside, whatever the height";
  ASSERT_TRUE(WaitUntilLoaded(id));
  m_host.UpdateStreaming();
  ASSERT_EQ(State(id), StreamState::Placed);
  const int model = static_cast<int>(test::Scene3DQuery("streamedModelHandle", {double(id)}));
  // The handle is the model's place in the view's list counted from 1, so the newest model's
  // handle equals the list's size.
  EXPECT_EQ(model, static_cast<int>(m_view.models.size()));
  ASSERT_NE(m_view.FindModel(model), nullptr);
  EXPECT_EQ(m_view.FindModel(model)->parts.size(), 1u) << "placed in the scene";
  EXPECT_EQ(test::Scene3DQuery("streamedLoadedCount"), 1);
  EXPECT_TRUE(capture.Contains("[3D action] ストリーミング: 置いた box.gltf\n")) << capture.Text();
  const int collider = m_host.streamedModels[0].collider;
  ASSERT_NE(m_host.world.colliders.Get(collider), nullptr);
  // The tag leads from a collider back to its model, for example "model1" for handle 1.
  EXPECT_EQ(m_host.world.colliders.Get(collider)->tag, "model" + std::to_string(model));

  PlayerAt(89, 0);
  m_host.UpdateStreaming();
  // The limit for dropping is 60 * 1.5 = 90 m. The gap between the two limits keeps a player who
  // walks along the edge from loading and dropping the model over and over.
  EXPECT_EQ(State(id), StreamState::Placed) << "kept up to 90 m";
  PlayerAt(91, 0);
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Idle);
  EXPECT_EQ(m_view.FindModel(model), nullptr) << "the slot is emptied";
  // The list does not shrink, since the ids of later models would then shift.
  EXPECT_EQ(m_view.models.size(), static_cast<std::size_t>(model)) << "and keeps its id";
  EXPECT_EQ(m_host.world.colliders.Get(collider), nullptr);
  EXPECT_EQ(test::Scene3DQuery("streamedModelHandle", {double(id)}), 0);
  EXPECT_EQ(test::Scene3DQuery("streamedLoadedCount"), 0);
  EXPECT_TRUE(capture.Contains("[3D action] ストリーミング: 捨てた box.gltf\n"));
  PlayerAt(75, 0);
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Idle) << "between 60 and 90 m nothing is requested";

  // Walking away while it loads: the result is dropped and asked for again.
  // A try whose load was placed within the call that asked for it is walked
  // away from and made again, until a result is caught waiting.
  std::size_t slots = m_view.models.size();
  for (int attempt = 0; attempt < 50; ++attempt) {
    PlayerAt(59, 0);
    m_host.UpdateStreaming();
    ASSERT_TRUE(WaitUntilLoaded(id));
    // Still Loading after the wait means that the result sits in the queue, which is the case
    // wanted here.
    if (State(id) == StreamState::Loading) break;
    PlayerAt(100, 0);
    m_host.UpdateStreaming();
    ASSERT_EQ(State(id), StreamState::Idle);
    // A try that was placed has used up a slot for good, so the count to compare with is taken
    // anew.
    slots = m_view.models.size();
  }
  ASSERT_EQ(State(id), StreamState::Loading) << "no result was caught waiting";
  PlayerAt(100, 0);
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Idle);
  EXPECT_EQ(m_view.models.size(), slots) << "the dropped result takes no slot";
  PlayerAt(59, 0);
  m_host.UpdateStreaming();
  ASSERT_TRUE(WaitUntilLoaded(id));
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Placed);
  EXPECT_EQ(test::Scene3DQuery("streamedModelHandle", {double(id)}), static_cast<double>(slots + 1)) << "a new slot";
}

TEST_F(StreamingTest, UnreadableAndUnparsableFilesFailForGood) {
  DebugCapture capture;
  const int missing = Add("missing.glb");
  const int outside = Add("outside.gltf");
  // The file is missing on the first frame already; the other two show that a failed entry is not
  // tried or logged again.
  for (int frame = 0; frame < 3; ++frame) m_host.UpdateStreaming();
  EXPECT_EQ(State(missing), StreamState::Failed);
  EXPECT_EQ(StreamLogCount(capture.Text(), "[3D action] ストリーミング: 読めない missing.glb\n"), 1u) << capture.Text();
  ASSERT_TRUE(WaitUntilLoaded(outside));
  m_host.UpdateStreaming();
  EXPECT_EQ(State(outside), StreamState::Failed) << "only the file's own bytes reach the loader";
  // The text stops at the bracket, after which the reason follows.
  EXPECT_TRUE(capture.Contains("[3D action] ストリーミング: 解釈できない outside.gltf (")) << capture.Text();
  m_host.UpdateStreaming();
  EXPECT_EQ(StreamLogCount(capture.Text(), "解釈できない"), 1u);
  EXPECT_GT(test::Scene3DQuery("loadModel", {0}, "outside.gltf", 0), 0) << "loadModel reads the outside buffer";

  // A model parsed while the renderer went away cannot be uploaded.
  const int later = Add("strip.glb");
  // Parsing needs no renderer and still succeeds on the loader thread. The failure comes at the
  // upload, so ready has to stay false until the update that takes the result.
  m_fake.ready = false;
  m_host.UpdateStreaming();
  ASSERT_TRUE(WaitUntilLoaded(later));
  m_host.UpdateStreaming();
  m_fake.ready = true;
  EXPECT_EQ(State(later), StreamState::Failed);
  EXPECT_TRUE(capture.Contains("解釈できない strip.glb ("));
}

TEST_F(StreamingTest, LoadsFinishedTogetherArePlacedOneAFrameInTheirOrder) {
  // Both results must wait together: a try whose first load was placed
  // within the call that asked for it starts again, until both are caught
  // waiting.
  int first = 0, second = 0;
  std::vector<int> finished;
  for (int attempt = 0; attempt < 50 && finished.size() < 2; ++attempt) {
    // Empties the queue and the entries of the last try, so that the ids start from 1 again and no
    // old result is counted.
    m_host.Reset();
    first = Add("strip.glb");
    second = Add("box.gltf");
    m_host.UpdateStreaming();
    ASSERT_TRUE(WaitUntilLoaded({first, second}));
    std::lock_guard<std::mutex> lock(m_host.queueLock);
    finished.clear();
    // A request holds the entry's index from 0, so 1 is added to get the id that State takes. The
    // checks below go by this order and not by first and second.
    for (const ModelLoadRequest& r : m_host.results) finished.push_back(r.index + 1);
  }
  ASSERT_EQ(finished.size(), 2u) << "no try caught both results waiting";
  // Counted after the tries, as the earlier ones may have left slots behind.
  const std::size_t models = m_view.models.size();
  m_host.UpdateStreaming();
  EXPECT_EQ(State(finished[0]), StreamState::Placed);
  // Its result is ready too, but a frame places just one model, which spreads the uploads over
  // frames.
  EXPECT_EQ(State(finished[1]), StreamState::Loading);
  m_host.UpdateStreaming();
  EXPECT_EQ(State(finished[1]), StreamState::Placed);
  EXPECT_EQ(m_host.streamedModels[static_cast<std::size_t>(finished[0] - 1)].model, static_cast<int>(models) + 1);
  EXPECT_EQ(m_host.streamedModels[static_cast<std::size_t>(finished[1] - 1)].model, static_cast<int>(models) + 2);
  EXPECT_EQ(test::Scene3DQuery("streamedLoadedCount"), 2);
  EXPECT_NE(first, second);
}

TEST_F(StreamingTest, ResetDiscardsLoadsAndTheNextRequestStartsAFreshThread) {
  // Four loads, box and strip in turn, give the loader enough work that the reset is likely to
  // meet it halfway.
  for (int i = 0; i < 4; ++i) Add(i % 2 ? "strip.glb" : "box.gltf");
  m_host.UpdateStreaming();
  ASSERT_TRUE(m_host.loaderThread.joinable());
  // Taken after the update, which may itself have placed a model that finished at once.
  const std::size_t models = m_view.models.size();
  test::Scene3DCall("actionReset");
  // A thread that is no longer joinable has been joined, so it cannot add a result after the
  // queues were emptied.
  EXPECT_FALSE(m_host.loaderThread.joinable());
  EXPECT_TRUE(m_host.streamedModels.empty());
  {
    std::lock_guard<std::mutex> lock(m_host.queueLock);
    EXPECT_TRUE(m_host.requests.empty());
    EXPECT_TRUE(m_host.results.empty());
  }
  EXPECT_EQ(m_view.models.size(), models) << "nothing of the discarded loads was placed";

  const int id = Add("strip.glb");
  m_host.UpdateStreaming();
  // The first request after a reset must start a new thread, or this model would stay in Loading.
  EXPECT_TRUE(m_host.loaderThread.joinable());
  ASSERT_TRUE(WaitUntilLoaded(id));
  m_host.UpdateStreaming();
  EXPECT_EQ(State(id), StreamState::Placed);
}

TEST_F(StreamingTest, ALoaderThreadThatCannotStartFailsOnlyItsModel) {
  // Throws the error that std::thread itself throws when the system has no thread to give, and
  // never runs the function it is handed.
  m_host.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  DebugCapture capture;
  const int id = Add("strip.glb");
  // The exception has to end inside the host and fail this entry, not the frame.
  EXPECT_NO_THROW(m_host.UpdateStreaming());
  EXPECT_EQ(State(id), StreamState::Failed);
  EXPECT_TRUE(capture.Contains("[3D action] ストリーミング: 読み込みスレッドを始められない strip.glb (")) << capture.Text();
  EXPECT_FALSE(m_host.loaderThread.joinable());
  m_host.startThread = nullptr;
  const int next = Add("strip.glb");
  m_host.UpdateStreaming();
  ASSERT_TRUE(WaitUntilLoaded(next));
  m_host.UpdateStreaming();
  EXPECT_EQ(State(next), StreamState::Placed);
  // The file is good and threads start again by now, yet a failed entry keeps its state; a new
  // entry for the same path loads.
  EXPECT_EQ(State(id), StreamState::Failed) << "never retried";
}

}  // namespace
}  // namespace torvex
