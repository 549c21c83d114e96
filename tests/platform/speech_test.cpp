// Read-aloud through espeak-ng: Japanese from its kana reading, and the
// samples of a long line handed on while it is still being synthesised.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/speech.h"
#include "platform/speech_kana.h"
#include "platform/text.h"

namespace torvex {
namespace {

struct Capture {
  std::size_t samples = 0;
  int pieces = 0;
  int rate = 0;
};

std::unique_ptr<SpeechVoice> CapturingVoice(Capture* capture) {
  return CreateEspeakSpeechVoiceWithSink([capture](const std::int16_t*, std::size_t count, int rate) {
    capture->samples += count;
    ++capture->pieces;
    capture->rate = rate;
    return true;
  });
}

// Seconds of audio that the voice makes of the text.
double SpokenSeconds(SpeechVoice* voice, Capture* capture, const std::string& utf8) {
  *capture = Capture{};
  EXPECT_TRUE(voice->Speak(Utf8ToWide(utf8)));
  return capture->rate > 0 ? static_cast<double>(capture->samples) / capture->rate : 0.0;
}

TEST(SpeechKana, JapaneseBecomesItsPronouncedKana) {
  struct Case {
    const char* text;
    const char* kana;
  };
  const Case cases[] = {
      {"吾輩は猫である。", "ワガハイワネコデアル。"},
      {"名前はまだ無い。", "ナマエワマダナイ。"},
      {"ABC と 123", "ABC ト 123"},
      {"", ""},
      // Kanji the analyser does not know take the kanji dictionary's
      // reading, or are left out when it has none; a number's counter takes
      // its counter reading.
      {"鱻と𠀋は4月1日です。", "セントジョウワシガツツイタチデス。"},
      {"１２月２４日と3日", "ジュウニガツニジュウヨッカトミッカ"},
      {"𪛖だ", "ダ"},
  };
  for (const Case& c : cases) {
    std::string kana = "unchanged";
    ASSERT_TRUE(JapaneseKanaReading(c.text, &kana)) << "MeCab or its UTF-8 dictionary is missing";
    EXPECT_EQ(kana, c.kana) << c.text;
  }
}

// What espeak-ng's Japanese voice makes of a text, as phoneme mnemonics.
std::string EspeakPhonemes(const std::string& text) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execlp("espeak-ng", "espeak-ng", "-q", "-x", "-v", "ja", text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
}

TEST(SpeechKana, NoKanjiReachesTheVoiceToBeNamed) {
  std::string kana;
  ASSERT_TRUE(JapaneseKanaReading("鱻と𠀋と𪛖は4月1日。", &kana));
  const std::string phonemes = EspeakPhonemes(kana);
  if (phonemes.empty()) GTEST_SKIP() << "espeak-ng is not usable here";
  // A character read as written is named in English ("Chinese letter").
  EXPECT_EQ(phonemes.find("(en)"), std::string::npos) << phonemes;
  EXPECT_EQ(phonemes.find("l'et"), std::string::npos) << phonemes;
}

TEST(SpeechEspeak, JapaneseIsSpokenFromItsKanaReading) {
  Capture capture;
  std::unique_ptr<SpeechVoice> voice = CapturingVoice(&capture);
  if (!voice) GTEST_SKIP() << "espeak-ng is not usable here";
  ASSERT_TRUE(voice->SelectLanguage("ja"));
  const double kana = SpokenSeconds(voice.get(), &capture, "わがはいはねこである。");
  const double kanji = SpokenSeconds(voice.get(), &capture, "吾輩は猫である。");
  ASSERT_GT(kana, 0.5);
  EXPECT_NEAR(kanji, kana, kana * 0.2);
  // Read as written, every kanji would be named letter by letter.
  const double longer = SpokenSeconds(voice.get(), &capture, "吾輩は猫である。名前はまだ無い。");
  EXPECT_LT(longer, kana * 2.5);

  // Another language goes to its voice as written.
  ASSERT_TRUE(voice->SelectLanguage("en"));
  const double english = SpokenSeconds(voice.get(), &capture, "I am a cat.");
  EXPECT_GT(english, 0.3);
  EXPECT_LT(english, 3.0);
}

TEST(SpeechEspeak, ALongLineIsHandedOnPieceByPiece) {
  Capture capture;
  std::unique_ptr<SpeechVoice> voice = CapturingVoice(&capture);
  if (!voice) GTEST_SKIP() << "espeak-ng is not usable here";
  ASSERT_TRUE(voice->SelectLanguage("en"));
  std::string line;
  for (int i = 0; i < 8; ++i) line += "This sentence is one of several in a long line. ";
  const double seconds = SpokenSeconds(voice.get(), &capture, line);
  EXPECT_GT(seconds, 10.0);
  // The first piece reaches the output after a fraction of a second of audio,
  // long before the whole line is made.
  EXPECT_GT(capture.pieces, 20);

  // A sink that refuses stops the synthesis and the call reports it.
  int calls = 0;
  std::unique_ptr<SpeechVoice> refusing =
      CreateEspeakSpeechVoiceWithSink([&calls](const std::int16_t*, std::size_t, int) {
        ++calls;
        return false;
      });
  ASSERT_TRUE(refusing);
  ASSERT_TRUE(refusing->SelectLanguage("en"));
  EXPECT_FALSE(refusing->Speak(Utf8ToWide(line)));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace torvex
