// The shared writer of save slot and resume files.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

constexpr std::size_t kMaxSaveFileBytes = 16u * 1024u * 1024u;

/// Refuses more than 16 MiB; else replaces the file atomically (the old file
/// stays as it was on any failure), synced to the disk when `flush` is set
/// (see WriteWholeFile). Failures are logged; the result is
/// recorded as the last write result, and a failure shows the notice.
/// `becomes`: the file a staged write is renamed to afterwards, which the
/// logs and the record name (empty: `path` itself).
bool WriteSaveFileBytes(std::string_view path, const std::vector<std::uint8_t>& bytes, bool flush,
                        std::string_view becomes = {});

/// Work of the caller's that a flushed write lets run while the disk works:
/// the writer runs it as soon as its worker has the write, before it waits
/// for it. It runs exactly once: at the latest when this object ends (after
/// a write done on the calling thread, or when none was made), unless an
/// exception ends it.
class SaveWriteMeanwhile final {
 public:
  explicit SaveWriteMeanwhile(std::function<void()> work) : m_work(std::move(work)) {}
  SaveWriteMeanwhile(const SaveWriteMeanwhile&) = delete;
  SaveWriteMeanwhile& operator=(const SaveWriteMeanwhile&) = delete;
  ~SaveWriteMeanwhile() {
    if (std::uncaught_exceptions() == 0) Run();
  }
  void Run() {
    if (!m_work) return;
    const std::function<void()> work = std::move(m_work);
    m_work = nullptr;
    work();
  }

 private:
  std::function<void()> m_work;
};

/// The same for bytes the caller shares: a flushed write's worker holds them
/// until it has run instead of taking a copy. `meanwhile`, when given, runs
/// while the worker writes.
bool WriteSaveFileBytes(std::string_view path, std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool flush,
                        std::string_view becomes = {}, SaveWriteMeanwhile* meanwhile = nullptr);

}  // namespace torvex
