#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/speech.h"
#include "runtime/screens/speech_engine.h"

namespace torvex::testing {
namespace {

// What the worker did with the voice, shared with the test thread.
struct VoiceLog {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::atomic<bool> speaking{false};
  // The factory waits until the test opens the gate.
  std::mutex gate_mutex;
  std::condition_variable gate;
  bool open = true;

  void Add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(gate_mutex);
      open = true;
    }
    gate.notify_all();
  }
};

class FakeVoice final : public SpeechVoice {
 public:
  explicit FakeVoice(VoiceLog* log) : m_log(log) {}
  bool SelectLanguage(const std::string& language) override {
    m_log->Add("voice " + language);
    return true;
  }
  void SetRate(int step) override { m_log->Add("rate " + std::to_string(step)); }
  bool Speak(const std::u16string& text) override {
    m_log->Add("speak " + std::string(text.begin(), text.end()));
    return true;
  }
  void Purge() override { m_log->Add("purge"); }
  bool QuerySpeaking(bool* speaking) override {
    *speaking = m_log->speaking;
    return true;
  }

 private:
  VoiceLog* m_log;
};

SpeechVoiceFactory FakeFactory(VoiceLog* log) {
  return [log]() -> std::unique_ptr<SpeechVoice> {
    std::unique_lock<std::mutex> lock(log->gate_mutex);
    log->gate.wait(lock, [log] { return log->open; });
    return std::make_unique<FakeVoice>(log);
  };
}

template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 3000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

TEST(SpeechEngine, NewestRequestWinsAndBusyLastsUntilItEnds) {
  VoiceLog log;
  log.open = false;  // the worker is held before it takes anything
  SpeechEngine engine(FakeFactory(&log));
  ASSERT_TRUE(engine.Speak("first", "ja", 2));
  ASSERT_TRUE(engine.Speak("second", "ja", 2));
  EXPECT_EQ(engine.QueuedForTest(), 1u);
  EXPECT_TRUE(engine.IsSpeaking());
  log.speaking = true;
  log.Open();
  ASSERT_TRUE(WaitFor([&] { return engine.QueuedForTest() == 0 && log.Calls().size() >= 3; }));
  EXPECT_EQ(log.Calls(), (std::vector<std::string>{"voice ja", "rate 0", "speak second"}));
  EXPECT_TRUE(engine.IsSpeaking());
  log.speaking = false;  // the voice finished the line
  EXPECT_TRUE(WaitFor([&] { return !engine.IsSpeaking(); }));
}

TEST(SpeechEngine, StopBeforeAnySpeechDoesNothingAndStopLaterPurges) {
  VoiceLog log;
  SpeechEngine engine(FakeFactory(&log));
  engine.Stop();
  EXPECT_EQ(engine.QueuedForTest(), 0u);
  EXPECT_FALSE(engine.IsSpeaking());

  ASSERT_TRUE(engine.Speak("line", "en", 2));
  ASSERT_TRUE(WaitFor([&] { return log.Calls().size() >= 3; }));
  engine.Stop();
  EXPECT_FALSE(engine.IsSpeaking());
  ASSERT_TRUE(WaitFor([&] { return log.Calls().size() >= 4; }));
  EXPECT_EQ(log.Calls().back(), "purge");
}

// Voices change only for ja and en tags, and only when the tag changes;
// rate steps are clamped to 0..4.
TEST(SpeechEngine, VoiceAndRateFollowTheRequest) {
  VoiceLog log;
  SpeechEngine engine(FakeFactory(&log));
  const struct {
    const char* language;
    int rate;
  } requests[] = {{"fr", 9}, {"ja-JP", -3}, {"ja-JP", 1}, {"en-US", 2}, {"e", 3}};
  for (const auto& r : requests) {
    ASSERT_TRUE(engine.Speak("x", r.language, r.rate));
    ASSERT_TRUE(WaitFor([&] { return engine.QueuedForTest() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WaitFor([&] { return log.Calls().size() >= 12; }));
  EXPECT_EQ(log.Calls(), (std::vector<std::string>{"rate 4", "speak x",                 // fr: no voice change
                                                   "voice ja", "rate -4", "speak x",      // ja-JP
                                                   "rate -2", "speak x",                  // same tag
                                                   "voice en", "rate 0", "speak x",       // en-US
                                                   "rate 2", "speak x"}));                // too short
}

TEST(SpeechEngine, WithoutAVoiceTheFirstRequestIsAcceptedAndLaterOnesRefused) {
  SpeechEngine engine([]() -> std::unique_ptr<SpeechVoice> { return nullptr; });
  EXPECT_TRUE(engine.Speak("line", "ja", 2));
  ASSERT_TRUE(WaitFor([&] { return !engine.IsAvailable(); }));
  EXPECT_FALSE(engine.Speak("line", "ja", 2));
  EXPECT_FALSE(engine.IsSpeaking());
}

TEST(SpeechEngine, EspeakVoiceSpeaksAndPurges) {
  std::unique_ptr<SpeechVoice> voice = CreateEspeakSpeechVoice();
  if (!voice) GTEST_SKIP() << "no espeak-ng data or audio output";
  EXPECT_TRUE(voice->SelectLanguage("en"));
  voice->SetRate(0);
  ASSERT_TRUE(voice->Speak(u"Hello"));
  bool speaking = false;
  ASSERT_TRUE(voice->QuerySpeaking(&speaking));
  EXPECT_TRUE(speaking);
  voice->Purge();
  ASSERT_TRUE(voice->QuerySpeaking(&speaking));
  EXPECT_FALSE(speaking);
}

}  // namespace
}  // namespace torvex::testing
