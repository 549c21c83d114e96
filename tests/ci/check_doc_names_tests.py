#!/usr/bin/env python3
"""Tests of .ci/check_doc_names.py on a copy of the sources and documents it reads, changed here."""

import os
import shutil
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "check_doc_names.py")
ROOT = os.path.normpath(os.path.join(os.path.dirname(SCRIPT), ".."))
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_doc_names  # noqa: E402
from tree_case import TreeCase  # noqa: E402

FILES = [check_doc_names.LEXER, check_doc_names.PARSER, check_doc_names.BUILTINS, check_doc_names.STRINGS,
         check_doc_names.ARRAYS, check_doc_names.EVAL, check_doc_names.REGEXP, check_doc_names.CONFIG_QUERIES,
         check_doc_names.GAME_VARS_PAGES, check_doc_names.SHOOTER_WORLD, check_doc_names.PLATFORM_WORLD,
         check_doc_names.BACKLOG_VIEW, check_doc_names.LANGUAGE_DOC, check_doc_names.SETTINGS_DOC,
         check_doc_names.GAME2D_DOC, check_doc_names.TUTORIAL_DOC, check_doc_names.HOST, check_doc_names.MODE_STEPS,
         check_doc_names.RESUME, check_doc_names.KEY_CONFIG, check_doc_names.GESTURES, check_doc_names.FREE_OBJECTS,
         check_doc_names.RPG_FIELD, check_doc_names.RPG_SPOTS, check_doc_names.RPG_BATTLE,
         check_doc_names.TACTICS_STEP, check_doc_names.TACTICS_END, check_doc_names.TACTICS_MENU,
         check_doc_names.CLICK_WAIT, check_doc_names.GAME2D_COMMANDS, check_doc_names.GAME_STATE_METHODS,
         check_doc_names.GAME2D_CONTENT, check_doc_names.GAME2D_CONTENT_METHODS, check_doc_names.UPDATE_NAMES,
         check_doc_names.README_DOC, check_doc_names.OBJECTS_DOC, check_doc_names.UPDATES_DOC,
         check_doc_names.CONFIRM, check_doc_names.DIALOG_SETTINGS, check_doc_names.ACTIONS, check_doc_names.ABOUT,
         check_doc_names.MAIN_WINDOW, check_doc_names.INPUT_FRAMES, check_doc_names.SCREEN_DRAWING,
         check_doc_names.MENU_BAR_DRAWING, check_doc_names.DOCS_INDEX, check_doc_names.CURSOR_FILES,
         check_doc_names.SCRIPT_FILES, check_doc_names.SHMUP_METHODS, check_doc_names.COMMAND_MENU,
         check_doc_names.TACTICS_ACTIONS, check_doc_names.FRAME_COMPOSITION, check_doc_names.MOVIE_BINDING,
         check_doc_names.TESTING_DOC, check_doc_names.DIAGNOSTICS_DOC, check_doc_names.UI_PARTS,
         check_doc_names.TITLE_SCREEN, check_doc_names.SYSTEM_SCREEN_SETTINGS]
# The folders whose every source the check reads.
FOLDERS = [check_doc_names.API_DISPATCH_DIR, check_doc_names.SCENARIO_DIR, check_doc_names.UPDATE_DIR]


class DocNames(TreeCase):
    SCRIPT = SCRIPT

    def setUp(self):
        super().setUp()
        self.edited = set()
        self.copy_files()

    def copy_files(self):
        folders = [os.path.join(folder, name) for folder in FOLDERS for name in os.listdir(os.path.join(ROOT, folder))
                   if name.endswith(".cpp")]
        for rel in FILES + folders:
            os.makedirs(os.path.dirname(os.path.join(self.root, rel)), exist_ok=True)
            shutil.copyfile(os.path.join(ROOT, rel), os.path.join(self.root, rel))

    def restore(self):
        """The files edited since the copy, as the sources have them."""
        for rel in self.edited:
            shutil.copyfile(os.path.join(ROOT, rel), os.path.join(self.root, rel))
        self.edited.clear()

    def edit(self, rel, old, new):
        self.edited.add(rel)
        path = os.path.join(self.root, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn(old, text, rel)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new, 1))

    def expect_differences(self, cases):
        """Each edit (file, old text, new text) alone makes the check fail with a line holding the expected text."""
        for rel, old, new, expected in cases:
            with self.subTest(expected=expected):
                self.restore()
                self.edit(rel, old, new)
                lines = check_doc_names.differences(self.root)
                self.assertTrue(any(expected in line for line in lines), "\n".join(lines) or "no difference")
                result = self.run_script()
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stdout)

    def test_the_documents_name_what_the_sources_hold(self):
        self.assertEqual(check_doc_names.differences(self.root), [])
        result = self.run_script()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_built_in_added_or_removed_without_the_document_fails(self):
        cases = [
            # A global function, a text method, a Math method and a keyword the interpreter gains.
            (check_doc_names.BUILTINS, 'if (name == "parseInt") {', 'if (name == "parseBool") {\n  } else if (name == "parseInt") {',
             "the global functions do not list `parseBool`"),
            (check_doc_names.STRINGS, 'if (method == "toString") return MakeString(s);',
             'if (method == "at") return MakeString(s);\n  if (method == "toString") return MakeString(s);',
             "the text methods do not list `at`"),
            (check_doc_names.BUILTINS, '{"cbrt", ', '{"expm1", [](double v) { return v; }},\n        {"cbrt", ',
             "the Math methods do not list `expm1`"),
            (check_doc_names.LEXER, '"null",\n', '"null", "yield",\n', "the keywords do not list `yield`"),
            (check_doc_names.LEXER, '"^="}', '"^=", "&&="}', "the operators do not list `&&=`"),
            # An array method and a JSON method it loses.
            (check_doc_names.ARRAYS, 'method == "concat"', 'method == "concatenate"',
             "the array methods list `concat`, which the sources do not hold"),
            (check_doc_names.BUILTINS, 'if (method == "parse") {', 'if (method == "read") {',
             "the JSON methods list `parse`, which the sources do not hold"),
            (check_doc_names.REGEXP, "flags.find('m')", "flags.find('s')", "the regular-expression flags do not list `s`"),
            # A settings key, a variable of the tool, an end word and a backlog picture.
            (check_doc_names.CONFIG_QUERIES, '"hintMode",', '"hintMode", "fontSize",',
             "the ConfigState keys do not list `fontSize`"),
            (check_doc_names.GAME_VARS_PAGES, '{"config.vol.movie",', '{"config.vol.ambient", 0, 2447, 2457, 2437, 0, 10, 1, u"x"},\n    {"config.vol.movie",',
             "the config variables do not list `config.vol.ambient`"),
            (check_doc_names.SHOOTER_WORLD, 'name == "dead" ||', 'name == "dead" || name == "escape" ||',
             "the shoot-'em-up end words do not list `escape`"),
            (check_doc_names.PLATFORM_WORLD, '"door:", "exit:"}', '"door:"}',
             "the platform end words list `exit:`, which the sources do not hold"),
            # A word of every run, of the keys, the gestures and the free mode's objects, and of the RPG field
            # (its word list, a blocking event, a timer's word) and the tactics battle (a rule event, the menu).
            (check_doc_names.HOST, 'result = "devicelost";', 'result = "lost";',
             "the words of every run do not list `lost`"),
            (check_doc_names.KEY_CONFIG, '"pause", "menu"}', '"pause", "menu", "map"}',
             "the keys' words do not list `key:map`"),
            (check_doc_names.GESTURES, 'return "longpress";', 'return "hold";',
             "the gesture words do not list `hold`"),
            (check_doc_names.FREE_OBJECTS, '"flash:" + o.name', '"blink:" + o.name',
             "the free-mode object words do not list `blink:`"),
            (check_doc_names.RPG_FIELD, '"door:", "exit:"}', '"door:", "exit:", "chest:"}',
             "the RPG field end words do not list `chest:`"),
            (check_doc_names.RPG_SPOTS, 'FireEvent("locked:" + spot.name, at, spot.objectIndex, false);',
             'FireEvent("locked:" + spot.name, at, spot.objectIndex, true);',
             "the RPG field end words do not list `locked:`"),
            (check_doc_names.RPG_SPOTS, 'word = "timer:" + timer.name;', 'word = "alarm:" + timer.name;',
             "the RPG field end words do not list `alarm:`"),
            (check_doc_names.TACTICS_END, '*word = "event:" + event.name;', '*word = "rule:" + event.name;',
             "the tactics end words do not list `rule:`"),
            (check_doc_names.TACTICS_MENU, 'Finish("menu:" + key);', 'Finish("command:" + key);',
             "the tactics end words do not list `command:`"),
            (check_doc_names.BACKLOG_VIEW, '{"rowSep", "backlog_rowsep", false},',
             '{"rowSep", "backlog_rowsep", true},', "the backlog pictures do not list `backlog_rowsep_normal`"),
            # A document that lists a name the sources lack.
            (check_doc_names.LANGUAGE_DOC, "| `padEnd(n, fill", "| `padCenter(n)` | |\n| `padEnd(n, fill",
             "the text methods list `padCenter`, which the sources do not hold"),
            # The button S asks for and Ctrl's setting, which the passages of the keys must name.
            (check_doc_names.CLICK_WAIT, 'IsMessageWindowButtonEnabled("skip")', 'IsMessageWindowButtonEnabled("fast")',
             "README.md: where the keys are listed, the skip key's names leave out `fast`"),
            (check_doc_names.CLICK_WAIT, "UserConfig::Instance().ctrlSkipMode", "UserConfig::Instance().skipUnread",
             "docs/making-a-game.md: where the keys are listed, the skip key's names leave out `skipUnread`"),
            # A call that crosses between the stores: a scenario command that sets the system script's variables,
            # a method of the game variables.
            (check_doc_names.SCENARIO_DIR + "/commands_modes.cpp", '{"sysvar", &SysVarCommand}',
             '{"setsysvar", &SysVarCommand}', "the variable crossings do not list `setsysvar`"),
            (check_doc_names.GAME_STATE_METHODS, '{"has", &GameStateHasMethod}', '{"exists", &GameStateHasMethod}',
             "the variable crossings list `has`, which the sources do not hold"),
            # A Game2D method whose argument is a table's name, and a line of the update log.
            (check_doc_names.GAME2D_CONTENT_METHODS, '{"loadTimeline", &Game2DLoadTimelineMethod}',
             '{"loadWaves", &Game2DLoadTimelineMethod}', "the Game2D methods that take a table do not list `loadWaves`"),
            (check_doc_names.UPDATE_NAMES, 'kUpdaterProgramName = "Brannock"', 'kUpdaterProgramName = "Brannock.bin"',
             "`Brannock が無いので知らせません` is no line the game writes to its update log"),
        ]
        self.expect_differences(cases)

    def test_the_window_parts_an_author_reads_follow_the_sources(self):
        cases = [
            # A kind's type until a game sets one, a kind and a type's name the engine gains, an alias it changes.
            (check_doc_names.DIALOG_SETTINGS, "int title_exit_type = 1;", "int title_exit_type = 3;",
             "docs/settings.md: the question kind `titleExit` has the type 1, where the sources give 3"),
            (check_doc_names.CONFIRM, '    {"qsave", ', '    {"rewind", "巻き戻し", "戻りますか?", ""},\n    {"qsave", ',
             "the question kinds do not list `rewind`"),
            (check_doc_names.CONFIRM, '*prompt = "処理を続行しますか?";', '*prompt = "続けますか?";',
             "any other kind's prompt is `続けますか?` in the sources"),
            (check_doc_names.CONFIRM, '{"image", "img", "picture"}', '{"image", "img", "picture", "pic"}',
             "the question type `3` is named image, img, picture, where the sources name it image, img, picture, pic"),
            (check_doc_names.CONFIRM, 'if (kind == "backlogJump") return "sceneJump";',
             'if (kind == "backlogJump") return "sceneBack";',
             "`backlogJump` has the type as `sceneJump`, where the sources give as `sceneBack`"),
            # The save screen's example: its question left at the kind's type 0, given the exit dialog's type, its
            # answer not read.
            (check_doc_names.TUTORIAL_DOC, 'Confirm.setType("overwrite", 1);\n', "",
             'Confirm.showSlot("overwrite", …) does not ask the kind\'s question: its type is 0, its own until set'),
            (check_doc_names.TUTORIAL_DOC, 'Confirm.setType("overwrite", 1);',
             'Confirm.setType("overwrite", "dialog");',
             'Confirm.showSlot("overwrite", …) does not ask the kind\'s question: its type is 2'),
            (check_doc_names.TUTORIAL_DOC, 'write = System.getVarInt("confirm.result") == 1;', "write = true;",
             "the example does not read its answer, confirm.result"),
            # The scripts the message window's buttons run, the about window's files, the engine's own menus.
            (check_doc_names.ACTIONS, '"system/SaveMenu" : "system/LoadMenu"',
             '"system/SaveMenu" : "system/LoadScreen"',
             "the button `load` runs system/LoadMenu, where the sources run system/LoadScreen"),
            (check_doc_names.ABOUT, 'BesideExecutable("docs/about.md")', 'BesideExecutable("docs/about.txt")',
             "the about window's part leaves out `docs/about.txt`"),
            (check_doc_names.ABOUT, 'ReadJsonStringField(json, "commitHash")', 'ReadJsonStringField(json, "commit")',
             "the about window's part leaves out `commit`"),
            (check_doc_names.MAIN_WINDOW, 'exit_item.text = "終了(&X)";', 'exit_item.text = "やめる(&X)";',
             "the menu bar's part leaves out the engine's own やめる"),
            (check_doc_names.README_DOC, "a game's own menus replace those two", "a game's own menus join those two",
             "README.md: the menu bar's line does not say that a game's menus replace the engine's"),
            # The tutorial's start, and its settings screen once a title button's code may keep a screen open.
            (check_doc_names.DOCS_INDEX, "a small game built step by step from a copy of the finished\n  one",
             "from an empty folder to a small game", "docs/README.md: the tutorial is said to go from an empty folder"),
            (check_doc_names.ACTIONS, "const bool ok = ExecuteScript(code, result);",
             "const bool ok = ExecuteString(code, result);",
             "the settings screen could keep itself open with Screen.setKeepOpen"),
            # The reference's notes of a call that acts otherwise than its name says.
            (check_doc_names.OBJECTS_DOC, "a loop with a wait must not call it", "a loop with a wait may call it",
             "docs/script-objects.md: Input's update does not say must not"),
            (check_doc_names.OBJECTS_DOC, "addButton's last), and without one with its normal picture",
             "addButton's last)", "Screen's setButtonEnabled does not say without one"),
            (check_doc_names.OBJECTS_DOC, "or .ani (its first frame only", "(its first frame only",
             "Window's setHoverCursor does not say .ani"),
            (check_doc_names.OBJECTS_DOC, "in script/game2d/, else in script/particle/", "in game2d/, else in particle/",
             "Game2D's setWeather does not say script/particle/"),
            (check_doc_names.OBJECTS_DOC, "so its shot never fires", "so its shot waits",
             "Game2D's defineEnemy does not say never fires"),
            (check_doc_names.OBJECTS_DOC, "(chara_clear or chara_hide,", "(chara_hide,",
             "Game2D's attach does not say chara_clear"),
            # What the choice window's tag is, the modes that draw a background, the backlog sizes ignored and the
            # fades the easing curves leave alone.
            (check_doc_names.OBJECTS_DOC, "it shows the items alone (no prompt;", "it shows the items and the prompt (",
             "Game2D's choose does not say no prompt"),
            (check_doc_names.OBJECTS_DOC, "the game state value named by the tag gets", "the variable gets",
             "Game2D's choose does not say game state value named by the tag"),
            (check_doc_names.OBJECTS_DOC, "the RPG and tactics modes store it and draw nothing", "the RPG draws it",
             "Game2D's setBackground does not say rpg and tactics modes store it and draw nothing"),
            (check_doc_names.OBJECTS_DOC, "; a size of 0 or less is ignored (that size stays as it was)", "",
             "Backlog's setFontSize does not say 0 or less is ignored"),
            (check_doc_names.OBJECTS_DOC, "a screen's own crossfade (a settings screen opened from the title) keeps "
             "its curve; System", "System", "Title's setFadeEasing does not say a screen's own crossfade"),
            (check_doc_names.OBJECTS_DOC, "Title.setFadeEasing sets; a screen's own crossfade", "Title.setFadeEasing "
             "sets; a screen's crossfade", "System's setFadeEasing does not say a screen's own crossfade"),
            # The passages of what an author may take for granted: one name a declaration, the story over a 2D
            # run, the tactics menu's 道具.
            (check_doc_names.LANGUAGE_DOC, "- A declaration names one variable:", "- A declaration names variables:",
             "docs/script-language.md: Statements does not say one variable"),
            (check_doc_names.TUTORIAL_DOC, "`cleareventcg`, and `bg", "and `bg",
             "docs/making-a-game.md: 7. A 2D stage does not say cleareventcg"),
            (check_doc_names.TUTORIAL_DOC, "an item usable only on the field (`use_in` `field`) counts too",
             "an item usable only in battle counts", "9. A tactics battle does not say usable only on the field"),
            # The reasons of the tactics lists: a restoring item greyed while nobody it reaches is hurt.
            (check_doc_names.TUTORIAL_DOC, "so a herb with the hero\nalone at full HP is greyed so", "so a herb is greyed",
             "9. A tactics battle does not say herb with the hero alone at full hp"),
            # A synchronous movie start's 5 s.
            (check_doc_names.TESTING_DOC, "takes (at most 5 s of real time:", "takes (as long as it takes:",
             "End-to-end runs does not say lasts as long as the movie library takes (at most 5 s"),
            # The box a free-mode tap touches.
            (check_doc_names.GAME2D_DOC, "and a blinking object is touched in its hidden phase too", "",
             "What ends every run does not say touched in its hidden phase too"),
            (check_doc_names.GAME2D_DOC, "its rotation is not counted", "it turns with it",
             "What ends every run does not say its rotation is not counted"),
        ]
        self.expect_differences(cases)

    def test_a_table_of_examples_names_nothing(self):
        # Its expressions are no methods, whatever they call.
        self.edit(check_doc_names.LANGUAGE_DOC, "| `toString()` | the text itself |\n",
                  "| `toString()` | the text itself |\n\n| Written | Gives |\n|---|---|\n| `'a'.padCenter(3)` | undefined |\n")
        self.assertEqual(check_doc_names.differences(self.root), [])

    def test_a_source_of_another_shape_is_an_error_not_a_pass(self):
        cases = [
            (check_doc_names.LEXER, "kKeywords[] = {", "kWords[] = {", "no table kKeywords"),
            (check_doc_names.KEY_CONFIG, "kActionWords[kGame2DActionCount] = {", "kWords[kGame2DActionCount] = {",
             "no table kActionWords"),
            (check_doc_names.TACTICS_MENU, 'Finish("menu:" + key);', 'Finish(MenuWord(key));', "the menu's words"),
            (check_doc_names.RPG_SPOTS, 'const std::string word = "timer:" + timer.name;',
             'const std::string word = TimerWord(timer.name);', "the blocking event word has no word"),
            (check_doc_names.CLICK_WAIT, "if (IsKeyPress(e, kVkS)) {", "if (IsSkipKey(e)) {",
             "no branch on IsKeyPress(e, kVkS)"),
            (check_doc_names.INPUT_FRAMES, "  input.Update();\n  PublishGamepadFocus();", "  PublishGamepadFocus();",
             "the code behind the note of update"),
            (check_doc_names.UI_PARTS, '"choose:" + s.current.tag', '"choice:" + s.current.tag',
             "the code behind the note of choose"),
            (check_doc_names.FREE_OBJECTS, "if (o.removed || !o.visible || !o.hit) continue;",
             "if (o.removed || !o.visible || !o.hit || o.InHiddenBlink()) continue;",
             "the code behind the passage of ## What ends every run"),
            (check_doc_names.COMMAND_MENU, "if (item != nullptr && !item->key) out.push_back(stack.id);",
             "if (item != nullptr && !item->key && item->use_in != rpg::RpgUseIn::Field) out.push_back(stack.id);",
             "the code behind the passage of ## 9. A tactics battle"),
            (check_doc_names.CONFIRM, "    case 1:\n      return AskWithMessageBox(kind, key, caption, prompt);\n", "",
             "the type names and the types' cases differ"),
        ]
        for rel, old, new, expected in cases:
            with self.subTest(expected=expected):
                self.restore()
                self.edit(rel, old, new)
                result = self.run_script()
                self.assertEqual(result.returncode, 1)
                self.assertIn(expected, result.stderr)


if __name__ == "__main__":
    unittest.main()
