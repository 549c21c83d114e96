#!/usr/bin/env python3
"""Writes docs/data-formats.md, the formats of the genre modes' game data, read from the loaders' sources.

  * The typed tables: the header's type language (the words the column-type
    reader takes, runtime/genres/tables/table_schema.cpp), then every table of
    the RPG and the tactics databases in the order the loader reads them
    (RpgTableList, TacticsTableList), each with its required columns (the
    RpgRequiredColumns and TacticsRequiredColumns tables), the columns its
    reader takes with their kind and default (the LoadedTable calls of the
    function that finds the table: TextOr, IntOr, NumberOr, FlagOr, ListOf,
    RawText and the formula cells), and the messages that reader gives.
  * The 2D tables: the columns each row reader takes (the functions of
    game2d_table_rows.cpp that take a TableRowReader, each described in
    ROW_READERS here), with their defaults, and the timetable's kinds.
  * Movement programs: the commands the program reader compares (each
    described in MOVE_COMMANDS here), the ease and direction words, and the
    reader's messages.
  * Tile maps: the sections and the keys of each (MAP_SECTIONS here, checked
    against the words the reader's key functions compare), the collision
    words and characters, the object kinds and the reader's messages.
  * Sprite sheets: the definition's commands (SHEET_COMMANDS here) and the
    JSON keys the import reads (SHEET_JSON_KEYS here), with the messages.
  * The sim tables: their names and required columns (SimTableNames,
    SimTableRequiredColumns), and the sim definition they are written into:
    its sections (SIM_SECTIONS here; a section is what a reader's "[name] に無い
    項目です" message names) with their keys and the kind of each key's value.

  * What the database check says beyond each table's reader: the messages
    of the cell types and of the references between tables (CHECK_MESSAGES).

A reader or a command the code has and this script does not describe (or
the other way round) stops the script with an error, so the document cannot
leave one out.

With --check it exits 1 and shows the difference when the document is not
what the sources say; with --write it writes it. Python 3 standard library
only; it reads the sources as text and never runs anything.
"""

import argparse
import difflib
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from list_stand_ins import STRING_RE, braced, bullet, para  # noqa: E402

DOCUMENT = "docs/data-formats.md"
GENERATED_NOTE = "<!-- written by .ci/list_data_formats.py --write; do not edit by hand -->"

SCHEMA_SOURCE = "runtime/genres/tables/table_schema.cpp"
RPG_LIST_SOURCE = "runtime/genres/rpgdb/rpg_database.cpp"
RPG_READERS = "runtime/genres/rpgdb"
TACTICS_LIST_SOURCE = "runtime/genres/tacdb/tactics_database.cpp"
TACTICS_READERS = "runtime/genres/tacdb"
SIM_SOURCE = "runtime/genres/sim/sim_tables.cpp"
ROW_READERS_SOURCE = "runtime/game2d/host/game2d_table_rows.cpp"
MOVES_SOURCE = "runtime/game2d/worlds/actor_program.cpp"

# The 2D tables: each function that reads a row of one (it takes a
# TableRowReader), with the heading it has here. A reader not named here
# stops the script, so a new one is documented when it is written.
ROW_READERS = {
    "ShmupTypeFromRow": ("Shoot-'em-up actor types",
                         "`Game2D.defineEnemiesFromTable(table)` in the shoot-'em-up mode: one actor type a row, "
                         "named by the first column."),
    "PlatformTypeFromRow": ("Platform stage actor types",
                            "`Game2D.defineEnemiesFromTable(table)` in the platform mode: one enemy or item type a "
                            "row, named by the first column."),
    "TimelineEntryFromRow": ("Timetables",
                             "`Game2D.loadTimeline(table)`: one row a moment of the stage, sorted by time (no row "
                             "is left out: a time that does not read as a number is 0, with a line in the log)."),
}
ROW_ACCESSORS = {"Text": "text", "Int": "integer", "Number": "number"}
# The cap on a 2D table's file.
TABLE_CACHE_SOURCE = "runtime/game2d/tables/data_table.h"

# The platform actor types' behaviour words (the behaviour word table of
# the actor words' source), each with what it makes an enemy do. A word the
# table has and this does not describe, or the other way round, stops the
# script.
BEHAVIOR_SOURCE = "runtime/game2d/worlds/actor_words.cpp"
BEHAVIOR_TABLE = "kBehaviorWords"
BEHAVIOR_WORDS = {
    "still": "stands where it is (the same as no word)",
    "walk": "walks at `speed`, turning at a wall, and with `turn_at_ledge` 1 at a ledge too",
    "jump": "jumps at `jump_speed` every `jump_interval` seconds (1.5 without it) while it stands on the ground",
    "chase": "walks (with `fly`, flies) towards the player while the player is within `sight` pixels",
    "fly": "keeps off the ground (its `gravity` is 0 unless the column says otherwise) and bobs up and down where "
           "it is, or goes along with `walk`",
    "shoot": "fires its `shot` pattern at the player while the player is within `sight` pixels; without `shoot` "
             "its `shot` never fires",
}

SHEET_SOURCE = "runtime/game2d/sprites/sprite_sheet.cpp"
SHEET_JSON_SOURCE = "runtime/game2d/sprites/sheet_json_import.cpp"
# What each command and option of a sprite-sheet definition does, and what
# each key the JSON import reads means.
SHEET_COMMANDS = {
    "image": "`image NAME`: the name of the picture the definition was made for",
    "filter": "`filter point|smooth` (also `nearest`, `dot`, `linear`): how its pictures are sampled",
    "rect": "`rect NAME X Y W H [pivot PX PY]`: one picture, its pivot in pixels from its top-left corner "
            "(the centre unless told)",
    "grid": "`grid NAME X Y W H COUNT [cols N] [pivot PX PY]`: COUNT pictures of W x H side by side from (X, Y), "
            "N a row (all in one row unless told), named NAME_0, NAME_1 ...; NAME in an `anim` stands for all",
    "anim": "`anim NAME FRAME... [fps N] [loop|once]`: an animation of the pictures (or grids) in order, 12 "
            "frames a second and looping unless told",
}
SHEET_JSON_KEYS = {
    "frames": "the pictures: an object of name: entry, or an array of entries with `filename`",
    "filename": "an array entry's name (an image extension is dropped)",
    "frame": "the entry's rectangle `{x, y, w, h}` in the image; in a slice key, the picture it belongs to",
    "x": "a rectangle's or a pivot's x", "y": "a rectangle's or a pivot's y",
    "w": "a rectangle's or a size's width", "h": "a rectangle's or a size's height",
    "rotated": "true: the picture is stored turned; such an entry is reported and left out (export without rotation)",
    "trimmed": "true: the picture was cut down; `spriteSourceSize` and `sourceSize` place it",
    "spriteSourceSize": "where the cut picture stands in its untrimmed box",
    "sourceSize": "the untrimmed box's size",
    "pivot": "the pivot as fractions `{x, y}` of the picture (a slice's in pixels)",
    "duration": "the picture's time in an animation, in milliseconds",
    "meta": "the sheet's facts: `app`, `image`, `size`, `frameTags`, `slices`",
    "app": "the tool that wrote it (one tool's frame names and tags are read its way)",
    "image": "the picture the sheet cuts from",
    "size": "the image's size `{w, h}`",
    "frameTags": "animations as ranges of the pictures in order: `name`, `from`, `to`, `direction`, `repeat`",
    "name": "a frame tag's animation name",
    "from": "a frame tag's first picture", "to": "a frame tag's last picture",
    "direction": "`forward`, `reverse`, `pingpong` or `pingpong_reverse`",
    "repeat": "a frame tag's number of plays; with one the animation does not loop",
    "slices": "named areas with a pivot: each slice's `keys` give a picture's pivot",
    "keys": "a slice's keys, each with `frame`, `bounds` and `pivot`",
    "bounds": "a slice key's rectangle",
    "animations": "an object of animation name: array of picture names",
}

# The line a reader gives for a count past its cap (DataCountCapText), and
# the headers whose constants its calls name as the cap.
CAP_TEXT_SOURCE = "runtime/game2d/data_file_caps.cpp"
CAP_TEXT_FUNCTION = "DataCountCapText"
CAP_CONSTANT_SOURCES = ("runtime/game2d/worlds/tile_map.h", "runtime/game2d/sprites/sprite_sheet.h")
MAP_SOURCE = "runtime/game2d/worlds/tile_map_reader.cpp"
MAP_ROWS_SOURCE = "runtime/game2d/worlds/tile_map_rows.cpp"
MAP_KINDS_SOURCE = "runtime/game2d/worlds/tile_map.cpp"
# The tile map's parts: (section, the reader's function for its lines, what
# the section is, {key: what it does}).
MAP_SECTIONS = [
    ("the top (before the first section)", "MapKey", "the map as a whole", {
        "name": "`name NAME`: the map's name",
        "script": "`script NAME`: the stage script that plays it",
        "size": "`size COLUMNS ROWS`: the map in cells (needed before the first section)",
        "tile": "`tile WIDTH HEIGHT`: a cell in pixels",
        "color": "`color 0xRRGGBB`: the colour behind everything",
        "edge": "`edge LEFT TOP RIGHT BOTTOM`: each side `wall`, `open` or `kill`",
    }),
    ("`[tileset NAME]`", "TilesetKey", "one picture of tiles, numbered from 1 left to right, top to bottom", {
        "image": "`image FILE`: the picture",
        "grid": "`grid WIDTH HEIGHT`: a tile's size in the picture (1..4096; the map's cell unless told)",
        "spacing": "`spacing N`: pixels between tiles (0..1024)",
        "margin": "`margin N`: pixels around the tiles (0..1024)",
        "filter": "`filter point|smooth`: how the tiles are sampled",
        "anim": "`anim TILE FRAME... [fps N]`: the tile shows the frames in turn",
    }),
    ("`[background NAME]`", "BackgroundKey", "a picture behind the tiles (at most 4)", {
        "image": "`image FILE`: the picture",
        "parallax": "`parallax X Y`: how fast it scrolls with the camera (1 with the map)",
        "offset": "`offset X Y`: where it stands",
        "repeat": "`repeat none|x|xy`: tiled across, or also down",
    }),
    ("`[layer NAME]` and `[collision]`", "LayerKey", "a layer of tiles (at most 8), and the one collision layer", {
        "data": "`data csv` (a layer: tile numbers, 0 empty, an `H` or `V` after a number flips it) or "
                "`data chars` (the collision layer: one character a cell); the rows follow, one a line",
        "tileset": "`tileset NAME`: the tileset the layer's numbers name (needed)",
        "z": "`z back|front`: under or over the actors",
        "parallax": "`parallax X Y`: how fast it scrolls with the camera",
        "alpha": "`alpha A`: its opacity, 0..1",
        "visible": "`visible 0|1`: shown or not",
    }),
]
# The settings an RPG field's npc object reads (the key table of the NPC
# definition's reader, which Game2D.setNpc changes key by key), each with
# what it does.
NPC_SOURCE = "runtime/genres/rpg/field_npc.cpp"
NPC_TABLE = "kNpcKeyOrder"
NPC_KEYS = {
    "sprite": "`sprite=NAME`: the prefix of its pictures, as the actor table's `walk` (`elder` draws `elder_down`, "
              "`elder_walk_down` and so on, else the picture `elder`), or an RPG actor id, which draws that actor's "
              "`walk`",
    "talk": "`talk=NAME`: speaking to it ends the run with `talk:NAME` (without `talk` and `shop`, the object's "
            "name)",
    "when": "`when=CONDITION`: it is on the field only while the condition holds",
    "shop": "`shop=ID`: speaking to it opens that shop of the tables (`shop:ID`)",
    "move": "`move=still|turn|random|route`, in any letter case: stands (the same as none), turns about, walks "
            "at random near where it stood, or walks its `path`",
    "dir": "`dir=down|left|right|up`: the way it faces at first (down unless told)",
    "range": "`range=N`: how many cells from where it stood a `random` walker may go (3 unless told; 0 or more)",
    "wait": "`wait=SECONDS`: the time between its turns or steps, and its stop at each end of a route (1 unless "
            "told; 0 or more)",
    "speed": "`speed=PIXELS`: how fast it walks, pixels a second (64 unless told; above 0)",
    "path": "`path=X Y X Y ...`: the points of a `route`, in pixels on the map (`move=route` needs it)",
    "loop": "`loop=loop|pingpong`: a route goes round, or back and forth (`pingpong`, as without the key)",
}

# The settings a platform stage's enemy object reads: the enemy case of the
# map's object placing, its facing, and what the spawn takes of any object
# (the part for an npc alone left out), each with what it does.
PLATFORM_OBJECTS_SOURCE = "runtime/game2d/worlds/platform_world_events.cpp"
PLATFORM_SPAWN_SOURCE = "runtime/game2d/worlds/platform_world.cpp"
PLATFORM_ENEMY_KEYS = {
    "type": "`type=NAME`: the enemy type it is, defined before the map is loaded by `Game2D.defineEnemy` or a row of "
            "`Game2D.defineEnemiesFromTable` (needed: an enemy whose type is not defined is left off the stage, "
            "and the log says \"enemy NAME: type '…' is not defined\")",
    "facing": "`facing=left|right`: the way it faces at first (right unless told)",
    "when": "`when=CONDITION`: it is on the stage only while the condition holds",
    "once": "`once=1`: once destroyed it stays away, also when the map is placed again",
    "respawn": "`respawn=1|0`: it goes back to where it stood when that place comes into view again after it was "
               "off the screen (the type's `respawn` unless told)",
    "move": "`move=NAME`: the movement program it follows in place of its type's",
}

MAP_SECTION_KINDS = {
    "tileset": "a tileset", "background": "a background picture", "layer": "a tile layer",
    "collision": "the collision layer", "objects": "the objects, one a line",
}

SIM_FILE_SOURCE = "runtime/genres/sim/sim_data_file.cpp"
# What each section of the sim definition is; the keys of each are read from
# its reader, their kinds from the calls that read them.
SIM_SECTIONS = {
    "calendar": "the calendar: how long the game lasts and how its time is counted",
    "ui": "the screens' pictures and colours",
    "character": "a person the player can meet",
    "event": "an event and when it happens",
    "date": "a date with a person",
    "bomb": "a person left alone too long",
    "phone": "phone calls",
    "stat": "one of the player's values",
    "command": "a command the player chooses for a week",
    "spot": "a place to go",
    "ending": "an ending and when it is reached",
}
SIM_DATA_HEADER = "runtime/genres/sim/sim_data.h"
# What a key of the definition's top sections counts, beside its kind.
SIM_KEY_NOTES = {
    "weeks": "the turns the game lasts",
    "turns": "the same as `weeks`",
    "weeks_per_month": "the calendar's turns a month",
    "turns_per_month": "the same as `weeks_per_month`",
    "months_per_year": "the calendar's months a year",
    "planner_bg": "the week planner's background picture",
    "status_bg": "the status page's background picture",
    "text_color": "the colour of the planner's and the status page's texts",
}
SIM_VALUE_KINDS = [
    (r"\bReadInt\(", "a whole number"),
    (r"\bReadRange\(", "a number or a range such as `+2~4`"),
    (r"\bSimReadFlag\(", "1 or 0"),
    (r"\bSimReadColor\(", "a colour `#AARRGGBB`"),
    (r"\bSimReadEffects\(", "changes of values such as `study+3~5; stress+10`"),
    (r"\bParseSpotReactions\(", "reactions by place such as `park:+2~4`"),
]

# Where the database check's own messages are, beside those of each
# table's reader: (heading, sources).
CHECK_MESSAGES = [
    ("Of any typed cell (its type, its range, a required cell, a repeated id, a reference)",
     ["runtime/genres/tables/table_cells.cpp", "runtime/genres/tables/table_refs.cpp",
      "runtime/genres/rpgdb/rpg_database_loader.cpp", "runtime/genres/tacdb/tactics_database_loader.cpp"]),
    ("Of the RPG tables' references to one another",
     ["runtime/genres/rpgdb/rpg_links_check.cpp"]),
    ("Of the tactics tables' references and the battles' maps",
     ["runtime/genres/tacdb/tac_validate.cpp", "runtime/genres/tacdb/tac_battle_map_check.cpp"]),
]

# What each command of a movement program does; the commands themselves are
# the words the program reader compares.
MOVE_COMMANDS = {
    "moveto": "`moveto X Y SECONDS [EASE]`: to the point in the time, eased",
    "moveby": "`moveby DX DY SECONDS [EASE]`: by the distance in the time, eased",
    "wait": "`wait SECONDS`: stands still",
    "shoot": "`shoot PATTERN`: starts firing the named pattern",
    "event": "`event NAME`: sends the event word to the game's script",
    "stopshoot": "`stopshoot`: stops firing",
    "vanish": "`vanish`: the actor goes away",
    "repeat": "`repeat [COUNT]`: from the start again, COUNT times (0 or none: forever)",
    "leave": "`leave [DIRECTION] [SECONDS]`: flies off the screen that way (down unless told)",
    "speed": "`speed VX VY`: moves on at that velocity (pixels a second)",
}

ACCESSORS = {
    "TextOr": "text",
    "IntOr": "integer",
    "NumberOr": "number",
    "FlagOr": "flag (true/yes/on, false/no/off or a number)",
    "ListOf": "list (pieces split at ';')",
    "RawText": "text as written",
}
# A message longer than this is cut in the document (it is quoted, not the source).
MESSAGE_LIMIT = 110


class FormatError(Exception):
    pass


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def strings_of(text):
    """The string literals of a C++ expression, joined where they follow one another."""
    out = []
    for m in STRING_RE.finditer(text):
        out.append(bytes(m.group(0)[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8"))
    return out


def function_bodies(text, name_re):
    """(name, body) of every function definition whose name matches."""
    out = []
    # A definition follows its return type (a call in a for-range or an
    # expression follows ':' , '(' or '=').
    for m in re.finditer(r"(?<=[\w>&*] )(?:\w+::)*(%s)\s*\([^;{}]*\)\s*(?:const\s*)?\{" % name_re, text):
        start = m.end() - 1
        body = braced(text, start)
        out.append((m.group(1), body))
    return out


def list_initializer(text, function):
    """The string rows of the static list a function returns."""
    bodies = function_bodies(text, re.escape(function))
    if not bodies:
        raise FormatError("no %s in the sources" % function)
    return [s for s in strings_of(bodies[0][1])]


def required_map(text, function):
    """{table: [columns]} of a function's static map of required columns."""
    bodies = function_bodies(text, re.escape(function))
    if not bodies:
        raise FormatError("no %s in the sources" % function)
    out = {}
    for m in re.finditer(r"\{\s*\"(\w+)\"\s*,\s*\{([^{}]*)\}\s*\}", bodies[0][1]):
        out[m.group(1)] = strings_of(m.group(2))
    return out


def message_text(expression):
    """A message as the author meets it: its literal parts, what the reader fills in shown as …."""
    parts = []
    depth = 0
    pieces = re.split(r"(\"(?:[^\"\\]|\\.)*\")", expression)
    for piece in pieces:
        if piece.startswith('"') and piece.endswith('"') and depth == 0:
            parts.append(strings_of(piece)[0])
        elif piece.strip(" +\n\t()"):
            if not parts or parts[-1] != "…":
                parts.append("…")
        depth += 0
    text = "".join(parts).strip()
    if len(text) > MESSAGE_LIMIT:
        text = text[:MESSAGE_LIMIT] + "…"
    return text


def cap_constant(root, name):
    """The value of a cap constant of CAP_CONSTANT_SOURCES (a number, or numbers joined by << + *)."""
    for path in CAP_CONSTANT_SOURCES:
        m = re.search(r"\b%s\s*=\s*([^;]+);" % re.escape(name.split("::")[-1]), read(root, path))
        if m:
            expression = re.sub(r"(?<=\d)u\b", "", m.group(1).strip())
            if not re.fullmatch(r"[\d\s()<+*]+", expression):
                raise FormatError("the cap %s is no plain number in %s" % (name, path))
            return eval(expression)  # digits and << + * only
    raise FormatError("no cap %s in %s" % (name, ", ".join(CAP_CONSTANT_SOURCES)))


def cap_text(root, expression):
    """The line a call of CAP_TEXT_FUNCTION gives, built as its source builds it; None for another expression."""
    m = re.match(r"\s*%s\s*\(" % CAP_TEXT_FUNCTION, expression)
    if not m:
        return None
    args, _ = call_arguments(expression, m.end() - 1)
    source = read(root, CAP_TEXT_SOURCE)
    head = re.search(r"\b%s\(([^)]*)\)\s*\{" % CAP_TEXT_FUNCTION, source)
    if not head:
        raise FormatError("no %s in %s" % (CAP_TEXT_FUNCTION, CAP_TEXT_SOURCE))
    body = braced(source, head.end() - 1)
    returned = re.search(r"return\s+(.*?);", body, re.S)
    values = {}
    for i, parameter in enumerate(p.strip() for p in head.group(1).split(",")):
        name = re.search(r"(\w+)\s*$", parameter).group(1)
        if i >= len(args):
            values[name] = ""
        elif args[i].startswith('"'):
            values[name] = strings_of(args[i])[0]
        else:
            values[name] = str(cap_constant(root, args[i]))
    out = []
    for piece in re.split(r"\s*\+\s*", returned.group(1).strip()):
        if piece.startswith('"'):
            out.append(strings_of(piece)[0])
        else:
            named = re.fullmatch(r"std::(?:string|to_string)\((\w+)\)", piece)
            if not named or named.group(1) not in values:
                raise FormatError("%s: a part of its line is not read here: %s" % (CAP_TEXT_FUNCTION, piece))
            out.append(values[named.group(1)])
    return "".join(out)


def call_arguments(text, start):
    """The top-level arguments of the call whose '(' is at `start`, and the end position."""
    depth = 0
    args = []
    current = []
    i = start
    while i < len(text):
        c = text[i]
        if c == '"':
            m = STRING_RE.match(text, i)
            current.append(m.group(0))
            i = m.end()
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args, i + 1
            current.append(c)
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    raise FormatError("an unclosed call")


def word_sets(root):
    """{parser function: [words]} of the RPG loader's word cells (ParseScopeWord and the others)."""
    text = read(root, RPG_LIST_SOURCE)
    arrays = {m.group(1): strings_of(m.group(2))
              for m in re.finditer(r"constexpr std::array<const char\s*\*,\s*\d+>\s*(k\w+Words)\s*=\s*\{([^}]*)\}",
                                   text)}
    out = {}
    for m in re.finditer(r"bool (Parse\w+Word)\([^)]*\)\s*\{\s*return RpgParseWordCode\(text,\s*(k\w+Words)", text):
        if m.group(2) in arrays:
            out[m.group(1)] = arrays[m.group(2)]
    return out


def table_readers(root, folder):
    """{table: {"columns": [(column, kind, default)], "messages": [(column, message)]}} of a loader's folder."""
    out = {}
    words = word_sets(root)
    for name in sorted(os.listdir(os.path.join(root, folder))):
        if not name.endswith(".cpp"):
            continue
        text = read(root, os.path.join(folder, name))
        for _, body in function_bodies(text, r"Read\w+|Check\w+|Validate\w*|Link\w*"):
            bound = {}
            for m in re.finditer(r"(?:\bconst\s+(?:rpg::)?LoadedTable\s*\*\s*(\w+)\s*=\s*)?FindTable\(\"(\w+)\"\)", body):
                if m.group(1):
                    bound[m.group(1)] = m.group(2)
            if not bound:
                continue
            for var, table in bound.items():
                entry = out.setdefault(table, {"columns": [], "messages": []})
                seen = {c for c, _, _ in entry["columns"]}
                for m in re.finditer(r"\b%s->(%s)\(" % (re.escape(var), "|".join(ACCESSORS)), body):
                    args, _ = call_arguments(body, m.end() - 1)
                    if len(args) < 2:
                        continue
                    column = column_name(args[1])
                    if column is None or column in seen:
                        continue
                    default = default_text(args[2]) if len(args) > 2 else ""
                    kind = ACCESSORS[m.group(1)]
                    # A comment after the reading line says what the cell holds.
                    line_end = body.find("\n", m.end())
                    note = re.search(r"//\s*(.+)$", body[m.end():line_end if line_end >= 0 else len(body)])
                    if note:
                        kind += ": " + note.group(1).strip()
                    entry["columns"].append((column, kind, default))
                    seen.add(column)
                # One column per parameter of the param table, by its id and a suffix.
                for m in re.finditer(r"\bReadParamColumns<[^>]*>\(\s*\"(\w*)\"", body):
                    inner = re.search(r"\b%s->(IntOr|NumberOr|TextOr)\(\s*row\s*,\s*column\s*,\s*([^)]*)\)"
                                      % re.escape(var), body[m.end():m.end() + 300])
                    column = "<param id>" + m.group(1)
                    if inner and column not in seen:
                        entry["columns"].append((column, ACCESSORS[inner.group(1)], default_text(inner.group(2))))
                        seen.add(column)
                # Word cells: one of the words of their parser.
                for m in re.finditer(r"\bReadCodedCell\(\s*\*%s\s*,\s*row\s*,\s*\"(\w+)\"\s*,\s*(\w+)"
                                     % re.escape(var), body):
                    column, parser = m.group(1), m.group(2)
                    if column not in seen and parser in words:
                        entry["columns"].append((column, "one of the words %s (any letter case, blanks left out)"
                                                 % ", ".join("`%s`" % w for w in words[parser]), ""))
                        seen.add(column)
                # Cells read by a helper given the table: (helper, kind).
                for helper, kind in (("TacReadPairList", "list of name:value pieces (split at ';')"),
                                     ("ReadFormulaCell", "formula")):
                    for m in re.finditer(r"\b%s\(\s*\*%s\s*," % (helper, re.escape(var)), body):
                        args, _ = call_arguments(body, body.index("(", m.start()))
                        column = column_name(args[2]) if len(args) > 2 else None
                        if column is not None and column not in seen:
                            entry["columns"].append((column, kind, ""))
                            seen.add(column)
                # Messages: the problems this reader adds and the words it reports.
                for m in re.finditer(r"\b(AddProblem|ReportUnlessDeclared)\(", body):
                    args, _ = call_arguments(body, m.end() - 1)
                    if m.group(1) == "AddProblem" and len(args) >= 4:
                        column, message = args[2], args[3]
                    elif m.group(1) == "ReportUnlessDeclared" and len(args) >= 5:
                        column, message = args[2], args[4]
                    else:
                        continue
                    text_of = message_text(message)
                    if not text_of.strip("…"):
                        continue
                    column = column_name(column) or ""
                    if (column, text_of) not in entry["messages"]:
                        entry["messages"].append((column, text_of))
    return out


def column_name(expression):
    """The column an argument names: a literal, or a literal joined to a parameter id shown as <param>…."""
    expression = expression.strip()
    m = re.fullmatch(r"\"(\w*)\"", expression)
    if m:
        return m.group(1)
    m = re.fullmatch(r"(\w+)\.id\s*\+\s*\"(\w+)\"", expression)
    if m:
        return "<%s id>%s" % (m.group(1), m.group(2))
    return None


def default_text(expression):
    expression = expression.strip()
    if re.fullmatch(r"\"[^\"]*\"", expression):
        value = strings_of(expression)[0]
        return "empty" if value == "" else "\"%s\"" % value
    if re.fullmatch(r"-?[0-9.]+(?:f)?", expression):
        return expression.rstrip("f")
    if expression in ("true", "false"):
        return expression
    if re.fullmatch(r"(?:def|u|t|b|e|s)\.id", expression):
        return "the row's id"
    return "the reader's own default"


def type_words(root):
    """The words of the header's type language, grouped as the reader compares them."""
    text = read(root, SCHEMA_SOURCE)
    groups = []
    for m in re.finditer(r"if \(((?:word == \"\w+\"(?: \|\| )?)+)\)", text):
        words = re.findall(r"word == \"(\w+)\"", m.group(1))
        if words and words not in groups:
            groups.append(words)
    if not groups:
        raise FormatError("no type words in " + SCHEMA_SOURCE)
    return groups


TYPE_MEANING = {
    "str": "text (the default of a column without a type)",
    "bool": "a flag: true/yes/on or false/no/off (1 or 0)",
    "formula": "a formula of the RPG dialect; `formula(sim)` of the sim dialect",
    "int": "a whole number; `int[low..high]` limits it (both inclusive)",
    "float": "a number; `float[low..high]` limits it",
    "ref": "`ref(table|table...)`: the id of a row of one of the named tables",
    "enum": "`enum(word|word...)`: one of the words",
    "list": "`list(type)`: pieces split at ';', each of the type (no list inside a list)",
    "pair": "`pair(type,type)`: `name:value` (no pair inside a pair)",
}


# What a column's text names, where its kind alone does not say it:
# (table, column) -> the meaning. A key naming no column a reader takes
# stops the script.
RPG_COLUMN_NOTES = {
    ("enemy", "sprite"): (
        "the enemy's picture in battle: a picture or animation of a sprite sheet the game has loaded "
        "(`Game2D.loadAtlas`), by its name or as `sheet:name`; the check does not look at it, since the sheets are "
        "loaded apart from the tables, and a name that is in no loaded sheet, or an empty cell, draws a dull red "
        "box of the enemy's size with its name in it"),
    ("system", "value"): (
        "the row's id is a key the RPG mode reads; among them `start_party` (the actor ids of the party a new game "
        "starts with, in party order, pieces split at ';', as `hero;mage`), `start_gold`, `start_items` (ids split "
        "at ';'), `start_map` and `start_entry`, and `defeat`, the rule for a battle lost on the field: `event` "
        "(the default) ends the run with the word `defeat`; `inn` wakes the party at the inn that `Rpg.setInn` "
        "named, every member at full HP and MP with half the gold, and the run goes on (with no inn named, as "
        "`event`). A battle a script starts (`Rpg.battle`, `rpg_battle`) ends with its word `lose` and leaves "
        "the rule to the script: the party stays at 0 HP until the script heals it (`Rpg.recoverAll`), and a "
        "member at 0 HP is not deployed in a tactics battle"),
}

# The system keys the note above names, each read by the sources.
SYSTEM_KEYS_NOTED = ["start_party", "start_gold", "start_items", "start_map", "start_entry", "defeat"]


def table_section(title, prefix_note, names, required, readers, notes=None):
    notes = dict(notes or {})
    out = ["## " + title, "", para(prefix_note), ""]
    for name in names:
        entry = readers.get(name, {"columns": [], "messages": []})
        out.append("### `%s`" % name)
        out.append("")
        needed = required.get(name, [])
        out.append(bullet("Required columns: %s." % (", ".join("`%s`" % c for c in needed) if needed else "none")))
        if entry["columns"]:
            out.append(bullet("Columns the loader reads (beside the first, the row's id):"))
            for column, kind, default in entry["columns"]:
                text = "`%s`: %s" % (column, kind)
                if default:
                    text += "; without it: %s" % default
                if (name, column) in notes:
                    text += "; " + notes.pop((name, column))
                out.append(bullet(text, 1))
        if entry["messages"]:
            out.append(bullet("What the check says of this table's cells (… stands for what it fills in):"))
            for column, message in entry["messages"]:
                lead = "`%s`: " % column if column else ""
                out.append(bullet("%s\"%s\"" % (lead, message), 1))
        out.append("")
    for name, column in notes:
        if readers.get(name, {}).get("columns"):
            raise FormatError("a note for %s's column %s, which no reader takes" % (name, column))
    return out


def table_cap_text(root):
    source = read(root, TABLE_CACHE_SOURCE)
    m = re.search(r"kMaxTableFileBytes = (\d+)u << (\d+);", source)
    if not m:
        raise FormatError("no kMaxTableFileBytes in %s" % TABLE_CACHE_SOURCE)
    cap = int(m.group(1)) << int(m.group(2))
    limits = {}
    for name in ("kMaxTableColumns", "kMaxRecordTableRows"):
        found = re.search(name + r" = (\d+)(?: << (\d+))?;", source)
        if not found:
            raise FormatError("no %s in %s" % (name, TABLE_CACHE_SOURCE))
        limits[name] = int(found.group(1)) << int(found.group(2) or 0)
    return ("A 2D table's file is read only when it holds at most %d bytes (%d MiB), whichever call asks for it: a "
            "longer one is refused unread, the call's line in the log says \"表が大きすぎるので読みません（%d バイトまで）: "
            "table/<name>\", and nothing of it is loaded. The RPG and tactics databases read their tables under the "
            "same cap: a table refused so is counted as a table the database could not read, and its problem is "
            "that line. A header names at most %d columns (a wider one does not parse), and a table whose rows "
            "become records (the spawn schedule, enemy and object types, the databases' entries) holds at most %d "
            "rows: a longer one is refused with the line \"表の行が多すぎるので使いません（n 行、%d 行まで）: "
            "table/<name>\"." % (cap, cap >> 20, cap, limits["kMaxTableColumns"], limits["kMaxRecordTableRows"],
                                  limits["kMaxRecordTableRows"]))


def row_reader_sections(root):
    text = read(root, ROW_READERS_SOURCE)
    out = []
    found = function_bodies(text, r"\w+FromRow")
    names = [name for name, _ in found]
    for name in names:
        if name not in ROW_READERS:
            raise FormatError("%s reads a 2D table but has no heading in list_data_formats.py" % name)
    for name, (title, intro) in ROW_READERS.items():
        if name not in names:
            raise FormatError("no %s in %s" % (name, ROW_READERS_SOURCE))
    for name, body in found:
        title, intro = ROW_READERS[name]
        out += ["### " + title, "", para(intro), ""]
        seen = set()
        for m in re.finditer(r"\brow\.(%s)\(" % "|".join(ROW_ACCESSORS), body):
            args, _ = call_arguments(body, m.end() - 1)
            column = column_name(args[0]) if args else None
            if column is None or column in seen:
                continue
            seen.add(column)
            kind = ROW_ACCESSORS[m.group(1)]
            default = default_text(args[1]) if len(args) > 1 else "empty"
            if default == "the reader's own default":
                default = "the type's default"
            out.append(bullet("`%s`: %s; without it: %s" % (column, kind, default)))
        out.append("")
        if re.search(r"\bParseBehaviorFlags\s*\(", body):
            out.extend(behavior_words(root))
    kinds = function_bodies(text, "TimelineKindOf")
    if kinds:
        words = re.findall(r"lowered == \"(\w+)\"", kinds[0][1])
        out.append(para("A timetable's `kind` is %s, or anything else for `spawn` (the actor type `type` comes in at "
                        "`x`, `y`, `count` of them `interval` seconds apart, moving by `move`); `event` raises its `event` "
                        "(else its `type`) as an event of the world, a name with `:` as it is and any other as "
                        "`custom:<name>` ([game2d-runs.md](game2d-runs.md) says which words end a run); `end` ends "
                        "the timetable." % ", ".join("`%s`" % w for w in words)))
        out.append("")
    return out


def behavior_words(root):
    """The paragraph of the platform types' behaviour words, from the word table of their parser."""
    text = read(root, BEHAVIOR_SOURCE)
    m = re.search(r"\b%s\s*=\s*\{" % BEHAVIOR_TABLE, text)
    if not m:
        raise FormatError("no %s in %s" % (BEHAVIOR_TABLE, BEHAVIOR_SOURCE))
    words = re.findall(r'\{\s*"(\w+)"\s*,', braced(text, m.end() - 1))
    for word in words:
        if word not in BEHAVIOR_WORDS:
            raise FormatError("%s: the behaviour word %s is not described in list_data_formats.py" % (
                BEHAVIOR_SOURCE, word))
    for word in BEHAVIOR_WORDS:
        if word not in words:
            raise FormatError("list_data_formats.py describes the behaviour word %s, which %s does not hold" % (
                word, BEHAVIOR_SOURCE))
    out = [para(
        "A platform type's `behavior` is one or more of these words joined by `+` (`walk+shoot`), in any letter "
        "case, spaces and tabs around each word trimmed (an empty part between two `+` is skipped); a cell with "
        "a word not among them gives the type no behaviour at all and writes \"<type>: 知らない振る舞い <cell>\" "
        "to the 2D log:"), ""]
    for word in words:
        out.append(bullet("`%s`: %s" % (word, BEHAVIOR_WORDS[word])))
    out.append("")
    out.append(para(
        "`Game2D.defineEnemy` in the platform mode takes no behaviour: the type it makes flies (`fly`) when it is "
        "given a move program and has no behaviour otherwise, so the `shot` given to it never fires. An enemy "
        "that shoots comes from a table whose `behavior` holds `shoot`, read by `Game2D.defineEnemiesFromTable`; "
        "for example, with `script/table/enemy.txt`:"))
    out.append("")
    out.extend([
        "```",
        "id,sprite,hp,behavior,shot,sight",
        "gunner,,2,walk+shoot,aimshot,400",
        "```",
        "",
        para("`Game2D.definePattern(\"aimshot\", \"aimed\", \"pellet\", 1, 0, 180, 1.2);` (after "
             "`Game2D.defineBullet(\"pellet\");`) gives the pattern it fires and "
             "`Game2D.defineEnemiesFromTable(\"enemy\");` the type; a map object or `Game2D.spawn(\"gunner\", x, "
             "y)` puts one on the stage."),
        "",
    ])
    return out


def compared_words(text, source, function, variable, described, what):
    """The words a reader's function compares `variable` with, in order, each of them described."""
    body = function_bodies(text, function)
    if not body:
        raise FormatError("no %s in %s" % (function, source))
    words = []
    for m in re.finditer(r"%s == \"(\w+)\"" % variable, body[0][1]):
        if m.group(1) not in words:
            words.append(m.group(1))
    described_words(words, described, what)
    return words


def moves_section(root):
    text = read(root, MOVES_SOURCE)
    words = compared_words(text, MOVES_SOURCE, "ParseActorProgramCommand", "word", MOVE_COMMANDS,
                           "movement program command")
    messages = []
    for function in ("ParseActorProgramCommand", "ParseMoveCommand", "ParseLeaveCommand", "ParseActorPrograms"):
        for _, fbody in function_bodies(text, function):
            for m in re.finditer(r"(?:message\s*=|problems\.push_back\(\{\s*\w+\s*,)\s*([^;]*?)\s*[;}]", fbody):
                expression = m.group(1)
                # A choice between two messages gives both.
                alternatives = re.split(r"\s[?:]\s", expression) if " ? " in expression else [expression]
                for alternative in alternatives[1:] if len(alternatives) > 1 else alternatives:
                    said = message_text(alternative)
                    if said.strip("…") and said not in messages:
                        messages.append(said)
    # "unknown command:" alone is the same message as "unknown command: …".
    messages = [m for m in messages if not any(o != m and o.startswith(m.rstrip()) for o in messages)]
    eases = []
    for _, fbody in function_bodies(text, "ParseEaseWord"):
        eases = re.findall(r"lower == \"(\w+)\"", fbody)
    directions = []
    for _, fbody in function_bodies(text, "ParseDirectionWord"):
        directions = re.findall(r"lower == \"(\w+)\"", fbody)
    out = ["## Movement programs", ""]
    out.append(para(
        "`Game2D.loadMoves(file)` and `Game2D.defineMove(name, commands)` (commands apart by ';') give actors "
        "programs. The file is named below the script folder without its ending, as every data text: "
        "`Game2D.loadMoves(\"game2d/moves\")` reads `script/game2d/moves.txt` (or `.tsf`), while "
        "`\"game2d/moves.txt\"` looks for `script/game2d/moves.txt.txt` and is not read; the log line of a file it "
        "cannot read names the files it looked for. A file holds sections headed `[move NAME]` (or `[NAME]`), one "
        "command a line; `//` starts a "
        "comment, and so does `#` or `;` at a line's start. A later section of a name replaces the earlier. An "
        "actor type's `move` names its program. The commands:"))
    for word in words:
        out.append(bullet(MOVE_COMMANDS[word]))
    out.append(bullet("EASE: %s." % ", ".join("`%s`" % e for e in eases)))
    out.append(bullet("DIRECTION: %s, or an angle in degrees (0 right, 90 down)." %
                      ", ".join("`%s`" % d for d in directions)))
    out.append(bullet("What the reader says of a line it cannot use (with the file and line in the log):"))
    for said in messages:
        out.append(bullet("\"%s\"" % said, 1))
    out.append("")
    return out


def described_words(found, described, what):
    """Stops when the code's words and the described ones differ."""
    for word in found:
        if word not in described:
            raise FormatError("the %s '%s' is not described in list_data_formats.py" % (what, word))
    for word in described:
        if word not in found:
            raise FormatError("list_data_formats.py describes the %s '%s', which the reader does not know" %
                              (what, word))


def sheet_section(root):
    text = read(root, SHEET_SOURCE)
    json_text = read(root, SHEET_JSON_SOURCE)
    commands = compared_words(text, SHEET_SOURCE, "ParseSpriteSheetDefinition", "command", SHEET_COMMANDS,
                              "sprite-sheet command")
    messages = []
    for _, fbody in function_bodies(text, r"ParseSpriteSheetDefinition|ReadShape"):
        for m in re.finditer(r"(?:report\(|\*message\s*=)\s*([^;]*?)\)?\s*;", fbody):
            said = cap_text(root, m.group(1)) or message_text(m.group(1))
            if said.strip("…") and said not in messages:
                messages.append(said)
    keys = []
    for m in re.finditer(r"(?:Find\(|key == )\"(\w+)\"", json_text):
        if m.group(1) not in keys:
            keys.append(m.group(1))
    described_words(keys, SHEET_JSON_KEYS, "sprite-sheet JSON key")
    out = ["## Sprite sheets", ""]
    out.append(para(
        "`Game2D.loadAtlas(name, image, [definition])` cuts a picture into a sheet by its definition: the named "
        "one under the script folder, else a data text of the picture's name, else the picture's path with "
        "`.txt` or `.json` after it; without one the whole picture is one picture named after its file. A "
        "picture of the sheet is then `name:picture`. A definition is a text, one command a line (`//` starts a "
        "comment, and so does `#` at a line's start), or the JSON that sprite-packing tools export (a text whose "
        "first character opens an object). The commands:"))
    for command in commands:
        out.append(bullet(SHEET_COMMANDS[command]))
    # The definition and the JSON import refuse pictures past the cap with one line.
    calls = [re.search(r"\b%s\([^;()]*\)" % CAP_TEXT_FUNCTION, t) for t in (text, json_text)]
    if not all(calls) or calls[0].group(0) != calls[1].group(0):
        raise FormatError("the sheet readers (%s, %s) do not both tell a full sheet with the same %s" % (
            SHEET_SOURCE, SHEET_JSON_SOURCE, CAP_TEXT_FUNCTION))
    cap_args, _ = call_arguments(calls[0].group(0), calls[0].group(0).index("("))
    out.append(bullet(
        "A sheet holds at most %s pictures. Those its definition gives past them (the rest of the `rect` lines, of "
        "a `grid`, of a JSON export's entries) are left out, and the log says so once for the sheet, at the first "
        "one: \"%s\"" % ("{:,}".format(cap_constant(root, cap_args[1])), cap_text(root, calls[0].group(0)))))
    out.append(bullet("What the reader says of a line it cannot use:"))
    for said in messages:
        out.append(bullet("\"%s\"" % said, 1))
    out.append("")
    out.append(para("The JSON keys the import reads (anything else is passed over):"))
    for key in keys:
        out.append(bullet("`%s`: %s" % (key, SHEET_JSON_KEYS[key])))
    out.append("")
    return out


def npc_keys(root):
    """The npc object's keys, in the order of the reader's key table, each described."""
    text = read(root, NPC_SOURCE)
    m = re.search(r"\b%s\[\]\s*=\s*\{" % NPC_TABLE, text)
    if not m:
        raise FormatError("no %s in %s" % (NPC_TABLE, NPC_SOURCE))
    keys = STRING_RE.findall(braced(text, m.end() - 1))
    described_words(keys, NPC_KEYS, "npc key")
    return keys


def platform_enemy_keys(root):
    """The keys a platform stage's enemy object is read by, each described."""
    events = read(root, PLATFORM_OBJECTS_SOURCE)
    m = re.search(r"case kPlatformMapEnemy:(.*?)case kPlatformMapPlatform:", events, re.S)
    facing = function_bodies(events, "ReadFacing")
    spawn = function_bodies(read(root, PLATFORM_SPAWN_SOURCE), "SpawnActor")
    if not m or not facing or not spawn:
        raise FormatError("the enemy objects' reading is not where it was (%s, %s)" % (
            PLATFORM_OBJECTS_SOURCE, PLATFORM_SPAWN_SOURCE))
    # What the spawn reads for an npc object alone is no enemy's key.
    spawned = re.sub(r"if\s*\(object->kindId\s*==\s*kPlatformMapNpc\)\s*\{[^}]*\}", "", spawn[0][1])
    keys = []
    for body in (m.group(1), facing[0][1], spawned):
        for key in re.findall(r'Property\("(\w+)"', body):
            if key not in keys:
                keys.append(key)
    described_words(keys, PLATFORM_ENEMY_KEYS, "platform enemy key")
    return keys


def map_section(root):
    text = read(root, MAP_SOURCE)
    rows = read(root, MAP_ROWS_SOURCE)
    kinds_text = read(root, MAP_KINDS_SOURCE)
    section_kinds = compared_words(text, MAP_SOURCE, "SectionLine", "kind", MAP_SECTION_KINDS, "tile map section")
    out = ["## Tile maps", ""]
    out.append(para(
        "`Game2D.loadMap(name)` reads `game2d/map/<name>.txt` (the RPG and tactics modes read their maps the "
        "same way). The first line (comments aside) is `tmap 1`; `//` starts a comment, and so does `#` at a "
        "line's start. Lines before the first section describe the map; a section starts with `[KIND NAME]` "
        "(%s) and ends with `end`. Words are apart by blanks; a value in double quotes may hold them." %
        ", ".join("`%s`" % k for k in section_kinds)))
    out.append("")
    for section, function, meaning, keys in MAP_SECTIONS:
        found = compared_words(text, MAP_SOURCE, function, "key", keys, "tile map key")
        out.append(bullet("%s: %s." % (section[0].upper() + section[1:], meaning)))
        for key in found:
            out.append(bullet(keys[key], 1))
        if function == "TilesetKey":
            words = re.findall(r"\{\"(\w+)\",\s*(\d+)\}", text[text.index("kTmapCodeWords"):])
            out.append(bullet("`%s FIRST[-LAST]...`: the collision code of those tile numbers" %
                              "|".join(w for w, _ in words), 1))
    body = function_bodies(rows, "TmapRowCharCode")
    if not body:
        raise FormatError("no TmapRowCharCode in " + MAP_ROWS_SOURCE)
    chars = re.findall(r"case '(\\?.)': return (\d+);", body[0][1])
    names = dict((code, word) for word, code in re.findall(r"\{\"(\w+)\",\s*(\d+)\}",
                                                           text[text.index("kTmapCodeWords"):]))
    out.append(bullet("The collision layer's characters: %s; `0`..`9` are the codes 20..29, a game's own." % ", ".join(
        "`%s` %s" % (c.replace("\\\\", "\\"), names.get(code, "empty")) for c, code in chars)))
    kinds = re.findall(r"\{\"(\w+)\",\s*(true|false)\}", kinds_text)
    if not kinds:
        raise FormatError("no object kinds in " + MAP_KINDS_SOURCE)
    out.append(bullet(
        "`[objects]`: one object a line, `KIND [NAME] X Y [W H] [key=value ...]`: KIND is %s (or a word of the "
        "game's own); a point kind stands at X Y, the others cover W x H from there; the settings are what the "
        "mode reads of the object (a repeated key takes the later value); at most 2048 objects. NAME is a word that is no "
        "number and holds no `=`, or any text in double quotes (`\"\"` is the empty name): an object's name must be its own on the map (two "
        "objects named alike, two `\"\"` among them, get \"物の名前が重なっています: \" and the name, and both stay); an "
        "object written without one gets KIND_n, n counting the objects of its kind up to it (`deploy 16 48` "
        "first is `deploy_1`), raised past any name already taken." %
        ", ".join("`%s`" % k for k, _ in kinds)))
    out.append(bullet("An RPG field's `npc`: a character that stands or walks on the grid. Its settings, which "
                      "`Game2D.setNpc(name, key, value)` also changes one at a time (a value it cannot read is "
                      "logged as \"npc NAME: bad KEY='…'\" and left as it was):", 1))
    for key in npc_keys(root):
        out.append(bullet(NPC_KEYS[key], 2))
    out.append(bullet("A platform stage's `enemy`: one enemy of a defined type, standing on the point X Y. Its "
                      "settings:", 1))
    for key in platform_enemy_keys(root):
        out.append(bullet(PLATFORM_ENEMY_KEYS[key], 2))
    messages = []
    for source in (text, rows):
        for m in re.finditer(r"\b(?:Warn|Fatal)\(\s*[^,]+,\s*(.*?)\);\n", source, re.S):
            said = cap_text(root, m.group(1)) or message_text(m.group(1))
            if said.strip("…") and said not in messages:
                messages.append(said)
    out.append(bullet("What the reader says of a map (the log names the file and line):"))
    for said in messages:
        out.append(bullet("\"%s\"" % said, 1))
    out.append("")
    return out


def sim_data_defaults(text):
    """{field: its default as the document writes it} of the plain fields of struct SimData."""
    m = re.search(r"struct SimData \{", text)
    if not m:
        raise FormatError("no struct SimData in " + SIM_DATA_HEADER)
    body = text[m.end():text.index("\n};", m.end())]
    out = {}
    # A flag's default is left out: the key's own words (v1, v2) are not the flag's.
    for field in re.finditer(r"^\s*(std::int32_t|std::uint32_t|std::string)\s+(\w+)(?:\s*=\s*([^;]+))?;", body, re.M):
        kind, name, value = field.groups()
        if value is None:
            out[name] = "empty (none)" if kind == "std::string" else "0"
        elif kind == "std::string":
            out[name] = "\"%s\"" % value.strip().strip('"')
        elif kind == "std::uint32_t" and value.lower().startswith("0x"):
            out[name] = "`#%s`" % value.strip().rstrip("uU")[2:].upper().rjust(8, "0")
        else:
            out[name] = value.strip()
    return out


def sim_file_section(root):
    text = read(root, SIM_FILE_SOURCE)
    fails = list(re.finditer(r"\"\[(\w+)\] に無い項目です", text))
    if not fails:
        raise FormatError("no section readers in " + SIM_FILE_SOURCE)
    records = set(re.findall(r"SimOpenRecord\(data\.\w+,", text))
    record_lines = len(records)
    sections = []
    previous = 0
    for m in fails:
        sections.append((m.group(1), text[previous:m.start()]))
        previous = m.end()
    described_words([name for name, _ in sections], SIM_SECTIONS, "sim section")
    defaults = sim_data_defaults(read(root, SIM_DATA_HEADER))
    out = ["## The sim definition", ""]
    out.append(para(
        "A sim game's definition is a text of sections, each `[NAME]` or, for the %d kinds of which a game has "
        "many, `[NAME ID]` (ids of letters, digits and `_`), followed by `key = value` lines. The sim tables "
        "above are written into it, one section a row. The sections and their keys:" % record_lines))
    for name, segment in sections:
        out.append(bullet("`[%s]`: %s." % (name, SIM_SECTIONS[name])))
        # The keys of a branch: `if (key == "a" || key == "b")` and the `else if`s.
        branches = list(re.finditer(r"if \(((?:key == \"\w+\"(?: \|\| )?)+)\)", segment))
        for i, b in enumerate(branches):
            branch = segment[b.end():branches[i + 1].start() if i + 1 < len(branches) else len(segment)]
            kind = "text"
            for pattern, meaning in SIM_VALUE_KINDS:
                if re.search(pattern, branch):
                    kind = meaning
                    break
            else:
                said = re.search(r"Fail\((\"[^;]*?)\s*\+\s*(?:r\.)?value\)", branch)
                if said:
                    kind = "\"%s\"" % message_text(said.group(1)).rstrip(": ")
            fields = set(re.findall(r"\bdata\.(\w+)\b", branch))
            for key in re.findall(r"key == \"(\w+)\"", b.group(1)):
                # The default of the field the key writes: its own name, or the one field its branch writes.
                field = key if key in fields else (next(iter(fields)) if len(fields) == 1 else None)
                default = defaults.get(field) if field in fields else None
                if kind == "text" and (key == "when" or key.endswith("_when")):
                    kind = "a condition in the sim formulas"
                line = "`%s`: %s" % (key, kind)
                if key in SIM_KEY_NOTES:
                    line += ", " + SIM_KEY_NOTES[key]
                if default is not None:
                    line += "; without it: " + default
                out.append(bullet(line, 1))
    out.append("")
    return out


def statement_messages(text):
    """The messages a source says: each statement holding a text beyond ASCII, from its first string on."""
    out = []
    code = re.sub(r"//[^\n]*", "", text)
    for statement in re.split(r"[;{}]\s*\n", code):
        first = None
        for m in STRING_RE.finditer(statement):
            if any(ord(c) > 0x7F for c in m.group(0)):
                first = m
                break
        if first is None:
            continue
        # Back to the start of the expression the text begins: an opening
        # parenthesis, a comma or an '=' before it.
        start = first.start()
        while start > 0 and statement[start - 1] not in "(,=":
            start -= 1
        expression = re.sub(r"^.*\breturn\s+", "", statement[start:], flags=re.S).rstrip(" )}\n;")
        # A choice between two messages gives both; a piece of one (a
        # separator, a prefix the caller completes) is no message.
        alternatives = re.split(r"\s[?:]\s", expression)[1:] if " ? " in expression else [expression]
        for alternative in alternatives:
            said = message_text(alternative)
            if len(said.strip("…（）'・ ")) > 3 and not said.endswith(" の") and said not in out:
                out.append(said)
    return out


def check_messages_section(root):
    out = ["## What the database check says", ""]
    out.append(para(
        "`Rpg.loadDatabase`, `tac_new` and the other loaders report every problem as \"<table>.txt <line> 行目 "
        "<column> 列: <message>\" (`Rpg.problemCount` and `Rpg.problem` give them to a script); beside the "
        "messages of each table above:"))
    for heading, sources in CHECK_MESSAGES:
        out.append(bullet(heading + ":"))
        said_here = []
        for source in sources:
            said_here += [m for m in statement_messages(read(root, source)) if m not in said_here]
        for said in said_here:
            out.append(bullet("\"%s\"" % said, 1))
    out.append("")
    return out


def build(root):
    rpg_text = read(root, RPG_LIST_SOURCE)
    tac_text = read(root, TACTICS_LIST_SOURCE)
    sim_text = read(root, SIM_SOURCE)
    rpg_names = list_initializer(rpg_text, "RpgTableList")
    tac_names = list_initializer(tac_text, "TacticsTableList")
    rpg_required = required_map(rpg_text, "RpgRequiredColumns")
    tac_required = required_map(tac_text, "TacticsRequiredColumns")
    rpg_readers = table_readers(root, RPG_READERS)
    sources = "".join(read(root, os.path.relpath(path, root))
                      for path in glob.glob(os.path.join(root, "runtime", "genres", "**", "*.cpp"), recursive=True))
    rpg_notes = dict(RPG_COLUMN_NOTES)
    unread = [key for key in SYSTEM_KEYS_NOTED if 'SystemValue("%s"' % key not in sources]
    if len(unread) == len(SYSTEM_KEYS_NOTED):
        # Sources that read none of the keys (a tree of the tests') get no note on them.
        del rpg_notes[("system", "value")]
    elif unread:
        raise FormatError("the system table's note names the key %s, which no source reads" % unread[0])
    tac_readers = table_readers(root, TACTICS_READERS)
    sim_names = list_initializer(sim_text, "SimTableNames")

    out = ["# Data formats", "", GENERATED_NOTE]
    out.append(para(
        "The tables of the genre modes as their loaders read them. This document is written from the loaders' "
        "sources by `.ci/list_data_formats.py --write`; the `data_formats_list` test fails when it differs from "
        "them."))
    out.append("")
    out.append("## Typed tables")
    out.append("")
    out.append(para(
        "A table is a text file of comma-separated cells (a cell in double quotes may hold commas; two double "
        "quotes stand for one). Lines starting with `#` are comments. The first other line is the header: one "
        "cell a column, `name` or `name:type`, a trailing `!` marking a required column (no empty cells; a "
        "required first column is a key column whose ids must not repeat). A table's \"Required columns\" below are "
        "the columns its header must name, else the check says \"要る列がありません\" on the header line; a cell of "
        "one may still be empty (and takes the default given for it) unless the header marks the column with "
        "`!`. The first column holds the row's id; "
        "a row with an empty first cell is not used. The columns of an RPG or tactics table that no reader asks "
        "for (misspelt names) are ignored and noted in one line for their table in the 2D log, with their count "
        "and the first five names, as \"表の注意: <table>.txt <line> 行目: 読むところのない列が <n> 列あります: "
        "\"<name>\", … ほか <m> 列（列の名前の綴りを確かめてください）\"; a note is no problem of the check. The "
        "2D tables below are noted the same way (\"表の注意: <table> <line> 行目: …\", once a game for a table), "
        "and so are the columns of the sim's settings table beside `id` and `value` (\"[Sim] 表の注意: …\"). A "
        "type only decides which cells are reported and with which words; it never changes a cell. The type "
        "words:"))
    for words in type_words(root):
        meaning = TYPE_MEANING.get(words[0], "")
        out.append(bullet("%s%s" % (" / ".join("`%s`" % w for w in words), (": " + meaning) if meaning else "")))
    out.append("")
    out.extend(table_section(
        "RPG database tables",
        "A database named `rpg` reads `table/rpg_<name>.txt` for each name below, in this order. A missing "
        "table is a problem of the check like any other (\"表を読めません（table/rpg_<name> が無い）\", counted in "
        "what `Rpg.loadDatabase` answers) and leaves its part empty; the others load and the game runs on.",
        rpg_names, rpg_required, rpg_readers, rpg_notes))
    out.extend(table_section(
        "Tactics database tables",
        "A tactics database named `tac` reads `table/tac_<name>.txt` for each name below, in this order; "
        "units, skills and items may come from the RPG database beside it. A missing table is told as the RPG "
        "tables' are (\"表を読めません（table/tac_<name> が無い）\") and leaves its part empty.",
        tac_names, tac_required, tac_readers))
    out.append("## 2D tables")
    out.append("")
    out.append(para("The 2D modes read plain tables (the same file form, types optional) by the column names below."))
    out.append("")
    out.append(para(table_cap_text(root)))
    out.append("")
    out.extend(row_reader_sections(root))
    out.extend(moves_section(root))
    out.extend(sheet_section(root))
    out.extend(map_section(root))
    out.append("## Sim tables")
    out.append("")
    sim_required = {}
    body = function_bodies(sim_text, "SimTableRequiredColumns")
    if body:
        for m in re.finditer(r"if \(([^{};]*?)\)\s*\{?\s*return \{([^}]*)\};", body[0][1]):
            for table in re.findall(r"table == \"(\w+)\"", m.group(1)):
                sim_required[table] = strings_of(m.group(2))
    out.append(para(
        "A sim game named `demo` reads `table/demo_<name>.txt` for each name below; the rows become the "
        "sections of its definition."))
    for name in sim_names:
        needed = sim_required.get(name, [])
        out.append(bullet("`%s`: required columns %s." % (name, ", ".join("`%s`" % c for c in needed) or "none")))
    out.append("")
    out.extend(sim_file_section(root))
    out.extend(check_messages_section(root))
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--check", action="store_true")
    group.add_argument("--write", action="store_true")
    args = parser.parse_args()
    try:
        text = build(args.root)
    except FormatError as e:
        print("list_data_formats: %s" % e, file=sys.stderr)
        return 1
    path = os.path.join(args.root, DOCUMENT)
    if args.write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    try:
        with open(path, encoding="utf-8") as f:
            old = f.read()
    except OSError:
        old = ""
    if old != text:
        sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), text.splitlines(True), DOCUMENT + " (now)",
                                                   DOCUMENT + " (from the sources)"))
        print("\n%s differs from the sources: run .ci/list_data_formats.py --write" % DOCUMENT, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
