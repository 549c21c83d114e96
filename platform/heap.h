// The process heap: how large blocks are placed, and handing freed memory
// back to the system.
#pragma once

#include <cstddef>

namespace torvex {

/// Blocks of at least this size get pages of their own, given back to the
/// system when freed (decoded pictures, pixel copies, staging data).
inline constexpr std::size_t kHeapOwnPagesFrom = 256 * 1024;

/// Fixes the size from which blocks get pages of their own to
/// kHeapOwnPagesFrom (the allocator would otherwise raise it after the first
/// large block is freed, and later pictures would stay in the heap). Call
/// once, early, before other threads start.
void TuneHeapForLargeBlocks();

/// Gives the free pages of every heap arena back to the system (after
/// start-up, when its temporary buffers are gone).
void ReleaseFreeHeapPages();

}  // namespace torvex
