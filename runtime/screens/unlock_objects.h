// The script objects of the unlock records: Rating, Tips and Achievement.
#pragma once

namespace torvex {

/// Lets full-language scripts reach `Rating`, `Tips` and `Achievement`
/// (start-up; adding them twice changes nothing).
void AddUnlockScriptObjects();

}  // namespace torvex
