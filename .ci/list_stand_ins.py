#!/usr/bin/env python3
"""Lists what still answers through stand-ins, read from the engine sources.

A stand-in answers a call with a neutral result in its owner's folder until
the owner's subsystem is built. This script finds every kind the engine has:

  * script objects: rows of the ApiStandInObject tables that the dispatcher
    chain reaches (methods with a real row in the object's own table are
    left out, as are tables no handler consults);
  * values read inside script expressions: engine-query rows answered by the
    StandInZero/One/MinusOne/EmptyText handlers or by handlers that call them;
  * scenario commands answered by the pending-command stand-ins (names an
    earlier command family holds are left out);
  * engine services that log their first call through LogStandInOnce, by
    owner folder;
  * the remaining bodies: those that answer a constant (themselves, or
    through a local helper that refuses with a log line or an error text)
    in the files of the log-once stand-ins, in *_stand_in.cpp files and in
    files whose opening comment (or their header's) says that what they do
    is not built yet; bodies that keep their own once-per-name log of what
    is not built yet; and bodies that a comment (inside them or right above
    them) or a constant they use says lack something for now ("keeps no
    score yet", "not listed yet").

Bodies the running program never reaches are left out: a virtual default
that another engine class of its family overrides, and a fallback taken
only while a hook is empty when engine code sets that hook. --notes tells
what was left out and why.

It prints the list as Markdown. The list lives in docs/stand-ins.md and the
README carries one line that counts it, each between its own markers. With
--check FILE... it exits 1 and shows the difference when a file's sections
are not what the sources say; with --write FILE... it replaces them. Each
file must hold at least one of the two. Python 3 standard library only; it
reads the sources as text and never runs anything.
"""

import argparse
import difflib
import os
import re
import sys
import textwrap
from collections import OrderedDict

BEGIN_MARKER = "<!-- stand-ins: written by .ci/list_stand_ins.py --write docs/stand-ins.md; do not edit by hand -->"
END_MARKER = "<!-- stand-ins: end -->"
COUNT_BEGIN_MARKER = "<!-- stand-ins count: written by .ci/list_stand_ins.py --write README.md; do not edit by hand -->"
COUNT_END_MARKER = "<!-- stand-ins count: end -->"
LIST_DOCUMENT = "docs/stand-ins.md"
WIDTH = 118
SOURCE_DIRS = ("runtime",)


class ParseError(Exception):
    """The sources no longer have a shape this script understands."""


# ---- reading sources -------------------------------------------------------

_STRIP_RE = re.compile(
    r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|(?<![\w\'])(?:u8|[uUL])?\'(?:\\[^\'\n]{1,6}|[^\'\\\n])\'', re.S)


def strip_comments(text):
    """The text with comments blanked (line breaks kept), string literals kept,
    character literals made blank so that a quote or brace in one is no
    delimiter."""

    def repl(m):
        s = m.group(0)
        if s.startswith("/"):
            return re.sub(r"[^\n]", " ", s)
        if s.endswith("'"):
            return "' '"
        return s

    return _STRIP_RE.sub(repl, text)


class Sources:
    """The engine's .cpp and .h files, read once; comments are stripped on first use."""

    def __init__(self, root):
        self.root = root
        self.raw = OrderedDict()  # relative path -> text as stored
        self._stripped = {}
        self._functions = {}
        for top in SOURCE_DIRS:
            base = os.path.join(root, top)
            if not os.path.isdir(base):
                raise ParseError("no %s/ folder under %s" % (top, root))
            for dirpath, dirnames, filenames in os.walk(base):
                dirnames.sort()
                for name in sorted(filenames):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(dirpath, name)
                    rel = os.path.relpath(path, root).replace(os.sep, "/")
                    with open(path, encoding="utf-8", errors="replace") as f:
                        self.raw[rel] = f.read()

    def text(self, rel):
        """The file without comments."""
        if rel not in self.raw:
            raise ParseError("missing source file " + rel)
        if rel not in self._stripped:
            self._stripped[rel] = strip_comments(self.raw[rel])
        return self._stripped[rel]

    def functions(self, rel):
        if rel not in self._functions:
            self._functions[rel] = function_bodies(self.text(rel))
        return self._functions[rel]

    def grep(self, needle, pattern=None):
        """(path, text without comments) of the files holding `needle` (and matching `pattern`)."""
        rx = re.compile(pattern) if pattern else None
        out = []
        for rel, raw in self.raw.items():
            if needle not in raw:
                continue
            text = self.text(rel)
            if (rx.search(text) if rx else needle in text):
                out.append((rel, text))
        return out


def braced(text, open_index):
    """The text between the brace at open_index and its partner (strings skipped)."""
    depth = 0
    i = open_index
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"':
            i += 1
            while i < n and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return text[open_index + 1:i]
        i += 1
    raise ParseError("unbalanced braces")


def array_body(text, name, rel):
    """The initializer of `name[] = {...}` or `std::array<...> name = {{...}}`."""
    m = re.search(r"\b%s\s*(?:\[\s*\d*\s*\])?\s*=\s*\{" % re.escape(name), text)
    if not m:
        raise ParseError("%s: no table %s" % (rel, name))
    return braced(text, m.end() - 1)


def rows(body):
    """The brace-enclosed rows of a table initializer, innermost level."""
    return re.findall(r"\{([^{}]*)\}", body)


STRING_RE = re.compile(r'"((?:[^"\\]|\\.)*)"')


def line_of(text, index):
    return text.count("\n", 0, index) + 1


_NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "decltype", "static_assert"}
_DEFINITION_RE = re.compile(
    r"^[ \t]*(?:[\w:<>,\*&~]+[ \t\*&]+)+?(~?[A-Za-z_][\w:~]*)[ \t]*\(([^;{}]*)\)[ \t\w]*\{", re.M)
_CLASS_RE = re.compile(r"^[ \t]*(?:class|struct)[ \t]+(\w+)\b[^;{}()]*\{", re.M)


def function_bodies(text):
    """(name, parameters, body, body start, body end) of every function defined
    in text; a member defined inside its class is named Class::member."""
    classes = []
    for m in _CLASS_RE.finditer(text):
        classes.append((m.end(), m.end() + len(braced(text, m.end() - 1)), m.group(1)))
    out = []
    for m in _DEFINITION_RE.finditer(text):
        name = m.group(1)
        if name.split("::")[-1] in _NOT_FUNCTIONS:
            continue
        owner = [c for c in classes if c[0] <= m.start() <= c[1]]
        if owner and "::" not in name:
            name = max(owner)[2] + "::" + name
        body = braced(text, m.end() - 1)
        out.append((name, m.group(2), body, m.end(), m.end() + len(body)))
    return out


def enclosing_function(functions, index):
    """The innermost function of `functions` whose body holds index (None at file level)."""
    best = None
    for name, _params, _body, start, end in functions:
        if start <= index <= end and (best is None or start > best[0]):
            best = (start, name)
    return best[1] if best else None


# ---- script objects ----------------------------------------------------------

def api_chain(src):
    rel = "runtime/api/dispatch/api_frame.cpp"
    body = array_body(src.text(rel), "kChain", rel)
    chain = OrderedDict()
    for row in rows(body):
        m = re.match(r'\s*"([^"]+)"\s*,\s*&?(\w+)\s*$', row)
        if not m:
            raise ParseError("%s: unreadable chain row {%s}" % (rel, row))
        chain.setdefault(m.group(1), m.group(2))
    if not chain:
        raise ParseError(rel + ": empty object chain")
    return chain


def stand_in_owner_functions(src):
    rel = "runtime/api/dispatch/api_stand_in_answer.cpp"
    body = array_body(src.text(rel), "kOwners", rel)
    names = re.findall(r"&\s*(\w+)", body)
    if not names:
        raise ParseError(rel + ": no owner tables")
    return names


def stand_in_objects(src):
    """[(object, owner tag, folder, [methods])] of the registered stand-in tables."""
    registered = set(stand_in_owner_functions(src))
    found = []
    seen_functions = set()
    for rel, text in src.grep("ApiStandInObject", r"std::span<const ApiStandInObject>\s+\w+\(\)\s*\{"):
        for m in re.finditer(r"std::span<const ApiStandInObject>\s+(\w+)\(\)\s*\{\s*return\s+([^;]*);", text):
            function, value = m.group(1), m.group(2).strip()
            seen_functions.add(function)
            if function not in registered:
                raise ParseError("%s: %s is not in the dispatcher's owner list" % (rel, function))
            if value == "{}":
                continue
            for orow in rows(array_body(text, value, rel)):
                fields = [f.strip() for f in orow.split(",")]
                strings = STRING_RE.findall(orow)
                if len(strings) < 2 or len(fields) < 2:
                    raise ParseError("%s: unreadable stand-in object {%s}" % (rel, orow))
                methods = None
                if len(fields) >= 3 and re.fullmatch(r"k\w+", fields[2]):
                    methods = []
                    for mrow in rows(array_body(text, fields[2], rel)):
                        name = STRING_RE.match(mrow.strip())
                        if not name:
                            raise ParseError("%s: unreadable method row {%s}" % (rel, mrow))
                        methods.append(name.group(1))
                found.append((strings[0], strings[1], os.path.dirname(rel), methods))
    missing = registered - seen_functions
    if missing:
        raise ParseError("owner tables without a definition: " + ", ".join(sorted(missing)))
    return found


def module_objects(src):
    """[(object, folder, rel, methods table, query table, stand-in name)] of the
    subsystem modules' object tables (ModuleObject rows); absent fields None."""
    found = []
    for rel, text in src.grep("ModuleObject", r"\bModuleObject\s+\w+\s*\["):
        for m in re.finditer(r"\bModuleObject\s+(\w+)\s*\[", text):
            for row in rows(array_body(text, m.group(1), rel)):
                fields = [f.strip() for f in row.split(",")]
                name = STRING_RE.match(fields[0])
                if not name:
                    raise ParseError("%s: unreadable module object {%s}" % (rel, row))
                field = lambda i: fields[i].lstrip("&") if len(fields) > i and fields[i] not in ("{}", "nullptr") \
                    else None
                found.append((name.group(1), os.path.dirname(rel), rel, field(1), field(2), field(3)))
    return found


def table_names(text, name, rel):
    """The first string of each row of table `name`."""
    out = []
    for row in rows(array_body(text, name, rel)):
        m = STRING_RE.match(row.strip())
        if not m:
            raise ParseError("%s: unreadable row {%s} of %s" % (rel, row, name))
        out.append(m.group(1))
    return out


def module_stand_in_objects(src):
    """[(object, owner tag, folder, [stand-in methods], [real methods])] of the
    stand-in tables the modules' objects hold."""
    found = []
    for obj, folder, rel, methods, _queries, stand_in in module_objects(src):
        if stand_in is None:
            continue
        text = src.text(rel)
        m = re.search(r"\bApiStandInObject\s+%s\s*=\s*\{([^{}]*)\}" % re.escape(stand_in), text)
        if not m:
            raise ParseError("%s: no stand-in object %s" % (rel, stand_in))
        fields = [f.strip() for f in m.group(1).split(",")]
        strings = STRING_RE.findall(m.group(1))
        if len(strings) < 2:
            raise ParseError("%s: unreadable stand-in object %s" % (rel, stand_in))
        listed = None
        if len(fields) >= 3 and re.fullmatch(r"k\w+", fields[2]):
            listed = table_names(text, fields[2], rel)
        real = table_names(text, methods, rel) if methods else []
        found.append((strings[0], strings[1], folder, listed, real))
    return found


def handler_dispatch(src, handler):
    """('all', None), ('table', [real methods]) or ('none', None) for a chain handler."""
    if handler == "StandInApiObject":
        return "all", None
    pattern = r"bool\s+%s\s*\(\s*ApiCall\s*&\s*\w+\s*\)\s*\{" % re.escape(handler)
    hits = src.grep(handler, pattern)
    if len(hits) != 1:
        raise ParseError("handler %s: %d definitions" % (handler, len(hits)))
    rel, text = hits[0]
    m = re.search(pattern, text)
    body = braced(text, m.end() - 1)
    t = re.search(r"RunMethodTableOrStandIn\(\s*(\w+)\s*,", body)
    if t:
        real = []
        for row in rows(array_body(text, t.group(1), rel)):
            name = STRING_RE.match(row.strip())
            if name:
                real.append(name.group(1))
        return "table", real
    if "FindStandInObject" in body or "StandInApiObject" in body or "AnswerStandIn" in body:
        raise ParseError("handler %s reaches stand-ins in a way this script cannot read" % handler)
    return "none", None


def names_reached_by_lookup(src):
    """Object names that handlers outside the chain's own mechanism hand to
    FindStandInObject: the literals of the functions that call it."""
    names = set()
    for rel, _text in src.grep("FindStandInObject"):
        if rel.endswith("api_stand_in_answer.cpp"):
            continue
        for _name, _params, body, _start, _end in src.functions(rel):
            if "FindStandInObject" in body:
                names.update(STRING_RE.findall(body))
    return names


def script_objects(src, notes):
    chain = api_chain(src)
    looked_up = names_reached_by_lookup(src)
    groups = OrderedDict()  # folder -> [(object, owner, [methods])]
    for obj, owner, folder, methods in stand_in_objects(src):
        if obj in chain:
            kind, real = handler_dispatch(src, chain[obj])
            if kind == "none":
                notes.append("stand-in object %s (%s) is never consulted: its handler %s answers without it"
                             % (obj, folder, chain[obj]))
                continue
        elif obj in looked_up:
            kind, real = "all", None
        else:
            notes.append("stand-in object %s (%s) is never consulted: no handler reaches it" % (obj, folder))
            continue
        if methods is None:
            listed = ["(any method)"]
        else:
            listed = [m for m in methods if not (real and m in real)]
            shadowed = [m for m in methods if real and m in real]
            if shadowed:
                notes.append("%s: %s answered by real rows, not the stand-in" % (obj, ", ".join(shadowed)))
        if listed:
            groups.setdefault(folder, []).append((obj, owner, listed))
    for obj, owner, folder, methods, real in module_stand_in_objects(src):
        listed = ["(any method)"] if methods is None else [m for m in methods if m not in real]
        shadowed = [m for m in methods or [] if m in real]
        if shadowed:
            notes.append("%s: %s answered by real rows, not the stand-in" % (obj, ", ".join(shadowed)))
        if listed:
            groups.setdefault(folder, []).append((obj, owner, listed))
    return groups


# ---- values read inside script expressions --------------------------------

# The headers that declare the neutral query answers: the engine queries'
# (StandInZero, ...) and the modules' query rows' (QueryStandInZero, ...).
QUERY_STAND_IN_HEADERS = {
    "engine": ("runtime/script/engine_queries.h", r"TScriptValue\s+(StandIn\w*)\s*\(\s*const\s+QueryCall\s*&"),
    "module": ("runtime/bind/subsystem_module.h", r"std::optional<BuiltinValue>\s+(QueryStandIn\w*)\s*\("),
}


def query_stand_ins(src, kind="engine"):
    """The neutral query handlers the header of `kind` declares."""
    rel, pattern = QUERY_STAND_IN_HEADERS[kind]
    names = re.findall(pattern, src.text(rel))
    if not names:
        raise ParseError(rel + ": no stand-in query handlers")
    return names


def expression_values(src):
    groups = OrderedDict()  # object -> [methods]
    stand_ins = query_stand_ins(src)
    query_files = src.grep("QueryEntry", r"\bQueryEntry\b")
    if not query_files:
        raise ParseError("no engine-query tables")
    for rel, text in query_files:
        handlers = set(stand_ins)
        for name, _params, body, _start, _end in src.functions(rel):
            if name in stand_ins:
                continue
            if re.search(r"\b(?:%s)\s*\(" % "|".join(stand_ins), body):
                handlers.add(name)
        for m in re.finditer(r'\{\s*"([^"]+)"\s*,\s*"([^"]+)"\s*,\s*&?(\w+)\b', text):
            obj, method, fn = m.groups()
            if fn in handlers:
                lst = groups.setdefault(obj, [])
                if method not in lst:
                    lst.append(method)
    module_stand_ins = None
    for obj, _folder, rel, _methods, queries, _stand_in in module_objects(src):
        if queries is None:
            continue
        if module_stand_ins is None:
            module_stand_ins = query_stand_ins(src, "module")
        for row in rows(array_body(src.text(rel), queries, rel)):
            m = re.match(r'\s*"([^"]+)"\s*,\s*&?(\w+)\b', row)
            if not m:
                raise ParseError("%s: unreadable query row {%s}" % (rel, row))
            if m.group(2) in module_stand_ins:
                lst = groups.setdefault(obj, [])
                if m.group(1) not in lst:
                    lst.append(m.group(1))
    return groups


# ---- scenario commands -----------------------------------------------------

def scenario_commands(src, notes):
    rel = "runtime/scenario/commands_pending.cpp"
    text = src.text(rel)
    stand_in_handlers = set()
    for name, _params, body, _start, _end in src.functions(rel):
        if "LogStandInOnce" in body:
            stand_in_handlers.add(name)
    if not stand_in_handlers:
        # Every family built: the tables are empty, and a row there would
        # need a handler.
        if re.search(r'\{\s*"[^"]+"\s*,\s*(?:"[^"]+"\s*,\s*)?&', text):
            raise ParseError(rel + ": no stand-in command handler")
        return [], []
    real = set()
    for other, otext in src.grep("ScenarioCommandEntry"):
        if other == rel:
            continue
        for m in re.finditer(r'\{\s*"([^"]+)"\s*,\s*&\s*(\w+)\s*\}', otext):
            real.add(m.group(1))
    commands, calls = [], []
    for m in re.finditer(r'\{\s*"([^"]+)"\s*,\s*(?:"([^"]+)"\s*,\s*)?&\s*(\w+)\s*\}', text):
        name, method, handler = m.groups()
        if handler not in stand_in_handlers:
            continue
        if method:
            calls.append(name + "." + method)
        elif name in real:
            notes.append("scenario command %s is taken by an earlier family, not the stand-in" % name)
        else:
            commands.append(name)
    return commands, calls


# ---- defaults that start-up replaces ---------------------------------------

_DERIVED_RE = re.compile(
    r"^[ \t]*(?:class|struct)[ \t]+(\w+)(?:[ \t]+final)?[ \t]*:[ \t]*(?:public|protected|private)?[ \t]*([\w:]+)"
    r"[^;{]*\{", re.M)


class Replacements:
    """Which stand-in bodies the running program never reaches because
    engine code puts something else in their place: a virtual member that
    a class of the same family overrides, or a fallback taken only while a
    hook is empty when engine code sets that hook."""

    def __init__(self, src):
        self.src = src
        self.classes = {}  # class -> (base, overridden member names, file)
        for rel, text in src.grep("override"):
            for m in _DERIVED_RE.finditer(text):
                body = braced(text, m.end() - 1)
                members = set(re.findall(r"(~?\w+)\s*\([^;{}]*\)[^;{}()]*\boverride\b", body))
                self.classes[m.group(1)] = (m.group(2).split("::")[-1], members, rel)

    def _root(self, name):
        seen = set()
        while name in self.classes and name not in seen:
            seen.add(name)
            name = self.classes[name][0]
        return name

    def _overridden_elsewhere(self, function):
        if "::" not in function:
            return None
        owner, member = function.split("::")[-2:]
        root = self._root(owner)
        for other, (_base, members, _rel) in sorted(self.classes.items()):
            if other != owner and member in members and self._root(other) == root:
                return other
        return None

    def _hook_guard(self, rel, function_entry, index):
        """The hook whose emptiness the branch holding `index` depends on, or None."""
        start = function_entry[3]
        text = self.src.text(rel)
        guard = None
        for m in re.finditer(r"\bif\s*\(\s*(!?)\s*((?:\w+\.)*\w+(?:\(\))?)\s*\)\s*\{", text[start:index]):
            opening = start + m.end() - 1
            closing = opening + 1 + len(braced(text, opening))
            if m.group(1) == "!":
                if opening < index < closing:  # if (!hook) { ... here ... }
                    guard = m.group(2)
                continue
            other = re.match(r"\}\s*else\s*\{", text[closing:])
            if other and index < closing + other.end() + len(braced(text, closing + other.end() - 1)):
                guard = m.group(2)  # if (hook) { ... } else { ... here ... }
        return guard

    def _hook_set_elsewhere(self, rel, hook):
        cpp_elsewhere = [(r, t) for r, t in self.src.grep(hook.split(".")[-1].rstrip("()"))
                         if r != rel and r.endswith(".cpp")]
        if hook.endswith("()"):
            # A holder function: set when its setter is called outside its own file.
            holder = re.escape(hook[:-2])
            for name, _params, body, _start, _end in self.src.functions(rel):
                if re.search(r"\b%s\(\)\s*=(?!=)" % holder, body):
                    callers = [r for r, _t in self.src.grep(name.split("::")[-1] + "(")
                               if r != rel and r.endswith(".cpp")]
                    if callers:
                        return "%s (called in %s)" % (name, callers[0])
            return None
        if "." in hook:
            member = re.escape(hook.split(".")[-1])
            for r, t in cpp_elsewhere:
                if re.search(r"\.%s\s*=(?!=)" % member, t):
                    return "%s set in %s" % (hook.split(".")[-1], r)
        return None

    def reason(self, rel, index):
        """Why the stand-in body at text index `index` of `rel` is not what the program runs, or None."""
        functions = self.src.functions(rel)
        entry = None
        for f in functions:
            if f[3] <= index <= f[4] and (entry is None or f[3] > entry[3]):
                entry = f
        if entry is None:
            return None
        other = self._overridden_elsewhere(entry[0])
        if other:
            return "%s is overridden by %s" % (entry[0], other)
        hook = self._hook_guard(rel, entry, index)
        if hook:
            setter = self._hook_set_elsewhere(rel, hook)
            if setter:
                return "%s falls back only while %s is empty, and engine code sets it: %s" % (entry[0], hook, setter)
        return None


# ---- bodies that log their first call --------------------------------------

# Helpers that log for a whole family listed elsewhere in this section.
FAMILY_LOGGERS = {"NoteStandIn", "NoteQueryStandIn", "StandInCommand", "StandInObjectCall"}


def owner_folder(rel):
    parts = rel.split("/")
    return "/".join(parts[:2]) if len(parts) > 2 else parts[0]


def log_once_bodies(src, replacements, notes):
    groups = OrderedDict()  # folder -> [names]
    wrappers = []  # (folder, function, rel)
    files = set()  # the files that hold them

    def add(folder, name, rel=None, index=None):
        if rel is not None:
            why = replacements.reason(rel, index)
            if why:
                notes.append("%s: %s" % (name, why))
                return
            files.add(rel)
        lst = groups.setdefault(folder, [])
        if name not in lst:
            lst.append(name)

    calls = src.grep("LogStandInOnce", r"\bLogStandInOnce\s*\(")
    for rel, text in calls:
        if rel.startswith("runtime/core/stand_in_log."):
            continue
        for m in re.finditer(r"\bLogStandInOnce\s*\(\s*", text):
            rest = text[m.end():]
            lit = re.match(r'"((?:[^"\\]|\\.)*)"\s*\)', rest)
            if lit:
                add(owner_folder(rel), lit.group(1), rel, m.start())
                continue
            function = enclosing_function(src.functions(rel), m.start())
            if function is None:
                raise ParseError("%s:%d: LogStandInOnce outside a function" % (rel, line_of(text, m.start())))
            if function.split("::")[-1] in FAMILY_LOGGERS:
                continue
            wrappers.append((owner_folder(rel), function, rel))
    for folder, function, rel in wrappers:
        literal_calls = []
        short = function.split("::")[-1]
        for other, text in src.grep(short + "("):
            for m in re.finditer(r'(?<![\w:])%s\s*\(\s*"((?:[^"\\]|\\.)*)"\s*[,)]' % re.escape(short), text):
                literal_calls.append((m.group(1), other, m.start()))
        if literal_calls:
            for name, other, index in literal_calls:
                add(folder, name, other, index)
        else:
            add(folder, function + "(…)")
            files.add(rel)
    for folder in groups:
        groups[folder].sort(key=str.lower)
    return OrderedDict(sorted(groups.items())), files


# ---- the remaining bodies --------------------------------------------------

# A neutral statement: return a constant, set an out-parameter to one, or
# empty an out-parameter.
_NEUTRAL_STATEMENT_RE = re.compile(
    r"^(?:return(?:\s+(?:true|false|nullptr|-?\d+(?:\.\d*)?f?|\{\}|\"\"))?"
    r"|(?:\*\s*\w+\s*=\s*)+(?:true|false|nullptr|-?\d+(?:\.\d*)?f?|\{\})"
    r"|\w+->clear\(\))$")


def statements(body):
    parts = [st.strip() for st in body.split(";")]
    if parts and parts[-1] == "":
        parts.pop()
    return parts


def is_neutral(body, helpers=()):
    """True for a body that does nothing but answer a constant, itself or
    through one of `helpers`."""
    for st in statements(body):
        if _NEUTRAL_STATEMENT_RE.match(st):
            continue
        m = re.match(r"return\s+(\w+)\s*\(", st)
        if not (m and m.group(1) in helpers):
            return False
    return True


def is_refusal_helper(body):
    """True for a helper that writes a line to the log or a text to an
    out-parameter, and answers a constant."""
    parts = statements(body)
    if not parts or not _NEUTRAL_STATEMENT_RE.match(parts[-1]) or not parts[-1].startswith("return"):
        return False
    out_text = re.compile(r"(?:if\s*\(\s*\w+\s*!=\s*nullptr\s*\)\s*)?\*\w+\s*=")
    for st in parts[:-1]:
        if not (st.startswith("DiagLog::Write(") or out_text.match(st)):
            return False
    return len(parts) > 1


def is_stand_in_file(src, rel):
    """A .cpp file named as a stand-in, or whose own or header's opening
    comment says that what it does is not built yet."""
    base = os.path.basename(rel)
    if not base.endswith(".cpp") or base.endswith("_stand_ins.cpp"):
        return False
    if base in ("api_stand_in_answer.cpp", "stand_in_log.cpp"):
        return False
    if "stand_in" in base:
        return True
    for path in (rel, rel[:-4] + ".h"):
        raw = src.raw.get(path, "")
        opening = re.match(r"(?:\s*//[^\n]*\n)+", raw)
        if opening and re.search(r"not\s+(?://\s*)?built\s+(?://\s*)?yet", opening.group(0)):
            return True
    return False


# A sentence saying that something is missing for now: "keeps no score
# yet", "no kinds are held yet", "not listed yet". A state that has not come
# about yet ("not yet presented", "none yet") does not read so.
_NOT_YET_RE = re.compile(
    r"\b(?:keeps?|takes?|queues?|runs?|holds?|gives?|has|have)\s+no\b[^.;:]*?\byet\b"
    r"|\bno\b[^.;:]*?\b(?:is|are)\s+(?:held|kept|built|made)\s+yet\b"
    r"|\bnot\s+(?:built|listed|supported|implemented)\s+yet\b", re.I)
_COMMENT_LINE_RE = re.compile(r"^\s*//")
_CONSTANT_RE = re.compile(r"^\s*(?:static\s+)?(?:inline\s+)?(?:constexpr|const)\b[^=;(]*?\b(k\w+)\s*(?:\[[^\]]*\])?\s*[={]",
                          re.M)


def not_yet_comments(raw):
    """(first line, line after, text) of each run of whole-line // comments,
    and (line, line + 1, text) of each trailing one, 1-based, whose words
    say that something is missing for now."""
    lines = raw.split("\n")
    found = []
    i = 0
    while i < len(lines):
        if _COMMENT_LINE_RE.match(lines[i]):
            j = i
            while j < len(lines) and _COMMENT_LINE_RE.match(lines[j]):
                j += 1
            block = " ".join(re.sub(r"^\s*//+<?\s?", "", line) for line in lines[i:j])
            if _NOT_YET_RE.search(block):
                found.append((i + 1, j + 1, block))
            i = j
            continue
        trailing = strip_comments(lines[i])
        if "//" in lines[i] and trailing != lines[i]:
            comment = lines[i][len(trailing.rstrip()):]
            if _NOT_YET_RE.search(comment):
                found.append((i + 1, i + 1, comment))
        i += 1
    return found


def not_yet_bodies(src, rel):
    """(name, body start) of the functions of `rel` that a not-yet comment
    lies in or right above, or that use a constant of the file that such a
    comment describes."""
    raw = src.raw[rel]
    if "yet" not in raw:
        return []
    text = src.text(rel)
    line_starts = [0] + [m.end() for m in re.finditer(r"\n", text)]
    funcs = [(name, body, start, line_of(text, start), line_of(text, end))
             for name, _params, body, start, end in src.functions(rel)]
    found = []

    def heads(after, start):
        """True when only the definition's own head lies between the line
        `after` and its body's brace at `start`."""
        if after - 1 >= len(line_starts) or line_starts[after - 1] > start:
            return False
        return re.search(r"[;{}]", text[line_starts[after - 1]:start - 1]) is None

    def add(name, start):
        if (name, start) not in found:
            found.append((name, start))

    comments = not_yet_comments(raw)
    constants = set()
    for m in _CONSTANT_RE.finditer(text):
        line = line_of(text, m.start())
        if any(first <= line <= after for first, after, _t in comments) and \
                enclosing_function(src.functions(rel), m.start()) is None:
            constants.add(m.group(1))
    for first, after, _text in comments:
        for name, _body, start, body_first, body_last in funcs:
            if (body_first <= first and after - 1 <= body_last) or heads(after, start):
                add(name, start)
    for name, body, start, _first, _last in funcs:
        if any(re.search(r"\b%s\b" % re.escape(c), body) for c in constants):
            add(name, start)
    return found


def other_bodies(src, replacements, stand_in_files, notes):
    """By owner folder: the neutral bodies beside the log-once stand-ins (in
    their files, or in a *_stand_in.cpp file), bodies that answer through a
    helper of such a file that logs every call, bodies that keep their own
    once-per-name log of what is not built yet, and bodies whose comment or
    constant says that they lack something for now."""
    out = OrderedDict()  # folder -> [names]

    def add(rel, name, start):
        why = replacements.reason(rel, start)
        if why:
            notes.append("%s: %s" % (name, why))
            return
        lst = out.setdefault(owner_folder(rel), [])
        if name not in lst:
            lst.append(name)

    files = set(stand_in_files) | {rel for rel in src.raw if is_stand_in_file(src, rel)}
    for rel in sorted(files):
        if not rel.endswith(".cpp"):
            continue
        funcs = src.functions(rel)
        text = src.text(rel)
        helpers = {f[0] for f in funcs if "LogStandInOnce" not in f[2] and is_refusal_helper(f[2])
                   and re.search(r"\breturn\s+%s\s*\(" % re.escape(f[0]), text)}
        for name, _params, body, start, _end in funcs:
            if name in helpers or "LogStandInOnce" in body:
                continue
            if is_neutral(body, helpers):
                add(rel, name, start)
    for rel, text in src.grep("DiagLog::Write"):
        if rel.startswith("runtime/api/dispatch/api_stand_in_answer") or "まだ" not in text:
            continue
        for name, _params, body, start, _end in src.functions(rel):
            if "LogStandInOnce" in body:
                continue
            once = re.search(r"\.insert\([^;]*\)\s*\.second", body)
            write = any("まだ" in body[w.end():body.find(");", w.end())]
                        for w in re.finditer(r"DiagLog::Write\(", body))
            if once and write:
                add(rel, name, start)
    for rel in src.raw:
        for name, start in not_yet_bodies(src, rel):
            add(rel, name, start)
    return OrderedDict(sorted(out.items()))


# ---- output ----------------------------------------------------------------

def code_list(names):
    return ", ".join("`%s`" % n if not n.startswith("(") else n for n in names)


def bullet(text, level=0):
    indent = "  " * level
    return textwrap.fill(text, width=WIDTH, initial_indent=indent + "- ", subsequent_indent=indent + "  ",
                         break_long_words=False, break_on_hyphens=False)


def para(text):
    return textwrap.fill(text, width=WIDTH, break_long_words=False, break_on_hyphens=False)


def plural(n, one, many):
    return "%d %s" % (n, one if n == 1 else many)


def render(src):
    notes = []
    objects = script_objects(src, notes)
    values = expression_values(src)
    commands, calls = scenario_commands(src, notes)
    replacements = Replacements(src)
    logged, logged_files = log_once_bodies(src, replacements, notes)
    others = other_bodies(src, replacements, logged_files, notes)

    out = [BEGIN_MARKER]
    out.append(textwrap.fill(
        "A stand-in answers in its owner's folder with a neutral result (nothing shown, nothing playing, 0, false or "
        "empty text) until the owner's subsystem is built; all but the last group log their first call. This list "
        "is written from the sources by `.ci/list_stand_ins.py --write %s`; the `stand_in_list` test fails "
        "when it differs from them." % LIST_DOCUMENT, width=WIDTH, break_long_words=False, break_on_hyphens=False))
    out.append("")

    n_methods = sum(len(m) for group in objects.values() for _o, _w, m in group)
    n_objects = sum(len(group) for group in objects.values())
    out.append("Script objects (%s in %s), by owner folder:" % (plural(n_methods, "method", "methods"),
                                                                  plural(n_objects, "object", "objects")))
    for folder, group in objects.items():
        count = sum(len(m) for _o, _w, m in group)
        out.append(bullet("`%s` (%s, %d):" % (folder, group[0][1], count)))
        for obj, _owner, methods in group:
            out.append(bullet("`%s` (%d): %s" % (obj, len(methods), code_list(methods)), 1))
    out.append("")

    n_values = sum(len(v) for v in values.values())
    out.append("Values read inside script expressions (%s of %s):" % (
        plural(n_values, "method", "methods"), plural(len(values), "object", "objects")))
    for obj, methods in values.items():
        out.append(bullet("`%s` (%d): %s" % (obj, len(methods), code_list(methods))))
    out.append("")

    out.append("Scenario commands (%d):" % (len(commands) + len(calls)))
    if commands:
        out.append(bullet("commands (%d): %s" % (len(commands), code_list(commands))))
    if calls:
        out.append(bullet("object calls (%d): %s" % (len(calls), code_list(calls))))
    out.append("")

    n_logged = sum(len(v) for v in logged.values())
    out.append(para("Engine services that log their first call (%s), by owner folder, each by the name its "
                    "\"[未実装] <name>\" log line gives:" % plural(n_logged, "body", "bodies")))
    for folder, names in logged.items():
        out.append(bullet("`%s` (%d): %s" % (folder, len(names), code_list(names))))
    out.append("")

    n_other = sum(len(v) for v in others.values())
    out.append(para("Other bodies not built yet (%d), by owner folder: beside the ones above, bodies that answer a "
                    "constant without a log line, or log every call, or keep a log of their own, or whose comment "
                    "or constant says what they lack for now:" % n_other))
    for folder, names in others.items():
        out.append(bullet("`%s` (%d): %s" % (folder, len(names), code_list(names))))
    out.append(END_MARKER)
    counts = {"methods": n_methods, "values": n_values, "commands": len(commands) + len(calls),
              "bodies": n_logged + n_other}
    return "\n".join(out) + "\n", counts, notes


def count_line(counts, link):
    """The README's one line: how much still answers through stand-ins, and where the list is."""
    if not any(counts[k] for k in ("methods", "values", "commands", "bodies")):
        line = para("No stand-in is left: every script-object method, value read in expressions, scenario command "
                    "and engine body answers with its own body ([%s](%s) lists none)." % (LIST_DOCUMENT, link))
        return "%s\n%s\n%s\n" % (COUNT_BEGIN_MARKER, line, COUNT_END_MARKER)
    line = bullet("Stand-ins still answer %s, %s, %s and %s: [%s](%s)." % (
        plural(counts["methods"], "script-object method", "script-object methods"),
        plural(counts["values"], "value read in expressions", "values read in expressions"),
        plural(counts["commands"], "scenario command", "scenario commands"),
        plural(counts["bodies"], "engine body", "engine bodies"), LIST_DOCUMENT, link))
    return "%s\n%s\n%s\n" % (COUNT_BEGIN_MARKER, line, COUNT_END_MARKER)


def marked_section(text, begin_marker, end_marker):
    """(begin, end) of the text between the markers, markers and the line break after them included."""
    begin = text.find(begin_marker)
    end = text.find(end_marker)
    if begin < 0 or end < 0 or end < begin:
        return None, None
    end += len(end_marker)
    if text[end:end + 1] == "\n":
        end += 1
    return begin, end


def readme_section(readme_text):
    return marked_section(readme_text, BEGIN_MARKER, END_MARKER)


def expected_sections(text, path, root, section, counts):
    """[(begin, end, wanted text)] of the marked sections `text` holds, last first."""
    found = []
    begin, end = marked_section(text, BEGIN_MARKER, END_MARKER)
    if begin is not None:
        found.append((begin, end, section))
    begin, end = marked_section(text, COUNT_BEGIN_MARKER, COUNT_END_MARKER)
    if begin is not None:
        link = os.path.relpath(os.path.join(root, LIST_DOCUMENT), os.path.dirname(os.path.abspath(path)))
        found.append((begin, end, count_line(counts, link.replace(os.sep, "/"))))
    return sorted(found, reverse=True)


def check_or_write(path, current, wanted, check, complaint):
    """One generated file: with `check`, False (the difference and `complaint`
    shown) when `current` is not `wanted`; else `wanted` written over it
    atomically. True when the file is as wanted."""
    if current == wanted:
        return True
    if check:
        sys.stdout.writelines(difflib.unified_diff((current or "").splitlines(True), wanted.splitlines(True),
                                                   path + " (now)", "from the sources"))
        print(complaint, file=sys.stderr)
        return False
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8", newline="\n") as f:
        f.write(wanted)
    os.replace(tmp, path)
    return True


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="project root (default: the folder above this script)")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--check", metavar="FILE", nargs="+",
                       help="exit 1 when a file's list or count line differs from the sources")
    group.add_argument("--write", metavar="FILE", nargs="+", help="replace the files' list and count line")
    parser.add_argument("--notes", action="store_true",
                        help="also print what was left out (stand-in rows nothing reaches) to stderr")
    args = parser.parse_args(argv)

    try:
        src = Sources(os.path.abspath(args.root))
        section, counts, notes = render(src)
    except ParseError as e:
        print("list_stand_ins: cannot read the stand-ins: %s" % e, file=sys.stderr)
        return 2
    if args.notes:
        for note in notes:
            print("note: " + note, file=sys.stderr)

    targets = args.check or args.write
    if not targets:
        sys.stdout.write(section)
        return 0
    status = 0
    for target in targets:
        with open(target, encoding="utf-8") as f:
            text = f.read()
        sections = expected_sections(text, target, os.path.abspath(args.root), section, counts)
        if not sections:
            print("list_stand_ins: %s has no section between\n  %s\n  %s\nnor between\n  %s\n  %s"
                  % (target, BEGIN_MARKER, END_MARKER, COUNT_BEGIN_MARKER, COUNT_END_MARKER), file=sys.stderr)
            status = 1
            continue
        updated = text
        for begin, end, wanted in sections:
            updated = updated[:begin] + wanted + updated[end:]
        complaint = ("list_stand_ins: %s's stand-in list is out of date; run .ci/list_stand_ins.py --write %s"
                     % (target, " ".join(targets)))
        if not check_or_write(target, text, updated, args.check, complaint):
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
