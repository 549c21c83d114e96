// The preload store: the job limit, the byte budget with least-recently-used
// eviction, the loader's bounded wait, switching off mid-decode; and the
// Preload script methods with their clamps and name rule.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/image_test_util.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/named_images.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"
#include "tools/vkc_writer.h"

namespace torvex {
namespace {

using preload::ImagePreloadStore;
using State = ImagePreloadStore::EntryState;

ImagePreloadStore::DecodeJob ImageOfBytes(std::size_t bytes, std::atomic<int>* runs = nullptr) {
  return [bytes, runs](ImagePreloadStore::Image* out) {
    if (runs != nullptr) ++*runs;
    out->pixels.assign(bytes, 1);
    out->width = static_cast<int>(bytes / 4);
    out->height = 1;
    out->stride = out->width * 4;
    return true;
  };
}

// A job that blocks until released.
class Gate final {
 public:
  ImagePreloadStore::DecodeJob Job(std::size_t bytes) {
    return [this, bytes](ImagePreloadStore::Image* out) {
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_started = true;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open; });
      }
      out->pixels.assign(bytes, 2);
      out->width = static_cast<int>(bytes / 4);
      out->height = 1;
      out->stride = out->width * 4;
      return true;
    };
  }
  void WaitStarted() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return m_started; });
  }
  /// Keeps the store's worker on this gate's job until Open.
  void Hold(ImagePreloadStore* store) {
    store->Enqueue("held", Job(16));
    WaitStarted();
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    m_cv.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_started = false;
  bool m_open = false;
};

TEST(ImagePreloadStore, PendingQueueHoldsAtMost64Jobs) {
  ImagePreloadStore store(1 << 20, false, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(store.Enqueue("k" + std::to_string(i), ImageOfBytes(4)));
  EXPECT_FALSE(store.Enqueue("k64", ImageOfBytes(4)));
  // A key already present is only touched, even with a full queue.
  EXPECT_TRUE(store.Enqueue("k3", ImageOfBytes(4)));
  EXPECT_EQ(store.PendingCount(), 64u);
  EXPECT_FALSE(store.Enqueue("", ImageOfBytes(4)));
  EXPECT_FALSE(store.Enqueue("x", nullptr));
  store.StartWorker();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(store.StateOf("k63"), State::kReady);
  EXPECT_EQ(store.CacheBytes(), 64u * 4);
}

TEST(ImagePreloadStore, BudgetEvictsLeastRecentlyUsedAndSkipsOversizedImages) {
  ImagePreloadStore store(1000, false, nullptr);
  std::atomic<int> runs{0};
  store.Enqueue("a", ImageOfBytes(400, &runs));
  store.Enqueue("b", ImageOfBytes(400, &runs));
  store.Enqueue("big", ImageOfBytes(1004, &runs));  // larger than the whole budget: never cached
  store.StartWorker();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(store.StateOf("a"), State::kReady);
  EXPECT_EQ(store.StateOf("b"), State::kReady);
  EXPECT_EQ(store.StateOf("big"), State::kNone);
  EXPECT_EQ(store.CacheBytes(), 800u);

  // Touch a, so b is the least recently used when c needs room.
  EXPECT_TRUE(store.Enqueue("a", ImageOfBytes(400, &runs)));
  store.Enqueue("c", ImageOfBytes(400, &runs));
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(store.StateOf("b"), State::kNone);
  EXPECT_EQ(store.StateOf("a"), State::kReady);
  EXPECT_EQ(store.StateOf("c"), State::kReady);
  EXPECT_EQ(store.CacheBytes(), 800u);
  EXPECT_EQ(runs.load(), 4);

  // A smaller budget trims the cache at once.
  store.SetBudgetBytes(500);
  EXPECT_EQ(store.CacheBytes(), 400u);
  EXPECT_EQ(store.StateOf("a"), State::kNone);

  ImagePreloadStore::Image image;
  ASSERT_TRUE(store.Take("c", &image, 0));
  EXPECT_EQ(image.pixels.size(), 400u);
  EXPECT_EQ(store.CacheBytes(), 0u);
  EXPECT_FALSE(store.Take("c", &image, 0));
}

TEST(ImagePreloadStore, TakeWaitsForADecodeUnderWayAndGivesUpAtTheDeadline) {
  ImagePreloadStore store(1 << 20, true, nullptr);
  {
    Gate gate;
    store.Enqueue("slow", gate.Job(16));
    gate.WaitStarted();
    ImagePreloadStore::Image image;
    const std::uint64_t start = NowMs();
    EXPECT_FALSE(store.Take("slow", &image, 60));
    EXPECT_GE(NowMs() - start, 50u);
    gate.Open();
    ASSERT_TRUE(store.WaitIdle(5000));
    // The abandoned result was dropped.
    EXPECT_EQ(store.StateOf("slow"), State::kNone);
  }
  {
    Gate gate;
    store.Enqueue("soon", gate.Job(16));
    gate.WaitStarted();
    std::thread opener([&] {
      SleepMs(20);
      gate.Open();
    });
    ImagePreloadStore::Image image;
    EXPECT_TRUE(store.Take("soon", &image, 5000));
    EXPECT_EQ(image.pixels.size(), 16u);
    opener.join();
  }
  // A queued entry asked for is cancelled: the loader decodes by itself.
  ImagePreloadStore idle(1 << 20, false, nullptr);
  idle.Enqueue("q", ImageOfBytes(4));
  ImagePreloadStore::Image image;
  EXPECT_FALSE(idle.Take("q", &image, 1000));
  EXPECT_EQ(idle.StateOf("q"), State::kNone);
  EXPECT_EQ(idle.PendingCount(), 0u);
}

TEST(ImagePreloadStore, SwitchingOffDuringADecodeDropsTheResult) {
  ImagePreloadStore store(1 << 20, true, nullptr);
  Gate gate;
  store.Enqueue("x", gate.Job(16));
  gate.WaitStarted();
  store.SetEnabled(false);
  EXPECT_FALSE(store.Enqueue("y", ImageOfBytes(4)));
  gate.Open();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(store.StateOf("x"), State::kNone);
  EXPECT_FALSE(store.HasEntries());
  store.SetEnabled(true);
  EXPECT_TRUE(store.Enqueue("y", ImageOfBytes(4)));
  store.Shutdown();
  EXPECT_FALSE(store.Enqueue("z", ImageOfBytes(4)));
}

TEST(ImagePreloadStore, CountsEachOutcomeInItsStatisticsLine) {
  ImagePreloadStore store(1000, false, nullptr);
  EXPECT_EQ(store.FormatStats(), "") << "nothing queued yet";
  std::mutex order_mutex;
  std::vector<std::string> order;
  auto recorded = [&](const std::string& name, std::size_t bytes) -> ImagePreloadStore::DecodeJob {
    return [&, name, bytes](ImagePreloadStore::Image* out) {
      {
        std::lock_guard<std::mutex> lock(order_mutex);
        order.push_back(name);
      }
      return ImageOfBytes(bytes)(out);
    };
  };
  store.Enqueue("a", recorded("a", 100));
  store.Enqueue("b", recorded("b", 100));
  store.Enqueue("c", recorded("c", 100));
  store.Enqueue("taken", recorded("taken", 100));
  store.Enqueue("bad", [](ImagePreloadStore::Image*) { return false; });
  store.Enqueue("big", ImageOfBytes(1004));
  ImagePreloadStore::Image image;
  EXPECT_FALSE(store.Take("taken", &image, 0)) << "still queued: cancelled, never decoded";
  store.StartWorker();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(store.Take("a", &image, 0));
  EXPECT_FALSE(store.Take("nothing", &image, 0));  // a miss: the table holds b and c

  Gate gate;
  store.Enqueue("slow", gate.Job(16));
  gate.WaitStarted();
  EXPECT_FALSE(store.Take("slow", &image, 0));
  const std::uint64_t bytes = store.CacheBytes();
  gate.Open();
  ASSERT_TRUE(store.WaitIdle(5000));
  EXPECT_EQ(store.CacheBytes(), bytes) << "an abandoned image is not kept";
  EXPECT_NEAR(GetPreloadMemoryMb(), WinImagePreload::Store().CacheBytes() / 1048576.0, 1e-9);

  EXPECT_EQ(store.FormatStats(),
            "[先読み] 積んだ 7・解いた 3・当たった 1・鍵が無かった 1・使わずに捨てた 2・解けなかった 1\n");
}

TEST(ImagePreloadStore, ShutdownStopsTheWorkerAndLeavesQueuedJobsBehind) {
  ImagePreloadStore never_started(1 << 20, false, nullptr);
  never_started.Shutdown();  // no worker: returns without waiting
  EXPECT_FALSE(never_started.HasWorker());

  ImagePreloadStore store(1 << 20, true, nullptr);
  std::atomic<int> runs{0};
  Gate gate;
  store.Enqueue("busy", gate.Job(16));
  gate.WaitStarted();
  for (int i = 0; i < 3; ++i) store.Enqueue("q" + std::to_string(i), ImageOfBytes(4, &runs));
  EXPECT_TRUE(store.HasWorker());
  std::thread opener([&] {
    SleepMs(20);
    gate.Open();
  });
  store.Shutdown();
  opener.join();
  EXPECT_FALSE(store.HasWorker());
  EXPECT_EQ(runs.load(), 0);
  EXPECT_FALSE(store.HasEntries());
  store.Shutdown();  // a second stop is harmless
}

// A task posted to the worker runs before the decodes queued ahead of it,
// tasks in their order, and the cache's clearing and switching off leave it
// queued; a stopped store takes no task.
TEST(ImagePreloadStore, TasksRunAheadOfQueuedDecodesAndOutliveAClear) {
  ImagePreloadStore store(1 << 20, true, nullptr);
  Gate gate;
  gate.Hold(&store);
  std::mutex mutex;
  std::vector<std::string> order;
  const auto note = [&](const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(what);
  };
  const ImagePreloadStore::DecodeJob decode = [&](ImagePreloadStore::Image* out) {
    note("decode");
    return ImageOfBytes(4)(out);
  };
  store.Enqueue("queued", decode);
  EXPECT_TRUE(store.Post([&] { note("task 1"); }));
  EXPECT_TRUE(store.Post([&] { note("task 2"); }));
  store.SetEnabled(false);  // drops the queued decode, not the tasks
  store.SetEnabled(true);
  store.Enqueue("queued", decode);
  gate.Open();
  EXPECT_TRUE(store.WaitIdle(5000));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"task 1", "task 2", "decode"}));
  }
  store.Shutdown();
  EXPECT_FALSE(store.Post([] {}));
}

// The wait for posted tasks (the end for a lost display waits so for a save
// file written on the worker): it covers the tasks queued behind the
// worker's current job, and answers false at its bound while they wait.
TEST(ImagePreloadStore, WaitTasksDoneCoversQueuedTasksWithinItsBound) {
  ImagePreloadStore store(1 << 20, true, nullptr);
  EXPECT_TRUE(store.WaitTasksDone(0));  // nothing posted
  Gate gate;
  gate.Hold(&store);
  std::atomic<int> runs{0};
  EXPECT_TRUE(store.Post([&] { ++runs; }));
  EXPECT_TRUE(store.Post([&] {
    SleepMs(30);  // the queue is empty while it runs: the wait covers it
    ++runs;
  }));
  EXPECT_FALSE(store.WaitTasksDone(20));
  EXPECT_EQ(runs.load(), 0);
  gate.Open();
  EXPECT_TRUE(store.WaitTasksDone(5000));
  EXPECT_EQ(runs.load(), 2);
  store.Shutdown();
}

class PreloadScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
    StorageResolver::Instance().SetBaseDir(dir.path());
    Preload::SetEnabled(true);
    Preload::SetLimit(192);
  }
  void TearDown() override {
    Preload::Clear();
    testing::ResetStorage();
  }
  testing::TempDir dir;
};

TEST_F(PreloadScriptTest, ClampsAndSwitch) {
  EXPECT_EQ(Preload::SetLimit(4), 8);
  EXPECT_EQ(Preload::SetLimit(5000), 1024);
  EXPECT_EQ(Preload::SetAuto(-3), 0);
  EXPECT_EQ(Preload::SetAuto(100), 64);
  EXPECT_EQ(Preload::GetAuto(), 64);
  Preload::SetAuto(0);
  Preload::SetEnabled(false);
  EXPECT_FALSE(Preload::IsEnabled());
  EXPECT_EQ(Preload::Images({"a"}), 0);
  Preload::SetEnabled(true);
}

TEST_F(PreloadScriptTest, QueuedImagesAreTakenByTheNextLoad) {
  auto rgb = testing::MakeTestPixels(6, 5, 4, 3);
  testing::VkcWriteOptions o;
  o.width = 6;
  o.height = 5;
  o.channels = 4;
  o.compression = 1;
  dir.Write("bg/a.vkc", testing::WriteVkc(o, rgb));
  ASSERT_TRUE(SetExtensionOfKind("image", "vkc"));
  // The same image twice in one call is queued once.
  EXPECT_EQ(Preload::Images({"bg/a", "bg/a.vkc", "", "bg/none"}), 1);
  auto& store = WinImagePreload::Store();
  ASSERT_TRUE(store.WaitIdle(5000));
  std::string path;
  ASSERT_TRUE(StorageResolver::Instance().ResolvePath("bg/a.vkc", &path));
  EXPECT_EQ(store.StateOf(PreloadCacheKey(path)), ImagePreloadStore::EntryState::kReady);
  // Again while still in the table: counted, only refreshed.
  EXPECT_EQ(Preload::Images({"bg/a"}), 1);

  DebugCapture capture;
  std::vector<std::uint8_t> pixels;
  int w = 0, h = 0, stride = 0;
  ASSERT_TRUE(LoadImageCachedBgra32(path, &pixels, &w, &h, &stride));
  EXPECT_EQ(pixels, testing::ToBgra(rgb, 4));
  EXPECT_EQ(store.StateOf(PreloadCacheKey(path)), ImagePreloadStore::EntryState::kNone);
  EXPECT_FALSE(capture.Contains("その場で解いた"));
}

TEST_F(PreloadScriptTest, NamesBreakingTheRuleQueueNothing) {
  DebugCapture capture;
  for (const char* name : {"../up", "a/../b", "c:/x", "/abs", "tab\there", "x+../y"}) {
    EXPECT_EQ(Preload::Images({name}), 0) << name;
  }
  EXPECT_TRUE(capture.Contains("[Preload] 名前の決まりに合わないので先読みしません: ../up\n"));
  EXPECT_TRUE(capture.Contains("[Preload] 名前の決まりに合わないので先読みしません: x+../y\n"));
  std::vector<std::string> out;
  EXPECT_EQ(ExpandPreloadName(std::string(513, 'a'), &out), 0);
  EXPECT_TRUE(out.empty());
}

TEST(PreloadCacheKey, OneKeyForEverySpelling) {
  EXPECT_EQ(PreloadCacheKey("PACK:///BG\\A.vkc"), "pack:///bg/a.vkc");
  EXPECT_EQ(PreloadCacheKey("/tmp/x/../Y.PNG"), PreloadCacheKey("/tmp/y.png"));
}

}  // namespace
}  // namespace torvex
