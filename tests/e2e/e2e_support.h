// What the end-to-end tests share: running the torvex program with test
// switches, the game folder around it, and checking the frames it captured
// against the golden images.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image_codec.h"
#include "text/golden_image.h"

namespace torvex::e2e {

struct ProgramRun {
  std::string program;
  std::vector<std::string> args;       ///< after the program's name
  std::vector<std::string> extra_env;  ///< VAR=value, replacing the test's own
  std::string output;                  ///< stdout and stderr go here
  int seconds = 300;                   ///< stopped (SIGKILL) after this long
  /// Pipe ends handed to the program: (our descriptor, its number there).
  std::vector<std::pair<int, int>> fds;
  /// Called every few milliseconds while the program runs.
  std::function<void(pid_t pid)> poll;
  /// The program's address-space limit in bytes (RLIMIT_AS); 0 for none.
  std::uint64_t address_space = 0;
};
/// The program's exit code, or -1 when it could not start or was stopped.
int RunProgram(const ProgramRun& run);

/// True when an executable of that name is on PATH.
bool OnPath(const std::string& name);
/// Starts a helper program (searched on PATH) with exactly `env`: standard
/// input from /dev/null, standard output to `out_fd` (-1: /dev/null),
/// errors dropped, `extra_fd` handed over as (our descriptor, its number
/// there), in the folder `cwd` when one is given. Its pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
            std::optional<std::pair<int, int>> extra_fd = std::nullopt, const std::string& cwd = "");
/// Ends a helper started by Spawn (SIGTERM, then waits) and clears the pid.
void Stop(pid_t* pid);
/// Runs a helper to its end; its exit code (-1 when it could not run or
/// took longer than 20 s) and what it printed.
int RunTool(const std::vector<std::string>& args, const std::vector<std::string>& env, std::string* out = nullptr,
            const std::string& cwd = "");

/// The environment of a test run: switches, captures and private folders
/// under `work` (home, run, tmp), and the frame clock (16 ms a frame from a
/// fixed date), so that every run draws the same frames; the software
/// rasteriser on one thread, with a shader cache shared by all runs.
std::vector<std::string> TestRunEnvironment(const std::filesystem::path& work, const std::string& steps_file,
                                            const std::filesystem::path& captures);

/// A run of the program `game`/torvex in debug mode (the terminal and both
/// logs) on the real clock with the Qt platform `platform` and private
/// folders under `work` (home, run, tmp, made here); output to
/// `work`/output.txt, stopped after 120 s.
ProgramRun RealClockDebugRun(const std::filesystem::path& work, const std::filesystem::path& game,
                             const std::string& platform);

/// The movie players' temporary files still under the run's temporary
/// folder (work/tmp, the program's TMPDIR).
std::vector<std::string> MovieTempFilesLeft(const std::filesystem::path& work);
/// The last `bytes` of a text file.
std::string TailOf(const std::string& path, std::size_t bytes);
/// How often `what` occurs in `text` (overlapping occurrences count).
std::size_t CountOf(const std::string& text, const std::string& what);
/// Expects each of `marks` in `text` after the one before it (the first
/// from `from` on); a failure names the first missing one. The position of
/// the last, or npos when one is missing.
std::size_t ExpectInOrder(const std::string& text, const std::vector<std::string>& marks, std::size_t from = 0);
/// The line of `text` that holds position `at`, its line feed included;
/// empty when `at` is past the end.
std::string LineAt(const std::string& text, std::size_t at);
/// The lines of a run's output file from the first of `marks` each holds
/// on, in their order: by default each line shown, the screen mode and the
/// test steps' end; what the player saw happen.
std::vector<std::string> StoryLines(const std::filesystem::path& log_file,
                                    const std::vector<const char*>& marks = {"表示: \"", "[画面] 表示の仕方",
                                                                             "[TestSteps] 終わりまで"});
/// The first line of `text` that names an absolute path written with back
/// slashes (a rooted path such as \home\me\game\bg.png, as Windows
/// writes one); empty when none does. Names relative to the game (image\bg)
/// do not count.
std::string LineWithBackslashedAbsolutePath(const std::string& text);
/// The number right after `label` in `line`, NaN when `label` is not there.
double NumberAfter(const std::string& line, const std::string& label);

/// Samples louder than a tenth of full scale in the speech device's
/// captures of `audio` (SDL's disk driver, mono 16-bit); 0 when none opened.
std::size_t SpokenSamplesIn(const std::filesystem::path& audio);

/// The program beside the game's data and the run-time libraries in its
/// DLL folder, linked rather than copied.
void PlaceProgram(const std::filesystem::path& folder);
/// Copies the sample game's data to `destination` with the opening movie
/// made at build time in its movie folder, and each of the sounds made at
/// build time as an empty file: a play goes without sound (a voice would
/// move a mouth at the audio's pace, not the frame clock's), yet no sound
/// the game names is missing.
void CopySampleData(const std::filesystem::path& destination);
/// Puts the sample's sounds made at build time into the game folder `game`,
/// over the empty files CopySampleData left, for a play that hears them.
void CopySampleSounds(const std::filesystem::path& game);

/// A fresh copy of the sample game in `work`/game (`work` emptied first)
/// with the program placed beside it; the game folder.
std::filesystem::path LayOutSampleGame(const std::filesystem::path& work);
/// A small game of a test's own in `work`/game (`work` emptied first), to
/// try an engine feature with a configuration or start-up of its own: the
/// scripts of the test data folders `data` (their script folders, none
/// giving a file another gives) with the sample's pictures, sounds and
/// other data beside them, copied unchanged, and the program placed beside
/// it; the game folder.
std::filesystem::path LayOutTestGame(const std::filesystem::path& work,
                                     const std::vector<std::filesystem::path>& data);
/// LayOutTestGame of tests/data/e2e/story_game (a title whose buttons start
/// the story or go on from the quick save, and a message window with a
/// quick-save button) and the test data folder `data`, which gives the
/// game's configuration (system/Config.txt) and story (scenario/opening.txt).
std::filesystem::path LayOutStoryTestGame(const std::filesystem::path& work, const std::filesystem::path& data);
/// Gives the test game tests/data/e2e/update_game, laid out at `game`
/// (LayOutTestGame), the update server its title declares after the lines
/// `look` (how its question looks): the server at `url` with the public
/// key `key` for the application "sample" at version 1.0, which the title
/// checks before it offers the update in the menu's form.
void DeclareTestUpdateServer(const std::filesystem::path& game, const std::string& url, const std::string& key,
                             const std::string& look = "");
/// The program's switches that start the story at `label` of the scenario
/// file `scenario` (relative to the script folder, as "scenario/sim.txt"),
/// in place of the logo and the title: the author's start position.
std::vector<std::string> StartAt(const std::string& scenario, const std::string& label);
/// Adds the test scenario tests/data/e2e/start/`name` to the copy `game`
/// as scenario/`name` (a new file: a shipped one is never replaced) and
/// answers the switches that start the story at its label *`label`.
std::vector<std::string> StartAtTestScenario(const std::filesystem::path& game, const std::string& name,
                                             const std::string& label = "start");
/// Adds the scenario opening.txt of the test data folder `data` to the copy
/// `game` (or a folder laid out as one) as scenario/test_<folder name>.txt,
/// and the system scripts of `data`/system beside the game's (new files:
/// a shipped one is never replaced), and answers the switches that start
/// the story at the scenario's label *start.
std::vector<std::string> StartAtTestOpening(const std::filesystem::path& game, const std::filesystem::path& data);
/// The game laid out in `work`/game damaged by `damage` (called with a game
/// folder), to show how the program meets a broken or cut data file, and a
/// copy of the sample in `work`/source damaged the same way: from then on a
/// play of that game is held to the damaged copy as a play of the sample's
/// copy is to the sample. A play of the sample as shipped, or of a game of
/// a test's own, has no use for it.
void DamageSampleGame(const std::filesystem::path& work,
                      const std::function<void(const std::filesystem::path& game)>& damage);
/// LayOutSampleGame, then DamageSampleGame; the game folder.
std::filesystem::path LayOutDamagedSampleGame(const std::filesystem::path& work,
                                              const std::function<void(const std::filesystem::path& game)>& damage);
/// The save files of a player whose resume point is damaged and whose slot 1
/// holds a save of another game, written into the game's save folder:
/// save/quickresume.dat at the opening's start with one byte of its payload
/// changed, and save/save002.dat (the menus' slot 1) of the data ID
/// OTHER-GAME-0001 going on in scenario/other_game.txt, which the sample
/// lacks. Their bytes go to `resume` and `slot`.
void WriteDamagedResumeAndForeignSlot(const std::filesystem::path& game, std::vector<std::uint8_t>* resume,
                                      std::vector<std::uint8_t>* slot);
/// After the two plays of damaged_resume_steps.txt and foreign_slot_steps.txt
/// in `work`: the resume file kept aside byte for byte as
/// quickresume.dat.bad-load-*, the slot file unchanged, each notice shown
/// once, and no resume point tried at the second start (`second_log`, its
/// terminal output).
void ExpectDamagedSavesKept(const std::filesystem::path& game, const std::vector<std::uint8_t>& resume,
                            const std::vector<std::uint8_t>& slot, const std::string& first_log,
                            const std::string& second_log);
/// For a poll while the program runs: true once `line` is in the file
/// `output` and `delay` has passed since a call first found it there
/// (`*seen` keeps when).
bool PastLineBy(const std::filesystem::path& output, const std::string& line, std::chrono::milliseconds delay,
                std::optional<std::chrono::steady_clock::time_point>* seen);
/// LayOutDamagedSampleGame with an enemy table of a million rows added,
/// script/table/huge_foes.txt (each row a type of its own name), for the
/// stage script of tests/data/e2e/huge_enemy_table; the game folder.
std::filesystem::path LayOutHugeEnemyTableGame(const std::filesystem::path& work);
/// Every file the sample ships must be in `game` as it ships, after a play
/// of its copy: a test adds its own files beside them and never changes
/// one (a test failure names the first changed or missing file).
void ExpectSampleAsShipped(const std::filesystem::path& game);
/// After a play in `work` of the copy `game`: ExpectSampleAsShipped (for a
/// game of DamageSampleGame, the same against its changed copy; for a game
/// of LayOutTestGame, its test data's scripts and the sample's other files),
/// unless the game is packed (no script folder).
void ExpectPlayLeftSampleAsShipped(const std::filesystem::path& work, const std::filesystem::path& game);
/// RunProgram of a play of the game beside `run`'s program, laid out in
/// `work`, then ExpectPlayLeftSampleAsShipped; the exit code.
int RunPlay(const std::filesystem::path& work, const ProgramRun& run);
/// Inserts `text` after the first `anchor` of a game file (a test failure
/// when the anchor is missing).
void InsertAfter(const std::filesystem::path& file, const std::string& anchor, const std::string& text);
/// The value of the header item `key` ("key=value" on a line of its own)
/// of a 2D replay log's text; "(none)" when the log has no such item.
std::string ReplayLogItem(const std::string& text, const std::string& key);
/// The lines the tactics episode's stage script logs in debug mode once its
/// battle's runs are over, in order: every event word of the last run
/// ("[Script] tactics event WORD") and every unit on the board ("[Script]
/// tactics unit ID at X,Y hp N side SIDE").
std::string TacticsEndOfBattle(const std::string& output);
/// What a play of tactics_menu_steps.txt leaves in the terminal: battle b1
/// loaded, the turn ended from the battle menu, the slime struck through
/// the skill pick window, the battle won in turn 5 and the story's winning
/// line.
void ExpectTheTacticsMenusPlayed(const std::string& terminal);
/// What a play of tactics_qload_steps.txt in `work` leaves: the quick save
/// at the save line of turn 2 loaded with the hero's command window open
/// (checkpoint tactics-qload-commands) builds the battle again under the
/// line with the cursor on the hero and no window left, the frame the load
/// from the title shows (golden tactics-resumed, and tactics-qload-resumed),
/// and Down moves the board cursor from there to the cell below
/// (tactics-qload-down); the blinking cursor is compared by its box.
/// Diff pictures go to `work`/diff.
void ExpectTheTacticsQuickLoadPlayed(const std::filesystem::path& work);
/// What a play of tests/data/e2e/keep_open leaves in the terminal: the tab
/// picked at the first show keeps the screen up (Screen.isVisible answers
/// 1), the second show goes on from it and keeps it up again, and the end of
/// the outermost script run closes it; the screen never closes on a pick.
void ExpectTheKeepOpenScreenPlayed(const std::string& terminal);
/// The switches that start the story at *simple of the test scenario
/// scripts_after_greeting.txt, added to `game`: after a first line it calls
/// a Simple-mode system script G2DSimple (added too) whose Game2D.Begin
/// (capital B) is no method and which then logs "G2DSimple: after Begin",
/// and then the sample's G2DTest.
std::vector<std::string> StartAtGame2DTests(const std::filesystem::path& game);
/// The switches that start the story at *board of the test scenario
/// scripts_after_greeting.txt, added to `game`: before its first line a
/// system script sets the one cell of board "b" to 7 and logs "board set 7";
/// after that line another logs "board was <cell>, now 9" having set it to 9
/// (tests/data/e2e/sample_board_slot_steps.txt plays it).
std::vector<std::string> StartAtBoardScripts(const std::filesystem::path& game);

/// The sim month of tests/data/e2e/sim_planner_steps.txt in the program's
/// output: the plans, the meeting, the date with its amounts, the week ends
/// and the ending, the same in every run (the engine's random source is
/// seeded under the frame clock).
void ExpectSimPlannerMonth(const std::string& output);

/// The program's arguments that start the sample at chapter 3, whose four
/// lines lead to the walk on the hill's choice.
std::vector<std::string> StartAtHillWalk();
/// What every walk on the hill played from there shows: the crates fallen
/// to rest on the grass, the streamed box placed, the gem picked up, the
/// wolf's fall ending the walk as kill:boss, its ragdoll lying on the
/// slope, and the story going on.
void ExpectTheHillWalkWon(const std::string& log);
/// What a play of rpg_menu_steps.txt from tests/data/e2e/start/rpg_menu_shop.txt
/// leaves in the log: both scenes ended
/// as nested scenes, the potion refused for the hero at full health (the
/// story has no way to hurt him), two potions bought in one trade, and the
/// story's count, gold and trades.
void ExpectTheRpgMenuAndShopPlayed(const std::string& log);
/// What a play of rpg_battle_steps.txt from tests/data/e2e/start/rpg_battle.txt
/// leaves in the log: the troop met with
/// escape allowed, the battle won as a nested scene, and the story reading
/// "win" and the start gold with the troop's 15.
void ExpectTheRpgBattleWon(const std::string& log);
/// What a play of rpg_steps.txt leaves in the terminal: the RPG mode on
/// the town, the run ending on the talk with the elder at the cell before
/// him and his line said, the run ending on the chest opened and the story
/// counting the potion it held, the run ending at the locked gate, the
/// field's map after the transfer, the run ending on its first step there,
/// one battle in the grass whose win comes back at the road's end, the game
/// ended, the story's last line and the gold line.
void ExpectTheRpgEpisodePlayed(const std::string& terminal);
/// What a play of road_rpg_steps.txt (`rpg`) or road_tactics_steps.txt
/// leaves in the terminal: the story played from the title to chapter 2's
/// choice, the detour's choice, the episode begun from it and ended by its quickest
/// way out (the RPG town at the brook with no battle, the tactics battle
/// lost by the turn limit), and the story back on chapter 2's pages.
void ExpectTheDetourPlayed(const std::string& terminal, bool rpg);
/// What a play of tactics_steps.txt leaves in the terminal: battle b1
/// loaded, the slime beaten in turn 3 and the bat in turn 5, the run's
/// "clear" back in the story and its closing line with the turn.
void ExpectTheTacticsEpisodePlayed(const std::string& terminal);
/// What a play of rpg_save_steps.txt leaves in the terminal: each load
/// builds the field again where its save stood, the saved line comes back,
/// and the chest opened before the first save stays open.
void ExpectTheRpgSavesLoaded(const std::string& terminal);
/// The RPG field menu's save written and loaded back into the field
/// (rpg_field_save_steps.txt).
void ExpectTheRpgFieldSaveLoaded(const std::string& terminal);

/// What the sample played through both endings keeps and says: the event
/// picture of chapter 1 unlocked in the gallery, chapter 1's glossary word
/// and the ending's achievement as system flags in the system save of
/// `game`, and each of their notices exactly once in `log` (the run's
/// diagnostic log and terminal output together).
void ExpectStoryUnlocksKept(const std::filesystem::path& game, const std::string& log);

/// The design area of a capture (the window may letterbox it), scaled down
/// to the size of the golden images.
ImageBgra ScaleDesignArea(const ImageBgra& frame);
/// The whole frame, bars and all, at half its size (each side rounded down).
ImageBgra HalveFrame(const ImageBgra& frame);

/// A golden comparison of a picture with the tactics board's cursor, which
/// blinks with the battle's clock (a save keeps it from a run timed by the
/// wall clock): the box of the cursor's yellow pixels must be the golden's,
/// and everything outside it must match the golden strictly.
::testing::AssertionResult MatchesGoldenWithTacticsCursor(const ImageBgra& actual, const std::string& golden_dir,
                                                          const std::string& diff_dir, const std::string& name);

/// The capture `name`.png of `captures` (a test failure when it is missing).
ImageBgra LoadCapture(const std::filesystem::path& captures, const std::string& name);
/// Pixels of the top `rows` rows whose colour differs by more than
/// `channel` in some channel; -1 when the two sizes differ.
int CountUnlikePixels(const ImageBgra& a, const ImageBgra& b, int rows, int channel);
/// A box of pixels: columns [left, right), rows [top, bottom).
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
/// The same within the box (cut to the pictures).
int CountUnlikePixelsIn(const ImageBgra& a, const ImageBgra& b, PixelBox box, int channel);
/// A golden comparison with `box` left out (the golden's own pixels stand in
/// for the actual's there, also when the goldens are rewritten): everything
/// outside it must match the golden strictly.
::testing::AssertionResult MatchesGoldenOutside(const ImageBgra& actual, const std::string& golden_dir,
                                                const std::string& diff_dir, const std::string& name, PixelBox box);

/// The left channel of a float stereo file captured through SDL's disk
/// driver (TORVEX_AUDIO_CAPTURE_DIR).
std::vector<float> ReadCapture(const std::filesystem::path& file);
/// The captured files of one device kind ("player", "mixer", "speech"), in
/// the order the devices opened; `form` is the rate, channels and sample
/// format the name ends with ("-" takes any).
std::vector<std::filesystem::path> CapturesOf(const std::filesystem::path& dir, const std::string& kind,
                                              const std::string& form = "-48000-2-f32.raw");
/// The first sample louder than 1e-3; the size when there is none.
std::size_t FirstSound(const std::vector<float>& x);
/// The greatest magnitude of `count` samples from `from`.
float PeakOf(const std::vector<float>& x, std::size_t from, std::size_t count);

/// Compares every checkpoint of the steps file, captured in `captures`,
/// with its golden image (`golden_prefix` + its name); answers the number
/// of checkpoints.
int ExpectCheckpointsMatch(const std::string& steps_file, const std::filesystem::path& captures,
                           const std::string& diff_name, const std::string& golden_prefix = "",
                           GoldenTolerance tolerance = {});

/// The golden `golden_name` must reject altered copies of `frame` (a
/// design-size picture) under the tolerance, as below.
void ExpectGoldenRejectsAlteredCopies(const ImageBgra& frame, const std::string& golden_name,
                                      const std::filesystem::path& diffs, GoldenTolerance tolerance = {});

/// Every checkpoint's golden must reject altered copies under the same
/// tolerance: the captured frame moved right by one design pixel before it
/// is scaled down, and the golden with a block of the middle changed by
/// 10/255. Nothing to check while the goldens are being written.
void ExpectAlteredCopiesFail(const std::string& steps_file, const std::filesystem::path& captures,
                             const std::filesystem::path& diffs, const std::string& golden_prefix = "",
                             GoldenTolerance tolerance = {});

}  // namespace torvex::e2e
