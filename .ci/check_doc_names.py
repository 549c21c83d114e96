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

The reference's notes of calls that act otherwise than their names say
(the hover cursor's file forms, the weather's folders and file name, the
platform form of defineEnemy, what stays drawn over a 2D game's layer, what
Game2D.choose's second argument is, the modes that draw a 2D background,
the backlog sizes ignored, the fades the easing curves shape) and the
passages of the tutorial, the language and the 2D runs (one name a
declaration, the story's pictures over a 2D run, the tactics menu's 道具,
the box a free-mode tap touches) must hold the words that tell it, while
the code that makes it so is there.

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
    """The lines of the section under the heading line `heading`, up to the next heading of its level or above (a
    line of a fenced code block, such as a table's `# comment`, is no heading)."""
    lines = doc.split("\n")
    level = len(heading) - len(heading.lstrip("#"))
    for i, line in enumerate(lines):
        if line.strip() == heading:
            out = []
            fenced = False
            for later in lines[i + 1:]:
                if later.startswith("```"):
                    fenced = not fenced
                m = None if fenced else re.match(r"(#+) ", later)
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
        arguments = 2  # the column of the arguments, as the table's head names it
        for line in section(doc, heading, rel):
            cells = re.split(r"(?<!\\)\|", line)
            heads = [c.strip() for c in cells]
            if "Arguments" in heads:
                arguments = heads.index("Arguments")
            elif len(cells) > arguments and cells[arguments].strip().startswith("table:"):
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
    return out + window_part_differences(root)



# ---- the questions and the window's own parts --------------------------------

CONFIRM = "runtime/dialogs/confirm_dialog.cpp"
DIALOG_SETTINGS = "runtime/core/config_state.h"
ACTIONS = "runtime/script/system_script_actions.cpp"
ABOUT = "runtime/dialogs/about_box.cpp"
MAIN_WINDOW = "runtime/core/shell/main_window.cpp"
INPUT_FRAMES = "runtime/input/input_service.cpp"
SCREEN_DRAWING = "runtime/api/host/screen_show.cpp"
MENU_BAR_DRAWING = "runtime/render/menu_bar.cpp"
DOCS_INDEX = "docs/README.md"
CURSOR_FILES = "platform/cursor_file_qt.cpp"
SCRIPT_FILES = "runtime/script/system_script_files.cpp"
SHMUP_METHODS = "runtime/game2d/host/game2d_shmup_methods.cpp"
COMMAND_MENU = "runtime/genres/tactics/tactics_command_menu.cpp"
TACTICS_ACTIONS = "runtime/genres/tactics/game2d_tactics_host_actions.cpp"
MOVIE_BINDING = "runtime/media/movie/movie_dll_binding.cpp"
TESTING_DOC = "docs/testing.md"
DIAGNOSTICS_DOC = "docs/diagnostics.md"
FRAME_COMPOSITION = "runtime/api/host/host_screen.cpp"
UI_PARTS = "runtime/game2d/ui/ui_parts_layer.cpp"
BACKLOG_METHODS = "runtime/api/dispatch/api_backlog.cpp"
TITLE_SCREEN = "runtime/api/host/title_screen.cpp"
SYSTEM_SCREEN_SETTINGS = "runtime/api/system_screen_settings.cpp"
# The story's layers that the composition draws after the image layers, the
# 2D game's among them.
STORY_OVER_IMAGES = (r"ComposeImageLayer\(f, l\);[\s\S]*ComposeScriptSprite\(f, sp\);[\s\S]*"
                     r"ComposeCharacters\(f, screen, now\);[\s\S]*ComposeEventCg\(")
# The fades easing curves shape: the system UI's. A screen's own opening and closing fade has its fixed ease-out.
SYSTEM_UI_EASING = r"GetRenderCore\(\)\.SetSystemUiFadeEasing\(fade_in,\s*fade_out\)"
SCREEN_OWN_FADE = r"Compose\(\*s,\s*-1,\s*-1,\s*from\s*\+\s*\(to\s*-\s*from\)\s*\*\s*\(1\s*-\s*\(1\s*-\s*u\)\s*\*\s*\(1\s*-\s*u\)\)"
FADE_EASING_WORDS = ("system-ui fade", "a screen's own crossfade (a settings screen opened from the title) keeps its curve")

QUESTIONS_HEADING = "## The questions: their kinds and types"
SAVE_SCREENS_HEADING = "### Save and load screens"
ABOUT_HEADING = "### The about window"
MENU_BAR_HEADING = "### The menu bar"
TUTORIAL_SETTINGS_HEADING = "## 14. A settings screen"


def question_types(tree):
    """{type: [names]} of ParseDialogType, and the types in which ShowConfirmDialog shows the kind's own question
    (a look given its prompt, or the picture dialog after the switch)."""
    body = tree.function(CONFIRM, "ParseDialogType")
    types = {}
    for names, number in re.findall(r"for\s*\(\s*const char\s*\*\s*\w+\s*:\s*\{([^}]*)\}\s*\)\s*\{\s*if\s*\([^)]*\)"
                                    r"\s*return\s+(\d+)\s*;", body):
        types[number] = STRING_RE.findall(names)
    dispatch = tree.function(CONFIRM, "ShowConfirmDialog")
    cases = re.findall(r"\bcase\s+(\d+)\s*:\s*([^;]*;)", dispatch)
    if not types or not cases:
        raise ParseError("%s: the type names or the types' cases are not where they were" % CONFIRM)
    if set(types) != {n for n, _ in cases}:
        raise ParseError("%s: the type names and the types' cases differ" % CONFIRM)
    asking = {n for n, what in cases if re.fullmatch(r"break\s*;", what.strip()) or re.search(r"\bprompt\b", what)}
    return types, asking


def question_kinds(tree):
    """{kind: (caption, question, type as the reference writes it, key as it writes it)} of the built-in kinds."""
    strings = tree.table(CONFIRM, "kBuiltinKinds")
    if not strings or len(strings) % 4:
        raise ParseError("%s: the kinds' table is not four texts a row" % CONFIRM)
    fields = dict(re.findall(r"\bint\s+(\w+)\s*=\s*(\d+)\s*;", braced_struct(tree.text(DIALOG_SETTINGS),
                                                                             "DialogKindSettings")))
    lookup = tree.function(CONFIRM, "GetDialogType")
    own = dict(re.findall(r'if\s*\(\s*kind\s*==\s*"(\w+)"\s*\)\s*return\s+settings\.(\w+)\s*;', lookup))
    other = re.search(r"\?\s*(\d+)\s*:\s*it->second", lookup)
    aliases = dict(re.findall(r'if\s*\(\s*kind\s*==\s*"(\w+)"\s*\)\s*return\s+"(\w+)"\s*;',
                              tree.function(CONFIRM, "GetDialogKindAlias")))
    if not own or not other or not aliases or any(f not in fields for f in own.values()):
        raise ParseError("%s: the kinds' types are not where they were" % CONFIRM)
    kinds = {}
    for i in range(0, len(strings), 4):
        kind, caption, question, key = strings[i:i + 4]
        if kind in own:
            typed = fields[own[kind]]
        elif kind in aliases:
            typed = "as `%s`" % aliases[kind]
        else:
            typed = other.group(1)
        kinds[kind] = (caption, question, typed, key or "none")
    return kinds


def braced_struct(text, name):
    m = re.search(r"\bstruct\s+%s\b[^{;]*\{" % re.escape(name), text)
    if not m:
        raise ParseError("no struct " + name)
    return braced(text, m.end() - 1)


def row_cells(line):
    return [c.strip() for c in re.split(r"(?<!\\)\|", line)[1:-1]]


def table_rows(lines, head, rel):
    """The rows (their cells) of the table among lines whose first header cell is head."""
    out, inside = [], False
    for line in lines:
        if not line.startswith("|"):
            if inside:
                break
            continue
        cells = row_cells(line)
        if not inside:
            inside = bool(cells) and cells[0] == head
            continue
        if not re.match(r"\|\s*-", line):
            out.append(cells)
    if not inside:
        raise ParseError("%s: no table headed %s" % (rel, head))
    return out


def spans(cell):
    return SPAN_RE.findall(cell)


def cell_text(cell):
    """A cell as the tables write a value: the one backticked text, or the plain text."""
    found = spans(cell)
    return found[0] if len(found) == 1 and cell == "`%s`" % found[0] else cell


def code_blocks(lines):
    """The fenced blocks among lines, each as one text."""
    out, block = [], None
    for line in lines:
        if line.startswith("```"):
            if block is None:
                block = []
            else:
                out.append("\n".join(block))
                block = None
        elif block is not None:
            block.append(line)
    return out


def question_differences(tree, docs):
    out = []
    doc = docs(SETTINGS_DOC)
    lines = section(doc, QUESTIONS_HEADING, SETTINGS_DOC)
    types, asking = question_types(tree)
    listed = {cell_text(r[0]): spans(r[1]) for r in table_rows(lines, "Type", SETTINGS_DOC) if r}
    for number in sorted(set(types) | set(listed)):
        if number not in listed:
            out.append("%s: the question types do not list `%s`, which the sources hold" % (SETTINGS_DOC, number))
        elif number not in types:
            out.append("%s: the question types list `%s`, which the sources do not hold" % (SETTINGS_DOC, number))
        elif listed[number] != types[number]:
            out.append("%s: the question type `%s` is named %s, where the sources name it %s" %
                       (SETTINGS_DOC, number, ", ".join(listed[number]), ", ".join(types[number])))
    kinds = question_kinds(tree)
    rows = {cell_text(r[0]): tuple(cell_text(c) for c in r[1:5])
            for r in table_rows(lines, "Kind", SETTINGS_DOC) if len(r) >= 5}
    columns = ("caption", "question", "type", "\"do not ask again\" key")
    for kind in sorted(set(kinds) | set(rows)):
        if kind not in rows:
            out.append("%s: the question kinds do not list `%s`, which the sources hold" % (SETTINGS_DOC, kind))
        elif kind not in kinds:
            out.append("%s: the question kinds list `%s`, which the sources do not hold" % (SETTINGS_DOC, kind))
        else:
            for column, written, held in zip(columns, rows[kind], kinds[kind]):
                if written != held:
                    out.append("%s: the question kind `%s` has the %s %s, where the sources give %s" %
                               (SETTINGS_DOC, kind, column, written, held))
    # The texts of any other kind: the last caption and prompt GetDialogText falls back to.
    fallback = re.findall(r'\*(caption|prompt)\s*=\s*"([^"]+)"\s*;', tree.function(CONFIRM, "GetDialogText"))
    if len(fallback) < 2:
        raise ParseError("%s: the texts of any other kind are not where they were" % CONFIRM)
    said = paragraph_names(lines, "Any other kind")
    for what, text in fallback[-2:]:
        if text not in said:
            out.append("%s: any other kind's %s is `%s` in the sources" % (SETTINGS_DOC, what, text))
    out += save_screen_differences(tree, docs, kinds, types, asking)
    return out


def screen_scripts(tree):
    """{button id: the system script the message window's built-in action runs}."""
    body = tree.function(ACTIONS, "OnMessageWindowAction")
    scripts = {}
    for m in re.finditer(r"\bif\s*\(([^{]*)\)\s*\{", body):
        ids = re.findall(r'\bid\s*==\s*"(\w+)"', m.group(1))
        branch_body = braced(body, m.end() - 1)
        for call in re.finditer(r"\bRunScreenFromGame\(\s*id\s*,", branch_body):
            argument = call_arguments(branch_body, call.end())
            choice = re.fullmatch(r'\s*id\s*==\s*"(\w+)"\s*\?\s*"([^"]+)"\s*:\s*"([^"]+)"\s*', argument)
            if choice:
                for i in ids:
                    scripts[i] = choice.group(2) if i == choice.group(1) else choice.group(3)
            elif STRING_RE.fullmatch(argument.strip()):
                for i in ids:
                    scripts[i] = STRING_RE.fullmatch(argument.strip()).group(1)
            else:
                raise ParseError("%s: a screen the message window runs is named otherwise" % ACTIONS)
    return needed(scripts, "%s: the screens the message window's buttons run" % ACTIONS)


def save_screen_differences(tree, docs, kinds, types, asking):
    out = []
    lines = section(docs(TUTORIAL_DOC), SAVE_SCREENS_HEADING, TUTORIAL_DOC)
    listed = {cell_text(r[0]): (spans(r[1]) or [""])[0]
              for r in table_rows(lines, "Button", TUTORIAL_DOC) if len(r) >= 2}
    held = screen_scripts(tree)
    for button in sorted(set(held) | set(listed)):
        if listed.get(button) != held.get(button):
            out.append("%s: the button `%s` runs %s, where the sources run %s" %
                       (TUTORIAL_DOC, button, listed.get(button, "nothing"), held.get(button, "nothing")))
    # The example that asks before it writes over a slot gives its question a type that asks.
    names = {name: number for number, all_names in types.items() for name in all_names}
    asked = [b for b in code_blocks(lines) if re.search(r'Confirm\.showSlot\(\s*"(\w+)"', b)]
    if not asked:
        out.append("%s: no example asks with Confirm.showSlot" % TUTORIAL_DOC)
    for block in asked:
        kind = re.search(r'Confirm\.showSlot\(\s*"(\w+)"', block).group(1)
        given = re.search(r'Confirm\.setType\(\s*"%s"\s*,\s*("?)(\w+)\1\s*\)' % re.escape(kind), block)
        typed = (names.get(given.group(2), "0") if given.group(1) else given.group(2)) if given else None
        default = kinds.get(kind, ("", "", "0", ""))[2]
        if given and given.start() > block.index("Confirm.showSlot"):
            typed = None
        if (typed if typed is not None else default) not in asking:
            out.append("%s: the example's Confirm.showSlot(\"%s\", …) does not ask the kind's question: its type is "
                       "%s" % (TUTORIAL_DOC, kind, typed if typed is not None else default + ", its own until set"))
        if not re.search(r'System\.getVarInt\(\s*"confirm\.result"\s*\)', block):
            out.append("%s: the example does not read its answer, confirm.result" % TUTORIAL_DOC)
    return out


def named_in(lines):
    return set(SPAN_RE.findall("\n".join(lines)))


def about_differences(tree, docs):
    """The about window's files and the build file's fields, each named where the tutorial tells them."""
    text = tree.text(ABOUT)
    files = needed(set(re.findall(r'\bBesideExecutable\(\s*"([^"]+)"\s*\)', text)), "%s: the about files" % ABOUT)
    fields = needed(set(re.findall(r'\bReadJsonStringField\(\s*\w+\s*,\s*"(\w+)"\s*\)', text)),
                    "%s: the build file's fields" % ABOUT)
    named = named_in(section(docs(TUTORIAL_DOC), ABOUT_HEADING, TUTORIAL_DOC))
    return ["%s: the about window's part leaves out `%s`, which the program reads" % (TUTORIAL_DOC, name)
            for name in sorted((files | fields) - named)]


def default_menus(tree):
    """The engine's own menus and items, without their access keys."""
    body = tree.function(MAIN_WINDOW, "MainWindow::InstallDefaultMenu")
    texts = [re.sub(r"\(&\w\)$", "", t) for t in re.findall(r'\.text\s*=\s*"([^"]+)"', body)]
    tops = re.search(r"SetMenuBar\(\s*\{([^}]*)\}\s*\)", body)
    if not texts or not tops:
        raise ParseError("%s: the engine's own menus are not where they were" % MAIN_WINDOW)
    named = dict(re.findall(r'\b(\w+)\.text\s*=\s*"([^"]+)"', body))
    top = [re.sub(r"\(&\w\)$", "", named[v.strip()]) for v in tops.group(1).split(",") if v.strip() in named]
    replaced = re.search(r"SetMenuBar\(\s*menus\s*\)", tree.function(MAIN_WINDOW, "MainWindow::ReplaceMenuBar"))
    return set(texts), set(top), bool(replaced)


def menu_differences(tree, docs):
    items, _top, _replaced = default_menus(tree)
    menu_text = "\n".join(section(docs(TUTORIAL_DOC), MENU_BAR_HEADING, TUTORIAL_DOC))
    return ["%s: the menu bar's part leaves out the engine's own %s" % (TUTORIAL_DOC, name)
            for name in sorted(items) if name not in menu_text]


def menu_line_differences(tree, docs):
    """README's line of the menu bar: the engine's own menus, the reference's `Menu`, and that a game's replace
    them."""
    out = []
    _items, top, replaced = default_menus(tree)
    bullet = next((b for b in docs(README_DOC).split("\n- ") if b.startswith("The menu bar")), "")
    for name in sorted(top):
        if name not in bullet:
            out.append("%s: the menu bar's line leaves out the engine's own %s" % (README_DOC, name))
    if "`Menu`" not in bullet or "#menu" not in bullet:
        out.append("%s: the menu bar's line does not point to the reference's `Menu`" % README_DOC)
    if replaced and "replace" not in bullet:
        out.append("%s: the menu bar's line does not say that a game's menus replace the engine's" % README_DOC)
    return out


def first_copy(doc):
    """The folder the tutorial's first shell block copies whole, or None."""
    block = re.search(r"```sh\n(.*?)```", doc, re.S)
    m = re.search(r"^cp -r (\S+) ", block.group(1), re.M) if block else None
    return m.group(1).rstrip("/") + "/" if m else None


def start_differences(docs):
    """Where the tutorial is summed up, it starts from the folder its first command copies."""
    tutorial = docs(TUTORIAL_DOC)
    copied = first_copy(tutorial)
    if copied is None:
        return []
    places = [(TUTORIAL_DOC, tutorial[:tutorial.index("\n## ")]),
              (README_DOC, next((p for p in docs(README_DOC).split("\n\n") if p.startswith("Making a game:")), "")),
              (DOCS_INDEX, next((b for b in docs(DOCS_INDEX).split("\n- ") if b.startswith("[making-a-game.md]")), ""))]
    out = []
    for rel, text in places:
        if "`%s`" % copied not in text and "`%s`" % copied.rstrip("/") not in text:
            out.append("%s: the tutorial's start, `%s` (its first command copies it), is not named" % (rel, copied))
        if re.search(r"\bfrom\s+an\s+empty\s+folder\s+to\b", text):
            out.append("%s: the tutorial is said to go from an empty folder, where its first command copies `%s`" %
                       (rel, copied))
    return out


def keep_open_differences(tree, docs):
    """The tutorial's settings screen, opened from the title, keeps itself open when a title button's code may, and
    else says why it does not."""
    title_runs_apart = "ExecuteString(" not in tree.function(ACTIONS, "SystemScriptEngine::OnTitleAction")
    lines = section(docs(TUTORIAL_DOC), TUTORIAL_SETTINGS_HEADING, TUTORIAL_DOC)
    text = "\n".join(lines)
    if title_runs_apart:
        if "`Screen.setKeepOpen" not in text or "`Title.register`" not in text:
            return ["%s: the settings screen does not say why setKeepOpen cannot keep a screen of the title's open" %
                    TUTORIAL_DOC]
        return []
    if not any("Screen.setKeepOpen(" in b for b in code_blocks(lines)):
        return ["%s: the settings screen could keep itself open with Screen.setKeepOpen" % TUTORIAL_DOC]
    return []


# The reference's notes that tell what a call does otherwise than its name says, each with the code that makes it
# so: (object's heading, method, source file, function or None, the code, the words the note must hold).
NOTES = [
    ("## `Input`", "update", INPUT_FRAMES, "ReadPlayerInput", r"\binput\.Update\(\)",
     ("every frame", "must not", "wait")),
    ("### `Input`", "update", INPUT_FRAMES, "ReadPlayerInput", r"\binput\.Update\(\)",
     ("every frame", "must not", "wait")),
    ("## `Screen`", "setButtonEnabled", SCREEN_DRAWING, None, r"!usable\s*&&\s*b\.inactiveTexture\s*!=\s*0",
     ("disabled picture", "without one", "normal picture")),
    ("## `MenuBar`", "setButtonEnabled", MENU_BAR_DRAWING, None, r"!b\.enabled\s*&&\s*b\.inactive\s*>\s*0",
     ("inactive picture", "without one", "normal picture")),
    # The forms the cursor reader decodes; a PNG is none of them.
    ("## `Window`", "setHoverCursor", CURSOR_FILES, "DecodeCursorBytes", r'"RIFF"[^;]*"ACON"[\s\S]*DecodeIconDirectory',
     (".cur", ".ico", ".ani", "first frame", "png")),
    # The weather's settings: the folders it is read from, under the scripts' folder, and the name as the file's.
    ("## `Game2D`", "setWeather", MODE_STEPS, "Game2DHost::LoadWeather",
     r'ReadCappedText\("game2d/"\s*\+\s*trimmed[^;]*ReadCappedText\("particle/"\s*\+\s*trimmed',
     ("script/game2d/", "script/particle/", "json object")),
    ("## `Game2D`", "setWeather", SCRIPT_FILES, None, r'ending\s*!=\s*"\.txt"\s*&&\s*ending\s*!=\s*"\.tsf"',
     ("snow.json", "with its ending as it is", "snow.txt")),
    # A platform enemy of defineEnemy gets no behaviour but flying, so its shot never fires.
    ("## `Game2D`", "defineEnemy", SHMUP_METHODS, "Game2DDefineEnemyMethod",
     r"if\s*\(!type\.move\.empty\(\)\)\s*\{\s*type\.behavior\s*=\s*kEnemyFly;",
     ('"fly"', "never fires", '"shoot"', "behavior column")),
    # The story's characters, sprites and event picture are drawn over the game's image layer.
    ("## `Game2D`", "attach", FRAME_COMPOSITION, None, STORY_OVER_IMAGES,
     ("characters", "sprites", "event picture", "chara_clear", "bg.hidelayer")),
    # The choice window's second argument names the answer (its event and the game state value) and draws nothing.
    ("## `Game2D`", "choose", UI_PARTS, "Game2DUiPartsLayer::FinishEntry", r'"choose:"\s*\+\s*s\.current\.tag',
     ("the tag names the answer", 'the event "choose:', "no prompt", "shows the items alone")),
    ("## `Game2D`", "choose", UI_PARTS, "StepGame2DUiParts", r"variables->SetInteger\(answer\.tag,\s*answer\.value\)",
     ("game state value named by the tag", "number from 1", "0 when cancelled")),
    # The background layers: the shoot-'em-up's, which the free mode draws too; the RPG and tactics modes keep them.
    ("## `Game2D`", "setBackground", HOST, None,
     r"if\s*\(s\.mode\s*==\s*kGame2DShmup\s*\|\|\s*s\.mode\s*==\s*kGame2DFree\)\s*\{\s*"
     r"DrawBackgroundLayers2D\(tools,\s*s\.backgrounds",
     ("the shoot-'em-up, the platform game and the free mode", "rpg and tactics modes store it and draw nothing")),
    # The backlog's sizes take a size above 0 only.
    ("## `Backlog`", "setFontSize", BACKLOG_METHODS, "SetFontSize", r"if\s*\(text\s*>\s*0\)\s*l\.textSize\s*=",
     ("0 or less is ignored",)),
    ("## `Title`", "setFadeEasing", TITLE_SCREEN, "SetTitleFadeEasing", SYSTEM_UI_EASING, FADE_EASING_WORDS[:1]),
    ("## `Title`", "setFadeEasing", SCREEN_DRAWING, "AnimateOpacity", SCREEN_OWN_FADE, FADE_EASING_WORDS[1:]),
    ("## `System`", "setFadeEasing", SYSTEM_SCREEN_SETTINGS, "SetScreenFadeEasing", SYSTEM_UI_EASING,
     FADE_EASING_WORDS[:1]),
    ("## `System`", "setFadeEasing", SCREEN_DRAWING, "AnimateOpacity", SCREEN_OWN_FADE, FADE_EASING_WORDS[1:]),
]

# The passages of the tutorial and the language that tell what the code does otherwise than an author may take
# for granted, each with the code that makes it so: (document, heading, source file, function or None, the code,
# the words the passage must hold).
PASSAGES = [
    # A declaration takes one name: no list after var, let or const.
    (LANGUAGE_DOC, "## Statements", PARSER, "ScriptParser::ParseStatement",
     r'StmtKind::VarDecl;[^{}]*?Advance\(\);\s*if\s*\(MatchOperator\("="\)\)\s*s->initializer\s*=\s*'
     r'ParseExpression\(\);\s*SkipSemicolon\(\);',
     ("one variable", "`var a = 0, b = 0;` is a syntax error")),
    # A 2D run started from the story plays under the story's characters and pictures.
    (TUTORIAL_DOC, "## 7. A 2D stage", FRAME_COMPOSITION, None, STORY_OVER_IMAGES,
     ("over the game's picture", "chara_clear", "clearsprites", "cleareventcg", "fadeout")),
    # The tactics menu's 道具: a player's unit, and an item of the party's that is no key item, also one for the
    # field alone.
    (TUTORIAL_DOC, "## 9. A tactics battle", COMMAND_MENU, "TacticsUnitCommands",
     r"self->side\s*==\s*static_cast<std::int32_t>\(TacSide::Player\)\s*&&\s*!TacticsUsableItems\(sources\)\.empty\(\)",
     ("道具", "player's side", "not a\nkey item")),
    (TUTORIAL_DOC, "## 9. A tactics battle", COMMAND_MENU, "TacticsUsableItems",
     r"if\s*\(item\s*!=\s*nullptr\s*&&\s*!item->key\)\s*out\.push_back",
     ("usable only on the field", "counts too")),
    # The reasons the skill and item lists give: an item that only restores is greyed while nobody it reaches is
    # hurt, a skill by the field, its MP and its range in that order, and a friend is a skill's target only below
    # its max HP.
    (TUTORIAL_DOC, "## 9. A tactics battle", TACTICS_ACTIONS, "Impl::BuildActionList",
     r'RpgUseIn::Field\)\s*\{\s*entry\.enabled\s*=\s*false;\s*entry\.reason\s*=\s*"tac_pick_not_here";\s*\}\s*'
     r'else\s+if\s*\(item\.state_add\.empty\(\)\s*&&\s*item\.state_remove\.empty\(\)\s*&&\s*!someone_hurt\)',
     ("item: ここでは使えない when its `use_in` is `field`; 範囲に相手がいない when it only restores",
      "adds and removes no state", "below max hp", "herb with the hero alone at full hp")),
    (TUTORIAL_DOC, "## 9. A tactics battle", TACTICS_ACTIONS, "Impl::BuildActionList",
     r'"tac_pick_not_here";\s*\}\s*else\s+if\s*\(unit\.mp\s*<\s*entry\.cost\)\s*\{[^}]*"tac_pick_no_mp";\s*\}\s*'
     r'else\s+if\s*\(tac::TacticsTargetsInRange\(',
     ("skill: ここでは使えない when its `use_in` is `field`, else mp が足りない", "else 範囲に相手がいない")),
    # A synchronous movie start is given up after 5 s, and the movie the library starts later is stopped.
    (TESTING_DOC, "## End-to-end runs", MOVIE_BINDING, "MovieDllBinding::PlayMovie",
     r'elapsed\s*>=\s*static_cast<std::uint64_t>\(m_watchdog_ms\)\)\s*\{[^}]*given_up\s*=\s*"watchdog";',
     ("lasts as long as the movie library takes (at most 5 s", "given up", "stopped")),
    (DIAGNOSTICS_DOC, "### A movie start the movie library does not answer", MOVIE_BINDING, None,
     r'm_watchdog_ms\s*=\s*5000;',
     ("at most 5 seconds", "given up", "stops it")),
    (TUTORIAL_DOC, "## 9. A tactics battle", COMMAND_MENU, "TacticsTargetsInRange",
     r"if\s*\(allies\s*&&\s*other\.hp\s*>=\s*other\.maxHp\)\s*continue;",
     ("for a healing skill a friend below max hp",)),
    # A free-mode tap touches the unrotated box, flips followed as drawn, a blinking object in its hidden phase too.
    (GAME2D_DOC, "## What ends every run", FREE_OBJECTS, "Game2DObjectStore::HitTest",
     r"if\s*\(o\.removed\s*\|\|\s*!o\.visible\s*\|\|\s*!o\.hit\)\s*continue;\s*float[^;]*;\s*"
     r"if\s*\(!o\.DrawnRect\(",
     ("unrotated box", "its rotation is not counted", "touched in its hidden phase too")),
    (GAME2D_DOC, "## What ends every run", FREE_OBJECTS, "FreeObject::DrawnRect",
     r"drawn_w\s*=\s*w\s*\*\s*\(flipX\s*\?\s*-scaleX\s*:\s*scaleX\)",
     ("mirrored by a flip as it is drawn",)),
]


def note_differences(tree, docs):
    out = []
    doc = docs(OBJECTS_DOC)
    for heading, method, rel, function, code, words in NOTES:
        source = tree.function(rel, function) if function else tree.text(rel)
        if not re.search(code, source):
            raise ParseError("%s: the code behind the note of %s is not where it was" % (rel, method))
        row = next((line for line in section(doc, heading, OBJECTS_DOC) if line.startswith("| `%s` |" % method)), "")
        note = row_cells(row)[-1].lower() if row else ""
        for word in words:
            if word not in note:
                owner = heading.strip("#` ") + ("'s value" if heading.startswith("###") else "'s")
                out.append("%s: %s %s does not say %s" % (OBJECTS_DOC, owner, method, word))
    return out


def passage_differences(tree, docs):
    out = []
    for rel, heading, source, function, code, words in PASSAGES:
        text = tree.function(source, function) if function else tree.text(source)
        if not re.search(code, text):
            raise ParseError("%s: the code behind the passage of %s is not where it was" % (source, heading))
        passage = " ".join("\n".join(section(docs(rel), heading, rel)).split()).lower()
        for word in words:
            if " ".join(word.split()).lower() not in passage:
                out.append("%s: %s does not say %s" % (rel, heading.lstrip("# "), " ".join(word.split())))
    return out


def window_part_differences(root):
    """The lines that tell where the questions, the save screens, the about window, the menu bar, the tutorial's
    start and the notes of the reference differ from the sources."""
    tree = Tree(root)
    cache = {}

    def docs(rel):
        if rel not in cache:
            cache[rel] = read_doc(root, rel)
        return cache[rel]

    out = []
    parts = (lambda: question_differences(tree, docs), lambda: about_differences(tree, docs),
             lambda: menu_differences(tree, docs), lambda: menu_line_differences(tree, docs),
             lambda: start_differences(docs),
             lambda: keep_open_differences(tree, docs), lambda: note_differences(tree, docs),
             lambda: passage_differences(tree, docs))
    for part in parts:
        try:
            out += part()
        except ParseError as e:
            # A document without the heading or table a part reads differs from the sources; a source of another
            # shape is an error.
            if not re.match(r"[\w/.-]+\.md: ", str(e)):
                raise
            out.append(str(e))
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
