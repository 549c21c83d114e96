#!/usr/bin/env python3
"""Tests of .ci/list_script_api.py on small source trees written here."""

import contextlib
import io
import os
import subprocess
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "list_script_api.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import list_script_api  # noqa: E402
import list_stand_ins  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

# The dispatcher's chain with handlers of each kind the engine has (a method
# table, a loop over one, a binder branching on the object's name and a hook
# set at start-up, an if-chain on the method), a module's object and command
# rows, the 2D family and its registered genres, and scenario command tables.
BASE = {
    "runtime/api/dispatch/api_frame.cpp": """
        constexpr ApiChainEntry kChain[] = {
            {"Input", &InputApiObject},
            {"Background", &BackgroundApiObject},
            {"Bg", &BackgroundApiObject},
            {"Mask", &LayerApiObject},
            {"Cutin", &LayerApiObject},
            {"VersionDialog", &VersionDialogApiObject},
        };
    """,
    "runtime/api/dispatch/api_stand_in_answer.cpp": """
        constexpr OwnerTable kOwners[] = { &InputApiStandIns };
    """,
    "runtime/input/input_api_stand_ins.cpp": """
        constexpr ApiStandInMethod kInputMethods[] = {{"getTilt", " -> 0"}, {"update", " -> ok"}};
        constexpr ApiStandInObject kObjects[] = {{"Input", "Input", kInputMethods}};
        std::span<const ApiStandInObject> InputApiStandIns() { return kObjects; }
    """,
    "runtime/api/dispatch/api_input.cpp": """
        namespace {
        bool Update(ApiCall& c) { return c.Ok("update"); }
        bool HitTest(ApiCall& c) { return c.Ok("hit"); }
        constexpr ApiMethod kInputMethods[] = {
            {"update", &Update},
            {"hitTest", &HitTest},
        };
        // {"commented", &Update} is no row.
        constexpr ApiMethod kOrphanMethods[] = {{"neverReached", &Update}};
        }  // namespace
        bool InputApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kInputMethods, c); }
    """,
    "runtime/api/dispatch/api_background.cpp": """
        bool Show(ApiCall& c) { return c.Ok("show"); }
        constexpr ApiMethod kBackgroundMethods[] = {{"show", &Show}, {"hide", &Show}};
        bool BackgroundApiObject(ApiCall& c) {
          for (const ApiMethod& row : kBackgroundMethods) {
            if (row.name == c.call.method) return row.fn(c);
          }
          return c.UnknownMethod();
        }
        bool LayerApiObject(ApiCall& c) { return AnswerThroughBinder(c, &CallLayerScriptObject); }
        bool VersionDialogApiObject(ApiCall& c) { return RunVersionDialogCommand(c.call.method); }
    """,
    "runtime/effects/layers.cpp": """
        namespace {
        void MaskImage(const BuiltinArgs& a, BuiltinValue* r) {}
        constexpr BuiltinMethod kMaskMethods[] = {
            {"image", &MaskImage},
            {"clear", [](const BuiltinArgs&, BuiltinValue* r) { *r = BuiltinValue::Number(0); }},
        };
        LayerScriptCall g_extension_call = nullptr;
        }  // namespace
        bool CallLayerScriptObject(std::string_view object, std::string_view method, const BuiltinArgs& args,
                                   BuiltinValue* result) {
          if (object == "Mask") return RunBuiltinMethods(kMaskMethods, method, args, result);
          if (g_extension_call != nullptr) return g_extension_call(object, method, args, result);
          return false;
        }
        void SetLayerScriptExtension(LayerScriptCall call) { g_extension_call = call; }
    """,
    "runtime/effects/cutin.cpp": """
        namespace {
        void CutinShow(const BuiltinArgs& a, BuiltinValue* r) {}
        constexpr BuiltinMethod kCutinMethods[] = {{"show", &CutinShow}};
        }  // namespace
        bool CutinObjects::Call(std::string_view object, std::string_view method, const BuiltinArgs& args,
                                BuiltinValue* result) {
          if (object == "Cutin") {
            if (method == "get") return CutinGet(args, result);
            return RunBuiltinMethods(kCutinMethods, method, args, result);
          }
          return false;
        }
    """,
    "runtime/app/main_hooks.cpp": """
        void InstallHooks() { SetLayerScriptExtension(&CutinObjects::Call); }
    """,
    "runtime/dialogs/version.cpp": """
        bool RunVersionDialogCommand(const std::string& method) {
          if (method == "reset") {
            Reset();
          } else if (method == "show") {
            Show();
          }
          return true;
        }
    """,
    # A module elsewhere: its object and command rows, found by their shape.
    "runtime/scene3d/scene3d_module.cpp": """
        namespace {
        bool Begin(ApiCall& c) { return c.Ok("begin"); }
        bool BeginCommand(CommandContext& ctx) { return ctx.Reply(true, "ok"); }
        constexpr ApiMethod kScene3DRows[] = {{"begin", &Begin}};
        constexpr ModuleObject kObjects[] = {{"Scene3D", kScene3DRows, kNoQueries}};
        constexpr ScenarioCommandEntry kScene3DCommands[] = {{"scene3d_begin", &BeginCommand}};
        }  // namespace
    """,
    "runtime/game2d/game2d.cpp": """
        bool Game2DScenarioCommand(ModuleCommand& command) { return command.Reply(false, "none"); }
        constexpr ModuleCommandRow kGame2DCommands[] = {{"g2d_run", &Game2DScenarioCommand},
                                                        {"g2d_end", &Game2DScenarioCommand}};
        bool IsGame2DFamilyObject(std::string_view object) {
          static constexpr std::string_view kFamily[] = {"Game2D", "Idle"};
          return InTable(kFamily, object);
        }
    """,
    # The 2D family's handlers meet each kind of mode guard the engine has.
    "runtime/game2d/host/game2d_rows.cpp": """
        bool Begin(const std::string& fullName, const Args& args, Value& out) {
          if (Game2DActiveIn(kGame2DRpg)) return Game2DScriptBinding::ForwardToRpg("begin", fullName, args, out);
          return out.SetBool(true);
        }
        bool Run(const std::string& fullName, const Args& args, Value& out) {
          if (ShmupPlatformMode()) return out.SetBool(PlatformWorld().Run());
          return out.SetBool(ShmupWorld().Run());
        }
        bool Stop(const std::string& fullName, const Args& args, Value& out) {
          bool answer = false;
          if (PlatAnsweredElsewhere("stop", PlatShared::kRpg, false, fullName, args, out, &answer)) return answer;
          return out.SetBool(true);
        }
        bool KeyDown(const std::string& fullName, const Args& args, Value& out) {
          if (ShmupOnlyGuard(fullName, out)) return true;
          return out.SetBool(true);
        }
        bool ShmupOnlyGuard(const std::string& fullName, Value& out) {
          if (!ShmupPlatformMode()) return false;
          Game2DScriptBinding::ModeGuard(fullName, false, out, false);
          return true;
        }
        Store* StoreOrGuard(const std::string& fullName, Value& out) {
          if (FreeMode()) return &Objects();
          Game2DScriptBinding::FreeModeGuard(fullName, out, false);
          return nullptr;
        }
        bool Grid(const std::string& fullName, const Args& args, Value& out) {
          if (StoreOrGuard(fullName, out) == nullptr) return true;
          return out.SetBool(true);
        }
        constexpr std::string_view kCoreNames[] = {"run", "stop"};
        constexpr Game2DMethodRow kKeyRows[] = {{"keyDown", &KeyDown}};
        constexpr BoardMethodRow kBoardRows[] = {{"Game2D", "grid", &Grid}};
        std::span<const Game2DMethodRow> Game2DKeyRows() { return kKeyRows; }
        std::span<const Game2DMethodRow> Game2DRunRows() {
          static constexpr Game2DMethodRow kRows[] = {{"run", &Run}, {"stop", &Stop}};
          return kRows;
        }
        Handler BuiltCoreHandler(std::string_view method) {
          for (const std::span<const Game2DMethodRow> rows : {Game2DRunRows(), Game2DKeyRows()}) {
            for (const Game2DMethodRow& row : rows) if (row.method == method) return row.handler;
          }
          return nullptr;
        }
        void AddRows(Registry& registry) {
          registry.Insert("Game2D.begin", &Begin);
          for (std::size_t i = 0; i < std::size(kCoreNames); ++i)
            registry.Insert("Game2D." + std::string(kCoreNames[i]), BuiltCoreHandler(kCoreNames[i]));
          for (const Game2DMethodRow& row : kKeyRows) registry.Insert("Game2D." + std::string(row.method), row.handler);
          for (const BoardMethodRow& row : kBoardRows) registry.Insert(std::string(row.object) + "." + row.method, row.handler);
        }
    """,
    "runtime/plugins/genre_method_names.cpp": """
        constexpr std::array<const char*, 1> kGenreObjectNames = {"Idle"};
        constexpr std::array<const char*, 1> kGenreMethodText = {
            "begin tap "
            "end",
        };
    """,
    "runtime/scenario/commands_display.cpp": """
        bool Bg(CommandContext& ctx) { return true; }
        bool Shake(CommandContext& ctx) { return true; }
        constexpr std::array<ScenarioCommandEntry, 2> kDisplayCommands = {{
            {"bg", &Bg},
            {"shake", &Shake},
        }};
        std::span<const ScenarioCommandEntry> DisplayCommands() { return kDisplayCommands; }
    """,
    "runtime/scenario/commands_window.cpp": """
        bool WindowShake(CommandContext& ctx) { return true; }
        constexpr std::array<ScenarioCommandEntry, 1> kWindowCommands = {{{"shake", &WindowShake}}};
        std::span<const ScenarioCommandEntry> WindowCommands() { return kWindowCommands; }
        constexpr std::array<ObjectCommandEntry, 1> kMovieObjectCommands = {{{"Movie", "play", &WindowShake}}};
        std::span<const ObjectCommandEntry> MovieObjectCommands() { return kMovieObjectCommands; }
        // Words that take the rest of the line: no command family.
        constexpr std::array<std::string_view, 1> kTextArgumentCommands = {"showtext"};
        bool TakesText(std::string_view w) { return InTable(kTextArgumentCommands, w); }
    """,
}





def described_family():
    """BASE with a line for every 2D family method: the rows' own lines and the keyed table of a list of names."""
    files = dict(BASE)
    rows = files["runtime/game2d/host/game2d_rows.cpp"]
    for old, new in [
        ('constexpr std::string_view kCoreNames[] = {"run", "stop"};',
         '// Game2D.run: args: frames: int = 1; answer: true;\n'
         '//   does: runs the frames\n'
         '// Game2D.stop: args: none; answer: true; does: stops\n'
         'constexpr std::string_view kCoreNames[] = {"run", "stop"};'),
        ('{{"keyDown", &KeyDown}};', '{\n// args: key: text; answer: true or false; does: tests the key\n'
         '{"keyDown", &KeyDown},\n};'),
        ('{{"Game2D", "grid", &Grid}};', '{\n// args: none; answer: the grid; does: names the grid\n'
         '{"Game2D", "grid", &Grid},\n};'),
        ('  registry.Insert("Game2D.begin"', '  // args: none; answer: true; does: starts\n'
         '  registry.Insert("Game2D.begin"'),
    ]:
        assert old in rows, old
        rows = rows.replace(old, new)
    files["runtime/game2d/host/game2d_rows.cpp"] = rows
    files["runtime/plugins/genre_method_names.cpp"] = (
        "// Idle.begin: args: none; answer: true; does: starts idling\n"
        "// Idle.tap: args: none; answer: the taps; does: taps once\n"
        "// Idle.end: args: none; answer: true; does: stops idling\n"
        + files["runtime/plugins/genre_method_names.cpp"])
    return files


DESCRIBED = ("DESCRIBED_OBJECTS", "DESCRIBED_FAMILIES", "DESCRIBED_VALUES")
# The script run on a small tree, with none of the engine's objects and
# families described.
RUN_UNDESCRIBED = ("import sys; sys.path.insert(0, %r); import list_script_api as l; "
                   "l.DESCRIBED_OBJECTS = l.DESCRIBED_FAMILIES = l.DESCRIBED_VALUES = frozenset(); "
                   "sys.exit(l.main(sys.argv[1:]))" % os.path.dirname(SCRIPT))


class ListScriptApi(TreeCase):
    SCRIPT = SCRIPT

    def setUp(self):
        super().setUp()
        saved = {name: getattr(list_script_api, name) for name in DESCRIBED}
        self.addCleanup(lambda: [setattr(list_script_api, n, v) for n, v in saved.items()])
        for name in DESCRIBED:
            setattr(list_script_api, name, frozenset())

    def run_script(self, *args):
        return subprocess.run([sys.executable, "-c", RUN_UNDESCRIBED, "--root", self.root] + list(args),
                              capture_output=True, text=True, timeout=120)

    def render(self, files=BASE):
        write_tree(self.root, files)
        return list_script_api.render(list_stand_ins.Sources(self.root))


    def test_lists_every_object_and_command(self):
        documents = self.render()
        # Compared with line breaks as spaces: the lists wrap at a fixed width.
        objects = " ".join(documents[list_script_api.OBJECTS_DOCUMENT].split())
        for expected in [
            "- `Input` (2): `update`, `hitTest`; stand-ins (1): `getTilt`",  # a stand-in shadowed by a row is not
            "- `Background` (2): `show`, `hide`",
            "- `Bg`: as `Background`",
            "- `Mask` (2): `image`, `clear`",  # the binder's branch for Mask only, a lambda row among them
            "- `Cutin` (2): `show`, `get`",  # through the hook start-up sets
            "- `VersionDialog` (2): `reset`, `show`",
            "- `Scene3D` (1): `begin`",  # a module's row, in no fixed file
            # the registry's Insert calls: a literal name, a name table by index, rows a range-for walks,
            # and rows that pair the object with the method
            "- `Game2D` (5): `begin`, `run`, `stop`, `keyDown`, `grid`",
            "- `Idle` (3): `begin`, `tap`, `end`",
            "9 objects and 21 methods",
        ]:
            self.assertIn(expected, objects)
        self.assertNotIn("neverReached", objects)
        self.assertNotIn("commented", objects)

        commands = " ".join(documents[list_script_api.COMMANDS_DOCUMENT].split())
        for expected in [
            "- Display (2): `bg`, `shake`",
            "- Game2D (2): `g2d_end`, `g2d_run`",
            "- Scene3D (1): `scene3d_begin`",
            "- Window (1): `shake`",
            "- Movie (1): `Movie.play`",
            "- `shake`: Display, Window",
            "5 names in 4 families, and 1 object call",
        ]:
            self.assertIn(expected, commands)
        self.assertNotIn("showtext", commands)

    def test_check_fails_when_a_table_gains_a_row(self):
        write_tree(self.root, BASE)
        self.assertEqual(self.run_script("--write").returncode, 0)
        self.assertEqual(self.run_script("--check").returncode, 0)
        changes = [
            ("runtime/api/dispatch/api_input.cpp", '{"hitTest", &HitTest},', '{"hitTest", &HitTest}, {"tap", &Update},',
             "`tap`"),
            ("runtime/scene3d/scene3d_module.cpp", '{{"begin", &Begin}}', '{{"begin", &Begin}, {"end", &Begin}}',
             "`end`"),
            ("runtime/scenario/commands_display.cpp", '{"shake", &Shake},', '{"shake", &Shake}, {"fade", &Bg},',
             "`fade`"),
            ("runtime/scene3d/scene3d_module.cpp", '{{"scene3d_begin", &BeginCommand}}',
             '{{"scene3d_begin", &BeginCommand}, {"scene3d_end", &BeginCommand}}', "`scene3d_end`"),
        ]
        for rel, old, new, shown in changes:
            with self.subTest(rel=rel, new=new):
                files = dict(BASE)
                self.assertIn(old, files[rel])
                files[rel] = files[rel].replace(old, new)
                write_tree(self.root, files)
                stale = self.run_script("--check")
                self.assertEqual(stale.returncode, 1)
                self.assertIn(shown, stale.stdout)
                self.assertIn("out of date", stale.stderr)
                write_tree(self.root, BASE)
        self.assertEqual(self.run_script("--check").returncode, 0)

    def test_described_rows_carry_their_line(self):
        files = dict(BASE)
        files["runtime/api/dispatch/api_background.cpp"] = files["runtime/api/dispatch/api_background.cpp"].replace(
            '{{"show", &Show}, {"hide", &Show}};', """{
            // args: path: text, fadeMs: int = 0; answer: "Background.show ok"; does: shows the picture
            {"show", &Show},
            // args: none; answer: "Background.hide ok";
            // does: hides the background | fades it
            {"hide", &Show},
        };""")
        files["runtime/dialogs/version.cpp"] = files["runtime/dialogs/version.cpp"].replace(
            '} else if (method == "show") {',
            '// args: none; answer: true; does: opens the dialog\n          } else if (method == "show") {')
        files["runtime/scenario/commands_display.cpp"] = files["runtime/scenario/commands_display.cpp"].replace(
            '{"bg", &Bg},', '// args: file: text; answer: none; does: sets the background\n            {"bg", &Bg},')
        list_script_api.DESCRIBED_OBJECTS = frozenset({"Background"})
        list_script_api.DESCRIBED_FAMILIES = frozenset({"Display"})

        # A command family without every line fails; an object outside the set is listed by name.
        with self.assertRaises(list_script_api.Undescribed) as failed:
            self.render(files)
        self.assertEqual(["Display shake: no line above its row (\"// args: ...; answer: ...; does: ...\")"],
                         failed.exception.args[0])
        list_script_api.DESCRIBED_FAMILIES = frozenset()
        documents = self.render(files)
        objects = documents[list_script_api.OBJECTS_DOCUMENT]
        self.assertIn("## `Background`", objects)
        self.assertIn('| `show` | path: text, fadeMs: int = 0 | `"Background.show ok"` | no | shows the picture |', objects)
        self.assertIn('| `hide` | none | `"Background.hide ok"` | no | hides the background \\| fades it |', objects)
        self.assertIn("## `Bg`\n\nAs `Background`.", objects)  # a shared handler's object with it
        self.assertIn("- `VersionDialog` (2): `reset`, `show`", objects)

        # A described row without its line, a line above no row and a line out of shape.
        for rel, old, new, error, shown in [
            ("runtime/api/dispatch/api_background.cpp", '// args: none; answer: "Background.hide ok";\n', "",
             list_script_api.Undescribed, "Background hide: no line above its row"),
            ("runtime/api/dispatch/api_input.cpp", "        bool HitTest(",
             "        // args: none; answer: none; does: nothing\n        bool HitTest(",
             list_script_api.Undescribed, "api_input.cpp:4: a line above no method, value or command row"),
            ("runtime/api/dispatch/api_background.cpp", '; does: shows the picture', ' shows the picture',
             list_stand_ins.ParseError, "is not \"args: ...; answer: ...; does: ...\""),
        ]:
            with self.subTest(shown=shown):
                changed = dict(files)
                self.assertIn(old, changed[rel])
                changed[rel] = changed[rel].replace(old, new)
                with self.assertRaises(error) as failed:
                    self.render(changed)
                self.assertIn(shown, str(failed.exception))

    def test_rows_say_whether_a_script_reads_the_answer(self):
        # A method with a value of its name is read as that value (linked to the object's values under the
        # values' own heading, after the object's heading of the same name); one without says no and names what
        # tells the result (its line's learn: part, else the object's values); an object without values says a
        # plain no; a binder's methods and the 2D family's give their answer as it is.
        files = dict(BASE)
        files["runtime/api/dispatch/api_background.cpp"] = files["runtime/api/dispatch/api_background.cpp"].replace(
            '{{"show", &Show}, {"hide", &Show}};', """{
            // args: path: text; answer: "1" or "0"; does: shows the picture
            {"show", &Show},
            // args: none; answer: "1" or "0"; does: hides the background; learn: `Background.shown()` is false
            {"hide", &Show},
        };""")
        files["runtime/api/dispatch/api_input.cpp"] = files["runtime/api/dispatch/api_input.cpp"].replace(
            '{"update", &Update},', '// args: none; answer: "ok"; does: reads the keys\n            {"update", &Update},'
        ).replace('{"hitTest", &HitTest},', '// args: none; answer: "1"; does: hits\n            {"hitTest", &HitTest},')
        files["runtime/effects/layers.cpp"] = files["runtime/effects/layers.cpp"].replace(
            '{"image", &MaskImage},', '// args: none; answer: 1; does: sets it\n            {"image", &MaskImage},'
        ).replace('{"clear", [', '// args: none; answer: 0; does: clears it\n            {"clear", [')
        files["runtime/script/engine_queries_background.cpp"] = """
            constexpr QueryEntry kBackgroundQueries[] = {
                // args: path: text; answer: true or false; does: shows the picture
                {"Background", "show", Show, kAtLeast, 1},
                // args: none; answer: true or false; does: whether the background is shown
                {"Background", "shown", Shown},
            };
        """
        list_script_api.DESCRIBED_OBJECTS = frozenset({"Background", "Input", "Mask"})
        list_script_api.DESCRIBED_VALUES = frozenset({"Background"})
        objects = self.render(files)[list_script_api.OBJECTS_DOCUMENT]
        self.assertIn("| Method | Arguments | Answer | Read by a script | What it does |", objects)
        for row in [
            '| `show` | path: text | `"1"` or `"0"` | yes, as [its value](#background-1) | shows the picture |',
            '| `hide` | none | `"1"` or `"0"` | no: `Background.shown()` is false ([values](#background-1)) '
            '| hides the background |',
            '| `update` | none | `"ok"` | no | reads the keys |',
            '| `image` | none | 1 | yes | sets it |',
            "| Value | Arguments | Answer | What it does |",
        ]:
            self.assertIn(row, objects)
        self.assertLess(objects.index("## `Background`"), objects.index("### `Background`"))

    def test_strict_wants_lines_for_all_but_the_genre_plugin(self):
        # The genre plug-in's objects have a section of their own, apart from the engine's objects listed by
        # name; with --strict only they may stand without lines.
        objects = self.render()[list_script_api.OBJECTS_DOCUMENT]
        plugin = objects.index("## Objects of the genre plug-in")
        further = objects.index("## Further objects, by name")
        self.assertLess(plugin, objects.index("- `Idle` (3)"), objects)
        self.assertLess(objects.index("- `Idle` (3)"), further)
        self.assertGreater(objects.index("- `Background` (2)"), further)
        with self.assertRaises(list_script_api.Undescribed) as failed:
            list_script_api.render(list_stand_ins.Sources(self.root), strict=True)
        problems = "\n".join(failed.exception.args[0])
        for shown in ["Background: an object of the engine's own without its lines",
                      "Display: a command family without its lines"]:
            self.assertIn(shown, problems)
        self.assertNotIn("Idle", problems)
        self.assertEqual(self.run_script("--check", "--strict").returncode, 1)

    def test_family_methods_carry_their_line(self):
        # A registry row's line stands above its Insert call or its table row; a method registered from a list
        # of names has its line in a table keyed by its full name.
        files = described_family()
        list_script_api.DESCRIBED_OBJECTS = frozenset({"Game2D", "Idle"})
        objects = self.render(files)[list_script_api.OBJECTS_DOCUMENT]
        for expected in ["| `begin` | all; rpg: the RPG field's own | none | true | yes | starts |",
                         "| `run` | shmup, platform | frames: int = 1 | true | yes | runs the frames |",
                         "| `stop` | platform; rpg: the RPG field's own | none | true | yes | stops |",
                         "| `keyDown` | shmup | key: text | true or false | yes | tests the key |",
                         "| `grid` | free | none | the grid | yes | names the grid |",
                         "| `tap` | none | the taps | yes | taps once |"]:
            self.assertIn(expected, objects)

        names = "runtime/plugins/genre_method_names.cpp"
        for rel, old, new, error, shown in [
            (names, "// Idle.tap: args: none; answer: the taps; does: taps once\n", "",
             list_script_api.Undescribed, "Idle tap: no line above its row"),
            (names, "// Idle.end:", "// Idle.stop:",
             list_script_api.Undescribed, "genre_method_names.cpp:3: a line above no method, value or command row"),
            (names, "// Idle.end:", "// Idle.tap:", list_stand_ins.ParseError, "a second line for Idle.tap"),
            (names, "// Idle.end:", "// Game2D.grid: args: none; answer: 1; does: x\n// Idle.end:",
             list_stand_ins.ParseError, "genre_method_names.cpp:3: a second line for Game2D.grid, whose row has one"),
            ("runtime/game2d/host/game2d_rows.cpp", "//   does: runs the frames\n", "",
             list_stand_ins.ParseError, "is not \"args: ...; answer: ...; does: ...\""),
        ]:
            with self.subTest(shown=shown):
                changed = dict(files)
                self.assertIn(old, changed[rel])
                changed[rel] = changed[rel].replace(old, new)
                with self.assertRaises(error) as failed:
                    self.render(changed)
                self.assertIn(shown, str(failed.exception))

    def test_game2d_rows_say_the_modes_their_guards_decide(self):
        # The reference's modes are those the handlers' mode guards decide: a change of a guard, or a method
        # without a handler row to read them from, fails the check.
        files = described_family()
        list_script_api.DESCRIBED_OBJECTS = frozenset({"Game2D", "Idle"})
        write_tree(self.root, files)
        quiet = io.StringIO()
        with contextlib.redirect_stdout(quiet), contextlib.redirect_stderr(quiet):
            self.assertEqual(list_script_api.main(["--root", self.root, "--write"]), 0)
            self.assertEqual(list_script_api.main(["--root", self.root, "--check"]), 0)
        rel = "runtime/game2d/host/game2d_rows.cpp"
        for old, new, shown in [
            ("PlatShared::kRpg", "PlatShared::kRpgTactics", "| `stop` | platform; rpg, tactics: their own |"),
            ("PlatShared::kRpg", "PlatShared::kNone", "| `stop` | platform |"),
            ("if (ShmupOnlyGuard(fullName, out)) return true;", "", "| `keyDown` | all |"),
            ("if (ShmupPlatformMode()) return out.SetBool(PlatformWorld().Run());", "", "| `run` | all |"),
            ('{"run", &Run}, ', "", "Game2D run: no handler row whose mode guard says its modes"),
        ]:
            with self.subTest(new=new):
                changed = dict(files)
                self.assertIn(old, changed[rel])
                changed[rel] = changed[rel].replace(old, new)
                write_tree(self.root, changed)
                out, err = io.StringIO(), io.StringIO()
                with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                    self.assertEqual(list_script_api.main(["--root", self.root, "--check"]), 1)
                self.assertIn(shown, out.getvalue() + err.getvalue())
                write_tree(self.root, files)

    def test_sources_it_cannot_read_are_an_error(self):
        broken = [
            # no object chain at all
            ("runtime/api/dispatch/api_frame.cpp", "// the chain moved away\n"),
            # a chain row whose handler is defined nowhere
            ("runtime/api/dispatch/api_frame.cpp", 'constexpr ApiChainEntry kChain[] = {{"Gone", &GoneApiObject}};'),
        ]
        for rel, text in broken:
            with self.subTest(text=text):
                files = dict(BASE)
                files[rel] = text
                write_tree(self.root, files)
                result = self.run_script("--check")
                self.assertEqual(result.returncode, 2)
                self.assertIn("cannot read the tables", result.stderr)


if __name__ == "__main__":
    unittest.main()
