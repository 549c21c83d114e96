// Named series of save slots ("auto" from slot 10, five slots ...): the
// file names that the save slots use for the slots a series covers.
#pragma once

#include <cstddef>
#include <string>

namespace torvex {

/// Adds or replaces the series of that name.
void SetSlotSeries(const std::string& name, int base, int count);
void ClearSlotSeries();
/// The base and count of a series; false when the name is not in the table.
bool FindSlotSeries(const std::string& name, int* base, int* count);
/// "%s%02d.dat" of the first series in name order with base >= 0, count > 0
/// and base <= slot < base + count; false when none covers the slot or the
/// text with its terminator does not fit `capacity`.
bool SlotSeriesFileName(int slot, char* buffer, std::size_t capacity);

}  // namespace torvex
