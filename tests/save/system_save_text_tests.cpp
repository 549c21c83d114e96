// The record, the line-preserving text model and the plain-text form.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/sectioned_text.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_budget.h"
#include "runtime/save/system/system_save_text.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

// Checks the system save from the record through the line model to the file on disk, mostly by
// writing, reading back and comparing. FullRecord fills a record with values that are awkward to
// store as text, and the file tests hand it to WriteSystemDataText and expect ReadSystemDataText
// to give an equal record. SectionedText and the quoting, escaping and hex helpers are tested
// alone on short inputs. Tests that write to SavePath() create the save folder first, and reads
// start from a Reset record.
SystemSaveData FullRecord() {
  SystemSaveData r;
  r.Reset();
  r.presenceMask = kAllSystemSaveBits;
  r.SaveRoot = 3;
  r.BrandName = u"Brand ; X";
  r.GameName = u" 遊戯 ";
  r.SaveDataID = u"trial-01";
  r.TargetMonitorIndex = -2;
  r.ScreenMode = u"DirectX12";
  r.WindowMode = u"Lanczos";
  r.CubicStrength = 1.25f;
  r.LanczosLobes = 4;
  r.MultiCore = 0;
  r.CoreCount = 8;
  r.StartupDialog = 1;
  r.FPS = 144;
  r.TopMost = 1;
  r.ScaleMode = 2;
  r.ContentAspectMode = 1;
  r.RenderWidth = 1920;
  r.RenderHeight = 1080;
  r.ClientWidth = 1600;
  r.ClientHeight = 900;
  r.RectValid = 1;
  r.RectLeft = -10;
  r.RectTop = 20;
  r.RectRight = 1590;
  r.RectBottom = 920;
  r.MenuBarMode = u"AlwaysHide";
  r.SaveRedirectPath = u"/data/saves #1";
  r.FontFamily = u"Noto Sans CJK";
  r.Quality = 3;
  r.Bold = 1;
  r.DropShadow = 0;
  r.Outline = 1;
  r.OutlineEmphasis = 1;
  r.StyleColor = u"#FF8800";
  for (std::uint64_t i = 0; i < 251; ++i) r.ReadFlags.push_back(i * 0x0123456789ABCDEFull);
  r.GameConfigVars = {{"config.volume", 80}, {"a=b;c", -5}, {" edge ", 1}, {"名前", 7}};
  r.PersistFlags = {{"cleared", 1}, {"cleared", 2}};
  for (int i = 0; i < 4500; ++i) r.BacklogBlob.push_back(static_cast<std::uint8_t>(i * 7));
  r.GalleryBlob = {0, 1, 2, 255};
  r.VarSnapBlob = {9};
  r.VSync = 0;
  r.GpuPreference = 3;
  r.GpuAdapter = u"llvmpipe // cpu";
  return r;
}

// Reset is not a full clear: ReadFlags and RenderWidth keep what they held, so a record that is
// used again carries them over until something replaces them.
TEST(SystemSaveRecord, ResetGivesDefaultsAndKeepsListsAndRenderSize) {
  SystemSaveData r;
  r.ReadFlags = {1, 2};
  r.RenderWidth = 640;
  r.presenceMask = 0xFF;
  r.Reset();
  EXPECT_EQ(r.presenceMask, 0u);
  EXPECT_EQ(r.BrandName, u"TORVEX");
  EXPECT_EQ(r.GameName, u"GameEngine");
  EXPECT_EQ(r.ClientWidth, 1280);
  EXPECT_EQ(r.ClientHeight, 720);
  EXPECT_EQ(r.StyleColor, u"#000000");
  EXPECT_EQ(r.ReadFlags.size(), 2u);
  EXPECT_EQ(r.RenderWidth, 640);
}

// Values outside the known range and unknown words fall back instead of failing: 7 is named "Auto"
// and "fast" parses to 0. Words are accepted in lower and in upper case.
TEST(SystemSaveRecord, GpuPreferenceWords) {
  EXPECT_EQ(std::u16string(GpuPreferenceName(7)), u"Auto");
  EXPECT_EQ(ParseGpuPreference(u"low"), 2);
  EXPECT_EQ(ParseGpuPreference(u"HIGH"), 1);
  EXPECT_EQ(ParseGpuPreference(u"name"), 3);
  EXPECT_EQ(ParseGpuPreference(u"fast"), 0);
  EXPECT_EQ(std::u16string(SaveRootKindName(9)), u"InstallPath");
}

TEST(SaveTextHelpers, QuotingEscapingAndHexBlobs) {
  EXPECT_EQ(QuoteIniValue(u"#000000"), u"\"#000000\"");
  EXPECT_EQ(QuoteIniValue(u" lead"), u"\" lead\"");
  EXPECT_EQ(QuoteIniValue(u"a//b"), u"\"a//b\"");
  EXPECT_EQ(QuoteIniValue(u"plain"), u"plain");
  EXPECT_EQ(UnquoteIniValue(u"\"x\""), u"x");
  // A single quote character is not a pair around a value, so it stays as it is.
  EXPECT_EQ(UnquoteIniValue(u"\""), u"\"");
  EXPECT_EQ(EscapeVarName("a=b;c"), "a%3Db%3Bc");
  // Spaces at the edges of a name are escaped because the reader trims around keys and values; the
  // tab becomes its hex code 09.
  EXPECT_EQ(EscapeVarName(" x\t"), "%20x%09");
  // Hex digits are taken in either case. A '%' without two hex digits after it, as in "%zz" or at
  // the end of the name, stays literal.
  EXPECT_EQ(UnescapeVarName("a%3db%3Bc%zz%"), "a=b;c%zz%");

  // 4001 bytes are two full data lines of 2000 bytes (4000 digits each) and one byte over, which
  // gets a line of its own.
  std::vector<std::uint8_t> blob(4001, 0xAB);
  const TextPairs pairs = EncodeHexBlob(blob);
  ASSERT_EQ(pairs.size(), 4u);  // Size, Data0..Data2
  EXPECT_EQ(pairs[1].second.size(), 4000u);
  EXPECT_EQ(pairs[3].second, u"AB");
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(DecodeHexBlob(pairs, &back));
  EXPECT_EQ(back, blob);
  // Size says 10, data holds 9 bytes.
  EXPECT_FALSE(DecodeHexBlob({{u"Size", u"10"}, {u"Data0", u"000102030405060708"}}, &back));
  // The vector still held the 4001 bytes of the decode before, so this shows that a refused decode
  // empties its output.
  EXPECT_TRUE(back.empty());
  // 'G' is not a hex digit; the next case has data but no Size. Both are refused.
  EXPECT_FALSE(DecodeHexBlob({{u"Size", u"1"}, {u"Data0", u"0G"}}, &back));
  EXPECT_FALSE(DecodeHexBlob({{u"Data0", u"00"}}, &back));
}

TEST(SectionedTextModel, KeepsCommentsReplacesFirstDuplicateAndPlacesNewKeys) {
  SectionedText text;
  text.LoadText(u"; head\n[Window]\nfps=60\n# note\nfps=61\n\n[Display]\n=nokey\n; a=b\n\n\n[display]\nX=1\n");
  // The first fps line is replaced where it stands and takes the new spelling of the key. The
  // second one, fps=61, is removed, while the note between them stays.
  text.SetValue(u"Window", u"FPS", u"30");
  // The new key goes after the last line of the first [Display] that is not blank, here the
  // comment, so the two blank lines still separate it from the next section.
  text.SetValue(u"Display", u"ScaleMode", u"2");
  // A section that does not exist yet is added at the end, after a blank line.
  text.SetValue(u"Extra", u"K", u"V");
  EXPECT_EQ(text.Serialize(),
            u"; head\r\n[Window]\r\nFPS=30\r\n# note\r\n\r\n[Display]\r\n=nokey\r\n; a=b\r\nScaleMode=2\r\n\r\n\r\n"
            u"[display]\r\nX=1\r\n\r\n[Extra]\r\nK=V\r\n");
  TextPairs pairs;
  ASSERT_TRUE(text.GetEntries(u"DISPLAY", &pairs));
  ASSERT_EQ(pairs.size(), 1u);  // only the first section, and "=nokey" has no key
  EXPECT_EQ(pairs[0].first, u"ScaleMode");
  // Both sections of that name must go, whatever their case: if just the first were removed, the
  // lookup below would find [display] with X=1.
  text.RemoveSection(u"display");
  EXPECT_FALSE(text.GetEntries(u"Display", &pairs));
}

TEST(SectionedTextModel, DecodingOfTheByteForms) {
  // After the FF FE mark the text is read in units of two bytes. A single byte left over is
  // dropped, so here nothing remains, and in the next case "A" does.
  EXPECT_EQ(DecodeSaveText({0xFF, 0xFE, 0x41}), u"");
  EXPECT_EQ(DecodeSaveText({0xFF, 0xFE, 0x41, 0x00, 0x42}), u"A");
  EXPECT_EQ(DecodeSaveText({0xEF, 0xBB, 0xBF, 'o', 'k'}), u"ok");
  // Shift_JIS "あ" is not UTF-8 and decodes through the ANSI code page.
  EXPECT_EQ(DecodeSaveText({0x82, 0xA0}), u"あ");
  EXPECT_EQ(EncodeSaveText(u"A"), (std::vector<std::uint8_t>{0xFF, 0xFE, 0x41, 0x00}));
}

// A run of NULs inside a section: one too short to have hidden a whole
// header ("[Window]" is the shortest the writer writes) costs its line
// alone; a longer one takes the lines after it up to the next header when
// they could be those of a section whose header is gone, not when one of
// them holds a key that only the section they stand in takes.
TEST(SectionedTextModel, ARunOfNulsTakesTheLinesAfterItOnlyWhenItMayHaveHiddenTheirHeader) {
  // '~' stands for a NUL; the lists of variables have their headers.
  const std::u16string tail = u"[GameConfig]\r\nconfig.a=1\r\n[PersistFlags]\r\nsys.a=1\r\n";
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string kept;
    // Lines expected to go in addition to the one that holds the NULs.
    std::size_t orphaned;
  };
  // In the second case the 8 NULs could have been "[Window]", so FPS and TopMost go, which makes
  // 2. In the third, ScaleMode proves that the lines still belong to [Display], and Hand=1 is kept
  // along with it. In the fourth, Hand=1 has no such neighbour and goes.
  const Case cases[] = {
      {"7 NULs, too few for [Window]", u"[Startup]\r\nStartupDialog=ON\r\n~~~~~~~\r\nFPS=60\r\nTopMost=1\r\n",
       u"[Startup]\r\nStartupDialog=ON\r\nFPS=60\r\nTopMost=1\r\n", 0},
      {"8 NULs, a [Window] hidden whole", u"[Startup]\r\nStartupDialog=ON\r\n~~~~~~~~\r\nFPS=60\r\nTopMost=1\r\n",
       u"[Startup]\r\nStartupDialog=ON\r\n", 2},
      {"20 NULs before a key only [Display] takes",
       u"[Display]\r\nScreenMode=A~~~~~~~~~~~~~~~~~~~~\r\nHand=1\r\nScaleMode=2\r\n",
       u"[Display]\r\nHand=1\r\nScaleMode=2\r\n", 0},
      {"20 NULs before a hand-written key alone", u"[Display]\r\nScreenMode=A~~~~~~~~~~~~~~~~~~~~\r\nHand=1\r\n",
       u"[Display]\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = c.text + tail;
    // The NULs are put in only now because a string literal converted to std::u16string ends at
    // its first NUL.
    std::replace(text.begin(), text.end(), u'~', u'\0');
    std::vector<std::uint8_t> bytes = EncodeSaveText(text);
    // The drop works in place on the encoded bytes, before any decoding.
    const NulLineDrop drop = DropLinesHoldingNul(&bytes);
    EXPECT_EQ(drop.nul_lines, 1u);
    EXPECT_EQ(drop.orphaned_lines, c.orphaned);
    // The tail has to come through whole in each case, since its [GameConfig] header ends the
    // range of lines in doubt.
    EXPECT_EQ(DecodeSaveText(bytes), c.kept + tail);
  }
}

class SystemSaveTextFile : public SaveTest {};

TEST_F(SystemSaveTextFile, FullRecordRoundTrips) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  const SystemSaveData written = FullRecord();
  ASSERT_TRUE(WriteSystemDataText(SavePath(), written, written.presenceMask));
  // Reset gives values that differ from the written ones, such as a ClientWidth of 1280 against
  // 1600, so a field that the reader missed would show up in the comparison.
  SystemSaveData read;
  read.Reset();
  ASSERT_TRUE(ReadSystemDataText(SavePath(), &read));
  EXPECT_EQ(read, written);
  const std::vector<std::uint8_t> bytes = ReadBytes(SavePath());
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
}

// A name of `bytes` as the text form writes it, unique by `i`, with one
// byte the form escapes.
std::string EscapedName(const char* prefix, std::size_t i, std::size_t bytes) {
  std::string name = std::string(prefix) + "=" + std::to_string(i);
  // The padding is worked out from the escaped size, in which the '=' alone counts as three
  // characters ("%3D"), so that the name fills exactly `bytes` in the file. `bytes` must not be
  // below the escaped size of the unpadded name, or the unsigned subtraction wraps to a huge
  // length.
  name += std::string(bytes - EscapedVarNameSize(name), 'f');
  return name;
}

// Every section of the system save at its cap at once, each in its worst
// shape (names with escaped bytes, the longest values, blobs of their whole
// byte cap), still makes a file the reader takes whole, in the plain-text
// form and in the container; a record past a reader's limit is refused and
// the file before it stays as it was.
TEST_F(SystemSaveTextFile, EverySectionAtItsCapFitsBothFormsAndALargerRecordLeavesTheOldFile) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  SystemSaveData full = FullRecord();
  full.ReadFlags.clear();
  // The factor is odd, so the products stay distinct even though they wrap at 64 bits.
  for (std::uint64_t k = 0; k < kReadMarkCap.entries; ++k) full.ReadFlags.push_back(k * 0x9E3779B97F4A7C15ull);
  const StoreCap flags = SystemScriptEngine::kFlagCap;
  full.PersistFlags.clear();
  for (std::size_t i = 0; i < flags.entries; ++i) {
    // The division rounds down, so the names together stay within the byte cap while the entry cap
    // is reached exactly.
    full.PersistFlags.push_back({EscapedName("sys.", i, flags.bytes / flags.entries), 9});
  }
  const StoreCap config = SystemScriptEngine::kConfigVarCap;
  full.GameConfigVars.clear();
  for (std::size_t i = 0; i < config.entries; ++i) {
    // INT32_MIN takes 11 characters, the longest text a 32-bit value can have.
    full.GameConfigVars.push_back({EscapedName("config.", i, config.bytes / config.entries), INT32_MIN});
  }
  // The seed makes the three blobs differ, so that one read in place of another would be noticed:
  // at i = 2, seed 1 gives 263 >> 3 = 32 and seed 2 gives 264 >> 3 = 33.
  const auto blob = [](std::size_t bytes, std::uint8_t seed) {
    std::vector<std::uint8_t> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((i * 131 + seed) >> 3);
    return out;
  };
  full.BacklogBlob = blob(kBacklogCap.bytes, 1);
  full.GalleryBlob = blob(kSaveGalleryCap.bytes, 2);
  full.VarSnapBlob = blob(kSaveVarSnapBytes, 3);
  // The redirect bit is left out, and the mask read back must equal this one, so the writer may
  // not add a section whose bit is clear.
  full.presenceMask = kAllSystemSaveBits & ~HasSaveRedirect;

  ASSERT_TRUE(WriteSystemDataText(SavePath(), full, full.presenceMask));
  SystemSaveData read;
  read.Reset();
  ASSERT_TRUE(ReadSystemDataText(SavePath(), &read));
  EXPECT_EQ(read.presenceMask, full.presenceMask);
  // Compared inside EXPECT_TRUE, so that a failure does not print the huge lists and blobs.
  EXPECT_TRUE(read.ReadFlags == full.ReadFlags && read.PersistFlags == full.PersistFlags &&
              read.GameConfigVars == full.GameConfigVars && read.BacklogBlob == full.BacklogBlob &&
              read.GalleryBlob == full.GalleryBlob && read.VarSnapBlob == full.VarSnapBlob);
  const std::vector<std::uint8_t> text_before = ReadBytes(SavePath());

  SystemSaveData larger = full;
  // Twice the backlog cap makes the write fail, and the bytes on disk must then equal the copy
  // taken above.
  larger.BacklogBlob.resize(kBacklogCap.bytes * 2, 1);
  EXPECT_FALSE(WriteSystemDataText(SavePath(), larger, larger.presenceMask));
  EXPECT_EQ(ReadBytes(SavePath()), text_before);

  const std::string container = SavePath() + ".sdat";
  ASSERT_TRUE(WriteSdatContainer(container, full, kWriteModeCompressed));
  read.Reset();
  read.presenceMask = 0;
  ASSERT_TRUE(ReadSdatContainer(container, &read));
  EXPECT_EQ(read.PersistFlags.size(), flags.entries);
  EXPECT_EQ(read.GameConfigVars, full.GameConfigVars);
  EXPECT_EQ(read.VarSnapBlob, full.VarSnapBlob);
  const std::vector<std::uint8_t> container_before = ReadBytes(container);
  larger = full;
  // This blob alone is as large as the container's limit for plain data, and the other sections
  // come on top. A run of equal bytes compresses well, yet the write is still refused.
  larger.VarSnapBlob.resize(kSdatMaxPlainSize, 1);
  EXPECT_FALSE(WriteSdatContainer(container, larger, kWriteModeCompressed));
  EXPECT_EQ(ReadBytes(container), container_before);
}

// A NUL inside a section's header, or the header's text zeroed whole (its
// line ends kept), as a damaged disk leaves it: the header goes with the NUL
// rule's line, and the section's lines, whose section is now unknown, go with
// it. The file reads, and is written back by the next save, like one without
// that section: no line is read or written under another section (the one
// before, or none for the first).
TEST_F(SystemSaveTextFile, ANulInASectionHeaderCostsThatSectionAndNoOther) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  const SystemSaveData full = FullRecord();
  ASSERT_TRUE(WriteSystemDataText(SavePath(), full, full.presenceMask));
  const std::u16string good = DecodeSaveText(ReadBytes(SavePath()));
  // Reads `text` as the file, then writes what was read back with a new
  // frame rate, as a section save does.
  const auto read_and_save = [this](const std::u16string& text, SystemSaveData* read, std::u16string* written) {
    WriteBytes(SavePath(), EncodeSaveText(text));
    read->Reset();
    // A failed ASSERT leaves only this lambda, not the test, so the comparisons further down still
    // run.
    ASSERT_TRUE(ReadSystemDataText(SavePath(), read));
    SystemSaveData changed = *read;
    // The new rate makes the save differ from what was read. Its bit is set by hand because it is
    // clear when [Window] is the section that was lost.
    changed.FPS = 30;
    changed.presenceMask |= HasFps;
    ASSERT_TRUE(WriteSystemDataText(SavePath(), changed, changed.presenceMask));
    *written = DecodeSaveText(ReadBytes(SavePath()));
  };
  for (const char16_t* name : {u"SystemSave", u"Display", u"Startup", u"Window", u"SaveRedirect", u"FontSettings",
                               u"ReadFlags", u"GameConfig", u"PersistFlags", u"Backlog", u"Gallery", u"VarSnapGlobal",
                               u"Graphics"}) {
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(WideToUtf8(name) + (whole ? " zeroed whole" : " with a NUL"));
      const std::u16string header = u"[" + std::u16string(name) + u"]\r\n";
      const std::size_t at = good.find(header);
      ASSERT_NE(at, std::u16string::npos);
      // The search starts behind the header's own line end. The match begins at the line end
      // before the next '[', so adding 2 puts `end` on that bracket and the section's last line
      // end is cut with it.
      const std::size_t next = good.find(u"\r\n[", at + header.size());
      const std::size_t end = next == std::u16string::npos ? good.size() : next + 2;
      // A line of NULs alone may also have hidden line ends of the section
      // before it, which goes whole when it reads only whole.
      std::size_t begin = at;
      // This header's own "\r\n[" starts at `at` - 2, so the backward search starts one earlier to
      // find the section before. The check keeps the unsigned subtraction from wrapping for a
      // header at the start of the text.
      const std::size_t before = at < 3 ? std::u16string::npos : good.rfind(u"\r\n[", at - 3);
      if (whole && before != std::u16string::npos) {
        const std::u16string_view name_before =
            std::u16string_view(good).substr(before + 3, good.find(u']', before) - before - 3);
        // These sections hold counted data, which is refused when a line may be lost, so the
        // expected text drops them from their header on.
        for (std::u16string_view whole_only : {u"ReadFlags", u"Backlog", u"Gallery", u"VarSnapGlobal"}) {
          if (name_before == whole_only) begin = before + 2;
        }
      }
      std::u16string without = good;
      without.erase(begin, end - begin);
      std::u16string damaged = good;
      if (whole) {
        // The last two units, the line end, are kept, so line numbers in the damaged text match
        // those of the good one.
        std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), header.size() - 2, u'\0');
      } else {
        damaged[at + 3] = u'\0';
      }

      SystemSaveData expected;
      std::u16string expected_written;
      // The expected result comes from the same read and save, run on a text from which the
      // section was cut cleanly. The log is cleared afterwards so that only messages about the
      // damaged text count.
      read_and_save(without, &expected, &expected_written);
      ClearLog();
      SystemSaveData read;
      std::u16string written;
      read_and_save(damaged, &read, &written);
      // Line numbers count from 1: the line feeds before the position, plus one.
      const auto line_of = [&good](std::size_t unit) {
        return static_cast<std::size_t>(std::count(good.begin(), good.begin() + unit, u'\n')) + 1;
      };
      const std::size_t line = line_of(at);
      EXPECT_TRUE(Logged("drops 1 line(s) holding NUL characters (the first is line " + std::to_string(line) + ")"))
          << Log();
      // The first lost line is the one after the damaged header, or the header of the section
      // before when that section goes too.
      EXPECT_TRUE(Logged("more line(s) that cannot be read without those: a section whose header may have gone with "
                         "them, or read flags or a blob that lost a line (the first is line " +
                         std::to_string(begin < at ? line_of(begin) : line + 1) + "); no section reads them"))
          << Log();
      EXPECT_EQ(read, expected);
      EXPECT_EQ(written, expected_written);
      EXPECT_EQ(written.find(u'\0'), std::u16string::npos);
    }
  }
}

TEST_F(SystemSaveTextFile, CubicStrengthIsStoredWithTwoDecimals) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  SystemSaveData r;
  r.Reset();
  r.CubicStrength = 0.8f;
  r.presenceMask = HasCubicStrength;
  ASSERT_TRUE(WriteSystemDataText(SavePath(), r, r.presenceMask));
  SectionedText text;
  text.LoadFile(SavePath());
  TextPairs pairs;
  ASSERT_TRUE(text.GetEntries(u"Display", &pairs));
  // 0.8f is really about 0.800000012; rounding to two decimals gives "0.80". It is the first entry
  // because the mask names no other value.
  EXPECT_EQ(pairs[0].second, u"0.80");
}

TEST_F(SystemSaveTextFile, ForeignLinesSurviveAndAnUnchangedWriteIsSkipped) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  // The starting file is plain text with bare line feeds, and the section [Mods] appears twice.
  // Both copies must survive, although a lookup reads just the first.
  WriteText(SavePath(),
            "; written by hand\n[Window]\nFPS=30\nCustomKey=keep me\n\n[Mods]\nenabled=1\n[Mods]\nsecond=2\n");
  SystemSaveData r;
  r.Reset();
  r.FPS = 75;
  r.presenceMask = HasFps | HasBacklog;  // empty backlog: no section
  ASSERT_TRUE(WriteSystemDataText(SavePath(), r, r.presenceMask));
  SectionedText text;
  text.LoadFile(SavePath());
  const std::u16string serialized = text.Serialize();
  EXPECT_NE(serialized.find(u"; written by hand"), std::u16string::npos);
  EXPECT_NE(serialized.find(u"FPS=75"), std::u16string::npos);
  EXPECT_NE(serialized.find(u"CustomKey=keep me"), std::u16string::npos);
  EXPECT_NE(serialized.find(u"second=2"), std::u16string::npos);
  EXPECT_EQ(serialized.find(u"[Backlog]"), std::u16string::npos);

  std::int64_t time_before = 0;
  std::int64_t size_before = 0;
  ASSERT_TRUE(GetFileStamp(SavePath(), &time_before, &size_before));
  // Logging is on only around the second write, so the message found below comes from that one.
  DiagLog::SetEnabled(true);
  ASSERT_TRUE(WriteSystemDataText(SavePath(), r, r.presenceMask));
  DiagLog::SetEnabled(false);
  std::int64_t time_after = 0;
  std::int64_t size_after = 0;
  ASSERT_TRUE(GetFileStamp(SavePath(), &time_after, &size_after));
  EXPECT_EQ(time_after, time_before);
  // The message is the real proof of the skip: an equal time stamp alone could also come from a
  // rewrite within one step of the file system's clock.
  EXPECT_TRUE(Logged("書込省略（平文。前回と同じ中身）"));
}

TEST_F(SystemSaveTextFile, HandWrittenValuesAndPartialSections) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  WriteText(SavePath(),
            "[FontSettings]\nStyleColor=#123456\nFontFamily=Gothic ; comment\n"
            "[Window]\nClientWidth=800\n"
            "[ReadFlags]\nCount=10000001\nData0=00000000000000010000000000000002\n"
            "[Backlog]\nSize=10\nData0=000102030405060708\n"
            "[Gallery]\nSize=2\nData0=ABCD\n"
            "[Display]\nFPS=1\n[Display]\nScaleMode=3\n"
            "[SystemSave]\nSaveRoot= AppData\n");
  SystemSaveData r;
  r.Reset();
  ASSERT_TRUE(ReadSystemDataText(SavePath(), &r));
  EXPECT_EQ(r.StyleColor, u"#123456");
  EXPECT_EQ(r.FontFamily, u"Gothic");
  // A width without a height is not taken: the size counts only as a pair, so the bit stays clear
  // and the default 1280 remains.
  EXPECT_FALSE(r.presenceMask & HasClientSize);
  EXPECT_EQ(r.ClientWidth, 1280);
  // The data line holds 32 hex digits, two marks of 16 digits each, which does not match the
  // stated count, so the whole section is refused.
  EXPECT_FALSE(r.presenceMask & HasReadFlags);
  EXPECT_TRUE(r.ReadFlags.empty());
  // Size says 10 but 18 digits make 9 bytes. The refusal stays within this section, and [Gallery]
  // after it is read.
  EXPECT_FALSE(r.presenceMask & HasBacklog);
  EXPECT_EQ(r.GalleryBlob, (std::vector<std::uint8_t>{0xAB, 0xCD}));
  EXPECT_FALSE(r.presenceMask & HasScaleMode);  // second [Display] is never read
  EXPECT_TRUE(r.presenceMask & HasSaveRoot);    // the reader trims " AppData"
  EXPECT_EQ(r.SaveRoot, 2);
}

TEST_F(SystemSaveTextFile, MaskOfAnEmptyRecordLeavesListSectionsAlone) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  WriteText(SavePath(), "[GameConfig]\nconfig.a=1\n[Graphics]\nVSync=0\n");
  SystemSaveData r;
  r.Reset();
  ASSERT_TRUE(WriteSystemDataText(SavePath(), r, 0xFFFFFF));
  SystemSaveData back;
  back.Reset();
  ASSERT_TRUE(ReadSystemDataText(SavePath(), &back));
  // The mask claims the list sections, but the record's lists are empty; the stored variable must
  // stay instead of being erased.
  ASSERT_EQ(back.GameConfigVars.size(), 1u);
  EXPECT_EQ(back.GameConfigVars[0].name, "config.a");
  EXPECT_EQ(back.VSync, 0);
  EXPECT_TRUE(back.presenceMask & HasGraphics);
}

TEST_F(SystemSaveTextFile, TextWithoutKeysReadsWithEmptyMask) {
  ASSERT_TRUE(CreateFolderTree(GetSaveFolderPath()));
  WriteText(SavePath(), "just words\n[Section]\n");
  SystemSaveData r;
  r.Reset();
  // A file without any key still counts as read, with an empty mask. Only the missing file below
  // returns false.
  ASSERT_TRUE(ReadSystemDataText(SavePath(), &r));
  EXPECT_EQ(r.presenceMask, 0u);
  SystemSaveData untouched;
  EXPECT_FALSE(ReadSystemDataText(m_root + "/missing.dat", &untouched));
}

// Renames that AllowSomeRenames still lets through; set it before installing the hook.
int g_writes_allowed = 0;
bool AllowSomeRenames(FileStep step, std::string_view) {
  if (step != FileStep::kRename) return true;
  // With 2 the first two renames pass. The third finds 0 and fails, and so do later ones, since
  // the count goes on below zero.
  return g_writes_allowed-- > 0;
}

TEST_F(SystemSaveTextFile, LegacyDisplaySettingsAreCopiedKeyByKey) {
  const std::string from = m_root + "/system_save.ini";
  const std::string to = m_root + "/systemdata.dat";
  // No Display section: every default.
  WriteText(from, "[Other]\nScreenMode=TRUE\n");
  ASSERT_TRUE(CopyLegacyDisplaySettings(from, to));
  SystemSaveData r;
  r.Reset();
  ASSERT_TRUE(ReadSystemDataText(to, &r));
  EXPECT_EQ(r.TargetMonitorIndex, 0);
  EXPECT_EQ(r.ScreenMode, u"FALSE");
  EXPECT_EQ(r.WindowMode, u"Linear");
  EXPECT_FLOAT_EQ(r.CubicStrength, 0.8f);
  EXPECT_EQ(r.MultiCore, 1);
  EXPECT_EQ(r.CoreCount, 2);
  EXPECT_EQ(r.StartupDialog, 1);
  std::string text;
  ASSERT_TRUE(ReadWholeFileText(to, &text));
  EXPECT_NE(text.find("CubicStrength=0.80"), std::string::npos);

  // Stored values, a quoted text cut to 255 characters, a leading number.
  RemoveFile(to);
  // "2x" is read as 2, the 300 letters are cut to 255, and 1.256 is stored with two decimals as
  // 1.26. StartupDialog comes from its own section, [Startup].
  WriteText(from, "[Display]\nTargetMonitorIndex=2x\nWindowMode=\"" + std::string(300, 'L') +
                      "\"\nCubicStrength=1.256abc\nCoreCount=8\n[Startup]\nStartupDialog=OFF\n");
  ASSERT_TRUE(CopyLegacyDisplaySettings(from, to));
  r.Reset();
  ASSERT_TRUE(ReadSystemDataText(to, &r));
  EXPECT_EQ(r.TargetMonitorIndex, 2);
  EXPECT_EQ(r.WindowMode, std::u16string(255, u'L'));
  EXPECT_NEAR(r.CubicStrength, 1.26f, 1e-5);
  EXPECT_EQ(r.CoreCount, 8);
  EXPECT_EQ(r.StartupDialog, 0);

  // A failed write stops the chain: later keys are not written.
  RemoveFile(to);
  // The copy writes the file again for each key and ends each write with a rename. Two renames
  // carry it as far as ScreenMode; the third, for WindowMode, fails.
  g_writes_allowed = 2;
  SetFileFaultHook(&AllowSomeRenames);
  EXPECT_FALSE(CopyLegacyDisplaySettings(from, to));
  // The hook is global, so it has to be removed before other code writes files.
  SetFileFaultHook(nullptr);
  ASSERT_TRUE(ReadWholeFileText(to, &text));
  EXPECT_NE(text.find("ScreenMode"), std::string::npos);
  EXPECT_EQ(text.find("WindowMode"), std::string::npos);
  EXPECT_EQ(text.find("StartupDialog"), std::string::npos);
}

}  // namespace
}  // namespace torvex::test
