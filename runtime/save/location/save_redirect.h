// The save redirect: a folder that replaces the computed save folder for the
// rest of the run, found through a redirect stub (a plain-text systemdata.dat
// holding only a pointer) or save_redirect.dat beside the executable. A
// redirect counts only when its folder holds a systemdata.dat. Main thread.
#pragma once

#include <string>
#include <string_view>

#include "runtime/save/system/system_save_sections.h"  // IsSaveRedirectActive

namespace torvex {

/// Looks for a stub, then save_redirect.dat; true with the folder when a
/// redirect was activated.
bool TryLoadRedirectPath(std::string* folder);
bool TryRedirectStub();
/// The resolved target of save_redirect.dat (its systemdata.dat unchecked).
bool ReadSaveRedirectFile(std::string* folder);
/// '\' becomes '/'; an absolute value is kept, a relative one is joined to
/// the program folder; empty for an empty value, a relative value with a
/// ".." segment, or a drive-letter path (no such folder here).
std::string ResolveRedirectTarget(std::string_view value);
bool HasParentSegment(std::string_view path);
std::string GetSaveRedirectFilePath();
/// Pins the current save folder as the redirect.
void ActivateRedirectToCurrentSaveDir();

}  // namespace torvex
