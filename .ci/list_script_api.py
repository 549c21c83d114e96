#!/usr/bin/env python3
"""Lists the script objects and the scenario commands, read from the engine sources.

  * docs/script-objects.md: every object the system script can call, with
    the names of its methods. The objects are the rows of the dispatcher's
    object chain (ApiChainEntry tables) and of any table whose rows pair an
    object name with a method table, and the 2D family the dispatcher hands
    to its registry (its methods: the names the registry's Insert calls
    give, literally or from the rows of the table they walk). An object's
    methods are the rows of the method tables
    its handler reaches, following the functions it calls (a branch on
    another object's name is not followed), the names its functions compare
    the method with, and the rows of its stand-in table.
  * docs/scenario-commands.md: every scenario command name with its family.
    A command table is any table whose rows pair a name (or an object and a
    method) with a handler taking a CommandContext, or a module's
    ModuleCommand; its family is the name of the function that returns it
    (DisplayCommands: Display), else of the table (kGame2DCommands: Game2D).

  * the values a script expression reads (the engine queries' rows and the
    modules' query rows), by object.

Each row may carry its line, a comment right above it: "// args: ...;
answer: ...; does: ...". The objects, values and command families named in
DESCRIBED_OBJECTS, DESCRIBED_VALUES and DESCRIBED_FAMILIES are written as
tables of those lines, and a row of theirs without one is an error (exit 1);
so is a line above no listed row. A 2D family method registered from a list
of names has its line in a comment table keyed by its full name beside that
list ("// Object.method: args: ...; answer: ...; does: ..."); a key naming
no registered method is an error too. The others are listed by name: the
objects of the outside genre plug-in (GENRE_PLUGIN_OBJECTS), whose arguments
are the plug-in's own, in a section of their own, and the rest apart; with
--strict (the project's test runs it so) any of the rest is an error.

Tables are found by their shape anywhere under runtime/, not by the files
that hold them. With --check it exits 1 and shows the difference when a
document is not what the sources say; with --write it writes them. Python 3
standard library only; it reads the sources as text and never runs anything.
"""

import argparse
import os
import re
import sys
from collections import OrderedDict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import list_stand_ins  # noqa: E402
from list_stand_ins import ParseError, STRING_RE, braced, bullet, code_list, para, plural  # noqa: E402

OBJECTS_DOCUMENT = "docs/script-objects.md"
COMMANDS_DOCUMENT = "docs/scenario-commands.md"
GENERATED_NOTE = "<!-- written by .ci/list_script_api.py --write; do not edit by hand -->"
FOLLOW_DEPTH = 5
MAX_SHOWN = 40

# The objects, the objects' expression values and the command families whose
# every row carries its line; the test fails for a row of these without one.
DESCRIBED_OBJECTS = frozenset({
    "Anime",
    "AutoSkip",
    "Background",
    "Backlog",
    "BattleFx",
    "Bg",
    "BgMovie",
    "BlendMode",
    "Camera",
    "Chara",
    "Character",
    "ConfigState",
    "Confirm",
    "Cursor",
    "Cutin",
    "Debug",
    "Display",
    "Draw",
    "Easing",
    "Effect",
    "Emote",
    "EventCG",
    "Eyecatch",
    "FX",
    "Filter",
    "FxMovie",
    "Gallery",
    "Game2D",
    "GameState",
    "Grid",
    "Input",
    "InputUtility",
    "LipSync",
    "List",
    "Live2D",
    "Mask",
    "Menu",
    "MenuBar",
    "MessageFace",
    "MessageWindow",
    "Motion",
    "Movie",
    "MovieLayer",
    "Particle",
    "Pellick",
    "PlayerName",
    "Preload",
    "QuickResume",
    "QuickSave",
    "Reading",
    "RenderTarget",
    "Rpg",
    "SaveBackup",
    "SaveSlot",
    "Scenario",
    "Scene3D",
    "SceneTrans",
    "Scissor",
    "Screen",
    "Scripts",
    "Select",
    "Sound",
    "Sound.BGM",
    "Sound.SE",
    "Sprite",
    "SpriteSheet",
    "StaffRoll",
    "Steam",
    "Storages",
    "Suspend",
    "System",
    "SystemMenu",
    "Table",
    "Tactics",
    "Text",
    "TextInput",
    "TextureFilter",
    "Timer",
    "Title",
    "Transition",
    "Update",
    "VersionDialog",
    "Vertical",
    "VoiceCharacter",
    "Window",
})
# The objects answered by the outside genre plug-in: the engine registers
# their method names and forwards each call with its arguments as given, so
# their arguments and answers are the plug-in's own. Every other object is
# in DESCRIBED_OBJECTS.
GENRE_PLUGIN_OBJECTS = frozenset({
    "Cards",
    "Defense",
    "Dungeon",
    "Explore",
    "Idle",
    "Physics2D",
    "Puzzle",
    "Rhythm",
})
DESCRIBED_VALUES = frozenset({
    "Anime",
    "AutoSkip",
    "Backlog",
    "Camera",
    "Chara",
    "Character",
    "ConfigState",
    "Confirm",
    "Cursor",
    "Debug",
    "Easing",
    "EventCG",
    "Eyecatch",
    "Gallery",
    "Input",
    "InputUtility",
    "LipSync",
    "Live2D",
    "MenuBar",
    "MessageWindow",
    "Motion",
    "Movie",
    "Particle",
    "Preload",
    "QuickResume",
    "QuickSave",
    "RenderTarget",
    "SaveBackup",
    "SaveSlot",
    "Scene3D",
    "SceneTrans",
    "Screen",
    "Select",
    "Sound",
    "Sound.sysse",
    "Sound.sysvoice",
    "StaffRoll",
    "Steam",
    "Storages",
    "Suspend",
    "System",
    "System.font",
    "System.messageWindow",
    "System.saveLoad",
    "Text",
    "TextInput",
    "Timer",
    "Title",
    "Transition",
    "VersionDialog",
    "VoiceCharacter",
    "Window",
})
DESCRIBED_FAMILIES = frozenset({
    "BattleFx",
    "Choice",
    "Display",
    "Effect",
    "Emote",
    "Flow",
    "Frame",
    "Gallery",
    "Game2D",
    "Handover",
    "Live2D",
    "Message",
    "Mode",
    "Model",
    "Motion",
    "Movie",
    "Sim",
    "Sound",
    "Variable",
    "Window",
})
# A short name defined in more places than this is a general helper, not followed.
MAX_DEFINITIONS = 3

_TABLE_RE = re.compile(r"\b(\w+)[ \t]*(?:\[[ \t]*\w*[ \t]*\])?[ \t]*=[ \t]*\{")
_DECLARATION_RE = re.compile(r"[ \t]*(?:(?:static|constexpr|const|inline|extern)[ \t]+)*([\w:<>, \*]*[\w>\*])[ \t]+$")
_API_HANDLER_RE = re.compile(r"\b(\w+)\s*\(\s*ApiCall\s*&\s*\w*\s*\)\s*\{")
_BUILTIN_HANDLER_RE = re.compile(r"\b(\w+)\s*\(\s*const\s+[\w:]+\s*&\s*\w*\s*,\s*BuiltinValue\s*\*\s*\w*\s*\)\s*\{")
_COMMAND_HANDLER_RE = re.compile(r"\b(\w+)\s*\(\s*(?:CommandContext|ModuleCommand)\s*&\s*\w*\s*\)\s*\{")
_LAMBDA_RE = re.compile(r"^\[[^\]]*\]\s*\(")
# Where a function may be defined: a name, its parameters and an opening brace (a superset).
_MAYBE_DEFINITION_RE = re.compile(r"(\w+)\s*\([^;{}]*\)[\s\w]*\{")


def top_level_rows(body):
    """The rows of a table initializer: the text of each brace pair at its top level."""
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '"':
            m = STRING_RE.match(body, i)
            i = m.end() if m else i + 1
            continue
        if c == "{":
            inner = braced(body, i)
            out.append(inner)
            i += len(inner) + 2
            continue
        i += 1
    return out


def fields(row):
    """The top-level comma-separated fields of a row."""
    out, depth, start, i = [], 0, 0, 0
    while i < len(row):
        c = row[i]
        if c == '"':
            m = STRING_RE.match(row, i)
            i = m.end() if m else i + 1
            continue
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            out.append(row[start:i].strip())
            start = i + 1
        i += 1
    last = row[start:].strip()
    if last:
        out.append(last)
    return out


_LITERALS_RE = re.compile(r'"(?:[^"\\]|\\.)*"(?:\s*"(?:[^"\\]|\\.)*")*')


def literal(field):
    """The text of a string literal (adjacent literals joined), else None."""
    if not _LITERALS_RE.fullmatch(field):
        return None
    return "".join(STRING_RE.findall(field))


def function_ref(field):
    """The function a field names (`&Fn`, `Fn`, `ns::Fn`), 'lambda' for a lambda, else None."""
    if _LAMBDA_RE.match(field):
        return "lambda"
    m = re.fullmatch(r"&?\s*((?:\w+::)*[A-Za-z_]\w*)", field)
    return m.group(1) if m else None


class Table:
    def __init__(self, rel, element, name, rows, start, end):
        self.rel, self.element, self.name, self.rows, self.start, self.end = rel, element, name, rows, start, end


class Index:
    """The tables and handler names of the engine sources."""

    def __init__(self, src):
        self.src = src
        self.tables = OrderedDict()  # name -> [Table]
        self.api_handlers, self.builtin_handlers, self.command_handlers = set(), set(), set()
        self._definitions = {}
        self._defined_in = {}  # short name -> files that may define it
        for rel in src.raw:
            text = src.text(rel)
            for name in set(_MAYBE_DEFINITION_RE.findall(text)):
                self._defined_in.setdefault(name, []).append(rel)
            for m in _TABLE_RE.finditer(text):
                declaration = _DECLARATION_RE.fullmatch(text, text.rfind("\n", 0, m.start()) + 1, m.start())
                if not declaration:
                    continue
                try:
                    body = braced(text, m.end() - 1)
                except ParseError:
                    continue
                inner = body.strip()
                if (inner.startswith("{") and inner.endswith("}") and len(braced(inner, 0)) == len(inner) - 2
                        and top_level_rows(inner[1:-1])):
                    body = inner[1:-1]  # std::array's {{ ... }}, not a C array of one row
                rows = [fields(r) for r in top_level_rows(body)]
                if not rows and not STRING_RE.search(body):
                    continue
                if not rows:
                    rows = [[f] for f in fields(body)]
                table = Table(rel, declaration.group(1), m.group(1), rows, m.end(), m.end() + len(body))
                self.tables.setdefault(table.name, []).append(table)
            self.api_handlers.update(_API_HANDLER_RE.findall(text))
            self.builtin_handlers.update(_BUILTIN_HANDLER_RE.findall(text))
            self.command_handlers.update(_COMMAND_HANDLER_RE.findall(text))

    def table(self, name, rel):
        """The table `name` as seen from `rel`: the file's own, else the only one of that name."""
        found = self.tables.get(name.split("::")[-1], [])
        own = [t for t in found if t.rel == rel]
        if own:
            return own[0]
        return found[0] if len(found) == 1 else None

    def definitions(self, name, rel):
        """[(file, (name, params, body, start, end))] of the function `name` (qualified names match their tail)."""
        short = name.split("::")[-1]
        if short not in self._definitions:
            found = []
            for other in self._defined_in.get(short, []):
                for f in self.src.functions(other):
                    if f[0].split("::")[-1] == short:
                        found.append((other, f))
            self._definitions[short] = found
        found = self._definitions[short]
        if "::" in name:
            qualified = [d for d in found if d[1][0].endswith(name)]
            found = qualified or found
        own = [d for d in found if d[0] == rel]
        return own or found

    def method_names(self, table):
        """The method names of a method table, or None when the table is not one."""
        if not table.rows or any(not row or literal(row[0]) is None for row in table.rows):
            return None
        if "StandIn" in table.element:
            return None  # listed from the stand-in tables, apart
        if "Method" in table.element:
            return [literal(row[0]) for row in table.rows]
        handlers = self.api_handlers | self.builtin_handlers
        for row in table.rows:
            if len(row) != 2:
                return None
            fn = function_ref(row[1])
            if fn is None or (fn != "lambda" and fn.split("::")[-1] not in handlers):
                return None
        return [literal(row[0]) for row in table.rows]


# ---- the rows' own lines -------------------------------------------------------

# A row's line: the whole-line // comments right above the row (or above the
# comparison that names a method), "args: ...; answer: ...; does: ...", its
# continuation lines joined. "args: none" for a method that takes none. A
# method whose answer a script cannot read may end its line with "; learn:
# ...": the values that tell a script how the call went.
_DOC_RE = re.compile(r"args:\s*(?P<args>.*?);\s*answer:\s*(?P<answer>.*?);\s*does:\s*(?P<does>\S.*?)"
                     r"(?:;\s*learn:\s*(?P<learn>\S.*))?", re.S)
_COMMENT_RE = re.compile(r"^\s*//(?![/!])\s?(.*)$")
# A row that starts its line: its first string, and its second when it has one.
_ROW_START_RE = re.compile(r'^\s*\{+\s*("(?:[^"\\]|\\.)*")\s*(?:,\s*("(?:[^"\\]|\\.)*"))?')


class Doc:
    def __init__(self, args, answer, does, learn=""):
        self.args, self.answer, self.does, self.learn = args, answer, does, learn


# A method registered from a list of names has no row of its own: its line
# is in a table of comments beside that list, keyed by its full name,
# "// Object.method: args: ...; answer: ...; does: ...", continued on the
# comment lines below it up to the next key or a line that is no comment.
_KEYED_RE = re.compile(r"^\s*//\s?([A-Z][\w.]*)\.(\w+):\s+(args:.*)$")
KEYED = "(keyed)"


def keyed_docs(src):
    """{(object, method): (file, comment line, text)} of the keyed lines under runtime/."""
    found = {}
    for rel in src.raw:
        if ": args:" not in src.raw[rel]:
            continue
        lines = src.raw[rel].split("\n")
        i = 0
        while i < len(lines):
            m = _KEYED_RE.match(lines[i])
            if not m:
                i += 1
                continue
            start, parts = i, [m.group(3).strip()]
            i += 1
            while i < len(lines):
                more = _COMMENT_RE.match(lines[i])
                if not more or not more.group(1).strip() or _KEYED_RE.match(lines[i]):
                    break
                parts.append(more.group(1).strip())
                i += 1
            key = (m.group(1), m.group(2))
            if key in found:
                raise ParseError("%s:%d: a second line for %s.%s" % (rel, start + 1, key[0], key[1]))
            found[key] = (rel, start, " ".join(parts))
    return found


class Docs:
    """The lines of the rows, by file and the line of the row they stand above,
    and the keyed lines, by (object, method)."""

    def __init__(self, src):
        self.src = src
        self._blocks = {}  # rel -> {row line: (comment line, text)}
        self.keyed = keyed_docs(src)
        self.used = set()

    def blocks(self, rel):
        if rel not in self._blocks:
            found = {}
            lines = self.src.raw[rel].split("\n")
            i = 0
            while i < len(lines):
                m = _COMMENT_RE.match(lines[i])
                if not (m and m.group(1).startswith("args:")):
                    i += 1
                    continue
                start, parts = i, [m.group(1).strip()]
                i += 1
                while i < len(lines):
                    more = _COMMENT_RE.match(lines[i])
                    if not more or more.group(1).startswith("args:"):
                        break
                    parts.append(more.group(1).strip())
                    i += 1
                found[i] = (start, " ".join(parts))
            self._blocks[rel] = found
        return self._blocks[rel]

    def at(self, rel, line):
        """The Doc of the row at `line` (0-based) of `rel`, or None; of the key `line` when `rel` is KEYED."""
        if rel == KEYED:
            self.used.add((KEYED, line))
            return self._parse(*self.keyed[line])
        block = self.blocks(rel).get(line)
        if block is None:
            return None
        self.used.add((rel, line))
        return self._parse(rel, *block)

    @staticmethod
    def _parse(rel, start, text):
        m = _DOC_RE.fullmatch(text)
        if not m:
            raise ParseError("%s:%d: a row's line is not \"args: ...; answer: ...; does: ...\": %s"
                             % (rel, start + 1, text[:80]))
        return Doc(m.group("args").strip(), m.group("answer").strip(), m.group("does").strip(),
                   (m.group("learn") or "").strip())

    def first(self, places):
        """The Doc of the first of `places` [(rel, line)] that has one; a keyed
        line for a method whose row has one already is an error."""
        found = None
        for rel, line in places:
            doc = self.at(rel, line)
            if rel == KEYED and doc is not None and found is not None:
                krel, start, _text = self.keyed[line]
                raise ParseError("%s:%d: a second line for %s.%s, whose row has one"
                                 % (krel, start + 1, line[0], line[1]))
            if found is None:
                found = doc
        return found

    def unused(self):
        """[(rel, comment line, text)] of lines that stand above no row listed here."""
        out = []
        for rel in self.src.raw:
            if "// args:" not in self.src.raw[rel]:
                continue
            for line, (start, text) in self.blocks(rel).items():
                if (rel, line) not in self.used:
                    out.append((rel, start + 1, text))
        for key, (rel, start, text) in self.keyed.items():
            if (KEYED, key) not in self.used:
                out.append((rel, start + 1, "%s.%s: %s" % (key[0], key[1], text)))
        return out


def row_lines(src, table):
    """{first string: line} and {(first, second string): line} of the table's rows that start a line."""
    text = src.text(table.rel)
    first_line = text.count("\n", 0, table.start)
    lines = text[table.start:table.end].split("\n")
    by_first, by_pair = {}, {}
    for i, line in enumerate(lines):
        m = _ROW_START_RE.match(line)
        if not m:
            continue
        first = literal(m.group(1))
        by_first.setdefault(first, first_line + i)
        if m.group(2):
            by_pair.setdefault((first, literal(m.group(2))), first_line + i)
    return by_first, by_pair


def line_of(src, rel, offset):
    return src.text(rel).count("\n", 0, offset)


# ---- script objects ----------------------------------------------------------

_OBJECT_TEST_RE = re.compile(r'\b\w*object\w*\s*(==|!=)\s*"([^"]+)"')
_METHOD_TEST_RE = re.compile(r'\bmethod\s*==\s*"([^"]+)"')
_CALL_RE = re.compile(r"(?<![\w:])((?:\w+::)*[A-Z]\w*)\s*\(")
_REF_RE = re.compile(r"&\s*((?:\w+::)*[A-Z]\w*)\b(?!\s*\()")
_GUARD_RE = re.compile(r"if\s*\(\s*!\s*(\w+)\s*\(\s*[\w.]*object\w*\s*\)\s*\)\s*return\s+false")


def object_chain(index):
    """[(object, handler)] of the dispatcher's chain tables."""
    out = []
    for tables in index.tables.values():
        for table in tables:
            if "ApiChainEntry" not in table.element:
                continue
            for row in table.rows:
                if len(row) != 2 or literal(row[0]) is None or function_ref(row[1]) in (None, "lambda"):
                    raise ParseError("%s: unreadable chain row {%s}" % (table.rel, ", ".join(row)))
                out.append((literal(row[0]), function_ref(row[1])))
    if not out:
        raise ParseError("no object chain (an ApiChainEntry table) under runtime/")
    return out


def module_objects(index):
    """[(object, table)] of rows that pair an object name with a method table of their file."""
    out = []
    for tables in index.tables.values():
        for table in tables:
            if "ApiChainEntry" in table.element:
                continue
            for row in table.rows:
                if len(row) < 2 or literal(row[0]) is None or not re.fullmatch(r"[A-Z][\w.]*", literal(row[0])):
                    continue
                for f in row[1:]:
                    ref = function_ref(f)
                    if ref in (None, "lambda"):
                        continue
                    methods_table = index.table(ref, table.rel)
                    if methods_table is not None and methods_table.rel == table.rel and methods_table is not table \
                            and index.method_names(methods_table) is not None:
                        out.append((literal(row[0]), methods_table))
    return out


def refuses(index, rel, body, obj, known):
    """True when the function body answers only other objects than `obj`."""
    for m in re.finditer(r'if\s*\(\s*\w*object\w*\s*!=\s*"([^"]+)"\s*\)\s*return\s+false', body):
        if m.group(1) != obj:
            return True
    for m in _GUARD_RE.finditer(body):
        for _other, (_n, _p, pbody, _s, _e) in index.definitions(m.group(1), rel)[:1]:
            names = re.findall(r'==\s*"([^"]+)"', pbody)
            if names and obj not in names and all(n in known for n in names):
                return True
    return False


def line_at(text, index):
    start = text.rfind("\n", 0, index) + 1
    end = text.find("\n", index)
    return text[start:end if end >= 0 else len(text)]


def other_object_branch(line, obj, known):
    """True when the text tests the object's name for another known object."""
    for op, name in _OBJECT_TEST_RE.findall(line):
        if op == "==" and name in known and name != obj:
            return True
    return False


def branch_conditions(body):
    """[(block start, block end, condition)] of the body's `if (...) {` blocks."""
    out = []
    for m in re.finditer(r"\bif\s*\(", body):
        depth, i = 1, m.end()
        while i < len(body) and depth:
            depth += {"(": 1, ")": -1}.get(body[i], 0)
            i += 1
        rest = re.match(r"\s*\{", body[i:])
        if rest:
            opening = i + rest.end() - 1
            try:
                out.append((opening, opening + len(braced(body, opening)) + 1, body[m.end():i - 1]))
            except ParseError:
                continue
    return out


def on_other_branch(body, blocks, at, obj, known):
    """True when the text at `at` runs only for another known object: its
    line, or a block it is in, tests the object's name for that one."""
    if other_object_branch(line_at(body, at), obj, known):
        return True
    return any(start <= at < end and other_object_branch(cond, obj, known) for start, end, cond in blocks)


def hook_targets(index, rel, body):
    """Functions a hook called in `body` may hold: `g_x(...)` where a setter
    of the same file stores its parameter in g_x, and a call of that setter
    elsewhere passes `&Fn`."""
    out = []
    for hook in sorted(set(re.findall(r"\b(g_\w+)\s*\(", body))):
        for name, params, sbody, _s, _e in index.src.functions(rel):
            m = re.search(r"\b%s\s*=\s*(\w+)\s*;" % re.escape(hook), sbody)
            if not m or not re.search(r"\b%s\b" % re.escape(m.group(1)), params):
                continue
            short = name.split("::")[-1]
            for other, text in index.src.grep(short + "("):
                for call in re.finditer(r"(?<![\w:])%s\s*\(([^;]*)\)\s*;" % re.escape(short), text):
                    out.extend((other, ref) for ref in _REF_RE.findall(call.group(1)))
    return out


def reached_methods(index, rel, handler, obj, known, places=None):
    """The method names the handler's reach gives the object; `places` gets
    each name's rows and comparisons [(file, line)]."""
    names = []
    places = {} if places is None else places
    seen = set()
    queue = [(rel, handler, 0)]
    while queue:
        from_rel, name, depth = queue.pop(0)
        definitions = index.definitions(name, from_rel)
        if len(definitions) > MAX_DEFINITIONS:
            continue
        for drel, (fname, _params, body, _start, _end) in definitions:
            key = (drel, fname)
            if key in seen:
                continue
            seen.add(key)
            if refuses(index, drel, body, obj, known):
                continue
            blocks = branch_conditions(body)
            for m in re.finditer(r"\b([A-Za-z_]\w*(?:::\w+)*)\b", body):
                table = index.table(m.group(1), drel)
                if table is None or on_other_branch(body, blocks, m.start(), obj, known):
                    continue
                methods = index.method_names(table)
                if methods:
                    names.extend(methods)
                    add_row_places(index, table, methods, places)
            for m in _METHOD_TEST_RE.finditer(body):
                if not on_other_branch(body, blocks, m.start(), obj, known):
                    names.append(m.group(1))
                    places.setdefault(m.group(1), []).append((drel, line_of(index.src, drel, _start + m.start())))
            if depth >= FOLLOW_DEPTH:
                continue
            calls = [(drel, c.group(1), c.start()) for c in _CALL_RE.finditer(body)]
            calls += [(drel, c.group(1), c.start()) for c in _REF_RE.finditer(body)]
            for crel, callee, at in calls:
                if not on_other_branch(body, blocks, at, obj, known):
                    queue.append((crel, callee, depth + 1))
            for hrel, callee in hook_targets(index, drel, body):
                queue.append((hrel, callee, depth + 1))
    out = []
    for n in names:
        if n not in out:
            out.append(n)
    return out


def add_row_places(index, table, methods, places):
    by_first, _pair = row_lines(index.src, table)
    for name in methods:
        if name in by_first:
            place = (table.rel, by_first[name])
            if place not in places.setdefault(name, []):
                places[name].append(place)


def registry_family(index):
    """[(object, [methods])] of the 2D family: the names an Is...FamilyObject
    or Is...BindingObject test holds, with the methods registered for them from paired tables of
    object names and spaced method names."""
    objects = []
    for tables in index.tables.values():
        for table in tables:
            if "string_view" not in table.element or not all(len(r) == 1 for r in table.rows):
                continue
            for name, _params, body, _s, _e in index.src.functions(table.rel):
                if re.fullmatch(r"Is\w*(?:Family|Binding)Object", name.split("::")[-1]) and re.search(
                        r"\b%s\b" % table.name, body):
                    objects.extend(literal(r[0]) for r in table.rows)
    registered = {}
    for tables in index.tables.values():
        for table in tables:
            if not table.name.endswith("ObjectNames"):
                continue
            methods = index.table(table.name[:-len("ObjectNames")] + "MethodText", table.rel)
            if methods is None:
                continue
            texts = [literal(r[0]) or "" for r in methods.rows]
            if len(texts) != len(table.rows):
                raise ParseError("%s: %s and its method texts differ in length" % (table.rel, table.name))
            for row, text in zip(table.rows, texts):
                registered[literal(row[0])] = text.split()
    for obj, method, _place in registry_inserts(index):
        if obj in objects:
            methods = registered.setdefault(obj, [])
            if method not in methods:
                methods.append(method)
    return [(obj, registered.get(obj, [])) for obj in objects]


def registry_places(index):
    """{object: {method: [(file, line)]}} of the registry's rows: the line of a literal Insert call, or the row
    of the table a joined Insert walks, when that row starts its line."""
    places = {}
    for obj, method, place in registry_inserts(index):
        if place is not None:
            found = places.setdefault(obj, {}).setdefault(method, [])
            if place not in found:
                found.append(place)
    return places


_INSERT_LITERAL_RE = re.compile(r'\bInsert\(\s*"(\w+)\.(\w+)"')
_INSERT_JOINED_RE = re.compile(r'\bInsert\(\s*"(\w+)\."\s*\+\s*std::string\(\s*([\w.]+?)(\[\w+\])?\s*\)')


def registry_inserts(index):
    """[(object, method, place)] the registry's Insert calls name: a literal "Object.method", or "Object."
    joined to the name field of the rows of a table (the table's own element, or the rows a range-for walks);
    the place (file, line) is the Insert call's or the row's, None for a row that shares its line."""
    found = []
    for rel in index.src.raw:
        text = index.src.text(rel)
        if "Insert(" not in text:
            continue
        for m in _INSERT_LITERAL_RE.finditer(text):
            found.append((m.group(1), m.group(2), (rel, line_of(index.src, rel, m.start()))))
        for m in _INSERT_JOINED_RE.finditer(text):
            obj, variable, subscript = m.group(1), m.group(2), m.group(3)
            if subscript:
                table_name = variable
            else:
                table_name = None
            table = (index.table(table_name, rel) if table_name
                     else _range_for_table(index, rel, text[:m.start()], variable.split(".")[0]))
            if table is None:
                continue
            by_first, _pair = row_lines(index.src, table)
            for row in table.rows:
                name = literal(row[0]) if row else None
                if name:
                    at = by_first.get(name)
                    found.append((obj, name, (table.rel, at) if at is not None else None))
        for m in _INSERT_PAIRED_RE.finditer(text):
            table = _range_for_table(index, rel, text[:m.start()], m.group(1))
            _first, by_pair = row_lines(index.src, table) if table else ({}, {})
            for row in table.rows if table else []:
                if len(row) >= 2 and literal(row[0]) and literal(row[1]):
                    pair = (literal(row[0]), literal(row[1]))
                    at = by_pair.get(pair)
                    found.append(pair + ((table.rel, at) if at is not None else None,))
    return found


_INSERT_PAIRED_RE = re.compile(r'\bInsert\(\s*std::string\(\s*(\w+)\.\w+\s*\)\s*\+\s*"\."')


def _range_for_table(index, rel, before, loop_variable):
    """The table the last range-for over `loop_variable` in `before` walks, or None."""
    loops = list(re.finditer(r"\bfor\s*\([^;()]*?\b%s\s*:\s*(\w+)\s*\)" % re.escape(loop_variable), before))
    return index.table(loops[-1].group(1), rel) if loops else None


def script_objects(src, index):
    chain = object_chain(index)
    known = {obj for obj, _h in chain}
    modules = module_objects(index)
    known.update(obj for obj, _t in modules)
    family = registry_family(index)
    known.update(obj for obj, _m in family)
    stand_ins = {}
    for _folder, group in list_stand_ins.script_objects(src, []).items():
        for obj, _owner, methods in group:
            stand_ins[obj] = methods
    chain_file = index.tables and next(t.rel for ts in index.tables.values() for t in ts
                                       if "ApiChainEntry" in t.element)
    rows = OrderedDict()  # object -> (handler, methods)
    places = {}  # object -> {method: [(file, line)]}
    for obj, handler in chain:
        if not index.definitions(handler, chain_file):
            raise ParseError("%s: the handler %s of %s is defined nowhere" % (chain_file, handler, obj))
        if obj not in rows:
            rows[obj] = (handler, reached_methods(index, chain_file, handler, obj, known, places.setdefault(obj, {})))
    for obj, table in modules:
        handler, methods = rows.get(obj, (None, []))
        rows[obj] = (handler, methods + [m for m in index.method_names(table) if m not in methods])
        add_row_places(index, table, index.method_names(table), places.setdefault(obj, {}))
    registry = registry_places(index)
    keyed = keyed_docs(src)
    for obj, methods in family:
        if obj not in rows:
            rows[obj] = ("(2D family)", methods)
            obj_places = places.setdefault(obj, {})
            for method in methods:
                where = obj_places.setdefault(method, [])
                where.extend(p for p in registry.get(obj, {}).get(method, []) if p not in where)
                if (obj, method) in keyed:
                    where.append((KEYED, (obj, method)))
    return rows, stand_ins, places


def expression_values(index):
    """OrderedDict object -> OrderedDict method -> [(file, line)] of the values
    a script expression reads: the engine queries' rows and the modules' query rows."""
    values = OrderedDict()
    for tables in index.tables.values():
        for table in tables:
            if not re.search(r"\bQueryEntry\b", table.element):
                continue
            _first, by_pair = row_lines(index.src, table)
            for row in table.rows:
                if len(row) < 3 or literal(row[0]) is None or literal(row[1]) is None:
                    continue
                obj, method = literal(row[0]), literal(row[1])
                place = by_pair.get((obj, method))
                values.setdefault(obj, OrderedDict()).setdefault(method, [])
                if place is not None:
                    values[obj][method].append((table.rel, place))
    for obj, _folder, rel, _methods, queries, _stand_in in list_stand_ins.module_objects(index.src):
        table = index.table(queries, rel) if queries else None
        if table is None:
            continue
        by_first, _pair = row_lines(index.src, table)
        for row in table.rows:
            method = literal(row[0]) if row else None
            if method is None:
                continue
            values.setdefault(obj, OrderedDict()).setdefault(method, [])
            if method in by_first:
                values[obj][method].append((table.rel, by_first[method]))
    return values


def cell(text, code=False):
    """A table cell: the text with `<` shown as itself, and an answer's quoted texts as code."""
    if code:
        text = re.sub(r'"(?:[^"\\]|\\.)*"', lambda m: "`%s`" % m.group(0), text.replace("`", ""))
    parts = text.split("`")
    for i in range(0, len(parts), 2):
        parts[i] = parts[i].replace("<", "\\<")
    return "`".join(parts).replace("|", "\\|")


def doc_table(names, head, docs_of, missing, owner, read=None, modes=None):
    """The table of described names [(name, places)]; names without a line go to `missing`.
    With `read` (name, Doc -> text) a column says whether a script reads the answer; with `modes`
    ({name: text}) a column says the modes the name works in, and a name without them goes to `missing`."""
    heads = [head] + (["Modes"] if modes is not None else []) + ["Arguments", "Answer"]
    heads += (["Read by a script"] if read is not None else []) + ["What it does"]
    out = ["| %s |" % " | ".join(heads), "|%s" % (" --- |" * len(heads))]
    for name, places in names:
        doc = docs_of.first(places)
        if doc is None:
            missing.append("%s %s: no line above its row (\"// args: ...; answer: ...; does: ...\")"
                           % (owner, name))
            continue
        cells = [cell(doc.args), cell(doc.answer, code=True)]
        if modes is not None:
            if name not in modes:
                missing.append("%s %s: no handler row whose mode guard says its modes" % (owner, name))
                continue
            cells.insert(0, cell(modes[name]))
        if read is not None:
            cells.append(read(name, doc))
        out.append("| `%s` | %s | %s |" % (name, " | ".join(cells), cell(doc.does)))
    return out


VALUES_LINK = "(#values-of:%s)"


def answering_handlers(src):
    """The object handlers whose answer an expression reads as it is: those
    that hand the call to a built-in object binder, which the script's
    expressions ask too."""
    found = {"(2D family)"}
    for rel, _text in src.grep("AnswerThroughBinder"):
        for name, _params, body, _s, _e in src.functions(rel):
            if re.search(r"\bAnswerThroughBinder\s*\(", body):
                found.add(name.split("::")[-1])
    return found


def read_cell(obj, answered, values, linked):
    """The reader of the "Read by a script" cells of an object's methods: the
    answer of a binder's or the 2D family's method comes back to the
    expression as it is; a method with a value of its name is read as that
    value; any other call gives the expression an empty text, and the cell
    names what tells the result (its line's learn: part, else the object's
    values). `linked`: the object's values have a heading of their own."""
    link = VALUES_LINK % obj if linked else "(#values-read-inside-expressions)"

    def read(name, doc):
        if answered:
            return "yes"
        if name in values:
            return "yes, as [its value]%s" % link
        if doc.learn:
            return "no: %s ([values]%s)" % (cell(doc.learn), link)
        if values:
            return "no; see [its values]%s" % link
        return "no"
    return read


def heading_anchor(text):
    """The anchor of a heading's text: lower case, punctuation dropped, spaces as hyphens."""
    text = re.sub(r"`([^`]*)`", r"\1", text.strip()).lower()
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


def resolve_values_links(lines):
    """The lines with each VALUES_LINK placeholder made the anchor of that
    object's heading under "Values read inside expressions"."""
    seen, targets, inside = {}, {}, False
    for line in lines:
        m = re.match(r"^#{1,6}\s+(.*?)\s*$", line)
        if not m:
            continue
        if line.startswith("## "):
            inside = m.group(1) == "Values read inside expressions"
        base = heading_anchor(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        obj = re.fullmatch(r"`([^`]+)`", m.group(1))
        if inside and obj and line.startswith("### "):
            targets[obj.group(1)] = base if n == 0 else "%s-%d" % (base, n)
    pattern = re.compile(re.escape(VALUES_LINK).replace("%s", "([^)]+)"))
    return [pattern.sub(lambda v: "(#%s)" % targets[v.group(1)], line) for line in lines]


def names_list(entries):
    """Bullets of objects listed by name: [("own", obj, (methods, extra)) or ("as", obj, other)]."""
    out = []
    for kind, obj, what in entries:
        if kind == "as":
            out.append(bullet("`%s`: as `%s`" % (obj, what)))
            continue
        methods, extra = what
        text = "`%s` (%d)" % (obj, len(methods))
        if methods:
            text += ": " + code_list(methods)
        if extra:
            text += "; stand-ins (%d): %s" % (len(extra), code_list(extra))
        if not methods and not extra:
            text += ": no methods registered"
        out.append(bullet(text))
    return out


STORE_CAP_RE = re.compile(r'constexpr\s+StoreCap\s+(\w+)\s*\{\s*"([^"]*)"\s*,\s*([^,]+?)\s*,\s*([^}]+?)\s*\}')
SIZE_CONSTANT_RE = re.compile(r'constexpr\s+std::size_t\s+(\w+)\s*=\s*([0-9u<* ]+?)\s*;')


def cap_number(text, constants):
    """The value of a cap's expression: numbers (a u suffix allowed), constants of
    its file, * and <<."""
    def term(part):
        part = part.strip()
        if part in constants:
            return constants[part]
        return int(part.rstrip("uU"))
    text = text.strip()
    if "<<" in text:
        left, right = text.split("<<", 1)
        return cap_number(left, constants) << cap_number(right, constants)
    value = 1
    for part in text.split("*"):
        value *= term(part)
    return value


SECTION_CAP_RE = re.compile(r'constexpr\s+SystemSaveSectionCap\s+(\w+)\s*\{\s*([^,]+?)\s*,\s*([^}]+?)\s*\}')
SAVE_BUDGET = "runtime/save/system/system_save_budget.h"


def save_budget_constants(src):
    """The system save's section caps, which the stores' caps name: kX.entries,
    kX.bytes and the size constants of its budget header."""
    constants = {}
    for rel, text in src.grep("SystemSaveSectionCap"):
        if rel != SAVE_BUDGET:
            continue
        for name, expr in SIZE_CONSTANT_RE.findall(text):
            constants[name] = cap_number(expr, constants)
        for name, entries, size in SECTION_CAP_RE.findall(text):
            constants[name + ".entries"] = cap_number(entries, constants)
            constants[name + ".bytes"] = cap_number(size, constants)
    return constants


def store_caps(src):
    """[(store, entries, bytes, file)] of every StoreCap the engine declares,
    in the order of the files."""
    caps = []
    budget = save_budget_constants(src)
    for rel, text in src.grep("StoreCap", r"constexpr\s+StoreCap\s+\w+\s*\{"):
        constants = dict(budget)
        for name, expr in SIZE_CONSTANT_RE.findall(text):
            constants[name] = cap_number(expr, constants)
        for _name, store, entries, size in STORE_CAP_RE.findall(text):
            caps.append((store, cap_number(entries, constants), cap_number(size, constants), rel))
    return caps


def render_store_caps(caps):
    out = ["## Caps of the stores", ""]
    out.append(para(
        "What a script, a scenario or game data adds to a store that outlives one script run is bounded: past a "
        "cap the call is refused with its failure answer (an answer in quotes: \"<Object.method>: <store> is "
        "full\"; `GameState.set` answers 0) and one line in the debug and diagnostic logs, \"[Script] "
        "実行時エラー: <file> <line> 行目: <store> の上限（<entries> 件・<bytes> バイト）を超えます"
        "（この呼び出しは断りました）\"; the script goes on, and what the store held is kept and saved whole. "
        "That line tells a store's first refusal only; the end of the run counts the later ones in one line a "
        "store, \"[Script] <store> の上限を超える呼び出しを、最初の 1 回のあとにさらに <n> 回断りました\". "
        "Bytes count the names and texts a store holds; a cap of one value has no entries part. The backlog "
        "keeps its newest lines: past its entries or bytes the oldest lines go. Past the read marks' cap a line read "
        "for the first time is left unmarked, told as any store's refusal."))
    out.append("")
    out.append(para(
        "The stores the system save holds have caps chosen together (`%s`, checked when the program is built): "
        "with every one of them full the file still reads back whole, as plain text (at most 16 MiB of UTF-16, a "
        "blob byte as two hex digits) and as the container (at most 8 MiB of payload), and no count passes what "
        "its reader takes. Their bytes are counted as the save writes them: the flags' and the configuration "
        "variables' names as escaped in the text form (a `%%XX` for each byte it escapes), the backlog's lines and "
        "the gallery's records as their blobs hold them (a backlog line with its variables and voice, a gallery "
        "text cut to 65535 bytes, with the lengths). The configuration variables' cap counts the saved entries no "
        "variable matches too, since the save keeps them. The snapshots kept across playthroughs drop their "
        "oldest past their bytes, as the backlog does. A write of the system save that would still not fit is "
        "refused before it touches the file, with \"[SystemSave] 書込を断りました tag=<operation>: <reason>"
        "（前のファイルはそのまま）\" in the logs and a notice; the last good file stays whole." % SAVE_BUDGET))
    out.append("")
    out.append("| Store | Entries | Bytes | Declared in |")
    out.append("|---|---|---|---|")
    for store, entries, size, rel in caps:
        out.append("| %s | %s | %d | `%s` |" % (store, entries if entries else "one value", size, rel))
    out.append("")
    return out


# ---- the modes of the 2D methods ---------------------------------------------

MODES_OBJECT = "Game2D"
# The functions whose method rows the registry gives the object's core and
# free-mode names: the ones the registry's row lookups walk.
_MODE_ROWS_FN_RE = re.compile(r"\b(Game2D\w*Rows)\s*\(\s*\)")
_RETURN_TABLE_RE = re.compile(r"\breturn\s+(\w+)\s*;")
# What the mode guards a handler meets mean, in the words Game2D.begin takes.
# A handler's own body decides; a helper of its file it calls counts too.
_PLATFORM_SHARED_RE = re.compile(r"\bPlatAnsweredElsewhere\s*\([^;]*?PlatShared::k(\w+)")
PLATFORM_SHARED_MODES = {"None": "platform", "Rpg": "platform; rpg: the RPG field's own",
                         "RpgTactics": "platform; rpg, tactics: their own"}
RPG_FORWARD = "rpg: the RPG field's own"
TACTICS_FORWARD = "tactics: the battle's own"


def mode_handlers(index):
    """{method: (file, handler)} of the object's rows: those of the Game2D...Rows tables the registry walks and
    the rows that pair the object with a method and a handler."""
    found = {}

    def add(method, rel, fn):
        if method in found and found[method] != (rel, fn):
            raise ParseError("%s: %s.%s has two handlers, %s and %s" % (rel, MODES_OBJECT, method, found[method][1], fn))
        found[method] = (rel, fn)

    walkers = set()
    for rel, text in index.src.grep("Registry& registry"):
        for name, _params, body, _s, _e in index.src.functions(rel):
            if "registry.Insert" in body or re.search(r"\bfor\s*\(", body):
                walkers.update(_MODE_ROWS_FN_RE.findall(body))
    for rel in list(index.src.raw):
        for name, _params, body, _s, _e in index.src.functions(rel):
            if name.split("::")[-1] not in walkers:
                continue
            m = _RETURN_TABLE_RE.search(body)
            table = index.table(m.group(1), rel) if m else None
            if table is None:
                raise ParseError("%s: %s returns no table of rows" % (rel, name))
            for row in table.rows:
                fn = function_ref(row[1]) if len(row) == 2 else None
                if literal(row[0]) is None or fn in (None, "lambda"):
                    raise ParseError("%s: unreadable method row {%s}" % (rel, ", ".join(row)))
                add(literal(row[0]), rel, fn)
    for rel, text in index.src.grep('Insert("%s.' % MODES_OBJECT):
        for m in re.finditer(r'\bInsert\(\s*"%s\.(\w+)"\s*,\s*&?\s*((?:\w+::)*\w+)\s*\)' % MODES_OBJECT, text):
            add(m.group(1), rel, m.group(2))
    for tables in index.tables.values():
        for table in tables:
            for row in table.rows:
                if len(row) == 3 and literal(row[0]) == MODES_OBJECT and literal(row[1]) is not None:
                    fn = function_ref(row[2])
                    if fn not in (None, "lambda"):
                        add(literal(row[1]), table.rel, fn)
    return found


def handler_modes(index, rel, handler):
    """The modes of Game2D.begin a handler works in, as the reference's cell says them."""
    definitions = index.definitions(handler, rel)
    if not definitions:
        raise ParseError("%s: the handler %s is defined nowhere" % (rel, handler))
    drel, (_name, _params, body, _s, _e) = definitions[0]
    helpers = body
    for call in set(_CALL_RE.findall(body)):
        for hrel, (_n, _p, hbody, _hs, _he) in index.definitions(call, drel)[:1]:
            if hrel == drel:
                helpers += "\n" + hbody
    shared = _PLATFORM_SHARED_RE.search(body)
    if shared:
        if shared.group(1) not in PLATFORM_SHARED_MODES:
            raise ParseError("%s: %s: no modes known for PlatShared::k%s" % (drel, handler, shared.group(1)))
        return PLATFORM_SHARED_MODES[shared.group(1)]
    if re.search(r"\bRpgModeGuard\s*\(", helpers):
        modes = ["rpg"]
    elif re.search(r"\bFreeModeGuard\s*\(", helpers):
        modes = ["free"]
    elif re.search(r"\bModeGuard\s*\(\s*\w+\s*,\s*true\b", body):
        # a platform function that some other modes serve too, named in the test that lets it through
        modes = ["platform"] + [m.lower() for m in re.findall(r"\bkGame2D(Rpg|Tactics)\b", body)]
        modes = list(OrderedDict.fromkeys(modes))
    elif re.search(r"\bShmupOnlyGuard\s*\(", body) or re.search(
            r"kGame2DPlatform\s*\)\s*return\s+Game2DScriptBinding::ModeGuard\s*\(\s*\w+\s*,\s*false\b", body):
        modes = ["shmup"]
    elif re.search(r"\bShmupPlatformMode\s*\(", body):
        modes = ["shmup", "platform"]
    else:
        modes = ["all"]
    text = ", ".join(modes)
    forwards = []
    if "rpg" not in modes and re.search(r"\bForwardToRpg\s*\(", body):
        forwards.append(RPG_FORWARD)
    if "tactics" not in modes and re.search(r"\bForwardToTactics\s*\(", body):
        forwards.append(TACTICS_FORWARD)
    return "; ".join([text] + forwards)


def method_modes(index):
    """{method: modes cell} of the object's methods."""
    return {method: handler_modes(index, rel, fn) for method, (rel, fn) in mode_handlers(index).items()}


def render_objects(rows, stand_ins, places, values, docs, missing, strict=False, caps=(), answering=frozenset(),
                   modes=None):
    """The script objects' reference; `modes` gives {method: modes cell} of MODES_OBJECT's methods."""
    out = ["# Script objects", "", GENERATED_NOTE]
    n_methods = sum(len(m) for _h, m in rows.values())
    out.append(para(
        "Every object the system script can call, with its methods, as the dispatcher's tables hold them: %s and "
        "%s, and the values a script expression reads from the engine. This list is written from the sources by "
        "`.ci/list_script_api.py --write`; the `script_api_lists` test fails when it differs from them. Methods "
        "that still answer through stand-ins follow \"stand-ins\" ([stand-ins.md](stand-ins.md)); an object that "
        "shares another's handler and methods says which." % (
            plural(len(rows), "object", "objects"), plural(n_methods, "method", "methods"))))
    out.append("")
    out.append(para(
        "An argument is written `name: type = default`, the default being the value taken when the argument is "
        "left out or cannot be read. An answer in quotes is the text the call reports, where `<x>` stands for a "
        "value: it is what the call reports, not a value a script can use (in an expression such a call gives an "
        "empty text), and an answer that tells of success is not logged at all; a failing call writes "
        "\"[TScript] 実行失敗: <Object.method>: <answer>\" to the debug log, and every call run is in the debug log "
        "as \"[TScript] 実行: <Object.method> (行 <n>)\" ([diagnostics.md](diagnostics.md)). The column \"Read by "
        "a script\" says of each method whether an expression gets its answer: yes (an answer without quotes, a "
        "number, 1 or 0, a text, as most of `Game2D` gives: `var x = Game2D.playerTileX();` reads it and "
        "`System.log(\"x \" + x);` shows it on the terminal), yes as its value (the expression gets the value of "
        "that name listed at the end, \"Values read inside expressions\", whose answer may be written otherwise), "
        "or no (`var r = SaveSlot.saveState(1);` leaves `r` empty), with the values that tell a script how the "
        "call went."))
    out.append("")
    described = [obj for obj in rows if obj in DESCRIBED_OBJECTS]
    handler_of = {obj: handler for obj, (handler, _methods) in rows.items()}
    first_of = {}
    sections, names_only = [], []
    for obj, (handler, methods) in rows.items():
        extra = [m for m in stand_ins.get(obj, []) if m not in methods]
        key = (handler, tuple(methods), tuple(extra))
        if key in first_of and methods:
            (sections if first_of[key] in described else names_only).append(("as", obj, first_of[key]))
            continue
        first_of.setdefault(key, obj)
        (sections if obj in described else names_only).append(("own", obj, (methods, extra)))
    for kind, obj, what in sections:
        out.append("## `%s`" % obj)
        out.append("")
        if kind == "as":
            out.append(para("As `%s`." % what))
            out.append("")
            continue
        methods, extra = what
        obj_places = places.get(obj, {})
        read = read_cell(obj, handler_of.get(obj) in answering, values.get(obj, {}), obj in DESCRIBED_VALUES)
        obj_modes = None
        if obj == MODES_OBJECT and modes is not None:
            obj_modes = modes()
            out.append(para(
                "The column \"Modes\" names the modes of `Game2D.begin`'s fourth argument in which a method "
                "works, as its handler's mode guard decides: \"all\" in every mode; \"shmup\" and \"platform\" "
                "the shoot-'em-up and the platform mode (a method of the shoot-'em-up world called in the RPG, "
                "tactics or free mode sets that world, which does not play there); \"rpg: the RPG field's own\" "
                "and \"tactics: the battle's own\" that in that mode the RPG field or the tactics battle answers "
                "the call itself. In a mode it does not work in a method does nothing, answers 0 (an empty text "
                "for a text) and writes \"<Object.method>: この 2D のモードでは使えません（…）\" to the 2D log, "
                "once a method."))
            out.append("")
        out.extend(doc_table([(m, obj_places.get(m, [])) for m in methods], "Method", docs, missing, obj, read,
                             obj_modes))
        out.append("")
        if extra:
            out.append(para("Stand-ins (%d): %s." % (len(extra), code_list(extra))))
            out.append("")
    plugin_objects = [entry for entry in names_only if entry[1] in GENRE_PLUGIN_OBJECTS]
    names_only = [entry for entry in names_only if entry[1] not in GENRE_PLUGIN_OBJECTS]
    if strict:
        for _kind, obj, _what in names_only:
            missing.append("%s: an object of the engine's own without its lines (name it in DESCRIBED_OBJECTS)"
                           % obj)
    if plugin_objects:
        out.append("## Objects of the genre plug-in")
        out.append("")
        out.append(para(
            "These objects are answered by the outside 2D genre plug-in `kasgenre2d`, which is not part of the "
            "engine: the engine registers their method names, hands each call to the plug-in with its arguments "
            "as given (numbers and texts, in order) and gives back the plug-in's answer, a number or a text. The "
            "arguments and answers of these methods are the plug-in's own. Without the plug-in every method "
            "answers 0, and the first call of each object in a run writes \"<Object.method>: この版のエンジンでは"
            "使えません（kasgenre2d.dll を読めません）\" to the 2D log; `Physics2D.isAvailable` answers 0 without a "
            "line, so a script can ask first. A method the plug-in does not carry out is reported as an unknown "
            "method of the object."))
        out.append("")
        out.extend(names_list(plugin_objects))
        out.append("")
    if names_only:
        out.append("## Further objects, by name")
        out.append("")
        out.extend(names_list(names_only))
        out.append("")
    out.extend(render_store_caps(caps))
    out.append("## Values read inside expressions")
    out.append("")
    out.append(para(
        "A script expression (a condition, or the value given to a variable) reads these values from the engine "
        "as it is worked out: %s of %s." % (
            plural(sum(len(v) for v in values.values()), "value", "values"),
            plural(len(values), "object", "objects"))))
    out.append("")
    later = []
    for obj, methods in values.items():
        if obj not in DESCRIBED_VALUES:
            later.append(bullet("`%s` (%d): %s" % (obj, len(methods), code_list(list(methods)))))
            if strict:
                missing.append("%s: values without their lines (name the object in DESCRIBED_VALUES)" % obj)
            continue
        out.append("### `%s`" % obj)
        out.append("")
        out.extend(doc_table(list(methods.items()), "Value", docs, missing, obj + " value"))
        out.append("")
    if later:
        out.append("By name:")
        out.append("")
        out.extend(later)
        out.append("")
    while out[-1] == "":
        out.pop()
    return "\n".join(resolve_values_links(out)) + "\n"


# ---- scenario commands -----------------------------------------------------

def family_name(index, table):
    for name, _params, body, _s, _e in index.src.functions(table.rel):
        if re.fullmatch(r"\s*return\s+(?:std::span<[^>]*>\s*\(\s*)?%s\s*\)?\s*;\s*" % re.escape(table.name), body):
            short = name.split("::")[-1]
            return re.sub(r"(?:Object)?Commands$", "", short) or short
    return re.sub(r"^k", "", re.sub(r"(?:Object)?Commands$", "", table.name))


def scenario_commands(src, index):
    """(OrderedDict family -> [names], OrderedDict family -> [Object.method], {(family, name): [(file, line)]})."""
    commands, calls, places = OrderedDict(), OrderedDict(), {}
    for tables in index.tables.values():
        for table in tables:
            rows = table.rows
            if rows and all(len(r) == 2 and literal(r[0]) is not None
                            and (function_ref(r[1]) or "").split("::")[-1] in index.command_handlers for r in rows):
                family = family_name(index, table)
                by_first, _pair = row_lines(src, table)
                for r in rows:
                    name = literal(r[0])
                    commands.setdefault(family, []).append(name)
                    if name in by_first:
                        places.setdefault((family, name), []).append((table.rel, by_first[name]))
            elif rows and all(len(r) == 3 and literal(r[0]) is not None and literal(r[1]) is not None
                              and (function_ref(r[2]) or "").split("::")[-1] in index.command_handlers
                              for r in rows):
                family = family_name(index, table)
                _first, by_pair = row_lines(src, table)
                for r in rows:
                    pair = (literal(r[0]), literal(r[1]))
                    calls.setdefault(family, []).append("%s.%s" % pair)
                    if pair in by_pair:
                        places.setdefault((family, "%s.%s" % pair), []).append((table.rel, by_pair[pair]))
    if not commands:
        raise ParseError("no scenario command tables under runtime/")
    for group in (commands, calls):
        for family in group:
            group[family] = sorted(set(group[family]))
    return (OrderedDict(sorted(commands.items(), key=lambda kv: kv[0].lower())),
            OrderedDict(sorted(calls.items(), key=lambda kv: kv[0].lower())), places)


def render_commands(commands, calls, places, docs, missing, strict=False):
    out = ["# Scenario commands", "", GENERATED_NOTE]
    n = len({c for names in commands.values() for c in names})
    out.append(para(
        "Every command name a scenario line can start with, by family, as the scenario's command tables hold them: "
        "%s in %s, and %s. This list is written from the sources by `.ci/list_script_api.py --write`; the "
        "`script_api_lists` test fails when it differs from them." % (
            plural(n, "name", "names"), plural(len(commands), "family", "families"),
            plural(sum(len(v) for v in calls.values()), "object call", "object calls"))))
    out.append("")
    out.append(para(
        "An argument is written `name: type = default`, the default being the value taken when the argument is "
        "left out or cannot be read."))
    out.append("")
    names_only = []
    for family, names in commands.items():
        if family not in DESCRIBED_FAMILIES:
            names_only.append(bullet("%s (%d): %s" % (family, len(names), code_list(names) if names else "none")))
            if strict:
                missing.append("%s: a command family without its lines (name it in DESCRIBED_FAMILIES)" % family)
            continue
        out.append("## %s" % family)
        out.append("")
        out.extend(doc_table([(n, places.get((family, n), [])) for n in names], "Command", docs, missing, family))
        out.append("")
    if names_only:
        out.append("## Further families, by name")
        out.append("")
        out.extend(names_only)
        out.append("")
    if calls:
        out.append("## Object calls")
        out.append("")
        out.append("`Object.method` on a scenario line:")
        out.append("")
        for family, names in calls.items():
            if family in DESCRIBED_FAMILIES:
                out.append("### %s" % family)
                out.append("")
                out.extend(doc_table([(n, places.get((family, n), [])) for n in names], "Call", docs, missing,
                                     family))
                out.append("")
            else:
                out.append(bullet("%s (%d): %s" % (family, len(names), code_list(names))))
    owners = OrderedDict()
    for family, names in commands.items():
        for name in names:
            owners.setdefault(name, []).append(family)
    shared = [(name, fams) for name, fams in sorted(owners.items()) if len(fams) > 1]
    if shared:
        out.append("")
        out.append(para("Names in more than one family (the first family of the dispatcher's order answers):"))
        for name, fams in shared:
            out.append(bullet("`%s`: %s" % (name, ", ".join(fams))))
    while out[-1] == "":
        out.pop()
    return "\n".join(out) + "\n"


# ---- main ------------------------------------------------------------------

class Undescribed(Exception):
    """Rows of described objects or families without their line, or lines above no row."""


def render(src, strict=False):
    """{document path: text}; raises Undescribed when a row of a described
    object or family has no line, or a line stands above no row, and when
    strict, when an object of the engine's own is not described."""
    index = Index(src)
    docs = Docs(src)
    missing = []
    rows, stand_ins, places = script_objects(src, index)
    commands, calls, command_places = scenario_commands(src, index)
    values = expression_values(index)
    # Every listed row's line is read, described or not, so that a line above
    # nothing listed is found.
    for group in list(places.values()) + list(values.values()):
        for where in group.values():
            docs.first(where)
    for where in command_places.values():
        docs.first(where)
    caps = store_caps(src)
    documents = OrderedDict([(OBJECTS_DOCUMENT, render_objects(rows, stand_ins, places, values, docs, missing, strict,
                                                               caps, answering_handlers(src),
                                                               lambda: method_modes(index))),
                             (COMMANDS_DOCUMENT, render_commands(commands, calls, command_places, docs, missing, strict))])
    for rel, line, text in docs.unused():
        missing.append("%s:%d: a line above no method, value or command row: %s" % (rel, line, text[:60]))
    if missing:
        raise Undescribed(missing)
    return documents


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="project root (default: the folder above this script)")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--check", action="store_true", help="exit 1 when a document differs from the sources")
    group.add_argument("--write", action="store_true", help="write the documents")
    parser.add_argument("--strict", action="store_true",
                        help="an object, values or a command family without their lines is an error, "
                        "except the objects of GENRE_PLUGIN_OBJECTS")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    try:
        documents = render(list_stand_ins.Sources(root), args.strict)
    except ParseError as e:
        print("list_script_api: cannot read the tables: %s" % e, file=sys.stderr)
        return 2
    except Undescribed as e:
        problems = e.args[0]
        for problem in problems[:MAX_SHOWN]:
            print("list_script_api: %s" % problem, file=sys.stderr)
        if len(problems) > MAX_SHOWN:
            print("list_script_api: and %d more" % (len(problems) - MAX_SHOWN), file=sys.stderr)
        return 1
    if not (args.check or args.write):
        for text in documents.values():
            sys.stdout.write(text)
        return 0
    status = 0
    for rel, text in documents.items():
        path = os.path.join(root, rel)
        current = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                current = f.read()
        complaint = "list_script_api: %s is out of date; run .ci/list_script_api.py --write" % rel
        if not list_stand_ins.check_or_write(path, current, text, args.check, complaint):
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
