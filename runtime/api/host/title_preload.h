// Title pictures decoded ahead of time: the main thread scans one data
// folder and queues every picture the UI image cache lacks; one worker
// thread at lowered priority decodes them into at most 8 waiting pictures;
// the frame tick turns those into textures within about 4 ms per frame. A
// new overlay folder starts a new generation, which drops everything queued
// or decoded for the old one. The cache itself is only touched on the main
// thread; the queue is shared under one mutex and condition variable.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "runtime/api/host/host_images.h"

namespace torvex {

inline constexpr std::size_t kTitlePreloadMaxDecoded = 8;
inline constexpr double kTitlePreloadUploadBudgetMs = 4.0;

/// Queues the .png and .vkc pictures directly inside `folder` (relative to
/// the data root, then each base folder; with an image extension configured
/// only files of that extension) under "folder/name" without extension, the
/// names title pictures use; pictures the UI image cache holds are skipped.
/// A folder with "..", ":" or a leading separator is refused with a log
/// line. Answers the number queued.
int PreloadTitleFolder(const std::string& folder);
/// Queues one decode; nothing when either text is empty. The first call
/// starts the worker.
void QueueTitlePreload(const std::string& cache_name, const std::string& path);
/// The file to decode for a scanned picture: the overlay folder's copy of
/// the name when it has one, else the scanned path.
std::string ResolveTitlePreloadPath(const std::string& cache_name, const std::string& scanned_path);
/// Uploads decoded pictures within the per-frame budget (main thread);
/// nothing while the title's rebuild hold runs or a movie plays.
void PumpTitlePreloads();
/// Stops and joins the worker and drops what waits (shutdown).
void StopTitlePreloadWorker();
/// Drops the queue and the decoded pictures and starts a new generation
/// (another overlay folder).
void StartTitlePreloadGeneration();

// Test seams.
using TitlePreloadDecoder = std::function<bool(const std::string& path, HostImage* out)>;
void SetTitlePreloadDecoderForTest(TitlePreloadDecoder decoder);
/// Clock of the upload budget in ms (null: the steady clock).
void SetTitlePreloadBudgetClockForTest(std::function<double()> clock);
/// Whether a movie plays (null: the movie library's answer).
void SetTitlePreloadMovieProbeForTest(std::function<bool()> probe);
std::size_t TitlePreloadDecodedCount();
std::size_t TitlePreloadJobCount();
/// Whether the worker thread runs.
bool TitlePreloadWorkerRunning();
/// Waits until the worker has nothing it may take (jobs done or 8 decoded).
bool WaitTitlePreloadIdleForTest(int timeout_ms);

/// Uploads every .vkc and .png picture under the game folder `folder` (and
/// its subfolders) into the UI image cache now, named "folder/sub/name"
/// without extension; pictures already cached are skipped. Answers how many
/// were uploaded; 0 without a render device or for a folder with "..", ":"
/// or a leading separator (refused with a log line).
int TitlePreloadImages(const std::string& folder);

}  // namespace torvex
