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

LANGUAGE_DOC = "docs/script-language.md"
SETTINGS_DOC = "docs/settings.md"
GAME2D_DOC = "docs/game2d-runs.md"
TUTORIAL_DOC = "docs/making-a-game.md"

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
    """The names of the first cells of the table rows among lines."""
    names = set()
    for line in lines:
        if not line.startswith("|") or re.match(r"\|\s*-", line):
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
]


def source_names(tree):
    names = {}
    for reader in (language_names, settings_names, game2d_names, backlog_names):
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
