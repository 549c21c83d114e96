#!/usr/bin/env python3
"""Tests of .ci/list_stand_ins.py on small source trees written here."""

import os
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "list_stand_ins.py")
sys.path.insert(0, os.path.dirname(SCRIPT))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import list_stand_ins  # noqa: E402
from tree_case import TreeCase, write_tree  # noqa: E402

# The least tree the script needs: the dispatcher chain and owner list, one
# owner table, the engine queries and the pending scenario commands.
BASE = {
    "runtime/api/dispatch/api_frame.cpp": """
        constexpr ApiChainEntry kChain[] = {
            {"Input", &InputApiObject},
            {"Cursor", &StandInApiObject},
            {"Effect", &EffectApiObject},
        };
    """,
    "runtime/api/dispatch/api_stand_in_answer.cpp": """
        constexpr OwnerTable kOwners[] = {
            &InputApiStandIns, &HostApiStandIns,
        };
    """,
    "runtime/api/dispatch/api_host_stand_ins.cpp": """
        std::span<const ApiStandInObject> HostApiStandIns() { return {}; }
    """,
    "runtime/api/dispatch/api_input.cpp": """
        constexpr ApiMethod kInputMethods[] = {
            {"update", &Update},  // a real row: the stand-in's row is not reached
        };
        bool InputApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kInputMethods, c); }
        bool EffectApiObject(ApiCall& c) { return RunMethodTable(kEffectMethods, c); }
    """,
    "runtime/input/input_api_stand_ins.cpp": """
        // {"commented", " -> 0"} is no row.
        constexpr ApiStandInMethod kInputMethods[] = {
            {"isSkipHeld", " -> false"}, {"update", " -> ok"},
            {"getMouseX", " -> 0"},
        };
        constexpr ApiStandInMethod kCursorMethods[] = {
            {"moveTo"},
        };
        constexpr ApiStandInMethod kEffectMethods[] = {
            {"quake"},
        };
        constexpr ApiStandInMethod kFontMethods[] = {
            {"font.setSize"},
        };
        constexpr ApiStandInObject kObjects[] = {
            {"Input", "Input", kInputMethods},
            {"Cursor", "Input", kCursorMethods},
            {"Effect", "Input", kEffectMethods},
            {"System.font", "Input", kFontMethods},
            {"Orphan", "Input", kFontMethods},
        };
        std::span<const ApiStandInObject> InputApiStandIns() { return kObjects; }
    """,
    "runtime/api/dispatch/api_system.cpp": """
        bool SystemApiObject(ApiCall& c) {
          const char* owner = c.call.method.starts_with("font.") ? "System.font" : "System";
          const ApiStandInObject* stand_in = FindStandInObject(owner);
          return stand_in != nullptr ? AnswerStandIn(*stand_in, c) : c.UnknownMethod();
        }
        const char* kOther = "Orphan";
    """,
    "runtime/script/engine_queries.h": """
        TScriptValue StandInZero(const QueryCall& call);
        TScriptValue StandInEmptyText(const QueryCall& call);
    """,
    "runtime/script/engine_queries_input.cpp": """
        TScriptValue MouseDelta(const QueryCall& c) {
          StandInZero(c);
          return MakeArray({Number(0), Number(0)});
        }
        TScriptValue Real(const QueryCall&) { return Number(1); }
        const QueryEntry kInputQueries[] = {
            {"Input", "getMouseDelta", MouseDelta},
            {"Input", "isTapped", StandInZero},
            {"Input", "getName", StandInEmptyText},
            {"Input", "isReal", Real},
        };
    """,
    "runtime/scenario/commands_pending.cpp": """
        bool StandInCommand(CommandContext& ctx) {
          LogStandInOnce("scenario " + ctx.name);
          return ctx.Reply(true, ctx.name + " ok");
        }
        constexpr std::array<ScenarioCommandEntry, 2> kPendingCommands = {{
            {"filter", &StandInCommand},
            {"shake", &StandInCommand},
        }};
        constexpr std::array<ObjectCommandEntry, 1> kObjectCommands = {{
            {"Movie", "play", &StandInCommand},
        }};
    """,
    "runtime/scenario/commands_display.cpp": """
        constexpr std::array<ScenarioCommandEntry, 1> kDisplayCommands = {{
            {"shake", &Shake},
        }};
    """,
    "runtime/effects/effects.cpp": """
        namespace {
        bool NoBridge(const char* op) {
          LogStandInOnce(op);
          return false;
        }
        }  // namespace
        bool Load() { return NoBridge("BridgeLoad"); }
        void Draw(const std::string& op,
                  int /*x*/) {
          LogStandInOnce(op);
        }
        void Flash() { LogStandInOnce("EffectFlash"); }
        bool IsHeld() { return false; }
        bool Owner(bool* available) {
          *available = false;
          return false;
        }
        int Twice(int x) { return x * 2; }
        void Tick() {}
        // void Old() { LogStandInOnce("Commented"); }
        char Brace() { return '{'; }
        void Quake() { if (x) { LogStandInOnce("Effect{Quake}"); } }
    """,
    # Defaults that start-up replaces: an overridden virtual member and a
    # fallback taken while a hook is empty, beside ones nothing replaces.
    "runtime/save/host.h": """
        class Host {
         public:
          virtual ~Host() = default;
          virtual void Show();
          virtual void Hide();
        };
    """,
    "runtime/save/screen_host.h": """
        class ScreenHost final : public Host {
         public:
          void Show() override;
        };
    """,
    "runtime/save/host.cpp": """
        void Host::Show() { LogStandInOnce("HostShow"); }
        void Host::Hide() { LogStandInOnce("HostHide"); }
        void Fade(int ms) {
          if (hooks.fadeOut) {
            hooks.fadeOut(ms);
          } else {
            LogStandInOnce("FadeFallback");
          }
        }
        void Quake() {
          if (!Holder()) {
            LogStandInOnce("QuakeFallback");
            return;
          }
          Holder()();
        }
        void SetHolder(Fn fn) { Holder() = std::move(fn); }
        void Lonely() {
          if (!Unset()) {
            LogStandInOnce("UnsetFallback");
          }
        }
        void SetUnset(Fn fn) { Unset() = std::move(fn); }
        void Guarded() {
          if (!Ready()) {
            return;
          }
          LogStandInOnce("AfterGuard");
        }
        void SetReady(Fn fn) { Ready() = std::move(fn); }
        void Dim(int ms) {
          if (hooks.dim) {
            hooks.dim(ms);
          } else {
            return;
          }
          LogStandInOnce("AfterElse");
        }
    """,
    "runtime/app/start.cpp": """
        void Start() {
          SetHolder(&Shake);
          SetReady(&Shake);
          hooks.fadeOut = [](int) {};
          hooks.dim = [](int) {};
        }
    """,
    "runtime/media/audio_stand_in.cpp": """
        namespace {
        bool NotPlayed(const std::string& file) {
          DiagLog::Write("not yet: " + file);
          return false;
        }
        int g_volume = 100;
        bool Refuse(std::string* error) {
          if (error != nullptr) *error = "not loaded";
          return false;
        }
        }  // namespace
        bool Meet(std::string* error) { return Refuse(error); }
        bool Evaluate(bool* truth, std::string* error) {
          *truth = false;
          return Refuse(error);
        }
        bool PlayBgm(const std::string& file) { return NotPlayed(file); }
        void StopBgm() {}
        bool PauseBgm() { return false; }
        void SetVolume(int v) { g_volume = v; }
    """,
    # A file whose header says its work is not built yet, and one whose
    # header says nothing of the kind.
    "runtime/screens/preload.h": """
        // Preloading of the next images. The preloader is not built yet:
        // nothing is queued.
        #pragma once
        void PreloadAhead(int index);
    """,
    "runtime/screens/preload.cpp": """
        #include "runtime/screens/preload.h"
        void PreloadAhead(int /*index*/) {}
    """,
    "runtime/screens/ready.h": """
        // Readiness of the screens; built.
        #pragma once
    """,
    "runtime/screens/ready.cpp": """
        bool IsReady() { return true; }
    """,
    "runtime/screens/loader.cpp": """
        class NoLoader final : public Loader {
         public:
          bool Load(const std::string& kind) override {
            if (m_logged.insert(kind).second) {
              DiagLog::Write("[Loader] " + kind + ": まだ無い");
            }
            return false;
          }
        };
        void Other() { if (seen.insert(x).second) DiagLog::Write("ready"); }
    """,
}




class ListStandIns(TreeCase):
    SCRIPT = SCRIPT

    def render(self, files=BASE):
        write_tree(self.root, files)
        section, _counts, notes = list_stand_ins.render(list_stand_ins.Sources(self.root))
        return section, notes


    def test_lists_what_each_kind_of_stand_in_answers(self):
        section, notes = self.render()
        cases = [
            # script objects: rows reached through the chain, real rows left out
            "`Input` (2): `isSkipHeld`, `getMouseX`",
            "`Cursor` (1): `moveTo`",
            # an object outside the chain that a handler looks up by name
            "`System.font` (1): `font.setSize`",
            "Script objects (4 methods in 3 objects)",
            # expression values: stand-in handlers and handlers that call them
            "`Input` (3): `getMouseDelta`, `isTapped`, `getName`",
            # scenario commands: a name an earlier family holds is left out
            "commands (1): `filter`",
            "object calls (1): `Movie.play`",
            # log-once bodies: literals, a wrapper's literal callers, a body named by its function
            "`runtime/effects` (4): `BridgeLoad`, `Draw(…)`, `EffectFlash`, `Effect{Quake}`",
            # defaults that start-up replaces are left out
            "`runtime/save` (4): `AfterElse`, `AfterGuard`, `HostHide`, `UnsetFallback`",
            # the rest: neutral bodies beside log-once ones or in a stand-in file (itself or through a helper
            # that refuses), a class member with its own once-log
            "`runtime/effects` (3): `IsHeld`, `Owner`, `Tick`",
            "`runtime/media` (5): `Meet`, `Evaluate`, `PlayBgm`, `StopBgm`, `PauseBgm`",
            "`runtime/screens` (2): `PreloadAhead`, `NoLoader::Load`",
        ]
        for expected in cases:
            self.assertIn(expected, section)
        for absent in ["`update`", "`quake`", "`shake`", "Commented", "`isReal`", "scenario ", "`SetVolume`",
                       "`Other`", "NoBridge", "`Twice`", "`Refuse`", "`NotPlayed`", "`Load`", "`Quake`", "`IsReady`"]:
            self.assertNotIn(absent, section)
        self.assertIn("stand-in object Effect (runtime/input) is never consulted: its handler EffectApiObject "
                      "answers without it", notes)
        self.assertIn("Input: update answered by real rows, not the stand-in", notes)
        self.assertIn("HostShow: Host::Show is overridden by ScreenHost", notes)
        self.assertIn("FadeFallback: Fade falls back only while hooks.fadeOut is empty, and engine code sets it: "
                      "fadeOut set in runtime/app/start.cpp", notes)
        self.assertIn("QuakeFallback: Quake falls back only while Holder() is empty, and engine code sets it: "
                      "SetHolder (called in runtime/app/start.cpp)", notes)
        self.assertIn("stand-in object Orphan (runtime/input) is never consulted: no handler reaches it",
                      notes)

    def test_lists_the_stand_ins_a_module_holds(self):
        # A module object's stand-in table less its real rows, and its query
        # rows that answer a neutral value; the logger they share is no body.
        files = dict(BASE)
        files["runtime/bind/subsystem_module.h"] = """
            std::optional<BuiltinValue> QueryStandInZero(const ModuleQuery& query);
            std::optional<BuiltinValue> QueryStandInMinusOne(const ModuleQuery& query);
        """
        files["runtime/bind/subsystem_module.cpp"] = """
            void NoteQueryStandIn(const ModuleQuery& query) { LogStandInOnce(query.object); }
        """
        files["runtime/probe/probe_module.cpp"] = """
            std::optional<BuiltinValue> Real(const ModuleQuery&) { return BuiltinValue::Number(1); }
            constexpr ModuleQueryRow kProbeQueries[] = {
                {"count", QueryStandInZero, QueryGuard::AtLeast, 1},
                {"find", QueryStandInMinusOne},
                {"ready", Real},
            };
            constexpr ApiMethod kProbeMethods[] = {
                {"set", &Set},
            };
            constexpr ApiStandInMethod kProbeStandInMethods[] = {
                {"set"}, {"spin"}, {"stop"},
            };
            constexpr ApiStandInObject kProbeStandIn = {"Probe", "Probe", kProbeStandInMethods};
            constexpr ModuleObject kProbeObjects[] = {
                {"Probe", kProbeMethods, kProbeQueries, &kProbeStandIn},
                {"Bare", kProbeMethods},
            };
        """
        section, notes = self.render(files)
        for expected in ["`runtime/probe` (Probe, 2):", "`Probe` (2): `spin`, `stop`",
                         "Script objects (6 methods in 4 objects)", "`Probe` (2): `count`, `find`"]:
            self.assertIn(expected, section)
        for absent in ["`ready`", "`set`", "`Bare`", "NoteQueryStandIn", "`runtime/bind`"]:
            self.assertNotIn(absent, section)
        self.assertIn("Probe: set answered by real rows, not the stand-in", notes)

    def test_lists_the_bodies_a_comment_or_constant_says_lack_something_for_now(self):
        files = dict(BASE)
        files["runtime/game2d/host/game_hash.cpp"] = """
            std::uint64_t Host::GameHash() const {
              // The platform world keeps no score, lives or player yet:
              // those are mixed as 0.
              return Mix(0, 0, 0, time);
            }
            // No dialog kinds are held yet: every kind reads the general one.
            TScriptValue DialogText(const QueryCall& c,
                                    int flags) {
              return Text(General());
            }
            constexpr int kPlayerKinds = 1;  // items are not listed yet
            int Kinds() { return kPlayerKinds; }
            void Present() {
              // The frame drawn but not yet presented goes out now (none yet: skip).
              Flush();
            }
            // The worlds keep no clock yet.
            int unrelated = 0;
            int After() { return 1; }
        """
        section, _notes = self.render(files)
        self.assertIn("`runtime/game2d` (3): `Host::GameHash`, `DialogText`, `Kinds`", section)
        for absent in ["`Present`", "`After`"]:
            self.assertNotIn(absent, section)

    def test_sources_it_cannot_read_are_an_error(self):
        broken = [
            # an owner table the dispatcher never asks
            ("runtime/extra/extra_stand_ins.cpp",
             "std::span<const ApiStandInObject> ExtraApiStandIns() { return {}; }"),
            # a registered owner table that is defined nowhere
            ("runtime/api/dispatch/api_stand_in_answer.cpp",
             "constexpr OwnerTable kOwners[] = { &InputApiStandIns, &HostApiStandIns, &GoneApiStandIns };"),
            # a handler that reaches the stand-ins some other way
            ("runtime/api/dispatch/api_input.cpp",
             "bool InputApiObject(ApiCall& c) { return AnswerStandIn(*FindStandInObject(\"Input\"), c); }"),
            # a log call outside any function
            ("runtime/effects/effects.cpp", "static int x = (LogStandInOnce(name), 0);"),
        ]
        for rel, text in broken:
            with self.subTest(rel=rel):
                files = dict(BASE)
                files[rel] = text
                with self.assertRaises(list_stand_ins.ParseError):
                    self.render(files)

    def test_check_and_write_keep_the_rest_of_the_readme(self):
        write_tree(self.root, BASE)
        readme = os.path.join(self.root, "README.md")
        before, after = "# Title\n\nText before.\n\n", "\n## Later\nText after.\n"
        with open(readme, "w", encoding="utf-8") as f:
            f.write(before + list_stand_ins.BEGIN_MARKER + "\nold list\n" + list_stand_ins.END_MARKER + "\n" + after)

        stale = self.run_script("--check", readme)
        self.assertEqual(stale.returncode, 1)
        self.assertIn("-old list", stale.stdout)
        self.assertIn("out of date", stale.stderr)

        self.assertEqual(self.run_script("--write", readme).returncode, 0)
        self.assertEqual(self.run_script("--check", readme).returncode, 0)
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith(before + list_stand_ins.BEGIN_MARKER))
        self.assertTrue(text.endswith(list_stand_ins.END_MARKER + "\n" + after))

        # A stand-in removed from the sources makes the README stale again.
        files = dict(BASE)
        files["runtime/effects/effects.cpp"] = "void Flash() { LogStandInOnce(\"EffectFlash\"); }"
        write_tree(self.root, files)
        self.assertEqual(self.run_script("--check", readme).returncode, 1)

        # Without the markers there is nothing to check.
        with open(readme, "w", encoding="utf-8") as f:
            f.write(before + after)
        missing = self.run_script("--check", readme)
        self.assertEqual(missing.returncode, 1)
        self.assertIn("has no section", missing.stderr)

    def test_readme_count_line_follows_the_list(self):
        write_tree(self.root, BASE)
        docs = os.path.join(self.root, "docs")
        os.makedirs(docs, exist_ok=True)
        listing = os.path.join(docs, "stand-ins.md")
        readme = os.path.join(self.root, "README.md")
        with open(listing, "w", encoding="utf-8") as f:
            f.write("# List\n\n" + list_stand_ins.BEGIN_MARKER + "\nold\n" + list_stand_ins.END_MARKER + "\n")
        with open(readme, "w", encoding="utf-8") as f:
            f.write("- done\n" + list_stand_ins.COUNT_BEGIN_MARKER + "\n- old count\n"
                    + list_stand_ins.COUNT_END_MARKER + "\n- later\n")

        stale = self.run_script("--check", listing, readme)
        self.assertEqual(stale.returncode, 1)
        self.assertIn("-- old count", stale.stdout)
        self.assertEqual(self.run_script("--write", listing, readme).returncode, 0)
        self.assertEqual(self.run_script("--check", listing, readme).returncode, 0)
        with open(readme, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("- Stand-ins still answer 4 script-object methods, 3 values read in expressions, 2 scenario "
                      "commands and", text)
        self.assertIn("[docs/stand-ins.md](docs/stand-ins.md).", text)
        self.assertTrue(text.startswith("- done\n") and text.endswith("\n- later\n"))

        # One method fewer in a table changes the count, and the check says so.
        files = dict(BASE)
        files["runtime/input/input_api_stand_ins.cpp"] = BASE["runtime/input/input_api_stand_ins.cpp"].replace(
            '{"getMouseX", " -> 0"},', "")
        write_tree(self.root, files)
        self.assertEqual(self.run_script("--check", readme).returncode, 1)
        self.assertEqual(self.run_script("--write", readme).returncode, 0)
        with open(readme, encoding="utf-8") as f:
            self.assertIn("answer 3 script-object methods", f.read())

    def test_unreadable_tree_exits_2(self):
        result = self.run_script()
        self.assertEqual(result.returncode, 2)
        self.assertIn("cannot read the stand-ins", result.stderr)


if __name__ == "__main__":
    unittest.main()
