// Journals of the models, particles and shape effects on screen: for each
// object the latest commands that build it again, written into saves and
// replayed after a load. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvex {

struct JournalEntry {
  std::string name;  ///< lowered
  std::vector<std::string> args;
  std::vector<bool> quoted;
};

struct ModelInstance {
  bool kind = false;  ///< true: mesh motion, false: character animation
  std::int32_t id = 0;
  JournalEntry create;
  std::vector<std::pair<std::string, JournalEntry>> subs;

  void RemoveSubCommands(const std::string& key);
};

struct ParticleSlot {
  std::string key;
  JournalEntry load;
  JournalEntry play;
};

struct ModelJournalState {
  std::vector<JournalEntry> loads;
  std::vector<ModelInstance> instances;
  JournalEntry particleLoad;
  JournalEntry particle;
  std::vector<ParticleSlot> particleSlots;
  JournalEntry animeLayer;
  JournalEntry motionLayer;
};

struct ModelJournal {
  ModelJournalState live;
  ModelJournalState pending;
  bool pendingSet = false;

  void RecordAnimeMotion(const JournalEntry& entry, std::int32_t handle, std::int32_t created);
  void RecordParticle(const JournalEntry& entry);
  void RecordModelLayer(const JournalEntry& entry);
  void RemoveInstance(bool kind, std::int32_t id);
  bool TakePending(ModelJournalState* out);
};

struct ShapeEffectItem {
  std::string name;
  std::vector<JournalEntry> commands;
};

struct ShapeEffectJournalState {
  JournalEntry design;
  std::vector<ShapeEffectItem> items;
};

struct ShapeEffectJournal {
  ShapeEffectJournalState live;
  ShapeEffectJournalState pending;
  bool pendingSet = false;

  void Record(const JournalEntry& entry);
  void RemoveItem(const std::string& name);
  bool TakePending(ShapeEffectJournalState* out);
};

ModelJournal& GetModelJournal();
ShapeEffectJournal& GetShapeEffectJournal();

bool IsAnimeMotionCommand(const std::string& name);
bool IsParticleCommand(const std::string& name);
bool IsModelLayerCommand(const std::string& name);
bool IsShapeCommand(const std::string& name);
bool IsShapeEffectCommand(const std::string& name);
/// The "slot=" / "id=" key of a particle command; empty for none, "0", "00".
std::string ParticleSlotKey(const JournalEntry& entry);

}  // namespace torvex
