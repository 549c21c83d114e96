// Work split over threads that live only for one call.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace torvex {

/// Runs `work(i)` for every i below `count` on up to one thread per core,
/// the calling thread included, each taking the next i in turn, and returns
/// when all are done. Fewer threads start when one cannot; the calling
/// thread then does the rest.
template <typename Work>
void RunSideBySide(std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  auto loop = [&work, &next, count] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min(cores, std::max<std::size_t>(count, 1)) - 1;
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      threads.emplace_back(loop);
    } catch (const std::system_error&) {
      break;
    }
  }
  loop();
  for (std::thread& t : threads) t.join();
}

/// A fresh buffer of this many bytes or more is first written in bands side
/// by side: most of the time of its first write is the kernel's first touch
/// of its pages (3.6 ms for a 1280x720 picture on one thread, 1.3 ms in four
/// bands), which the threads share out.
inline constexpr std::size_t kBandedFirstWriteFromBytes = std::size_t{1} << 20;
inline constexpr int kFirstWriteBands = 4;

/// Calls `write(first, end)` for the rows of a fresh buffer of `bytes`
/// bytes: in bands side by side from kBandedFirstWriteFromBytes on, else
/// once for all of them.
template <typename Write>
void WriteFreshRows(int rows, std::size_t bytes, const Write& write) {
  if (bytes < kBandedFirstWriteFromBytes || rows < kFirstWriteBands) {
    write(0, rows);
    return;
  }
  RunSideBySide(static_cast<std::size_t>(kFirstWriteBands), [&](std::size_t band) {
    const int b = static_cast<int>(band);
    write(rows * b / kFirstWriteBands, rows * (b + 1) / kFirstWriteBands);
  });
}

}  // namespace torvex
