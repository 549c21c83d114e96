#include <SDL.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/speech.h"
#include "platform/speech_kana.h"
#include "platform/text.h"
#include "platform/audio_library_errors.h"
#include "platform/audio_output.h"
#include "platform/module.h"

namespace torvex {
namespace {

// espeak-ng is loaded by the first voice, not at the program's start.
struct EspeakApi final {
  decltype(&espeak_Initialize) initialize = nullptr;
  decltype(&espeak_SetSynthCallback) set_synth_callback = nullptr;
  decltype(&espeak_ListVoices) list_voices = nullptr;
  decltype(&espeak_SetVoiceByName) set_voice_by_name = nullptr;
  decltype(&espeak_SetParameter) set_parameter = nullptr;
  decltype(&espeak_Synth) synth = nullptr;
};
EspeakApi g_espeak;

// espeak-ng keeps one synthesiser per process; it is set up once and then
// used only by the thread that owns the voice.
std::once_flag g_espeak_once;
int g_sample_rate = 0;
// Where the synthesis in progress goes; each piece is handed on as soon as
// it is made, so a long line starts playing at once.
SpeechSampleSink* g_sink = nullptr;
bool g_sink_failed = false;

int PassSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav && count > 0 && g_sink && !(*g_sink)(wav, static_cast<std::size_t>(count), g_sample_rate)) {
    g_sink_failed = true;
    return 1;  // stops the synthesis
  }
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
  explicit EspeakSpeechVoice(SpeechSampleSink sink) : m_sink(std::move(sink)) {}

  bool Open() {
    std::call_once(g_espeak_once, [] {
      ModuleHandle library = LoadSystemLibrary("libespeak-ng.so.1");
      EspeakApi& e = g_espeak;
      if (library == nullptr || !ResolveProc(library, "espeak_Initialize", &e.initialize) ||
          !ResolveProc(library, "espeak_SetSynthCallback", &e.set_synth_callback) ||
          !ResolveProc(library, "espeak_ListVoices", &e.list_voices) ||
          !ResolveProc(library, "espeak_SetVoiceByName", &e.set_voice_by_name) ||
          !ResolveProc(library, "espeak_SetParameter", &e.set_parameter) ||
          !ResolveProc(library, "espeak_Synth", &e.synth)) {
        return;
      }
      g_sample_rate = e.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
      if (g_sample_rate > 0) e.set_synth_callback(&PassSamples);
    });
    if (g_sample_rate <= 0) return false;
    if (m_sink) return true;
    SilenceAudioLibraryErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m_sdl_audio = true;
    SDL_AudioSpec want{};
    want.freq = g_sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    SDL_AudioSpec have{};
    m_device = OpenAudioOutputDevice("speech", &want, &have, 0);
    if (m_device == 0) return false;
    SDL_PauseAudioDevice(m_device, 0);
    const SDL_AudioDeviceID device = m_device;
    m_sink = [device](const std::int16_t* samples, std::size_t count, int) {
      return SDL_QueueAudio(device, samples, static_cast<Uint32>(count * sizeof(std::int16_t))) == 0;
    };
    return true;
  }

  ~EspeakSpeechVoice() override {
    if (m_device != 0) SDL_CloseAudioDevice(m_device);
    if (m_sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool SelectLanguage(const std::string& language) override {
    const espeak_VOICE** voices = g_espeak.list_voices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
      if (!VoiceSpeaks(*voices[i], language)) continue;
      const char* name = voices[i]->identifier ? voices[i]->identifier : voices[i]->name;
      if (!name || g_espeak.set_voice_by_name(name) != EE_OK) return false;
      m_japanese = language.rfind("ja", 0) == 0;
      return true;
    }
    return false;
  }

  void SetRate(int step) override {
    // Rate steps are 10 % apart around the normal words per minute.
    const int wpm = espeakRATE_NORMAL + espeakRATE_NORMAL * std::clamp(step, -10, 10) / 10;
    g_espeak.set_parameter(espeakRATE, std::clamp(wpm, espeakRATE_MINIMUM, espeakRATE_MAXIMUM), 0);
  }

  bool Speak(const std::u16string& text) override {
    Purge();
    std::string utf8 = WideToUtf8(text);
    // The Japanese voice reads kana; kanji it would only name.
    if (m_japanese) JapaneseKanaReading(utf8, &utf8);
    g_sink = &m_sink;
    g_sink_failed = false;
    // Plain characters only: no SSML, no phoneme input.
    const espeak_ERROR result =
        g_espeak.synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    g_sink = nullptr;
    return result == EE_OK && !g_sink_failed;
  }

  void Purge() override {
    if (m_device != 0) SDL_ClearQueuedAudio(m_device);
  }

  bool QuerySpeaking(bool* speaking) override {
    *speaking = m_device != 0 && SDL_GetQueuedAudioSize(m_device) > 0;
    return true;
  }

 private:
  SpeechSampleSink m_sink;
  SDL_AudioDeviceID m_device = 0;
  bool m_sdl_audio = false;
  bool m_japanese = false;
};

}  // namespace

std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoice() { return CreateEspeakSpeechVoiceWithSink({}); }

std::unique_ptr<SpeechVoice> CreateEspeakSpeechVoiceWithSink(SpeechSampleSink sink) {
  auto voice = std::make_unique<EspeakSpeechVoice>(std::move(sink));
  if (!voice->Open()) return nullptr;
  return voice;
}

}  // namespace torvex
