// The redirect stub the manager leaves in the default save folder after a
// move to a folder of the player's choice: a plain-text systemdata.dat
//
//   [SaveRedirect]<CR><LF>
//   Path=<folder>/<CR><LF>
//
// whose folder is relative to the program folder when it lies inside it.
// The runtime's settings container starts with "SDAT"; such a file is never
// read as a stub. The older save_redirect.dat in the program folder is read
// with the same reader and only ever deleted. Dialog thread only.
#pragma once

#include <string>
#include <string_view>

namespace torvex_tools::savemanager {

/// Writes the stub naming `target` atomically (missing folders are made).
bool WriteRedirectStub(std::string_view stub_file, std::string_view target);

/// The folder a stub names (absolute, trailing '/'). With `require_target`
/// the folder must hold a systemdata.dat file.
bool ReadRedirectStub(std::string_view stub_file, bool require_target, std::string* folder);

/// The first value of `key` in `section` (both lower case; names compared
/// after trimming and ASCII lower-casing) of a UTF-8 file of 1 byte to 1 MiB.
/// False when that first value is empty or there is none.
bool ReadIniValue(std::string_view file, std::string_view section, std::string_view key, std::string* value);

/// Without leading spaces and tabs and trailing spaces, tabs and CR.
std::string TrimIniText(std::string_view text);

/// The folder named by save_redirect.dat in `program_folder` (target checked).
bool ReadLegacyRedirectFile(std::string_view program_folder, std::string* folder);
/// True when save_redirect.dat of `program_folder` is gone afterwards.
bool DeleteLegacyRedirectFile(std::string_view program_folder);

}  // namespace torvex_tools::savemanager
