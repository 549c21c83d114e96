// Showing a choice and waiting for the pick. Until the choice list is drawn
// by the message window, a choice takes its armed time limit and ends at once
// with nothing picked.
#pragma once

#include <string>

namespace torvex {

/// Shows the entries and waits; the picked value, empty when nothing was
/// picked or there are no entries.
std::string ShowSelect();

}  // namespace torvex
