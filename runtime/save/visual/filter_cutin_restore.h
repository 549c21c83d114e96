// Chunk "SFC1": the screen filter slots and the cut-ins with their split
// lines, their restore on load (each state replaced as a whole), and the
// pruning of the cut-in image cache. Main thread only; nothing is logged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/render/cutin_filter_state.h"

namespace torvex {

/// Reads the filter part from `pos`; on success `pos` ends after it.
bool RestoreFilterSlots(FilterSlotState& state, const std::uint8_t*& pos, const std::uint8_t* end, double now_ms);
/// Defaults overwritten by the first min(count, 23) values, then clamped.
FilterParams BuildFilterParams(const float* values, std::size_t count);
/// Reads the cut-in part that follows the filter part.
bool RestoreCutIns(CutInState& state, const std::uint8_t*& pos, const std::uint8_t* end);

/// "SFC1" := u8 version (>= 1), the filter part, the cut-in part. False when
/// either part does not read (the filter state may then hold its part).
bool RestoreFilterCutInChunk(FilterSlotState& filters, CutInState& cutins, const std::uint8_t* data,
                             std::size_t size, double now_ms);

/// True when a filter slot, cut-in slot or split entry is active.
bool AnyFilterOrCutInActive(const FilterSlotState& filters, const CutInState& cutins);
/// The filter part and the cut-in part of "SFC1".
std::vector<std::uint8_t> WriteFilterSlots(const FilterSlotState& state);
std::vector<std::uint8_t> WriteCutInState(const CutInState& state);
/// The "SFC1" payload of both states, version 1.
std::vector<std::uint8_t> WriteFilterCutInChunk(const FilterSlotState& filters, const CutInState& cutins);

/// Releases each cached cut-in texture whose slot no longer shows that image.
void PruneCutInImageCache(CutinDrawState& cache);
/// The per-frame pass: after a load (the restored flag) or a change of the
/// cut-in records since `*seen_changes`, recomposes and prunes the cache.
/// True when it ran.
bool RunCutInUpkeep(CutinDrawState& draw, std::uint32_t* seen_changes, const std::function<void()>& compose);

}  // namespace torvex
