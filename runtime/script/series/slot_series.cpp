/*
 * Maps series names to slot ranges in one table shared by the whole process, and names a slot's
 * file after the series that covers it. Ranges are stored unchecked, so the file-name lookup skips
 * unusable ones.
 */
#include "runtime/script/series/slot_series.h"

#include <cstdio>
#include <map>

namespace torvex {
namespace {

struct Series {
  int base = 0;
  int count = 0;
};

std::map<std::string, Series>& SeriesTable() {
  static std::map<std::string, Series> table;
  return table;
}

}  // namespace

void SetSlotSeries(const std::string& name, int base, int count) { SeriesTable()[name] = {base, count}; }

void ClearSlotSeries() { SeriesTable().clear(); }

// Both outputs stay untouched when the name is missing.
bool FindSlotSeries(const std::string& name, int* base, int* count) {
  auto it = SeriesTable().find(name);
  if (it == SeriesTable().end()) return false;
  *base = it->second.base;
  *count = it->second.count;
  return true;
}

bool SlotSeriesFileName(int slot, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity < 1) return false;
  for (const auto& [name, series] : SeriesTable()) {
    if (series.base < 0 || series.count <= 0) continue;
    // Comparing the difference avoids computing base + count, which could overflow an int.
    if (slot < series.base || slot - series.base >= series.count) continue;
    // File numbers start at 1: slot 12 of "auto" with base 10 gives "auto03.dat".
    const int written = std::snprintf(buffer, capacity, "%s%02d.dat", name.c_str(), slot - series.base + 1);
    return written >= 0 && static_cast<std::size_t>(written) < capacity;
  }
  return false;
}

}  // namespace torvex
