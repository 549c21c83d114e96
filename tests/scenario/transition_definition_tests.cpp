// Eyecatch and scene-transition definition files and the command arguments
// of eyecatches and scene transitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "runtime/effects/definition_tokens.h"
#include "runtime/media/media_folders.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/scenario/transitions/scene_trans_definition.h"
#include "runtime/scenario/transitions/transition_params.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

std::string ReadFixture(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFileText(path.string(), &text)) << path;
  return text;
}

// Each fixture starts with "# expect: <error>" and fails with that error.
template <typename Parse>
void CheckErrorFolder(const char* folder, Parse parse) {
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(TORVEX_SCENARIO_TEST_DATA) / folder)) {
    const std::string text = ReadFixture(entry.path());
    // The prefix "# expect: " is ten characters long, so this takes the rest of the first line.
    // The whole text, that line included, still goes to the parser, which therefore has to pass
    // over # lines.
    const std::string expect = text.substr(10, text.find('\n') - 10);
    std::string error;
    EXPECT_FALSE(parse(text, error)) << entry.path();
    EXPECT_EQ(error, expect) << entry.path();
    ++seen;
  }
  // Without this check an empty folder would pass, because the loop would have compared nothing.
  EXPECT_GT(seen, 10);
}

TEST(EyecatchDefinitionFile, EveryErrorRowHasItsText) {
  CheckErrorFolder("eyecatch_errors", [](const std::string& text, std::string& error) {
    EyecatchDefinition def;
    return ParseEyecatchDefinition(text, "data1/eyecatch", def, error);
  });
}

TEST(SceneTransDefinitionFile, EveryErrorRowHasItsText) {
  CheckErrorFolder("transition_errors", [](const std::string& text, std::string& error) {
    SceneTransDefinition def;
    return ParseTransitionDefinition(text, "data1/scenetrans", def, error);
  });
}

TEST(EyecatchDefinitionFile, StatementsFillTheRecord) {
  // The text also covers forms a hand-written file may have: a byte order mark, a quoted version
  // number, a trailing // comment and statements in mixed order.
  const std::string text =
      "\xEF\xBB\xBF"
      "eyecatch \"1\"\n"
      "size 800 600 // design size\n"
      "length 2000\nout 1500\n"
      "layer a pics/a.png\n"
      "layer b logo.png\n"
      "key group alpha 0 500 0 1\n"
      "key a x 0 500 0 50% smooth\n"
      "key a x 500 900 10 0\n"
      "key b y 0 10 0 -25% ease\n"
      "wipe a rule1 0 500\n"
      "wipe a rule1 500 900 out\n"
      "wipe b sub/r.png 0 500 10 in\n";
  EyecatchDefinition def;
  std::string error;
  // The folder is given with a trailing backslash on purpose; the picture paths below must still
  // come out with single forward slashes.
  ASSERT_TRUE(ParseEyecatchDefinition(text, "data1/eyecatch\\", def, error)) << error;
  EXPECT_EQ(def.width, 800);
  EXPECT_EQ(def.height, 600);
  EXPECT_EQ(def.out, 1500);
  // The text has no hold statement, and -1 is what the record then carries.
  EXPECT_EQ(def.hold, -1);
  ASSERT_EQ(def.parts.size(), 2u);
  EXPECT_EQ(def.parts[0].picture, "data1/eyecatch/pics/a");
  ASSERT_EQ(def.parts[0].x.keys.size(), 2u);
  // Percentages are taken of the design size: for x, 50% of the width 800 is 400; for y further
  // down, -25% of the height 600 is -150.
  EXPECT_DOUBLE_EQ(def.parts[0].x.keys[0].end_value, 400.0);
  EXPECT_EQ(def.parts[0].x.keys[0].curve, 1);
  EXPECT_DOUBLE_EQ(def.parts[1].y.keys[0].end_value, -150.0);
  EXPECT_EQ(def.group.alpha.keys.size(), 1u);
  // The bare name rule1 stays a name, while sub/r.png is joined to the definition's folder and
  // loses its extension.
  EXPECT_EQ(def.parts[0].wipes[0].rule, "rule1");
  EXPECT_FALSE(def.parts[0].wipes[1].direction_in);
  EXPECT_EQ(def.parts[1].wipes[0].rule, "data1/eyecatch/sub/r");
  // An optional number may stand between a wipe's times and its direction; here it is the 10 after
  // 500.
  EXPECT_EQ(def.parts[1].wipes[0].vague, 10);
  EXPECT_TRUE(def.parts[1].wipes[0].direction_in);
}

TEST(EyecatchDefinitionFile, LoaderNamesSizeAndFolders) {
  const fs::path root = fs::path(testing::TempDir()) / "eyecatch_loader";
  fs::create_directories(root / "ec" / "sub");
  StorageResolver::Instance().SetBaseDir(root.string());
  SetFolderOfKind("eyecatch", "ec");
  const std::string body = "eyecatch 1\nlength 100\nlayer a a.png\n";
  auto write = [&](const fs::path& p, std::size_t size) {
    // Pads with spaces to exactly size bytes, the last being a newline. The size must exceed the
    // body by at least one, or the unsigned subtraction wraps round; op.txt uses that minimum and
    // gets no spaces.
    std::string text = body + std::string(size - body.size() - 1, ' ') + "\n";
    std::ofstream(p, std::ios::binary) << text;
  };
  write(root / "ec" / "big.txt", 65536);
  write(root / "ec" / "huge.txt", 65537);
  write(root / "ec" / "sub" / "op.txt", body.size() + 1);
  EyecatchDefinition def;
  std::string error;
  // The limit is inclusive: 65536 bytes load and 65537 do not. The names also show that .txt is
  // added when missing and not doubled when given.
  EXPECT_TRUE(LoadEyecatchDefinition("big", def, error)) << error;
  EXPECT_FALSE(LoadEyecatchDefinition("huge.txt", def, error));
  EXPECT_EQ(error, "アイキャッチの定義が大きすぎます（64KB まで）: ec/huge.txt");
  ASSERT_TRUE(LoadEyecatchDefinition("sub\\op", def, error)) << error;
  // Pictures are looked up beside the definition itself, in ec/sub, not in the top folder of the
  // kind.
  EXPECT_EQ(def.parts[0].picture, "ec/sub/a");
  // These names are refused for their form, with a message of their own instead of the one for a
  // file that was not found.
  for (const char* bad : {"../x", "C:x", "a|b", ""}) {
    EXPECT_FALSE(LoadEyecatchDefinition(bad, def, error));
    EXPECT_EQ(error, std::string("定義の名前に使えない形です: ") + bad);
  }
  EXPECT_FALSE(LoadEyecatchDefinition("missing", def, error));
  EXPECT_EQ(error, "アイキャッチの定義が見つかりません: ec/missing.txt");
  // The parser applies the same limit to text handed to it directly, with a message that has no
  // path because it knows of no file.
  std::string big(65537, ' ');
  EXPECT_FALSE(ParseEyecatchDefinition(big, "", def, error));
  EXPECT_EQ(error, "定義ファイルが大きすぎます（64KB まで）");
  // The folder table and the base directory are shared by the whole process, so they are put back
  // before other tests look up files.
  ResetMediaFolders();
  StorageResolver::Instance().Reset();
}

TEST(SceneTransDefinitionFile, BuiltinPicturesFramesAndCover) {
  const std::string text =
      "transition 1\nframes b 120\nlength 2000\nout 1500\n"
      "layer a @fill_#336699\nlayer b @speed\nlayer c sub/pic.png\n"
      "wipe a @blinds_64 0 500\nwipe group @iris_r 1500 2000\n";
  SceneTransDefinition def;
  std::string error;
  ASSERT_TRUE(ParseTransitionDefinition(text, "data1/scenetrans", def, error)) << error;
  // No cover statement is given, and the cover time comes out equal to out.
  EXPECT_EQ(def.cover, 1500);
  // A name starting with @ is generated, not read from disk, so it gets no folder in front, unlike
  // the third layer's picture.
  EXPECT_EQ(def.eyecatch.parts[0].picture, "@fill_#336699");
  EXPECT_EQ(def.eyecatch.parts[2].picture, "data1/scenetrans/sub/pic");
  // There is one entry for each layer in layer order, so b is at index 1 and layers without a
  // frames statement have interval 0.
  ASSERT_EQ(def.frames.size(), 3u);
  EXPECT_EQ(def.frames[1].interval_ms, 120);
  EXPECT_EQ(def.frames[0].interval_ms, 0);

  std::string kind;
  std::int32_t colour = 0;
  EXPECT_TRUE(ParseBuiltinPicture("@fill", kind, colour));
  EXPECT_EQ(colour, 0);
  // The colour is hexadecimal and may stand with or without the # used in the definition above.
  EXPECT_TRUE(ParseBuiltinPicture("@lines_ff8000", kind, colour));
  EXPECT_EQ(kind, "lines");
  EXPECT_EQ(colour, 0xFF8000);
  EXPECT_FALSE(ParseBuiltinPicture("@", kind, colour));
}

TEST(SceneTransDefinitionFile, ResolveTypes) {
  SceneTransParams params;
  SceneTransDefinition def;
  std::string error;
  params.type = "../x";
  // The form of the name is checked before any lookup, so this fails with its own message although
  // no folder is set yet.
  EXPECT_FALSE(ResolveSceneTransType(params, false, def, error));
  EXPECT_EQ(error, "型の名前に使えない形です: ../x");

  const fs::path root = fs::path(testing::TempDir()) / "scenetrans_resolve";
  fs::create_directories(root / "st" / "sub");
  StorageResolver::Instance().SetBaseDir(root.string());
  SetFolderOfKind("scenetrans", "st");
  std::ofstream(root / "st" / "t.txt") << "transition 1\nlength 900\nlayer a file.png\n";
  std::ofstream(root / "st" / "sub" / "t.txt") << "transition 1\nlength 700\nlayer a pic.png\n";
  auto& custom = SceneTransCustomDefs::Instance();
  // The same name t exists here and as a file, and the lengths tell which one answered: 500 for
  // this definition, 900 for the file. The custom definition wins until the list is cleared.
  custom.definitions = {{"t", "transition 1\nlength 500\nlayer a @fill\n"}};
  params.type = "t";
  ASSERT_TRUE(ResolveSceneTransType(params, false, def, error)) << error;
  EXPECT_EQ(def.eyecatch.length, 500);
  custom.definitions.clear();
  ASSERT_TRUE(ResolveSceneTransType(params, false, def, error)) << error;
  EXPECT_EQ(def.eyecatch.length, 900);
  // A name with a folder in it reaches files below the kind's folder, and their pictures resolve
  // from that subfolder.
  params.type = "sub/t";
  ASSERT_TRUE(ResolveSceneTransType(params, false, def, error)) << error;
  EXPECT_EQ(def.eyecatch.parts[0].picture, "st/sub/pic");
  params.type = "nothing";
  EXPECT_FALSE(ResolveSceneTransType(params, false, def, error));
  EXPECT_EQ(error, "画面遷移の型が見つかりません（組み込みの型でも定義ファイルでもない）: st/nothing.txt");
  ResetMediaFolders();
  StorageResolver::Instance().Reset();
}

TEST(DefinitionValues, ReadersAndTokens) {
  std::int32_t v = 0;
  // Two limits act together: 2000000001 has ten bytes but is too large, while -2000000000 is
  // refused for its length alone.
  EXPECT_TRUE(ParseDefinitionInt("2000000000", v));
  EXPECT_FALSE(ParseDefinitionInt("-2000000000", v));  // 11 bytes
  EXPECT_FALSE(ParseDefinitionInt("2000000001", v));
  EXPECT_FALSE(ParseDefinitionInt("+", v));
  EXPECT_FALSE(ParseDefinitionInt(" 1", v));
  double d = 0;
  EXPECT_TRUE(ParseDefinitionNumber("-1.25", 0, d));
  EXPECT_DOUBLE_EQ(d, -1.25);
  EXPECT_FALSE(ParseDefinitionNumber("1.2.3", 0, d));
  EXPECT_FALSE(ParseDefinitionNumber("1e3", 0, d));
  // With 0 as the second argument a percentage has nothing to be taken of and is refused.
  EXPECT_FALSE(ParseDefinitionNumber("5%", 0, d));
  // The dot belongs to the folder name, so nothing is cut; only a dot after the last slash starts
  // an extension.
  EXPECT_EQ(data_path::StripExtension("a.b/c"), "a.b/c");
  EXPECT_EQ(data_path::StripExtension("a/c.png"), "a/c");
  EXPECT_EQ(JoinDataPath("x\\y//", "p\\q"), "x/y/p/q");
  // An empty folder must not put a slash in front of the path.
  EXPECT_EQ(JoinDataPath("", "p"), "p");

  std::vector<std::string> t;
  // A # inside a word is part of the word, a quoted empty string is kept as a token, and ; after a
  // space ends the line.
  EXPECT_TRUE(TokenizeDefinitionLine("a#b \"\" \"c d\" ;rest", t));
  EXPECT_EQ(t, (std::vector<std::string>{"a#b", "", "c d"}));
  // Eighteen words go in and seventeen come out, still with a true result, so a caller sees an
  // overlong line by the count.
  EXPECT_TRUE(TokenizeDefinitionLine("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18", t));
  EXPECT_EQ(t.size(), 17u);
  EXPECT_FALSE(TokenizeDefinitionLine("a \"b", t));
  EXPECT_TRUE(IsKnownBuiltinRule("@blinds_2"));
  // A band count must be at least 2, and a pattern that takes a count is not known here without
  // one.
  EXPECT_FALSE(IsKnownBuiltinRule("@blinds_1"));
  EXPECT_FALSE(IsKnownBuiltinRule("@blinds"));
  EXPECT_TRUE(IsKnownBuiltinRule("@clock_r"));
  // The count as the pattern maker reads it: leading zeros and a sign allowed.
  for (const char* rule : {"@blinds_064", "@vblinds_+12", "@shatter_0000000002"}) {
    EXPECT_TRUE(IsKnownBuiltinRule(rule)) << rule;
  }
  // The count may have at most ten characters: ten with leading zeros pass above, eleven fail here
  // although the value is 2.
  for (const char* rule : {"@blinds_+", "@blinds_-2", "@blinds_00000000002", "@blinds_1_2"}) {
    EXPECT_FALSE(IsKnownBuiltinRule(rule)) << rule;
  }
  HideFlags flags{true, true};
  // A list with one unknown word fails as a whole and leaves the flags as they were.
  EXPECT_FALSE(ParseHideList(flags, "message,bogus"));
  EXPECT_TRUE(flags.message && flags.menubar);
  // Blanks, tabs and a trailing comma are allowed. A list that parses replaces the old flags,
  // which is why menubar, not named here, turns false.
  EXPECT_TRUE(ParseHideList(flags, " face ,\tnone,"));
  EXPECT_TRUE(flags.message);
  EXPECT_FALSE(flags.menubar);
}

struct EyecatchCase {
  // True means the first argument names a definition, followed by at most one time; false means it
  // is a picture, followed by the show, in and out times and two more positions.
  bool definition_form;
  std::vector<std::string> args;
  const char* error;  // empty: accepted
};

TEST(EyecatchArguments, Table) {
  const EyecatchCase cases[] = {
      {false, {"op.png", "1", "2", "3", "r", "s", "t"}, "引数が多すぎます の値が読めません: t"},
      {true, {"op", "1500", "300"}, "引数が多すぎます の値が読めません: 300"},
      {false, {"x.png", "keep=TRUE"}, "keep の値が読めません: TRUE"},
      {false, {"x.png", "in=abc"}, "in の値が読めません: abc"},
      {false, {"x.png", "bgm=a|b"}, "bgm に使えない名前です: a|b"},
      {false, {"x.png", "colour=1"}, "知らないキーです: colour"},
      {false, {"x.png", "abc"}, "見せるms の値が読めません: abc"},
      {false, {"x.png", "1", "2", "x"}, "出ms の値が読めません: x"},
      {true, {}, "定義の名前がありません"},
      {false, {"../a.png"}, "使えない名前です: ../a.png"},
      {false, {"x.png", "rule=a*b"}, "ルール画像に使えない名前です: a*b"},
      {false, {"x.png", "se=a?b"}, "効果音に使えない名前です: a?b"},
  };
  for (const EyecatchCase& c : cases) {
    EyecatchPlayRequest request;
    std::string error;
    EXPECT_FALSE(ParseEyecatchArgs(c.definition_form, c.args, EyecatchDefaults(), request, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  EyecatchPlayRequest r;
  std::string error;
  ASSERT_TRUE(ParseEyecatchArgs(false, {"op.png", "0"}, EyecatchDefaults(), r, error)) << error;
  EXPECT_EQ(r.show_ms, 0);
  // A dash keeps the default for its position, here 2000 ms, so that a later position can be
  // given.
  ASSERT_TRUE(ParseEyecatchArgs(false, {"op.png", "-", "300"}, EyecatchDefaults(), r, error)) << error;
  EXPECT_EQ(r.show_ms, 2000);
  EXPECT_EQ(r.in_ms, 300);
  EXPECT_TRUE(r.in_given);
  // The first argument is taken as the name even when it contains =. Keys match in any letter
  // case, and an empty bgm value reads as keep.
  ASSERT_TRUE(ParseEyecatchArgs(false, {"a=b", "Keep=1", "bgm=", "wait=click"}, EyecatchDefaults(), r, error));
  EXPECT_EQ(r.name, "a=b");
  EXPECT_TRUE(r.keep);
  EXPECT_EQ(r.bgm, "keep");
  EXPECT_EQ(r.wait, 1);
  ASSERT_TRUE(ParseEyecatchArgs(true, {"op"}, EyecatchDefaults(), r, error));
  // With a definition the show time has no default; -1 stands for none given, and the 2000 from an
  // earlier call does not linger.
  EXPECT_EQ(r.show_ms, -1);
}

struct SceneCase {
  // 0 is the whole transition with both times, 1 only the way in, 2 only the way out; the mode
  // decides which options are allowed and what a bare time means.
  int mode;
  std::vector<std::string> args;
  const char* error;
};

TEST(SceneTransArguments, Table) {
  const SceneCase cases[] = {
      {2, {"fade", "abc"}, "出ms の値が読めません: abc"},
      {1, {"iris", "bg=room"}, "bg= は scene_trans だけで使えます（_in の後の行で bg を書いてください）"},
      {2, {"text=Hi"}, "text= は scene_trans・scene_trans_in で使えます"},
      {0, {"fade", "text=" + std::string(257, 'a')}, "text が長すぎます（256 バイトまで）"},
      {0, {"fade", "text=a\tb"}, "text に使えない文字があります"},
      {0, {"fade", "1", "2"}, "引数が多すぎます の値が読めません: 2"},
      {0, {"fade", "x"}, "入り・出のms の値が読めません: x"},
      {1, {"fade", "x"}, "入りms の値が読めません: x"},
      {2, {"100", "fade"}, "引数が多すぎます の値が読めません: fade"},
      {0, {"a|b"}, "使えない型の名前です: a|b"},
      {0, {"fade", "count=65"}, "count の値が読めません: 65"},
      {0, {"fade", "hide=message,all"}, "hide の値が読めません: message,all"},
      {0, {"fade", "zz=1"}, "知らないキーです: zz"},
      {0, std::vector<std::string>(41, "fade"), "引数が多すぎます"},
  };
  for (const SceneCase& c : cases) {
    SceneTransParams p;
    std::string error;
    EXPECT_FALSE(ParseSceneTransArgsWithPresets(c.mode, c.args, SceneTransDefaults(), p, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  SceneTransParams p;
  std::string error;
  // One bare time sets both directions in mode 0. In mode 1 it sets only the way in.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"fade", "800"}, SceneTransDefaults(), p, error));
  EXPECT_TRUE(p.in_ms == 800 && p.out_ms == 800 && p.in_given && p.out_given);
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(1, {"fade", "800"}, SceneTransDefaults(), p, error));
  EXPECT_TRUE(p.in_given && !p.out_given);
  // A number in first place is read as the time, which leaves the type empty.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(2, {"800"}, SceneTransDefaults(), p, error));
  EXPECT_TRUE(p.type.empty() && p.out_ms == 800);
  // Options apply in order, so the last text wins. A matching pair of quotes is removed, a lone
  // one stays as text, and the given options are recorded with lower-case keys and without the
  // quotes.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"-", "text='a b'", "Color=#ff0000", "text='"},
                                             SceneTransDefaults(), p, error)) << error;
  EXPECT_EQ(p.type, "fade");
  EXPECT_EQ(p.text, "'");
  EXPECT_EQ(p.color, 0xFF0000);
  EXPECT_EQ(p.given_options, (std::vector<std::string>{"text=a b", "color=#ff0000", "text='"}));
  // A line break is allowed in text, while the tab in the table above is refused.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"fade", "text=a\nb"}, SceneTransDefaults(), p, error));

  std::vector<std::string> many{"fade"};
  // With 33 options the record stops at 32 entries, but the last one still takes effect, so the
  // seed is 32.
  for (int i = 0; i < 33; ++i) many.push_back("seed=" + std::to_string(i));
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, many, SceneTransDefaults(), p, error));
  EXPECT_EQ(p.seed, 32);
  EXPECT_EQ(p.given_options.size(), 32u);

  SceneTransDefaults defaults;
  // Options from the defaults take effect but are not recorded as given by the statement.
  defaults.options = {{"color", "00ff00"}};
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"fade"}, defaults, p, error));
  EXPECT_EQ(p.color, 0x00FF00);
  EXPECT_TRUE(p.given_options.empty());
}

TEST(SceneTransArguments, Presets) {
  auto& custom = SceneTransCustomDefs::Instance();
  // A preset is a name, a type and a list of options; q uses the preset p as its type, which is
  // refused below.
  custom.presets = {{"p", "iris", {"in=300", "text=Hello"}}, {"q", "p", {}}};
  SceneTransParams p;
  std::string error;
  // The preset's text is dropped silently in mode 2, where text= written in the statement would be
  // an error. Options in the statement add to those of the preset.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(2, {"p", "out=200"}, SceneTransDefaults(), p, error)) << error;
  EXPECT_EQ(p.type, "iris");
  EXPECT_EQ(p.in_ms, 300);
  EXPECT_EQ(p.out_ms, 200);
  EXPECT_TRUE(p.text.empty());
  // A preset named by type= is expanded too; in the reverse order below, the later type=fade
  // replaces the preset's type.
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"fade", "type=p"}, SceneTransDefaults(), p, error)) << error;
  EXPECT_EQ(p.type, "iris");
  EXPECT_EQ(p.text, "Hello");
  ASSERT_TRUE(ParseSceneTransArgsWithPresets(0, {"p", "type=fade"}, SceneTransDefaults(), p, error));
  EXPECT_EQ(p.type, "fade");
  EXPECT_FALSE(ParseSceneTransArgsWithPresets(0, {"q"}, SceneTransDefaults(), p, error));
  EXPECT_EQ(error, "組の型に組は書けません: q");
  custom.presets = {{"bad", "fade", {"in=x"}}};
  EXPECT_FALSE(ParseSceneTransArgsWithPresets(0, {"bad"}, SceneTransDefaults(), p, error));
  EXPECT_EQ(error, "組 bad: in の値が読めません: x");
  // The presets live in a shared instance, and a leftover preset would change how later tests read
  // their type names.
  custom.presets.clear();
}

}  // namespace
}  // namespace torvex
