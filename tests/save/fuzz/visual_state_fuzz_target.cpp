// Fuzz entry of the visual-state readers: the whole blob load with its chunk
// restorers, the look-up of the message context and its background movie
// that every load makes first, the recorded-command parsers, the boards' and
// the 2D resume blocks on their own, and the slot file reader that carries
// the blob. Where a writer exists the target also checks the round trip
// (save_round_trips.h): an applied blob, every chunk record and block read
// on its own, and a slot file that decodes, whose checksum the target first
// mends so that mutated payloads pass it.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/save/slots/save_slot_file.h"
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
  // The records of the blob's chunks and of the 2D game it carries: each
  // one read is written again, read back and compared.
  testing::CheckRecordRoundTrip(testing::kFxRecordCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kAnimeMotionCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kSceneTransitionCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kSoundSettingsCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kSpeakerFocusCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kCharacterTransformsCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kFilterCutInCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kBoardBlockCodec, data, size);
  testing::CheckRecordRoundTrip(testing::kGame2DResumeCodec, data, size);
  std::vector<std::uint8_t> slot_file = bytes;
  testing::MendSaveSlotChecksum(&slot_file);
  SaveBlob blob;
  if (DecodeSaveSlotFile(slot_file, &blob)) {
    testing::CheckSaveSlotRoundTrip(blob);
    VisualState::Deserialize(blob.visualBlob);
  }
  return 0;
}
