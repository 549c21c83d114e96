#include <SDL.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/speech.h"
#include "platform/text.h"

namespace torvex {
namespace {

// espeak-ng keeps one synthesiser per process; it is set up once and then
// used only by the thread that owns the voice.
std::once_flag g_espeak_once;
int g_sample_rate = 0;
std::vector<std::int16_t>* g_sink = nullptr;

int CollectSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav && count > 0 && g_sink) g_sink->insert(g_sink->end(), wav, wav + count);
  return 0;
}

// True when one of the voice's languages is `language` or a dialect of it.
bool VoiceSpeaks(const espeak_VOICE& voice, const std::string& language) {
  const char* p = voice.languages;
  if (!p) return false;
  while (*p) {
    const std::string name(p + 1);  // a priority byte, then the name
    if (name == language || name.rfind(language + "-", 0) == 0) return true;
    p += 1 + name.size() + 1;
  }
  return false;
}

class EspeakSpeechVoice final : public SpeechVoice {
 public:
  bool Open() {
    std::call_once(g_espeak_once, [] {
      g_sample_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
      if (g_sample_rate > 0) espeak_SetSynthCallback(&CollectSamples);
    });
    if (g_sample_rate <= 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_sdl_audio = true;
    SDL_AudioSpec want{};
    want.freq = g_sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) return false;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
  }

  ~EspeakSpeechVoice() override {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    if (m_sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool SelectLanguage(const std::string& language) override {
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
      if (!VoiceSpeaks(*voices[i], language)) continue;
      const char* name = voices[i]->identifier ? voices[i]->identifier : voices[i]->name;
      return name && espeak_SetVoiceByName(name) == EE_OK;
    }
    return false;
  }

  void SetRate(int step) override {
    // Rate steps are 10 % apart around the normal words per minute.
    const int wpm = espeakRATE_NORMAL + espeakRATE_NORMAL * std::clamp(step, -10, 10) / 10;
    espeak_SetParameter(espeakRATE, std::clamp(wpm, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
  }

  bool Speak(const std::u16string& text) override {
    Purge();
    const std::string utf8 = WideToUtf8(text);
    std::vector<std::int16_t> samples;
    g_sink = &samples;
    // Plain characters only: no SSML, no phoneme input.
    const espeak_ERROR result =
        espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    g_sink = nullptr;
    if (result != EE_OK) return false;
    if (samples.empty()) return true;
    return SDL_QueueAudio(m_device, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t))) == 0;
  }

  void Purge() override { SDL_ClearQueuedAudio(m_device); }

  bool QuerySpeaking(bool* speaking) override {
    *speaking = SDL_GetQueuedAudioSize(m_device) > 0;
    return true;
  }

 private:
  SDL_AudioDeviceID m_device = 0;
  bool m_sdl_audio = false;
};

}  // namespace

std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoice() {
  auto voice = std::make_unique<EspeakSpeechVoice>();
  if (!voice->Open()) return nullptr;
  return voice;
}

}  // namespace torvex
