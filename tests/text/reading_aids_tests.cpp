// The reading aids: colour texts, emphasis tags, the Reading object's
// setters and reading message lines aloud.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech.h"
#include "platform/text.h"
#include "runtime/screens/speech_engine.h"
#include "runtime/text/reading_settings.h"

namespace torvex {
namespace {

class ReadingAidsTest : public ::testing::Test {
 protected:
  // The recorder goes in after the reset, so m_changes starts empty whatever the reset itself
  // reports.
  void SetUp() override {
    ReadingSettings& s = ReadingSettings::Instance();
    m_saved = std::move(s.onChange);
    s.ResetForTest();
    s.onChange = [this](ReadingSettings::Change change) { m_changes.push_back(change); };
  }
  // The recorder captures this fixture, so the earlier callback has to replace it before the
  // fixture is destroyed.
  void TearDown() override {
    ReadingSettings& s = ReadingSettings::Instance();
    s.ResetForTest();
    s.onChange = std::move(m_saved);
  }
  // Reading.method(args) with the binder's answer as text.
  std::string Call(const std::string& method, BuiltinArgs args = {}) {
    // The value starts as the number 1, so a method that writes no result reads as "1" in the
    // tests.
    BuiltinValue result = BuiltinValue::Number(1);
    EXPECT_TRUE(CallReadingMethod("Reading", method, args, &result)) << method;
    return BuiltinValue::ToString(result);
  }
  static BuiltinValue T(const std::string& text) { return BuiltinValue::Text(text); }
  static BuiltinValue N(double n) { return BuiltinValue::Number(n); }

  // Notifications in order of arrival; tests clear it midway to look at one group of calls alone.
  std::vector<ReadingSettings::Change> m_changes;
  std::function<void(ReadingSettings::Change)> m_saved;
};

// Six or eight hex digits are accepted, with or without the leading #. Seven digits, a letter past
// F and the empty text are refused.
TEST(ReadingColors, HexColorTextsParseOrFail) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"#12345678", true, 0x345678},  // alpha byte dropped
      {"a0B0c0", true, 0xA0B0C0},
      {"#E5402C", true, 0xE5402C},
      {"#1234567", false, 0},
      {"#12345G", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t value = 0;
    EXPECT_EQ(ReadingSettings::ParseHexColor(c.text, &value), c.ok) << c.text;
    // The output is compared only after a successful parse; the zeros in the refused rows promise
    // nothing about what a failure leaves behind.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // The top byte is ignored and the digits come out in upper case with leading zeros kept:
  // 0xFF00ab12 gives #00AB12.
  EXPECT_EQ(ReadingSettings::FormatHexColor(0xFF00ab12), "#00AB12");
}

// Names match in any letter case but only as a whole: <em x> and the unclosed </em stay as
// written, and <em2> must not be taken for <em>. Tags are rewritten one by one without pairing, so
// a lone </em> still becomes </color>.
TEST(EmphasisTags, RewriteIntoColourTags) {
  const std::vector<EmphasisTag> initial = {{"em", 0xE5402C}};
  const std::vector<EmphasisTag> two = {{"em", 0x111111}, {"em2", 0x222222}};
  struct Case {
    const std::vector<EmphasisTag>* tags;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {&initial, "a<em>b</em>c", "a<color=#E5402C>b</color>c"},
      {&initial, "<EM>b</Em>", "<color=#E5402C>b</color>"},
      {&initial, "plain text", "plain text"},
      {&initial, "<wave>x</wave><em x>", "<wave>x</wave><em x>"},
      {&initial, "</em></em", "</color></em"},
      {&two, "<em2>x</em2><em>", "<color=#222222>x</color><color=#111111>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceEmphasisTags(c.in, *c.tags), c.out) << c.in;
}

TEST_F(ReadingAidsTest, EmphasisTagRulesThroughTheObject) {
  EXPECT_EQ(Call("getEmphasisColorHex"), "#E5402C");
  EXPECT_EQ(Call("setEmphasisColor", {T("#00FF00")}), "1");
  EXPECT_EQ(Call("getEmphasisColorHex"), "#00FF00");
  EXPECT_EQ(Call("setEmphasisColor", {T("green")}), "0");
  EXPECT_EQ(Call("setEmphasisTag", {T("Bold"), T("#112233")}), "0");  // upper case
  EXPECT_EQ(Call("setEmphasisTag", {T("ruby"), T("#112233")}), "0");  // reserved
  EXPECT_EQ(Call("setEmphasisTag", {T("warn"), T("#112233")}), "1");
  // Here "default" is refused for a tag other than "em", and the tag keeps its colour: the hex
  // read below is still #112233.
  EXPECT_EQ(Call("setEmphasisTag", {T("warn"), T("default")}), "0");
  EXPECT_EQ(Call("getEmphasisTags"), "em,warn");
  EXPECT_EQ(Call("getEmphasisTagHex", {T("warn")}), "#112233");
  EXPECT_EQ(ReadingSettings::Instance().ApplyEmphasisTags("<warn>!</warn>"), "<color=#112233>!</color>");

  // "none" removes a tag (its markup then stays as written) but only resets "em".
  EXPECT_EQ(Call("setEmphasisTag", {T("warn"), T("none")}), "1");
  EXPECT_EQ(ReadingSettings::Instance().ApplyEmphasisTags("<warn>!</warn>"), "<warn>!</warn>");
  // Removing a tag that is no longer there answers "0", while "em" accepts "none" and stays in the
  // list with its first colour.
  EXPECT_EQ(Call("setEmphasisTag", {T("warn"), T("none")}), "0");
  EXPECT_EQ(Call("setEmphasisTag", {T("em"), T("none")}), "1");
  EXPECT_EQ(Call("getEmphasisTags"), "em");
  EXPECT_EQ(Call("getEmphasisColorHex"), "#E5402C");

  // Together with "em" these fifteen fill the table of 16. That works only because "warn" was
  // removed above; otherwise t15 would already be one too many.
  for (int i = 1; i < 16; ++i) {
    EXPECT_EQ(Call("setEmphasisTag", {T("t" + std::to_string(i)), T("#010101")}), "1");
  }
  EXPECT_EQ(Call("setEmphasisTag", {T("t16"), T("#010101")}), "0");  // a 17th tag
  EXPECT_EQ(Call("setEmphasisTag", {T("t15"), T("#020202")}), "1");  // changing one still works
  EXPECT_TRUE(m_changes.empty());                                   // emphasis sends no notification
}

// The integer arguments of the binder: numbers truncate toward zero and
// saturate, texts read a leading base-10 integer as C reads one.
TEST(ReadingArgs, IntegerArgumentsFollowOneRule) {
  const auto num = [](double n) { return BuiltinValue::Number(n); };
  const auto text = [](const char* t) { return BuiltinValue::Text(t); };
  // The fallback 7 is returned for NaN and for texts with no digits after the optional blanks and
  // sign. A text that starts with digits stops at the first other character, so "0x10" gives 0 and
  // "42px" gives 42. The lowest int is written as a subtraction because 2147483648 does not fit an
  // int literal.
  const struct {
    BuiltinValue value;
    int expected;
  } cases[] = {
      {num(3.9), 3},          {num(-3.9), -3},          {num(1e12), 2147483647},   {num(-1e12), -2147483647 - 1},
      {num(std::nan("")), 7}, {text(" 17"), 17},        {text("\t\v+5"), 5},       {text("0x10"), 0},
      {text("42px"), 42},     {text("9999999999"), 2147483647}, {text("-9999999999"), -2147483647 - 1},
      {text("abc"), 7},       {text(""), 7},            {text("-"), 7},            {text("  "), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(BuiltinValue::ToString(c.value));
    EXPECT_EQ(BuiltinArgInt(BuiltinArgs{c.value}, 0, 7), c.expected);
  }
  EXPECT_EQ(BuiltinArgInt(BuiltinArgs{num(5)}, 1, 7), 7) << "an index past the arguments";
}

TEST_F(ReadingAidsTest, ReadColorPresetsScaleAndColorVisionClampAndNotify) {
  ReadingSettings& s = ReadingSettings::Instance();
  // The kind is an index into the preset list. With the four default presets 9 clamps to 3, and
  // when the list shrinks to one colour below, the kind falls to 0 with it.
  EXPECT_EQ(Call("setReadColorKind", {N(9)}), "1");
  EXPECT_EQ(s.readColorKind, 3);
  // A seven-digit number prints as 1.23457e+06 and is skipped like the text.
  Call("setReadColorPresets", {T("#00FF00"), T("sky"), N(1234567)});
  EXPECT_EQ(s.readColorPresets, std::vector<std::uint32_t>{0x00FF00});
  EXPECT_EQ(s.readColorKind, 0);
  EXPECT_EQ(Call("getReadColorHex"), "#00FF00");
  m_changes.clear();
  // A call without arguments brings back the four default presets.
  Call("setReadColorPresets");
  Call("setReadColorPresets");
  EXPECT_EQ(s.readColorPresets.size(), 4u);
  EXPECT_EQ(m_changes.size(), 2u);  // notified although nothing changed

  m_changes.clear();
  // The scale is a step number, not a factor: 9 clamps to step 3, which reads back as 130 percent.
  Call("setTextScale", {N(9)});
  EXPECT_EQ(Call("getTextScale"), "3");
  EXPECT_EQ(Call("getTextScalePercent"), "130");
  Call("setColorVision", {N(-2)});  // already 0: no notification
  // The text reads as 7 by the leading integer rule and is then clamped to 4, the highest rate.
  Call("setSpeechRate", {T("7x")});
  EXPECT_EQ(s.speechRate, 4);
  EXPECT_EQ(m_changes, (std::vector<ReadingSettings::Change>{ReadingSettings::Change::TextScale,
                                                             ReadingSettings::Change::Speech}));

  std::int32_t value = -1;
  // The same settings can be reached by variable name with plain integers. An out-of-range value
  // still answers true and is clamped, as 250 becomes 100 for fxFlash.
  EXPECT_TRUE(s.SetFromVar("colorVision", 2));
  EXPECT_TRUE(s.GetVar("colorVision", &value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(s.SetFromVar("ColorVision", 1));  // exact names only
  EXPECT_TRUE(s.SetFromVar("fxFlash", 250));
  EXPECT_TRUE(s.GetVar("fxFlash", &value));
  EXPECT_EQ(value, 100);
  BuiltinValue unused;
  // Unknown methods answer false, and so does a known object name in the wrong letter case.
  EXPECT_FALSE(CallReadingMethod("Reading", "setNothing", {}, &unused));
  EXPECT_FALSE(CallReadingMethod("reading", "getSpeech", {}, &unused));
}

// Records what it is asked to say.
class RecordingVoice final : public SpeechVoice {
 public:
  // Both pointers are borrowed from the fixture, which must outlive the voice.
  RecordingVoice(std::mutex* mutex, std::vector<std::string>* spoken) : m_mutex(mutex), m_spoken(spoken) {}
  bool SelectLanguage(const std::string&) override { return true; }
  void SetRate(int) override {}
  // The lock is needed because the test's thread may be copying the list in Spoken while a text is
  // being added.
  bool Speak(const std::u16string& text) override {
    std::lock_guard<std::mutex> lock(*m_mutex);
    m_spoken->push_back(WideToUtf8(text));
    return true;
  }
  void Purge() override {}
  bool QuerySpeaking(bool* speaking) override {
    *speaking = false;
    return true;
  }

 private:
  std::mutex* m_mutex;
  std::vector<std::string>* m_spoken;
};

class SpeakLineTest : public ReadingAidsTest {
 protected:
  // The base set-up resets the settings, so speech can be turned on only after it. The voice
  // factory is in place first, so the engine has the recording voice to use once speech is on.
  void SetUp() override {
    ReadingAidsTest::SetUp();
    GetSpeechEngine().ResetForTest([this] { return std::make_unique<RecordingVoice>(&m_mutex, &m_spoken); });
    ReadingSettings::Instance().SetSpeech(true);
  }
  // The engine lets go of the factory first, since it captures this fixture and the voices it
  // makes point at the fixture's members.
  void TearDown() override {
    GetSpeechEngine().ResetForTest(nullptr);
    ReadingAidsTest::TearDown();
  }
  int Requests() const { return GetSpeechEngine().RequestCountForTest(); }
  // The texts read so far, after waiting for `count` of them.
  std::vector<std::string> Spoken(std::size_t count) {
    // Polls up to 500 times at 10 ms, about five seconds. When the time runs out it returns what
    // has arrived, so a missing text shows up as a failed comparison, not as a hang.
    for (int i = 0; i < 500; ++i) {
      {
        // The inner block frees the lock before the sleep; holding it while sleeping would keep
        // the voice from adding its text.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spoken.size() >= count) return m_spoken;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spoken;
  }
  std::mutex m_mutex;
  std::vector<std::string> m_spoken;
};

TEST_F(SpeakLineTest, VoicedSkippedAndEmptyLinesAreNotRead) {
  ReadingSettings& s = ReadingSettings::Instance();
  // Counts are compared with this starting value, so the test does not depend on where the
  // engine's counter begins.
  const int before = Requests();
  SpeakMessageLine("Alice", "hello", true, false);  // voiced, skip-voiced on
  SpeakMessageLine("Alice", "hello", false, true);  // skipping
  // Nothing is left to read once the wait tag is taken out, so the speaker's name alone makes no
  // request.
  SpeakMessageLine("Alice", "<wait=300>", false, false);
  EXPECT_EQ(Requests(), before);

  // With this off, a voiced line is read too. Markup is stripped from name and body, and the two
  // are joined by an ideographic full stop.
  s.SetSpeechSkipVoiced(false);
  SpeakMessageLine("<b>Alice</b>", "hel<b>lo</b>", true, false);
  EXPECT_EQ(Requests(), before + 1);
  EXPECT_EQ(Spoken(1), std::vector<std::string>{"Alice。hello"});

  s.SetSpeech(false);
  SpeakMessageLine("", "quiet", false, false);
  EXPECT_EQ(Requests(), before + 1);
  EXPECT_FALSE(IsReadingAloud());
}

}  // namespace
}  // namespace torvex
