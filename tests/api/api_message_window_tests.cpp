// The message window rows of System and the Backlog object, answered by the
// message window's host bodies.
#include <gtest/gtest.h>

#include "api/api_test_util.h"
#include "platform/debug_output.h"
#include "platform/message_edit_dialog.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/script_debug_log.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/core/run_mode.h"
#include "runtime/render/menu_bar.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_window.h"
#include "runtime/text/scene_history.h"

namespace torvex::testing {
namespace {

// Calls the message window, font, backlog, dialog and debug log rows the way a script does, and
// checks both the answer text and the state behind it. Sys does this for the System object, while
// rows of other objects, and answers whose prefix matters, use Call and m_result directly. The
// window, font record, backlog, dialog callback and run mode are shared between tests, so the
// fixture resets most of them and a few tests restore the rest themselves.
class MessageWindowApiTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetMessageWindowForTest();
    SetTextSpeed(0);
    SetFontSettings(FontSettings{});
    Backlog::Clear();
  }
  // Undoes the bindings as well as the values: a test that binds showText or installs a dialog
  // would otherwise redirect the calls of the tests after it.
  void TearDown() override {
    SetShowTextBound(false);
    // The full integer range is the widest capture range, so no position is left out of it.
    SetShowTextCaptureRange(INT32_MIN, INT32_MAX);
    // A test's dialog lambda may hold references to its own locals, so it must not outlive that
    // test.
    GetHostScreen().surroundings.messageEditDialog = nullptr;
    SetMessageEditStyle("dialog");
    SetFontSettings(FontSettings{});
    Backlog::Clear();
    ResetMessageWindowForTest();
    ApiTest::TearDown();
  }
  /// System.method(args); the text without the line prefix.
  std::string Sys(const std::string& method, std::vector<ScriptArg> args = {}, bool expect = true) {
    // Whether the call should succeed is checked along with the text, because a refused row also
    // answers with a text.
    EXPECT_EQ(Call("System", method, std::move(args)), expect) << method << ": " << m_result;
    return m_result.starts_with("[Line 1] ") ? m_result.substr(9) : m_result;
  }
};

// A value that is no finite number is refused and the window keeps what
// it showed; out-of-range opacities are clamped.
TEST_F(MessageWindowApiTest, NonFiniteOpacityAndFontSizeAreRefused) {
  // 0.75 is neither end of the range, so both a stored value and a clamped one would show.
  SetBackgroundOpacity(0.75f);
  for (const char* bad : {"NaN", "nan", "inf", "-Infinity"}) {
    EXPECT_EQ(Sys("messageWindow.setBackgroundOpacity", {Arg(bad)}, false),
              "System.messageWindow.setBackgroundOpacity failed")
        << bad;
    EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.75f) << bad;
  }
  EXPECT_EQ(Sys("messageWindow.fadeOpacity", {Arg("NaN"), Arg("0")}, false), "System.messageWindow.fadeOpacity failed");
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.75f);
  // Finite values are treated differently from NaN and infinity: 7 becomes 1 and -2 becomes 0, and
  // the call succeeds.
  EXPECT_EQ(Sys("messageWindow.setBackgroundOpacity", {Arg("7")}), "System.messageWindow.setBackgroundOpacity ok");
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 1.0f);
  EXPECT_EQ(Sys("messageWindow.setBackgroundOpacity", {Arg("-2")}), "System.messageWindow.setBackgroundOpacity ok");
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.0f);
  // A font size is not clamped as an opacity is: 0, -3 and 100000 are finite but refused, and the
  // old size stays.
  const float size_before = GetMessageWindowState().fontSize;
  for (const char* bad : {"NaN", "inf", "0", "-3", "100000"}) {
    EXPECT_EQ(Sys("messageWindow.setFont", {Arg("IPAGothic"), Arg(bad)}, false), "System.messageWindow.setFont failed")
        << bad;
  }
  EXPECT_EQ(GetMessageWindowState().fontSize, size_before);
}

// Every opacity, ratio, strength and volume setter refuses a value that is
// no finite number with the argument text and keeps what it had (NaN once
// passed std::clamp and hid the backlog's panels; "inf" became volume 100).
TEST_F(MessageWindowApiTest, RealSettersRefuseNonFiniteValues) {
  // Known values go into two of the stores so that the reads after the loop can show that a
  // refused row wrote nothing. For the other rows the refusal and its text are what is checked.
  GetBacklogLayout().backgroundOpacity = 0.5f;
  GetMenuBarLook().inplaceMin = 0.25f;
  const struct {
    const char* object;
    const char* method;
    std::vector<const char*> args;
    int bad;  // the argument the message names, from 1
  } rows[] = {
      {"Backlog", "setBackgroundOpacity", {"nan"}, 1},
      {"Backlog", "setBackgroundOpacity", {"inf"}, 1},
      {"MenuBar", "setInplaceAlpha", {"NaN", "1"}, 1},
      {"MenuBar", "setInplaceAlpha", {"0.2", "-inf"}, 2},
      {"Movie", "setRate", {"nan"}, 1},
      {"", "SetMovieRate", {"Infinity"}, 1},
      {"Sound", "setBgmTempo", {"nan"}, 1},
      {"Live2D", "setOpacity", {"m", "nan"}, 2},
      {"Motion", "setAlpha", {"1", "nan"}, 2},
      {"Motion", "setPartOpacity", {"1", "p", "inf"}, 3},
      {"Input", "setVibration", {"0", "nan", "0"}, 2},
      {"Sound", "setMasterVolume", {"inf"}, 1},
      {"Sound", "setBgmVolume", {"nan"}, 1},
      {"Sound", "setDuckingVolume", {"-inf"}, 1},
      {"VoiceCharacter", "setVolume", {"aki", "nan"}, 2},
      {"Movie", "setVolume", {"NaN"}, 1},
  };
  for (const auto& r : rows) {
    std::vector<ScriptArg> args;
    for (const char* a : r.args) args.push_back(Arg(a));
    // An empty object name stands for a global function, whose message has no dot: "SetMovieRate:
    // argument 1 is not a usable number: Infinity".
    const std::string name = std::string(r.object) + (*r.object != 0 ? "." : "") + r.method;
    EXPECT_FALSE(Call(r.object, r.method, args)) << name;
    // The number in the message counts from 1, so the offending text is args[bad - 1]. The row
    // with "1", "p", "inf" and bad 3 ends in "argument 3 is not a usable number: inf".
    EXPECT_EQ(m_result, "[Line 1] " + name + ": argument " + std::to_string(r.bad) +
                            " is not a usable number: " + r.args[r.bad - 1])
        << name;
  }
  EXPECT_FLOAT_EQ(GetBacklogLayout().backgroundOpacity, 0.5f);
  EXPECT_FLOAT_EQ(GetMenuBarLook().inplaceMin, 0.25f);
  // A finite value still gets through, so the refusals above do not come from a setter that
  // refuses everything.
  EXPECT_TRUE(Call("Backlog", "setBackgroundOpacity", {Arg("0.8")})) << m_result;
  EXPECT_FLOAT_EQ(GetBacklogLayout().backgroundOpacity, 0.8f);
}

TEST_F(MessageWindowApiTest, WindowRowsAnswerTheirTextsAndCounts) {
  // The answer names the starting opacity, so it has to be fixed first; a duration of 0 keeps the
  // test from waiting.
  SetBackgroundOpacity(1.0f);
  EXPECT_EQ(Sys("messageWindow.fadeOpacity", {Arg("0.5"), Arg("0"), Arg("5")}),
            "System.messageWindow.fadeOpacity from 1.000000 to 0.500000 in 0ms");
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.5f);
  // Each step renders the window once; a script's huge count is held to the
  // 255 steps the fill's alpha can show.
  const auto renders = [this](const char* steps) {
    // The counter is compared with its value before the call, because it keeps growing from one
    // fade to the next.
    const std::int32_t before = GetMessageWindowChangeCounter();
    EXPECT_EQ(Sys("messageWindow.fadeOpacity", {Arg("0.5"), Arg("0"), Arg(steps)}),
              "System.messageWindow.fadeOpacity from 0.500000 to 0.500000 in 0ms");
    return GetMessageWindowChangeCounter() - before;
  };
  // The cost of one step is measured, not assumed, as a render may raise the counter by more than
  // 1. It must be above 0, or the products below would compare 0 with 0 and prove nothing.
  const std::int32_t one = renders("1");
  ASSERT_GT(one, 0);
  EXPECT_EQ(renders("255"), 255 * one);
  // 100000 steps cost the same as 255.
  EXPECT_EQ(renders("100000"), 255 * one);
  EXPECT_EQ(Sys("messageWindow.fadeOpacity", {Arg("1")}, false),
            "System.messageWindow.fadeOpacity requires targetOpacity, durationMs[, steps]");
  // The extra argument is refused even though the first one would be accepted by itself.
  EXPECT_EQ(Sys("messageWindow.setBackgroundOpacity", {Arg("2"), Arg("3")}, false),
            "System.messageWindow.setBackgroundOpacity requires 1 argument");
  // Without an argument the row switches word wrap on.
  EXPECT_EQ(Sys("messageWindow.setWordWrap"), "System.messageWindow.setWordWrap 1");
  EXPECT_TRUE(GetWordWrap());
  // The word "default" is accepted in place of a colour, but a colour name such as "blue" is not.
  EXPECT_EQ(Sys("messageWindow.setRubyColor", {Arg("default")}), "System.messageWindow.setRubyColor ok");
  EXPECT_EQ(Sys("messageWindow.setRubyColor", {Arg("blue")}, false),
            "System.messageWindow.setRubyColor failed（色は #RRGGBB）");
  EXPECT_EQ(Sys("messageWindow.setText", {Arg("hello")}), "System.messageWindow.setText ok");
  EXPECT_EQ(GetDisplayedMessageText(), "hello");
  EXPECT_EQ(Sys("messageWindow.clear", {Arg("x")}, false), "System.messageWindow.clear takes no arguments");
  EXPECT_EQ(Sys("messageWindow.setVisible", {Arg("1")}), "System.messageWindow.setVisible -> true");
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  // A negative speed is accepted and reads back as 0, not refused.
  EXPECT_EQ(Sys("messageWindow.setTextSpeed", {Arg("-10")}), "System.messageWindow.setTextSpeed ok");
  EXPECT_EQ(Sys("messageWindow.getTextSpeed"), "0");
  // Rows the window does not take yet still answer through their stand-ins.
  EXPECT_TRUE(Call("System", "messageWindow.setNvl", {Arg("1")}));
}

TEST_F(MessageWindowApiTest, FontRowsStoreIntoTheFontRecord) {
  // Upper-case "TRUE" counts as false and the call still succeeds; "1" counts as true, and so does
  // lower-case "true" in the setOutline row below.
  EXPECT_EQ(Sys("font.setBold", {Arg("TRUE")}), "System.font.setBold: false");
  EXPECT_EQ(Sys("font.setBold", {Arg("1")}), "System.font.setBold: true");
  // The fraction is cut off, not rounded: 3.9 is stored as 3.
  EXPECT_EQ(Sys("font.setQuality", {Arg("3.9")}), "System.font.setQuality");
  EXPECT_EQ(GetFontSettings().Quality, 3);
  EXPECT_EQ(Sys("font.setFamily", {}, false), "System.font.setFamily requires 1 argument");
  EXPECT_EQ(Sys("font.setFamily", {Arg("IPAGothic")}), "System.font.setFamily: IPAGothic");
  EXPECT_EQ(Sys("font.getFamily"), "IPAGothic");
  // The texts the system save keeps for the font are bounded.
  EXPECT_EQ(Sys("font.setFamily", {Arg(std::string(1025, 'f'))}, false),
            "System.font.setFamily: System.font の文字 1 つ is full");
  EXPECT_EQ(Sys("font.setStyleColor", {Arg(std::string(1025, '#'))}, false),
            "System.font.setStyleColor: System.font の文字 1 つ is full");
  // The refused 1025-character name has not replaced the family set before it.
  EXPECT_EQ(Sys("font.getFamily"), "IPAGothic");
  EXPECT_EQ(Sys("font.setOutline", {Arg("true")}), "System.font.setOutline");
  EXPECT_TRUE(GetFontSettings().Outline);
}

TEST_F(MessageWindowApiTest, BoundShowTextGoesToTheWindowElseToTheSystemText) {
  EXPECT_EQ(Sys("messageWindow.bindShowText", {Arg("true")}), "System.messageWindow.bindShowText -> true");
  EXPECT_EQ(Sys("showText", {Arg("inside")}), "System.showText: inside");
  EXPECT_EQ(GetDisplayedMessageText(), "inside");
  // Emptied so that a text found here later can come from nothing but the second showText.
  GetSplashState().text.clear();
  Sys("messageWindow.setCaptureRange", {Arg("100"), Arg("200")});
  // Neither 5 nor 50 lies in the range 100 to 200, so the text goes to the splash state and the
  // window keeps "inside".
  Sys("showText", {Arg("outside"), Arg("5"), Arg("50")});
  EXPECT_EQ(GetDisplayedMessageText(), "inside");
  EXPECT_EQ(GetSplashState().text, "outside");
}

TEST_F(MessageWindowApiTest, EditMessageWritesTheVariablesOnlyWhenConfirmed) {
  // "body" is left undefined on purpose: its count of 0 after the cancelled dialog shows that
  // cancelling does not even create the variable.
  m_engine->intVars["on"] = 0;
  m_engine->stringVars["name"] = "Aki";
  std::string seen_name;
  // This dialog changes a field and then returns false, which stands for cancelling, so the change
  // must be thrown away. It also records the name it was given, to show that the fields are filled
  // from the variables.
  GetHostScreen().surroundings.messageEditDialog = [&](MessageEditFields* f) {
    seen_name = f->name;
    f->name = "changed";
    return false;
  };
  // Cancelling is a normal outcome: the call succeeds and answers "0".
  EXPECT_EQ(Sys("editMessage", {Arg("on"), Arg("name"), Arg("body")}), "0");
  EXPECT_EQ(seen_name, "Aki");
  EXPECT_EQ(m_engine->stringVars["name"], "Aki");
  EXPECT_EQ(m_engine->stringVars.count("body"), 0u);
  // Returning true confirms the dialog. The fields then go back to the variables, with the flag
  // true stored as the integer 1.
  GetHostScreen().surroundings.messageEditDialog = [](MessageEditFields* f) {
    f->on = true;
    f->body = "new";
    return true;
  };
  EXPECT_EQ(Sys("editMessage", {Arg("on"), Arg("name"), Arg("body")}), "1");
  EXPECT_EQ(m_engine->intVars["on"], 1);
  EXPECT_EQ(m_engine->stringVars["body"], "new");
  EXPECT_EQ(Sys("editMessage", {Arg("on")}, false),
            "System.editMessage requires 3 arguments (onVar, nameVar, bodyVar)");
  EXPECT_EQ(Sys("setMessageEditStyle", {Arg("image")}), "System.setMessageEditStyle ok");
  EXPECT_EQ(Sys("beginAssetBatch"), "System.beginAssetBatch ok");
  EXPECT_EQ(Sys("endAssetBatch"), "System.endAssetBatch ok");
}

TEST_F(MessageWindowApiTest, BacklogRowsReadTheStore) {
  // Expects success on each call, so the refused method at the end has to use Call directly.
  auto backlog = [&](const std::string& method, std::vector<ScriptArg> args = {}) {
    EXPECT_TRUE(Call("Backlog", method, std::move(args))) << method << ": " << m_result;
    return m_result.substr(9);
  };
  EXPECT_EQ(backlog("push", {Arg("Aki"), Arg("first")}), "Backlog.push ok");
  backlog("push", {Arg("Aki"), Arg("first")});  // the same line again is not added
  backlog("push", {Arg(""), Arg("second")});
  // Three pushes leave two entries, as the repeated line was dropped.
  EXPECT_EQ(backlog("getCount"), "2");
  // Entries are numbered from 0 with the oldest first.
  EXPECT_EQ(backlog("getSpeaker", {Arg("0")}), "Aki");
  EXPECT_EQ(backlog("getText", {Arg("1")}), "second");
  // An index past the end is no error; it answers an empty text.
  EXPECT_EQ(backlog("getText", {Arg("9")}), "");
  // A line pushed by a script, with no scene behind it in this test, cannot be jumped to.
  EXPECT_EQ(backlog("isJumpable", {Arg("0")}), "0");
  EXPECT_EQ(backlog("clear"), "Backlog.clear ok");
  EXPECT_EQ(backlog("getCount"), "0");
  EXPECT_FALSE(Call("Backlog", "nosuch"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Backlog method: nosuch");
}

TEST_F(MessageWindowApiTest, ButtonNameBoxAndVeilRowsAnswerTheirTexts) {
  // The id is trimmed before use, so the answer says "auto" without its blanks.
  EXPECT_EQ(Sys("messageWindow.addButton", {Arg(" auto "), Arg("1"), Arg("2"), Arg("missing"), Arg(""), Arg(""),
                                            Arg("")}, false),
            "System.messageWindow.addButton auto failed");
  EXPECT_EQ(Sys("messageWindow.addButton", {Arg("auto")}, false),
            "System.messageWindow.addButton requires 7 arguments (actionId, x, y, normal, hover, pressed, disabled)");
  // A failed addButton must leave no half-made button in the list.
  EXPECT_TRUE(GetMessageWindowState().buttons.empty());
  // No button exists at this point, yet setButtonEnabled accepts the id while setButtonTooltip
  // refuses the same one.
  EXPECT_EQ(Sys("messageWindow.setButtonEnabled", {Arg("skip"), Arg("0")}),
            "System.messageWindow.setButtonEnabled skip false");
  EXPECT_EQ(Sys("messageWindow.setButtonTooltip", {Arg("skip"), Arg("tip")}, false),
            "System.messageWindow.setButtonTooltip skip failed");
  EXPECT_EQ(Sys("messageWindow.setButtonsLocked", {Arg("0")}), "System.messageWindow.setButtonsLocked false");
  // Uses Call because Sys would hide whether the prefix was there.
  EXPECT_TRUE(Call("System", "messageWindow.getButtonsLocked"));
  EXPECT_EQ(m_result, "0") << "answered without the line prefix";
  EXPECT_EQ(Sys("messageWindow.buttonAction", {Arg(" qsave ")}), "System.messageWindow.buttonAction: qsave");

  EXPECT_EQ(Sys("messageWindow.setNameDisplayMode", {Arg("Text")}), "System.messageWindow.setNameDisplayMode Text");
  // The setter echoes "Text" as it was written, but the mode is kept and answered in lower case.
  EXPECT_TRUE(Call("System", "messageWindow.getNameDisplayMode"));
  EXPECT_EQ(m_result, "text");
  // The two numbers left out are taken as 0 and appear in the answer.
  EXPECT_EQ(Sys("messageWindow.setNameTextAlign", {Arg("右")}), "System.messageWindow.setNameTextAlign 右,0,0");
  // An empty image name is accepted.
  EXPECT_EQ(Sys("messageWindow.setNameImage", {Arg("Bob"), Arg("")}), "System.messageWindow.setNameImage Bob -> ");
  EXPECT_EQ(Sys("messageWindow.setNameTextArea", {Arg("1"), Arg("2")}, false),
            "System.messageWindow.setNameTextArea requires 4 arguments (x, y, w, h)");

  EXPECT_EQ(Sys("setSceneVeilImage", {Arg("jump")}, false), "System.setSceneVeilImage requires (jumpImage, backImage)");
  EXPECT_EQ(Sys("setSceneVeilText", {Arg("先へ"), Arg("前へ")}), "System.setSceneVeilText ok");
  // The second argument is the one for going back; swapping the two would show here.
  EXPECT_EQ(GetSceneBackVeilText(), "前へ");
}

TEST_F(MessageWindowApiTest, BacklogViewRowsStoreTheLayout) {
  // This class's SetUp and TearDown do not touch the layout, so the test starts from the default
  // and puts it back at the end.
  GetBacklogLayout() = BacklogLayout{};
  const auto backlog = [&](const std::string& method, std::vector<ScriptArg> args = {}) {
    EXPECT_TRUE(Call("Backlog", method, std::move(args))) << method << ": " << m_result;
    return m_result.starts_with("[Line 1] ") ? m_result.substr(9) : m_result;
  };
  // The two sizes are handled separately: 18 is stored, -1 is passed over, and the answer is ok
  // all the same.
  EXPECT_EQ(backlog("setFontSize", {Arg("18"), Arg("-1")}), "Backlog.setFontSize ok");
  EXPECT_EQ(GetBacklogLayout().textSize, 18.0f);
  EXPECT_EQ(GetBacklogLayout().speakerSize, 14.0f) << "a size not above 0 is not stored";
  // The width is the third argument. The row count reads 5 although the last two arguments are 4
  // and 0.
  backlog("setRowArea", {Arg("10"), Arg("20"), Arg("300"), Arg("90"), Arg("4"), Arg("0")});
  EXPECT_EQ(GetBacklogLayout().rowArea.w, 300);
  EXPECT_EQ(GetBacklogLayout().rows, 5);
  // Colour parts are held to 0 to 255: 300 becomes 255 and -5 becomes 0.
  backlog("setSpeakerColor", {Arg("300"), Arg("-5"), Arg("7")});
  EXPECT_EQ(GetBacklogLayout().speakerColor.r, 255);
  EXPECT_EQ(GetBacklogLayout().speakerColor.g, 0);
  EXPECT_EQ(backlog("setAssetName", {Arg("frame"), Arg("my_frame")}), "Backlog.setAssetName ok: frame=my_frame");
  EXPECT_EQ(GetBacklogAssetName("frame"), "my_frame");
  // Unlike the System rows, a wrong argument count here still counts as a successful call; the
  // text is the one sign of it.
  EXPECT_EQ(backlog("setAssetName", {Arg("frame")}), "Backlog.setAssetName requires 2 args (key, name)");
  // An unknown key is not reported as a failed call, but nothing is stored under it.
  backlog("setAssetName", {Arg("nosuch"), Arg("x")});
  EXPECT_EQ(GetBacklogAssetName("nosuch"), "");
  EXPECT_EQ(backlog("setNameMode", {Arg("1")}), "Backlog.setNameMode 1");
  EXPECT_EQ(backlog("getNameMode"), "1");
  EXPECT_EQ(backlog("setSceneJumpEnabled", {Arg("0")}), "Backlog.setSceneJumpEnabled ok");
  EXPECT_EQ(backlog("isSceneJumpEnabled"), "0");
  EXPECT_FALSE(UserConfig::Instance().logJump) << "one switch with the player's config.logJump";
  // Without an argument the switch goes back on, which also returns the shared user setting to
  // true for later tests.
  backlog("setSceneJumpEnabled");
  EXPECT_TRUE(UserConfig::Instance().logJump);
  // The asset names are put back by a call of their own, apart from the layout record.
  SetBacklogAssetName("frame", "backlog_frame");
  GetBacklogLayout() = BacklogLayout{};
}

TEST_F(MessageWindowApiTest, DebugLogWritesOnlyInDebugModeWithTheSwitchOn) {
  DebugCapture capture;
  const struct {
    const char* mode;
    const char* enabled;
    bool written;
  } cases[] = {{"debug", "1", true}, {"debug", "0", false}, {"release", "1", false}};
  for (const auto& c : cases) {
    // Each row needs an empty capture, or the line written by the first row would still be found
    // in the later ones.
    capture.Clear();
    SetRunMode(c.mode);
    EXPECT_EQ(Sys("setDebugLogEnabled", {Arg(c.enabled)}),
              std::string("System.setDebugLogEnabled -> ") + (c.enabled[0] == '1' ? "enabled" : "disabled"));
    // The answer is the same whether or not anything was written, so the capture is what shows the
    // difference.
    EXPECT_EQ(Sys("debugLog", {Arg("hello author")}), "System.debugLog ok (Debug mode only)");
    EXPECT_EQ(capture.Contains("[DebugLog] hello author"), c.written) << c.mode << " " << c.enabled;
  }
  EXPECT_EQ(Sys("debugLog", {}, false), "System.debugLog requires 1 argument (message)");
  // The last row leaves release mode behind; switch and mode are set back for the tests that
  // follow.
  SetDebugLogEnabled(true);
  SetRunMode("debug");
}

TEST_F(MessageWindowApiTest, ActionCodeIsRegisteredAndInvokedUnderBothNames) {
  // The id is trimmed, and the code is stored as text without being run.
  EXPECT_TRUE(Call("System.messageWindow", "register", {Arg(" save "), Arg("Rec.saved(1);")}));
  EXPECT_EQ(m_result, "[Line 1] System.messageWindow.register: save");
  EXPECT_EQ(m_engine->messageWindowHandlers["save"], "Rec.saved(1);");
  // Both object names share one table: code registered under the long name runs under the short
  // one, and the other way round below. The answer uses the name that was called.
  EXPECT_TRUE(Call("MessageWindow", "invoke", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] MessageWindow.invoke: save");
  EXPECT_EQ(m_calls, (std::vector<std::string>{"saved(1)"}));
  // Registering an id a second time replaces its code. The recorded calls pile up, so the check
  // below looks at the last one.
  EXPECT_TRUE(Call("MessageWindow", "register", {Arg("save"), Arg("Rec.again();")}));
  EXPECT_TRUE(Call("System.messageWindow", "invoke", {Arg("save")}));
  EXPECT_EQ(m_calls.back(), "again()");

  // An id made of blanks is empty once trimmed and gets its own message, distinct from the one for
  // a wrong argument count.
  const struct {
    const char* object;
    const char* method;
    std::vector<const char*> args;
    const char* error;
  } errors[] = {
      {"MessageWindow", "register", {"a"}, "MessageWindow.register requires 2 arguments (actionId, code)"},
      {"System.messageWindow", "register", {" ", "x"}, "System.messageWindow.register requires non-empty actionId"},
      {"MessageWindow", "invoke", {}, "MessageWindow.invoke requires 1 argument (actionId)"},
      {"System.messageWindow", "invoke", {"nope"}, "System.messageWindow.invoke: unknown actionId: nope"},
      {"MessageWindow", "nosuch", {}, "Unknown MessageWindow method: nosuch"},
  };
  for (const auto& e : errors) {
    std::vector<ScriptArg> args;
    for (const char* a : e.args) args.push_back(Arg(a));
    EXPECT_FALSE(Call(e.object, e.method, args)) << e.method;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + e.error);
  }

  // The short name also reaches ordinary window rows, with the same handling of a negative speed:
  // -5 reads back as 0.
  EXPECT_TRUE(Call("MessageWindow", "setTextSpeed", {Arg("-5")}));
  EXPECT_EQ(m_result, "[Line 1] MessageWindow.setTextSpeed ok");
  EXPECT_TRUE(Call("MessageWindow", "getTextSpeed"));
  EXPECT_EQ(m_result, "[Line 1] 0");
  // The text is set directly on the window, so completeText has something to finish before
  // isTextComplete is asked.
  SetMessageText("長い文");
  EXPECT_TRUE(Call("MessageWindow", "completeText"));
  EXPECT_TRUE(Call("MessageWindow", "isTextComplete"));
  EXPECT_EQ(m_result, "[Line 1] 1");
}

}  // namespace
}  // namespace torvex::testing
