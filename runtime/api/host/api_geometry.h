// Small value helpers of the API host: the clamps of preset values.
#pragma once

namespace torvex {

/// 1.0 for NaN or infinity, else clamped to [0.01, 20].
float ClampPresetScale(float value);
/// 0 for NaN or infinity, else clamped to [-2000, 2000].
float ClampPresetOffset(float value);
/// 0 for NaN or infinity, else clamped to [-100000, 100000] and truncated.
int ClampPresetInt(float value);

}  // namespace torvex
