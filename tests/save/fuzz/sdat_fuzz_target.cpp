// Fuzz entry of the system-save readers: the SDAT container with its codecs
// and the field payload. A payload that parses is written again and must read
// back the same (save_round_trips.h). The version-1 scrambler seed and the
// version-2 key, which the program does not know, are the target's own here
// (the seeds v1_scrambled_fuzz_seed.bin and v2_encrypted_fuzz_key.bin are
// written with them), so that those readers' branches are fuzzed too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/save/system/sdat_container.h"
#include "runtime/save/system/system_save_payload.h"
#include "save/fuzz/save_round_trips.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    torvex::SetDebugSink([](std::string_view) {});
    torvex::testing::InstallFuzzLegacySystemSaveValues();
    return true;
  }();
  (void)quiet;
  std::vector<std::uint8_t> payload;
  if (torvex::DecodeSdatBytes(data, size, &payload)) {
    torvex::SystemSaveData record;
    record.Reset();
    if (torvex::ParseSystemSavePayload(payload.data(), payload.size(), &record)) {
      torvex::testing::CheckSystemSaveRoundTrip(record);
    }
  }
  torvex::SystemSaveData direct;
  direct.Reset();
  if (torvex::ParseSystemSavePayload(data, size, &direct)) torvex::testing::CheckSystemSaveRoundTrip(direct);
  return 0;
}
