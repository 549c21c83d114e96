// Restorers and encoders of the plain-data chunks of the visual-state blob:
// "SVOL" sound settings, "SPF1" speaker focus, "CMV1" character motion records (offset, scale, alpha, trail style).
// A restorer answers true only for a complete, valid payload; it never logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/screens/character_state.h"

namespace torvex {

struct SoundSettings;

bool RestoreSoundSettings(SoundSettings& settings, const std::uint8_t* data, std::size_t size,
                          std::uint64_t tick);
bool RestoreSpeakerFocus(SpeakerFocusState& focus, const std::uint8_t* data, std::size_t size);
bool RestoreCharacterTransforms(StandMotionArray& transforms, const std::uint8_t* data, std::size_t size);
void ResetSoundSettings(SoundSettings& settings);
void ResetAllCharacterTransforms(StandMotionArray& transforms);
/// Pushes the four volumes to the audio backends.
void PushSoundVolumes(const SoundSettings& settings);

std::vector<std::uint8_t> WriteSoundSettings(const SoundSettings& settings);
std::vector<std::uint8_t> WriteSpeakerFocus(const SpeakerFocusState& focus);
/// False when every layer has the default transform and no trail.
bool CharacterTransformsDiffer(const StandMotionArray& transforms);
std::vector<std::uint8_t> WriteCharacterTransforms(const StandMotionArray& transforms);

}  // namespace torvex
