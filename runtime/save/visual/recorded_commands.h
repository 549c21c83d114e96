// Records of the scenario commands that built script-made screen state (FX
// shapes, anime and motion models, particles, a covering scene transition),
// their saved forms ("FXS1", "AMS1", "STR1") and the checks a saved record
// must pass before it may run again. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct SceneTransitionState;

struct RecordedCommand {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::uint8_t> flags{};  ///< one per argument; may be shorter
};

struct FxRecordedItem {
  std::string name;
  std::vector<RecordedCommand> commands;  ///< shape command first, then follow-ups
};

struct FxRecordPart {
  RecordedCommand design;
  std::vector<FxRecordedItem> items;
};

struct FxRecordState {
  FxRecordPart live;
  FxRecordPart pending;
  bool pending_flag = false;
};
FxRecordState& GetFxRecordState();

struct ModelFollowUp {
  std::string key;
  RecordedCommand command;
};

struct ModelInstanceRecord {
  bool motion = false;  ///< else anime
  std::int32_t saved_id = 0;
  RecordedCommand create;
  std::vector<ModelFollowUp> follow_ups;
};

struct ParticleSlotRecord {
  std::string name;
  RecordedCommand load;
  RecordedCommand start;
};

struct AnimeMotionPart {
  std::vector<RecordedCommand> loads;
  std::vector<ModelInstanceRecord> instances;
  RecordedCommand particle_load;
  RecordedCommand particle_start;
  std::vector<ParticleSlotRecord> slots;
  RecordedCommand anime_layer;
  RecordedCommand motion_layer;
};

struct AnimeMotionState {
  AnimeMotionPart live;
  AnimeMotionPart pending;
  bool pending_flag = false;
};
AnimeMotionState& GetAnimeMotionState();

// Command classes.
bool IsFxShapeCommand(std::string_view name);
bool IsFxCommand(std::string_view name);
bool IsAnimeMotionCommand(std::string_view name);
bool IsParticleCommand(std::string_view name);
bool IsParticleStartCommand(std::string_view name);
bool IsModelLayerCommand(std::string_view name);
/// 1..128 bytes, none of | + " * ? < >, and a relative path form.
bool IsSafeAssetName(std::string_view name);
/// The value of the first "slot=" / "id=" argument, lower-cased and trimmed;
/// "0" and "00" count as empty.
std::string GetSlotArgument(const RecordedCommand& command);

// Readers: advance `pos` on success; the parsers give up on a failure.
bool ReadBlobString32(const std::uint8_t* data, std::size_t size, std::size_t& pos, std::string* out);
bool ReadBlobString16(const std::uint8_t* data, std::size_t size, std::size_t& pos, std::string* out);
bool ReadRecordedCommand(const std::uint8_t* data, std::size_t size, std::size_t& pos, RecordedCommand* out);
bool ReadFxCommand(const std::uint8_t* data, std::size_t size, std::size_t& pos, RecordedCommand* out);
bool ReadAnimeMotionCommand(const std::uint8_t* data, std::size_t size, std::size_t& pos, RecordedCommand* out);
bool ReadParticleCommand(const std::uint8_t* data, std::size_t size, std::size_t& pos, RecordedCommand* out);
bool ReadModelLayerCommand(const std::uint8_t* data, std::size_t size, std::size_t& pos, RecordedCommand* out);

bool ParseFxRecord(const std::uint8_t* data, std::size_t size, FxRecordPart* out);
bool ParseAnimeMotionRecord(const std::uint8_t* data, std::size_t size, AnimeMotionPart* out);
bool ParseSceneTransition(const std::uint8_t* data, std::size_t size, std::string* name,
                          std::vector<std::string>* params);

/// A valid payload becomes the pending part; an invalid one changes nothing.
bool RestoreFxRecord(FxRecordState& state, const std::uint8_t* data, std::size_t size);
bool RestoreAnimeMotionRecord(AnimeMotionState& state, const std::uint8_t* data, std::size_t size);
bool RestoreSceneTransition(SceneTransitionState& state, const std::uint8_t* data, std::size_t size);
void DiscardPendingFxReplay(FxRecordState& state);
void DiscardPendingModelReplay(AnimeMotionState& state);
/// Moves the pending part out; false when nothing is pending.
bool TakePendingFxReplay(FxRecordState& state, FxRecordPart* out);
bool TakePendingModelReplay(AnimeMotionState& state, AnimeMotionPart* out);

// Encoders of the live parts ("FXS1", "AMS1", "STR1" payloads).
/// Items for which `keep` answers false are left out.
std::vector<std::uint8_t> WriteFxRecord(const FxRecordPart& part,
                                        const std::function<bool(const std::string&)>& keep);
/// True when the live part holds something that "AMS1" saves (loads alone do not).
bool AnimeMotionHasSaveState(const AnimeMotionPart& part);
std::vector<std::uint8_t> WriteAnimeMotionRecord(const AnimeMotionPart& part);
std::vector<std::uint8_t> WriteSceneTransition(const SceneTransitionState& state);

/// Runs one recorded command; answers success and, through `answer`, its result
/// text (or the error).
using RecordedCommandRunner = std::function<bool(const RecordedCommand& command, std::string* answer)>;
/// Looks up an instance id by instance name; 0 when unknown.
using InstanceIdLookup = std::function<std::int32_t(const std::string& name)>;

/// Stage two of a load: runs the pending model record again. Every command is
/// checked against its class before it runs; one that fails is logged and skipped.
void ReplaySavedModels(const RecordedCommandRunner& run, const InstanceIdLookup& lookup);
/// Runs the pending FX record again, with the same checks.
void ReplaySavedFxEffects(const RecordedCommandRunner& run);
/// Takes the pending scene transition: false when none; else its definition and parameters.
bool TakePendingSceneTransition(SceneTransitionState& state, std::string* definition,
                                std::vector<std::string>* params);

}  // namespace torvex
