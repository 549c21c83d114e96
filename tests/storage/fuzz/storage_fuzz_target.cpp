// One fuzz entry point for the storage parsers: the first byte picks the
// parser, the rest is its input. Built as a libFuzzer target with
// TORVEX_BUILD_FUZZ; the mutation tests call it directly. Packs are opened
// with the tests' known pass phrase, under which the seed corpus's encrypted
// packs are written, so that their key checks pass and the encrypted index
// and entries are read; a first byte of 128 or more opens them with none.
// Their keys are derived with kFuzzPackKeyIterations rounds (the target sets
// the reader's count to match), so that a pack opens in microseconds.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_file.h"
#include "runtime/storage/patch_info.h"
#include "runtime/storage/script_envelope.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"

namespace torvex::testing {

std::size_t FuzzStorageInput(const std::uint8_t* data, std::size_t size) {
  static const bool cheap_keys = [] {
    SetPackKeyIterationsForTesting(kFuzzPackKeyIterations);
    return true;
  }();
  (void)cheap_keys;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0] % 4;
  const bool without_key = data[0] >= 128;
  std::size_t entries_read = 0;
  ++data;
  --size;
  switch (selector) {
    case 0: {
      PatchInfo info;
      std::string error;
      ParsePatchInfo(std::string_view(reinterpret_cast<const char*>(data), size), &info, &error);
      break;
    }
    case 1: {
      ScriptEnvelope envelope(u"QuodrixAlpen");
      const std::uint8_t key[32] = {7};
      const std::uint8_t id[4] = {0x12, 0x34, 0xab, 0xcd};
      envelope.SetWorkKey(key, id, true);
      std::vector<std::uint8_t> out;
      envelope.Decrypt(data, size, &out);
      break;
    }
    case 2: {
      const std::string name(reinterpret_cast<const char*>(data), size);
      StorageResolver::Instance().IsPathAllowed(name);
      break;
    }
    default: {
      static const std::string path = "/tmp/torvex_fuzz_pack_" + std::to_string(::getpid()) + ".taf";
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
      }
      PackFile file;
      if (file.Open(path, without_key ? std::u16string_view() : std::u16string_view(kTestPassPhrase))) {
        std::vector<std::uint8_t> out;
        for (const PackEntry& entry : file.entries()) entries_read += file.ReadEntry(entry.name, &out) ? 1 : 0;
      }
      std::remove(path.c_str());
      break;
    }
  }
  return entries_read;
}

}  // namespace torvex::testing

#ifdef TORVEX_FUZZ_MAIN
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  torvex::testing::FuzzStorageInput(data, size);
  return 0;
}
#endif
