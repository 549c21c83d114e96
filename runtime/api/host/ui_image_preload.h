// Title UI images decoded ahead of time: one worker thread decodes requests
// into at most 8 ready results; the frame tick uploads ready results into
// the UI image cache within 4 ms per frame. A raised generation (overlay
// folder change) drops everything decoded for the old folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "runtime/api/host/host_images.h"

namespace torvex {

class UiImagePreload final {
 public:
  static constexpr std::size_t kMaxReady = 8;
  static constexpr double kUploadBudgetMs = 4.0;

  /// Queues a decode; nothing when either text is empty. Starts the worker.
  static void Enqueue(const std::string& name, const std::string& path);
  /// Queues the pictures of a game folder (disk) under "folder/name" without
  /// extension, the names title images use; answers how many were queued.
  static int EnqueueFolder(const std::string& folder);
  /// Uploads ready results within the per-frame budget (main thread).
  static void PumpFrame();
  /// Stops and joins the worker and drops the ready results.
  static void Shutdown();
  /// Drops the queue and the ready results and raises the generation.
  static void RaiseGeneration();

  // Test seams.
  using Decoder = std::function<bool(const std::string& path, HostImage* out)>;
  static void SetDecoderForTest(Decoder decoder);
  /// Clock of the upload budget in ms (null: the steady clock).
  static void SetBudgetClockForTest(std::function<double()> clock);
  static std::size_t ReadyCount();
  static std::size_t QueueSize();
  /// Waits until the worker has nothing it may take (queue done or ready full).
  static bool WaitWorkerIdleForTest(int timeout_ms);
};

/// Uploads every .vkc and .png picture under the game folder `folder` (and
/// its subfolders) into the UI image cache now, named "folder/sub/name"
/// without extension; pictures already cached are skipped. Answers how many
/// were uploaded; 0 without a render device or for a folder with "..", ":"
/// or a leading separator (refused with a log line).
int TitlePreloadImages(const std::string& folder);

}  // namespace torvex
