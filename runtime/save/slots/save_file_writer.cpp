#include "runtime/save/slots/save_file_writer.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/save/slots/last_write_result.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

// The atomic replace and its times' line, on the calling thread.
bool ReplaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool flush,
                 const std::string& named) {
  const bool written = WriteWholeFile(path, bytes.data(), bytes.size(), flush);
  LogAtomicWriteTimes(named, bytes.size());
  return written;
}

// A flushed replace waits for the disk twice (the file, then its folder):
// it runs on the look-ahead's worker while the main thread draws frames,
// and the answer is the write's own, given once the file is in place. A
// write the worker cannot take or will not run (its queue full, the store
// shut down) is done on this thread, so the caller always has it done, a
// quit meanwhile included.
bool ReplaceFileWithFrames(const std::string& path, const std::shared_ptr<const std::vector<std::uint8_t>>& shared,
                           const std::string& named, SaveWriteMeanwhile* meanwhile) {
  const std::vector<std::uint8_t>& bytes = *shared;
  preload::ImagePreloadStore& worker = WinImagePreload::Store();
  // Frames are drawn by the main thread alone, and the worker cannot wait
  // for itself.
  if (IsOffPumpThread() || WinImagePreload::IsWorkerThread()) return ReplaceFile(path, bytes, true, named);
  // Bytes only lent for the call (no owner to share) are copied for the
  // worker, which may outlive the call.
  std::shared_ptr<const std::vector<std::uint8_t>> held =
      shared.use_count() > 0 ? shared : std::make_shared<const std::vector<std::uint8_t>>(bytes);
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = done->get_future();
  // The worker lets the bytes go before it answers: the caller may fill
  // them again as soon as it has the answer.
  const bool posted = worker.Post([done, path, held, named]() mutable {
    const bool written = ReplaceFile(path, *held, true, named);
    held.reset();
    done->set_value(written);
  });
  if (!posted) {
    return ReplaceFile(path, bytes, true, named);
  }
  if (meanwhile != nullptr) meanwhile->Run();
  auto running = [&answer] { return answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready; };
  WaitWithFrames([&] { return running() && worker.HasWorker(); },
                 [&answer](std::uint32_t ms) { answer.wait_for(std::chrono::milliseconds(ms)); });
  if (running()) return ReplaceFile(path, bytes, true, named);
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // Dropped unrun: the file was never touched.
    return ReplaceFile(path, bytes, true, named);
  }
}

}  // namespace

bool WriteSaveFileBytes(std::string_view path, const std::vector<std::uint8_t>& bytes, bool flush,
                        std::string_view becomes) {
  // Lent, not shared: an empty owner.
  return WriteSaveFileBytes(path, std::shared_ptr<const std::vector<std::uint8_t>>(std::shared_ptr<void>(), &bytes),
                            flush, becomes);
}

bool WriteSaveFileBytes(std::string_view path, std::shared_ptr<const std::vector<std::uint8_t>> shared, bool flush,
                        std::string_view becomes, SaveWriteMeanwhile* meanwhile) {
  const std::vector<std::uint8_t>& bytes = *shared;
  const std::string named(becomes.empty() ? path : becomes);
  if (bytes.size() > kMaxSaveFileBytes) {
    DebugOut("[Save] 大きすぎるので書きません（上限 16MB）: " + named + "\n");
    RecordSaveFileWrite(named, false);
    return false;
  }
  // Flushed, the file and its folder are synced before and after the
  // rename; unflushed, the rename alone keeps the old file or the new one
  // whole for the next start after a kill.
  const std::string target(path);
  const bool written =
      flush ? ReplaceFileWithFrames(target, shared, named, meanwhile) : ReplaceFile(target, bytes, false, named);
  if (!written) {
    DiagLog::Write("[Save] 書けませんでした（前のセーブはそのまま）: " + named);
    RecordSaveFileWrite(named, false);
    return false;
  }
  RecordSaveFileWrite(named, true);
  return true;
}

}  // namespace torvex
