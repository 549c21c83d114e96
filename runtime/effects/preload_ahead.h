// Look-ahead preloading of the images that the next scenario commands name.
// The image preloader is not built yet: nothing is queued.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/script/simple_script_call.h"

namespace torvex {

/// Queues the images of the commands after `index` when look-ahead is on.
void PreloadAhead(const std::vector<SimpleScript::Call>& calls, std::size_t index, const std::string& script_path);

}  // namespace torvex
