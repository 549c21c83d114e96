// Per-layer character transforms and the speaker focus: plain records that
// the frame composition reads. Owned by the game screens.
#pragma once

#include <array>
#include <string>

namespace torvex {

struct CharacterTrailSettings {
  int count = 0;         ///< 0..8
  int ms = 40;           ///< 16..200
  float alpha = 0.5f;    ///< 0..1
  int blend = 0;         ///< 0 normal, 2 additive
  float tint = 1.0f;     ///< 0..1
};

struct CharacterTransform {
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float scale = 1.0f;
  float alpha = 1.0f;
  bool animating = false;  ///< a move, zoom, fade, jump or shake runs
  CharacterTrailSettings trail;
  CharacterTrailSettings queued_trail;
  double queued_trail_start = 0.0;
};

constexpr int kCharacterTransformCount = 16;
using CharacterTransformArray = std::array<CharacterTransform, kCharacterTransformCount>;

/// The process-wide array, one record per character layer 0..15.
CharacterTransformArray& GetCharacterTransforms();
/// Default transform into one layer; a layer outside 0..15 is ignored.
void ResetCharacterTransform(int layer);

struct SpeakerDimEntry {
  bool active = false;
  std::string speaker;
  float level = 1.0f;
  float target = 1.0f;
  double start_time = 0.0;
};

struct SpeakerFocusState {
  bool on = false;
  int dim_percent = 60;   ///< brightness of those not speaking, 0..100
  int fade_ms = 200;      ///< 0..2000
  bool keep_speaker = false;
  bool narration = false;  ///< narration lines dim every character
  bool speaker_set = false;
  bool speaker_named = false;
  std::string speaker;    ///< lower case
  bool dirty = false;
  std::array<SpeakerDimEntry, 32> entries;
};

SpeakerFocusState& GetSpeakerFocus();

}  // namespace torvex
