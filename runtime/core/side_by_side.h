// Work split over threads that live only for one call.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace torvex {

/// Runs `work(i)` for every i below `count`: part 0 on the calling thread,
/// each other part on a thread of its own beside it, and returns when all
/// are done. A part whose thread cannot be started runs on the calling
/// thread.
template <typename Work>
void RunSideBySide(std::size_t count, Work&& work) {
  std::vector<std::thread> threads;
  threads.reserve(count > 1 ? count - 1 : 0);
  for (std::size_t i = 1; i < count; ++i) {
    try {
      threads.emplace_back([&work, i] { work(i); });
    } catch (const std::system_error&) {
      work(i);
    }
  }
  if (count > 0) work(0);
  for (std::thread& t : threads) t.join();
}

}  // namespace torvex
