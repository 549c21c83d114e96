// Host services that other subsystems call: wiping secret text and the
// once-per-text report of script envelopes that cannot be opened.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// Overwrites the characters with zeros and empties the text.
void WipeWideString(std::u16string* text);
/// Logs "[WorkKey] .tsf（版 2）を開けません: " + text once per distinct text
/// (at most 65 texts are remembered) to the debug output and the script
/// debug log.
void ReportEnvelopeFailure(std::string_view error_text);

}  // namespace torvex
