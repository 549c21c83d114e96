// How the runtime's audio engine turns a path into PCM samples: pack or disk
// reads, the PCM WAV parser, Ogg Vorbis and Opus decoding, and the two caches
// (WAV files by normalised path, decoded sounds by path with an LRU limit).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio_mixer.h"

namespace torvex::QuavenaAudio {

/// A PCM WAV file as read: the whole image, its format and where the samples lie.
struct WavData {
  std::vector<std::uint8_t> bytes;
  PcmFormat format;
  std::uint32_t data_offset = 0;
  std::uint32_t sample_bytes = 0;
};

/// One decoded sound, shared by the caches and the voices that play it.
struct CachedAudioData {
  std::vector<std::uint8_t> bytes;  ///< WAV: whole image; decoded: the 16-bit samples alone
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t block_align = 0;
  std::uint32_t avg_bytes_per_second = 0;
  std::uint32_t data_offset = 0;
  std::uint32_t sample_bytes = 0;
};

/// Reads a sound file: "pack:///" entries, then the disk, then the pack entry
/// under the executable's folder. False when nothing gave the file.
bool ReadSoundFile(std::string_view path, std::vector<std::uint8_t>* out);
/// Parses a PCM WAV image; false for anything but integer PCM with "fmt "
/// before "data" inside the image.
bool ParseWav(std::vector<std::uint8_t> bytes, WavData* out);
bool LoadWavFile(std::string_view path, WavData* out);
/// Decodes a whole Ogg Vorbis image to interleaved 16-bit samples.
bool DecodeOggVorbis(const std::uint8_t* bytes, std::size_t size, std::vector<std::int16_t>* pcm, int* channels,
                     int* rate);

/// The WAV file cache: normalised path (backslashes, ASCII lower case) -> sound.
class SoundFileCache {
 public:
  std::shared_ptr<const CachedAudioData> Get(std::string_view path);
  bool Preload(std::string_view path);
  void Unload(std::string_view path);
  void Clear();
  std::size_t Size();
  static std::string Normalise(std::string_view path);

 private:
  std::shared_ptr<const CachedAudioData> LoadLocked(std::string_view path);
  std::mutex m_mutex;
  std::unordered_map<std::string, std::shared_ptr<const CachedAudioData>> m_entries;
};

/// The decoded-sound cache: path as passed -> sound, at most kLimit bytes
/// besides the entry just requested, least recently used evicted first.
class DecodedSoundCache {
 public:
  static constexpr std::int64_t kLimit = 64LL * 1024 * 1024;
  std::shared_ptr<const CachedAudioData> Find(const std::string& path);
  void Insert(const std::string& path, std::shared_ptr<const CachedAudioData> data);
  void Clear();
  std::int64_t TotalBytes() const { return m_total; }
  bool Contains(const std::string& path) const { return m_entries.count(path) != 0; }
  std::size_t Size() const { return m_entries.size(); }

 private:
  struct Entry {
    std::shared_ptr<const CachedAudioData> data;
    std::int64_t bytes = 0;
    std::int64_t stamp = 0;
  };
  std::unordered_map<std::string, Entry> m_entries;
  std::int64_t m_total = 0;
  std::int64_t m_clock = 0;
};

/// Decodes an .ogg or .opus file, or reads a WAV through the file cache.
std::shared_ptr<const CachedAudioData> DecodeSoundFile(const std::string& path, SoundFileCache* files);

}  // namespace torvex::QuavenaAudio
