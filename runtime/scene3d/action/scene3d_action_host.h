// The host of the 3D action mode: the action world (player, actors,
// colliders, bodies) and the tables that tie it to the scene of the 3D view
// (what shows each body, the proximity groups, the colliders of static
// items, the terrain), the player model, the HUD flags, the event log and
// the state of the blocking run loop (mouse look, key edges, view toggle).
// The run loop (scene3d_action_loop.cpp) steps the world once a frame and
// keeps the scene and the HUD (scene3d_hud.cpp) in step with it. SetMouseLook
// and PollInput (scene3d_action_input.cpp) read the first pad and the
// window's place in front through the loop hooks, which start-up fills from
// the input subsystem. The script methods are in scene3d_action_methods.cpp.
// Main thread only.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/window.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/action/action_world.h"
#include "runtime/scene3d/action/terrain_heightfield.h"

namespace torvex {

/// What the run loop reaches outside the 3D scene; the program installs
/// them (runtime/app). A run does not start without a host window.
/// The first pad of one action frame, after the input devices were updated.
struct ActionPadSample {
  bool connected = false;
  float leftX = 0, leftY = 0, rightX = 0, rightY = 0;  ///< the sticks, -1..1
  bool aPressed = false, bPressed = false, xPressed = false, yPressed = false;  ///< pressed since the last update
  bool bDown = false, xDown = false, rightShoulderDown = false;
};

struct Scene3DActionLoopHooks {
  std::function<void*()> hostWindow;
  /// The engine's quit request (a run ends with "cancel").
  std::function<bool()> quitRequested;
  /// Takes the waiting window messages as a nested pump; input for our
  /// windows stays held for the loop. Without it: PumpPendingMessages.
  std::function<void()> pumpMessages;
  /// Draws and presents a frame when the run loop is not ticking; true
  /// when one was presented.
  std::function<bool()> drawFrame;
  std::function<bool()> messageWindowVisible;
  std::function<void(bool visible)> setMessageWindowVisible;
  /// A pointer move while the mouse is not captured: activity for the
  /// cursor's auto-hide.
  std::function<void()> mouseActivity;
  /// Updates the input devices and samples the first pad; without it a
  /// frame has no pad input.
  std::function<void(ActionPadSample* pad)> pollPad;
  /// Whether the engine's window is in front (the pointer is warped back
  /// only then); without it, never.
  std::function<bool()> windowInFront;
  /// Draws one line of HUD text into a system-UI texture; its id, 0 on
  /// failure. Without it no text shows.
  std::function<int(const struct HudTextDraw& draw)> renderText;
  /// Rebuilds the system-UI sprites, the HUD's overlay sprites with them.
  std::function<void()> rebuildSprites;
};
void SetScene3DActionLoopHooks(Scene3DActionLoopHooks hooks);
const Scene3DActionLoopHooks& GetScene3DActionLoopHooks();

/// One line of HUD text to draw: bold, left aligned, 2 pixels from the top.
struct HudTextDraw {
  std::string text;  ///< UTF-8
  std::uint32_t rgb = 0;  ///< 0xRRGGBB
  std::int32_t width = 0, height = 0;
  float size = 0;  ///< font size in pixels
};

/// A keyed text of the HUD; "__stat" and "__prompt" are the HUD's own.
struct HudText {
  std::string key;
  std::string text;
  std::string renderedText;  ///< what the texture shows, at renderedSize in renderedColour
  float renderedSize = 0;
  std::uint32_t renderedColour = 0;
  std::int32_t x = 0, y = 0;  ///< client pixels
  float size = 20;
  std::uint32_t colour = 0xFFFFFFFFu;  ///< ARGB, alpha unused
  std::int32_t texture = 0;
  std::int32_t width = 0, height = 0;
  float expiry = 0;  ///< world clock after which it goes; 0 never
};

/// What shows a body: a scene item and a model (0 none), with the scale
/// they get (each component above 0).
struct BodyVisual {
  std::int32_t item = 0;
  std::int32_t model = 0;
  vk3d::Vec3 scale{1, 1, 1};
};

/// A proximity group: what it switches on and off around the player.
struct ActionGroup {
  vk3d::Vec3 centre;
  float radius = 0;
  bool entered = false;
  std::vector<std::int32_t> items;
  std::vector<std::int32_t> actors;
  std::vector<std::int32_t> colliders;
};

/// What the actor visual sync last applied to an actor.
struct ActorVisualShown {
  std::int32_t state = -1;
  bool hidden = false;
};

struct Scene3DModel;

/// Where a streamed model is: not loaded, being parsed, in the scene, or
/// given up (unreadable or unparsable, until a reset).
enum class StreamState : std::int32_t { Idle = 0, Loading = 1, Placed = 2, Failed = 3 };

/// A model the action mode loads when the player comes within `radius`
/// (horizontally) and drops beyond 1.5 x `radius`; its id is its place in
/// the host's list + 1.
struct StreamedModel {
  std::string path;
  vk3d::Vec3 position;
  vk3d::Quaternion rotation;
  vk3d::Vec3 scale{1, 1, 1};
  float radius = 60;
  bool makeCollider = false;
  StreamState state = StreamState::Idle;
  std::int32_t model = 0;  ///< the view's model id while placed
  std::int32_t collider = 0;  ///< while placed with a collider
  /// The placed model itself: its slot is emptied only while it still
  /// holds this model.
  std::weak_ptr<Scene3DModel> placed;
};

/// One file on its way to the loader thread and back: the bytes go there,
/// the parsed model (ok) comes back.
struct ModelLoadRequest {
  std::int32_t index = -1;  ///< in the host's streamed models
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<Scene3DModel> model;
  bool ok = false;
};

/// What addModelCollider made: the triangles and the collider (0 none).
struct ModelColliderMade {
  int triangles = 0;
  int collider = 0;
};

/// Reads a model or data file by its asset name: the resolver's answer, a
/// "pack:///" entry from the packs or a disk file. False for an empty name,
/// a name that resolves to nothing, a failed read or an empty file.
bool ReadResolvedModelBytes(const std::string& path, std::vector<std::uint8_t>* bytes);

/// One capsule of a ragdoll: the body, the model node it drives, its length
/// when made, and the node's world matrix in the body's frame then (node
/// world = body transform x offset).
struct RagdollBone {
  std::int32_t body = 0;
  std::int32_t node = -1;
  float length = 0;
  vk3d::Matrix4 offset;
};

/// A placed, skinned model as physics bodies: one capsule per bone of its
/// first skin, joined to the parent bone by a ball joint with a cone limit.
struct Ragdoll {
  std::int32_t model = 0;
  std::vector<RagdollBone> bones;
  std::vector<std::int32_t> joints;  ///< joint ids of the physics world
};

/// What one frame's drain of the held window input found.
struct ActionFrameMessages {
  bool escape = false;
  bool clicked = false;
};

class Scene3DActionHost final {
 public:
  Scene3DActionHost();
  /// Stops the loader thread before the tables go.
  ~Scene3DActionHost();
  Scene3DActionHost(const Scene3DActionHost&) = delete;
  Scene3DActionHost& operator=(const Scene3DActionHost&) = delete;

  /// Scene3D.actionReset and the view's end: the loader thread, the
  /// streamed models, the groups, the colliders of
  /// static items, the terrain (its items stay in the scene), the body
  /// visuals, the ragdolls, the world, the visual cache, the player model, the HUD flags,
  /// texts and textures and the event log, in that order.
  void Reset();

  /// Plays the action mode until it ends; the reason: "cancel" (Escape or
  /// the quit request), "devicelost", "timeout" (timeoutMs > 0 passed), the
  /// text of an event that ends the run ("name" or "name:tag"), or empty
  /// when the run did not start (view not ready, a run in progress, no host
  /// window) or a quit message ended it.
  std::string RunAction(std::int32_t timeoutMs);

  /// Switches mouse look: the cursor hidden and kept at the client centre,
  /// relative motion collected into the raw deltas. Nothing when unchanged.
  void SetMouseLook(void* window, bool on);
  /// Adds to a zeroed `frame` from the keyboard (only with the window in
  /// front), the mouse look and player 0's pad; runs one input manager
  /// Update. Moves end within -1..1; look is raw mouse counts plus the
  /// scaled stick.
  void PollInput(void* window, vk3d::ActionInput3D* frame);
  /// The loop adds each relative mouse motion while mouse look is on.
  void AddRawMotion(std::int32_t dx, std::int32_t dy);
  /// Takes up to 200 held input events: Escape, left clicks (the first
  /// captures the mouse), focus loss (releases it) and pointer moves.
  ActionFrameMessages DrainActionInput(void* window, const Scene3DActionLoopHooks& hooks);
  /// Says in the diagnostic log which bodies came to rest in the world's
  /// last step (of the run's `frame`), where and how high over the ground,
  /// and forgets them.
  void LogSleptBodies(std::int32_t frame);
  /// Shows and wakes the groups the player entered, hides and freezes the
  /// ones left; only changes are applied.
  void UpdateActionGroups();
  /// Pops the world's events into eventLog until one ends the run; true
  /// with its text in `result` then.
  bool TakeActionEvents(std::string* result);

  // Tables (scene3d_action_methods.cpp).
  std::unordered_map<std::int32_t, BodyVisual> bodyVisuals;
  /// The player, the actors, their colliders and the bodies.
  vk3d::ActionWorld3D world;
  std::unordered_map<std::int32_t, ActorVisualShown> actorVisualCache;
  std::map<std::int32_t, ActionGroup> groups;
  /// Item id to the collider addStaticItem and addStaticBox made for it.
  std::unordered_map<std::int32_t, std::int32_t> staticItemColliders;

  // Model streaming (scene3d_action_streaming.cpp). The main thread reads
  // the files, uploads and places; the loader thread only parses. They
  // share requests, results and stopLoader under queueLock, and the model
  // of a request, which only the thread holding the request touches.
  std::vector<StreamedModel> streamedModels;
  vk3d::TableCap3D streamedModelCap;
  std::thread loaderThread;
  std::mutex queueLock;
  std::condition_variable queueSignal;
  /// The loader's signal that it pushed a result.
  std::condition_variable resultSignal;
  std::deque<ModelLoadRequest> requests;
  std::deque<ModelLoadRequest> results;
  bool stopLoader = false;
  /// Starts the loader thread on `body`; tests replace it. It may throw
  /// std::system_error as the std::thread constructor does.
  std::function<std::thread(std::function<void()> body)> startThread;

  /// The most streamed models a host keeps (each is looked at every frame).
  static constexpr std::size_t kMaxStreamedModels = 4096;
  /// Scene3D.addStreamedModel: an Idle entry (a radius of 1 or less: 60, a
  /// scale not above 0: 1); its id, 0 (nothing added) for an empty path or
  /// a full list.
  int AddStreamedModel(const std::string& path, const vk3d::Vec3& position, float yaw_degrees, float scale,
                       float radius, bool make_collider);
  /// One pass a frame on the main thread: drops placed models the player
  /// left, requests the ones it came near, then places at most one result.
  /// Under the frame clock of test runs it first waits for every model
  /// being loaded, so that each run places them in the same frames.
  void UpdateStreaming();
  /// The loader thread's body: parses requests until stopLoader.
  void LoaderMain();
  /// Stops and joins the loader thread and empties both queues.
  void StopLoader();
  int StreamedLoadedCount() const;
  /// The model id of streamed model `id` (1-based); 0 out of range or not placed.
  int StreamedModelHandle(int id) const;
  /// Scene3D.addModelCollider: the model's triangles in its current pose,
  /// in world space, as a static collider "model<id>"; nothing (0
  /// triangles) for an unknown model, one without triangles or a full
  /// collision scene.
  ModelColliderMade AddModelCollider(int model);
  std::int32_t playerModel = 0;
  float playerModelYawOffset = 0;  ///< degrees
  std::int32_t playerWalkShown = -1;
  /// The events of the last run that did not end it, oldest first, at
  /// most kActionEventLogLimit.
  std::vector<std::string> eventLog;
  static constexpr std::size_t kActionEventLogLimit = 64;

  // The HUD (scene3d_hud.cpp).
  /// The most keyed texts of the script (a texture each, drawn every frame);
  /// the HUD's own two come on top.
  static constexpr std::size_t kMaxHudTexts = 64;
  bool crosshairEnabled = true, statsEnabled = true;
  std::vector<HudText> hudTexts;
  vk3d::TableCap3D hudTextCap;
  std::unordered_map<std::uint32_t, std::int32_t> colourTextures;
  std::int32_t crosshairTexture = 0;
  /// The overlay sprites the HUD lays over the composed frame.
  std::vector<SystemUiSprite> hudSprites;
  /// The device generation the HUD's textures belong to.
  std::uint32_t hudDeviceGeneration = 0;
  /// Rebuilds hudSprites for a client area of width x height pixels.
  void DrawHud(std::int32_t width, std::int32_t height);
  /// Sets, moves or (with an empty text) removes the keyed text; seconds
  /// above 0 make it go after that much world time. A new key of the script
  /// is not added while kMaxHudTexts of them are shown.
  void SetHudText(const std::string& key, const std::string& text, std::int32_t x, std::int32_t y, float size,
                  std::uint32_t colour, float seconds);
  /// Makes sure the entry's texture shows its text at its size and colour;
  /// a failed rendering is tried again only when one of them changes.
  void RenderHudText(HudText* entry);
  std::int32_t GetCrosshairTexture();
  /// The cached 1x1 texture of the ARGB colour; a failure is tried again.
  std::int32_t GetColourTexture(std::uint32_t argb);
  /// Releases every HUD texture and forgets the texts (the host is reset).
  void ReleaseHudTextures();

  /// Drops the item ids of the tables when the view's items were cleared
  /// since they were bound (the ids may name other items now).
  void ForgetClearedItems();
  std::uint32_t bindingItemClears = 0;

  /// Scene3D.addStaticItem: a scene item of a mesh registered with its CPU
  /// data, placed (degrees, a NaN scale component as 1), with a static mesh
  /// collider tagged "item<id>"; the item id, 0 on failure (nothing added
  /// when the items or the colliders are full).
  int AddStaticItem(int mesh, int material, const vk3d::Vec3& position, const vk3d::Vec3& rotation,
                    const vk3d::Vec3& scale);
  /// Scene3D.addStaticBox: a box mesh of the sizes (uv repeat per metre when
  /// above 0), uploaded and registered, then as AddStaticItem; 0 when the
  /// renderer is not ready or a size is not above 0.
  int AddStaticBox(const vk3d::Vec3& position, const vk3d::Vec3& size, int material, float uv_repeat);
  /// Scene3D.setBodyVisual: false when the body does not exist.
  bool SetBodyVisual(int body, int item, int model, const vk3d::Vec3& scale);
  /// Hides what shows the body, forgets it and removes the body.
  void RemoveBody(int body);
  /// Moves every body's item and model with its body, and poses every
  /// ragdoll's model from its bone bodies.
  void SyncBodyVisuals();

  // Ragdolls (scene3d_ragdolls.cpp), in creation order; several may drive
  // one model.
  std::vector<Ragdoll> ragdolls;
  /// Scene3D.addRagdoll: the bones (bodies) made, 0 (nothing changed) for a
  /// model that is not in the scene, has no skin or no bone of at least
  /// minBoneLength, or when its bodies and joints would not all fit.
  /// A mass, cone limit or radius factor not above 0 takes
  /// 60 kg, 50 degrees or 0.22. The model takes the ragdoll's pose at once.
  int AddRagdoll(int model, float mass, float min_bone_length, float cone_degrees, float radius_factor);
  /// Scene3D.removeRagdoll: takes every ragdoll of the model apart (joints
  /// disabled, bodies removed) and shows the model's rest pose; the bodies
  /// removed, 0 (the pose left alone) when the model had none.
  int RemoveRagdoll(int model);
  /// Scene3D.impulseRagdoll: the impulse on every bone body of every
  /// ragdoll of the model.
  void ImpulseRagdoll(int model, const vk3d::Vec3& impulse);
  /// Poses the ragdolls' models from their bodies (part of SyncBodyVisuals).
  void SyncRagdollPoses();

  /// Scene3D.addInstanceColliders: a static collider per instance of the
  /// instanced item: with kind 1 and a mesh kept with its data a box around
  /// the moved mesh bounds, else an upright capsule of radius (a, or 0.3)
  /// and height (b, or 2), both times the instance's scale. The colliders
  /// made; 0 for an item without instances.
  int AddInstanceColliders(int item, int kind, float a, float b);
  /// Places the actor's model and item from the actor (a dead enemy's item
  /// lies down) and shows them unless the actor is hidden; the model plays
  /// the clip of the actor's state when it has one.
  void SyncActorVisual(const vk3d::ActionActor3D& actor);
  /// Every actor with a model or item, then the player model (seen only
  /// in the follow view, walking or idle).
  void SyncActorVisuals();
  bool SetActorParams(int actor, int hp, float speed, float sight_range, float attack_range, int attack_damage,
                      float attack_interval, float radius, float height);
  /// Scene3D.setActorVisual: false when the actor does not exist.
  bool SetActorVisual(int actor, int model, int item, float yaw_offset, const vk3d::Vec3& offset, float scale);
  /// False for group 0 or an actor that does not exist.
  bool SetActorGroup(int actor, int group);
  /// False for group 0 or an item that does not exist.
  bool SetItemGroup(int item, int group);
  /// Group 0 does nothing; a radius of 1 or less becomes 50.
  void SetGroup(int group, const vk3d::Vec3& centre, float radius);
  /// The walk grid over the region (cell not above 0.05: 0.5); logs its
  /// walkable cells and the time it took; answers the walkable cells.
  int BuildNavGrid(float cell, float min_x, float min_z, float max_x, float max_z, float min_y, float max_y);

  bool mouseLook = false;
  std::int32_t centerX = 0, centerY = 0;  ///< screen pixels
  std::int32_t rawDeltaX = 0, rawDeltaY = 0;
  /// Where the latest drained pointer move left the pointer (the centre
  /// after a warp), and the polls in a row that found it elsewhere.
  std::int32_t lookSeenX = 0, lookSeenY = 0;
  int lookWarpsPutOff = 0;
  bool spaceWasDown = false, eWasDown = false, fWasDown = false, vWasDown = false, leftWasDown = false;
  bool traceOn = false;

  /// Shows the heightfield as one scene item per chunk (three levels of
  /// detail) with a static collider each, in place of the previous
  /// terrain, whose items, colliders and meshes go first. Answers the
  /// chunks made; 0 (the previous terrain kept) when the renderer is not
  /// ready or the heightfield is empty.
  int SetTerrain(std::unique_ptr<vk3d::TerrainHeightfield> heightfield, int material);
  /// Scene3D.createTerrainNoise: the chunks made, 0 on failure.
  int CreateTerrainNoise(int resolution, float size_x, float size_z, float height, int chunk_cells, int material,
                         float uv_scale, int seed, float persistence);
  /// Scene3D.createTerrainFromImage: the image's brightness is the height,
  /// one sample a pixel, at most 2048 x 2048 pixels' worth.
  int CreateTerrainFromImage(const std::string& path, float size_x, float size_z, float height, int chunk_cells,
                             int material, float uv_scale);
  /// 0 without terrain.
  float TerrainHeightAt(float x, float z) const;
  /// 1 - the up part of the ground's normal; 0 without terrain.
  float TerrainSlopeAt(float x, float z) const;

  std::unique_ptr<vk3d::TerrainHeightfield> terrain;
  /// Of the current terrain's chunks: scene items, colliders, renderer meshes.
  std::vector<int> terrainItems;
  std::vector<int> terrainColliders;
  std::vector<int> terrainMeshes;
  /// The view's item clears and the world's resets when they were made: a
  /// clear or reset since then took them, and their ids may name others now.
  std::uint32_t terrainItemClears = 0;
  std::uint32_t terrainWorldResets = 0;
  bool running = false;
  /// Capture the mouse at the next run's start: the last run had it and
  /// ended by its time limit or an event.
  bool resumeCapture = false;

  /// Frames of the last run, and the input sample of its latest frame.
  std::int32_t lastRunFrames = 0;
  vk3d::ActionInput3D lastInput;

  /// Whether `window` is the foreground window; tests replace it.
  std::function<bool(void* window)> isForeground;
  bool InFront(void* window) const {
    return isForeground ? isForeground(window) : window != nullptr && window == GetActiveWindowHandle();
  }
};

Scene3DActionHost& GetScene3DActionHost();

/// Scene3D.createInstances: an instanced item on the 3D view; its id, 0
/// when nothing was made.
int CreateSceneInstances(int mesh, int material, std::int32_t count);
/// Scene3D.setHud: the crosshair and hit-point bar flags.
void SetScene3DHud(bool crosshair, bool stats);
/// Scene3D.setHudText: the channels clamped to 0..255 make an opaque
/// colour; an empty text removes the key.
void SetScene3DHudText(const std::string& key, const std::string& text, int x, int y, float size, int red,
                       int green, int blue, float seconds);
/// Scene3D.findActor: the id of the first actor of the name, 0 when none.
std::int32_t FindScene3DActor(const std::string& name);

}  // namespace torvex
