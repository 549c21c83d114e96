// Reading every entry of a large version-3 encrypted, zstd-compressed pack
// from memory (tmpfs), beside the same AES-GCM and zstd work done directly
// on the same bytes. Both report bytes of content per second.
#include <benchmark/benchmark.h>
#include <zstd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "runtime/storage/pack_archive.h"
#include "runtime/storage/pack_crypto.h"
#include "runtime/storage/pack_file.h"
#include "runtime/storage/pack_format.h"
#include "tools/pack_writer.h"

namespace torvex {
namespace {

constexpr std::size_t kEntrySize = 1 << 20;
constexpr std::size_t kEntryCount = 192;
constexpr char16_t kPass[] = u"benchmark pass phrase";

// Text-like content: words from a small vocabulary with some noise, which
// zstd compresses to roughly a third.
std::vector<std::uint8_t> MakeContent(std::uint32_t seed) {
  static const char* const kWords[] = {"the ", "story ", "begins ", "under ", "a ", "pale ", "moon ", "and ",
                                       "she ", "walks ", "slowly ", "toward ", "old ", "gate ", "\n", "said "};
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(kEntrySize);
  while (out.size() < kEntrySize) {
    const std::uint32_t r = rng();
    if ((r & 7) == 0) {
      out.push_back(static_cast<std::uint8_t>('a' + (r >> 8) % 26));
      continue;
    }
    for (const char* w = kWords[(r >> 4) & 15]; *w != 0 && out.size() < kEntrySize; ++w) out.push_back(*w);
  }
  return out;
}

struct BenchPack {
  std::string path;
  std::vector<std::u16string> names;
  std::unique_ptr<PackFile> file;
  std::vector<std::uint8_t> bytes;  // the pack in memory, for the direct path
  std::uint8_t aes_key[32] = {};
  std::uint64_t content_bytes = 0;

  BenchPack() {
    std::vector<testing::TestPackEntry> entries;
    for (std::size_t i = 0; i < kEntryCount; ++i) {
      testing::TestPackEntry e;
      e.name = u"data0/scenario/chapter" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
               std::u16string(1, static_cast<char16_t>(u'a' + i / 26)) + u".txt";
      e.content = MakeContent(static_cast<std::uint32_t>(i));
      e.compress = true;
      content_bytes += e.content.size();
      names.push_back(e.name);
      entries.push_back(std::move(e));
    }
    testing::TestPackOptions options;
    options.flags = kPackFlagEncrypted | kPackFlagIndexEncrypted | kPackFlagCountsEncrypted;
    options.pass_phrase = kPass;
    bytes = testing::BuildTestPack(options, entries);
    const std::filesystem::path shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = (shm / ("torvex_bench_" + std::to_string(::getpid()) + ".taf")).string();
    testing::WriteBytes(path, bytes);
    file = std::make_unique<PackFile>();
    if (!file->Open(path, kPass)) std::fprintf(stderr, "bench pack does not open\n");
    std::uint8_t hmac[32];
    testing::DeriveWriterKeys(kPass, options.salt, aes_key, hmac);
  }
  ~BenchPack() { std::filesystem::remove(path); }
};

BenchPack& Pack() {
  static BenchPack pack;
  return pack;
}

// Every thread takes entries from one shared counter, as a loader pool would.
std::atomic<std::size_t> g_next{0};

void BM_PackFileReadEntry(benchmark::State& state) {
  BenchPack& pack = Pack();
  std::vector<std::uint8_t> out;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::size_t k = g_next.fetch_add(1) % pack.names.size();
    if (!pack.file->ReadEntry(pack.names[k], &out)) state.SkipWithError("read failed");
    bytes += static_cast<std::int64_t>(out.size());
  }
  state.SetBytesProcessed(bytes);
}

void BM_DirectGcmZstd(benchmark::State& state) {
  BenchPack& pack = Pack();
  const std::vector<PackEntry>& entries = pack.file->entries();
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> out(kEntrySize);
  ZSTD_DCtx* ctx = ZSTD_createDCtx();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const PackEntry& e = entries[g_next.fetch_add(1) % entries.size()];
    std::vector<std::uint8_t> aad;
    AppendUtf16Le(e.name, &aad);
    plain.resize(e.stored_size);
    if (!AesGcmDecrypt(pack.aes_key, e.nonce, ByteSpan(aad.data(), aad.size()),
                       ByteSpan(pack.bytes.data() + e.data_offset, e.stored_size), e.tag, plain.data())) {
      state.SkipWithError("decrypt failed");
    }
    const std::size_t n = ZSTD_decompressDCtx(ctx, out.data(), out.size(), plain.data(), plain.size());
    if (ZSTD_isError(n)) state.SkipWithError("zstd failed");
    bytes += static_cast<std::int64_t>(n);
  }
  ZSTD_freeDCtx(ctx);
  state.SetBytesProcessed(bytes);
}

// The CRC-32 that every read adds to the direct work.
void BM_PackCrc32(benchmark::State& state) {
  const std::vector<std::uint8_t> data = MakeContent(1);
  std::uint32_t crc = 0;
  for (auto _ : state) benchmark::DoNotOptimize(crc = PackCrc32(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PackCrc32);

BENCHMARK(BM_DirectGcmZstd)->ThreadRange(1, 8)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PackFileReadEntry)->ThreadRange(1, 8)->UseRealTime()->MinTime(1.0);

}  // namespace
}  // namespace torvex

BENCHMARK_MAIN();
