// The round trips that the save fuzz targets check where a writer exists:
// what a reader took from an input is written, read back and compared (the
// two writes byte for byte, or the two records where the writer's order is
// not fixed); a difference aborts the run, which libFuzzer reports as a
// finding. The writers are parameters so that a test can hand in a spoiled
// one and see the check fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/media/sound_settings.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/save_file_scramble.h"
#include "runtime/save/system/system_save_payload.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual/visual_state.h"

namespace torvex::testing {

[[noreturn]] inline void SaveRoundTripFailed(const char* what) {
  std::fprintf(stderr, "round trip of %s: what was written does not read back the same\n", what);
  std::abort();
}

using SystemSavePayloadWriter = bool (*)(const SystemSaveData&, std::uint32_t, std::vector<std::uint8_t>*);

/// The payload of a parsed record (every section it holds) parses again and
/// writes the same bytes.
inline void CheckSystemSaveRoundTrip(const SystemSaveData& record,
                                     SystemSavePayloadWriter write = &SerializeSystemSavePayload) {
  const std::uint32_t mask = record.presenceMask;
  std::vector<std::uint8_t> first;
  if (!write(record, mask, &first)) return;
  SystemSaveData again;
  again.Reset();
  if (!ParseSystemSavePayload(first.data(), first.size(), &again)) SaveRoundTripFailed("the system save");
  std::vector<std::uint8_t> second;
  if (!write(again, mask, &second) || second != first) SaveRoundTripFailed("the system save");
}

using VisualStateWriter = std::vector<std::uint8_t> (*)();

/// After a blob was applied: the live state's blob applies again and gives
/// the same blob.
inline void CheckVisualStateRoundTrip(VisualStateWriter write = &VisualState::Serialize) {
  const std::vector<std::uint8_t> first = write();
  if (!VisualState::Deserialize(first)) SaveRoundTripFailed("the visual state");
  if (write() != first) SaveRoundTripFailed("the visual state");
}

/// A record of the visual state (or of the 2D game it carries) with its
/// reader and its writer, in the target's shape.
template <typename Record>
struct RecordCodec {
  const char* what;
  bool (*read)(const std::uint8_t* data, std::size_t size, Record* out);
  std::vector<std::uint8_t> (*write)(const Record& record);
};

/// What the codec's reader takes from an input is written, read back and
/// written again, and the two writes are the same bytes (a writer may
/// shorten what it keeps, so its first write is the reference). A writer
/// that writes nothing (a record at its initial state) leaves nothing to
/// compare. `write` replaces the codec's writer.
template <typename Record>
void CheckRecordRoundTrip(const RecordCodec<Record>& codec, const std::uint8_t* data, std::size_t size,
                          std::vector<std::uint8_t> (*write)(const Record&) = nullptr) {
  if (write == nullptr) write = codec.write;
  Record record{};
  if (!codec.read(data, size, &record)) return;
  const std::vector<std::uint8_t> first = write(record);
  if (first.empty()) return;
  Record again{};
  if (!codec.read(first.data(), first.size(), &again) || write(again) != first) SaveRoundTripFailed(codec.what);
}

/// "SFC1": a version, the filter part, then the cut-in part.
struct FilterCutInRecord {
  FilterSlotState filters;
  CutInState cutins;
};

inline const RecordCodec<FxRecordPart> kFxRecordCodec{
    "the FX record", &ParseFxRecord, [](const FxRecordPart& part) { return WriteFxRecord(part, {}); }};
inline const RecordCodec<AnimeMotionPart> kAnimeMotionCodec{"the model record", &ParseAnimeMotionRecord,
                                                            &WriteAnimeMotionRecord};
inline const RecordCodec<SceneTransitionState> kSceneTransitionCodec{
    "the scene transition",
    [](const std::uint8_t* data, std::size_t size, SceneTransitionState* out) {
      return ParseSceneTransition(data, size, &out->definition, &out->params);
    },
    &WriteSceneTransition};
inline const RecordCodec<SoundSettings> kSoundSettingsCodec{
    "the sound settings",
    [](const std::uint8_t* data, std::size_t size, SoundSettings* out) {
      return RestoreSoundSettings(*out, data, size, 0);
    },
    &WriteSoundSettings};
inline const RecordCodec<SpeakerFocusState> kSpeakerFocusCodec{
    "the speaker focus",
    [](const std::uint8_t* data, std::size_t size, SpeakerFocusState* out) {
      return RestoreSpeakerFocus(*out, data, size);
    },
    &WriteSpeakerFocus};
inline const RecordCodec<StandMotionArray> kCharacterTransformsCodec{
    "the character transforms",
    [](const std::uint8_t* data, std::size_t size, StandMotionArray* out) {
      return RestoreCharacterTransforms(*out, data, size);
    },
    &WriteCharacterTransforms};
inline const RecordCodec<FilterCutInRecord> kFilterCutInCodec{
    "the filters and cut-ins",
    [](const std::uint8_t* data, std::size_t size, FilterCutInRecord* out) {
      return RestoreFilterCutInChunk(out->filters, out->cutins, data, size, 0.0);
    },
    [](const FilterCutInRecord& record) { return WriteFilterCutInChunk(record.filters, record.cutins); }};
inline const RecordCodec<game2d::Game2DBoardStore> kBoardBlockCodec{
    "the boards block",
    [](const std::uint8_t* data, std::size_t size, game2d::Game2DBoardStore* out) {
      return out->ReadBlock(data, size, nullptr);
    },
    [](const game2d::Game2DBoardStore& store) {
      std::vector<std::uint8_t> out;
      store.WriteBlock(&out);
      return out;
    }};
inline const RecordCodec<Game2DResumeState> kGame2DResumeCodec{"the 2D resume state", &DecodeGame2DResumeState,
                                                               &EncodeGame2DResumeState};

inline bool SameSaveBlob(const SaveBlob& a, const SaveBlob& b) {
  return a.scenarioPath == b.scenarioPath && a.label == b.label && a.lineIndex == b.lineIndex &&
         a.variables == b.variables && a.visualBlob == b.visualBlob && a.backlogBlob == b.backlogBlob &&
         a.meta == b.meta && a.thumbWidth == b.thumbWidth && a.thumbHeight == b.thumbHeight &&
         a.thumbPixels == b.thumbPixels;
}

using SaveSlotFileWriter = std::vector<std::uint8_t> (*)(const SaveBlob&);

/// A decoded slot file written again decodes to the same record (the
/// variables are a map: their order in the file is not fixed).
inline void CheckSaveSlotRoundTrip(const SaveBlob& blob, SaveSlotFileWriter write = &EncodeSaveSlotFile) {
  SaveBlob again;
  if (!DecodeSaveSlotFile(write(blob), &again) || !SameSaveBlob(again, blob)) SaveRoundTripFailed("the slot file");
}

/// A slot file's header given the FNV-1a checksum of its payload as it now
/// stands, so that a mutated payload passes the check and reaches the
/// records behind it. Files too short for their length field stay as they
/// are.
inline void MendSaveSlotChecksum(std::vector<std::uint8_t>* file) {
  if (file->size() < 16) return;
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>((*file)[8 + i]) << (8 * i);
  if (file->size() - 16 < length) return;
  std::vector<std::uint8_t> payload(file->begin() + 16, file->begin() + 16 + length);
  ScrambleSaveBytes(payload.data(), payload.size());
  const std::uint32_t checksum = SaveFileChecksum(payload.data(), payload.size());
  for (int i = 0; i < 4; ++i) (*file)[12 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
}

/// The system-save fuzz target's own version-2 key and version-1 scrambler
/// seed (the program knows none): its seeds v2_encrypted_fuzz_key.bin and
/// v1_scrambled_fuzz_seed.bin are written with them.
inline void InstallFuzzLegacySystemSaveValues() {
  std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
  SetSystemSaveLegacyKey(key);
  SetSystemSaveLegacyScramblerSeed(0x9E3779B9u);
}

}  // namespace torvex::testing
