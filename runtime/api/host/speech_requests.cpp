#include "runtime/api/host/speech_requests.h"

#include "runtime/screens/speech_engine.h"

namespace torvex {

bool SpeechSpeak(const std::string& text, const std::string& language, int rate) {
  return GetSpeechEngine().Speak(text, language, rate);
}
void SpeechStop() { GetSpeechEngine().Stop(); }
void EnsureSpeechWorker() { GetSpeechEngine().EnsureWorker(); }
bool IsSpeechAvailable() { return GetSpeechEngine().IsAvailable(); }
bool IsSpeechSpeaking() { return GetSpeechEngine().IsSpeaking(); }

}  // namespace torvex
