// The vertical sync and GPU page and the list of this machine's adapters.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/settings/kelvane/page_base.h"

namespace torvex_tools::settings {

/// The names of this machine's hardware adapters in enumeration order, each
/// once (case ignored); CPU devices are left out. No device is created, and
/// any failure only shortens the list.
std::vector<std::string> EnumerateGpuAdapters();

/// Tests hand in the hardware adapters as enumerated; null restores the
/// machine's own.
using GpuAdapterLister = std::vector<std::string> (*)();
void SetGpuAdapterListerForTests(GpuAdapterLister lister);

std::unique_ptr<PageBase> CreateVSyncPage();

}  // namespace torvex_tools::settings
