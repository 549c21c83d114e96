// Save series: named runs of consecutive save slots that behave as a history
// (newest in the first slot). The table lives for the process; the slot
// files of a series are named after it ("quicksave01.dat"). Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace torvex {

class SlotSaveBuffers;

/// Declares or resets a series: a negative base stores -1, a max <= 0
/// stores 0 (unusable). An empty name, or one holding '/', '\' or "..", is
/// refused.
void SetSaveSeries(const std::string& name, int base, int max);
/// The stored base (-1) and max (0) of a series; absent answers -1 / 0.
int GetSaveSeriesBase(const std::string& name);
int GetSaveSeriesMax(const std::string& name);
/// The base and max of a usable series; false when the name is absent or
/// the series unusable.
bool FindSlotSeries(const std::string& name, int* base, int* max);
/// "%s%02d.dat" of the first usable series in name order covering the slot,
/// copied with its terminator when it fits `bufferLength`; never truncated.
bool GetSeriesSlotFileName(int slot, char* buffer, int bufferLength);
/// Empties the table (tests).
void ClearSaveSeriesForTests();

/// Pushes a save of the scenario position into the series: the oldest slot
/// is deleted, the others move one slot on, the new save goes to the base.
/// False for an undeclared or unusable series, an empty path, during a
/// scene replay, or when the write fails. With `buffers` the record, its
/// thumbnail and the file are theirs (emptied when it ends). `meanwhile`
/// runs once: while the new save's write waits for the disk, else (no save
/// written, or written on this thread) before the call returns.
bool SaveSeries(const std::string& series, const std::string& script, const std::string& label,
                const std::unordered_map<std::string, int>& variables, std::size_t index,
                SlotSaveBuffers* buffers = nullptr, std::function<void()> meanwhile = {});
/// The base slot of "quicksave" when it holds a save, else -1.
int GetQuickSaveSeriesSlot();

}  // namespace torvex
