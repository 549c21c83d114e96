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

}  // namespace torvex
