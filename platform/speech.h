// Text-to-speech voices. A voice is used by one thread only (the speech
// worker). The espeak-ng backend synthesises into an SDL2 audio queue; the
// null backend accepts everything and never speaks.
#pragma once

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

/// espeak-ng with SDL2 audio output.
std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoice();
/// A voice that accepts every request and is never speaking.
std::unique_ptr<SpeechVoice> CreateNullSpeechVoice();

}  // namespace torvex
