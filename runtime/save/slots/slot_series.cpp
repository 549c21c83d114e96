/*
 * Keeps a process-wide table of named slot runs and derives a slot's file name from it.
 * SetSaveSeries fills the table and the lookups read it; an entry with base -1 or max 0 stays
 * listed but covers no slot. Names are worked out on each call, so redefining a series changes
 * which file a slot means, while files on disk are not renamed.
 */
#include "runtime/save/slots/slot_series.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "runtime/core/diag_log.h"

namespace torvex {
namespace {

struct Series {
  int base = -1;
  int max = 0;
  bool Usable() const { return base >= 0 && max > 0; }
};

std::map<std::string, Series>& SeriesTable() {
  // The map is ordered, which makes the choice between overlapping series in GetSeriesSlotFileName
  // predictable.
  static std::map<std::string, Series> table;
  return table;
}

// The name becomes part of a file name in the save folder.
bool IsSafeSeriesName(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

}  // namespace

void SetSaveSeries(const std::string& name, int base, int max) {
  if (name.empty()) return;
  if (!IsSafeSeriesName(name)) {
    DiagLog::Write("[SaveSeries] refused name: " + name + "\n");
    return;
  }
  Series& series = SeriesTable()[name];
  series.base = base < 0 ? -1 : base;
  series.max = max <= 0 ? 0 : max;
  DiagLog::Writef("[SaveSeries] set %s base=%d max=%d\n", name.c_str(), series.base, series.max);
}

int GetSaveSeriesBase(const std::string& name) {
  const auto it = SeriesTable().find(name);
  return it == SeriesTable().end() ? -1 : it->second.base;
}

int GetSaveSeriesMax(const std::string& name) {
  const auto it = SeriesTable().find(name);
  return it == SeriesTable().end() ? 0 : it->second.max;
}

bool FindSlotSeries(const std::string& name, int* base, int* max) {
  const auto it = SeriesTable().find(name);
  if (it == SeriesTable().end() || !it->second.Usable()) return false;
  *base = it->second.base;
  *max = it->second.max;
  return true;
}

bool GetSeriesSlotFileName(int slot, char* buffer, int bufferLength) {
  if (buffer == nullptr || bufferLength <= 0) return false;
  for (const auto& [name, series] : SeriesTable()) {
    // Subtracting avoids the overflow that base + max could cause.
    if (!series.Usable() || slot < series.base || slot - series.base >= series.max) continue;
    char number[16];
    // Numbers start at 1: with "quicksave" at base 40, slot 42 gives "quicksave03.dat", which
    // needs a buffer of 16 with its terminator.
    std::snprintf(number, sizeof(number), "%02d.dat", slot - series.base + 1);
    const std::string file = name + number;
    if (file.size() + 1 > static_cast<std::size_t>(bufferLength)) return false;
    std::memcpy(buffer, file.c_str(), file.size() + 1);
    return true;
  }
  return false;
}

void ClearSaveSeriesForTests() { SeriesTable().clear(); }

}  // namespace torvex
