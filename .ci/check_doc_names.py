#!/usr/bin/env python3
"""Checks the names that hand-written documents list against the sources.

  * docs/script-language.md: the keywords (the lexer's keyword table), the
    operators (the lexer's operator tables, the parser's two-operand levels,
    its compound assignments and the operators its expression functions
    match), the global functions (the names GlobalFunctionCall compares),
    the methods of texts (StringCall), of arrays (ArrayCall and the in-place
    methods), of Math (MathCall and its table, with the constants of
    MathConstant), of Array, of JSON (the branches of CallMethod) and of
    regular expressions (RegExpCall, with the flags MakeRegex and
    HasGlobalFlag look for).
  * docs/settings.md: the keys ConfigState answers (UserConfigValueByName's
    table) and the config.* variables the settings tool's in-game pages edit
    (their item tables).
  * docs/game2d-runs.md: the words that end a 2D run: those of every run
    (the literals Game2DHost::Run, its Step, the mode steps and the rebuild
    end a run with), per world (the names and prefixes each world's
    IsStopEventName accepts; the RPG field's IsFieldEventWord, its blocking
    FireEvent words and the host's battle words; the tactics battle's
    outcome words, rule events and menu words), and the words of the keys
    (the action table), of the pointer's gestures (GestureName) and of the
    free mode's objects.
  * docs/making-a-game.md: the pictures of the backlog screen (its asset
    table, each stated picture with its four endings).
  * docs/script-language.md: the calls that cross between the system
    script's variables and the scenario's: the System methods that read the
    scenario's store, the scenario commands that write the system script's,
    and the GameState methods and scenario commands of the game variables
    both reach.
  * docs/script-objects.md: the Game2D methods whose argument is a table's
    name (those whose host function reads the table store).
  * docs/publishing-updates.md: each log line it quotes is one the game
    writes to its update log (WriteUpdateLog's texts, the updater's name
    filled in).

Where the keys are listed (README.md's keys, docs/settings.md's paragraph of
A and S, the tutorial's message-window step), the names the skip key and
Ctrl depend on must be named: the message-window button S asks for and the
setting that lets Ctrl pass unread lines.

A document's list is the backticked names in the first cell of the table
rows of its section (a call `name(...)` or `Object.name(...)` counts as
name), or those of one line or paragraph the check names. Each check fails
(exit 1) with the names the sources hold and the document does not, and
the other way round. Python 3 standard library only; it reads the sources as
text and never runs anything.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_stand_ins import ParseError, STRING_RE, array_body, braced, function_bodies, strip_comments  # noqa: E402

LEXER = "runtime/script/script_lexer.cpp"
PARSER = "runtime/script/script_parser.cpp"
BUILTINS = "runtime/script/script_builtins.cpp"
STRINGS = "runtime/script/script_string.cpp"
ARRAYS = "runtime/script/script_array.cpp"
EVAL = "runtime/script/script_eval.cpp"
REGEXP = "runtime/script/script_regexp.cpp"
CONFIG_QUERIES = "runtime/script/engine_queries_system.cpp"
GAME_VARS_PAGES = "tools/settings/kelvane/page_game_vars_qt.cpp"
SHOOTER_WORLD = "runtime/game2d/worlds/action_world.cpp"
PLATFORM_WORLD = "runtime/game2d/worlds/platform_world_events.cpp"
BACKLOG_VIEW = "runtime/text/backlog_view.cpp"
HOST = "runtime/game2d/host/game2d_host.cpp"
MODE_STEPS = "runtime/game2d/host/game2d_mode_steps.cpp"
RESUME = "runtime/game2d/host/game2d_resume.cpp"
KEY_CONFIG = "runtime/game2d/input/key_config.cpp"
GESTURES = "runtime/game2d/common/pointer_gestures.cpp"
FREE_OBJECTS = "runtime/game2d/free_object_store.cpp"
RPG_FIELD = "runtime/genres/rpg/field_world.cpp"
RPG_SPOTS = "runtime/genres/rpg/field_spots.cpp"
RPG_BATTLE = "runtime/genres/rpg/game2d_rpg_host_battle.cpp"
TACTICS_STEP = "runtime/genres/tactics/game2d_tactics_host_step.cpp"
TACTICS_END = "runtime/genres/tactics/game2d_tactics_host_end.cpp"
TACTICS_MENU = "runtime/genres/tactics/tactics_battle_menu.cpp"

CLICK_WAIT = "runtime/scenario/scenario_waits.cpp"
SCENARIO_DIR = "runtime/scenario"
API_DISPATCH_DIR = "runtime/api/dispatch"
GAME2D_COMMANDS = "runtime/game2d/host/game2d_commands.cpp"
GAME_STATE_METHODS = "runtime/game2d/host/game_state_methods.cpp"
GAME2D_CONTENT = "runtime/game2d/host/game2d_content.cpp"
GAME2D_CONTENT_METHODS = "runtime/game2d/host/game2d_content_methods.cpp"
UPDATE_DIR = "runtime/dialogs/update"
UPDATE_NAMES = "runtime/dialogs/update/update_check.h"

LANGUAGE_DOC = "docs/script-language.md"
SETTINGS_DOC = "docs/settings.md"
GAME2D_DOC = "docs/game2d-runs.md"
TUTORIAL_DOC = "docs/making-a-game.md"
README_DOC = "README.md"
OBJECTS_DOC = "docs/script-objects.md"
UPDATES_DOC = "docs/publishing-updates.md"

# The parser's functions whose operators are the expression grammar's.
EXPRESSION_FUNCTIONS = ("ParseExpression", "ParseConditional", "ParseExponent", "ParseUnary", "ParsePostfix",
                        "ParseCallChain")

SPAN_RE = re.compile(r"`([^`]+)`")
COMPARED_RE = r'\b%s\s*[=!]=\s*"((?:[^"\\]|\\.)*)"'


# ---- the sources -----------------------------------------------------------

class Tree:
    """Source files read on demand, comments stripped."""

    def __init__(self, root):
        self.root = root
        self._texts = {}

    def raw(self, rel):
        path = os.path.join(self.root, rel)
        if not os.path.isfile(path):
            raise ParseError("missing source file " + rel)
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def text(self, rel):
        if rel not in self._texts:
            self._texts[rel] = strip_comments(self.raw(rel))
        return self._texts[rel]

    def files(self, folder):
        """The C++ sources of folder (not its tests), by their paths from the root."""
        path = os.path.join(self.root, folder)
        if not os.path.isdir(path):
            raise ParseError("missing source folder " + folder)
        return sorted(folder + "/" + f for f in os.listdir(path)
                      if f.endswith(".cpp") and not f.endswith("_test.cpp") and not f.endswith("_tests.cpp"))

    def function(self, rel, name):
        """The body of the function `name` (or Class::name) defined in rel."""
        for full, _params, body, _start, _end in function_bodies(self.text(rel)):
            if full == name or full.endswith("::" + name):
                return body
        raise ParseError("%s: no function %s" % (rel, name))

    def table(self, rel, name):
        """The string literals of the initializer of the array `name`."""
        return STRING_RE.findall(array_body(self.text(rel), name, rel))


def compared(body, variable):
    """The texts `variable == "..."` (or `!=`) compares with in body."""
    return set(re.findall(COMPARED_RE % re.escape(variable), body))


def branch(body, condition):
    """The braced block that follows `if (condition) {` in body."""
    m = re.search(r"if\s*\(\s*%s\s*\)\s*\{" % re.escape(condition), body)
    if not m:
        raise ParseError("no branch on " + condition)
    return braced(body, m.end() - 1)


def operator_literals(body):
    return set(re.findall(r'\b(?:IsOperator|MatchOperator|Expect)\("((?:[^"\\]|\\.)*)"\)', body))


def language_names(tree):
    """{list: names} the interpreter knows."""
    keywords = set(tree.table(LEXER, "kKeywords"))
    operators = set(tree.table(LEXER, "kOperators3")) | set(tree.table(LEXER, "kOperators2"))
    operators |= set(STRING_RE.findall(tree.function(PARSER, "BinaryLevelOf")))
    operators |= set(tree.table(PARSER, "kCompoundOperators"))
    for name in EXPRESSION_FUNCTIONS:
        operators |= operator_literals(tree.function(PARSER, name))
    dispatch = tree.function(BUILTINS, "CallMethod")
    math = tree.function(BUILTINS, "MathCall")
    math_names = compared(math, "method") | set(re.findall(r'\{"(\w+)",\s*\[\]', math))
    constants = set()
    for full, _params, body, _start, _end in function_bodies(tree.text(EVAL)):
        if full.endswith("MathConstant"):
            constants = set(re.findall(r'\{"(\w+)",\s*[\d.]', body))
    if not constants:
        raise ParseError("%s: no function MathConstant with its table" % EVAL)
    flags = set(re.findall(r"""\.find\('(\w)'\)""", tree.raw(REGEXP)))
    return {
        "keywords": keywords,
        "operators": operators,
        "global functions": compared(tree.function(BUILTINS, "GlobalFunctionCall"), "name"),
        "Array methods": compared(branch(dispatch, 'name == "Array"'), "method"),
        "text methods": compared(tree.function(STRINGS, "StringCall"), "method"),
        "array methods": (compared(tree.function(ARRAYS, "ArrayCall"), "method") |
                          compared(tree.function(ARRAYS, "MutateArrayVariable"), "method") |
                          compared(tree.function(ARRAYS, "IsArrayMutator"), "method")),
        "Math methods": math_names,
        "Math constants": constants,
        "JSON methods": compared(branch(dispatch, 'name == "JSON"'), "method"),
        "regular-expression methods": compared(tree.function(REGEXP, "RegExpCall"), "method"),
        "regular-expression flags": flags,
    }


def settings_names(tree):
    items = set()
    text = tree.text(GAME_VARS_PAGES)
    for table in ("kGameSoundItems", "kGameTextItems"):
        m = re.search(r"\b%s\s*\[\s*\]\s*=\s*\{" % table, text)
        if not m:
            raise ParseError("%s: no table %s" % (GAME_VARS_PAGES, table))
        items |= set(re.findall(r'\{\s*"([\w.]+)"', braced(text, m.end() - 1)))
    if not items:
        raise ParseError("%s: the item tables hold no variable" % GAME_VARS_PAGES)
    return {"ConfigState keys": set(tree.table(CONFIG_QUERIES, "kReadable")), "config variables": items}


def stop_words(body, variable):
    """The names and prefixes an IsStopEventName body accepts."""
    words = compared(body, variable)
    words |= set(re.findall(r'StartsWith\(\s*%s\s*,\s*"([^"]+)"\)' % re.escape(variable), body))
    m = re.search(r"for\s*\([^;{}]*?\s:\s*\{([^}]*)\}\s*\)", body)
    if m:
        words |= set(STRING_RE.findall(m.group(1)))
    return words


# The functions whose literal words end any run: (file, function).
RUN_ENDINGS = ((HOST, "Game2DHost::Run"), (HOST, "Game2DHost::Step"), (MODE_STEPS, "StepShmupMode"),
               (MODE_STEPS, "StepPlatformMode"), (MODE_STEPS, "StepFreeMode"), (RESUME, "RebuildFromSave"),
               (RESUME, "RestorePendingResume"))
RUN_WORD_RE = re.compile(r'(?:\bresult\s*=|\breturn|\bSetResult\()\s*"([^"]+)"|\breturn\b[^;]*\?\s*"([^"]+)"\s*:')


def literal_words(body, pattern):
    """The non-empty texts of the groups of pattern's matches in body."""
    return {w for m in re.finditer(pattern, body) for w in m.groups() if w}


def needed(words, what):
    if not words:
        raise ParseError("%s are not where they were" % what)
    return words


def blocking_field_words(text):
    """The words (prefixes) the RPG field fires as blocking events: FireEvent(word, ..., true)."""
    words = set()
    for m in re.finditer(r"\bFireEvent\(\s*(?:\"([^\"]+)\"|(\w+))[^;]*?,\s*true\s*\)\s*;", text):
        if m.group(1):
            words.add(m.group(1))
            continue
        named = re.findall(r"\b%s\s*=\s*\"([^\"]+)\"\s*\+" % re.escape(m.group(2)), text)
        if not named:
            raise ParseError("%s: the blocking event %s has no word" % (RPG_SPOTS, m.group(2)))
        words |= set(named)
    return words


def game2d_names(tree):
    run_words = set()
    for rel, name in RUN_ENDINGS:
        run_words |= literal_words(tree.function(rel, name), RUN_WORD_RE)
    key_text = tree.text(KEY_CONFIG)
    m = re.search(r"\bkActionWords\s*\[[^\]]*\]\s*=\s*\{", key_text)
    if not m:
        raise ParseError("%s: no table kActionWords" % KEY_CONFIG)
    actions = STRING_RE.findall(braced(key_text, m.end() - 1))
    field = stop_words(tree.function(RPG_FIELD, "IsFieldEventWord"), "word")
    field |= blocking_field_words(tree.text(RPG_SPOTS)) | blocking_field_words(tree.text(RPG_FIELD))
    field |= literal_words(tree.function(RPG_BATTLE, "FinishBattle"), r'\*result\s*=\s*"([^"]+)"')
    tactics = literal_words(tree.function(TACTICS_STEP, "Impl::Step"), r'\?\s*"([^"]+)"\s*:\s*"([^"]+)"')
    tactics |= needed(literal_words(tree.function(TACTICS_END, "PollEvent"), r'\*word\s*=\s*"([^"]+)"\s*\+'),
                      "%s: the rule events' words" % TACTICS_END)
    tactics |= needed(literal_words(tree.text(TACTICS_MENU), r'\bFinish\(\s*"([^"]+:)"\s*\+'),
                      "%s: the menu's words" % TACTICS_MENU)
    return {
        "words of every run": needed(run_words, "the words that end a run"),
        "keys' words": {"key:" + a for a in needed(actions, "%s: the actions" % KEY_CONFIG)},
        "gesture words": needed(literal_words(tree.function(GESTURES, "GestureName"), r'\breturn\s*"([^"]+)"'),
                                "%s: the gestures' words" % GESTURES),
        "free-mode object words": needed(literal_words(tree.text(FREE_OBJECTS), r'FreeObjectEvent\{[^;]*?"(\w+:)"'),
                                         "%s: the objects' words" % FREE_OBJECTS),
        "shoot-'em-up end words": stop_words(tree.function(SHOOTER_WORLD, "IsStopEventName"), "name"),
        "platform end words": stop_words(tree.function(PLATFORM_WORLD, "IsStopEventName"), "word"),
        "RPG field end words": field,
        "tactics end words": tactics,
    }


def backlog_names(tree):
    text = tree.text(BACKLOG_VIEW)
    m = re.search(r"\bkAssets\s*=\s*\{", text)
    if not m:
        raise ParseError("%s: no table kAssets" % BACKLOG_VIEW)
    rows = re.findall(r'\{\s*"\w+"\s*,\s*"(\w+)"\s*,\s*(true|false)\s*\}', braced(text, m.end() - 1))
    states = tree.table(BACKLOG_VIEW, "kStates")
    if not rows or len(states) != 4:
        raise ParseError("%s: the asset table or its four endings are not where they were" % BACKLOG_VIEW)
    names = set()
    for name, stated in rows:
        names |= {name + s for s in states} if stated == "true" else {name}
    return {"backlog pictures": names}


ROW_RE = re.compile(r'\{\s*"(\w+)"\s*,\s*&(\w+)\s*\}')


def rows_reaching(tree, rel, marker):
    """The names of rel's table rows {"name", &Handler} whose handler reaches marker (a pattern): in its own body or
    through a function of rel whose body holds it."""
    if not re.search(marker, tree.raw(rel)):
        return set()
    text = tree.text(rel)
    bodies = {}
    for full, _params, body, _start, _end in function_bodies(text):
        bodies.setdefault(full.split("::")[-1], []).append(body)
    reaching = {name for name, texts in bodies.items() if any(re.search(marker, t) for t in texts)}
    callers = {name for name, texts in bodies.items()
               if any(re.search(r"(?<![\w.>])%s\(" % re.escape(r), t) for r in reaching for t in texts)}
    reaching |= callers
    return {row for row, handler in ROW_RE.findall(text) if handler in reaching}


def crossing_names(tree):
    """The calls that cross between the system script's variables, the scenario's and the game variables."""
    reads_scenario = set()
    for rel in tree.files(API_DISPATCH_DIR):
        reads_scenario |= rows_reaching(tree, rel, r"\.GetScenarioVar\(")
    writes_system = set()
    for rel in tree.files(SCENARIO_DIR):
        writes_system |= rows_reaching(tree, rel, r"\bSetScriptVarInt\b")
    game = rows_reaching(tree, GAME2D_COMMANDS, r"\bGameState::Instance\(\)")
    game |= rows_reaching(tree, GAME_STATE_METHODS, r"\bGameState::Instance\(\)")
    needed(reads_scenario, "the System methods that read the scenario's variables")
    needed(writes_system, "the scenario commands that set the system script's variables")
    needed(game, "the game variables' methods and commands")
    return {"variable crossings": reads_scenario | writes_system | game}


def skip_key_names(tree):
    """The button whose state lets S switch skip mode on, and the setting that lets Ctrl pass unread lines."""
    handle = tree.function(CLICK_WAIT, "ClickWait::Handle")
    buttons = set(re.findall(r'IsMessageWindowButtonEnabled\("(\w+)"\)', branch(handle, "IsKeyPress(e, kVkS)")))
    settings = set(re.findall(r"\bUserConfig::Instance\(\)\.(\w+)", tree.function(CLICK_WAIT, "IsCtrlSkipHeld")))
    return {"skip key's names": needed(buttons, "%s: the button of the S key" % CLICK_WAIT) |
            needed(settings, "%s: Ctrl's setting" % CLICK_WAIT)}


def table_argument_names(tree):
    """The Game2D methods whose handler calls a host function that reads the table store."""
    readers = {full.split("::")[-1] for full, _params, body, _start, _end in function_bodies(tree.text(GAME2D_CONTENT))
               if full.startswith("Game2DHost::") and "ContentTable(" in body}
    methods = set()
    for reader in needed(readers, "%s: the host functions that read a table" % GAME2D_CONTENT):
        methods |= rows_reaching(tree, GAME2D_CONTENT_METHODS, r"\." + reader + r"\(")
    return {"Game2D methods that take a table": needed(methods, "%s: the methods that read a table" %
                                                       GAME2D_CONTENT_METHODS)}


def call_arguments(text, start):
    """The text between the bracket at start - 1 and its partner, string literals skipped."""
    depth, i = 1, start
    while i < len(text) and depth:
        if text[i] == '"':
            i = STRING_RE.match(text, i).end()
            continue
        depth += {"(": 1, ")": -1}.get(text[i], 0)
        i += 1
    return text[start:i - 1]


def update_log_lines(tree):
    """Patterns of the texts the game writes to its update log: literals as they are, the updater's name filled in,
    anything else any text; a text with no literal of its own (made elsewhere) gives none."""
    names = dict(re.findall(r'\b(k\w+)\s*=\s*"([^"]*)"', tree.text(UPDATE_NAMES)))
    patterns = []
    for rel in tree.files(UPDATE_DIR):
        text = tree.text(rel)
        for m in re.finditer(r"\bWriteUpdateLog\(", text):
            pattern = ""
            for piece in re.split(r"\s\+\s", call_arguments(text, m.end())):
                piece = re.sub(r"^std::string\((.*)\)$", r"\1", piece.strip())
                if STRING_RE.fullmatch(piece):
                    pattern += re.escape(STRING_RE.fullmatch(piece).group(1))
                elif piece in names:
                    pattern += re.escape(names[piece])
                else:
                    pattern += ".+"
            if pattern.replace(".+", ""):
                patterns.append(re.compile(pattern))
    return needed(patterns, "%s: the update log's lines" % UPDATE_DIR)


# ---- the documents ---------------------------------------------------------

def read_doc(root, rel):
    path = os.path.join(root, rel)
    if not os.path.isfile(path):
        raise ParseError("missing document " + rel)
    with open(path, encoding="utf-8") as f:
        return f.read()


def section(doc, heading, rel):
    """The lines of the section under the heading line `heading`, up to the next heading of its level or above."""
    lines = doc.split("\n")
    level = len(heading) - len(heading.lstrip("#"))
    for i, line in enumerate(lines):
        if line.strip() == heading:
            out = []
            for later in lines[i + 1:]:
                m = re.match(r"(#+) ", later)
                if m and len(m.group(1)) <= level:
                    break
                out.append(later)
            return out
    raise ParseError("%s: no heading %s" % (rel, heading))


def name_of(span):
    span = span.replace("\\|", "|")
    m = re.match(r"(?:[\w.]+\.)?(\w+)\(", span)
    return m.group(1) if m else span


def table_names(lines):
    """The names of the first cells of the table rows among lines; a table of examples (headed `| Written |`) names
    none."""
    names = set()
    examples = False
    for line in lines:
        if not line.startswith("|"):
            examples = False
            continue
        if line.startswith("| Written |"):
            examples = True
        if examples or re.match(r"\|\s*-", line):
            continue
        cells = re.split(r"(?<!\\)\|", line)
        if len(cells) > 1:
            names |= {name_of(s) for s in SPAN_RE.findall(cells[1])}
    return names


def paragraph_names(lines, lead):
    """The names of the paragraph that starts at the line beginning with `lead`, after `lead`."""
    for i, line in enumerate(lines):
        position = line.find(lead)
        if position < 0:
            continue
        text = line[position + len(lead):]
        for later in lines[i + 1:]:
            if not later.strip():
                break
            text += " " + later
        return {name_of(s) for s in SPAN_RE.findall(text)}
    raise ParseError("no line with " + lead)


def bullet_names(lines, lead):
    """The names of the list item that starts with `lead`, up to the next item or blank line."""
    for i, line in enumerate(lines):
        if not line.startswith(lead):
            continue
        text = line[len(lead):]
        for later in lines[i + 1:]:
            if not later.strip() or later.startswith("- "):
                break
            text += " " + later
        return {name_of(s) for s in SPAN_RE.findall(text)}
    raise ParseError("no list item " + lead)


JAPANESE_RE = re.compile("[\u3040-\u30ff\u3400-\u9fff]")


def quoted_log_lines(doc):
    """The backticked spans of the prose (outside code blocks) that hold Japanese: the log lines a document quotes."""
    spans = []
    fenced = False
    for line in doc.split("\n"):
        if line.lstrip().startswith("```"):
            fenced = not fenced
        elif not fenced:
            spans += [s for s in re.findall(r"`([^`]+)`", line) if JAPANESE_RE.search(s)]
    return spans


def setting_of(name):
    """A setting as the engine keys it: `config.ctrlSkipMode` is ctrlSkipMode."""
    return name[len("config."):] if name.startswith("config.") else name


def table_argument_rows(heading):
    """The methods of the section's table whose first argument is a table's name."""
    def read(doc, rel):
        names = set()
        for line in section(doc, heading, rel):
            cells = re.split(r"(?<!\\)\|", line)
            if len(cells) > 2 and cells[2].strip().startswith("table:"):
                names |= {name_of(s) for s in SPAN_RE.findall(cells[1])}
        return names
    return read


def word_of(span):
    """An end word as written: `talk:<name>` is the prefix talk:."""
    return span[:span.index(":") + 1] if ":" in span else span


# Each check: (document, list name, heading, how its names are read).
def table(heading):
    return lambda doc, rel: table_names(section(doc, heading, rel))


def paragraph(heading, lead, each=lambda name: name):
    return lambda doc, rel: {each(n) for n in paragraph_names(section(doc, heading, rel), lead)}


def after_lead(heading, lead):
    """The names of the paragraph in the section that starts with lead, and only single words."""
    return lambda doc, rel: {n for n in paragraph_names(section(doc, heading, rel), lead) if re.fullmatch(r"\w", n)}


def array_call(heading):
    """The Array.name(...) calls named in the section."""
    return lambda doc, rel: set(re.findall(r"`Array\.(\w+)\(", "\n".join(section(doc, heading, rel))))


CHECKS = [
    (LANGUAGE_DOC, "keywords", table("### Keywords")),
    (LANGUAGE_DOC, "operators", lambda doc, rel: table_names(section(doc, "## Operators", rel)) - {"typeof"}),
    (LANGUAGE_DOC, "global functions", table("## Global functions")),
    (LANGUAGE_DOC, "Array methods", array_call("## Global functions")),
    (LANGUAGE_DOC, "text methods", table("## Methods of texts")),
    (LANGUAGE_DOC, "array methods", table("## Methods of arrays")),
    (LANGUAGE_DOC, "Math methods", table("## `Math`")),
    (LANGUAGE_DOC, "Math constants", paragraph("## `Math`", "Its constants:")),
    (LANGUAGE_DOC, "JSON methods", table("## JSON")),
    (LANGUAGE_DOC, "regular-expression methods", table("## Regular expressions")),
    (LANGUAGE_DOC, "regular-expression flags", after_lead("## Regular expressions", "Flags:")),
    (SETTINGS_DOC, "ConfigState keys", table("## `ConfigState`'s keys")),
    (SETTINGS_DOC, "config variables", table("## The game's own settings screen: the `config.*` variables")),
    (GAME2D_DOC, "words of every run", table("## What ends every run")),
    (GAME2D_DOC, "keys' words", paragraph("## What ends every run", "The keys' words")),
    (GAME2D_DOC, "gesture words", paragraph("## What ends every run", "The pointer's gestures")),
    (GAME2D_DOC, "free-mode object words", paragraph("## The free mode", "The objects raise", word_of)),
    (GAME2D_DOC, "shoot-'em-up end words", paragraph("## The shoot-'em-up", "A run ends with", word_of)),
    (GAME2D_DOC, "platform end words", paragraph("## The platform game", "A run ends with", word_of)),
    (GAME2D_DOC, "RPG field end words", paragraph("## The RPG field", "A run ends with", word_of)),
    (GAME2D_DOC, "tactics end words", paragraph("## The tactics battle", "A run ends with", word_of)),
    (TUTORIAL_DOC, "backlog pictures", table("### The backlog's pictures")),
    (LANGUAGE_DOC, "variable crossings", table("## The system script's variables and the scenario's")),
    (OBJECTS_DOC, "Game2D methods that take a table", table_argument_rows("## `Game2D`")),
]

# Each check of a passage that must name what the sources hold (among other names):
# (document, list name, how its names are read).
NAMING_CHECKS = [
    (README_DOC, "skip key's names",
     lambda doc, rel: {setting_of(n) for n in bullet_names(doc.split("\n"), "- Keys:")}),
    (SETTINGS_DOC, "skip key's names",
     paragraph("## What ends auto mode and skip mode", "A turns auto mode on", setting_of)),
    (TUTORIAL_DOC, "skip key's names",
     paragraph("## 5. The message window, its save and load, and the choices", "The keys at a line:", setting_of)),
]


def source_names(tree):
    names = {}
    for reader in (language_names, settings_names, game2d_names, backlog_names, crossing_names, skip_key_names,
                   table_argument_names):
        names.update(reader(tree))
    return names


def differences(root):
    """The lines that tell each list's difference; empty when every document names what the sources hold."""
    tree = Tree(root)
    sources = source_names(tree)
    docs = {}
    out = []
    for rel, name, read in CHECKS:
        if rel not in docs:
            docs[rel] = read_doc(root, rel)
        listed = read(docs[rel], rel)
        held = sources[name]
        for missing in sorted(held - listed):
            out.append("%s: the %s do not list `%s`, which the sources hold" % (rel, name, missing))
        for extra in sorted(listed - held):
            out.append("%s: the %s list `%s`, which the sources do not hold" % (rel, name, extra))
    for rel, name, read in NAMING_CHECKS:
        if rel not in docs:
            docs[rel] = read_doc(root, rel)
        for missing in sorted(sources[name] - read(docs[rel], rel)):
            out.append("%s: where the keys are listed, the %s leave out `%s`, which the sources hold" %
                       (rel, name, missing))
    if UPDATES_DOC not in docs:
        docs[UPDATES_DOC] = read_doc(root, UPDATES_DOC)
    patterns = update_log_lines(tree)
    for quoted in quoted_log_lines(docs[UPDATES_DOC]):
        if not any(p.fullmatch(quoted) for p in patterns):
            out.append("%s: `%s` is no line the game writes to its update log" % (UPDATES_DOC, quoted))
    return out


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args(argv)
    try:
        lines = differences(args.root)
    except ParseError as e:
        print("check_doc_names: %s" % e, file=sys.stderr)
        return 1
    for line in lines:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
