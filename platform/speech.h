// Text-to-speech voices. A voice is used by one thread only (the speech
// worker). The espeak-ng backend synthesises into an SDL2 audio queue; the
// null backend accepts everything and never speaks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace torvex {

class SpeechVoice {
 public:
  virtual ~SpeechVoice() = default;
  /// Makes the first installed voice of the language ("ja", "en") current;
  /// false leaves the current voice.
  virtual bool SelectLanguage(const std::string& language) = 0;
  /// Rate step -10..10, 0 normal.
  virtual void SetRate(int step) = 0;
  /// Cuts what plays and starts `text` (plain text, never markup).
  virtual bool Speak(const std::u16string& text) = 0;
  /// Cuts what plays.
  virtual void Purge() = 0;
  /// False when the status cannot be read; `speaking` is set otherwise.
  virtual bool QuerySpeaking(bool* speaking) = 0;
};

/// Makes a voice; null when no speech runtime or audio output is there.
using SpeechVoiceFactory = std::function<std::unique_ptr<SpeechVoice>()>;

/// Takes synthesised mono 16-bit samples at `rate` Hz, piece by piece as they
/// are made; false stops the synthesis of the line.
using SpeechSampleSink = std::function<bool(const std::int16_t* samples, std::size_t count, int rate)>;

/// espeak-ng with SDL2 audio output. With the Japanese voice selected, text
/// is spoken from its kana reading.
std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoice();
/// espeak-ng handing its samples to the sink instead of an audio device.
std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoiceWithSink(SpeechSampleSink sink);

}  // namespace torvex
