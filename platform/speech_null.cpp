#include "platform/speech.h"

namespace torvex {
namespace {

class NullSpeechVoice final : public SpeechVoice {
 public:
  bool SelectLanguage(const std::string&) override { return true; }
  void SetRate(int) override {}
  bool Speak(const std::u16string&) override { return true; }
  void Purge() override {}
  bool QuerySpeaking(bool* speaking) override {
    *speaking = false;
    return true;
  }
};

}  // namespace

std::unique_ptr<SpeechVoice> CreateNullSpeechVoice() { return std::make_unique<NullSpeechVoice>(); }

}  // namespace torvex
