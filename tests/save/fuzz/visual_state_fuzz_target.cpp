// Fuzz entry of the visual-state readers: the whole blob load with its chunk
// restorers, the look-up of the message context and its background movie
// that every load makes first, the recorded-command parsers, the boards' and
// the 2D resume blocks on their own, and the slot file reader that carries
// the blob. Where a writer exists the target also checks the round trip
// (save_round_trips.h): an applied blob, and a slot file that decodes, whose
// checksum the target first mends so that mutated payloads pass it.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/game2d/board_store.h"
#include "runtime/game2d/state/resume_state.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/media/sound_settings.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/visual/filter_cutin_restore.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual/visual_restore.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/text/message_face.h"
#include "save/fuzz/save_round_trips.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  static const bool quiet = [] {
    SetDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::vector<std::uint8_t> bytes(data, data + size);
  if (VisualState::Deserialize(bytes)) testing::CheckVisualStateRoundTrip();
  // The input also goes behind a valid header, so inputs without the magic
  // still reach the records and chunks.
  static constexpr std::uint8_t kHeader[] = {'V', 'S', 'N', 'P', 4, 0};
  std::vector<std::uint8_t> framed(sizeof(kHeader) + size);
  std::copy(std::begin(kHeader), std::end(kHeader), framed.begin());
  std::copy(data, data + size, framed.begin() + sizeof(kHeader));
  if (VisualState::Deserialize(framed)) testing::CheckVisualStateRoundTrip();
  const std::vector<std::uint8_t>* const blobs[] = {&bytes, &framed};
  for (const std::vector<std::uint8_t>* blob : blobs) {
    const std::uint8_t* context = nullptr;
    std::size_t context_size = 0;
    if (VisualState::FindMessageContext(*blob, &context, &context_size)) {
      BgMovieOfMessageAidChunk(context, context_size);
    }
  }
  BgMovieOfMessageAidChunk(data, size);
  FxRecordPart fx;
  ParseFxRecord(data, size, &fx);
  AnimeMotionPart models;
  ParseAnimeMotionRecord(data, size, &models);
  std::string name;
  std::vector<std::string> params;
  ParseSceneTransition(data, size, &name, &params);
  SoundSettings sound;
  RestoreSoundSettings(sound, data, size, 0);
  SpeakerFocusState focus;
  RestoreSpeakerFocus(focus, data, size);
  StandMotionArray transforms{};
  RestoreCharacterTransforms(transforms, data, size);
  FilterSlotState filters;
  CutInState cutins;
  const std::uint8_t* pos = data;
  if (RestoreFilterSlots(filters, pos, data + size, 0.0)) RestoreCutIns(cutins, pos, data + size);
  // The boards' and lists' block on a store of its own, and written again.
  game2d::Game2DBoardStore boards;
  std::string boardError;
  boards.ReadBlock(data, size, &boardError);
  std::vector<std::uint8_t> boardBlock;
  boards.WriteBlock(&boardBlock);
  // The 2D game's resume state, decoded and written again.
  Game2DResumeState resume;
  if (DecodeGame2DResumeState(data, size, &resume)) EncodeGame2DResumeState(resume);
  std::vector<std::uint8_t> slot_file = bytes;
  testing::MendSaveSlotChecksum(&slot_file);
  SaveBlob blob;
  if (DecodeSaveSlotFile(slot_file, &blob)) {
    testing::CheckSaveSlotRoundTrip(blob);
    VisualState::Deserialize(blob.visualBlob);
  }
  return 0;
}
