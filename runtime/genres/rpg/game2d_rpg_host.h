// The RPG mode of the 2D game host: the field the player walks over a tile
// map and the scenes opened on top of it. One host lives as long as the
// process; every start of the mode resets it instead of building a new one.
// It loads the RPG database and the field maps through the host's services,
// starts new games, takes the map change of rpg_goto at the next run, runs
// the field's events, transfers and battles, and keeps the windows' look.
// Frame thread only, no locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/game2d/input/direction_repeat.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/game2d/ui_input_state.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_state.h"
#include "runtime/genres/genre_mode_hosts.h"
#include "runtime/genres/rpg/field_world.h"
#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpg/rpg_battle_screen_port.h"
#include "runtime/genres/rpg/rpg_hud_source.h"
#include "runtime/genres/rpg/rpg_menu_screen.h"
#include "runtime/genres/rpg/rpg_shop_screen.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex::game2d {

/// 0 field, 1 battle, 2 menu, 3 shop, 4 message.
using RpgSceneKind = std::int32_t;
inline constexpr RpgSceneKind kRpgFieldScene = 0, kRpgBattleScene = 1, kRpgMenuScene = 2, kRpgShopScene = 3,
                              kRpgMessageScene = 4;

/// One image entry of the loaded map: its image (-1 when not loaded) and size.
struct MapImageSlot {
  std::int32_t imageId = -1;
  std::int32_t width = 0, height = 0;
};

/// The images of one character by direction (0 down, 1 left, 2 right, 3
/// up): encoded sheet frame or animation ids, 0 for none; a mirror flag
/// draws that direction's image flipped.
struct CharacterSprite {
  std::array<std::int32_t, 4> standing{};
  std::array<std::int32_t, 4> walking{};
  std::array<bool, 4> mirror{};  ///< mirror[1] is the one for left
  bool present = false;
};

/// One character quad of a field frame, sorted by its feet line.
struct RpgCharacterDraw {
  float feet = 0;
  vk2d::SpriteInstance2D quad;
  std::uint32_t texture = 0;
};

/// The menu scene's commands before a game changes them.
const std::vector<std::string>& DefaultRpgMenuCommands();

class Game2DRpgHost final : public GenreModeHostRecord<IGame2DRpgModeHost> {
 public:
  /// Yields the text of the map under test play; false when it cannot.
  using MapTextSource = std::function<bool(std::string* text)>;

  Game2DRpgHost();

  // The lifecycle the 2D host drives.
  /// The mode starts or the 2D game ends: the field mode starts over.
  void Reset() override { ResetFieldMode(); }
  /// The mode opens with the screen size.
  void Begin(std::int32_t width, std::int32_t height) override;
  void ResetFieldMode();
  /// Each time the 2D host starts driving frames: the pending rpg_goto
  /// loads, the field is refreshed and the map's BGM starts.
  void BeginRun() override;
  /// Sizes of 16 or less become 16.
  void SetViewSize(std::int32_t width, std::int32_t height) override;
  /// A map change for the next run (an empty map cancels a pending one);
  /// the game state names the target at once.
  void QueueGoto(const std::string& map, const std::string& entry) override;
  void PlayMapBgm();

  /// One frame of the mode (UpdateFrame).
  std::string StepBatch(const Game2DActionState& actions, const Game2DRawInput& input, std::int32_t steps,
                        float dt, double frame_seconds, std::vector<std::string>* events) override {
    return UpdateFrame(actions, input, steps, dt, frame_seconds, events);
  }
  /// A battle a script runs as a scene.
  bool StartBattle(const std::string& troop, bool may_escape, const std::string& background,
                   std::string* error) override {
    return StartBattle(troop, may_escape, background, true, error);
  }
  // The scenes a script runs end with "rpg_scene_done".
  void OpenMenu() override { OpenMenu(true); }
  bool OpenShop(const std::string& name, std::string* error) override { return OpenShop(name, true, error); }
  void ShowMessage(const std::string& text) override;
  std::string SceneResult() const override { return sceneResult; }
  void CloseScene() override { ClearNestedScene(); }
  /// Closes a scene opened for a script; its result stays readable.
  void ClearNestedScene();
  /// Forgets the text textures of the scenes (the display was lost).
  void ResetDrawResources();
  void ReleaseDrawing() override;
  void SetServices(IGame2DRpgServices* services) override;
  /// Tiles and NPCs drawn, the texts laid out and their time in the last
  /// frame; the mode is the scene shown (kRpgFieldScene ...).
  void ProfileCounters(GenreProfileSample* out) override;

  // ---- frames and scenes (game2d_rpg_host_frame.cpp) ----
  /// The fade, the open scene, the menu key, the fixed field steps, the
  /// field's events and transfers; frame seconds count up to 0.25.
  std::string UpdateFrame(const Game2DActionState& actions, const Game2DRawInput& input, std::int32_t steps,
                          float step_seconds, double frame_seconds, std::vector<std::string>* events);
  void OpenMenu(bool nested);
  /// False with "表一式がありません" or "店がありません: " + the id.
  bool OpenShop(const std::string& shop, bool nested, std::string* error);
  /// Records the open scene and the fade into `drawContext`.
  void DrawScenes();
  /// The scenes' input of the frame: directions with key repeat, decide,
  /// cancel, menu and one pointer (touch first, else the mouse).
  void BuildUiInput(const Game2DActionState& actions, const Game2DRawInput& input, float dt);

  // ---- camera and field drawing (game2d_rpg_host_draw.cpp) ----
  /// Follows the player inside the map or the camera bounds; zooms of 0.05
  /// or less count (and are kept) as 1.
  MapView2D ComputeCamera(double interpolation, std::int32_t pixel_scale, float zoom, float offset_x,
                          float offset_y);
  void DrawFrame(vk2d::ISpriteBatch2D& batch, double interpolation, std::int32_t pixel_scale, float zoom,
                 float offset_x, float offset_y) override;
  /// The camera over the player between the last two steps, while a map
  /// is loaded.
  bool ViewScroll(float zoom, double interpolation, float* x, float* y) override;
  /// The field (unless a battle covers it), then the recorded scenes.
  void Draw(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
            std::int32_t view_height, double interpolation);
  void DrawField(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
                 std::int32_t view_height, double interpolation);
  void DrawTileLayers(vk2d::ISpriteBatch2D& batch, const MapView2D& camera, std::int32_t view_width,
                      std::int32_t view_height);
  void DrawMapObjects(vk2d::ISpriteBatch2D& batch);
  void AddCharacterDraw(const CharacterSprite& sprite, std::int32_t direction, bool moving, rpg::Point2 position,
                        double t, std::vector<RpgCharacterDraw>* entries);

  /// The world's tile changes into `map` when the list moved on; each
  /// change is compared with the map first.
  void ApplyTileChanges();
  /// The world's new done names into the RPG state.
  void CopyDoneToState();
  /// Map, position, direction, steps and the field's stream into the RPG
  /// state; nothing without a map.
  void SaveFieldToState() override;
  /// The RPG part of a save made during a conversation: false without a
  /// map or a script name (the state is left alone).
  bool BuildResumeState(const std::string& script_name, Game2DResumeState* resume);
  bool CaptureResumeState(const std::string& stage_script, Game2DResumeState* out) override {
    return BuildResumeState(stage_script, out);
  }
  IHudValueSource2D* HudSource() override { return &hudSource; }
  void RefreshFieldConditions() override { world.Refresh(); }
  /// The RPG names for the game variables' store and the "gs." names for
  /// the formulas; once at start-up (again replaces both).
  static void InstallResolvers();
  RpgDebugField DescribeField() const override;

  // The database and the game.
  /// The loaded one is kept for an empty name; else the name, the state's
  /// database name or "rpg" loads unless it is the loaded one.
  bool EnsureDatabase(const std::string& name) override;
  /// Loads the tables (empty name: "rpg"), logs each problem and the
  /// summary line: the number of problems (the database is used anyway).
  std::int32_t LoadDatabase(const std::string& name) override;
  /// One "表の注意" line per note of the loaded database (columns that no
  /// reader asks for).
  void LogDatabaseNotes() const;
  bool HasDatabase() const override { return database.loaded; }
  /// Ensures the database ("表一式がありません（Rpg.loadDatabase・rpg_new
  /// で読む）" without one), then starts the game from its system table.
  bool NewGame(std::string* error) override;
  std::string Term(const std::string& key) const override { return database.Term(key); }
  bool HasItemOrEquip(const std::string& id) const override;
  std::string DisplayName(const std::string& id) override;
  bool AddGold(std::int32_t amount) override;
  bool AddItem(const std::string& id, std::int32_t count) override;
  bool JoinParty(const std::string& actor) override;
  bool LeaveParty(const std::string& actor) override;
  std::int32_t HealActors(const std::string& actor, bool all) override;
  bool GameIsEmpty() const override;
  const rpg::RpgDatabase& Database() const { return database; }

  // Maps.
  /// A name without a slash reads "game2d/map/" + name (backslashes count
  /// as slashes); the map is known by its base name. False with the error.
  bool LoadMap(const std::string& name, const std::string& entry, std::string* error);
  /// The 2D host's map-load request: the option is the entrance.
  bool TakeMapColor(std::int32_t* color) override;
  bool LoadMap(const std::string& name, const std::string& option, std::int32_t* color,
               std::string* error) override;
  /// Builds the field from a map text already read.
  bool LoadMapText(const std::string& map_name, const std::string& text, const std::string& entry,
                   std::string* error);
  /// The map a map editor test-plays and its text source (an empty name
  /// switches test play off).
  void SetTestPlayMap(const std::string& name, MapTextSource source) override;
  /// Rebuilds the field from a save made during a conversation.
  bool RestoreFromResume(const Game2DResumeState& resume, std::string* error);
  bool RestoreResumeState(const Game2DResumeState& state, std::string* error) override {
    return RestoreFromResume(state, error);
  }
  /// "RPG・マップ <name>・マス <column>,<row>" for the host's rebuild line.
  std::string RebuildSummary() override;
  std::int32_t SavePolicy() override { return savePolicy; }
  void SetSavePolicy(std::int32_t code) override { savePolicy = code; }

  // The field as the script functions change it.
  /// -2 none, -1 the collision layer, else a tile layer: one to three
  /// digits by position, any other text by its exact name.
  std::int32_t LayerIndex(const std::string& text) const;
  /// False for an index outside the tile layers; the opacity is clamped
  /// to 0..1 (NaN: 1).
  bool SetLayerVisible(std::int32_t layer, bool visible);
  bool SetLayerAlpha(std::int32_t layer, float alpha);
  /// The player's look from a script's sprite text: parts between ";",
  /// "down", "left", "right", "up" or "walk_" + one of them, "=" an image
  /// name. Returns the parts understood; unknown parts and images not found
  /// go to `problems` joined by ", ". An empty text brings the actor's look
  /// back at the next refresh.
  std::int32_t SetPlayerSprite(const std::string& spec, std::string* problems);
  /// The field player's look becomes the actor's (trimmed; empty: the
  /// first party member's). Kept either way; false when a loaded database
  /// lacks the actor.
  bool SetPlayerActor(const std::string& actor);
  /// The actor's `walk` images, else the id itself (an image set).
  std::string ActorWalkSprite(const std::string& id) const;
  /// Looks the field's images up again when the party, the player's look,
  /// the image generation or the number of NPCs or objects changed.
  void RefreshSprites();
  /// In force while width and height are above 0.
  void SetCameraBounds(float x, float y, float width, float height);
  /// False without a field map or for a cell the field refuses; the drawn
  /// map takes the change.
  bool SetTile(std::int32_t layer, std::int32_t column, std::int32_t row, std::int32_t value);
  /// Map name, player position and facing, steps and the field's random
  /// state into the RPG state (nothing without a field map).
  void SyncPlayerToState();

  // Field events, encounters and map transfers (game2d_rpg_host_events.cpp).
  /// One polled field event. True when it is the script's: `*result` then
  /// holds its text. Events the host takes itself are appended to `events`
  /// (the frame's words the 2D host raises) and handled here.
  bool HandleFieldEvent(const rpg::FieldEvent& event, std::string* result, std::vector<std::string>* events);
  /// Gold and the item of the event's chest object, with the message.
  void OpenChest(const rpg::FieldEvent& event);
  /// One step on a damaging floor: `floor_damage` HP off every living
  /// party member, never below 1.
  void ApplyFloorDamage();
  /// The current map's random battles: entries, step rate and countdown,
  /// the switch, then the map's BGM. After every map load.
  void SetupEncounters();
  /// Random battles are off while the `encounter_switch` variable holds a
  /// number other than 0; read at map setup and run start only.
  void ApplyEncounterSwitch();
  /// Fades out towards the requested map (at once without a fade).
  void BeginTransfer(const rpg::FieldTransfer& request);
  /// The map change behind the fade; a map that cannot load is logged and
  /// the fade comes back in on the old one.
  void PerformTransfer();
  /// The world's sounds, effects, shakes, variables and timelines go to the
  /// 2D host; a changed variable re-evaluates the field's conditions.
  void DrainFieldCues();

  // Battles (game2d_rpg_host_battle.cpp).
  /// A battle against the troop: seeded from two draws of the field's
  /// stream, escape as the caller and the troop allow, the background from
  /// the argument, the troop or the map. False with the error.
  bool StartBattle(const std::string& troop, bool may_escape, const std::string& background, bool nested,
                   std::string* error);
  /// One frame of the open battle: commands, actions, the settlement and
  /// the end; the word that ends the run, empty while it goes on.
  std::string UpdateBattle(float seconds, std::vector<std::string>* events);
  /// Outcome 1 won, 2 lost, 3 escaped, else cancelled: the field again,
  /// its music back over 300 ms, the event words, and a lost battle's rule.
  void FinishBattle(std::int32_t outcome, std::string* result, std::vector<std::string>* events);

  // The windows' look (rpg_window_settings.cpp).
  /// "window", "font_size", "fade" and "menu" of the system table.
  void ApplySystemWindowSettings();
  /// Skin, border, text size and speeds into the scene windows.
  void ApplyWindowSettings();
  /// "font_size", "window", "window_border" or "border", "fade" (any
  /// case); false, nothing changed, for another key.
  bool SetUiParam(const std::string& key, const std::string& value);
  void SetWindowSkin(const std::string& name);
  void SetBattleSpeed(std::int32_t speed);
  /// An empty list brings the default commands back.
  void SetMenuCommands(const std::vector<std::string>& commands);
  /// The 2D host's UI speed factor (1 without services), never below 0.
  float UiSpeedFactor() const;

  rpg::RpgBattleCore battle;
  rpg::RpgBattleLog battleEvents;
  rpg::RpgBattleScreen battleView;
  RpgBattleScreenLink battleLink{&battleView};
  /// The screen the battle shows on (the mode's own unless replaced); none
  /// runs it without pictures.
  IRpgBattleScreen* battleScreen = &battleLink;
  rpg::FieldWorld2D world;
  rpg::RpgDatabase database;
  UiPopupMessage popup;
  UiTextCache textCache;
  RpgSceneKind scene = kRpgFieldScene;
  RpgSceneKind sceneUnderMessage = kRpgFieldScene;
  std::int32_t lastBattleResult = 0;
  TileMap2D map;
  TileMapState2D mapState;
  std::vector<MapImageSlot> mapImages;
  bool mapLoaded = false;
  std::string currentMap;
  /// A map came in (a transfer, a load, a rebuild) whose colour the 2D
  /// host has not taken yet.
  bool mapColorPending = false;
  std::size_t doneSynced = 0;
  std::int32_t viewWidth = 1280, viewHeight = 720;
  float zoom = 1.0f;
  std::array<float, 4> cameraBounds{};  ///< x, y, width, height
  bool cameraBoundsSet = false;
  std::int32_t drawnTileQuads = 0;
  std::string playerActor;
  std::string playerSpriteSpec;
  std::int32_t spriteGeneration = -1;
  std::string spriteSignature;
  bool sceneNested = false;
  std::string sceneResult;
  bool battleReturnsToField = false;
  bool battleCanEscape = true;
  std::string battleTroop;
  std::string bgmBeforeBattle;
  std::int32_t battlePhase = 0;
  std::int32_t battleActorCursor = 0;
  bool autoBattle = false;
  std::int32_t battleSpeed = 0;  ///< 0..2
  std::string windowSkin;
  std::int32_t windowBorder = 8;  ///< 0..64
  std::int32_t fontSize = 24;     ///< 8..96
  std::vector<std::string> menuCommands;
  std::string currentShop;
  std::int32_t fadeMode = 0;  ///< 0 none, 1 out before a transfer, 2 in after it
  float fadeElapsed = 0.0f;
  float fadeSeconds = 0.25f;  ///< 0..3
  std::string transferMap;
  std::string transferEntry;
  std::int32_t transferDirection = 0;
  bool transferSetsDirection = false;
  std::string transferExtra;
  bool gotoPending = false;
  std::string testMapKey;  ///< lower-case base name, empty without test play
  MapTextSource testMapSource;
  std::string gotoMap;
  std::string gotoEntry;
  DirectionRepeat directionRepeat;  ///< up, down, left, right
  bool mouseLeftWasDown = false;
  bool touchWasActive = false;
  bool mouseRightWasDown = false;
  float clock = 0.0f;
  std::int32_t savePolicy = 0;
  std::int32_t textFrameCount = 0;
  double textFrameMs = 0;
  /// NPCs the last field drawing drew.
  std::int32_t drawnNpcs = 0;
  /// The message scene's text.
  std::string message;
  UiInputState uiInput;
  /// Presses the scenes had in a frame without steps (still uncleared).
  std::uint32_t scenePressedSeen = 0;
  rpg::RpgMenuScreen menuView;
  rpg::RpgShopScreen shopView;
  IRpgDrawServices* drawServicesPlace = nullptr;
  Game2DRpgDrawContext drawContext{&drawServicesPlace};
  CharacterSprite playerSprite;
  std::vector<CharacterSprite> followerSprites;
  std::vector<CharacterSprite> npcSprites;
  std::vector<std::int32_t> objectSpriteIds;
  std::vector<std::int32_t> objectOpenIds;
  std::vector<vk2d::SpriteInstance2D> layerFadeScratch;
  RpgHudSource2D hudSource{&database};

 private:
  void CopyDoneToWorld();
  /// Places the player at a saved position in pixels; false when the cell
  /// lies outside the map, or cannot be stood on and `walkable_only` is set.
  bool PlaceAtSaved(float x, float y, std::int32_t direction, bool walkable_only = true);
};

/// Opens the message scene with the text: not nested, it closes back onto
/// the scene under it; nested, onto the field with "rpg_scene_done".
void ShowFieldMessage(Game2DRpgHost& host, const std::string& text, bool nested);

}  // namespace torvex::game2d
