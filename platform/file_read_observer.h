// Test seam of the file layer: told the path of every file opened for
// reading, before the open, so a test can tell that a query read nothing.
#pragma once

#include <string_view>

namespace torvex {

using FileReadObserver = void (*)(std::string_view path);
/// Null removes the observer; any thread may open files meanwhile.
void SetFileReadObserver(FileReadObserver observer);

}  // namespace torvex
