#!/usr/bin/env python3
"""Tests of .ci/list_data_formats.py on a small source tree written here."""

import os
import sys
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".ci", "list_data_formats.py")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tree_case import TreeCase, write_tree  # noqa: E402

# The loaders as the engine has them: the lists of tables and required
# columns, readers binding a table by FindTable and reading its cells, the
# type words of the header, and the sim tables.
BASE = {
    "runtime/game2d/tables/data_table.h": """
        inline constexpr std::uint64_t kMaxTableFileBytes = 4u << 20;
        inline constexpr int kMaxTableColumns = 16384;
        inline constexpr int kMaxRecordTableRows = 1048576;
    """,
    "runtime/genres/tables/table_schema.cpp": """
        bool ParseColumnType() {
          if (word == "str" || word == "text") return true;
          if (word == "int" || word == "integer") { return ParseRange(type); }
        }
    """,
    "runtime/genres/rpgdb/rpg_database.cpp": """
        const std::vector<std::string>& RpgTableList() {
          static const std::vector<std::string> list = {"item", "shop"};
          return list;
        }
        const std::vector<std::string>& RpgRequiredColumns(const std::string& bareName) {
          static const std::unordered_map<std::string, std::vector<std::string>> required = {
              {"item", {"id", "name", "price"}},
          };
        }
    """,
    "runtime/genres/rpgdb/rpg_item_tables.cpp": """
        void RpgDatabaseLoader::ReadItems() {
          const LoadedTable* loaded = FindTable("item");
          for (const std::int32_t row : loaded->rows) {
            def.name = loaded->TextOr(row, "name", def.id);
            def.price = loaded->IntOr(row, "price", 0);
            def.tags = loaded->ListOf(row, "tags");
            if (def.price < 0) AddProblem(table.Name(), line, "price", "値段は 0 以上です（'" + text + "'）");
            ReadFormulaCell(*loaded, row, "formula", loaded->RawText(row, "formula"), &def.formula, true);
          }
        }
        void RpgDatabaseLoader::ReadShops() {
          const LoadedTable* loaded = FindTable("shop");
          def.sell_rate = loaded->IntOr(row, "sell_rate", 50);
        }
    """,
    "runtime/genres/tacdb/tactics_database.cpp": """
        const std::vector<std::string>& TacticsTableList() {
          static const std::vector<std::string> names = {"unit"};
          return names;
        }
        const std::vector<std::string>& TacticsRequiredColumns(const std::string& bareName) {
          static const std::unordered_map<std::string, std::vector<std::string>> columns = {
              {"unit", {"id", "side"}},
          };
        }
    """,
    "runtime/genres/tacdb/tac_record_tables.cpp": """
        void TacticsDatabaseLoader::ReadUnitTypes() {
          const rpg::LoadedTable* loaded = FindTable("unit");
          u.leader = loaded->FlagOr(row, "leader", false);
          u.items = TacReadPairList(*loaded, row, "items", &TacItemCount::count, ParseInt32Cell, report);
          ReportUnlessDeclared(*loaded, row, "side", TableTypeKind::Enum, "陣営は player enemy ally のどれかです" + q);
        }
    """,
    "runtime/game2d/host/game2d_table_rows.cpp": """
        ActionWorld2D::ActorType ShmupTypeFromRow(const TableRowReader& row, const std::string& name) {
          type.hp = row.Int("hp", type.hp);
        }
        PlatformObjectDef PlatformTypeFromRow(const TableRowReader& row, const std::string& name) {
          type.speed = row.Number("speed", 60);
          if (!behavior.empty() && !ParseBehaviorFlags(behavior, type.behavior)) note(name);
        }
        WaveKind2D TimelineKindOf(std::string_view word) {
          if (lowered == "end") return WaveKind2D::End;
        }
        TimelineEntry TimelineEntryFromRow(const TableRowReader& row) {
          entry.kind = TimelineKindOf(row.Text("kind", "spawn"));
        }
    """,
    "runtime/game2d/worlds/actor_words.cpp": """
        constexpr std::array<std::pair<std::string_view, std::uint32_t>, 6> kBehaviorWords = {{
            {"still", kEnemyStill}, {"walk", kEnemyWalk}, {"jump", kEnemyJump},
            {"chase", kEnemyChase}, {"fly", kEnemyFly}, {"shoot", kEnemyShoot},
        }};
    """,
    "runtime/game2d/worlds/actor_program.cpp": """
        bool ParseEaseWord(std::string_view word, std::int32_t& ease) {
          if (lower == "linear") { ease = 0; }
        }
        bool ParseDirectionWord(std::string_view word, float& degrees) {
          if (lower == "right") { degrees = 0; }
        }
        bool ParseActorProgramCommand(const std::vector<std::string>& words, ActorProgramCommand& command,
                                      std::string& message) {
          if (word == "moveto" || word == "moveby") { return true; }
          if (word == "wait") { message = "wait needs seconds"; }
          if (word == "shoot" || word == "event") {
            message = word == "shoot" ? "shoot needs a pattern name" : "event needs a name";
          }
          if (word == "stopshoot" || word == "vanish") { return true; }
          if (word == "repeat") { return true; }
          if (word == "leave") { return true; }
          if (word == "speed") { return true; }
          message = "unknown command: " + words[0];
        }
    """,
    "runtime/game2d/sprites/sprite_sheet.cpp": """
        bool ParseSpriteSheetDefinition(SpriteSheet& sheet, std::string_view text, std::vector<SheetProblem>& p) {
          if (command == "image") { report("image needs 1 name"); }
          else if (command == "filter") {}
          else if (command == "rect" || command == "grid") { report(DataCountCapText("絵", SpriteSheet::kMaxEntries, "枚")); }
          else if (command == "anim") { report("duplicate anim name: " + words[1]); }
        }
    """,
    "runtime/game2d/sprites/sprite_sheet.h": """
        static constexpr std::int32_t kMaxEntries = 1 << 16;
    """,
    "runtime/game2d/data_file_caps.cpp": """
        std::string DataCountCapText(std::string_view what, std::uint64_t cap, std::string_view unit) {
          return std::string(what) + "は " + std::to_string(cap) + " " + std::string(unit) + "までです（後の" +
                 std::string(what) + "は読みません）";
        }
    """,
    "runtime/game2d/worlds/tile_map.h": """
        inline constexpr std::size_t kTileMapMaxObjects = 2048;
    """,
    "runtime/game2d/sprites/sheet_json_import.cpp": """
        void Full() { Report(DataCountCapText("絵", SpriteSheet::kMaxEntries, "枚")); }
        void Run() { if (key == "frames" && Peek() == '{') {} const JsonValue& meta = root.Find("meta"); }
        void Rest() {
          meta.Find("app"); meta.Find("image"); meta.Find("slices"); meta.Find("frameTags"); root.Find("animations");
          meta.Find("size"); v.Find("x"); v.Find("y"); v.Find("w"); v.Find("h"); e.Find("filename");
          s.Find("keys"); k.Find("pivot"); k.Find("bounds"); k.Find("frame"); v.Find("rotated");
          v.Find("spriteSourceSize"); v.Find("trimmed"); v.Find("sourceSize"); v.Find("duration");
          t.Find("name"); t.Find("from"); t.Find("to"); t.Find("direction"); t.Find("repeat");
        }
    """,
    "runtime/game2d/worlds/tile_map_reader.cpp": """
        constexpr TmapCodeWord kTmapCodeWords[] = {{"solid", 1}, {"oneway", 2}};
        void Reader::SectionLine(const std::string& text, std::int32_t line) {
          if (kind == "tileset") {} else if (kind == "background") {} else if (kind == "layer") {}
          else if (kind == "collision") {} else if (kind == "objects") {}
          else {
            Warn(line, "知らないセクションです（読みません）: [" + std::string(inner) + "]");
          }
        }
        std::size_t Reader::MapKey() {
          if (key == "name" || key == "script") {} if (key == "size" || key == "tile") {}
          if (key == "color") {} if (key == "edge") {}
        }
        std::size_t Reader::TilesetKey() {
          if (key == "image") {} if (key == "grid") {} if (key == "spacing" || key == "margin") {}
          if (key == "filter") {} if (key == "anim") {}
        }
        std::size_t Reader::BackgroundKey() {
          if (key == "image") {} if (key == "parallax" || key == "offset") {} if (key == "repeat") {}
        }
        std::size_t Reader::LayerKey() {
          if (key == "data") {} if (key == "tileset") {} if (key == "z") {} if (key == "parallax") {}
          if (key == "alpha") {} if (key == "visible") {}
        }
    """,
    "runtime/game2d/worlds/tile_map_rows.cpp": """
        void Reader::ObjectLine(const std::string& text, std::int32_t line) {
          Warn(line, DataCountCapText("物", kTileMapMaxObjects));
        }
        int TmapRowCharCode(char c) {
          switch (c) {
            case '.': return 0;
            case '#': return 1;
          }
        }
    """,
    "runtime/game2d/worlds/tile_map.cpp": """
        constexpr std::array<MapObjectKindRow, 2> kMapObjectKinds = {{{"player_start", true}, {"door", false}}};
    """,
    "runtime/genres/rpg/field_npc.cpp": """
        constexpr std::string_view kNpcKeyOrder[] = {"sprite", "talk",  "when", "shop", "move", "dir",
                                                     "range",  "wait",  "speed", "path", "loop"};
    """,
    "runtime/game2d/worlds/platform_world_events.cpp": """
        std::int32_t PlatformWorld2D::ReadFacing(const MapObject2D& object, std::int32_t fallback) {
          const std::string word = AsciiToLower(Trim(object.Property("facing")));
        }
        void PlatformWorld2D::PlaceMapObject(const MapObject2D& object, std::string& warnings) {
          switch (object.kindId) {
            case kPlatformMapEnemy:
            case kPlatformMapNpc: {
              const std::string type = Trim(object.Property("type"));
              break;
            }
            case kPlatformMapPlatform: {
              const std::string path = object.Property("path");
            }
          }
        }
    """,
    "runtime/game2d/worlds/platform_world.cpp": """
        std::int32_t PlatformWorld2D::SpawnActor(std::int32_t typeIndex, const MapObject2D* object) {
          if (object != nullptr) {
            actor.when = object->Property("when");
            actor.once = Trim(object->Property("once", "0")) == "1";
            if (object->HasProperty("respawn")) actor.respawn = Trim(object->Property("respawn")) == "1";
            if (object->kindId == kPlatformMapNpc) {
              const std::string talk = Trim(object->Property("talk"));
            }
            if (object->HasProperty("move")) program = Trim(object->Property("move"));
          }
        }
    """,
    "runtime/genres/sim/sim_data_file.cpp": """
        bool SimReadCalendar(SimData& data, const SimValueReader& r) {
          if (key == "weeks") {
            ok = r.ReadInt(data.weeks);
          } else if (key == "unit") {
            return context.Fail("unit は week・day・turn のどれかで書いてください: " + value);
          } else {
            return context.Fail("[calendar] に無い項目です: " + key);
          }
        }
        bool SimReadKey() {
          if (key == "up_color" || key == "down_color") { return SimReadColor(r, c); }
          return context.Fail("[ui] に無い項目です: " + key);
          return context.Fail("[character] に無い項目です: " + key);
          return context.Fail("[event] に無い項目です: " + key);
          return context.Fail("[date] に無い項目です: " + key);
          return context.Fail("[bomb] に無い項目です: " + key);
          return context.Fail("[phone] に無い項目です: " + key);
          return context.Fail("[stat] に無い項目です: " + key);
          return context.Fail("[command] に無い項目です: " + key);
          return context.Fail("[spot] に無い項目です: " + key);
          if (key == "when") { e.when = r.value; }
          return context.Fail("[ending] に無い項目です: " + key);
        }
    """,
    "runtime/genres/sim/sim_data.h": """
        struct SimData {
          std::int32_t weeks = 48;
          std::string unit;
          bool formula_v2 = false;
        };
    """,
    "runtime/genres/tables/table_cells.cpp": """
        std::string CellProblem() {
          if (!ok) return integer ? "整数ではありません" : "数ではありません";
          return "範囲の外です（" + range + "）";
        }
    """,
    "runtime/genres/tables/table_refs.cpp": "",
    "runtime/genres/rpgdb/rpg_database_loader.cpp": "",
    "runtime/genres/tacdb/tactics_database_loader.cpp": "",
    "runtime/genres/rpgdb/rpg_links_check.cpp": """
        void Links() {
          AddProblem(enemyTable, ref.line, "actions", "技 '" + ref.id + "' が " + skillTable + " にありません");
        }
    """,
    "runtime/genres/tacdb/tac_validate.cpp": "",
    "runtime/genres/tacdb/tac_battle_map_check.cpp": "",
    "runtime/genres/sim/sim_tables.cpp": """
        void Read() {
          for (const std::string& required : SimTableRequiredColumns(name)) {
          }
        }
        const std::vector<std::string>& SimTableNames() {
          static const std::vector<std::string> names = {"simsetting", "simstat"};
          return names;
        }
        std::vector<std::string> SimTableRequiredColumns(const std::string& table) {
          if (table == "simsetting") return {"id", "value"};
          if (table == "simstat" || table == "simspot") {
            return {"id", "name"};
          }
          return {};
        }
    """,
}


class DataFormatsTest(TreeCase):
    SCRIPT = SCRIPT

    def written(self):
        write_tree(self.root, BASE)
        os.makedirs(os.path.join(self.root, "docs"), exist_ok=True)
        result = self.run_script("--write")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.root, "docs", "data-formats.md"), encoding="utf-8") as f:
            return f.read()

    def test_tables_list_their_required_columns_the_cells_read_and_the_messages(self):
        text = self.written()
        for line in ["- `str` / `text`: text (the default of a column without a type)",
                     "### `item`", "- Required columns: `id`, `name`, `price`.",
                     "  - `name`: text; without it: the row's id", "  - `price`: integer; without it: 0",
                     "  - `tags`: list (pieces split at ';')", "  - `formula`: text as written",
                     "  - `price`: \"値段は 0 以上です（'…'）\"",
                     "### `shop`", "- Required columns: none.", "  - `sell_rate`: integer; without it: 50",
                     "- Required columns: `id`, `side`.", "  - `items`: list of name:value pieces (split at ';')",
                     "  - `leader`: flag (true/yes/on, false/no/off or a number); without it: false",
                     "  - `side`: \"陣営は player enemy ally のどれかです…\"",
                     "- `simsetting`: required columns `id`, `value`.",
                     "- `simstat`: required columns `id`, `name`.",
                     "- `hp`: integer; without it: the type's default", "- `speed`: number; without it: 60",
                     "- `walk`: walks at `speed`, turning at a wall, and with `turn_at_ledge` 1 at a ledge too",
                     "- `still`: stands where it is (the same as no word)",
                     "- `kind`: text; without it: \"spawn\"", "- `wait SECONDS`: stands still",
                     "  - \"shoot needs a pattern name\"", "  - \"event needs a name\"",
                     "  - \"unknown command: …\"", "  - \"duplicate anim name: …\"",
                     "  - \"整数ではありません\"", "  - \"数ではありません\"", "  - \"範囲の外です（…）\"",
                     "  - \"技 '…' が … にありません\"",
                     "  - `weeks`: a whole number, the turns the game lasts; without it: 48",
                     "  - `unit`: \"unit は week・day・turn のどれかで書いてください\"",
                     "- `[ui]`: the screens' pictures and colours.", "  - `up_color`: a colour `#AARRGGBB`",
                     "  - `down_color`: a colour `#AARRGGBB`", "  - `when`: a condition in the sim formulas",
                     "  - `solid|oneway FIRST[-LAST]...`: the collision code of those tile numbers",
                     "  - \"知らないセクションです（読みません）: […]\"",
                     "- `rotated`: true: the picture is stored turned; such an entry is reported and left out (export without "
                     "rotation)",
                     "    - `range=N`: how many cells from where it stood a `random` walker may go (3 unless told; 0 or more)",
                     "    - `facing=left|right`: the way it faces at first (right unless told)",
                     "    - `move=NAME`: the movement program it follows in place of its type's",
                     "  - \"絵は 65536 枚までです（後の絵は読みません）\"", "  - \"物は 2048 までです（後の物は読みません）\""]:
            self.assertIn(line + "\n", text)
        # The cap of a sheet's pictures, read from its constant, with the line its readers give.
        self.assertIn("- A sheet holds at most 65,536 pictures. Those its definition gives past them", text)
        self.assertIn("at the first one: \"絵は\n  65536 枚までです（後の絵は読みません）\"\n", text)
        self.assertLess(text.index("### `item`"), text.index("### `shop`"), "the loader's order")
        # The platform enemy's keys leave out what only an npc object reads.
        self.assertNotIn("`talk=NAME`: speaking to it ends the run", text.split("A platform stage's `enemy`")[1])

    def test_check_fails_when_the_document_differs_and_when_a_list_is_gone(self):
        self.written()
        self.assertEqual(self.run_script("--check").returncode, 0)
        write_tree(self.root, {"runtime/genres/rpgdb/rpg_item_tables.cpp": BASE[
            "runtime/genres/rpgdb/rpg_item_tables.cpp"].replace('"sell_rate", 50', '"sell_rate", 40')})
        result = self.run_script("--check")
        self.assertEqual(result.returncode, 1)
        self.assertIn("without it: 40", result.stdout)
        os.remove(os.path.join(self.root, "runtime/genres/tacdb/tactics_database.cpp"))
        write_tree(self.root, {"runtime/genres/tacdb/tactics_database.cpp": "// nothing\n"})
        result = self.run_script("--check")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no TacticsTableList", result.stderr)

    def test_a_word_or_a_reader_the_script_does_not_describe_stops_it(self):
        # (source, text replaced, its replacement, what the error says)
        cases = [
            ("runtime/game2d/worlds/tile_map_reader.cpp", 'if (key == "alpha") {}',
             'if (key == "alpha") {} if (key == "tint") {}', "the tile map key 'tint' is not described"),
            ("runtime/game2d/worlds/actor_program.cpp", 'if (word == "speed")',
             'if (word == "spin") { return true; }\n          if (word == "speed")',
             "the movement program command 'spin' is not described"),
            ("runtime/game2d/worlds/actor_program.cpp", 'if (word == "speed") { return true; }', "",
             "describes the movement program command 'speed', which the reader does not know"),
            ("runtime/game2d/worlds/actor_words.cpp", '{"fly", kEnemyFly},', '{"fly", kEnemyFly}, {"swim", kEnemySwim},',
             "the behaviour word swim is not described"),
            ("runtime/game2d/worlds/actor_words.cpp", '{"shoot", kEnemyShoot},', "",
             "describes the behaviour word shoot, which runtime/game2d/worlds/actor_words.cpp does not hold"),
            ("runtime/game2d/host/game2d_table_rows.cpp", "WaveKind2D TimelineKindOf",
             "ItemType ItemTypeFromRow(const TableRowReader& row) {\n}\nWaveKind2D TimelineKindOf",
             "ItemTypeFromRow reads a 2D table but has no heading"),
            ("runtime/game2d/sprites/sheet_json_import.cpp",
             'void Full() { Report(DataCountCapText("絵", SpriteSheet::kMaxEntries, "枚")); }', "",
             "do not both tell a full sheet with the same DataCountCapText"),
            ("runtime/game2d/sprites/sprite_sheet.h", "kMaxEntries = 1 << 16", "kMaxEntries = Cap()",
             "the cap SpriteSheet::kMaxEntries is no plain number"),
            ("runtime/genres/rpg/field_npc.cpp", '"path", "loop"', '"path", "loop", "height"',
             "the npc key 'height' is not described"),
            ("runtime/genres/rpg/field_npc.cpp", '"range",  "wait",', '"wait",',
             "describes the npc key 'range', which the reader does not know"),
            ("runtime/game2d/worlds/platform_world.cpp", 'actor.when = object->Property("when");',
             'actor.when = object->Property("when"); actor.tint = object->Property("tint");',
             "the platform enemy key 'tint' is not described"),
        ]
        for source, old, new, said in cases:
            with self.subTest(said=said):
                self.written()
                self.assertIn(old, BASE[source])
                write_tree(self.root, {source: BASE[source].replace(old, new)})
                result = self.run_script("--check")
                self.assertEqual(result.returncode, 1)
                self.assertIn(said, result.stderr)


if __name__ == "__main__":
    unittest.main()
