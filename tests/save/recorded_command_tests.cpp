// Recorded FX, model, particle and scene-transition records: the checks of
// their saved forms and the replay that runs them again after a load.
#include <gtest/gtest.h>

#include "fake_visual_host.h"
#include "platform/debug_output.h"
#include "runtime/save/visual/save_blob_writer.h"

namespace torvex::test {
namespace {

// Builds recorded commands in memory, writes them with the program's own writers and checks which
// records the parsers and restorers accept. The replay test skips the bytes: it fills the pending
// half of the shared states and passes a runner that notes each command it is given. The states
// are reached through global getters, so the fixture empties them around each test.
RecordedCommand Cmd(std::string name, std::vector<std::string> args) { return {std::move(name), std::move(args), {}}; }

// The first argument of each command has to equal the item name, which is why the default is the
// "box" that the cases use.
FxRecordPart FxItem(std::vector<RecordedCommand> commands, std::string name = "box") {
  FxRecordPart part;
  part.items.push_back({std::move(name), std::move(commands)});
  return part;
}

// Sends the part through its written form, so the verdict is the parser's on real bytes and not on
// the structure in memory.
bool FxValid(const FxRecordPart& part) {
  const std::vector<std::uint8_t> payload = WriteFxRecord(part, nullptr);
  FxRecordPart out;
  return ParseFxRecord(payload.data(), payload.size(), &out);
}

class RecordedCommandTest : public ::testing::Test {
 protected:
  // Reset on both sides: records left by an earlier test must not leak in, and those made here
  // must not reach the next one.
  void SetUp() override { ResetVisualRecords(); }
  void TearDown() override { ResetVisualRecords(); }
  DebugCapture m_log;
};

TEST_F(RecordedCommandTest, FxRecordChecks) {
  const std::vector<std::uint8_t> empty = {1, 0, 0, 0, 0, 0};
  // Something live is put in first, so that the empty record can be seen to clear it rather than
  // find it empty already.
  GetFxRecordState().live = FxItem({Cmd("fx_rect", {"box"})});
  ASSERT_TRUE(RestoreFxRecord(GetFxRecordState(), empty.data(), empty.size()));
  EXPECT_FALSE(GetFxRecordState().pending_flag);
  EXPECT_TRUE(GetFxRecordState().live.items.empty());

  struct Case {
    const char* what;
    FxRecordPart part;
    bool valid;
  };
  // Apart from the two accepted rows, each row breaks one rule, and its label is printed when the
  // verdict differs. An item takes one shape command with follow-ups behind it, and an image needs
  // a relative path that does not climb out with "..".
  const Case cases[] = {
      {"shape then follow-up", FxItem({Cmd("fx_rect", {"box", "1"}), Cmd("fx_anim", {"box", "x"})}), true},
      {"second shape", FxItem({Cmd("fx_rect", {"box"}), Cmd("fx_circle", {"box"})}), false},
      {"other item name", FxItem({Cmd("fx_rect", {"other"})}), false},
      {"image relative", FxItem({Cmd("fx_image", {"box", "img/a.png"})}), true},
      {"image absolute", FxItem({Cmd("fx_image", {"box", "/etc/a.png"})}), false},
      {"image dotdot", FxItem({Cmd("fx_image", {"box", "img/../../a.png"})}), false},
      {"image without path", FxItem({Cmd("fx_image", {"box"})}), false},
      {"not an fx command", FxItem({Cmd("system_exec", {"box"})}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(FxValid(c.part), c.valid) << c.what;
}

std::vector<std::uint8_t> Ams(const AnimeMotionPart& part) { return WriteAnimeMotionRecord(part); }

bool AmsValid(const std::vector<std::uint8_t>& payload) {
  AnimeMotionPart out;
  return ParseAnimeMotionRecord(payload.data(), payload.size(), &out);
}

TEST_F(RecordedCommandTest, AnimeMotionRecordChecks) {
  AnimeMotionPart base;
  ModelInstanceRecord model;
  model.saved_id = 3;
  model.create = Cmd("animecreate", {"alice", "hero"});
  // The "3" is the saved_id of the model above: follow-ups address their instance by it.
  model.follow_ups.push_back({"animepos", Cmd("animepos", {"3", "1", "2"})});
  base.instances.push_back(model);

  std::vector<std::uint8_t> payload = Ams(base);
  EXPECT_TRUE(AmsValid(payload));
  // Ending right after the instances is valid.
  const std::size_t instances_end = payload.size() - 3;
  EXPECT_TRUE(AmsValid(std::vector<std::uint8_t>(payload.begin(), payload.begin() + instances_end)));

  // Each change is made on a fresh copy of base, so the cases do not add up and a refusal comes
  // from that one change.
  auto with = [&](auto change) {
    AnimeMotionPart p = base;
    change(p);
    return AmsValid(Ams(p));
  };
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.instances[0].saved_id = 0; }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.instances[0].motion = true; }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.instances[0].create.args[1] = "__hidden"; }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.instances[0].follow_ups[0].command = Cmd("animeload", {"3", "x"}); }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.instances[0].follow_ups[0].command = Cmd("animedestroy", {"3"}); }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.loads.push_back(Cmd("animeload", {"m", "../../m.bin"})); }));
  EXPECT_TRUE(with([](AnimeMotionPart& p) { p.loads.push_back(Cmd("animeload", {"m", "model/m.bin"})); }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.particle_start = Cmd("particle_load", {"p.dat"}); }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.particle_start = Cmd("effect_start", {"/abs/p.dat"}); }));
  // The slot named in the argument is matched without regard to case or the trailing space:
  // "SLOT=RAIN1 " belongs to slot rain1. The next case has no slot argument and is refused.
  EXPECT_TRUE(with([](AnimeMotionPart& p) { p.slots.push_back({"rain1", {}, Cmd("rain", {"SLOT=RAIN1 "})}); }));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.slots.push_back({"rain1", {}, Cmd("rain", {"10"})}); }));
  EXPECT_FALSE(AmsValid({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}));  // eight particle slots
  EXPECT_TRUE(AmsValid({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(with([](AnimeMotionPart& p) { p.anime_layer = Cmd("animelayer", {"bad-value"}); }));

  // Ending inside a slot is invalid.
  AnimeMotionPart slotted = base;
  slotted.slots.push_back({"sn", {}, Cmd("snow", {"slot=sn"})});
  payload = Ams(slotted);
  // Unlike the cut behind the instances, which falls between sections, four bytes less here end in
  // the middle of the slot's data.
  EXPECT_FALSE(AmsValid(std::vector<std::uint8_t>(payload.begin(), payload.end() - 4)));
}

TEST_F(RecordedCommandTest, SceneTransitionChecks) {
  auto payload = [](const std::string& name, std::vector<std::string> params) {
    SceneTransitionState s;
    s.definition = name;
    s.params = std::move(params);
    return WriteSceneTransition(s);
  };
  SceneTransitionState& state = GetSceneTransitionState();
  auto p = payload("wipe", {"time=500"});
  EXPECT_TRUE(RestoreSceneTransition(state, p.data(), p.size()));
  EXPECT_EQ(state.pending_definition, "wipe");
  // 129 characters are too long for a definition name, even though each character alone is
  // harmless.
  p = payload(std::string(129, 'a'), {});
  EXPECT_FALSE(RestoreSceneTransition(state, p.data(), p.size()));
  p = payload("../trans.def", {});
  EXPECT_FALSE(RestoreSceneTransition(state, p.data(), p.size()));
  // A parameter without '=' is refused and the load clears the pending transition.
  FakeVisualHost host;
  std::vector<std::uint8_t> blob = VisualState::Serialize();
  AppendChunk(blob, "STR1", payload("fade", {"time"}));
  // The refused chunk does not fail the load: Deserialize still returns true, and just the
  // transition is dropped and named in the log.
  ASSERT_TRUE(VisualState::Deserialize(blob));
  EXPECT_FALSE(state.pending);
  EXPECT_TRUE(m_log.Contains("[VisualState] 記録したコマンドが決まりに合わないので出し直しません: STR1"));
}

TEST_F(RecordedCommandTest, ReplayRunsOnlyTheAllowedCommandsAndRenumbersInstances) {
  AnimeMotionState& models = GetAnimeMotionState();
  // Set by hand in place of a load. The replay clears it, which the second run at the end relies
  // on.
  models.pending_flag = true;
  ModelInstanceRecord model;
  model.saved_id = 3;
  model.create = Cmd("animecreate", {"alice"});
  // Carries the saved number 3. The runner answers the create command with 42, so this has to run
  // as "animepos 42 10 20".
  model.follow_ups.push_back({"animepos", Cmd("animepos", {"3", "10", "20"})});
  model.follow_ups.push_back({"x", Cmd("system", {"rm -rf /"})});  // not a model command
  models.pending.instances.push_back(model);
  models.pending.loads.push_back(Cmd("animeload", {"alice", "/abs/alice.bin"}));  // absolute path
  models.pending.particle_load = Cmd("particle_load", {"fx/sparks.dat"});
  models.pending.particle_start = Cmd("particle_play", {"slot=a"});
  FxRecordState& fx = GetFxRecordState();
  fx.pending_flag = true;
  fx.pending = FxItem({Cmd("fx_rect", {"box"}), Cmd("fx_image", {"box", "../x.png"})});
  // Set after the items but replayed before them, as the expected order shows.
  fx.pending.design = Cmd("fx_design", {"style"});

  std::vector<std::string> ran;
  const RecordedCommandRunner run = [&](const RecordedCommand& c, std::string* answer) {
    std::string line = c.name;
    for (const std::string& a : c.args) line += " " + a;
    ran.push_back(line);
    // The replay reads the new instance number out of this answer text, so the create command must
    // run before its follow-ups.
    if (c.name == "animecreate") *answer = "created -> 42";
    return true;
  };
  ReplaySavedModels(run, nullptr);
  ReplaySavedFxEffects(run);
  // The list holds exactly what reached the runner: the animeload, system and fx_image commands
  // were stopped before it, and each leaves a log line instead.
  EXPECT_EQ(ran, (std::vector<std::string>{"animecreate alice", "animepos 42 10 20", "particle_load fx/sparks.dat",
                                           "particle_play slot=a", "fx_design style", "fx_rect box"}));
  EXPECT_TRUE(m_log.Contains("[シナリオ実行] モデルを出し直せませんでした: animeload"));
  EXPECT_TRUE(m_log.Contains("[シナリオ実行] モデルを出し直せませんでした: system"));
  EXPECT_TRUE(m_log.Contains("[シナリオ実行] 図形の演出を出し直せませんでした: fx_image"));
  // The model count is 1 although that load was refused, so the line counts what was saved and not
  // what ran.
  EXPECT_TRUE(m_log.Contains("[シナリオ実行] セーブのモデルを出し直す: モデル 1・インスタンス 1"));
  EXPECT_FALSE(models.pending_flag);
  EXPECT_FALSE(fx.pending_flag);
  // Nothing pending: nothing runs.
  ran.clear();
  ReplaySavedModels(run, nullptr);
  ReplaySavedFxEffects(run);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace torvex::test
