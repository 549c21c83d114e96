#include "runtime/core/eyecatch_count.h"

#include <atomic>

namespace torvex {
namespace {

std::atomic<int> g_eyecatch_count{0};

}  // namespace

int EyecatchCount() { return g_eyecatch_count.load(); }

void RaiseEyecatchCount() { g_eyecatch_count.fetch_add(1); }

void LowerEyecatchCount() {
  int current = g_eyecatch_count.load();
  while (current > 0 && !g_eyecatch_count.compare_exchange_weak(current, current - 1)) {
  }
}

}  // namespace torvex
